// The Debian packages and the per-user tarball as Debian's own tools see them. Run through
// packaging/tests/run.sh, which makes the packages and extracts them into TOVU_PACKAGE_ROOT.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  realpathSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, describe, it } from 'node:test';

const packages = required('TOVU_PACKAGES');
const root = required('TOVU_PACKAGE_ROOT');
const repo = new URL('../..', import.meta.url).pathname;
const APP_ID = 'app.tovu.Desktop';
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512];

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through packaging/tests/run.sh`);
  return value;
}

// Runs a program to its end: status and both outputs.
function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024, ...options });
  if (result.error) throw result.error;
  return { status: result.status, out: `${result.stdout}${result.stderr}` };
}

const packageFile = (pattern) => {
  const found = readdirSync(packages).filter((name) => pattern.test(name));
  assert.equal(found.length, 1, `one package matching ${pattern} in ${packages}: ${found}`);
  return join(packages, found[0]);
};
const desktopDeb = packageFile(/^tovu_.*\.deb$/);
const serviceDeb = packageFile(/^tovu-service_.*\.deb$/);
const tarball = packageFile(/^tovu-.*-linux-.*\.tar\.gz$/);

// Every file below `dir`, relative to it.
function filesUnder(dir) {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => relative(dir, join(entry.parentPath ?? entry.path, entry.name)))
    .sort();
}

describe('the Debian packages', () => {
  it('pass lintian without errors', () => {
    for (const deb of [desktopDeb, serviceDeb]) {
      const { status, out } = run('lintian', ['--fail-on', 'error', '--display-level', '>=warning', deb]);
      // Accepted warnings are listed in the output, so that a new one is seen.
      if (out.trim()) console.log(`lintian ${deb}:\n${out}`);
      assert.equal(status, 0, out);
      assert.doesNotMatch(out, /^E: /m, out);
    }
  });

  it('take their version from the configuration record and their library dependencies from the binaries', () => {
    const version = readFileSync(join(repo, 'host/src/config_record.h'), 'utf8').match(
      /kAppVersion = "([0-9.]+)"/,
    )[1];
    const field = (deb, name) => run('dpkg-deb', ['--field', deb, name]).out.trim();
    for (const deb of [desktopDeb, serviceDeb]) assert.equal(field(deb, 'Version'), version);
    const depends = field(desktopDeb, 'Depends');
    for (const library of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libsoup-3.0-0', 'libsodium23', 'libc6']) {
      assert.match(depends, new RegExp(`\\b${library.replace(/[.]/g, '\\.')} `), depends);
    }
    assert.match(field(serviceDeb, 'Depends'), /\blibsqlite3-0 /);
    assert.equal(field(serviceDeb, 'Package'), 'tovu-service');
    const conffiles = run('sh', ['-c', `dpkg-deb --ctrl-tarfile '${serviceDeb}' | tar -xOf - ./conffiles`]);
    assert.match(conffiles.out, /^\/etc\/default\/tovu-service$/m);
  });

  it('put the launcher entry, every icon size and the AppStream metadata where desktops look', () => {
    const share = join(root, 'usr/share');
    assert.ok(existsSync(join(root, 'usr/bin/tovu')));
    for (const size of ICON_SIZES) {
      const icon = join(share, `icons/hicolor/${size}x${size}/apps/${APP_ID}.png`);
      const { out } = run('identify', ['-format', '%m %wx%h', icon]);
      assert.equal(out.trim(), `PNG ${size}x${size}`, icon);
    }
    assert.match(readFileSync(join(share, `icons/hicolor/scalable/apps/${APP_ID}.svg`), 'utf8'), /#5A1880/);
    const entry = join(share, `applications/${APP_ID}.desktop`);
    const validated = run('desktop-file-validate', [entry]);
    assert.equal(validated.status, 0, validated.out);
    assert.equal(validated.out.trim(), '', validated.out);
    const text = readFileSync(entry, 'utf8');
    assert.match(text, /^Exec=tovu %u$/m);
    assert.match(text, /^MimeType=x-scheme-handler\/tovu;$/m);
    assert.match(text, new RegExp(`^Icon=${APP_ID}$`, 'm'));
    const metainfo = join(share, `metainfo/${APP_ID}.metainfo.xml`);
    const checked = run('appstreamcli', ['validate', '--no-net', '--pedantic', metainfo]);
    assert.equal(checked.status, 0, checked.out);
    const version = run('dpkg-deb', ['--field', desktopDeb, 'Version']).out.trim();
    assert.match(
      readFileSync(metainfo, 'utf8'),
      new RegExp(`<release version="${version.replace(/\./g, '\\.')}" date="\\d{4}-\\d\\d-\\d\\d"`),
    );
  });

  it('ship a service unit systemd accepts, with the web client and every setting documented', () => {
    const unit = join(root, 'usr/lib/systemd/system/tovu-service.service');
    // verify looks for ExecStart's program: the extracted one, reached through a copy of the unit
    // whose paths point into the extracted root.
    const scratch = mkdtempSync(join(tmpdir(), 'tovu-unit-'));
    try {
      const copy = join(scratch, 'tovu-service.service');
      writeFileSync(copy, readFileSync(unit, 'utf8').replaceAll('=/usr/', `=${root}/usr/`));
      const verified = run('systemd-analyze', ['verify', '--man=no', copy]);
      assert.equal(verified.status, 0, verified.out);
      assert.doesNotMatch(verified.out, /tovu-service\.service:/, verified.out);
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
    assert.deepEqual(
      readFileSync(join(root, 'usr/share/tovu-service/web/index.html')),
      readFileSync(join(repo, 'client/dist/index.html')),
    );
    // Every option and variable of --help is in the manual page and the defaults file.
    const help = run(join(root, 'usr/bin/tovu-service'), ['--help']);
    assert.equal(help.status, 0, help.out);
    const manual = run(
      'sh',
      ['-c', `zcat '${join(root, 'usr/share/man/man8/tovu-service.8.gz')}' | man -l -`],
      {
        env: { ...process.env, MANWIDTH: '200', MAN_KEEP_FORMATTING: '' },
      },
    ).out;
    const defaults = readFileSync(join(root, 'etc/default/tovu-service'), 'utf8');
    const options = [...help.out.matchAll(/--[a-z][a-z-]+/g)].map((m) => m[0]);
    const variables = [...help.out.matchAll(/TOVU_[A-Z_]+/g)].map((m) => m[0]);
    assert.ok(options.length >= 10 && variables.length >= 10, help.out);
    for (const name of [...options, ...variables])
      assert.ok(manual.includes(name), `${name} is not in tovu-service(8)`);
    for (const name of variables)
      assert.ok(defaults.includes(name), `${name} is not in /etc/default/tovu-service`);
  });

  it('install the service without starting or enabling it', () => {
    // The maintainer script against recording stand-ins of systemd's helpers (a new install: the
    // unit was never enabled).
    const scratch = mkdtempSync(join(tmpdir(), 'tovu-postinst-'));
    try {
      const log = join(scratch, 'calls');
      for (const tool of ['deb-systemd-helper', 'deb-systemd-invoke', 'systemctl']) {
        writeFileSync(
          join(scratch, tool),
          `#!/bin/sh\necho "${tool} $*" >>'${log}'\n[ "$2" = was-enabled ] && exit 1\nexit 0\n`,
        );
        chmodSync(join(scratch, tool), 0o755);
      }
      run('sh', ['-c', `dpkg-deb --ctrl-tarfile '${serviceDeb}' | tar -xf - -C '${scratch}' ./postinst`]);
      const result = run('sh', [join(scratch, 'postinst'), 'configure'], {
        env: { ...process.env, PATH: `${scratch}:${process.env.PATH}` },
      });
      assert.equal(result.status, 0, result.out);
      const calls = readFileSync(log, 'utf8');
      assert.match(calls, /update-state tovu-service\.service/);
      assert.doesNotMatch(calls, /\b(enable|start|restart)\b/, calls);
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
  });
});

