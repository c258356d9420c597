#!/bin/bash
# Indexes every sample binlog in SAMPLES_DIR in all three modes and compares the index rows and
# the statement file with the expected output committed in testdata/binlog/NAME.expected.
# Usage: scripts/e2e-samples.sh BUILD_DIR [SAMPLES_DIR] [--update]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$1" && pwd)
SAMPLES=$(cd "${2:-$ROOT/testdata/binlog}" && pwd)
UPDATE=${3:-}
TOOL=$BUILD/indexer/quillon
SHOW=$BUILD/indexer/show_index
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

for binlog in "$SAMPLES"/*.000001; do
  name=$(basename "$binlog" .000001)
  expected=$ROOT/testdata/binlog/$name.expected
  if [ "$name" = encrypted ]; then
    mkdir -p "$work/enc"
    if out=$("$TOOL" add "$work/enc" "$binlog" index.db); then
      echo "FAIL $name: indexing an encrypted binlog succeeded"; failed=1
    elif ! grep -q "^failed to parse binlog: .*encrypted" <<<"$out"; then
      echo "FAIL $name: unexpected output: $out"; failed=1
    fi
    continue
  fi
  for mode in low-memory balanced high-compression; do
    dir=$work/$name-$mode
    mkdir -p "$dir"
    out=$("$TOOL" add "$dir" "$binlog" index.db "$mode")
    if [ "$out" != "Starting indexer with compression mode: $mode" ]; then
      echo "FAIL $name $mode: unexpected output: $out"; failed=1; continue
    fi
    "$SHOW" "$dir/index.db" "$dir/queries_$name.000001.parquet" > "$dir/shown"
    if ls "$dir" | grep -q '^tmp_buffers\.'; then echo "FAIL $name $mode: page-buffer file left"; failed=1; fi
  done
  if [ "$UPDATE" = --update ]; then
    cp "$work/$name-balanced/shown" "$expected"
  fi
  for mode in low-memory balanced high-compression; do
    if ! cmp -s "$work/$name-$mode/shown" "$expected"; then
      echo "FAIL $name $mode: index or statement file differs from $(basename "$expected")"
      diff "$expected" "$work/$name-$mode/shown" | head -20 | cut -c1-200
      failed=1
    fi
  done
  echo "ok $name"
done
exit $failed
