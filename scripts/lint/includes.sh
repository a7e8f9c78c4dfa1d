#!/usr/bin/env bash
# Every include of the program points down the layers: ui -> operations ->
# engine -> view -> state -> platform, and inside the platform qt -> win ->
# dos above its own headers (platform/*.h, the calls the program makes).
# Above the platform only those headers are reached, and only the platform
# includes Linux or Qt headers (Qt only in qt/ and testing/). tests/ and
# bench/ may include anything. Prints file:line: layers: why, one a line.
set -euo pipefail
cd "$(dirname "$0")/../.."

# A part and the parts beneath it that it may include (besides itself).
# "platform" is platform/*.h; gpi sits on win, prf on dos, and testing,
# linked only into tests, may use the whole platform.
allowed='
ui               operations engine view state platform
operations       engine view state platform
engine           view state platform
view             state platform
state            platform
platform/qt      platform/win platform/dos platform
platform/gpi     platform/win platform/dos platform
platform/win     platform/dos platform
platform/prf     platform/dos platform
platform/dos     platform
platform/testing platform/qt platform/gpi platform/win platform/prf platform/dos platform
platform
'

# Every file a quoted include may name: tracked, or new and not ignored.
known="$(git ls-files --cached --others --exclude-standard)"
git ls-files --cached --others --exclude-standard -- engine operations platform state ui view |
  grep -E '\.(h|cpp)$' | sort -u |
  awk -v allowed="$allowed" -v known="$known" '
    # The part a path belongs to: its top folder, or its platform folder.
    function part(path,    p, n) {
      n = split(path, p, "/")
      if (p[1] != "platform") return p[1]
      return n > 2 ? "platform/" p[2] : "platform"
    }
    # A path with "." and ".." taken out; "" when it leaves the tree.
    function normal(path,    p, n, i, out, depth) {
      n = split(path, p, "/"); depth = 0
      for (i = 1; i <= n; i++) {
        if (p[i] == "." || p[i] == "") continue
        if (p[i] == "..") { if (depth == 0) return ""; depth--; continue }
        out[++depth] = p[i]
      }
      path = out[1]
      for (i = 2; i <= depth; i++) path = path "/" out[i]
      return path
    }
    BEGIN {
      n = split(allowed, rows, "\n")
      for (i = 1; i <= n; i++) {
        m = split(rows[i], w, " ")
        for (j = 1; j <= m; j++) may[w[1], w[j]] = 1
      }
      n = split(known, files, "\n")
      for (i = 1; i <= n; i++) exists[files[i]] = 1
    }
    # One include line of a program file; 1 when it points the wrong way.
    function check(file, line, text,    from, name, qt, dir, target, to) {
      from = part(file)
      if (match(text, /<[^>]*>/)) {
        name = substr(text, RSTART + 1, RLENGTH - 2)
        qt = name ~ /^Q[A-Za-z]/
        if (qt && from != "platform/qt" && from != "platform/testing")
          return report(file, line, "<" name ">", "only platform/qt and platform/testing use Qt")
        if (from !~ /^platform/ && (qt || name ~ /[.\/]/))
          return report(file, line, "<" name ">", "only the platform knows Linux and Qt")
        return 0
      }
      if (!match(text, /"[^"]*"/)) return 0
      name = substr(text, RSTART + 1, RLENGTH - 2)
      dir = file; sub(/\/[^\/]*$/, "", dir)
      # As the compiler looks: beside the including file, then from the top.
      target = normal(dir "/" name)
      if (!(target in exists)) target = normal(name)
      if (!(target in exists)) return 0  # not ours; the header check meets it
      to = part(target)
      if (to == from || may[from, to]) return 0
      return report(file, line, name, from " may not include " to)
    }
    function report(file, line, name, why) {
      printf "%s:%d: layers: includes %s: %s\n", file, line, name, why
      return 1
    }
    {
      file = $0; line = 0
      while ((getline text < file) > 0)
        if (++line && text ~ /^[ \t]*#[ \t]*include[ \t]*["<]/) failed += check(file, line, text)
      close(file)
    }
    END { exit failed > 0 }'
