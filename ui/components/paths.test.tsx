import { render, screen } from '@testing-library/react';
import { RouterProvider, createMemoryRouter, useParams, type RouteObject } from 'react-router';
import { appRoutes } from '../frame/routes.tsx';
import { animePath, genrePath, mangaPath, readPath, watchPath } from './paths.ts';

test.each([
  [animePath, 'ksatria-bulan-perak-sub-indo', '/anime/ksatria-bulan-perak-sub-indo'],
  [animePath, 'oploverz:pedang-senja-the-movie', '/movie/pedang-senja-the-movie'],
  [
    watchPath,
    'ksatria-bulan-perak-episode-12-sub-indo',
    '/watch/ksatria-bulan-perak-episode-12-sub-indo',
  ],
  [watchPath, 'oploverz:pedang-senja-the-movie', '/movie/pedang-senja-the-movie'],
  [animePath, 'judul-oploverz:x', '/anime/judul-oploverz%3Ax'],
])('%o of %j is %j', (path, id, expected) => {
  expect(path(id)).toBe(expected);
});

/** The application's screen routes, each showing which route matched and with what parameters. */
function probedRoutes(): RouteObject[] {
  const screens = appRoutes[0].children?.[0].children ?? [];
  function Probe({ route }: { route: string }) {
    return <output aria-label="rute">{JSON.stringify({ route, params: useParams() })}</output>;
  }
  return screens.map((screen) => ({
    ...screen,
    element: <Probe route={screen.index ? '/' : (screen.path ?? '')} />,
  }));
}

describe('ids in screen paths', () => {
  function openedScreen(path: string) {
    const router = createMemoryRouter(probedRoutes(), { initialEntries: [path] });
    render(<RouterProvider router={router} />);
    return JSON.parse(screen.getByRole('status', { name: 'rute' }).textContent ?? '');
  }

  it.each(['a?b=1', 'a#atas', '100%', '100%25', 'a/b', 'judul dan spasi', 'ñ-漫画'])(
    'an anime id %j opens the detail screen with the id unchanged',
    (id) => {
      expect(openedScreen(animePath(id))).toEqual({
        route: 'anime/:animeId',
        params: { animeId: id },
      });
    },
  );

  const hostile = 'a?b=1#atas%25/c d';
  it.each([
    ['watchPath', watchPath, hostile, 'watch/:episodeId', 'episodeId'],
    ['animePath of a movie id', animePath, `oploverz:${hostile}`, 'movie/:slug', 'slug'],
    ['genrePath', genrePath, hostile, 'genres/:genreId', 'genreId'],
    ['mangaPath', mangaPath, hostile, 'manga/:mangaId', 'mangaId'],
    ['readPath', readPath, hostile, 'read/:chapterId', 'chapterId'],
  ])(
    '%s keeps an id with "?", "#", "%%" and "/" to its own screen',
    (_name, path, id, route, param) => {
      expect(openedScreen(path(id))).toEqual({ route, params: { [param]: hostile } });
    },
  );
});
