#!/usr/bin/env bash
# Every program header compiles on its own: a file holding nothing but its
# #include, with the flags of a source file of its folder (or below it), as
# the build compiles it. Prints the header and the compiler's errors.
# A header whose own source file includes it first (X.cpp opens with
# #include "X.h") is compiled alone already, by the complexity check's
# clang-tidy over that source, which fails on any error: only the others
# are compiled here.
#   headers.sh BUILD_DIR JOBS    (BUILD_DIR configured with compile commands)
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd -P)"
commands=$(bash scripts/lint/compile-commands.sh "$1")

# The compile command of a header's folder: a source beside it, else one below.
flagsFor() {
  local folder=${1%/*}
  awk -F'\t' -v folder="$folder/" '
    index($1, folder) == 1 {
      beside = substr($1, length(folder) + 1) !~ /\//
      if (beside) { print $2 "\t" $3; found = 1; exit }
      if (below == "") below = $2 "\t" $3
    }
    END { if (!found && below != "") print below }' <<<"$commands"
}

# Whether the header's own source file is built and includes it before anything else.
openedByItsSource() {
  local source=${1%.h}.cpp
  [ -f "$source" ] && grep -qxF -- "$source" <<<"$built" &&
    [ "$(grep -m 1 '^#include' "$source")" = "#include \"${1##*/}\"" ]
}

built=$(cut -f1 <<<"$commands")
jobs=$(mktemp)
trap 'rm -f "$jobs"' EXIT
missing=0
while read -r header; do
  openedByItsSource "$header" && continue
  found=$(flagsFor "$header")
  if [ -z "$found" ]; then
    echo "$header:1: header alone: no source file in its folder to take the flags from"
    missing=1
    continue
  fi
  printf '%s\t%s\0' "$header" "$found" >>"$jobs"
done < <(git ls-files --cached --others --exclude-standard -- 'engine/*.h' 'operations/*.h' 'platform/*.h' \
           'state/*.h' 'ui/*.h' 'view/*.h' | sort -u)

# One header: its path, the build directory and the compile command, tab apart.
alone() {
  local header directory command output
  IFS=$'\t' read -r header directory command <<<"$1"
  if ! output=$(cd "$directory" &&
                printf '#include "%s/%s"\n' "$ROOT" "$header" |
                eval "$command -fsyntax-only -x c++ -" 2>&1); then
    echo "$header:1: header alone: does not compile on its own:"
    sed "s|$ROOT/||g" <<<"$output" | grep -E 'error:' | head -n 8 | sed 's/^/    /'
    return 1
  fi
}
export -f alone
export ROOT="$root"
if [ -s "$jobs" ]; then
  xargs -0 -P "$2" -I{} bash -c 'alone "$1"' _ {} <"$jobs" || missing=1
fi
exit "$missing"
