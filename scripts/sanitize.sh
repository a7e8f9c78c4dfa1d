#!/usr/bin/env bash
# The sanitizer check: builds the program and the tests with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ (or
# $TANDREL_SANITIZE_BUILD_DIR) and runs every test there, the real windows
# under Xvfb among them. A memory error, a leak or undefined behaviour fails
# the test that hit it; ctest takes the sanitizers' settings from the build
# (tests/sanitizer/), so `ctest -R NAME` in that tree checks the same way.
# Arguments go to ctest. Expects what scripts/install-deps.sh installs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TANDREL_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=ON -DTANDREL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
