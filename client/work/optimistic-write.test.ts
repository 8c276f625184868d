import { QueryClient } from '@tanstack/react-query';
import { describe, expect, it } from 'vitest';
import { optimisticWrite } from './optimistic-write';

function seeded() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  client.setQueryData(['folders', '1', '7'], { name: 'old' });
  client.setQueryData(['environments', '1'], ['old']);
  client.setQueryData(['environments', '1', 'search'], ['old search']);
  return client;
}

const write = (client: QueryClient) => () => {
  client.setQueryData(['folders', '1', '7'], { name: 'new' });
  client.setQueryData(['environments', '1'], ['new']);
  client.setQueryData(['environments', '1', 'search'], ['new search']);
};

describe('an optimistic write', () => {
  it.each([
    {
      outcome: 'succeeds',
      fails: false,
      folders: { name: 'new' },
      list: ['new'],
      search: ['new search'],
    },
    {
      outcome: 'fails',
      fails: true,
      folders: { name: 'old' },
      list: ['old'],
      search: ['old search'],
    },
  ])('keeps the write only when the request $outcome', async ({ fails, folders, list, search }) => {
    const client = seeded();
    const request = () => (fails ? Promise.reject(new Error('refused')) : Promise.resolve('ok'));
    const done = optimisticWrite(
      client,
      [
        ['folders', '1', '7'],
        ['environments', '1'],
      ],
      write(client),
      request,
    );
    if (fails) await expect(done).rejects.toThrow('refused');
    else await expect(done).resolves.toBe('ok');
    expect(client.getQueryData(['folders', '1', '7'])).toEqual(folders);
    expect(client.getQueryData(['environments', '1'])).toEqual(list);
    expect(client.getQueryData(['environments', '1', 'search'])).toEqual(search);
  });

  it('cancels a pending fetch so that its answer cannot overwrite the write', async () => {
    const client = seeded();
    let answer: (value: string[]) => void = () => undefined;
    const pending = client.query({
      queryKey: ['environments', '1'],
      queryFn: () =>
        new Promise<string[]>((resolve) => {
          answer = resolve;
        }),
    });
    await optimisticWrite(client, [['environments', '1']], write(client), () => Promise.resolve());
    answer(['stale']);
    await pending.catch(() => undefined);
    expect(client.getQueryData(['environments', '1'])).toEqual(['new']);
  });
});
