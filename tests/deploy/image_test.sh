#!/usr/bin/env bash
# The container image that scripts/image builds, run with podman: it answers
# /healthz and its own health check, reads with the learned text engine, hands out a token and recognises a
# picture on the port it was given, runs as its own user, holds the Debian
# package's files as it installed them and no key of its own, drains on SIGTERM
# and exits 0, and a second container given the same token key accepts the
# first one's token. Without arguments it refuses to start until it has a
# client secret of the operator's own, and then serves on every address of
# its network accepting that secret alone.
#   tests/deploy/image_test.sh IMAGE
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
B=${LUMISCRIBE_BUILD_DIR:-build}
case "$B" in /*) ;; *) B=$ROOT/$B ;; esac
image=${1:?usage: image_test.sh IMAGE}
# shellcheck source=scripts/podman-env.sh
source scripts/podman-env.sh
client_id=$(sed -n 's/^LUMISCRIBE_API_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
secret=$(sed -n 's/^LUMISCRIBE_SECRET_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
work=$(mktemp -d /tmp/lumiscribe-image-test-XXXXXX)
tag=lumiscribe-image-test-$$
failures=0

cleanup() {
  local k
  for k in 1 2 default refused; do
    podman rm -f -v -t 0 "$tag-$k" >/dev/null 2>&1 || true
    podman volume rm -f "$tag-$k" >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The token key every replica shares, readable by the image's user alone.
(umask 077 && openssl rand -hex 32 >"$work/token-key")
if [ "$(id -u)" = 0 ]; then
  chown 10001:10001 "$work/token-key"
else
  podman unshare chown 10001:10001 "$work/token-key"
fi

# Container K on a free loopback port, with a state volume of its own; waits
# until /healthz answers 200. Sets port_K.
start_container() {
  local k=$1 port
  port=$(free_port)
  podman volume create "$tag-$k" >/dev/null
  podman run -d --name "$tag-$k" "${podman_options[@]}" --no-healthcheck \
    -v "$work/token-key:/run/secrets/token-key:ro" -v "$tag-$k:/var/lib/lumiscribe-ocr" \
    "$image" --listen "127.0.0.1:$port" --plain-http --state-dir /var/lib/lumiscribe-ocr \
    --token-key /run/secrets/token-key >/dev/null
  for _ in $(seq 300); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/healthz")" = 200 ] && break
    sleep 0.1
  done
  printf -v "port_$k" '%s' "$port"
}

token_from() {
  curl -s --max-time 10 "http://127.0.0.1:$1/oauth/2.0/token" \
    --data "grant_type=client_credentials&client_id=$client_id&client_secret=$secret" |
    sed -n 's/.*"access_token":"\([^"]*\)".*/\1/p'
}

# Writes the answer to a recognition of the English fixture to FILE.
recognize() {
  local port=$1 token=$2 out=$3
  {
    printf 'image='
    base64 -w0 tests/service/fixtures/english_line.jpg |
      sed 's/+/%2B/g; s|/|%2F|g; s/=/%3D/g'
  } >"$work/body"
  curl -s --max-time 120 -o "$out" -w '%{http_code}\n' \
    "http://127.0.0.1:$port/rest/2.0/ocr/v1/general_basic?access_token=$token" \
    --data-binary @"$work/body" -H 'Content-Type: application/x-www-form-urlencoded' >"$out.status"
}

answer_is_right() {
  [ "$(cat "$1.status")" = 200 ] && grep -q '"words":"Settings saved. Press OK to continue."' "$1"
}

start_container 1
check "/healthz answers 200" \
  test "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port_1/healthz")" = 200
check "the image's own health check passes" podman exec "$tag-1" /opt/lumiscribe-ocr/bin/health-check
check "the server reads with the learned text engine" sh -c \
  "podman logs '$tag-1' 2>&1 | grep -q 'learned text engine: /usr/lib/lumiscribe-ocr-server\$'"
