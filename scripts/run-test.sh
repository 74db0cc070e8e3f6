#!/usr/bin/env bash
# Runs one test binary in a data root of its own, removed afterwards.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/optrix-test.XXXXXX")
trap 'rm -rf "$home"' EXIT
export OPTRIX_HOME="$home"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$@"
