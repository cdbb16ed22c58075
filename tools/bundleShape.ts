import type { Plugin } from 'vite';

/** The interface ships as exactly these files; the host embeds each of them. */
export const BUNDLE_SHAPE: readonly RegExp[] = [
  /^index\.html$/,
  /^assets\/index-[\w-]+\.js$/,
  /^assets\/index-[\w-]+\.css$/,
  ...[400, 500, 600, 700, 800].map(
    (weight) => new RegExp(`^assets/barlow-${weight}-latin-[\\w-]+\\.woff2$`),
  ),
];

/** Names Barlow's Latin files "barlow-{weight}-latin-{hash}.woff2". */
export function assetFileName(name: string | undefined): string {
  const font = /barlow-latin-(\d{3})-normal/.exec(name ?? '');
  return font ? `assets/barlow-${font[1]}-latin-[hash][extname]` : 'assets/[name]-[hash][extname]';
}

/** Problems with an emitted file list, as texts; empty when the list has the shape above. */
export function bundleShapeProblems(files: readonly string[]): string[] {
  const problems: string[] = [];
  for (const file of files) {
    if (!BUNDLE_SHAPE.some((pattern) => pattern.test(file)))
      problems.push(`unexpected file ${file}`);
  }
  for (const pattern of BUNDLE_SHAPE) {
    const count = files.filter((file) => pattern.test(file)).length;
    if (count !== 1) problems.push(`expected one file matching ${pattern}, found ${count}`);
  }
  return problems;
}

/** Fails the build when it emits anything but the expected eight files. */
export function bundleShape(): Plugin {
  return {
    name: 'sorvani-bundle-shape',
    apply: 'build',
    enforce: 'post',
    writeBundle(_options, bundle) {
      const problems = bundleShapeProblems(Object.keys(bundle));
      if (problems.length) this.error(`bundle has the wrong shape:\n${problems.join('\n')}`);
    },
  };
}
