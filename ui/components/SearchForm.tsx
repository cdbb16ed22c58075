import type { FormEvent } from 'react';
import { Search } from 'lucide-react';

interface SearchFormProps {
  /** The query of the history entry shown; the field starts from it. */
  query: string;
  onSearch: (text: string) => void;
  label: string;
  placeholder: string;
}

/** A search field with its button; hands over the trimmed text, the empty text included. */
export function SearchForm({ query, onSearch, label, placeholder }: SearchFormProps) {
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const field = event.currentTarget.elements.namedItem('q') as HTMLInputElement;
    onSearch(field.value.trim());
  };
  return (
    <form role="search" className="search-form" onSubmit={submit}>
      <div className="search-field">
        <label htmlFor="search-input" className="sr-only">
          {label}
        </label>
        <Search size={18} />
        <input
          key={query}
          id="search-input"
          name="q"
          type="search"
          defaultValue={query}
          placeholder={placeholder}
          autoComplete="off"
        />
      </div>
      <button type="submit" className="btn btn-primary">
        Cari
      </button>
    </form>
  );
}
