#!/usr/bin/env bash
# No tracked binary file outside ui/resources/. Binary as git decides it
# (a NUL byte in the first 8 KB, or the binary attribute): what git diff
# cannot count lines of against the empty tree. Takes the working tree's
# copy of every tracked file.
set -euo pipefail
cd "$(dirname "$0")/../.."

empty=$(git hash-object -t tree /dev/null)
git diff --numstat -z --no-renames "$empty" -- | {
  found=0
  while IFS=$'\t' read -r -d '' added deleted path; do
    if [ "$added" = - ] && [ "$deleted" = - ] && [[ "$path" != ui/resources/* ]]; then
      echo "$path:1: binary: a binary file outside ui/resources/"
      found=1
    fi
  done
  exit "$found"
}
