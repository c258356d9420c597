#!/bin/bash
# Times `quillon add` on large real binlogs (ROW and STATEMENT format) against cat and mariadb-binlog.
# Usage: bench/binlog_bench.sh QUILLON_BINARY [SIZE_MB [MODES]]
#   SIZE_MB  size of each generated binlog in 10^6 bytes (default 1000, at most 1073, the
#            server's largest binlog file)
#   MODES    compression modes to run, blank-separated (default "low-memory balanced high-compression")
# A private MariaDB server (unix socket only, own data directory in a temp folder) writes the
# binlogs under a sysbench OLTP write workload; everything is removed at the end, except that with
# KEEP_BINLOGS=DIR the two binlogs are kept as DIR/row.000001 and DIR/statement.000001, and a later
# run with the same DIR measures them again instead of writing new ones. For each binlog
# and mode it prints the wall time of `QUILLON_BINARY add` as a ratio to `cat FILE > /dev/null` and
# to `mariadb-binlog FILE > /dev/null` on the same, cached file, and the peak RSS of quillon.
set -euo pipefail

if [ $# -lt 1 ]; then
  sed -n "2,12p" "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
QUILLON=$(readlink -f "$1")
SIZE_MB=${2:-1000}
MODES=${3:-"low-memory balanced high-compression"}
[ -x "$QUILLON" ] || { echo "not an executable: $1" >&2; exit 2; }
if [ "$SIZE_MB" -gt 1073 ] || [ "$SIZE_MB" -lt 1 ]; then
  echo "SIZE_MB must be between 1 and 1073" >&2
  exit 2
fi
TARGET_BYTES=$((SIZE_MB * 1000000))

ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/mariadb-server.sh"

SYSBENCH_PID=""
bench_cleanup() {
  if [ -n "$SYSBENCH_PID" ] && kill -0 "$SYSBENCH_PID" 2>/dev/null; then
    kill "$SYSBENCH_PID" 2>/dev/null || true
    wait "$SYSBENCH_PID" 2>/dev/null || true
  fi
  mariadb_server_cleanup
}

generate_binlogs() {
  mariadb_server_init
  trap bench_cleanup EXIT
  mariadb_server_start --binlog-format=ROW --binlog-annotate-row-events=ON --max-binlog-size=1073741824 \
    --innodb-buffer-pool-size=512M --innodb-flush-log-at-trx-commit=0 --sync-binlog=0 --max-connections=64

  SYSBENCH_ARGS=(--db-driver=mysql --mysql-socket="$SERVER_SOCK" --mysql-user=root --mysql-db=sbtest
    --tables=4 --table-size=100000 --threads=4)

  current_binlog() { echo "$SERVER_DATA/$(basename "$(tail -n 1 "$SERVER_DATA/binlog.index")")"; }

  # Runs the write workload in binlog format $1 until the current binlog reaches TARGET_BYTES;
  # sets BINLOG_FILE to the path of that binlog, closed by a rotation.
  make_binlog() {
    local format=$1
    echo "SET GLOBAL binlog_format = '$format'; FLUSH BINARY LOGS;" | mariadb_client
    local file
    file=$(current_binlog)
    sysbench oltp_write_only "${SYSBENCH_ARGS[@]}" --time=0 --events=0 run >"$SERVER_TMP/sysbench-$format.log" 2>&1 &
    SYSBENCH_PID=$!
    while [ "$(stat -c %s "$file")" -lt "$TARGET_BYTES" ]; do
      if ! kill -0 "$SYSBENCH_PID" 2>/dev/null; then
        cat "$SERVER_TMP/sysbench-$format.log" >&2
        return 1
      fi
      sleep 0.2
    done
    kill "$SYSBENCH_PID" 2>/dev/null || true
    wait "$SYSBENCH_PID" 2>/dev/null || true
    SYSBENCH_PID=""
    echo "FLUSH BINARY LOGS;" | mariadb_client
    BINLOG_FILE=$file
  }

  echo "preparing sysbench tables" >&2
  echo "CREATE DATABASE sbtest;" | mariadb_client
  sysbench oltp_write_only "${SYSBENCH_ARGS[@]}" prepare >"$SERVER_TMP/sysbench-prepare.log" 2>&1
  echo "writing a ${SIZE_MB} MB ROW binlog" >&2
  make_binlog ROW
  ROW_FILE=$BINLOG_FILE
  echo "writing a ${SIZE_MB} MB STATEMENT binlog" >&2
  make_binlog STATEMENT
  STATEMENT_FILE=$BINLOG_FILE
  mariadb_server_stop
  if [ -n "${KEEP_BINLOGS:-}" ]; then
    mkdir -p "$KEEP_BINLOGS"
    cp "$ROW_FILE" "$KEEP_BINLOGS/row.000001"
    cp "$STATEMENT_FILE" "$KEEP_BINLOGS/statement.000001"
    ROW_FILE=$KEEP_BINLOGS/row.000001
    STATEMENT_FILE=$KEEP_BINLOGS/statement.000001
  fi
}

if [ -n "${KEEP_BINLOGS:-}" ] && [ -f "$KEEP_BINLOGS/row.000001" ] && [ -f "$KEEP_BINLOGS/statement.000001" ]; then
  echo "measuring the binlogs kept in $KEEP_BINLOGS" >&2
  ROW_FILE=$KEEP_BINLOGS/row.000001
  STATEMENT_FILE=$KEEP_BINLOGS/statement.000001
  SERVER_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quillon-bench.XXXXXX")
  trap 'rm -rf "$SERVER_TMP"' EXIT
else
  generate_binlogs
fi

# Wall time in seconds of the command given as arguments, its output discarded.
wall_time() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

printf '%-9s %8s %-16s %8s %8s %10s %8s %16s %12s\n' format "size(MB)" mode "cat(s)" "mdb(s)" "quillon(s)" "x cat" "x mariadb-binlog" "peak RSS(MB)"
failures=0
for entry in "ROW:$ROW_FILE" "STATEMENT:$STATEMENT_FILE"; do
  format=${entry%%:*}
  file=${entry#*:}
  size_mb=$(( $(stat -c %s "$file") / 1000000 ))
  cat "$file" >/dev/null  # the file is read from the page cache by every measured command
  cat_s=$(wall_time cat "$file")
  mdb_s=$(wall_time mariadb-binlog --no-defaults "$file")
  for mode in $MODES; do
    base=$SERVER_TMP/base-$mode
    rm -rf "$base"
    mkdir -p "$base"
    if ! /usr/bin/time -v -o "$SERVER_TMP/time.txt" "$QUILLON" add "$base" "$file" idx.duckdb "$mode" \
      >"$SERVER_TMP/quillon.log" 2>&1; then
      # A failed run is reported in the table and the other modes still run.
      printf '%-9s %8s %-16s %8.2f %8.2f   failed: %s\n' "$format" "$size_mb" "$mode" "$cat_s" "$mdb_s" \
        "$(grep -v '^\[WARN\]' "$SERVER_TMP/quillon.log" | tail -n 1)"
      rm -rf "$base"
      failures=$((failures + 1))
      continue
    fi
    # "Elapsed (wall clock) time (h:mm:ss or m:ss): 0:12.34"
    elapsed=$(sed -n 's/.*Elapsed (wall clock) time.*: //p' "$SERVER_TMP/time.txt" |
      awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    rss_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$SERVER_TMP/time.txt")
    printf '%-9s %8s %-16s %8.2f %8.2f %10.2f %8s %16s %12d\n' "$format" "$size_mb" "$mode" "$cat_s" "$mdb_s" \
      "$elapsed" "$(ratio "$elapsed" "$cat_s")" "$(ratio "$elapsed" "$mdb_s")" $((rss_kb / 1024))
    rm -rf "$base"
  done
done
[ "$failures" -eq 0 ]
