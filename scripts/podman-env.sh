# Sourced by the scripts that run podman. On this kind of machine podman runs
# containers only with runc (crun refuses the machine's cgroups), cgroupfs,
# the host's network and no default ulimits (the defaults are refused), so
# every call goes through this podman function with those settings.
# podman_options go on `podman run` and `podman build`.
LUMISCRIBE_PODMAN_CONF=${LUMISCRIBE_PODMAN_CONF:-$B/image/containers.conf}
if [ ! -f "$LUMISCRIBE_PODMAN_CONF" ]; then
  mkdir -p "$(dirname "$LUMISCRIBE_PODMAN_CONF")"
  printf '[containers]\ndefault_ulimits = []\n' >"$LUMISCRIBE_PODMAN_CONF"
fi
export CONTAINERS_CONF=$LUMISCRIBE_PODMAN_CONF
podman() { command podman --runtime runc --cgroup-manager=cgroupfs "$@"; }
podman_options=(--network=host)
