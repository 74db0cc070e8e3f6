#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (OPTRIX_FUZZ=ON, see the README) for a while each, two at a
# time, each from the seed folder beside its source (<folder>/fuzz/seeds/<name without fuzz_>) and
# a working corpus of its own in <build>/fuzz-runs/<target>/, where its log and any input that
# failed are kept. Prints one line per target: seconds, executions, coverage and findings.
# Usage: fuzz.sh BUILD_FOLDER [SECONDS [TARGET...]]   (default 120 s, every fuzz_* of the build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: fuzz.sh BUILD_FOLDER [SECONDS [TARGET...]]}" && pwd)
seconds=${2:-120}
shift $(($# < 2 ? $# : 2))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/bin/fuzz_*; do
    [ -x "$program" ] && targets+=("$(basename "$program")")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz_* programs in $build/bin" >&2; exit 2; }
source=$PWD

run_one() {
  local target=$1 dir=$build/fuzz-runs/$1
  local seeds
  seeds=$(find "$source" -path "$source/build*" -prune -o -type d -path "*/fuzz/seeds/${target#fuzz_}" -print -quit)
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  # Font look-ups keep a one-time cache that is never freed: not ours (app/fuzz/lsan.supp).
  LSAN_OPTIONS="suppressions=$source/app/fuzz/lsan.supp" \
    "$build/bin/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/" "$dir/corpus" ${seeds:+"$seeds"} >"$dir/log" 2>&1 || true
}
export -f run_one
export build seconds source

if [ "${FUZZ_SUMMARY_ONLY:-}" != 1 ]; then
  printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_one {}'
fi

printf '| target | seeds | seconds | executions | coverage | findings |\n|---|---|---|---|---|---|\n'
for target in "${targets[@]}"; do
  log=$build/fuzz-runs/$target/log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
  seedCount=$(sed -n 's/.*INFO: seed corpus: files: \([0-9]*\).*/\1/p' "$log" | tail -1)
  found=$(grep -h -o -E 'ERROR: [A-Za-z]+: [a-z-]+|ERROR: libFuzzer: [a-z -]+|SUMMARY: [A-Za-z]+Sanitizer: [a-z-]+' "$log" \
            | sort -u | paste -sd ';' - || true)
  artifacts=$(find "$build/fuzz-runs/$target" -maxdepth 1 -type f ! -name log | wc -l)
  [ -n "$found" ] || { [ "$artifacts" -gt 0 ] && found="$artifacts failing inputs"; } || true
  printf '| %s | %s | %s | %s | %s | %s |\n' "$target" "${seedCount:-0}" "${time:-?}" "${runs:-?}" \
    "${cov:-?}" "${found:-none}"
done
