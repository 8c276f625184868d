// The work items benchmark's measurements; `run` checks the tools. One service, one company:
// (a) drags into a big and a small section, alternating slices, p99 of each;
// (b) 200 WebSocket subscribers on one environment channel, status changes of a restricted item
//     (people outside its list get an id-only removal) and of a plain item, alternating slices,
//     deliveries per second of each.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  TOVU_APP_KEY,
  format,
  startService,
  stopProcess,
  verdict,
  waitFor,
} from "../loadgen/driver.mjs";

const number = (name, fallback) => Number(process.env[name] ?? fallback);
const MOVES = number("BENCH_MOVES", 300);
const UPDATES = number("BENCH_UPDATES", 60);
const ROUNDS = number("BENCH_ROUNDS", 2);
const SUBSCRIBERS = number("BENCH_SUBSCRIBERS", 200);
const BIG = 5000;
const SMALL = 20;
const PEOPLE = 10; // subscribers are spread over them; half are on the restricted item's list
const GOAL_P99 = 3;
const GOAL_DELIVERIES = 0.7;
const STEP = 65536;

const scratch = [];
const freshDir = () => {
  const dir = mkdtempSync(join(tmpdir(), "tovu-work-items-"));
  scratch.push(dir);
  return dir;
};

function client(base) {
  const call = async (method, path, { body, token, company, socket } = {}) => {
    const response = await fetch(`${base}/api${path}`, {
      method,
      headers: {
        "Content-Type": "application/json",
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
        ...(company ? { "X-Enterprise-Id": company } : {}),
        ...(socket ? { "X-Socket-ID": socket } : {}),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok)
      throw new Error(`${method} ${path}: ${response.status} ${text}`);
    return JSON.parse(text);
  };
  const signUp = async (name, email) => {
    const password = "segredo123";
    await call("POST", "/user", {
      body: { name, email, phone: "+5511999990000", password },
    });
    const { token, user } = await call("POST", "/auth", {
      body: { email, password },
    });
    return { token, id: user.id };
  };
  return { call, signUp };
}

// The statements go on standard input: 5,000 rows do not fit in an argument.
const sql = (dataDir, text) =>
  execFileSync(
    "sqlite3",
    ["-cmd", ".timeout 10000", join(dataDir, "tovu.sqlite3")],
    {
      input: text,
      maxBuffer: 64 * 1024 * 1024,
    },
  );

// Items straight into the database in one transaction: 5,000 requests would measure set-up,
// not drags. Positions gapped as the service writes them.
function seedSection(
  dataDir,
  { company, owner, environment, section, count, prefix },
) {
  const now = "2026-01-01T00:00:00.000000Z";
  const rows = [];
  for (let i = 0; i < count; i += 1) {
    rows.push(
      `INSERT INTO cards (uuid, enterprise_id, user_id, title, status_changed_at, created_at, updated_at) ` +
        `VALUES ('${prefix}-0000-0000-0000-${String(i).padStart(12, "0")}', ${company}, ${owner}, '${prefix} ${i}', '${now}', '${now}', '${now}');`,
      `INSERT INTO card_pivots (card_id, environment_id, pipeline_id, sort_card, default_environment, created_at, updated_at) ` +
        `VALUES (last_insert_rowid(), ${environment}, ${section}, ${(i + 1) * STEP}, 1, '${now}', '${now}');`,
    );
  }
  sql(dataDir, `BEGIN; ${rows.join("\n")} COMMIT;`);
  return sql(
    dataDir,
    `SELECT id FROM card_pivots WHERE pipeline_id = ${section} ORDER BY sort_card`,
  )
    .toString()
    .trim()
    .split("\n")
    .map(Number);
}

const percentile = (values, share) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
};

// A seeded generator, so that both sections see the same kind of moves.
function random(seed) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

async function measureOrder(api, as, sections) {
  const latencies = sections.map(() => []);
  const pick = random(7);
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const [i, section] of sections.entries()) {
      for (let move = 0; move < MOVES; move += 1) {
        const pivot =
          section.pivots[Math.floor(pick() * section.pivots.length)];
        const toPosition = Math.floor(pick() * section.pivots.length);
        const started = performance.now();
        await api.call("PUT", "/card/order", {
          ...as,
          body: {
            card_pivots_id: pivot,
            pipeline_id: section.id,
            to_position: toPosition,
          },
        });
        latencies[i].push(performance.now() - started);
      }
    }
  }
  return latencies.map((values) => percentile(values, 0.99));
}

// One Pusher-protocol subscriber, signed in through /broadcasting/auth as its person, counting
// the item events it receives.
async function subscriber(base, api, person, company, channel, counts) {
  const socket = new WebSocket(
    `${base.replace("http", "ws")}/app/${TOVU_APP_KEY}?protocol=7`,
  );
  const socketId = await new Promise((resolve, reject) => {
    socket.addEventListener("error", reject, { once: true });
    socket.addEventListener("message", function greet(message) {
      const frame = JSON.parse(message.data);
      if (frame.event !== "pusher:connection_established") return;
      socket.removeEventListener("message", greet);
      resolve(JSON.parse(frame.data).socket_id);
    });
  });
  // A private channel's signature covers the channel data naming the person: sent back as is.
  const { auth, channel_data: channelData } = await api.call(
    "POST",
    "/broadcasting/auth",
    {
      token: person.token,
      company,
      body: { socket_id: socketId, channel_name: channel },
    },
  );
  const subscribed = new Promise((resolve) => {
    socket.addEventListener("message", function ok(message) {
      if (
        JSON.parse(message.data).event !==
        "pusher_internal:subscription_succeeded"
      )
        return;
      socket.removeEventListener("message", ok);
      resolve();
    });
  });
  socket.send(
    JSON.stringify({
      event: "pusher:subscribe",
      data: {
        channel,
        auth,
        ...(channelData ? { channel_data: channelData } : {}),
      },
    }),
  );
  await subscribed;
  socket.addEventListener("message", (message) => {
    const { event } = JSON.parse(message.data);
    if (event === "card.updated" || event === "card.deleted")
      counts.delivered += 1;
  });
  return socket;
}

