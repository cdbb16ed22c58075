/**
 * The large pages whose parse-and-extract time the engine benchmark measures. A case names a
 * fixture page (served exactly as the fixture sites serve it, or grown to a real site's size by
 * `grow`) and the pure extraction the engine runs on its document; add a site's large page here
 * as one more entry.
 */
import type { FixtureSite } from '../../e2e/fixtures/routes.mjs';
import { parseMangaDetail } from '../../engine/komiku/detail.ts';
import { parseHome } from '../../engine/otakudesu/catalogue.ts';
import { parseAnimeDetail } from '../../engine/otakudesu/detail.ts';

export interface ParseCase {
  name: string;
  site: FixtureSite;
  /** Path and query of the page on its site. */
  path: string;
  /** Makes the fixture page as large as the site's own page; the page as served when absent. */
  grow?: (text: string) => string;
  /** The engine's extraction from the parsed document. */
  extract: (document: Document) => unknown;
  /** A short proof that the extraction read the page, e.g. "1200 episodes". */
  describe: (result: unknown) => string;
}

const ANIME_ID = 'bajak-laut-samudra-raya-sub-indo';
const MANGA_ID = 'kisah-seribu-bab';
/** Cards in each list of the site's front page. */
const HOME_CARDS = 25;

/** Each list of cards ("<ul>" of "<li>") repeated until it holds `count` cards. */
function fillLists(text: string, count: number): string {
  return text.replace(/(<ul>\s*)((?:<li>[\s\S]*?<\/li>\s*)+)(<\/ul>)/g, (_, open, items, close) => {
    const cards = items.match(/<li>[\s\S]*?<\/li>\s*/g) as string[];
    const filled = Array.from({ length: count }, (_, i) => cards[i % cards.length]);
    return `${open}${filled.join('')}${close}`;
  });
}

export const PARSE_CASES: ParseCase[] = [
  {
    name: 'anime detail, 1,200 episodes',
    site: 'otakudesu',
    path: `/anime/${ANIME_ID}/`,
    extract: (document) => parseAnimeDetail(document, ANIME_ID),
    describe: (result) =>
      `${(result as ReturnType<typeof parseAnimeDetail>).episodes.length} episodes`,
  },
  {
    name: 'manga detail, 1,000 chapters',
    site: 'komiku',
    path: `/manga/${MANGA_ID}/`,
    extract: (document) => parseMangaDetail(document, MANGA_ID),
    describe: (result) =>
      `${(result as ReturnType<typeof parseMangaDetail>).chapters.length} chapters`,
  },
  {
    name: `anime front page, ${HOME_CARDS} cards a list`,
    site: 'otakudesu',
    path: '/',
    grow: (text) => fillLists(text, HOME_CARDS),
    extract: parseHome,
    describe: (result) => {
      const { ongoing, completed } = result as ReturnType<typeof parseHome>;
      return `${ongoing.length} + ${completed.length} cards`;
    },
  },
];
