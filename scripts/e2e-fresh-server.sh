#!/bin/bash
# Has today's MariaDB server write the sample binlogs anew and checks that they index exactly
# as the committed samples do. Usage: scripts/e2e-fresh-server.sh BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$ROOT/scripts/mariadb-testdata.sh" "$out" >/dev/null
bash "$ROOT/scripts/e2e-samples.sh" "$1" "$out"
