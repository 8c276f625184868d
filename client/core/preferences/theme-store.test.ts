import { afterEach, describe, expect, it } from 'vitest';
import { getTheme, setTheme, startThemeSync } from './theme-store';

function rootClasses(): string[] {
  return ['light', 'dark'].filter((name) => document.documentElement.classList.contains(name));
}

function changeInAnotherTab(newValue: string | null, key: string | null = 'theme') {
  window.dispatchEvent(new StorageEvent('storage', { key, newValue, storageArea: localStorage }));
}

describe('theme store', () => {
  afterEach(() => {
    setTheme('light');
    localStorage.clear();
  });

  it('applies and stores a chosen theme', () => {
    setTheme('dark');
    expect(rootClasses()).toEqual(['dark']);
    expect(localStorage.getItem('theme')).toBe('dark');
  });

  it.each([
    ['dark', ['dark']],
    ['nonsense', ['light']],
    [null, ['light']],
  ])('follows a change made in another tab to %j', (value, classes) => {
    const stop = startThemeSync();
    changeInAnotherTab(value);
    expect(rootClasses()).toEqual(classes);
    stop();
  });

  it('applies the light theme when another tab clears the storage', () => {
    setTheme('dark');
    const stop = startThemeSync();
    changeInAnotherTab(null, null);
    expect(getTheme()).toBe('light');
    expect(rootClasses()).toEqual(['light']);
    stop();
  });
});