async function measureEvents(api, as, items, counts) {
  const rates = items.map(() => 0);
  let started = false;
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const [i, item] of items.entries()) {
      const before = counts.delivered;
      const expected = before + UPDATES * SUBSCRIBERS;
      const begin = performance.now();
      for (let update = 0; update < UPDATES; update += 1) {
        started = !started;
        await api.call("PUT", "/card/finish", {
          ...as,
          body: {
            card_id: item,
            date_conclusion: null,
            progress: started ? "2026-01-02 10:00:00" : null,
          },
        });
      }
      await waitFor(
        async () => counts.delivered >= expected,
        120000,
        "every delivery",
      );
      const seconds = (performance.now() - begin) / 1000;
      rates[i] += (counts.delivered - before) / seconds / ROUNDS;
    }
  }
  return rates;
}

async function measure() {
  const dataDir = freshDir();
  const service = await startService(dataDir, ["--threads", "2"]);
  const sockets = [];
  try {
    const api = client(service.base);
    const owner = await api.signUp("Dona", "owner@example.com");
    const company = await api.call("POST", "/enterprise", {
      body: { name: "Bench Co" },
      token: owner.token,
    });
    const as = { token: owner.token, company: company.uuid };
    const { environment } = await api.call("POST", "/environment", {
      ...as,
      body: {
        name: "Quadro",
        enterprise_id: company.id,
        permission: "public",
        color: "#3b82f6",
        photo: "",
        folder_id: null,
      },
    });
    const section = async (name) =>
      (
        await api.call("POST", "/pipeline", {
          ...as,
          body: {
            name,
            environment_id: environment.id,
            color: "#3b82f6",
            hide: 0,
          },
        })
      ).pipeline.id;
    const sections = [];
    for (const [name, count] of [
      ["Grande", BIG],
      ["Pequena", SMALL],
    ]) {
      const id = await section(name);
      const pivots = seedSection(dataDir, {
        company: company.id,
        owner: owner.id,
        environment: environment.id,
        section: id,
        count,
        prefix: name === "Grande" ? "aaaaaaaa" : "bbbbbbbb",
      });
      sections.push({ id, pivots });
    }
    const [bigP99, smallP99] = await measureOrder(api, as, sections);
    const orderRatio = bigP99 / smallP99;
    console.log(
      `work items: PUT /api/card/order, ${MOVES * ROUNDS} random moves per section, sequential`,
    );
    console.log(
      `  ${BIG}-item section p99 ${format(bigP99, 2)} ms, ${SMALL}-item section p99 ${format(smallP99, 2)} ms`,
    );
    console.log(
      `  p99 ratio ${format(orderRatio, 2)} (goal <= ${GOAL_P99}: ${verdict(orderRatio <= GOAL_P99)})`,
    );

    // (b) People of the company (a public environment gives them "edit"); half on the list.
    const people = [];
    for (let i = 0; i < PEOPLE; i += 1) {
      const person = await api.signUp(`Pessoa ${i}`, `p${i}@example.com`);
      sql(
        dataDir,
        `INSERT INTO enterprise_members (enterprise_id, user_id, role, created_at) VALUES (${company.id}, ${person.id}, 'member', '2026-01-01T00:00:00.000000Z')`,
      );
      people.push(person);
    }
    const events = await section("Eventos");
    const create = async (title) =>
      (
        await api.call("POST", "/card", {
          ...as,
          body: {
            title,
            environment_id: environment.id,
            pipeline_id: events,
            top: true,
          },
        })
      ).card.id;
    const restricted = await create("Restrito");
    const plain = await create("Aberto");
    await api.call("PUT", `/card/${restricted}/visibility`, {
      ...as,
      body: {
        restricted: true,
        allowed_user_ids: people.slice(0, PEOPLE / 2).map((p) => p.id),
      },
    });
    const channel = `private-enterprise.${company.id}.environment.${environment.id}`;
    const counts = { delivered: 0 };
    for (let i = 0; i < SUBSCRIBERS; i += 1)
      sockets.push(
        await subscriber(
          service.base,
          api,
          people[i % PEOPLE],
          company.uuid,
          channel,
          counts,
        ),
      );
    const [filtered, unfiltered] = await measureEvents(
      api,
      as,
      [restricted, plain],
      counts,
    );
    const eventsRatio = filtered / unfiltered;
    console.log(
      `work items: ${UPDATES * ROUNDS} status changes per item, ${SUBSCRIBERS} subscribers over ${PEOPLE} people`,
    );
    console.log(
      `  restricted item ${format(filtered, 0)} deliveries/s, plain item ${format(unfiltered, 0)} deliveries/s`,
    );
    console.log(
      `  deliveries ratio ${format(eventsRatio, 2)} (goal >= ${GOAL_DELIVERIES}: ${verdict(eventsRatio >= GOAL_DELIVERIES)})`,
    );
    console.log(
      `goals: ${verdict(orderRatio <= GOAL_P99 && eventsRatio >= GOAL_DELIVERIES)}`,
    );
  } finally {
    for (const socket of sockets) socket.close();
    await stopProcess(service.child);
  }
}

try {
  await measure();
} finally {
  for (const dir of scratch) rmSync(dir, { recursive: true, force: true });
}
