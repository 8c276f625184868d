#!/usr/bin/env bash
# Tests of the installable forms: makes the packages (./tovu package), extracts both Debian
# packages into a scratch root, and runs the checks in this folder under the host's end-to-end
# harness (Xvfb, a private D-Bus session) against the extracted tovu and tovu-service.
#
#   packaging/tests/run.sh [test files...]
# Environment: TOVU_JUNIT (JUnit XML output path; optional).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
packages="$root/build/packages"

for tool in dpkg-deb lintian desktop-file-validate appstreamcli systemd-analyze; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (./tovu installs it)" >&2; exit 1; }
done

"$root/tovu" package

work="$(mktemp -d -t tovu-packaging.XXXXXX)"
trap 'rm -rf "$work"' EXIT
for deb in "$packages"/tovu_*.deb "$packages"/tovu-service_*.deb; do
  dpkg-deb -x "$deb" "$work/root"
done

if [[ $# -gt 0 ]]; then files=("$@"); else files=("$here"/*.test.mjs); fi
TOVU_PACKAGES="$packages" TOVU_PACKAGE_ROOT="$work/root" \
  TOVU_HOST_BIN="$work/root/usr/bin/tovu" TOVU_SERVICE_BIN="$work/root/usr/bin/tovu-service" \
  TOVU_SERVICE_WEB_ROOT="$work/root/usr/share/tovu-service/web" \
  "$root/host/e2e/run.sh" "${files[@]}"
