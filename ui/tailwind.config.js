import { PALETTE } from './core/palette.ts';

/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './main.tsx', './app/**/*.{ts,tsx}', './core/**/*.{ts,tsx}', './orders/**/*.{ts,tsx}', './pos/**/*.{ts,tsx}', './admin/**/*.{ts,tsx}'],
  theme: {
    extend: {
      // The house palette (core/palette.ts).
      colors: {
        primary: { DEFAULT: PALETTE.primary, light: PALETTE.primaryLight, dark: PALETTE.primaryDark },
        secondary: PALETTE.secondary,
        accent: PALETTE.accent,
        success: PALETTE.success,
        warning: PALETTE.warning,
        page: PALETTE.page,
        surface: PALETTE.surface,
        line: { DEFAULT: PALETTE.line, soft: PALETTE.lineSoft },
      },
      // Corner radii: rounded-xl 0.75rem, rounded-2xl 1rem, rounded-3xl 1.5rem (set explicitly).
      borderRadius: { xl: '0.75rem', '2xl': '1rem', '3xl': '1.5rem' },
      // Small shadows without blur: the terminal's web view paints in software, where a blurred shadow under
      // a large card made every repaint of the POS screen about 40 ms slower (bench/host/README.md).
      boxShadow: { sm: '0 1px 0 0 rgb(0 0 0 / 0.05)' },
      fontFamily: { sans: ['Outfit', 'Inter', 'system-ui', 'sans-serif'] },
    },
  },
  plugins: [],
};
