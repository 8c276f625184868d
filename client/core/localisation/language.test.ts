import { describe, expect, it } from 'vitest';
import {
  interfaceLanguageFor,
  languageFromAnswer,
  normaliseLanguage,
  requestLanguageCode,
  themeFromAnswer,
} from './language';

describe('normaliseLanguage', () => {
  it.each([
    ['pt_br', 'pt-BR'],
    ['PT-BR', 'pt-BR'],
    ['  pt-br  ', 'pt-BR'],
    ['en_US', 'en-US'],
    ['en', 'en'],
    ['zh_Hant_TW', 'zh-Hant_TW'],
    ['', ''],
  ])('%j → %j', (raw, expected) => {
    expect(normaliseLanguage(raw)).toBe(expected);
  });
});

describe('interfaceLanguageFor', () => {
  it.each([
    ['en-US', 'en'],
    ['en', 'en'],
    ['pt-BR', 'pt-BR'],
    ['pt', 'pt-BR'],
    ['es', null],
  ])('%j → %j', (code, expected) => {
    expect(interfaceLanguageFor(code)).toBe(expected);
  });
});

describe('requestLanguageCode', () => {
  it.each([
    ['en', 'en'],
    ['en-US', 'en'],
    ['pt-BR', 'pt-BR'],
    ['es', 'pt-BR'],
    [undefined, 'pt-BR'],
  ])('%j → %j', (current, expected) => {
    expect(requestLanguageCode(current)).toBe(expected);
  });
});

describe('answers of the preference reads', () => {
  it.each([
    ['en', 'en'],
    [{ language: 'pt_BR' }, 'pt_BR'],
    [{ message: 'en' }, 'en'],
    [{ preferences: { language: 'en' } }, 'en'],
    [{ other: 1 }, ''],
    [null, ''],
  ])('language of %j is %j', (body, expected) => {
    expect(languageFromAnswer(body)).toBe(expected);
  });

  it.each([
    ['dark', 'dark'],
    [{ desktop_theme: 'system' }, 'system'],
    [{ theme: 'dark' }, 'dark'],
    [{ message: 'light' }, 'light'],
    [{ preferences: { desktop_theme: 'dark' } }, 'dark'],
    [42, ''],
  ])('theme of %j is %j', (body, expected) => {
    expect(themeFromAnswer(body)).toBe(expected);
  });
});
