#!/usr/bin/env bash
# The platform contract keeps up with the headers: every call (Dos..., Win...,
# Gpi..., Prf...) and every return code (ERROR_...) that a header of
# platform/ declares is named in docs/platform.md. A header that gains one
# changes the contract in the same commit.
set -euo pipefail
cd "$(dirname "$0")/../.."

contract=docs/platform.md
found=0
while IFS=: read -r file line name; do
  if ! grep -qw -- "$name" "$contract"; then
    echo "$file:$line: contract: $name is not in $contract"
    found=1
  fi
done < <(grep -nHoE '^(constexpr [A-Za-z_:<>]+ ERROR_[A-Z_0-9]+|[A-Za-z_][A-Za-z_0-9]*[ *]+(Dos|Win|Gpi|Prf)[A-Za-z]+\()' \
           platform/*.h |
         sed -E 's/constexpr [A-Za-z_:<>]+ //; s/:[A-Za-z_][A-Za-z_0-9]*[ *]+((Dos|Win|Gpi|Prf)[A-Za-z]+)\($/:\1/')
exit "$found"
