#!/usr/bin/env bash
# The Debian package that scripts/deb builds. lintian leaves no error and no
# warning that is not overridden; nothing in it names the build tree or this
# machine. In a clean bookworm root (mmdebstrap, no build tools) under
# podman, `apt-get install ./PACKAGE` pulls only Debian packages and makes the
# service's user and its keys (0600, the user's); the unit's ExecStart, run as
# that user (systemd does not run in the root), answers /healthz, accepts the
# client secret made at installation and recognises a picture with the
# learned engine; reinstalling keeps the keys and the state, `apt-get remove`
# leaves the keys and `apt-get purge` removes them.
#   tests/deploy/package_test.sh DEB
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
B=${LUMISCRIBE_BUILD_DIR:-build}
case "$B" in /*) ;; *) B=$ROOT/$B ;; esac
deb=$(realpath "${1:?usage: package_test.sh DEB}")
name=lumiscribe-ocr-server
# shellcheck source=scripts/podman-env.sh
source scripts/podman-env.sh
client_id=$(sed -n 's/^LUMISCRIBE_API_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
built_in_secret=$(sed -n 's/^LUMISCRIBE_SECRET_KEY:STRING=//p' "$B/bench/CMakeCache.txt")
work=$(mktemp -d /tmp/lumiscribe-package-test-XXXXXX)
tag=lumiscribe-package-test-$$
# Packages apt fetched in earlier runs, so a run downloads only what changed.
archives=$B/deb-test/archives
failures=0

cleanup() {
  podman rm -f -t 0 "$tag" >/dev/null 2>&1 || true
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

inside() { podman exec "$tag" "$@"; }

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# --- The package file itself.

lintian_clean() {
  lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1
}
check "lintian: no error, no warning left" lintian_clean
sed 's/^/  lintian: /' "$work/lintian.txt"

# The build tree, the build folder and the learned engine's folder as this
# machine has them, and the home of whoever builds.
machine_paths=("$ROOT" "$(realpath "$B")" "$(realpath "$B/learned")")
[ "${HOME:-/}" = / ] || machine_paths+=("$HOME/")
# A path counts where it starts one: ONNX Runtime's library names its own
# build machine's /opt/rh/.../root/usr/include, which is no home here.
names_no_machine_path() {
  local listing=$1 path pattern
  for path in "${machine_paths[@]}"; do
    pattern=$(printf '%s' "$path" | sed 's/[]\/.*^$[]/\\&/g')
    if grep -qE -- "(^|[^[:alnum:]_./-])$pattern" "$listing"; then
      echo "  $path in $listing" >&2
      return 1
    fi
  done
}
dpkg -c "$deb" >"$work/listing"
check "dpkg -c names no path of this machine" names_no_machine_path "$work/listing"
dpkg-deb -x "$deb" "$work/tree"
dpkg-deb -e "$deb" "$work/tree/DEBIAN"
find "$work/tree" -type f | sort | while read -r file; do
  case "$file" in *.gz) zcat "$file" | strings ;; *) strings "$file" ;; esac
done >"$work/strings"
check "strings of its files name no path of this machine" names_no_machine_path "$work/strings"

# --- A clean bookworm root with apt and nothing else: no compiler, no
# systemd. Services are not started in it (policy-rc.d), so the nginx that
# the package recommends does not take this machine's port 80.
base=localhost/lumiscribe-package-test-base:bookworm-apt
if ! podman image exists "$base"; then
  echo "package test: making the clean bookworm root" >&2
  mmdebstrap --variant=apt --quiet \
    --customize-hook='printf "#!/bin/sh\nexit 101\n" >"$1/usr/sbin/policy-rc.d" && chmod 755 "$1/usr/sbin/policy-rc.d"' \
    --customize-hook='rm -rf "$1"/var/cache/apt/* "$1"/var/lib/apt/lists/*' \
    bookworm "$work/root.tar" </dev/null >&2
  podman import "$work/root.tar" "$base" >/dev/null
  rm -f "$work/root.tar"
fi
mkdir -p "$archives/partial"
podman run -d --name "$tag" "${podman_options[@]}" \
  -v "$(dirname "$deb"):/srv/package:ro" -v "$archives:/var/cache/apt/archives" \
  "$base" sleep infinity >/dev/null
package=/srv/package/$(basename "$deb")

apt_in_root() {
  inside env DEBIAN_FRONTEND=noninteractive apt-get -q -y "$@" >>"$work/apt.log" 2>&1
}
apt_in_root update
check "apt-get install ./$(basename "$deb") in the clean root" apt_in_root install "$package"

only_debian_packages() {
  local local_packages origins
  local_packages=$(inside sh -c 'apt list --installed 2>/dev/null | grep -F "[installed,local]"' | cut -d/ -f1)
  origins=$(inside apt-get indextargets --format '$(ORIGIN)' | sort -u)
  [ "$local_packages" = "$name" ] && [ "$origins" = Debian ]
}
check "every other package came from Debian's archive" only_debian_packages

for key in token-key client-secret; do
  check "$key made at installation, 0600, the service user's" \
    test "$(inside stat -c '%a %U' "/etc/lumiscribe-ocr-server/$key")" = "600 lumiscribe-ocr"
done
check "the nginx site is a conffile" sh -c \
  "podman exec '$tag' dpkg-query -W -f='\${Conffiles}' $name | grep -q ' /etc/nginx/sites-available/lumiscribe-ocr '"
check "the nginx site is not enabled" inside test ! -e /etc/nginx/sites-enabled/lumiscribe-ocr
# nginx came as the package's recommendation; the site names Debian's
# snakeoil certificate, which ssl-cert makes.
nginx_takes_the_site() {
  apt_in_root install ssl-cert &&
    inside ln -s ../sites-available/lumiscribe-ocr /etc/nginx/sites-enabled/lumiscribe-ocr &&
    inside nginx -t >>"$work/apt.log" 2>&1
}
check "the nginx site, once enabled, passes nginx -t" nginx_takes_the_site
inside rm -f /etc/nginx/sites-enabled/lumiscribe-ocr

# --- The unit's ExecStart, as systemd would run it: as the unit's user, with
# its umask, the variables of its Environment= line and the state directory.
port=$(free_port)
unit=/lib/systemd/system/$name.service
exec_start=$(inside sed -n '/^ExecStart=/,/[^\\]$/p' "$unit" | sed 's/\\$//; s/^ExecStart=//' | tr '\n' ' ')
user=$(inside sed -n 's/^User=//p' "$unit")
environment=$(inside sed -n 's/^Environment=//p' "$unit")
inside sh -c "echo \$\$ >/run/package-test-server.pid; umask 077; export $environment LISTEN=127.0.0.1:$port \
  STATE_DIRECTORY=/var/lib/lumiscribe-ocr; \
  exec setpriv --reuid=$user --regid=$user --init-groups $exec_start >/run/package-test-server.log 2>&1" &
server_shell=$!
for _ in $(seq 600); do
  [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/healthz")" = 200 ] && break
  sleep 0.1
done
check "the unit's ExecStart answers /healthz" \
  test "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/healthz")" = 200
check "it runs as the unit's user" \
  test "$(inside sh -c 'stat -c %U /proc/$(cat /run/package-test-server.pid)')" = lumiscribe-ocr
check "it reads with the learned engine in /usr/lib/lumiscribe-ocr-server" sh -c \
  "podman exec '$tag' grep -q 'learned text engine: /usr/lib/lumiscribe-ocr-server\$' /run/package-test-server.log"

token_with() {
  curl -s --max-time 10 "http://127.0.0.1:$port/oauth/2.0/token" \
    --data "grant_type=client_credentials&client_id=$client_id&client_secret=$1" |
    sed -n 's/.*"access_token":"\([^"]*\)".*/\1/p'
}
secret=$(inside cat /etc/lumiscribe-ocr-server/client-secret)
token=$(token_with "$secret")
check "a token for the client secret made at installation" test -n "$token"
check "no token for the built-in secret" test -z "$(token_with "$built_in_secret")"
{
  printf 'image='
  base64 -w0 tests/service/fixtures/english_line.jpg | sed 's/+/%2B/g; s|/|%2F|g; s/=/%3D/g'
} >"$work/body"
status=$(curl -s --max-time 120 -o "$work/answer" -w '%{http_code}' \
  "http://127.0.0.1:$port/rest/2.0/ocr/v1/general_basic?access_token=$token" \
  --data-binary @"$work/body" -H 'Content-Type: application/x-www-form-urlencoded')
