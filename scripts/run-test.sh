#!/usr/bin/env bash
# Runs one test binary in a data root of its own, removed afterwards.
# A run whose every test function skipped exits 77, which ctest counts as skipped, not passed:
# Qt Test reports initTestCase and cleanupTestCase as passed even then, so those do not count.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/optrix-test.XXXXXX")
results=$(mktemp "${TMPDIR:-/tmp}/optrix-results.XXXXXX")
trap 'rm -rf "$home" "$results"' EXIT
export OPTRIX_HOME="$home"
# The user's folders too: pictures, documents and movies a test saves, and what Qt, fontconfig
# or D-Bus keep for a user, stay in the test's folder and go with it.
export HOME="$home/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" \
       XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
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
