#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already present.
# Works as root; uses sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  libcurl4-openssl-dev libexpat1-dev libssl-dev zlib1g-dev libplist-dev libicu-dev unzip
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-16 libclang-rt-16-dev lld strace clang-format
  libcairo2-dev libpng-dev libgtk-3-dev libxtst-dev xvfb xauth x11-utils fonts-dejavu-core libwebkit2gtk-4.1-dev
)

# One query for all of them: each installed package prints its name.
installed=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
  awk '$1 == "ii" { printf "%s ", $2 }' || true) "
missing=()
for p in "${packages[@]}"; do
  case $installed in
    *" $p "*) ;;
    *) missing+=("$p") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
