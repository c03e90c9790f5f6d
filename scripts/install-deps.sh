#!/usr/bin/env bash
# Installs the Debian packages that building and testing Forvik need, when any is missing.
# apt-get update runs at most once, and only when something must be installed.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config tzdata python3
  qt6-base-dev libgtest-dev libbenchmark-dev libglib2.0-dev
  libcurl4-openssl-dev libssl-dev libzip-dev libarchive-dev libpcre2-dev unzip
  openssh-server putty-tools zlib1g-dev
  # WebDAV test servers and their certificates
  apache2 rclone python3-cryptography
  python3-pyftpdlib
  # a slow link for the transfer tests: a network namespace with tc on its loopback
  iproute2
  # windows on a real X server under a window manager
  xvfb openbox xdotool x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
