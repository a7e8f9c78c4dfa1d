#!/usr/bin/env bash
# Installs what is missing on Debian 12, builds, and starts Tandrel.
#   bash scripts/run.sh [SOURCE TARGET]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TANDREL_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "$build/bin/tandrel" "$@"
