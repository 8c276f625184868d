#!/usr/bin/env bash
# Tests of ./tovu's own set-up, against stand-ins for the machine's package tools.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
JUNIT="${TOVU_JUNIT:-$HERE/junit.xml}"
exec node --test --test-concurrency=2 \
  --test-reporter=junit --test-reporter-destination="$JUNIT" \
  --test-reporter=tap --test-reporter-destination=stdout \
  "$HERE"/*.test.mjs