check "the server runs as the image's own user" \
  test "$(podman exec "$tag-1" sh -c 'stat -c %u /proc/1')" = 10001
# Built from the Debian package: its files are in the image as it installed
# them, and the keys its installation made are not (every container of the
# image would share them).
# (dpkg --verify exits 0 whatever it finds, so its lines are read; the
# manuals and documents the image leaves out show as missing.)
package_files_unchanged() {
  local found
  found=$(podman exec "$tag-1" dpkg --verify lumiscribe-ocr-server |
    grep -v '^missing  *\(/usr/share/doc/\|/usr/share/man/\)' || true)
  [ -z "$found" ] || { echo "$found" >&2; return 1; }
}
check "the package's files are as it installed them" package_files_unchanged
check "the image holds no key of its own" \
  test -z "$(podman exec "$tag-1" ls -A /etc/lumiscribe-ocr-server)"
token=$(token_from "$port_1")
check "a token through the container's port" test -n "$token"
recognize "$port_1" "$token" "$work/first"
check "a recognition through the container's port is right" answer_is_right "$work/first"

start_container 2
recognize "$port_2" "$token" "$work/second"
check "a second container with the same key accepts the first one's token" \
  answer_is_right "$work/second"

# SIGTERM while a recognition is in flight: it is answered, then the
# container exits with 0.
recognize "$port_1" "$token" "$work/in-flight" &
in_flight=$!
sleep 0.2
podman kill --signal TERM "$tag-1" >/dev/null
wait "$in_flight" || true
check "the recognition in flight at SIGTERM is answered" answer_is_right "$work/in-flight"
check "the container exits 0 after SIGTERM" test "$(podman wait "$tag-1")" = 0
check "the server says it drained" sh -c "podman logs '$tag-1' 2>&1 | grep -q 'lumiscribe-ocr-server: stopped'"

# The default command, in a network of the container's own (none: loopback
# alone), so that its port is no one else's on this machine.
default_command_says() {
  # A server that starts all the same would serve until stopped: the
  # timeout ends the wait, cleanup the container.
  timeout 120 podman run --rm --name "$tag-refused" --network=none "$image" \
    >"$work/no-secret.log" 2>&1 && return 1
  grep -q "cannot read the client secret from /run/secrets/client-secret" "$work/no-secret.log"
}
check "without arguments or a client secret the image refuses to start, saying why" \
  default_command_says
(umask 077 && printf 'secret-of-our-own\n' >"$work/client-secret")
if [ "$(id -u)" = 0 ]; then
  chown 10001:10001 "$work/client-secret"
else
  podman unshare chown 10001:10001 "$work/client-secret"
fi
podman run -d --name "$tag-default" --network=none --no-healthcheck \
  -v "$work/client-secret:/run/secrets/client-secret:ro" "$image" >/dev/null
for _ in $(seq 300); do
  podman exec "$tag-default" /opt/lumiscribe-ocr/bin/health-check 2>/dev/null && break
  sleep 0.1
done
token_inside() {
  podman exec "$tag-default" curl -s --max-time 10 "http://127.0.0.1:8600/oauth/2.0/token" \
    --data "grant_type=client_credentials&client_id=$client_id&client_secret=$1" |
    sed -n 's/.*"access_token":"\([^"]*\)".*/\1/p'
}
check "with a client secret it serves plain HTTP on every address of its network" sh -c \
  "podman logs '$tag-default' 2>&1 | grep -q 'listening on http://0.0.0.0:8600 '"
check "the default command hands a token for the operator's client secret" \
  test -n "$(token_inside secret-of-our-own)"
check "the default command refuses the built-in client secret" \
  test -z "$(token_inside "$secret")"

if [ "$failures" -gt 0 ]; then
  echo "image test: $failures check(s) failed; container logs:" >&2
  podman logs "$tag-1" >&2 2>&1 || true
  exit 1
fi
echo "image test: all checks passed ($image)"
