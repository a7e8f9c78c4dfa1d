#!/usr/bin/env bash
# The compile commands of a configured build, one a line:
#   path-from-the-top <TAB> directory <TAB> compiler and flags
# (the command without its -o and -c, ready for a file of one's own).
#   compile-commands.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd -P)"
awk -v root="$root/" '
  # A JSON string value as it stands between the quotes.
  function value(line,    s, out, c, i) {
    s = line; sub(/^[^:]*: *"/, "", s); sub(/",? *$/, "", s)
    out = ""
    for (i = 1; i <= length(s); i++) {
      c = substr(s, i, 1)
      if (c == "\\") c = substr(s, ++i, 1)
      out = out c
    }
    return out
  }
  /^ *"directory":/ { directory = value($0) }
  /^ *"command":/   { command = value($0); sub(/ -o .*$/, "", command) }
  /^ *"file":/      { file = value($0) }
  /^ *}/ {
    if (index(file, root) == 1) printf "%s\t%s\t%s\n", substr(file, length(root) + 1), directory, command
    directory = command = file = ""
  }' "$1/compile_commands.json"
