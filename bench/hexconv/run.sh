#!/usr/bin/env bash
# Times hexconv against objcopy and srec_cat on the same inputs, with a plain cat of the same
# bytes as the floor, and measures hexconv's peak memory. Prints figures and ratios; it is a
# benchmark, not a test, and never fails on a missed target.
#   Targets: hexconv faster than the fastest peer on every row; within 2x of cat for the 64 KiB
#   file; peak memory below 3 x (input + output) + 4 MiB.
# Usage: bench/hexconv/run.sh [repetitions for the single-file rows, default 200]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
reps="${1:-200}"

bash "$root/scripts/setup.sh" --bench
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DFX2TOOLS_TESTS=OFF >/dev/null
cmake --build "$build" --target hexconv -j "$(nproc)" >/dev/null
hexconv="$build/hexconv/hexconv"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Mean wall time of one run in milliseconds over $1 runs of the rest of the arguments.
mean_ms() {
    local n="$1"
    shift
    local start end
    start=$EPOCHREALTIME
    for ((i = 0; i < n; i++)); do "$@" >/dev/null; done
    end=$EPOCHREALTIME
    echo "scale=4; ($end - $start) * 1000 / $n" | bc
}

# Best of $1 runs, in milliseconds, of a command given as one shell string.
best_ms() {
    local best="" start end t
    for ((r = 0; r < $1; r++)); do
        start=$EPOCHREALTIME
        bash -c "$2" >/dev/null
        end=$EPOCHREALTIME
        t=$(echo "scale=4; ($end - $start) * 1000" | bc)
        if [[ -z "$best" ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
    done
    echo "$best"
}

cat_into() { cat "$1" >"$2"; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
ratio() { printf '%.3f' "$(echo "scale=6; $1 / $2" | bc)"; }
min() { if (($(echo "$1 < $2" | bc))); then echo "$1"; else echo "$2"; fi; }
size_of() { stat -c %s "$@" | awk '{s += $1} END {print s}'; }

head -c 65536 /dev/urandom >img.bin
"$hexconv" img.bin -o=img.hex -s
"$hexconv" img.hex -o=check.bin -s
cmp img.bin check.bin

mkdir batch out_hexconv out_objcopy out_srec
for ((i = 0; i < 2000; i++)); do head -c 4096 /dev/urandom >"batch/f$i.bin"; done

printf '%-26s %10s %10s %10s %10s %9s %9s\n' row hexconv objcopy srec_cat cat 'vs peer' 'vs cat'
report() {
    local row="$1" h="$2" o="$3" s="$4" c="$5"
    printf '%-26s %10.2f %10.2f %10.2f %10.2f %8sx %8sx\n' "$row" "$h" "$o" "$s" "$c" \
        "$(ratio "$h" "$(min "$o" "$s")")" "$(ratio "$h" "$c")"
    verdicts+=("$h < $(min "$o" "$s")|$row: hexconv faster than the fastest peer")
    if [[ "$row" == 64* ]]; then verdicts+=("$h < 2 * $c|$row: hexconv within 2x of cat"); fi
}
verdicts=()

echo "(milliseconds per run; single-file rows: means over $reps runs; batch row: best of 3 for hexconv and cat,"
echo " one run of each per-file peer loop)"
misses=0
check() { if (($(echo "$1" | bc))); then echo "  met:    $2"; else echo "  MISSED: $2"; misses=$((misses + 1)); fi; }
report "64 KiB BIN -> HEX" \
    "$(mean_ms "$reps" "$hexconv" img.bin -o=h.hex -s)" \
    "$(mean_ms "$reps" objcopy -I binary -O ihex img.bin o.hex)" \
    "$(mean_ms "$reps" srec_cat img.bin -binary -o s.hex -intel)" \
    "$(mean_ms "$reps" cat_into img.bin c.out)"
report "64 KiB HEX -> BIN" \
    "$(mean_ms "$reps" "$hexconv" img.hex -o=h.bin -s)" \
    "$(mean_ms "$reps" objcopy -I ihex -O binary img.hex o.bin)" \
    "$(mean_ms "$reps" srec_cat img.hex -intel -o s.bin -binary)" \
    "$(mean_ms "$reps" cat_into img.hex c.out)"
report "2000 x 4 KiB BIN -> HEX" \
    "$(best_ms 3 "'$hexconv' 'batch/*.bin' -o=out_hexconv -s")" \
    "$(best_ms 1 'for f in batch/*.bin; do n=${f##*/}; objcopy -I binary -O ihex "$f" "out_objcopy/${n%.bin}.hex"; done')" \
    "$(best_ms 1 'for f in batch/*.bin; do n=${f##*/}; srec_cat "$f" -binary -o "out_srec/${n%.bin}.hex" -intel; done')" \
    "$(best_ms 3 'cat batch/*.bin > all.out')"
cmp img.bin h.bin
[[ "$(ls out_hexconv | wc -l)" == 2000 ]]

echo
echo "peak memory of hexconv (KiB) against 3 x (input + output) + 4 MiB"
printf '%-26s %10s %10s\n' row peak limit
memory_row() {
    local row="$1" in_out_bytes="$2"
    shift 2
    local peak limit
    peak=$(peak_kib "$@")
    limit=$(((3 * in_out_bytes) / 1024 + 4096))
    printf '%-26s %10s %10s\n' "$row" "$peak" "$limit"
    verdicts+=("$peak < $limit|$row: peak memory below the limit")
}
memory_row "64 KiB BIN -> HEX" "$(size_of img.bin img.hex)" "$hexconv" img.bin -o=m.hex -s
memory_row "64 KiB HEX -> BIN" "$(size_of img.hex img.bin)" "$hexconv" img.hex -o=m.bin -s
memory_row "one 4 KiB file of the batch" "$(size_of batch/f0.bin out_hexconv/f0.hex)" \
    "$hexconv" 'batch/*.bin' -o=out_hexconv -s
echo "peak memory of cat on the 64 KiB file (KiB): $(peak_kib cat img.bin)"

echo
echo "targets"
for v in "${verdicts[@]}"; do check "${v%%|*}" "${v#*|}"; done
echo "$misses target(s) missed"
