import { useEffect, useRef, type FormEvent } from 'react';
import { Search } from 'lucide-react';
import { isSearchKey } from './keyTarget.ts';

interface SearchFormProps {
  /** The query of the history entry shown; the field starts from it. */
  query: string;
  onSearch: (text: string) => void;
  label: string;
  placeholder: string;
}

/**
 * A search field with its button; hands over the trimmed text, the empty text included. Ctrl+K
 * or "/" bring the typing to the field.
 */
export function SearchForm({ query, onSearch, label, placeholder }: SearchFormProps) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isSearchKey(event) || !field.current) return;
      event.preventDefault();
      field.current.focus();
      field.current.select();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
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
          ref={field}
          id="search-input"
          name="q"
          type="search"
          defaultValue={query}
          placeholder={placeholder}
          autoComplete="off"
          aria-keyshortcuts="Control+K /"
        />
      </div>
      <button type="submit" className="btn btn-primary">
        Cari
      </button>
    </form>
  );
}