describe('the per-user tarball', () => {
  const scratch = mkdtempSync(join(tmpdir(), 'tovu-user-'));
  after(() => rmSync(scratch, { recursive: true, force: true }));

  it('installs into ~/.local with an entry that starts the installed binary, and uninstalls completely', () => {
    const home = join(scratch, 'home with "quotes" and $dollar');
    mkdirSync(home, { recursive: true });
    const env = { PATH: process.env.PATH, HOME: home, LANG: 'C.UTF-8' };
    assert.equal(run('tar', ['-xzf', tarball, '-C', scratch]).status, 0);
    const unpacked = readdirSync(scratch).find((name) => name.startsWith('tovu-'));
    const installer = join(scratch, unpacked, 'install.sh');

    const installed = run(installer, [], { env });
    assert.equal(installed.status, 0, installed.out);
    const binary = join(home, '.local/lib/tovu/tovu');
    assert.deepEqual(readFileSync(binary), readFileSync(join(scratch, unpacked, 'lib/tovu/tovu')));
    assert.equal(realpathSync(join(home, '.local/bin/tovu')), binary);
    const entry = join(home, `.local/share/applications/${APP_ID}.desktop`);
    const validated = run('desktop-file-validate', [entry]);
    assert.equal(validated.status, 0, validated.out);
    // The desktop's own reading of Exec (GIO unescapes the value, then splits it as a shell
    // would) names the installed binary.
    const exec = run('/usr/bin/python3', [
      '-c',
      `
import sys
from gi.repository import Gio, GLib
line = Gio.DesktopAppInfo.new_from_filename(sys.argv[1]).get_commandline()
print(GLib.shell_parse_argv(line)[1][0])
`,
      entry,
    ]);
    assert.equal(exec.out.trim(), binary, exec.out);
    for (const size of ICON_SIZES) {
      assert.ok(existsSync(join(home, `.local/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`)));
    }

    const removed = run(installer, ['--uninstall'], { env });
    assert.equal(removed.status, 0, removed.out);
    assert.deepEqual(filesUnder(home), []);
    assert.equal(existsSync(join(home, '.local')), false, filesUnder(home).join('\n'));
  });
});
