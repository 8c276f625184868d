import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';
import { copyStaticAssets } from './build-tools/copy-static-assets.ts';

const clientDir = fileURLToPath(new URL('.', import.meta.url));
const assetsDir = fileURLToPath(new URL('./assets', import.meta.url));

// The entry page lives in assets/ and is the root, so that dist/index.html lands at the top of
// dist. The page's entry script is addressed as /core/..., mapped here to the client's sources.
export default defineConfig({
  root: assetsDir,
  envDir: clientDir,
  // Root-absolute URLs work both at http://127.0.0.1:PORT/ and at tovu-app://localhost/.
  base: '/',
  publicDir: false,
  plugins: [react(), tailwindcss(), copyStaticAssets(assetsDir, ['locales', '.well-known'])],
  resolve: {
    alias: [{ find: /^\/core\//, replacement: `${clientDir}core/` }],
  },
  build: {
    outDir: `${clientDir}dist`,
    emptyOutDir: true,
    assetsDir: 'assets',
    // dist/.vite/manifest.json: which chunks each screen loads (read by bench/client-bundle).
    manifest: true,
    // The entry holds React, the router, the cache and translations (~175 KB gzip); what counts is
    // the compressed total per route, which bench/client-bundle/run checks against its budget.
    chunkSizeWarningLimit: 700,
  },
  server: {
    host: '127.0.0.1',
    port: 5174,
    strictPort: true,
    fs: { allow: [clientDir] },
  },
});
