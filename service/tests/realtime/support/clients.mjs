// Clients of the realtime server: pusher-js as the web client uses it, a raw WebSocket for
// what pusher-js would never send, the pusher publisher, and account helpers over HTTP.
import { createHmac } from 'node:crypto';
import Pusher from 'pusher-js';
import PusherServer from 'pusher';
import WebSocket from 'ws';
import { within } from './service.mjs';

const WAIT_MS = 5000;

// pusher-js with the web client's settings. Private and presence channels are authorised by
// `authorise({socketId, channelName})`, which answers the authorisation record or throws.
export async function connectPusher(service, authorise = null) {
  const options = {
    cluster: 'mt1',
    wsHost: '127.0.0.1',
    wsPort: service.port,
    forceTLS: false,
    enabledTransports: ['ws'],
    disableStats: true,
  };
  if (authorise) {
    options.channelAuthorization = {
      customHandler: (params, callback) => {
        Promise.resolve()
          .then(() => authorise(params))
          .then(
            (record) => callback(null, record),
            (error) => callback(error, null),
          );
      },
    };
  }
  const pusher = new Pusher(service.key, options);
  await within(
    new Promise((resolve) => pusher.connection.bind('connected', resolve)),
    WAIT_MS,
    'pusher-js to connect',
  );
  return pusher;
}

// Subscribes and waits for the outcome: resolves on success, rejects with the error's data.
export function subscribed(pusher, channelName) {
  const channel = pusher.subscribe(channelName);
  return within(
    new Promise((resolve, reject) => {
      channel.bind('pusher:subscription_succeeded', () => resolve(channel));
      channel.bind('pusher:subscription_error', (error) =>
        reject(Object.assign(new Error('subscription refused'), { detail: error })),
      );
    }),
    WAIT_MS,
    `subscription to ${channelName}`,
  );
}

// Every event a channel receives, in order, with a way to wait for the next one by name.
export function recorder(channel) {
  const events = [];
  const waiters = [];
  channel.bind_global((event, data, metadata) => {
    const entry = { event, data, metadata };
    events.push(entry);
    // One event answers one waiter, and once it has answered a later next() must not see it again.
    const waiter = waiters.find((candidate) => candidate.event === event);
    if (waiter) {
      waiters.splice(waiters.indexOf(waiter), 1);
      entry.taken = true;
      waiter.resolve(entry);
    }
  });
  return {
    events,
    names: () => events.map((entry) => entry.event).filter((name) => !name.startsWith('pusher')),
    next(event) {
      const seen = events.find((entry) => entry.event === event && !entry.taken);
      if (seen) {
        seen.taken = true;
        return Promise.resolve(seen);
      }
      return within(new Promise((resolve) => waiters.push({ event, resolve })), WAIT_MS, event);
    },
  };
}

// Signs subscriptions with the application secret, as the service's authorisation endpoint
// would, for protocol tests that choose their own users.
export function localAuthoriser(service, userFor = () => null) {
  return ({ socketId, channelName }) => {
    const user = userFor(channelName);
    const channelData = user ? JSON.stringify(user) : null;
    const signed = [socketId, channelName, channelData].filter((part) => part !== null).join(':');
    const auth = `${service.key}:${createHmac('sha256', service.secret).update(signed).digest('hex')}`;
    return channelData ? { auth, channel_data: channelData } : { auth };
  };
}

// Authorisation through POST /api/broadcasting/auth, as the web client does it: the JSON answer
// goes to the connection whatever its status. Each answer's status is kept in `statuses`.
export function serviceAuthoriser(service, token) {
  const statuses = {};
  const authorise = async ({ socketId, channelName }) => {
    const answer = await fetch(`${service.url}/api/broadcasting/auth`, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
      body: JSON.stringify({ socket_id: socketId, channel_name: channelName }),
    });
    statuses[channelName] = answer.status;
    return answer.json();
  };
  authorise.statuses = statuses;
  return authorise;
}

export function publisher(service, overrides = {}) {
  return new PusherServer({
    appId: service.appId,
    key: service.key,
    secret: service.secret,
    host: '127.0.0.1',
    port: String(service.port),
    useTLS: false,
    ...overrides,
  });
}

// A WebSocket speaking the protocol by hand.
export class RawClient {
  static async open(service, key = service.key) {
    const client = new RawClient(
      new WebSocket(`ws://127.0.0.1:${service.port}/app/${key}?protocol=7&client=js&version=8.0.0`),
    );
    await within(
      new Promise((resolve, reject) => {
        client.socket.once('open', resolve);
        client.socket.once('error', reject);
      }),
      WAIT_MS,
      'the WebSocket to open',
    );
    return client;
  }

  constructor(socket) {
    this.socket = socket;
    this.messages = [];
    this.waiters = [];
    this.closed = new Promise((resolve) => {
      socket.on('close', (code, reason) => resolve({ code, reason: reason.toString() }));
    });
    socket.on('error', () => {});
    socket.on('message', (raw, isBinary) => {
      const message = JSON.parse(raw.toString());
      if (typeof message.data === 'string') {
        try {
          message.data = JSON.parse(message.data);
        } catch {
          // plain string data stays as it is
        }
      }
      const waiter = this.waiters.find((candidate) => candidate.match(message));
      if (waiter) {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        waiter.resolve(message);
      } else {
        this.messages.push(message);
      }
    });
  }

  send(message) {
    this.socket.send(typeof message === 'string' ? message : JSON.stringify(message));
  }

  // The next message with this event name (earlier unclaimed ones first).
  next(event) {
    const match = (message) => message.event === event;
    const index = this.messages.findIndex(match);
    if (index >= 0) return Promise.resolve(this.messages.splice(index, 1)[0]);
    return within(new Promise((resolve) => this.waiters.push({ match, resolve })), WAIT_MS, event);
  }

  async socketId() {
    return (await this.next('pusher:connection_established')).data.socket_id;
  }

  // A ping answered proves every earlier message was handled and the connection still serves.
  async roundTrip() {
    this.send({ event: 'pusher:ping', data: {} });
    await this.next('pusher:pong');
  }

  closedWithin(ms = WAIT_MS) {
    return within(this.closed, ms, 'the connection to close');
  }

  close() {
    this.socket.terminate();
  }
}

export function sign(service, socketId, channel, channelData) {
  const signed = [socketId, channel, channelData].filter((part) => part !== undefined).join(':');
  return `${service.key}:${createHmac('sha256', service.secret).update(signed).digest('hex')}`;
}

// Accounts over the service's HTTP API.
export async function signUp(service, email, name) {
  const call = async (path, body, token) => {
    const answer = await fetch(`${service.url}/api${path}`, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
      body: JSON.stringify(body),
    });
    const text = await answer.text();
    if (!answer.ok) throw new Error(`${path} answered ${answer.status}: ${text}`);
    return JSON.parse(text);
  };
  const password = 'segredo123';
  await call('/user', { name, email, phone: '+5511999990000', password, lang: 'pt-BR' });
  const signedIn = await call('/auth', { email, password });
  const user = { id: signedIn.user.id, token: signedIn.token, name };
  user.createCompany = async (companyName) => {
    const created = await call(
      '/enterprise',
      { name: companyName, description: '', photo: '', links: [], is_new_enterprise: true },
      user.token,
    );
    return created.enterprise;
  };
  user.request = (method, path, body, headers = {}) =>
    fetch(`${service.url}/api${path}`, {
      method,
      headers: {
        'Content-Type': 'application/json',
        Authorization: `Bearer ${user.token}`,
        ...headers,
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  user.call = (path, body, headers = {}) => user.request('POST', path, body, headers);
  return user;
}
