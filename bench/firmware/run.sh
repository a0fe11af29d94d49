#!/usr/bin/env bash
# Our EEPROM access firmware on the emulated FX2: simulated time for a `vantrel -p` of a 24LC128,
# a 24LC64 and a 24LC02 (the write alone, and the whole run: the firmware's start, the backup
# read, the write, the read-back) against the floor of the I2C bus for the same work, and the
# write against writing byte by byte. Simulated time does not depend on the machine, so one run of
# each gives the figures; each run's result is checked.
#   Three settings: "-p": the real vantrel through fx2sim's transfer log, as vantrel runs today
#   (the firmware's default pages, the smallest of the part's kind: 8 bytes for 0xA2, 32 for 0xA9;
#   100 kHz); "own 100" and "own 400": the same transfers sent in one process by
#   simulated_program (bench/firmware), which first tells the firmware the part's own page size and
#   the clock through request 0xC6, as vantrel will once it knows the part. simulated_program with
#   no settings must take exactly the simulated time of the real run, which shows that it sends
#   what vantrel sends.
#   Floor at the clock's bit time (10 us at 100 kHz, 2.5 us at 400 kHz): 9 bit times per byte
#   that must move (device address, word address, data) and one per start, repeated start and
#   stop condition; for writes also one 5 ms write cycle per page of the page size used; reads in
#   vantrel's 64-byte blocks.
#   Byte by byte: computed, each byte a write of its own (device address, word address, the
#   byte, start and stop) followed by a 5 ms write cycle.
#   Targets: a 24LC128's whole run with its own page size within 1.1x the floor at 100 and at
#   400 kHz; every part's write and whole run within 1.3x the floor as vantrel runs today.
# Usage: bench/firmware/run.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

bash "$root/bench/build.sh" fx2sim vantrel hexconv eeprom_access_firmware simulated_program
build="$root/build-bench"
fx2sim="$build/sim/fx2sim"
vantrel="$build/loader/vantrel"
hexconv="$build/hexconv/hexconv"
driver="$build/bench/firmware/simulated_program"
firmware="$build/share/fx2-eeprom-tools/eeprom_access_firmware.hex"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$firmware" Vend_Ax.hex

WRITE_CYCLE_NS=5000000

# $1 bytes of a pattern that differs from byte to byte and from seed to seed ($2).
pattern() { LC_ALL=C awk -v n="$1" -v s="$2" 'BEGIN { for (i = 0; i < n; i++) printf "%c", (i * 7 + s) % 251 + 1 }'; }

ms() { echo "scale=1; $1 / 1000000" | bc; }
ratio() { printf '%.3f' "$(echo "scale=6; $1 / $2" | bc)"; }
above() { (($(echo "$1 > $2" | bc))); }

printf '%-8s %-8s %5s %11s %10s %6s %13s %6s | %11s %10s %6s\n' part setting page "write ms" floor ratio \
    "byte-by-byte" x "whole -p ms" floor ratio
missed=0
for row in "24LC128 16384 2 32 64" "24LC64 8192 2 32 32" "24LC02 256 1 8 8"; do
    read -r part size address_bytes default_page own_page <<<"$row"
    pattern "$size" 1 > board.bin
    pattern "$size" 2 > new.bin
    "$hexconv" new.bin -o=new.hex > /dev/null
    rm -f transfers.log
    "$fx2sim" --cpu=8051 --eeprom-type "$part" --eeprom board.bin --log transfers.log -- \
        "$vantrel" -t "$part" -p new.hex > vantrel.out
    grep -q "^Completed Programming$" vantrel.out || { echo "$part: vantrel did not complete" >&2; exit 1; }
    cmp -s board.bin new.bin || { echo "$part: the EEPROM does not hold the new image" >&2; exit 1; }
    # The write runs from the end of the transfer before the first write block to the end of the
    # last one; the whole run ends with the last transfer. Times in nanoseconds.
    read -r vantrel_write vantrel_run < <(awk '
        $3 == "40" && $4 != "A0" && $4 != "C6" { if (!first) { first = 1; start = previous } last = $1 }
        { previous = $1; end = $1 }
        END { printf "%.0f %.0f\n", (last - start) * 1e9, end * 1e9 }' transfers.log)
    read -r _ driver_run < <("$driver" "$firmware" "$part" 0 0)
    if ((driver_run != vantrel_run)); then
        echo "$part: simulated_program took $driver_run ns where vantrel -p took $vantrel_run ns" >&2
        exit 1
    fi

    for setting in "-p 100 $default_page" "own 100 $own_page" "own 400 $own_page"; do
        read -r how khz page <<<"$setting"
        if [[ $how == -p ]]; then
            write_ns=$vantrel_write run_ns=$vantrel_run
        else
            read -r write_ns run_ns < <("$driver" "$firmware" "$part" "$page" $((khz / 100)))
        fi
        bit=$((1000000 / khz))
        pages=$((size / page))
        blocks=$((size / 64))
        write_floor=$((pages * (((1 + address_bytes + page) * 9 + 2) * bit + WRITE_CYCLE_NS)))
        read_floor=$((blocks * ((1 + address_bytes + 1 + 64) * 9 + 3) * bit))
        run_floor=$((2 * read_floor + write_floor))
        byte_by_byte=$((size * (((1 + address_bytes + 1) * 9 + 2) * bit + WRITE_CYCLE_NS)))
        write_ratio=$(ratio "$write_ns" "$write_floor")
        run_ratio=$(ratio "$run_ns" "$run_floor")
        printf '%-8s %-8s %5s %11s %10s %6s %13s %6s | %11s %10s %6s\n' "$part" "$how $khz" "$page" \
            "$(ms "$write_ns")" "$(ms "$write_floor")" "$write_ratio" "$(ms "$byte_by_byte")" \
            "$(ratio "$byte_by_byte" "$write_ns")" "$(ms "$run_ns")" "$(ms "$run_floor")" "$run_ratio"
        if [[ $how == -p ]] && { above "$write_ratio" 1.3 || above "$run_ratio" 1.3; }; then
            echo "  MISSED: $part as vantrel runs today above 1.3x the floor"
            missed=1
        fi
        if [[ $part == 24LC128 && $how == own ]] && above "$run_ratio" 1.1; then
            echo "  MISSED: 24LC128 with its own page size at $khz kHz above 1.1x the floor"
            missed=1
        fi
    done
done
echo
echo "x: how many times longer writing byte by byte would take than the firmware's page writes"
echo "simulated_program with no settings took exactly the simulated time of vantrel -p for every part"
if ((missed == 0)); then
    echo "targets met: the 24LC128 with its own page size within 1.1x the floor at 100 and 400 kHz;"
    echo "every part within 1.3x as vantrel runs today"
fi
