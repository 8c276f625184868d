// Runs a check command (a linter, a formatter check) and records it as one JUnit test case in
// the file named by TOVU_JUNIT, so that ./tovu test counts it with the other suites.
// Usage: node check-as-junit.mjs NAME -- COMMAND [ARG]...
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

const [name, separator, command, ...args] = process.argv.slice(2);
if (!name || separator !== '--' || !command) {
  console.error('usage: check-as-junit.mjs NAME -- COMMAND [ARG]...');
  process.exit(2);
}
const started = Date.now();
const run = spawnSync(command, args, { stdio: ['ignore', 'pipe', 'pipe'], encoding: 'utf8' });
const output = `${run.stdout ?? ''}${run.stderr ?? ''}${run.error ? String(run.error) : ''}`;
const ok = run.status === 0;
if (!ok) process.stdout.write(output);

const escape = (text) =>
  text.replace(/[<>&"]/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;' })[c]);
const seconds = ((Date.now() - started) / 1000).toFixed(3);
const failure = ok ? '' : `<failure message="${escape(name)} failed">${escape(output)}</failure>`;
const xml = `<?xml version="1.0" encoding="UTF-8"?>
<testsuites><testsuite name="checks" tests="1" failures="${ok ? 0 : 1}">
<testcase name="${escape(name)}" classname="checks" time="${seconds}">${failure}</testcase>
</testsuite></testsuites>
`;
if (process.env.TOVU_JUNIT) writeFileSync(process.env.TOVU_JUNIT, xml);
console.log(`${name}: ${ok ? 'ok' : 'FAILED'}`);
process.exit(ok ? 0 : 1);
