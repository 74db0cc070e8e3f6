#!/usr/bin/env bash
# Builds what is missing of the program (not the tests or the benchmarks), then starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh packages program
bash scripts/setup.sh configure
bash scripts/setup.sh build program
exec build/bin/Optrix "$@"
