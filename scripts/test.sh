#!/usr/bin/env bash
# The whole test run on a fresh Debian 12 machine: installs what is missing,
# runs the lint (scripts/lint.sh), runs every test in a sanitizer build
# (scripts/sanitize.sh), then builds and runs every test in the normal
# build, the real windows under Xvfb among them. A lint finding ends the
# script there, before any build; a failure of the sanitizer run ends it
# there, with its ctest summary last; otherwise the normal run's summary
# ends the output.
# TANDREL_SANITIZE=0 leaves the sanitizer run out. Arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TANDREL_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
echo "== Lint"
"$root/scripts/lint.sh"
if [ "${TANDREL_SANITIZE:-1}" != 0 ]; then
  echo "== Sanitizer build: AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer"
  "$root/scripts/sanitize.sh" "$@"
  echo "== Normal build"
fi
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
