#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need. Idempotent and
# non-interactive: packages already present are left alone, apt is only asked when one is missing.
set -euo pipefail

packages=(
  cmake make g++ clang clang-format libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev
  libusb-1.0-0-dev
  umockdev libumockdev-dev
  sdcc sdcc-ucsim
  binutils srecord
  mandoc man-db lintian dpkg-dev file
  strace
  # The real-kernel tier (tests/kernel): Debian's kernel and its modules booted in qemu, an
  # initramfs of busybox, udevd and our programs.
  qemu-system-x86 busybox-static cpio linux-image-amd64 udev kmod
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(time bc)
fi
# The Windows build: the cross compiler, wine for its tests, and what builds libusb and the zip.
if [[ "${1:-}" == "--windows" ]]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 zip)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
