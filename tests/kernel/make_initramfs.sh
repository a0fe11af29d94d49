#!/usr/bin/env bash
# Builds the guest's initramfs for the real-kernel tier: busybox, the project's programs and
# every library they load (the dynamic loader's own list), udevd, the kernel modules of the USB
# gadget stack with their dependencies, our EEPROM access firmware, the boards' images and the
# scenario scripts. Usage: make_initramfs.sh BUILD_DIR KERNEL_RELEASE OUTPUT_FILE
set -euo pipefail
build="$(cd "$1" && pwd)"
release="$2"
output="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

mkdir -p "$root"/{bin,sbin,usr/bin,usr/sbin,proc,sys,dev,tmp,run,etc,opt/fx2/bin,data}
cp /bin/busybox "$root/bin/busybox"

# A file and its directory, at the same path in the guest.
put() { mkdir -p "$root$(dirname "$1")" && cp -L "$1" "$root$1"; }
# A program with the libraries that the dynamic loader finds for it.
put_with_libraries() {
  local file="$1"
  { ldd "$file" 2>/dev/null || true; } | awk '/=>/ { print $3 } /^[[:space:]]*\/[^ ]+ \(/ { print $1 }' | while read -r library; do
    [[ -n "$library" && -e "$library" ]] && put "$library"
  done
}

cp "$build/loader/vantrel" "$build/hexconv/hexconv" "$root/opt/fx2/bin/"
cp "$build/sim/fx2sim" "$build/sim/fx2gadget" "$root/opt/fx2/bin/"
# vantrel finds our firmware at ../share/fx2-eeprom-tools seen from its own folder.
mkdir -p "$root/opt/fx2/share/fx2-eeprom-tools"
cp "$build/share/fx2-eeprom-tools/eeprom_access_firmware.hex" "$root/opt/fx2/share/fx2-eeprom-tools/"
# Without their debugging sections, which only make the boot slower.
strip --strip-debug "$root"/opt/fx2/bin/*
for file in "$root"/opt/fx2/bin/*; do put_with_libraries "$file"; done
# umockdev's preload library, which fx2sim puts into its command by name.
preload="$(find /usr/lib /lib -name 'libumockdev-preload.so.0' -print -quit)"
put "$preload"
put_with_libraries "$preload"
put /lib64/ld-linux-x86-64.so.2
put /etc/ld.so.cache

for file in /lib/systemd/systemd-udevd "$(readlink -f "$(command -v udevadm)")"; do
  put "$file"
  put_with_libraries "$file"
done
ln -sf "$(readlink -f "$(command -v udevadm)")" "$root/bin/udevadm"

# Modules in load order, each once, with what they need before them.
modules_file="$root/etc/fx2-modules"
: >"$modules_file"
for module in dummy_hcd usb_f_fs usbtest; do
  modprobe -S "$release" --show-depends "$module" | awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r module; do
  put "$module"
  echo "$module" >>"$modules_file"
done

cp "$here/guest_init.sh" "$root/init"
cp "$here/scenarios.sh" "$root/data/"
chmod +x "$root/init"

# The boards' contents and the images to program, made here where awk writes bytes.
image() {  # SIZE SEED FILE: bytes 1..255, never 0xCD 0xCD at the start
  LC_ALL=C awk -v size="$1" -v seed="$2" 'BEGIN { for (i = 0; i < size; i++) printf "%c", (i * 7 + seed) % 255 + 1 }' >"$3"
}
image 256 1 "$root/data/small_old.bin"
image 256 2 "$root/data/small_new.bin"
image 256 3 "$root/data/small_other.bin"
image 16384 1 "$root/data/large_old.bin"
image 16384 2 "$root/data/large_new.bin"
# hexconv takes its words in lower case (the temporary folder's name is not), so from inside it.
for name in small_new large_new small_old; do
  (cd "$root/data" && "$build/hexconv/hexconv" "$name.bin" -b -s)
done

(cd "$root" && find . | LC_ALL=C sort | cpio --quiet -o -H newc | gzip -1) >"$output"
