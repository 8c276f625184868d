import { cp } from 'node:fs/promises';
import path from 'node:path';
import type { Plugin } from 'vite';

/**
 * Copies folders of the assets tree into the build output unchanged (no hashing), because other
 * programs fetch them by fixed paths: translations by language, the site-association file by its
 * well-known address. The dev server already serves them from the assets root.
 */
export function copyStaticAssets(sourceDir: string, entries: readonly string[]): Plugin {
  let outDir = '';
  return {
    name: 'tovu-copy-static-assets',
    apply: 'build',
    configResolved(config) {
      outDir = path.resolve(config.root, config.build.outDir);
    },
    async writeBundle() {
      for (const entry of entries) {
        await cp(path.join(sourceDir, entry), path.join(outDir, entry), { recursive: true });
      }
    },
  };
}
