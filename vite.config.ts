import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { assetFileName, bundleShape } from './tools/bundleShape.ts';

export default defineConfig({
  plugins: [react(), bundleShape()],
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: { assetFileNames: (info) => assetFileName(info.names?.[0]) },
    },
  },
  test: {
    globals: true,
    environment: 'jsdom',
    setupFiles: ['bridge/testing/setup.ts'],
    // A test that waits on a render gets room for the machine's load; none measures time.
    testTimeout: 20000,
    include: ['{bridge,engine,library,services,ui,tools}/**/*.test.{ts,tsx}'],
  },
});
