#!/usr/bin/env bash
# The real-kernel tier: boots Debian's kernel in qemu (KVM when a probe boot shows that it works
# here, else TCG) with an initramfs made from this build, and runs the scenarios of
# scenarios.sh in that one boot, each on the real USB stack and under fx2sim. Prints the table of
# scenarios; exits 0 when every scenario gave the same on both stacks (but for the differences
# it names). Usage: run_tier.sh BUILD_DIR
# FX2_KERNEL_TIER_ARGS adds to the guest kernel's command line ("fx2only=N": scenario N alone).
# Without qemu or a kernel image it skips (exit 77), except under CI, where that is a failure.
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$build/kernel-tier"
mkdir -p "$work"

kernel="$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1 || true)"
release="${kernel#/boot/vmlinuz-}"
missing=""
command -v qemu-system-x86_64 >/dev/null || missing+=" qemu-system-x86"
[[ -x /bin/busybox ]] || missing+=" busybox-static"
command -v cpio >/dev/null || missing+=" cpio"
[[ -n "$kernel" && -d "/lib/modules/$release" ]] || missing+=" linux-image-amd64"
[[ -x /lib/systemd/systemd-udevd ]] || missing+=" udev"
if [[ -n "$missing" ]]; then
  echo "kernel tier: missing${missing} (bash scripts/setup.sh installs them)"
  [[ "${CI:-}" == true ]] && exit 1
  exit 77
fi

start=$(date +%s)
bash "$here/make_initramfs.sh" "$build" "$release" "$work/initramfs.cpio.gz"

# qemu's console is the guest's first serial port; the guest powers off at the end.
boot() {  # ACCELERATOR TIME_LIMIT EXTRA_KERNEL_ARGUMENTS
  timeout "$2" qemu-system-x86_64 -accel "$1" -m 1024 -smp 2 -nic none -nographic -no-reboot \
    -kernel "$kernel" -initrd "$work/initramfs.cpio.gz" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 $3" </dev/null
}
accelerator=tcg
# A /dev/kvm can be there on a machine whose processor gives guests no virtualisation (then a
# KVM guest hangs): only a probe boot, bounded, tells.
if [[ -r /dev/kvm && -w /dev/kvm ]] && grep -qwE 'vmx|svm' /proc/cpuinfo &&
  boot kvm 30 fx2probe 2>/dev/null | grep -q FX2-PROBE-OK; then
  accelerator=kvm
fi
echo "kernel tier: $kernel, qemu with $accelerator"

boot "$accelerator" 900 "${FX2_KERNEL_TIER_ARGS:-}" 2>&1 | stdbuf -oL tr -d '\r' | tee "$work/console.log" | grep -v '^FX2-' || true
echo "kernel tier: $(($(date +%s) - start)) s in all"

echo
grep '^FX2-SCENARIO|' "$work/console.log" | while IFS='|' read -r _ name real sim verdict expected; do
  printf '%-32s %s\n' "$name" "$verdict"
  printf '    real stack: %s\n    fx2sim:     %s\n' "$real" "$sim"
  [[ "$expected" == - ]] || printf '    expected difference: %s\n' "$expected"
done
echo "Expected in every scenario: the real log's SETCONFIG 1, which the kernel sends at enumeration."

result="$(grep '^FX2-TIER-RESULT' "$work/console.log" || true)"
echo "$result"
[[ "$result" == "FX2-TIER-RESULT passed="*" failed=0" ]] && grep -q '^FX2-TIER-END' "$work/console.log"
