#!/usr/bin/env bash
# Installs what bench_streamserver compares against: nginx (the reference server) and wrk (the
# load generator). CI does not run benchmarks, so scripts/setup.sh leaves them out.
set -euo pipefail
need=()
command -v nginx >/dev/null || need+=(nginx-light)
command -v wrk >/dev/null || need+=(wrk)
[ ${#need[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
