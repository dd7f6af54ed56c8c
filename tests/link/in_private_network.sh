#!/bin/sh
# Runs a test in a network namespace of its own, with only loopback, up and carrying multicast,
# so nothing it sends leaves this machine and no other program's traffic reaches it. Exits 77
# (skipped) where no namespace can be made.
if ! command -v unshare >/dev/null 2>&1 || ! command -v ip >/dev/null 2>&1; then
  echo "unshare or ip is missing: no private network" >&2
  exit 77
fi
if ! unshare -n true 2>/dev/null; then
  echo "no private network namespace can be made here (needs root or user namespaces)" >&2
  exit 77
fi
exec unshare -n sh -c 'ip link set lo up && ip link set lo multicast on &&
  ip route add 224.0.0.0/4 dev lo && exec "$@"' in_private_network "$@"
