#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the lint, the tests and the
# benchmarks need, when any of them is missing.
set -euo pipefail

packages=(build-essential cmake qt6-base-dev qt6-qpa-plugins libgtest-dev fonts-dejavu-core
          xvfb xauth xdotool x11-utils openbox libxcb1-dev rsync time tzdata
          desktop-file-utils appstream man-db groff-base bsdextrautils
          libglib2.0-bin gvfs dbus-daemon e2fsprogs exfatprogs exfat-fuse git clang-tidy)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
