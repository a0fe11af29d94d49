#!/usr/bin/env bash
# Eight emulated boards with a 24LC128 each, all programmed by one `vantrel --all` against eight
# single `vantrel -d <port>` runs one after another, on the same eight boards of one fx2sim and the
# same work: every board starts with one image and is programmed with another (backup read, write
# of 256 blocks, read-back). Both sides run on the same CPUs (default 0 and 1: the two-core
# machine of the target; BOARDS_BENCH_CPUS=0-7 gives others), in interleaved rounds after a
# warm-up of each, each run's results checked (all eight boards hold the new image, eight backups
# of their own hold the old one). Prints the median wall times, their ratio and whether the
# target holds: --all at most 0.6x the eight single runs. Also the simulated time of each board's
# whole run from fx2sim's --log, which is what a bench of real boards waits for.
#   The single runs go through boards_in_turn, which starts each vantrel itself, so that no shell
#   starts inside a timed run.
# Usage: bench/boards/run.sh [timed rounds, default 5]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rounds="${1:-5}"
cpus="${BOARDS_BENCH_CPUS:-0,1}"

bash "$root/bench/build.sh" fx2sim vantrel hexconv eeprom_access_firmware boards_in_turn
build="$root/build-bench"
fx2sim="$build/sim/fx2sim"
vantrel="$build/loader/vantrel"
in_turn="$build/bench/boards/boards_in_turn"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$build/share/fx2-eeprom-tools/eeprom_access_firmware.hex" Vend_Ax.hex
# Random bytes after a first byte of 0xFF: no boot record, so the board enumerates with its own
# ids whatever the rest holds (a first 0xC0 or 0xC2 would make the board boot from it).
{ printf '\377'; head -c 16383 /dev/urandom; } >old.bin
{ printf '\377'; head -c 16383 /dev/urandom; } >new.bin
"$build/hexconv/hexconv" new.bin -o=new.hex -s >/dev/null
# The backup of the old image as vantrel writes it, to check every backup against.
cp old.bin board.bin
"$fx2sim" --cpu=model --eeprom-type 24LC128 --eeprom board.bin -- "$vantrel" -t 24LC128 -r old.hex >/dev/null
rm -f board.bin

boards=8
board_options=()
single_runs=()
for ((b = 1; b <= boards; b++)); do
    board_options+=(--board 04B4:8613 --eeprom-type 24LC128 --eeprom "board$b.bin")
    ((b > 1)) && single_runs+=(";;")
    single_runs+=("$vantrel" -d "1-$b" -t 24LC128 -p new.hex)
done

# Every board back to the old image, and no backup left from an earlier run.
reset_boards() {
    for ((b = 1; b <= boards; b++)); do cp old.bin "board$b.bin"; done
    rm -f saved_eeprom_image.* transfers.log
}

# Every board holds the new image, and each has a backup of its own with the old one.
check_boards() {
    local side="$1" b backup
    for ((b = 1; b <= boards; b++)); do
        cmp -s "board$b.bin" new.bin || { echo "$side: board $b does not hold the new image" >&2; exit 1; }
        backup=(saved_eeprom_image.1-$b.*.hex)
        [[ ${#backup[@]} == 1 && -f ${backup[0]} ]] || { echo "$side: board $b has no backup of its own" >&2; exit 1; }
        cmp -s "${backup[0]}" old.hex || { echo "$side: the backup of board $b differs from the old image" >&2; exit 1; }
    done
}

# One timed run of a side; prints its wall time in milliseconds.
timed_run() {
    local side="$1" start end
    reset_boards
    start=$EPOCHREALTIME
    if [[ $side == all ]]; then
        taskset -c "$cpus" "$fx2sim" --cpu=8051 "${board_options[@]}" --log transfers.log -- \
            "$vantrel" --all -t 24LC128 -p new.hex >out.txt 2>err.txt
    else
        taskset -c "$cpus" "$fx2sim" --cpu=8051 "${board_options[@]}" --log transfers.log -- \
            "$in_turn" "${single_runs[@]}" >out.txt 2>err.txt
    fi
    end=$EPOCHREALTIME
    if [[ $side == all ]]; then
        grep -q "^Served $boards boards: $boards OK, 0 failed$" out.txt || { echo "all: not every board OK:" >&2; cat out.txt err.txt >&2; exit 1; }
    else
        [[ $(grep -c '^Completed Programming$' out.txt) == "$boards" ]] || { echo "single: not every run completed:" >&2; cat err.txt >&2; exit 1; }
    fi
    check_boards "$side"
    cp transfers.log "$side.log"
    echo "scale=3; ($end - $start) * 1000 / 1" | bc
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Each board's simulated time at its last transfer: its whole run, from power-up.
simulated_per_board() {
    awk '{ last[$2] = $1 } END { for (b in last) print last[b] }' "$1" | sort -n
}

timed_run all >/dev/null
timed_run single >/dev/null
times_all=()
times_single=()
for ((r = 0; r < rounds; r++)); do
    if ((r % 2 == 0)); then
        times_all+=("$(timed_run all)")
        times_single+=("$(timed_run single)")
    else
        times_single+=("$(timed_run single)")
        times_all+=("$(timed_run all)")
    fi
done

median_all=$(printf '%s\n' "${times_all[@]}" | median)
median_single=$(printf '%s\n' "${times_single[@]}" | median)
ratio=$(printf "%.3f" "$(echo "scale=6; $median_all / $median_single" | bc)")

echo "$boards boards with a 24LC128, each programmed (backup read, 256 blocks written, read-back);"
echo "on CPUs $cpus, $rounds rounds interleaved after one warm-up run of each; wall time in milliseconds"
printf '%-28s %10s %10s %10s\n' side median min max
for side in all single; do
    declare -n times="times_$side"
    label=$([[ $side == all ]] && echo "vantrel --all" || echo "$boards x vantrel -d, in turn")
    printf '%-28s %10.1f %10.1f %10.1f\n' "$label" "$(printf '%s\n' "${times[@]}" | median)" \
        "$(printf '%s\n' "${times[@]}" | sort -n | head -1)" "$(printf '%s\n' "${times[@]}" | sort -n | tail -1)"
done
echo "--all / single runs: ${ratio}x"
for side in all single; do
    read -r low high < <(simulated_per_board "$side.log" | awk 'NR == 1 { low = $1 } { high = $1 } END { print low, high }')
    echo "simulated time of a board's whole run ($side): $(simulated_per_board "$side.log" | median) s median, $low to $high s"
done
if (($(echo "$ratio <= 0.6" | bc))); then
    echo "  met:    --all at most 0.6x the wall time of $boards single runs"
else
    echo "  MISSED: --all at most 0.6x the wall time of $boards single runs"
fi
