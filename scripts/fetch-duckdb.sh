#!/bin/sh
# Fetches the DuckDB 1.2.2 shared library and C header from the npm registry into PREFIX.
set -eu
PREFIX=${1:?usage: $0 PREFIX}
LIB_SPEC=@duckdb/node-bindings-linux-x64@1.2.2-alpha.19
LIB_TGZ=duckdb-node-bindings-linux-x64-1.2.2-alpha.19.tgz
LIB_SHA256=2a44da2a82ce29c25a9dbf599b73837b684413fd680596912b860bae56851b41
SO_SHA256=f954a61bd8d5a1e424a4fbb7aa139201a7dbef7510682e4e050694a1c4a3f477
HDR_SPEC=duckdb@1.2.1            # its duckdb.h is byte-identical to v1.2.2's
HDR_TGZ=duckdb-1.2.1.tgz
HDR_SHA256=ae4e7ec62ac7330efe6eb06d19a7403ffcefa72cd36eeafa57fc3621028f3c6d
H_SHA256=0ee9d5f57be00e0965fa5f0d35a4bb32b8c634a286f3709c33a8cf76100582c2
STAMP="lib=$LIB_SPEC $SO_SHA256 hdr=$HDR_SPEC $H_SHA256"
if [ -f "$PREFIX/.stamp" ] && [ "$(cat "$PREFIX/.stamp")" = "$STAMP" ] \
   && [ -f "$PREFIX/lib/libduckdb.so" ] && [ -f "$PREFIX/include/duckdb.h" ]; then exit 0; fi
command -v npm >/dev/null || { echo "fetch-duckdb: npm not found (apt-get install npm)" >&2; exit 1; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT INT TERM
( cd "$tmp" && npm pack --silent --ignore-scripts "$LIB_SPEC" "$HDR_SPEC" >/dev/null )
( cd "$tmp" && printf '%s  %s\n%s  %s\n' "$LIB_SHA256" "$LIB_TGZ" "$HDR_SHA256" "$HDR_TGZ" | sha256sum -c --quiet - )
tar -xzf "$tmp/$LIB_TGZ" -C "$tmp" package/libduckdb.so package/LICENSE
tar -xzf "$tmp/$HDR_TGZ" -C "$tmp" package/src/duckdb/src/include/duckdb.h
( cd "$tmp" && printf '%s  %s\n%s  %s\n' "$SO_SHA256" package/libduckdb.so \
    "$H_SHA256" package/src/duckdb/src/include/duckdb.h | sha256sum -c --quiet - )
mkdir -p "$PREFIX/include" "$PREFIX/lib"
install -m 0644 "$tmp/package/src/duckdb/src/include/duckdb.h" "$PREFIX/include/duckdb.h"
install -m 0755 "$tmp/package/libduckdb.so" "$PREFIX/lib/libduckdb.so"
install -m 0644 "$tmp/package/LICENSE" "$PREFIX/LICENSE"
printf '%s\n' "$STAMP" > "$PREFIX/.stamp"
