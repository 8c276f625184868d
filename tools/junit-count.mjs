// Sums JUnit XML files into the closing line "N passed, N failed" (", N skipped" when any).
// Usage: node junit-count.mjs [--failed-suite=NAME]... FILE...
// A suite named by --failed-suite exited with an error; when its files show no failed test,
// it still counts as one failure, so a crash that wrote no results can never pass.
import { readFileSync, existsSync } from 'node:fs';
import { basename } from 'node:path';

const failedSuites = [];
const files = [];
for (const arg of process.argv.slice(2)) {
  if (arg.startsWith('--failed-suite=')) failedSuites.push(arg.slice('--failed-suite='.length));
  else files.push(arg);
}

let passed = 0;
let failed = 0;
let skipped = 0;
const failures = [];

// Counts <testcase> elements; a case with a <failure> or <error> child failed, one with
// <skipped> was skipped. Attributes such as failure="..." on the element also mark a failure.
function countCases(xml, file) {
  const cases = xml.matchAll(/<testcase\b([^>]*?)(\/>|>([\s\S]*?)<\/testcase>)/g);
  let failedHere = 0;
  for (const [, attributes, , inner = ''] of cases) {
    const name = /name="([^"]*)"/.exec(attributes)?.[1] ?? '?';
    if (/<(failure|error)\b/.test(inner) || /\sfailure="/.test(attributes)) {
      failed += 1;
      failedHere += 1;
      failures.push(`${basename(file)}: ${name}`);
    } else if (/<skipped\b/.test(inner) || /\sstatus="(skipped|disabled|notrun)"/.test(attributes)) {
      skipped += 1;
    } else {
      passed += 1;
    }
  }
  return failedHere;
}

let failedInFiles = 0;
for (const file of files) {
  if (!existsSync(file)) continue;
  failedInFiles += countCases(readFileSync(file, 'utf8'), file);
}
if (failedSuites.length > 0 && failedInFiles === 0) {
  for (const suite of failedSuites) {
    failed += 1;
    failures.push(`${suite}: the suite failed (see its output above)`);
  }
}

if (failures.length > 0) {
  console.log('\nFailed:');
  for (const line of failures) console.log(`  ${line}`);
}
console.log(`\n${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ''}`);
process.exit(failed > 0 ? 1 : 0);
