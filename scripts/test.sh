#!/usr/bin/env bash
# The whole test run on a fresh Debian 12 machine: installs what is missing,
# builds, runs every test, the real windows under Xvfb among them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TANDREL_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
