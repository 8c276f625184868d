#!/usr/bin/env bash
# End-to-end tests of the desktop host: the real `tovu` window under Xvfb and a private D-Bus
# session, driven through WebKitWebDriver, talking to a real tovu-service.
#
#   host/e2e/run.sh [test files...]
# Environment: TOVU_HOST_BIN (default build/bin/tovu), TOVU_SERVICE_BIN (default
# build/bin/tovu-service), TOVU_SERVICE_WEB_ROOT (web client files the service serves; optional),
# TOVU_JUNIT (JUnit XML output path; optional).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
host_bin="${TOVU_HOST_BIN:-$root/build/bin/tovu}"
service_bin="${TOVU_SERVICE_BIN:-$root/build/bin/tovu-service}"

for tool in Xvfb dbus-run-session node cc xdotool xwininfo import gdbus /usr/bin/WebKitWebDriver; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done
[[ -x "$host_bin" ]] || { echo "run.sh: no host binary at $host_bin" >&2; exit 1; }
[[ -x "$service_bin" ]] || { echo "run.sh: no service binary at $service_bin" >&2; exit 1; }

work="$(mktemp -d -t tovu-host-e2e.XXXXXX)"
xvfb_pid="" service_pid="" tests_pid=""
cleanup() {
  local status=$?
  # The tests run in their own process group (setsid): end it whole, drivers and hosts included.
  [[ -n "$tests_pid" ]] && kill -TERM -- "-$tests_pid" 2>/dev/null || true
  [[ -n "$service_pid" ]] && kill -TERM "$service_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and reports its number (no race with other runs).
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "run.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' < "$work/display")"

mkdir -p "$work/service-data"
service_args=(--listen 127.0.0.1:0 --data-dir "$work/service-data")
[[ -n "${TOVU_SERVICE_WEB_ROOT:-}" ]] && service_args+=(--web-root "$TOVU_SERVICE_WEB_ROOT")
"$service_bin" "${service_args[@]}" >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
service_url=""
for _ in $(seq 200); do
  line="$(grep -m1 -o 'listening on http://127\.0\.0\.1:[0-9]*' "$work/service.out" 2>/dev/null || true)"
  if [[ -n "$line" ]]; then service_url="${line#listening on }"; break; fi
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.05
done
[[ -n "$service_url" ]] || { echo "run.sh: the service did not start" >&2; cat "$work/service.err" >&2; exit 1; }

# Test tools: a close request as a window manager sends it, and an xdg-open that records what the
# host hands to the desktop instead of starting a browser.
mkdir -p "$work/bin"
cc -O1 -o "$work/bin/x11-close-request" "$here/x11-close-request.c" -lX11
cat >"$work/bin/xdg-open" <<'SH'
#!/bin/sh
printf '%s\n' "$*" >>"$TOVU_E2E_WORK/opened-urls"
SH
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# The host keeps its data in XDG directories: give it fresh ones.
for dir in data cache state config runtime home; do mkdir -p "$work/$dir"; done
chmod 700 "$work/runtime"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
export TOVU_HOST_BIN="$host_bin" TOVU_E2E_SERVICE_URL="$service_url" TOVU_E2E_WORK="$work"
# The service binary and its data directory, for tests that publish through its command line.
export TOVU_E2E_SERVICE_BIN="$service_bin" TOVU_E2E_SERVICE_DATA="$work/service-data"
export NO_AT_BRIDGE=1

reporters=(--test-reporter=tap --test-reporter-destination=stdout)
if [[ -n "${TOVU_JUNIT:-}" ]]; then
  mkdir -p "$(dirname "$TOVU_JUNIT")"
  reporters=(--test-reporter=junit "--test-reporter-destination=$TOVU_JUNIT" "${reporters[@]}")
fi
if [[ $# -gt 0 ]]; then files=("$@"); else files=("$here"/*.test.mjs); fi

echo "host e2e: display $DISPLAY, service $service_url"
setsid dbus-run-session -- node --test --test-concurrency=1 "${reporters[@]}" "${files[@]}" &
tests_pid=$!
wait "$tests_pid"
