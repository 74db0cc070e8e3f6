#!/usr/bin/env bash
# Runs a command in a network namespace of its own, so that broadcast, multicast and adapter
# tests never reach the machine's network: loopback up, multicast and the limited broadcast
# routed over it. Fails (never skips) when the namespace cannot be made.
set -euo pipefail
if [ "${OPTRIX_NETNS:-}" = 1 ]; then
  exec "$@"
fi
flag=-n
[ "$(id -u)" -eq 0 ] || flag=-rn
exec unshare "$flag" bash -c '
  set -e
  ip link set lo up
  ip route add 224.0.0.0/4 dev lo src 127.0.0.1
  ip route add 255.255.255.255/32 dev lo src 127.0.0.1
  export OPTRIX_NETNS=1
  exec "$@"' netns-run "$@"
