#!/bin/bash
# Produces the sample binlogs of testdata/binlog/ with a throw-away MariaDB server, one per setting.
# Usage: scripts/mariadb-testdata.sh OUTDIR
# For every workload NAME.sql of testdata/binlog/ it starts the server with NAME's settings, runs
# the workload, stops the server and keeps the binlog as OUTDIR/NAME.000001 together with the
# decoded dump OUTDIR/NAME.000001.txt. The server has its own data directory in a temp folder,
# listens on a unix socket only and is stopped whatever happens.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
OUTDIR=$(mkdir -p "$1" && cd "$1" && pwd)
SQLDIR=$(cd "$(dirname "$0")/../testdata/binlog" && pwd)
source "$(dirname "$0")/mariadb-server.sh"

# Server settings of each sample, on top of a binlog with CRC32 checksums.
declare -A SETTINGS=(
  [row_annotated]="--binlog-format=ROW --binlog-annotate-row-events=ON"
  [statement]="--binlog-format=STATEMENT"
  [mixed]="--binlog-format=MIXED --binlog-annotate-row-events=ON"
  [row_plain]="--binlog-format=ROW --binlog-annotate-row-events=OFF"
  [compressed]="--binlog-format=ROW --binlog-annotate-row-events=ON --log-bin-compress=ON --log-bin-compress-min-len=10"
  [checksum_none]="--binlog-format=ROW --binlog-annotate-row-events=ON --binlog-checksum=NONE"
  [encrypted]="--binlog-format=ROW --plugin-load-add=file_key_management --file-key-management-filename=@KEYFILE@ --encrypt-binlog=ON"
)
ORDER=(row_annotated statement mixed row_plain compressed checksum_none encrypted)

# A statement longer than 64 KiB: 2400 numbered lines of 30 bytes each.
large_insert() {
  local table=$1 id=$2
  printf "INSERT INTO %s VALUES (%d, '" "$table" "$id"
  for ((i = 1; i <= 2400; i++)); do printf 'line %05d of a long text ....\n' "$i"; done
  printf "');\n"
}

workload() {
  local name=$1
  cat "$SQLDIR/$name.sql"
  case $name in
    statement) large_insert big 1 ;;
    compressed) large_insert t 9 ;;
  esac
}

mariadb_server_init
printf '1;%s\n' 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef >"$SERVER_TMP/keys.txt"
chmod 644 "$SERVER_TMP/keys.txt"

for name in "${ORDER[@]}"; do
  settings=${SETTINGS[$name]//@KEYFILE@/$SERVER_TMP/keys.txt}
  # shellcheck disable=SC2086
  mariadb_server_start $settings
  workload "$name" | mariadb_client
  mariadb_server_stop
  # The newest file of the index is the one this run wrote.
  last=$(tail -n 1 "$SERVER_DATA/binlog.index")
  cp "$SERVER_DATA/$(basename "$last")" "$OUTDIR/$name.000001"
  TZ=UTC mariadb-binlog --no-defaults --base64-output=decode-rows -vv "$OUTDIR/$name.000001" \
    >"$OUTDIR/$name.000001.txt" 2>&1 || true
  echo "wrote $OUTDIR/$name.000001 ($(stat -c %s "$OUTDIR/$name.000001") bytes)"
done
