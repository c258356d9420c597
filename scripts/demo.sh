#!/bin/bash
# Sets up, builds, indexes a sample binlog written by a real MariaDB server, and shows the result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quillon show_index
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build/indexer/quillon add "$out" testdata/binlog/row_annotated.000001 queries.duckdb
echo
echo "== index rows and statement file"
build/indexer/show_index "$out/queries.duckdb" "$out/queries_row_annotated.000001.parquet"
