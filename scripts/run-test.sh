#!/usr/bin/env bash
# Runs one test binary in a data root of its own, removed afterwards.
# A run whose every test function skipped exits 77, which ctest counts as skipped, not passed:
# Qt Test reports initTestCase and cleanupTestCase as passed even then, so those do not count.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/optrix-test.XXXXXX")
results=$(mktemp "${TMPDIR:-/tmp}/optrix-results.XXXXXX")
trap 'rm -rf "$home" "$results"' EXIT
export OPTRIX_HOME="$home"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# A second copy of the plain-text log goes to a file; the console output is unchanged.
"$@" -o "$results,txt" -o "-,txt"
rc=$?
if [ "$rc" -eq 0 ] && grep -q '^SKIP   : ' "$results" \
   && ! grep '^PASS   : ' "$results" | grep -vqE '::(initTestCase|cleanupTestCase)\(\)'; then
  echo "run-test: every test function skipped"
  exit 77
fi
exit "$rc"
