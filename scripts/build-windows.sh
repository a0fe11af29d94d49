#!/usr/bin/env bash
# Builds vantrel.exe and hexconv.exe for 64-bit Windows with Debian's mingw-w64, their tests
# (run under wine by `ctest` in the build folder), and the zip for Windows users
# (<build-dir>/packages/fx2-eeprom-tools-<version>-windows-x64.zip).
# Usage: build-windows.sh [build-dir]   (default: build-windows)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(realpath -m "${1:-$root/build-windows}")"
jobs="$(( $(nproc) < 8 ? $(nproc) : 8 ))"
bash "$root/scripts/setup.sh" --windows

# libusb from Debian's own source package: no Debian package ships it for Windows. The sources
# list is the build's own, so that the machine's apt configuration is left as it is.
deps="$build_dir/deps"
if [[ ! -f "$deps/prefix/lib/pkgconfig/libusb-1.0.pc" ]]; then
  apt_dir="$deps/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  . /etc/os-release
  printf 'deb-src http://deb.debian.org/debian %s main\n' "$VERSION_CODENAME" >"$apt_dir/sources.list"
  apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update -qq
  rm -rf "$deps/source" && mkdir -p "$deps/source"
  (cd "$deps/source" && apt-get "${apt_options[@]}" source -qq libusb-1.0 >/dev/null)
  source_dir="$(find "$deps/source" -mindepth 1 -maxdepth 1 -type d -name 'libusb-1.0-*' | head -n 1)"
  (cd "$source_dir" &&
    ./configure -q --host=x86_64-w64-mingw32 --prefix="$deps/prefix" --disable-static \
      CFLAGS="-O2 -ffile-prefix-map=$source_dir=libusb" LDFLAGS="-s -Wl,--no-insert-timestamp" &&
    make -s -j "$jobs" && make -s install &&
    install -D -m 644 COPYING "$deps/prefix/share/doc/libusb/COPYING")
fi

# Every file of the zip is dated by the last commit, so that the same sources give the same zip.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)}"

export FX2TOOLS_WINDOWS_DEPS="$deps/prefix"
cmake -S "$root" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DFX2TOOLS_WERROR=ON -DFX2TOOLS_TESTS=ON >/dev/null
# The tests' wine prefix is made once before the build, which lists each test program's tests
# by running it under wine.
bash "$root/cmake/run-under-wine.sh" "$deps/prefix/bin"
cmake --build "$build_dir" -j "$jobs"
