#!/usr/bin/env bash
# A new identity for a simulated 24LC128 that holds a C2 firmware (our EEPROM access firmware made
# a C2 image by vantrel --c2): `vantrel --ids` on it, and the write transfers and their simulated
# time from fx2sim's log (from the end of the transfer before the first write to the end of the
# last), with the simulated time of the whole run. The figures are simulated time, the same on
# every machine; the run's result is checked (the EEPROM holds the old image with the new ids).
# Usage: bench/boot/run.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

bash "$root/bench/build.sh" fx2sim vantrel eeprom_access_firmware
build="$root/build-bench"
fx2sim="$build/sim/fx2sim"
vantrel="$build/loader/vantrel"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 16384 /dev/zero | tr '\0' '\377' >board.bin
"$fx2sim" --eeprom-type 24LC128 --eeprom board.bin -- \
  "$vantrel" -q -t 24LC128 --c2 "$build/share/fx2-eeprom-tools/eeprom_access_firmware.hex" --ids 0925:3881 >/dev/null
cp board.bin before.bin
# The access firmware as a C2 firmware answers no GET_DESCRIPTOR: the board is reached as the
# bare chip, with its EEPROM on the bus after the boot.
"$fx2sim" --eeprom-type 24LC128 --eeprom board.bin --boot-without-eeprom --log reid.log -- \
  "$vantrel" -q -t 24LC128 --ids 2A0E:0021 >/dev/null

# Only the ids differ: bytes 1-4.
cmp -s <(tail -c +6 before.bin) <(tail -c +6 board.bin) || { echo "the firmware changed" >&2; exit 1; }
[ "$(od -A n -t x1 -j 1 -N 4 board.bin | tr -d ' ')" = 0e2a2100 ] || { echo "ids not written" >&2; exit 1; }

awk '/ 40 A9 /{ if (!first) first = prev; last = $1; n++ } { prev = $1; end = $1 }
     END { printf "re-ID of a 24LC128 holding a C2 firmware: %d write transfers, %.3f s of writes, %.3f s in all (simulated)\n", n, last - first, end }' reid.log
