#!/bin/bash
# Installs the tool from BUILD_DIR into a temporary prefix, moves the prefix elsewhere, and checks
# that the moved copy loads DuckDB from its own lib/ and indexes a sample binlog exactly as the
# build tree does. Usage: scripts/e2e-install.sh BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$BUILD" --prefix "$work/prefix" >/dev/null
# A moved prefix proves that nothing in the binary points back at the install location.
mv "$work/prefix" "$work/moved"
tool=$work/moved/bin/quillon
[ -x "$tool" ] || fail "bin/quillon not installed"
[ -f "$work/moved/lib/libduckdb.so" ] && [ ! -L "$work/moved/lib/libduckdb.so" ] || fail "lib/libduckdb.so not installed as a file"

runpath=$(readelf -d "$tool" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p; s/.*(RPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN/../lib' ] || fail "run path is '$runpath', not \$ORIGIN/../lib"
loaded=$(ldd "$tool" | awk '$1 == "libduckdb.so" { print $3 }')
[ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$work/moved/lib/libduckdb.so")" ] || fail "libduckdb.so resolves to '$loaded'"

usage=$("$tool") || fail "quillon without arguments exited with $?"
[[ $usage == "Usage: quillon "* ]] || fail "unexpected usage text: ${usage:0:200}"

name=row_annotated
mkdir "$work/out"
out=$("$tool" add "$work/out" "$ROOT/testdata/binlog/$name.000001" index.db)
[ "$out" = "Starting indexer with compression mode: balanced" ] || fail "unexpected output: $out"
"$BUILD/indexer/show_index" "$work/out/index.db" "$work/out/queries_$name.000001.parquet" > "$work/shown"
cmp -s "$work/shown" "$ROOT/testdata/binlog/$name.expected" \
  || { diff "$ROOT/testdata/binlog/$name.expected" "$work/shown" | head -20 | cut -c1-200; fail "index differs from $name.expected"; }
echo "ok installed tool"
