// The work sidebar benchmark's measurements; `run` checks the tools. One service with a web root:
// a plain member's GET /api/folder and GET /api/environment/user against the same bytes written
// into the web root and served as static files, in alternating slices so that the machine's
// other work falls on both.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { format, startService, stopProcess, verdict, wrk } from '../loadgen/driver.mjs';

const number = (name, fallback) => Number(process.env[name] ?? fallback);
const SECONDS = number('BENCH_SECONDS', 10);
const ROUNDS = number('BENCH_ROUNDS', 2);
const CONNECTIONS = number('BENCH_CONNECTIONS', 50);
const ENVIRONMENTS = 200;
const FOLDER_CHAINS = 10; // each a root folder with three nested below it: 40 folders, depth 3
const FAVORITES = 30;
const GOAL_THROUGHPUT = 0.25;
const GOAL_P99 = 4;

const scratch = [];
const freshDir = () => {
  const dir = mkdtempSync(join(tmpdir(), 'tovu-work-sidebar-'));
  scratch.push(dir);
  return dir;
};

function client(base) {
  const call = async (method, path, { body, token, company } = {}) => {
    const response = await fetch(`${base}/api${path}`, {
      method,
      headers: {
        'Content-Type': 'application/json',
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
        ...(company ? { 'X-Enterprise-Id': company } : {}),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
    return text;
  };
  const json = async (...args) => JSON.parse(await call(...args));
  const signUp = async (name, email) => {
    const password = 'segredo123';
    await json('POST', '/user', { body: { name, email, phone: '+5511999990000', password } });
    const { token, user } = await json('POST', '/auth', { body: { email, password } });
    return { token, id: user.id };
  };
  return { call, json, signUp };
}

// The company: an owner who builds it through the API, and the plain member who is measured.
// Company membership has no request of its own yet, so it goes straight into the database.
async function arrange(api, dataDir) {
  const owner = await api.signUp('Dona', 'owner@example.com');
  const member = await api.signUp('Membro', 'member@example.com');
  const company = await api.json('POST', '/enterprise', {
    body: { name: 'Bench Co' },
    token: owner.token,
  });
  execFileSync('sqlite3', [
    '-cmd',
    '.timeout 10000',
    join(dataDir, 'tovu.sqlite3'),
    `INSERT INTO enterprise_members (enterprise_id, user_id, role, created_at) VALUES (${company.id}, ${member.id}, 'member', '2026-01-01T00:00:00.000000Z')`,
  ]);
  const asOwner = { token: owner.token, company: company.uuid };
  const asMember = { token: member.token, company: company.uuid };

  const folders = [];
  for (let chain = 0; chain < FOLDER_CHAINS; chain += 1) {
    let parent = null;
    for (let depth = 0; depth < 4; depth += 1) {
      const { folder } = await api.json('POST', '/folder', {
        ...asOwner,
        body: { name: `Pasta ${chain}.${depth}`, parent_id: parent, enterprise_id: company.id },
      });
      folders.push(folder.id);
      parent = folder.id;
    }
  }
  // Four in five environments filed in folders, the rest at the root; one in four private, half
  // of those shared with the member.
  const seen = [];
  for (let i = 0; i < ENVIRONMENTS; i += 1) {
    const isPrivate = i % 4 === 3;
    const { environment } = await api.json('POST', '/environment', {
      ...asOwner,
      body: {
        name: `Ambiente ${i}`,
        enterprise_id: company.id,
        permission: isPrivate ? 'private' : 'public',
        folder_id: i % 5 === 4 ? null : folders[i % folders.length],
        color: '#3b82f6',
        photo: '',
        lead: true,
      },
    });
    if (isPrivate && i % 8 !== 3) continue;
    if (isPrivate)
      await api.call('POST', '/permission-environment', {
        ...asOwner,
        body: { environment_id: environment.id, user_id: member.id, permission: 'edit' },
      });
    seen.push(environment.id);
  }
  for (const id of seen.slice(0, FAVORITES))
    await api.call('POST', `/environment/${id}/favorite`, {
      ...asMember,
      body: { favorite: true },
    });
  // The member has arranged every entry of the sidebar.
  const style = {};
  folders.forEach((id, i) => {
    style[`folder_${id}`] = { position: i, is_open: i % 2 === 0, sort: {} };
  });
  seen.forEach((id, i) => {
    style[`ambiente_${id}`] = i;
  });
  await api.call('PUT', '/folder/sidebar-style', {
    ...asMember,
    body: { sidebar_style: style, enterprise_id: company.id },
  });
  return { company, member, visible: seen.length, folders: folders.length };
}

async function measure() {
  const webRoot = freshDir();
  const dataDir = freshDir();
  const service = await startService(dataDir, ['--threads', '2', '--web-root', webRoot]);
  try {
    const api = client(service.base);
    const { company, member, visible, folders } = await arrange(api, dataDir);
    const asMember = { Authorization: `Bearer ${member.token}`, 'X-Enterprise-Id': company.uuid };
    const endpoints = [
      {
        name: 'GET /api/folder',
        path: `/folder?enterprise_id=${company.id}&user_id=${member.id}`,
        file: 'sidebar.json',
      },
      {
        name: 'GET /api/environment/user',
        path: `/environment/user?enterprise_id=${company.id}`,
        file: 'environments.json',
      },
    ];
    for (const endpoint of endpoints) {
      const body = await api.call('GET', endpoint.path, {
        token: member.token,
        company: company.uuid,
      });
      writeFileSync(join(webRoot, endpoint.file), body);
      endpoint.bytes = Buffer.byteLength(body);
    }
    const sidebar = JSON.parse(
      await api.call('GET', endpoints[0].path, {
        token: member.token,
        company: company.uuid,
      }),
    );
    if (sidebar.favorite_environments.length !== FAVORITES)
      throw new Error(`the member has ${sidebar.favorite_environments.length} favourites`);

    console.log(
      `work sidebar: a plain member seeing ${visible} of ${ENVIRONMENTS} environments in ${folders} folders ` +
        `(depth 3), ${FAVORITES} favourites; wrk, ${CONNECTIONS} keep-alive connections, ${SECONDS} s per figure`,
    );
    const slice = Math.max(1, Math.round(SECONDS / ROUNDS));
    let met = true;
    for (const endpoint of endpoints) {
      const runs = [
        { url: `${service.base}/api${endpoint.path}`, headers: asMember },
        { url: `${service.base}/${endpoint.file}`, headers: {} },
      ];
      const totals = runs.map(() => ({ rps: 0, p99: 0, bad: 0 }));
      for (let round = 0; round < ROUNDS; round += 1) {
        for (const [i, run] of runs.entries()) {
          const result = await wrk(run.url, {
            headers: run.headers,
            seconds: slice,
            connections: CONNECTIONS,
          });
          totals[i].rps += result.rps / ROUNDS;
          totals[i].p99 = Math.max(totals[i].p99, result.p99);
          totals[i].bad += result.bad;
        }
      }
      const [served, file] = totals;
      if (served.bad + file.bad > 0)
        throw new Error(`${endpoint.name}: ${served.bad + file.bad} answers were not 2xx`);
      const throughput = served.rps / file.rps;
      const p99 = served.p99 / file.p99;
      met &&= throughput >= GOAL_THROUGHPUT && p99 <= GOAL_P99;
      console.log(
        `  ${endpoint.name.padEnd(26)} ${format(served.rps, 0).padStart(7)} req/s (p99 ${format(served.p99, 2)} ms)  ` +
          `same ${endpoint.bytes} bytes as a file ${format(file.rps, 0).padStart(7)} req/s (p99 ${format(file.p99, 2)} ms)`,
      );
      console.log(
        `  ${endpoint.name}: throughput ratio ${format(throughput, 2)} (goal >= ${GOAL_THROUGHPUT}: ` +
          `${verdict(throughput >= GOAL_THROUGHPUT)}), p99 ratio ${format(p99, 2)} (goal <= ${GOAL_P99}: ${verdict(p99 <= GOAL_P99)})`,
      );
    }
    console.log(`goals: ${verdict(met)}`);
  } finally {
    await stopProcess(service.child);
  }
}

try {
  await measure();
} finally {
  for (const dir of scratch) rmSync(dir, { recursive: true, force: true });
}
