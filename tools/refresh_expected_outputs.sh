#!/usr/bin/env bash
# Rewrites tests/expected/ from a run of the built program on a copy of the
# sample folder. Only for a change of output that is meant: the sample
# outputs test compares every run against these files.
set -euo pipefail
cd "$(dirname "$0")/.."
program="$PWD/${1:-build}/norvel"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r examples/sample "$work/sample"
(cd "$work/sample" && "$program" </dev/null >"$work/console.txt" 2>"$work/errors.txt") || true
rm -rf tests/expected/sample
mkdir -p tests/expected/sample
cp "$work"/sample/* tests/expected/sample/
cp "$work/console.txt" tests/expected/sample-console.txt
cp "$work/errors.txt" tests/expected/sample-errors.txt
