#!/bin/bash
# Functions to run a private MariaDB server for tests and benchmarks; meant to be sourced.
# mariadb_server_init makes the data directory and the cleanup trap; mariadb_server_start ARGS...
# starts the server with extra options; mariadb_client runs SQL from stdin; mariadb_server_stop.
# The server listens on a unix socket only (no TCP) and runs as the mysql user.

SERVER_TMP=""
SERVER_DATA=""
SERVER_SOCK=""
SERVER_PID=""
SERVER_USER_ARGS=()

mariadb_server_cleanup() {
  if [ -n "$SERVER_PID" ] && kill -0 "$SERVER_PID" 2>/dev/null; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  [ -n "$SERVER_TMP" ] && rm -rf "$SERVER_TMP"
}

mariadb_server_init() {
  SERVER_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quillon-mariadb.XXXXXX")
  trap mariadb_server_cleanup EXIT
  SERVER_DATA=$SERVER_TMP/data
  SERVER_SOCK=$SERVER_TMP/sock
  mkdir -p "$SERVER_DATA"
  if [ "$(id -u)" = 0 ]; then
    chown -R mysql:mysql "$SERVER_TMP"
    chmod 755 "$SERVER_TMP"
    SERVER_USER_ARGS=(--user=mysql)
  fi
  mariadb-install-db --no-defaults "${SERVER_USER_ARGS[@]}" --datadir="$SERVER_DATA" \
    --auth-root-authentication-method=normal --skip-test-db >"$SERVER_TMP/install.log" 2>&1 || {
    cat "$SERVER_TMP/install.log" >&2
    return 1
  }
}

mariadb_server_start() {
  mariadbd --no-defaults "${SERVER_USER_ARGS[@]}" --datadir="$SERVER_DATA" --socket="$SERVER_SOCK" \
    --skip-networking --pid-file="$SERVER_TMP/server.pid" --log-error="$SERVER_TMP/error.log" \
    --log-bin="$SERVER_DATA/binlog" --server-id=1 --innodb-buffer-pool-size=64M --character-set-server=utf8mb4 "$@" &
  SERVER_PID=$!
  for _ in $(seq 1 300); do
    [ -S "$SERVER_SOCK" ] && mariadb-admin --no-defaults -S "$SERVER_SOCK" -uroot ping >/dev/null 2>&1 && return 0
    if ! kill -0 "$SERVER_PID" 2>/dev/null; then
      cat "$SERVER_TMP/error.log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "mariadb server did not come up" >&2
  cat "$SERVER_TMP/error.log" >&2
  return 1
}

mariadb_client() {
  mariadb --no-defaults -S "$SERVER_SOCK" -uroot --binary-mode --comments --default-character-set=utf8mb4 "$@"
}

mariadb_server_stop() {
  mariadb-admin --no-defaults -S "$SERVER_SOCK" -uroot shutdown
  wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
}
