#!/bin/bash
# Installs everything the build and the tests need; idempotent and quick when all is present.
set -euo pipefail
cd "$(dirname "$0")/.."

# The compilers and build tools (clang and its runtime for the fuzzers), GoogleTest, the
# compression and allocator libraries, and the MariaDB server and sysbench that write the
# sample binlogs and the benchmark's workload.
PACKAGES=(build-essential cmake ninja-build clang libclang-rt-14-dev libgtest-dev
  libsnappy-dev libzstd-dev zlib1g-dev libjemalloc-dev
  mariadb-server mariadb-client sysbench)
# npm ships inside some nodejs builds and as its own package in Debian's.
command -v node >/dev/null || PACKAGES+=(nodejs)
command -v npm >/dev/null || PACKAGES+=(npm)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

sh scripts/fetch-duckdb.sh third_party/duckdb

# Node tools used by tests: an independent Parquet reader and a DuckDB client.
for dir in parquet/testing; do
  if [ -f "$dir/package-lock.json" ] && [ ! -f "$dir/node_modules/.package-lock.json" -o "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    npm ci --silent --no-audit --no-fund --prefix "$dir" >/dev/null
  fi
done
