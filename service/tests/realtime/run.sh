#!/usr/bin/env bash
# The realtime conformance suite: pusher-js and the pusher publisher against the real service.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$HERE"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
export TOVU_SERVICE_BIN="${TOVU_SERVICE_BIN:-$HERE/../../../build/bin/tovu-service}"
JUNIT="${TOVU_JUNIT:-$HERE/junit.xml}"
exec node --test --test-concurrency=1 \
  --test-reporter=junit --test-reporter-destination="$JUNIT" \
  --test-reporter=tap --test-reporter-destination=stdout \
  ./*.test.mjs
