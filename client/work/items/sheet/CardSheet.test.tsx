import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeApi, failure, renderInCompany, toastSpy } from '../../dialog-test-kit';
import { asEnvironment, type Environment } from '../../environments/environment-types';
import { asCard, type Card } from '../card-types';
import { CardSheet } from './CardSheet';

const holder = vi.hoisted(() => ({ api: null as null | { client: Record<string, unknown> } }));
vi.mock('../../../core/api/main-api-client', () => ({
  apiClient: new Proxy({}, { get: (_target, method: string) => holder.api?.client[method] }),
}));
vi.setConfig({ testTimeout: 30_000 });

const environment = asEnvironment({
  id: 12,
  uuid: 'env-12',
  name: 'Vendas',
  fields: { native_fields: [{ key: 'email', view_option: 'CARD' }], custom_fields: [] },
}) as Environment;

const card = asCard({
  id: 5,
  uuid: 'card-uuid-5-aaaaaaaaaaaaaaaaaaaaaaaaaa',
  title: 'Proposta',
  phone: '5511987654321',
  email: 'a@b.test',
  created_at: '2024-03-05 10:00:00',
  updated_at: '2024-03-06 11:30:00',
}) as Card;

let api: FakeApi;
let said: string[];

beforeEach(() => {
  api = new FakeApi()
    .on('GET /inputs/12', {
      inputs: [
        { id: 30, name: 'Cidade', type: 'text', sort: 1 },
        { id: 31, name: 'Entrega', type: 'date', sort: 2 },
      ],
    })
    .on('GET /inputs/find-by-card-id/5', {
      content: [{ id: 70, input_card_id: 31, content: '05/03/2024' }],
      files: [],
    })
    .on('GET /hiddeninputnull', { ishidden: false });
  holder.api = api;
  said = toastSpy(toast);
});
afterEach(cleanup);

function renderSheet(canEdit: boolean) {
  return renderInCompany(
    <CardSheet
      card={card}
      environment={environment}
      canEdit={canEdit}
      open
      onOpenChange={() => undefined}
      statusSlot={<span>status control</span>}
    />,
  );
}

describe('the item side sheet', () => {
  it('saves a custom text value when the box loses the focus', async () => {
    api.on('PUT inputs/add-content', { id: 71 });
    renderSheet(true);
    const box = await screen.findByRole('textbox', { name: 'Cidade' });
    fireEvent.change(box, { target: { value: 'Recife' } });
    fireEvent.blur(box);
    await waitFor(() => {
      expect(api.called('PUT', 'inputs/add-content')[0]?.body).toMatchObject({
        content: 'Recife',
        input_card_id: 30,
        card_id: 5,
        content_id: 0,
      });
    });
    expect(box).toHaveProperty('value', 'Recife');
  });

  it('puts the stored value back and tells the user when the write is refused', async () => {
    api.on('PUT inputs/add-content', () => {
      throw failure(403, { message: 'Sem permissão' });
    });
    renderSheet(true);
    const box = await screen.findByRole('textbox', { name: 'Cidade' });
    fireEvent.change(box, { target: { value: 'Recife' } });
    fireEvent.blur(box);
    await waitFor(() => {
      expect(said).toContain('error: Sem permissão');
    });
    expect(box).toHaveProperty('value', '');
  });

  it.each([
    [true, 1, 1],
    [false, 0, 0],
  ])(
    'with edit %s shows %i editable custom boxes and %i new-field buttons',
    async (canEdit, boxes, buttons) => {
      renderSheet(canEdit);
      expect(await screen.findByText('05/03/2024')).toBeTruthy();
      expect(screen.queryAllByRole('textbox', { name: 'Cidade' })).toHaveLength(boxes);
      expect(screen.queryAllByRole('button', { name: 'Novo campo personalizado' })).toHaveLength(
        buttons,
      );
    },
  );

  it('follows the environment: a card-only e-mail row is left out', async () => {
    renderSheet(true);
    await screen.findByRole('textbox', { name: 'Cidade' });
    expect(screen.queryByRole('textbox', { name: 'E-mail' })).toBeNull();
    expect(screen.getByRole('textbox', { name: 'Nome' })).toHaveProperty('value', 'Proposta');
    expect(screen.getByText('status control')).toBeTruthy();
  });

  it.each([
    ['+55 11 9876-5', null],
    ['+55 11 98765-4322', '5511987654322'],
  ])('a phone typed as %s sends %s', async (typed, sent) => {
    api.on('PUT /card/5', { card: { id: 5 } });
    renderSheet(true);
    const phone = await screen.findByRole('textbox', { name: 'Telefone' });
    fireEvent.change(phone, { target: { value: typed } });
    fireEvent.blur(phone);
    if (sent === null) {
      // Nothing may be sent: check after the custom-field load that follows the blur settles.
      await screen.findByRole('textbox', { name: 'Cidade' });
      expect(api.called('PUT', '/card/5')).toEqual([]);
    } else {
      await waitFor(() => {
        expect(api.called('PUT', '/card/5')[0]?.body).toEqual({ phone: sent });
      });
    }
  });
});
