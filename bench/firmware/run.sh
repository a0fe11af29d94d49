#!/usr/bin/env bash
# Our EEPROM access firmware on the emulated FX2: simulated time for a `vantrel -p` of a 24LC128,
# a 24LC64 and a 24LC02 (the write alone, and the whole run: the firmware's start, the part's
# probe, the backup read, the write, the read-back) against the floor of the I2C bus for the same
# work, and the write against writing byte by byte. The real vantrel through fx2sim's transfer log,
# at `--i2c 100` and `--i2c 400`; vantrel tells the firmware the part's own page size itself.
# Simulated time does not depend on the machine, so one run of each gives the figures; each run's
# result is checked.
#   Floor at the clock's bit time (10 us at 100 kHz, 2.5 us at 400 kHz), from the transfers that
#   the log shows: for every EEPROM read (64-byte blocks) and every page of every write (split at
#   the part's page boundaries), 9 bit times per byte that must move (device address, word
#   address, data) and one per start, repeated start and stop condition; for writes also one 5 ms
#   write cycle per page.
#   Byte by byte: computed, each byte of the part a write of its own (device address, word
#   address, the byte, start and stop) followed by a 5 ms write cycle.
#   Targets: a 24LC128's whole run within 1.1x the floor at 100 and at 400 kHz; every part's write
#   and whole run within 1.3x.
# Usage: bench/firmware/run.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

bash "$root/bench/build.sh" fx2sim vantrel hexconv eeprom_access_firmware
build="$root/build-bench"
fx2sim="$build/sim/fx2sim"
vantrel="$build/loader/vantrel"
hexconv="$build/hexconv/hexconv"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

WRITE_CYCLE_NS=5000000

# $1 bytes of a pattern that differs from byte to byte and from seed to seed ($2).
pattern() { LC_ALL=C awk -v n="$1" -v s="$2" 'BEGIN { for (i = 0; i < n; i++) printf "%c", (i * 7 + s) % 251 + 1 }'; }

ms() { echo "scale=1; $1 / 1000000" | bc; }
ratio() { printf '%.3f' "$(echo "scale=6; $1 / $2" | bc)"; }
above() { (($(echo "$1 > $2" | bc))); }

printf '%-8s %5s %5s %11s %10s %6s %13s %6s | %11s %10s %6s\n' part kHz page "write ms" floor ratio \
    "byte-by-byte" x "whole -p ms" floor ratio
missed=0
for row in "24LC128 16384 2 64" "24LC64 8192 2 32" "24LC02 256 1 8"; do
    read -r part size address_bytes page <<<"$row"
    for khz in 100 400; do
        pattern "$size" 1 > board.bin
        pattern "$size" 2 > new.bin
        "$hexconv" new.bin -o=new.hex > /dev/null
        rm -f transfers.log
        "$fx2sim" --cpu=8051 --eeprom-type "$part" --eeprom board.bin --log transfers.log -- \
            "$vantrel" --i2c "$khz" -q -p new.hex > vantrel.out
        grep -q "^Completed Programming$" vantrel.out || { echo "$part: vantrel did not complete" >&2; exit 1; }
        grep -q "^EEPROM found: $part" vantrel.out || { echo "$part: vantrel found another part" >&2; exit 1; }
        cmp -s board.bin new.bin || { echo "$part: the EEPROM does not hold the new image" >&2; exit 1; }
        # The settings request with the part's page size and the clock comes before the writes.
        settings=$(printf '1 40 C6 %02X%02X 0000 0000 OK' $((khz / 100)) "$page")
        grep -q "^[0-9.]* $settings" transfers.log || { echo "$part: no settings '$settings'" >&2; exit 1; }
        # Log lines: time, board, type, request, value, index, length, outcome. The write runs from
        # the end of the transfer before the first write block to the end of the last one; the
        # whole run ends with the last transfer. Times and floors in nanoseconds.
        read -r write_ns run_ns write_floor read_floor < <(awk -v bit=$((1000000 / khz)) -v page="$page" \
            -v ab="$address_bytes" -v cycle=$WRITE_CYCLE_NS '
            function hex(s,    v, i) {
                v = 0
                for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1
                return v
            }
            $3 == "40" && ($4 == "A2" || $4 == "A9") {
                if (!first) { first = 1; start = previous }
                last = $1
                address = hex($5); left = hex($7)
                while (left > 0) {
                    n = page - address % page; if (n > left) n = left
                    write_floor += ((1 + ab + n) * 9 + 2) * bit + cycle
                    address += n; left -= n
                }
            }
            $3 == "C0" && ($4 == "A2" || $4 == "A9") { read_floor += ((1 + ab + 1 + hex($7)) * 9 + 3) * bit }
            { previous = $1; end = $1 }
            END { printf "%.0f %.0f %.0f %.0f\n", (last - start) * 1e9, end * 1e9, write_floor, read_floor }' \
            transfers.log)
        run_floor=$((read_floor + write_floor))
        bit=$((1000000 / khz))
        byte_by_byte=$((size * (((1 + address_bytes + 1) * 9 + 2) * bit + WRITE_CYCLE_NS)))
        write_ratio=$(ratio "$write_ns" "$write_floor")
        run_ratio=$(ratio "$run_ns" "$run_floor")
        printf '%-8s %5s %5s %11s %10s %6s %13s %6s | %11s %10s %6s\n' "$part" "$khz" "$page" \
            "$(ms "$write_ns")" "$(ms "$write_floor")" "$write_ratio" "$(ms "$byte_by_byte")" \
            "$(ratio "$byte_by_byte" "$write_ns")" "$(ms "$run_ns")" "$(ms "$run_floor")" "$run_ratio"
        if above "$write_ratio" 1.3 || above "$run_ratio" 1.3; then
            echo "  MISSED: $part at $khz kHz above 1.3x the floor"
            missed=1
        fi
        if [[ $part == 24LC128 ]] && above "$run_ratio" 1.1; then
            echo "  MISSED: 24LC128 at $khz kHz above 1.1x the floor"
            missed=1
        fi
    done
done
echo
echo "x: how many times longer writing byte by byte would take than the firmware's page writes"
if ((missed == 0)); then
    echo "targets met: the 24LC128 within 1.1x the floor at 100 and 400 kHz; every part within 1.3x"
fi
