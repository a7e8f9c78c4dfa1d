#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop sees:
# the program, its help and icon, the desktop entry, the AppStream metainfo
# and the man page, each valid by the desktop's own tools.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/tandrel share/tandrel/Tandrel.hlp share/tandrel/tandrel.png \
            share/applications/tandrel.desktop share/metainfo/org.tandrel.Tandrel.metainfo.xml \
            share/man/man1/tandrel.1 share/icons/hicolor/64x64/apps/tandrel.png; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/tandrel.desktop"
grep -q '^Exec=tandrel %F$' "$prefix/share/applications/tandrel.desktop"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.tandrel.Tandrel.metainfo.xml"
fi
# The page renders without a warning, and names what a user looks for.
warnings="$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$prefix/share/man/man1/tandrel.1" 2>&1)"
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
page="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/tandrel.1" 2>/dev/null | col -b)"
for word in SYNOPSIS ARGUMENTS KEYS FILES ENVIRONMENT LIMITS USER_INI TANDREL_DRIVES "260 characters"; do
  grep -q "$word" <<<"$page" || { echo "the man page does not mention $word"; exit 1; }
done
echo "installed and valid"
