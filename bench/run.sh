#!/usr/bin/env bash
# Measures the program against references anyone can rerun: instructions
# (callgrind) for a whole run of five marks and for discarding one 200 MB
# line, the wall time of a whole run (hyperfine), and peak memory (GNU time).
# Needs valgrind, gcc, time and hyperfine (the Debian packages of those
# names). Every program runs in one fixed, small environment, since glibc's
# start-up reads the environment and its size shifts the counts. Instruction
# counts do not depend on the machine's load; wall times do.
# Both programs run from one scratch directory, whose name has the same
# length every time: the path shifts the counts, and the file system the
# time of starting a program.
source "$(dirname "$0")/setup.sh"
cp build/release/hinded "$work/hinded"
hinded=$work/hinded
gcc -O2 -static -o "$work/floor" bench/floor.c
printf '18\n18.5\n17\n19\n17.5\n' >"$work/five"
head -c 200000000 /dev/zero | tr '\0' x >"$work/line"
{ head -c 10000000 /dev/zero | tr '\0' 1; echo; } >"$work/digits"

fixed=(env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 TERM=xterm)

# instructions COMMAND... <INPUT: the instructions COMMAND runs, as callgrind
# counts them, whatever its exit status.
instructions() {
    { "${fixed[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$@" 2>&1 >/dev/null || true; } |
        sed -n 's/.*Collected : //p'
}

# peak_kib COMMAND... <INPUT: the largest resident set, in KiB.
peak_kib() {
    "${fixed[@]}" /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/time"
}

# wall_ms COMMAND...: for each COMMAND, the mean, standard deviation and
# median of its wall time over 3000 runs, in milliseconds, less the time of
# starting the shell that hyperfine runs it in. Its warnings about such short
# commands are dropped: the shell's time is taken off both programs alike.
wall_ms() {
    "${fixed[@]}" hyperfine --style none --warmup 100 --runs 3000 --export-csv "$work/wall.csv" "$@" >/dev/null 2>&1
    awk -F, 'NR > 1 { printf "%.4f ± %.4f ms (median %.4f)\n", $2 * 1000, $3 * 1000, $4 * 1000 }' "$work/wall.csv"
}

# ratio A B GOAL: A/B with three significant digits, and whether it is at
# most GOAL, judged before any rounding.
ratio() {
    awk -v a="$1" -v b="$2" -v goal="$3" \
        'BEGIN { printf "%#.3g× (%.6f) | ≤ %s×, %s", a / b, a / b, goal, (a / b <= goal ? "met" : "missed") }'
}

# memory KIB: the peak against the goal of 16 MiB.
memory() {
    awk -v kib="$1" 'BEGIN { printf "%d KiB | | | < 16 MiB, %s", kib, (kib < 16 * 1024 ? "met" : "missed") }'
}

run_hinded=$(instructions "$hinded" <"$work/five")
run_floor=$(instructions "$work/floor" <"$work/five")
line_hinded=$(instructions "$hinded" <"$work/line")
line_wc=$(instructions /usr/bin/wc -l <"$work/line")

echo "| measure | hinded | reference | ratio | goal |"
echo "|---|---:|---:|---:|---|"
echo "| whole run of five marks, instructions | $run_hinded | $run_floor (static C, scanf) | $(ratio "$run_hinded" "$run_floor" 3) |"
mapfile -t wall < <(wall_ms "$hinded <$work/five" "$work/floor <$work/five")
echo "| whole run of five marks, wall time | ${wall[0]} | ${wall[1]} (static C, scanf) | | |"
echo "| one 200 MB line without line feed, instructions | $line_hinded | $line_wc (wc -l) | $(ratio "$line_hinded" "$line_wc" 1.5) |"
echo "| peak memory, whole run | $(memory "$(peak_kib "$hinded" <"$work/five")") |"
echo "| peak memory, 200 MB line | $(memory "$(peak_kib "$hinded" <"$work/line")") |"
echo "| peak memory, 3 s of /dev/zero | $(memory "$(peak_kib /usr/bin/timeout 3 "$hinded" </dev/zero)") |"
echo "| peak memory, one number of 10,000,000 digits | $(peak_kib "$hinded" <"$work/digits") KiB | | | none: a number's text is held whole |"
