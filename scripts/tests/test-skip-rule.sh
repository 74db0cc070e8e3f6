#!/usr/bin/env bash
# A test run counts as skipped only when every test function in it skipped: run-test.sh exits 77
# then (ctest's SKIP_RETURN_CODE), a run with one passing function passes, a failure still fails.
# Usage: test-skip-rule.sh <tst_skipsample>
set -u
sample="$1"
run="$(cd "$(dirname "$0")/.." && pwd)/run-test.sh"
failures=0
expect() {  # expected exit code, slots...
  local want=$1; shift
  "$run" "$sample" "$@" >/dev/null 2>&1
  local got=$?
  [ "$got" -eq "$want" ] || { echo "FAIL: slots '$*': exit $got, expected $want"; failures=$((failures + 1)); }
}
expect 77 skipped
expect 77 skippedRows
expect 77 skipped skippedRows
expect 0 skipped passed
expect 0 rows                   # one row skips, one passes
expect 0 passed
expect 1 skipped failed
expect 1 failed

# ctest itself shows the all-skipped run as skipped, with the property the tests carry.
work=$(mktemp -d "${TMPDIR:-/tmp}/skip-rule.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat > "$work/CTestTestfile.cmake" <<CTEST
add_test(allskipped "$run" "$sample" skipped skippedRows)
set_tests_properties(allskipped PROPERTIES SKIP_RETURN_CODE 77)
add_test(partlyskipped "$run" "$sample" skipped rows)
set_tests_properties(partlyskipped PROPERTIES SKIP_RETURN_CODE 77)
CTEST
out=$(cd "$work" && ctest 2>&1)
grep -qE 'allskipped .*Skipped' <<<"$out" || { echo "FAIL: ctest does not show a skip: $out"; failures=$((failures + 1)); }
grep -qE 'partlyskipped .*Passed' <<<"$out" || { echo "FAIL: partly skipped run not passed: $out"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "skip rule: all cases pass"
exit $((failures > 0))
