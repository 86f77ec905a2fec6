import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The interface is served from the host's embedded table and by the cloud service at "/".
export default defineConfig({
  plugins: [react()],
  base: '/',
  build: { outDir: 'dist', emptyOutDir: true, chunkSizeWarningLimit: 1500 },
  server: {
    port: 3000,
    strictPort: true,
    proxy: { '/api': 'http://127.0.0.1:8080' },
  },
  test: {
    environment: 'jsdom',
    include: ['{app,core,orders,pos,admin}/**/*.test.{ts,tsx}'],
    setupFiles: ['./test-setup.ts'],
    // jsdom screen tests on a loaded 2-core machine can take several seconds each.
    testTimeout: 30000,
    // Live-service set-up signs in (password hashing) and seeds a restaurant: slow when the machine is busy.
    hookTimeout: 60000,
  },
});
