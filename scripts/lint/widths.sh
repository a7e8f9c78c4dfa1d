#!/usr/bin/env bash
# No line of a changed C++ file (.cpp, .h) is wider than .clang-format's
# ColumnLimit. Changed: differs from TANDREL_LINT_BASE when set, else from
# the merge-base with origin/main, else from the last commit (HEAD~1), with
# what is not committed yet; a clone of one commit has only the latter.
#   widths.sh          changed files; prints file:line: width: ...
#   widths.sh --all    every tracked C++ file, and how many lines are over
set -euo pipefail
cd "$(dirname "$0")/../.."
# Widths in characters, as an editor shows them.
export LC_ALL=C.UTF-8

limit=$(awk -F: '$1 == "ColumnLimit" { print $2 + 0 }' .clang-format)
if [ -z "$limit" ] || [ "$limit" -le 0 ]; then
  echo ".clang-format:1: width: no ColumnLimit to check lines against"
  exit 1
fi

if [ "${1:-}" = --all ]; then
  files=$(git ls-files -- '*.cpp' '*.h')
  scope="every C++ file"
else
  if [ -n "${TANDREL_LINT_BASE:-}" ]; then
    base=$(git rev-parse -q --verify "$TANDREL_LINT_BASE^{commit}") || {
      echo "TANDREL_LINT_BASE=$TANDREL_LINT_BASE: width: not a commit of this repository"
      exit 1
    }
    why="TANDREL_LINT_BASE"
  elif git rev-parse -q --verify origin/main >/dev/null && base=$(git merge-base HEAD origin/main); then
    why="the merge-base with origin/main"
  elif base=$(git rev-parse -q --verify 'HEAD~1^{commit}'); then
    why="HEAD~1"
  elif base=$(git rev-parse -q --verify 'HEAD^{commit}'); then
    why="HEAD, the only commit: what is not committed yet"
  else
    base=""
  fi
  if [ -z "$base" ]; then
    echo "width: no commit to compare with; nothing checked" >&2
    exit 0
  fi
  # Against the working tree: the commits since the base and what is not
  # committed, plus new files not yet added.
  files=$( (git diff --name-only --no-renames --diff-filter=d "$base" -- '*.cpp' '*.h'
            git ls-files --others --exclude-standard -- '*.cpp' '*.h') | sort -u)
  scope="C++ files changed since ${base:0:12} ($why)"
fi

over=0
count=0
while IFS=: read -r file line text; do
  printf '%s:%s: width: %d columns, over the %d of .clang-format\n' "$file" "$line" "${#text}" "$limit"
  over=$((over + 1))
done < <(if [ -n "$files" ]; then
           tr '\n' '\0' <<<"$files" | xargs -0 grep -HnE "^.{$((limit + 1)),}" || true
         fi)
count=$(grep -c . <<<"$files" || true)
echo "width: $over lines over $limit columns in $scope ($count files)" >&2
[ "$over" -eq 0 ]
