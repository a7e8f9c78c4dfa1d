#!/usr/bin/env bash
# Installs what is missing on Debian 12, builds, and starts Tandrel.
#   bash scripts/run.sh [SOURCE TARGET]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TANDREL_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
# Only the program: the tests and the benchmarks are built by the test command.
"$root/scripts/build.sh" tandrel
exec "$build/bin/tandrel" "$@"
