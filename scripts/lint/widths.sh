#!/usr/bin/env bash
# No line of a C++ file (.cpp, .h), tracked or new, is wider than
# .clang-format's ColumnLimit. Every file is checked: none is over, so a
# changed file is held to the width as much as any other.
# Prints file:line: width: ... for each line over, and how many there were.
set -euo pipefail
cd "$(dirname "$0")/../.."
# Widths in characters, as an editor shows them.
export LC_ALL=C.UTF-8

limit=$(awk -F: '$1 == "ColumnLimit" { print $2 + 0 }' .clang-format)
if [ -z "$limit" ] || [ "$limit" -le 0 ]; then
  echo ".clang-format:1: width: no ColumnLimit to check lines against"
  exit 1
fi

files=$( (git ls-files -- '*.cpp' '*.h'
          git ls-files --others --exclude-standard -- '*.cpp' '*.h') | sort -u)
over=0
while IFS=: read -r file line text; do
  printf '%s:%s: width: %d columns, over the %d of .clang-format\n' "$file" "$line" "${#text}" "$limit"
  over=$((over + 1))
done < <(tr '\n' '\0' <<<"$files" | xargs -0 -r grep -HnE "^.{$((limit + 1)),}" || true)
echo "width: $over lines over $limit columns in $(grep -c . <<<"$files") C++ files" >&2
[ "$over" -eq 0 ]