check "it recognises a picture" sh -c \
  "[ '$status' = 200 ] && grep -q '\"words\":\"Settings saved. Press OK to continue.\"' '$work/answer'"
inside sh -c 'kill -TERM $(cat /run/package-test-server.pid)'
wait "$server_shell" || true
[ "$failures" = 0 ] || inside cat /run/package-test-server.log >&2 || true

# --- Upgrade, remove, purge.
keys_and_state() {
  inside sh -c 'cd / && find etc/lumiscribe-ocr-server var/lib/lumiscribe-ocr -type f | sort |
    xargs sha256sum; stat -c "%n %a %U" etc/lumiscribe-ocr-server/* var/lib/lumiscribe-ocr'
}
keys_and_state >"$work/before"
check "reinstalling (an upgrade to the same version)" apt_in_root install --reinstall "$package"
keys_and_state >"$work/after-upgrade"
check "the upgrade keeps the keys and the state" cmp -s "$work/before" "$work/after-upgrade"
check "apt-get remove" apt_in_root remove "$name"
check "remove takes the server" inside test ! -e /usr/bin/lumiscribe-ocr-server
grep etc/lumiscribe-ocr-server/ "$work/before" >"$work/keys-before"
keys_and_state | grep etc/lumiscribe-ocr-server/ >"$work/keys-after-remove" || true
check "remove leaves the keys as they were" cmp -s "$work/keys-before" "$work/keys-after-remove"
check "apt-get purge" apt_in_root purge "$name"
for path in /etc/lumiscribe-ocr-server /var/lib/lumiscribe-ocr /etc/nginx/sites-available/lumiscribe-ocr; do
  check "purge removes $path" inside test ! -e "$path"
done

if [ "$failures" -gt 0 ]; then
  echo "package test: $failures check(s) failed; apt's output:" >&2
  tail -60 "$work/apt.log" >&2
  exit 1
fi
echo "package test: all checks passed ($(basename "$deb"))"
