import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  connectPusher,
  recorder,
  serviceAuthoriser,
  signUp,
  subscribed,
} from './support/clients.mjs';
import { startService } from './support/service.mjs';

let service;
const open = [];
let owner;
let manager;
let listed;
let viewer;
let company;

async function api(user, method, path, body) {
  const answer = await user.request(method, path, body);
  const text = await answer.text();
  assert.ok(answer.ok, `${method} ${path} answered ${answer.status}: ${text}`);
  return JSON.parse(text);
}

async function listen(user, channelName) {
  const pusher = await connectPusher(service, serviceAuthoriser(service, user.token));
  open.push(pusher);
  return recorder(await subscribed(pusher, channelName));
}

before(async () => {
  service = await startService();
  owner = await signUp(service, 'dona@example.com', 'Dona');
  manager = await signUp(service, 'gestora@example.com', 'Gestora');
  listed = await signUp(service, 'listada@example.com', 'Listada');
  viewer = await signUp(service, 'leitora@example.com', 'Leitora');
  company = await owner.createCompany('Acme');
  for (const user of [manager, listed, viewer]) {
    service.sql(
      `INSERT INTO enterprise_members (enterprise_id, user_id, role, created_at) ` +
        `VALUES (${company.id}, ${user.id}, 'member', '2026-01-01T00:00:00.000000Z')`,
    );
  }
});
after(async () => {
  for (const pusher of open) pusher.disconnect();
  await service.stop();
});

describe('item events', () => {
  test('a restricted item reaches only those who may see it; the others get its removal', async () => {
    const { environment } = await api(owner, 'POST', '/environment', {
      name: 'Projeto',
      enterprise_id: company.id,
      permission: 'private',
    });
    for (const [user, role] of [
      [manager, 'complete_access'],
      [listed, 'view'],
      [viewer, 'view'],
    ]) {
      await api(owner, 'POST', '/permission-environment', {
        environment_id: environment.id,
        user_id: user.id,
        permission: role,
      });
    }
    const { pipeline } = await api(owner, 'POST', '/pipeline', {
      name: 'A fazer',
      environment_id: environment.id,
      enterprise_id: company.id,
    });
    const channelName = `private-enterprise.${company.id}.environment.${environment.id}`;
    const heard = {
      manager: await listen(manager, channelName),
      listed: await listen(listed, channelName),
      viewer: await listen(viewer, channelName),
    };
    const create = (title) =>
      api(owner, 'POST', '/card', {
        title,
        environment_id: environment.id,
        pipeline_id: pipeline.id,
      });

    const { card } = await create('Rascunho');
    await api(owner, 'PUT', `/card/${card.id}/visibility`, {
      restricted: true,
      allowed_user_ids: [listed.id],
    });
    await api(owner, 'PUT', `/card/${card.id}`, { title: 'Plano secreto' });
    await api(owner, 'POST', '/card/create-private-card', {
      title: 'Só meu',
      enterprise_id: company.id,
    });
    await create('Marcador');

    // Once the marker has arrived, everything published before it has too.
    for (const events of Object.values(heard)) {
      const marker = await events.next('card.created');
      if (marker.data.card.card.title !== 'Marcador') await events.next('card.created');
    }
    const cases = [
      ['complete_access', heard.manager, true],
      ['listed', heard.listed, true],
      ['view', heard.viewer, false],
    ];
    for (const [who, events, sees] of cases) {
      const text = JSON.stringify(events.events.map(({ event, data }) => ({ event, data })));
      assert.equal(text.includes('Só meu'), false, `${who} heard of a private item`);
      assert.equal(text.includes('Plano secreto'), sees, `${who} and the restricted title`);
      const removals = events.events.filter(
        ({ event, data }) => event === 'card.deleted' && data.card_id === card.id,
      );
      assert.equal(removals.length > 0, !sees, `${who} and the removal`);
      for (const { data } of removals) {
        assert.deepEqual(data, {
          environment_id: environment.id,
          pipeline_id: pipeline.id,
          card_id: card.id,
          parent_card_id: null,
        });
      }
    }
  });
});
