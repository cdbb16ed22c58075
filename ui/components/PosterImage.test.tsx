import { fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { loadSourceRegistry, sourceDomainKey } from '../../engine/registry.ts';
import type { AnimeSummary } from '../../engine/shared/records.ts';
import { AnimeCard } from './AnimeCard.tsx';
import { PosterImage } from './PosterImage.tsx';

describe('PosterImage', () => {
  test('shows the picture lazily and without a referrer', () => {
    render(<PosterImage src="https://komiku.test/p.jpg" title="Pedang Senja" />);
    const picture = screen.getByRole('img', { name: 'Poster Pedang Senja' });
    expect(picture.getAttribute('loading')).toBe('lazy');
    expect(picture.getAttribute('referrerpolicy')).toBe('no-referrer');
  });

  test("a poster kept from a site's earlier origin is read from its current one", () => {
    localStorage.setItem(sourceDomainKey('komiku'), 'https://komiku.baru');
    loadSourceRegistry();
    try {
      render(<PosterImage src="https://komiku.org/upload/p.jpg" title="Pedang Senja" />);
      const picture = screen.getByRole('img', { name: 'Poster Pedang Senja' });
      expect(picture.getAttribute('src')).toBe('https://komiku.baru/upload/p.jpg');
    } finally {
      localStorage.clear();
      loadSourceRegistry();
    }
  });

  test('a picture that fails gives way to the placeholder for good', () => {
    const view = render(<PosterImage src="https://komiku.test/p.jpg" title="Pedang Senja" />);
    fireEvent.error(screen.getByRole('img', { name: 'Poster Pedang Senja' }));
    expect(screen.getByRole('img', { name: 'Poster tidak tersedia' })).toBeTruthy();
    view.rerender(<PosterImage src="https://komiku.test/p.jpg" title="Pedang Senja" />);
    expect(screen.queryByRole('img', { name: 'Poster Pedang Senja' })).toBeNull();
  });

  test.each([
    null,
    undefined,
    '',
    '/wp-content/uploads/poster.png',
    '//cdn.komiku.test/poster.png',
    'data:image/gif;base64,R0lGODlhAQABAAAAACw=',
    'javascript:alert(1)',
  ])('no usable address (%j) shows the placeholder at once', (src) => {
    render(<PosterImage src={src} title="Pedang Senja" />);
    expect(screen.getByRole('img', { name: 'Poster tidak tersedia' })).toBeTruthy();
  });
});

describe('AnimeCard', () => {
  const anime: AnimeSummary = {
    id: 'ksatria-bulan-perak-sub-indo',
    title: 'Ksatria Bulan Perak',
    posterUrl: null,
    latestEpisode: 12,
    releaseDay: null,
    latestReleaseDate: null,
  };

  function renderCard(card: Partial<AnimeSummary>, badge?: string) {
    return render(
      <MemoryRouter>
        <AnimeCard anime={{ ...anime, ...card }} badge={badge} />
      </MemoryRouter>,
    );
  }

  test('links to the title and shows its episode and badge', () => {
    renderCard({}, '+2 baru');
    const link = screen.getByRole('link');
    expect(link.getAttribute('href')).toBe('/anime/ksatria-bulan-perak-sub-indo');
    expect(link.querySelector('.episode-badge')?.textContent).toBe('EP12');
    expect(link.querySelector('.anime-card-tag')?.textContent).toBe('+2 baru');
  });

  test('a movie opens the movie screen', () => {
    renderCard({ id: 'oploverz:pedang-senja' });
    expect(screen.getByRole('link').getAttribute('href')).toBe('/movie/pedang-senja');
  });

  test.each([
    [{ releaseDay: null, latestReleaseDate: null }, null, false],
    [{ releaseDay: 'Senin', latestReleaseDate: '14 Apr' }, 'Senin · 14 Apr', true],
    [{ releaseDay: 'Random', latestReleaseDate: null }, 'Random', false],
    [{ releaseDay: null, latestReleaseDate: '14 Apr' }, '14 Apr', false],
  ])('release %j gives the meta line %j (coloured square: %s)', (release, text, square) => {
    const { container } = renderCard({ ...release, latestEpisode: null });
    const meta = container.querySelector('.anime-card-meta');
    expect(meta?.textContent ?? null).toBe(text);
    expect(container.querySelector('.anime-card-day') !== null).toBe(square);
    expect(container.querySelector('.episode-badge')).toBeNull();
  });
});
