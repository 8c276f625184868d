import { afterEach, describe, expect, it } from 'vitest';
import type { TitlebarColor } from './host-commands';
import { startTitlebarSync } from './titlebar-sync';

/** Frames run only when the test says so, as the next animation frame would. */
function frames() {
  const queue = new Map<number, () => void>();
  let next = 1;
  return {
    request: (callback: () => void) => {
      queue.set(next, callback);
      return next++;
    },
    cancel: (handle: number) => {
      queue.delete(handle);
    },
    pending: () => queue.size,
    run: () => {
      const due = [...queue.values()];
      queue.clear();
      for (const callback of due) callback();
    },
  };
}

/** Lets the mutation observer see class changes. */
const observed = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('title-bar colour sync', () => {
  let stop: (() => void) | undefined;
  afterEach(() => {
    stop?.();
    document.documentElement.className = '';
  });

  function start(colour: { text: string }) {
    const frame = frames();
    const sent: TitlebarColor[] = [];
    stop = startTitlebarSync({
      root: document.documentElement,
      resolveColor: () => colour.text,
      requestFrame: frame.request,
      cancelFrame: frame.cancel,
      send: (color) => sent.push(color),
    });
    return { frame, sent };
  }

  it('sends the colour in the next frame, then on every class change', async () => {
    const colour = { text: 'rgb(244, 244, 245)' };
    const { frame, sent } = start(colour);
    expect(sent).toEqual([]);
    frame.run();
    expect(sent).toEqual([{ r: 244, g: 244, b: 245, dark: false }]);

    colour.text = 'rgba(24, 24, 27, 0.5)';
    document.documentElement.classList.add('dark');
    await observed();
    frame.run();
    expect(sent.at(-1)).toEqual({ r: 24, g: 24, b: 27, dark: true });

    // Forced light screens keep a light title bar whatever the theme.
    colour.text = 'rgb(244, 244, 245)';
    document.documentElement.classList.add('force-light');
    await observed();
    frame.run();
    expect(sent.at(-1)).toEqual({ r: 244, g: 244, b: 245, dark: false });
    expect(sent).toHaveLength(3);
  });

  it('coalesces changes within one frame into one call', async () => {
    const { frame, sent } = start({ text: 'rgb(1, 2, 3)' });
    frame.run();
    document.documentElement.classList.add('dark');
    document.documentElement.classList.add('x');
    await observed();
    expect(frame.pending()).toBe(1);
    frame.run();
    expect(sent).toHaveLength(2);
  });

  it.each(['', 'transparent', 'oklch(0.5 0.1 200)', 'rgb(a, b, c)'])(
    'sends nothing for the colour %j',
    (text) => {
      const { frame, sent } = start({ text });
      frame.run();
      expect(sent).toEqual([]);
    },
  );

  it('stops watching when stopped', async () => {
    const { frame, sent } = start({ text: 'rgb(1, 2, 3)' });
    stop?.();
    stop = undefined;
    expect(frame.pending()).toBe(0);
    document.documentElement.classList.add('dark');
    await observed();
    frame.run();
    expect(sent).toEqual([]);
  });
});
