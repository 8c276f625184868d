import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

const junitFile = process.env.TOVU_JUNIT;

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  plugins: [react()],
  test: {
    environment: 'happy-dom',
    include: ['{core,conversations,work,notes,admin,contacts}/**/*.test.{ts,tsx}'],
    reporters: junitFile ? ['default', 'junit'] : ['default'],
    outputFile: junitFile ? { junit: junitFile } : {},
    restoreMocks: true,
    setupFiles: ['core/localisation/i18n-for-tests.ts'],
  },
});
