#!/usr/bin/env bash
# Installs what bench_streamserver compares against: nginx, the reference server. The bench starts
# its own nginx on a loopback port; the package's system service is not started (RUNLEVEL=1).
# CI does not run benchmarks, so scripts/setup.sh leaves it out.
set -euo pipefail
command -v nginx >/dev/null && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive RUNLEVEL=1 apt-get install -y --no-install-recommends nginx-light
