/** The texts of the benchmark's pages, read from the fixture sites under Node. */
import { respond } from '../../e2e/fixtures/routes.mjs';
import { FIXTURE_ORIGINS } from '../../engine/testing/fixtureHttp.ts';
import { PARSE_CASES, type ParseCase } from './cases.ts';

/** The page's text as the fixture sites serve it, origins filled in, grown where the case says. */
function pageText({ site, path, grow }: ParseCase): string {
  const reply = respond({ site, method: 'GET', path }, { origins: { ...FIXTURE_ORIGINS } });
  if (reply.status !== 200) throw new Error(`${site} ${path} answered ${reply.status}`);
  const text = new TextDecoder().decode(reply.body);
  return grow ? grow(text) : text;
}

/** One text for each of `PARSE_CASES`, in their order. */
export function pageTexts(): string[] {
  return PARSE_CASES.map(pageText);
}
