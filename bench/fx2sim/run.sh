#!/usr/bin/env bash
# A whole `vantrel -p` of a 24LC128 (backup read, write, read-back) on a simulated board whose
# emulated 8051 runs our EEPROM access firmware (--cpu=8051), against the same run answered by the
# C++ firmware model (--cpu=model). Runs of the two interleaved after a warm-up, medians of the
# wall times, every run's result checked (exit status, "Completed Programming", the EEPROM file
# equal to the new image). Prints the figures and whether the target holds: 8051 at most 1.5x
# the model's wall time. A benchmark, not a test: it fails only when a result is wrong.
# Usage: bench/fx2sim/run.sh [timed runs of each, default 10]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
runs="${1:-10}"

bash "$root/bench/build.sh" fx2sim vantrel hexconv eeprom_access_firmware
build="$root/build-bench"
fx2sim="$build/sim/fx2sim"
vantrel="$build/loader/vantrel"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/8051" "$work/model"
# Both runs download the same image, so that they do the same work; the model only ignores it.
for mode in 8051 model; do cp "$build/share/fx2-eeprom-tools/eeprom_access_firmware.hex" "$work/$mode/Vend_Ax.hex"; done

# The board starts with one image and is programmed with another, so that every page is written.
# Random bytes after a first byte of 0xFF: no boot record, so the board enumerates with its own
# ids whatever the rest holds (a first 0xC0 or 0xC2 would make the board boot from it).
{ printf '\377'; head -c 16383 /dev/urandom; } >"$work/old.bin"
{ printf '\377'; head -c 16383 /dev/urandom; } >"$work/new.bin"
(cd "$work" && "$build/hexconv/hexconv" new.bin -o=new.hex -s >/dev/null)
for mode in 8051 model; do cp "$work/new.hex" "$work/$mode/new.hex"; done

# One timed run in mode $1; prints its wall time in milliseconds. Everything but fx2sim itself
# happens before or after the timed part.
timed_run() {
    local mode="$1" start end
    cd "$work/$mode"
    cp "$work/old.bin" board.bin
    rm -f saved_eeprom_image.hex log.txt
    start=$EPOCHREALTIME
    "$fx2sim" --cpu="$mode" --eeprom-type 24LC128 --eeprom board.bin --log log.txt -- \
        "$vantrel" -t 24LC128 -p new.hex >out.txt 2>err.txt
    end=$EPOCHREALTIME
    grep -q '^Completed Programming$' out.txt || { echo "$mode: vantrel did not complete:" >&2; cat out.txt err.txt >&2; exit 1; }
    cmp -s board.bin "$work/new.bin" || { echo "$mode: the EEPROM does not hold the new image" >&2; exit 1; }
    cmp -s saved_eeprom_image.hex "$work/old.hex" || { echo "$mode: the backup differs" >&2; exit 1; }
    echo "scale=3; ($end - $start) * 1000 / 1" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The backup of the old image, as vantrel writes it, to check every run's backup against.
(cd "$work/model" && cp "$work/old.bin" board.bin && "$fx2sim" --cpu=model --eeprom-type 24LC128 \
    --eeprom board.bin -- "$vantrel" -t 24LC128 -r "$work/old.hex" >/dev/null)

timed_run 8051 >/dev/null
timed_run model >/dev/null
times_8051=()
times_model=()
for ((r = 0; r < runs; r++)); do
    times_8051+=("$(timed_run 8051)")
    times_model+=("$(timed_run model)")
done
simulated=$(tail -1 "$work/8051/log.txt" | cut -d' ' -f1)

median_8051=$(printf '%s\n' "${times_8051[@]}" | median)
median_model=$(printf '%s\n' "${times_model[@]}" | median)
ratio=$(echo "scale=3; $median_8051 / $median_model" | bc)

echo "vantrel -t 24LC128 -p (backup read, write of 256 blocks, read-back), $runs runs of each, interleaved,"
echo "after one warm-up run of each; wall time in milliseconds"
printf '%-12s %10s %10s %10s\n' cpu median min max
for mode in 8051 model; do
    declare -n times="times_$mode"
    printf '%-12s %10.1f %10.1f %10.1f\n' "--cpu=$mode" "$(printf '%s\n' "${times[@]}" | median)" \
        "$(printf '%s\n' "${times[@]}" | sort -n | head -1)" "$(printf '%s\n' "${times[@]}" | sort -n | tail -1)"
done
echo "8051 / model: ${ratio}x   (simulated time of the 8051 run: ${simulated} s)"
if (($(echo "$ratio <= 1.5" | bc))); then
    echo "  met:    --cpu=8051 at most 1.5x the wall time of --cpu=model"
else
    echo "  MISSED: --cpu=8051 at most 1.5x the wall time of --cpu=model"
fi
