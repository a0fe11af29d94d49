#!/bin/busybox sh
# The guest's first process: mounts what the USB stack and udev need, loads the gadget stack's
# modules (dummy_hcd with two virtual host controllers, each with its device controller), starts
# udevd and runs the scenarios; then powers off. "fx2probe" on the kernel's command line only
# shows that the guest came up.
/bin/busybox --install -s
export PATH=/bin:/sbin:/usr/bin:/usr/sbin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run

if grep -qw fx2probe /proc/cmdline; then
  echo "FX2-PROBE-OK"
  poweroff -f
fi

while read -r module; do
  case "$module" in
    */usbtest.ko) ;;  # loaded by its own scenario
    */dummy_hcd.ko) insmod "$module" num=2 ;;
    *) insmod "$module" ;;
  esac
done </etc/fx2-modules
mount -t configfs configfs /sys/kernel/config

/lib/systemd/systemd-udevd --daemon
udevadm settle

sh /data/scenarios.sh
echo "FX2-TIER-END"
poweroff -f
