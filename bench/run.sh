#!/usr/bin/env bash
# Counts the instructions of a whole run and of discarding one 200 MB line,
# and the peak memory of both and of 3 s of endless input. Needs valgrind,
# gcc and GNU time (Debian: valgrind gcc time). Instruction counts do not
# depend on the machine's load; the programs run in an empty environment,
# because glibc's start-up reads the environment and its size shifts every
# count.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
hinded=$PWD/build/default/hinded

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -O2 -static -o "$work/floor" bench/floor.c
printf '18\n18.5\n17\n19\n17.5\n' >"$work/five"
head -c 200000000 /dev/zero | tr '\0' x >"$work/line"

# instructions COMMAND... <INPUT: the instructions COMMAND runs in an empty
# environment, as callgrind counts them, whatever its exit status.
instructions() {
    { env -i "${environment[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$@" 2>&1 >/dev/null || true; } |
        sed -n 's/.*Collected : //p'
}

# peak_kib COMMAND... <INPUT: the largest resident set, in KiB.
peak_kib() {
    env -i /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$work/time"
}

environment=()
run_hinded=$(instructions "$hinded" <"$work/five")
run_floor=$(instructions "$work/floor" <"$work/five")
# The same with this shell's environment, as a user starts the programs.
mapfile -t environment < <(env)
variables=${#environment[@]}
shell_hinded=$(instructions "$hinded" <"$work/five")
shell_floor=$(instructions "$work/floor" <"$work/five")
environment=()
line_hinded=$(instructions "$hinded" <"$work/line")
line_wc=$(instructions /usr/bin/wc -l <"$work/line")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "| measure | hinded | reference | ratio | goal |"
echo "|---|---:|---:|---:|---|"
echo "| whole run of five marks, instructions | $run_hinded | $run_floor (static C, scanf) | $(ratio "$run_hinded" "$run_floor")× | ≤ 2× |"
echo "| the same in this shell's environment ($variables variables) | $shell_hinded | $shell_floor | $(ratio "$shell_hinded" "$shell_floor")× | ≤ 2× |"
echo "| one 200 MB line without line feed, instructions | $line_hinded | $line_wc (wc -l) | $(ratio "$line_hinded" "$line_wc")× | ≤ 1.5× |"
echo "| peak memory, whole run | $(peak_kib "$hinded" <"$work/five") KiB | | | < 16 MB |"
echo "| peak memory, 200 MB line | $(peak_kib "$hinded" <"$work/line") KiB | | | < 16 MB |"
echo "| peak memory, 3 s of /dev/zero | $(peak_kib /usr/bin/timeout 3 "$hinded" </dev/zero) KiB | | | < 16 MB |"
