// The X11 desktop around the host under test: its window, pixels, close requests, activation.
import { execFileSync, spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const run = (file, args) =>
  execFileSync(file, args, {
    encoding: 'utf8',
    maxBuffer: 64 * 1024 * 1024,
    stdio: ['ignore', 'pipe', 'pipe'],
  });

// The id of the top-level window titled exactly `title`.
export function findWindow(title = 'TOVU') {
  // xdotool matches names without regard to case: compare exactly afterwards.
  const ids = run('xdotool', ['search', '--name', `^${title}$`])
    .trim()
    .split('\n')
    .filter((id) => id && run('xdotool', ['getwindowname', id]).trim() === title);
  if (ids.length !== 1) throw new Error(`expected one window titled ${title}, found ${ids.length}`);
  return ids[0];
}

export function geometry(id) {
  const info = run('xwininfo', ['-id', id]);
  const field = (name) => info.match(new RegExp(`${name}:\\s+(\\S+)`))[1];
  return {
    x: Number(field('Absolute upper-left X')),
    y: Number(field('Absolute upper-left Y')),
    width: Number(field('Width')),
    height: Number(field('Height')),
    mapped: field('Map State') === 'IsViewable',
  };
}

// The colours ("#RRGGBB") of a rectangle of the screen, row by row.
export function pixels(x, y, width, height) {
  const text = run('import', [
    '-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, '-depth', '8', 'txt:-',
  ]);
  return [...text.matchAll(/#([0-9A-F]{6})/g)].map((m) => `#${m[1]}`);
}

// What a window manager sends when the user clicks the close button.
export function requestClose(id) {
  run('x11-close-request', [id]);
}

// Activates the running application over D-Bus, as a second launch or a launcher does. Under
// automation the application is not unique, so it is reached through its own bus connection.
export function activate(id, objectPath = '/app/tovu/Desktop') {
  const pid = run('xdotool', ['getwindowpid', id]).trim();
  const bus = ['--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus'];
  const names = run('gdbus', ['call', ...bus, '--method', 'org.freedesktop.DBus.ListNames']);
  for (const [, name] of names.matchAll(/'(:[0-9.]+)'/g)) {
    let owner;
    try {
      owner = run('gdbus', [
        'call', ...bus, '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', name,
      ]).match(/uint32 (\d+)/)?.[1];
    } catch {
      continue; // the connection went away meanwhile
    }
    if (owner !== pid) continue;
    try {
      run('gdbus', [
        'call', '--session', '--dest', name, '--object-path', objectPath,
        '--method', 'org.freedesktop.Application.Activate', '{}',
      ]);
      return;
    } catch {
      // another connection of the same process (WebKit's accessibility bus, for instance)
    }
  }
  throw new Error(`no D-Bus connection of process ${pid} answers ${objectPath}`);
}

// Number of distinct colours in a rectangle of the screen (a painted page has many).
export function colourCount(x, y, width, height) {
  return Number(
    run('import', ['-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, '-format', '%k', 'info:']),
  );
}

// Drags `file` from a small window at (fromX, fromY) and drops it at (toX, toY), moving the
// pointer slowly enough for the drag-and-drop protocol to keep up.
export async function dragFile(file, [fromX, fromY], [toX, toY]) {
  const script = fileURLToPath(new URL('./drag-source.py', import.meta.url));
  const source = spawn('/usr/bin/python3', [script, file, String(fromX - 100), String(fromY - 100)], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  try {
    await new Promise((resolve, reject) => {
      source.stdout.once('data', resolve);
      source.once('exit', (code) => reject(new Error(`drag source exited (${code})`)));
    });
    const steps = ['mousemove', String(fromX), String(fromY), 'sleep', '0.3', 'mousedown', '1'];
    const count = 30;
    for (let i = 1; i <= count; i++) {
      const x = Math.round(fromX + ((toX - fromX) * i) / count);
      const y = Math.round(fromY + ((toY - fromY) * i) / count);
      steps.push('mousemove', String(x), String(y), 'sleep', '0.03');
    }
    for (let i = 1; i <= 8; i++) steps.push('mousemove', String(toX + i), String(toY), 'sleep', '0.1');
    steps.push('mouseup', '1');
    run('xdotool', steps);
  } finally {
    source.kill();
  }
}

// The horizontal extents [from, to] of whatever is drawn on a plain `background` in a
// rectangle of the screen (symbols of title-bar buttons), left to right, in screen x.
export function shapesOn(background, x, y, width, height) {
  const colours = pixels(x, y, width, height);
  const used = new Array(width).fill(false);
  colours.forEach((c, i) => {
    if (c !== background) used[i % width] = true;
  });
  const shapes = [];
  used.forEach((on, column) => {
    const last = shapes.at(-1);
    if (!on) return;
    if (last && last[1] === x + column - 1) last[1] = x + column;
    else shapes.push([x + column, x + column]);
  });
  return shapes;
}
