import { describe, expect, it } from 'vitest';
import { EmojiCatalogue, searchEmoji } from './emojiCatalogue';

describe('EmojiCatalogue', () => {
  it('holds 101 entries, single code points except the pepper with its presentation selector', () => {
    expect(EmojiCatalogue).toHaveLength(101);
    const multi = EmojiCatalogue.filter((e) => [...e.emoji].length !== 1).map((e) => e.emoji);
    expect(multi).toEqual(['\u{1F336}\u{FE0F}']);
    expect(EmojiCatalogue[79]).toEqual({ emoji: '\u{1F336}\u{FE0F}', keywords: 'chili spicy pepper hot' });
    expect(new Set(EmojiCatalogue.map((e) => e.emoji)).size).toBe(101);
  });

  it.each([
    ['PIZZA', ['🍕']],
    ['icecream', ['🍨', '🍦']],
    ['🥭', ['🥭']],
    ['pepper', ['\u{1F336}\u{FE0F}', '🫑']],
    ['xyz', []],
  ])('search %s', (text, emoji) => {
    expect(searchEmoji(text).map((e) => e.emoji)).toEqual(emoji);
  });

  it('matches every entry for an empty search', () => {
    expect(searchEmoji('')).toHaveLength(101);
  });
});
