import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ViewOption } from './environment-types';
import { FieldVisibilityQueue } from './field-visibility-queue';

describe('the per-field visibility queue', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function queue(answer: () => Promise<unknown> = () => Promise.resolve({})) {
    const send = vi.fn<
      (environmentId: number, key: string, option: ViewOption) => Promise<unknown>
    >(() => answer());
    const restore = vi.fn();
    const refused = vi.fn();
    return { send, restore, refused, queue: new FieldVisibilityQueue({ send, restore, refused }) };
  }

  it('sends one field’s last value 300 ms after its last change', async () => {
    const { send, queue: q } = queue();
    q.change(5, 'priority', 'CARD', 'NONE');
    await vi.advanceTimersByTimeAsync(200);
    q.change(5, 'priority', 'NONE', 'DETAIL');
    await vi.advanceTimersByTimeAsync(299);
    expect(send).not.toHaveBeenCalled();
    expect(q.hasPending(5)).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(send.mock.calls).toEqual([[5, 'priority', 'DETAIL']]);
    expect(q.hasPending(5)).toBe(false);
  });

  it('waits separately for each field', async () => {
    const { send, queue: q } = queue();
    q.change(5, 'priority', 'CARD', 'NONE');
    await vi.advanceTimersByTimeAsync(200);
    q.change(5, 'labels', undefined, 'NONE');
    await vi.advanceTimersByTimeAsync(100);
    expect(send.mock.calls).toEqual([[5, 'priority', 'NONE']]);
    await vi.advanceTimersByTimeAsync(200);
    expect(send.mock.calls).toEqual([
      [5, 'priority', 'NONE'],
      [5, 'labels', 'NONE'],
    ]);
    expect(q.hasPending(6)).toBe(false);
  });

  it('gives a refused field the value from before the burst and reports it', async () => {
    const { restore, refused, queue: q } = queue(() => Promise.reject(new Error('403')));
    q.change(5, 'priority', 'BOTH', 'CARD');
    q.change(5, 'priority', 'CARD', 'NONE');
    await vi.advanceTimersByTimeAsync(300);
    expect(restore.mock.calls).toEqual([[5, 'priority', 'BOTH']]);
    expect(refused).toHaveBeenCalledTimes(1);
    expect(q.hasPending(5)).toBe(false);
  });

  it('does not undo a newer change when an older request is refused', async () => {
    let reject: (error: Error) => void = () => undefined;
    const { send, restore, refused, queue: q } = queue();
    send.mockImplementationOnce(
      () =>
        new Promise((_resolve, fail) => {
          reject = fail;
        }),
    );
    q.change(5, 'priority', 'BOTH', 'NONE');
    await vi.advanceTimersByTimeAsync(300);
    q.change(5, 'priority', 'NONE', 'CARD');
    reject(new Error('500'));
    await vi.advanceTimersByTimeAsync(0);
    expect(refused).toHaveBeenCalledTimes(1);
    expect(restore).not.toHaveBeenCalled();
    expect(q.hasPending(5)).toBe(true);
    await vi.advanceTimersByTimeAsync(300);
    expect(send.mock.calls.at(-1)).toEqual([5, 'priority', 'CARD']);
    expect(q.hasPending(5)).toBe(false);
  });

  it('after an accepted value, a refused later change goes back to the accepted one', async () => {
    let reject: (error: Error) => void = () => undefined;
    const { send, restore, queue: q } = queue();
    q.change(5, 'priority', 'BOTH', 'NONE');
    await vi.advanceTimersByTimeAsync(300);
    // The first request is answered after the next change has started its wait.
    send.mockImplementationOnce(
      () =>
        new Promise((_resolve, fail) => {
          reject = fail;
        }),
    );
    q.change(5, 'priority', 'NONE', 'CARD');
    await vi.advanceTimersByTimeAsync(300);
    reject(new Error('403'));
    await vi.advanceTimersByTimeAsync(0);
    expect(restore.mock.calls).toEqual([[5, 'priority', 'NONE']]);
  });

  it('sends waiting changes at once when flushed', async () => {
    const { send, queue: q } = queue();
    q.change(5, 'priority', 'BOTH', 'NONE');
    q.flush();
    expect(send.mock.calls).toEqual([[5, 'priority', 'NONE']]);
    await vi.advanceTimersByTimeAsync(300);
    expect(send).toHaveBeenCalledTimes(1);
  });
});
