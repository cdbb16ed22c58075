// Lint rules of the interface, its tests and tools: the recommended JavaScript and TypeScript
// rules, the rules of React hooks, and, for the engine, which reads hostile pages, the checks
// that no regular expression backtracks or moves worse than linearly.
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import regexp from 'eslint-plugin-regexp';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  {
    ignores: ['dist/', 'build/', 'host/', 'e2e/artifacts/', 'bench/results/', '**/node_modules/'],
  },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  {
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_' },
      ],
    },
  },
  {
    files: ['**/*.test.{ts,tsx}', 'engine/testing/**', 'ui/testing/**'],
    languageOptions: { globals: globals.vitest },
  },
  {
    files: ['engine/**/*.ts'],
    plugins: { regexp },
    rules: {
      'regexp/no-super-linear-backtracking': 'error',
      'regexp/no-super-linear-move': 'error',
    },
  },
);
