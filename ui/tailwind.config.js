/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './main.tsx', './core/**/*.{ts,tsx}', './pos/**/*.{ts,tsx}', './admin/**/*.{ts,tsx}'],
  theme: {
    extend: {
      colors: { primary: '#e23744' },
      fontFamily: { sans: ['Outfit', 'Inter', 'system-ui', 'sans-serif'] },
    },
  },
  plugins: [],
};
