#!/usr/bin/env bash
# The cloud service's Node SDK against the local server: starts the server on
# a free loopback port with its own state directory, draws the pictures, and
# runs sdk_calls.js with preload.js sending the SDK's connections there.
#   run_sdk_test.sh SERVER_PROGRAM SDK_DIR
# Without Node or the SDK the test is skipped (exit 77), except in CI, where
# scripts/setup has installed both and their absence is a fault.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
server=$1 sdk_dir=$2

missing=""
command -v node >/dev/null 2>&1 || missing="node"
[ -d "$sdk_dir/node_modules/baidu-aip-sdk" ] || missing="${missing:+$missing and }the cloud SDK in $sdk_dir"
if [ -n "$missing" ]; then
  if [ -n "${CI:-}" ]; then
    echo "cloud SDK test: $missing missing; scripts/setup should have installed it" >&2
    exit 1
  fi
  echo "cloud SDK test skipped: $missing missing (scripts/setup installs it)"
  exit 77
fi

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "$server_pid" ] || wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

/usr/bin/python3 "$here/make_pictures.py" "$work/pictures"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
client_id=sdk-test-client secret=sdk-test-secret
"$server" --listen "127.0.0.1:$port" --workers 2 --state-dir "$work/state" \
  --client-id "$client_id" --client-secret "$secret" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 600); do
  grep -q "listening on" "$work/server.log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
grep -q "listening on" "$work/server.log" || { echo "the server did not start" >&2; exit 1; }

status=0
CLOUD_SDK_TEST_PORT=$port CLOUD_SDK_TEST_CA="$work/state/ocr-server-cert.pem" \
  node --require "$here/preload.js" "$here/sdk_calls.js" "$sdk_dir" "$work/pictures" \
  "$client_id" "$secret" || status=$?
if [ $status -ne 0 ]; then
  echo "--- server log" >&2
  tail -n 40 "$work/server.log" >&2
fi
exit $status
