#!/usr/bin/env bash
# The lint, run by scripts/test.sh before the builds. Fails, with one line
# file:line: rule: why for each finding, on
#   layers      an include pointing up the layers (scripts/lint/includes.sh)
#   headers     a program header that does not compile on its own
#   complexity  a function over cognitive complexity 25 that
#               scripts/lint/complexity-baseline.txt does not list as it is
#   binaries    a tracked binary file outside ui/resources/
#   contract    a call or return code of a platform header that
#               docs/platform.md does not name (scripts/lint/contract.sh)
#   widths      a line of a C++ file over .clang-format's ColumnLimit
# The compile flags come from a configure (never a build) into build/lint
# (or $TANDREL_LINT_BUILD_DIR). Expects what scripts/install-deps.sh installs.
#   bash scripts/lint.sh                 every check
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd -P)"
cd "$root"
if [ $# -gt 0 ]; then
  echo "usage: bash scripts/lint.sh" >&2
  exit 2
fi
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "lint: $root is not a git checkout: the lint takes its files from git" >&2
  exit 1
fi
started=$(date +%s)
build="${TANDREL_LINT_BUILD_DIR:-$root/build/lint}"
jobs=$(nproc)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# A check in the background: its lines in $out/NAME, its exit status in $out/NAME.status.
check() {
  local name=$1
  shift
  { "$@" >"$out/$name" 2>&1 && echo 0 || echo $?; } >"$out/$name.status" &
}
# The two compile checks share the configure and run side by side.
compiled() {
  if ! cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTANDREL_BUILD_TESTS=ON \
             -DTANDREL_BUILD_BENCH=OFF >"$out/configure" 2>&1; then
    for name in headers complexity; do
      { echo "CMakeLists.txt:1: $name: the configure into $build failed:"; tail -n 20 "$out/configure"; } >"$out/$name"
      echo 1 >"$out/$name.status"
    done
    return
  fi
  check headers bash scripts/lint/headers.sh "$build" "$jobs"
  check complexity bash scripts/lint/complexity.sh "$build" "$jobs"
  wait
}

check layers bash scripts/lint/includes.sh
check binaries bash scripts/lint/binaries.sh
check contract bash scripts/lint/contract.sh
check widths bash scripts/lint/widths.sh
compiled
wait

failed=()
for name in layers headers complexity binaries contract widths; do
  if [ "$(cat "$out/$name.status")" = 0 ]; then
    echo "-- $name: ok"
  else
    echo "-- $name: FAILED"
    failed+=("$name")
  fi
  cat "$out/$name"
done
took=$(($(date +%s) - started))
if ((${#failed[@]})); then
  echo "lint: failed (${failed[*]}) in $took s"
  exit 1
fi
echo "lint: passed in $took s"
