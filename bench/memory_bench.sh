#!/bin/bash
# Peak memory of `quillon add` per mode on binlogs of very large statements, against a small one.
# Usage: bench/memory_bench.sh QUILLON_BINARY [MODES]
#   MODES  compression modes to run, blank-separated (default "low-memory balanced high-compression")
# A private MariaDB server (unix socket only, own data directory in a temp folder) writes three
# STATEMENT binlogs into a BLACKHOLE table, so nothing but the binlog is stored:
#   dense16    10 multi-row INSERTs of 16 MiB each, rows like (123,'v123',861)
#   literal16  10 INSERTs of one 16 MiB string literal each
#   dense64    3 multi-row INSERTs of 64 MiB each
# The sample binlog testdata/binlog/statement.000001 (small statements) is the baseline. For
# each binlog and mode it prints quillon's peak RSS, the baseline's, (RSS - baseline) / S for the
# binlog's largest statement of S bytes, and whether the run stays within
#   baseline + the mode's own holdings (its flush limit of text and two page buffers) + 4 S
# and within the mode's promise in the usage text. With KEEP_BINLOGS=DIR the binlogs are kept in
# DIR and measured again by a later run with the same DIR instead of being written anew.
set -euo pipefail

if [ $# -lt 1 ]; then
  sed -n "2,15p" "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
QUILLON=$(readlink -f "$1")
MODES=${2:-"low-memory balanced high-compression"}
[ -x "$QUILLON" ] || { echo "not an executable: $1" >&2; exit 2; }

ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/mariadb-server.sh"

MIB=1048576
KINDS="dense16 literal16 dense64"

# Writes the statements of binlog kind $1 to standard output, one per line.
generate_sql() {
  python3 - "$1" <<'EOF'
import sys
kind = sys.argv[1]
count, size = {"dense16": (10, 16), "literal16": (10, 16), "dense64": (3, 64)}[kind]
size <<= 20
out = sys.stdout
for n in range(count):
    if kind.startswith("dense"):
        head = "INSERT INTO big.t (a, b, c) VALUES "
        rows, length, i = [], len(head), 0
        while True:
            row = "(%d,'v%d',%d)" % (i, i, (i * 7919) % 1000)
            if length + len(row) + 1 > size:
                break
            rows.append(row)
            length += len(row) + 1
            i += 1
        out.write(head + ",".join(rows) + ";\n")
    else:
        head = "INSERT INTO big.t (b) VALUES ('"
        tail = "');\n"
        body = size - len(head) - len(tail) + 1
        out.write(head + ("%07d" % n + "abcdefghijklmnopqrstuvwxyz" * (body // 26 + 1))[:body] + tail)
EOF
}

generate_binlogs() {
  mariadb_server_init
  mariadb_server_start --binlog-format=STATEMENT --max-allowed-packet=1073741824 \
    --plugin-load-add=ha_blackhole --max-binlog-size=1073741824 --sync-binlog=0
  echo "CREATE DATABASE big; CREATE TABLE big.t (a INT, b LONGTEXT, c INT) ENGINE=BLACKHOLE;" | mariadb_client
  mkdir -p "$BINLOG_DIR"
  for kind in $KINDS; do
    echo "writing the $kind binlog" >&2
    echo "FLUSH BINARY LOGS;" | mariadb_client
    local file
    file=$SERVER_DATA/$(basename "$(tail -n 1 "$SERVER_DATA/binlog.index")")
    generate_sql "$kind" | mariadb_client --max-allowed-packet=1073741824
    echo "FLUSH BINARY LOGS;" | mariadb_client
    cp "$file" "$BINLOG_DIR/$kind.000001"
  done
  mariadb_server_stop
}

if [ -n "${KEEP_BINLOGS:-}" ]; then
  BINLOG_DIR=$KEEP_BINLOGS
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/quillon-membench.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
  missing=0
  for kind in $KINDS; do [ -f "$BINLOG_DIR/$kind.000001" ] || missing=1; done
  if [ "$missing" = 1 ]; then
    generate_binlogs
    trap 'rm -rf "$WORK"; mariadb_server_cleanup' EXIT
  fi
else
  mariadb_server_init
  WORK=$SERVER_TMP/work
  BINLOG_DIR=$SERVER_TMP/binlogs
  mkdir -p "$WORK"
  generate_binlogs
fi

# Peak RSS in MiB of one `add` of binlog $1 in mode $2; fails when the run fails.
peak_rss() {
  local base=$WORK/base
  rm -rf "$base"
  mkdir -p "$base"
  if ! /usr/bin/time -f %M -o "$WORK/rss.txt" "$QUILLON" add "$base" "$1" idx.duckdb "$2" >"$WORK/log.txt" 2>&1; then
    echo "quillon add $1 $2 failed: $(tail -n 1 "$WORK/log.txt")" >&2
    return 1
  fi
  rm -rf "$base"
  awk '{ printf "%.1f", $1 / 1024 }' "$WORK/rss.txt"
}

# The largest statement of binlog $1, in bytes, as generate_sql writes it.
largest_statement() {
  case $(basename "$1") in
    dense64.*) echo $((64 * MIB)) ;;
    *) echo $((16 * MIB)) ;;
  esac
}

# The mode's own holdings (its flush limit of text and two page buffers) and the usage text's
# promise, both in MiB.
read_mode_limits() {
  case $1 in
    low-memory) HOLDINGS_MIB=3 PROMISE_MIB=150 ;;
    balanced) HOLDINGS_MIB=14 PROMISE_MIB=300 ;;
    high-compression) HOLDINGS_MIB=228 PROMISE_MIB=1024 ;;
  esac
}

printf '%-10s %-16s %10s %10s %12s %10s %10s\n' binlog mode "peak(MiB)" "base(MiB)" "(RSS-base)/S" "bound" "promise"
failures=0
for mode in $MODES; do
  read_mode_limits "$mode"
  base_rss=$(peak_rss "$ROOT/testdata/binlog/statement.000001" "$mode")
  for kind in $KINDS; do
    file=$BINLOG_DIR/$kind.000001
    size=$(largest_statement "$file")
    if ! rss=$(peak_rss "$file" "$mode"); then
      failures=$((failures + 1))
      continue
    fi
    read -r per_s bound_ok promise_ok < <(awk -v r="$rss" -v b="$base_rss" -v s="$size" -v m="$MIB" \
      -v h="$HOLDINGS_MIB" -v p="$PROMISE_MIB" 'BEGIN {
        smib = s / m
        printf "%.2f %s %s\n", (r - b) / smib, (r <= b + h + 4 * smib ? "ok" : "OVER"), (r < p ? "ok" : "OVER") }')
    printf '%-10s %-16s %10s %10s %12s %10s %10s\n' "$kind" "$mode" "$rss" "$base_rss" "$per_s" "$bound_ok" "$promise_ok"
  done
done
[ "$failures" -eq 0 ]
