#!/usr/bin/env bash
# hinda --xlsx against hinda --csv on the same marks file of 1,000,000 rows,
# side by side, with hyperfine: the best of 5 runs of each, and their ratio;
# then each one's peak memory, as GNU time reports it (the largest resident
# set), from one run more. Both write to a file through the shell; the
# workbook's run makes its book in a folder of its own in TMPDIR, here the
# scratch directory, which it leaves empty. Needs hyperfine and time (the
# Debian packages of those names) besides what the build needs.
source "$(dirname "$0")/setup.sh"
cp build/release/hinda "$work/"
# The rows of bench/sheet.sh: five marks in half steps, each row different,
# all of them scored, and every tenth faulty.
awk 'BEGIN { for (i = 0; i < 1000000; i++) {
    if (i % 10 == 9) { printf "1 2 3\r\n"; continue }
    for (k = 0; k < 5; k++) printf "%s%g", (k ? " " : ""), ((i * 7 + k * 13) % 41) / 2
    printf "\r\n" } }' >"$work/rows.txt"
mkdir "$work/tmp"

fixed=(env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 TERM=xterm TMPDIR="$work/tmp")
commands=("./hinda --csv rows.txt >sheet.csv" "./hinda --xlsx rows.txt >book.xlsx")

cd "$work"
"${fixed[@]}" hyperfine --style none --warmup 1 --runs 5 --ignore-failure \
    --export-json "$work/wall.json" "${commands[@]}" >/dev/null 2>&1
for form in csv xlsx; do
    "${fixed[@]}" /usr/bin/time -v -o "$work/time-$form" ./hinda --$form rows.txt >"$work/out-$form" || true
done
[[ -z $(ls -A "$work/tmp") ]] || { echo "hinda --xlsx left $(ls "$work/tmp") in TMPDIR" >&2; exit 1; }
python3 - "$work" <<'PYTHON'
import json, os, re, sys
work = sys.argv[1]
runs = json.load(open(os.path.join(work, "wall.json")))["results"]
best = [min(r["times"]) for r in runs]
print("| 1,000,000 rows | best of 5 | mean ± sd | against hinda --csv | peak memory | output |")
print("|---|---:|---:|---:|---:|---:|")
for r, b, form in zip(runs, best, ("csv", "xlsx")):
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", open(os.path.join(work, "time-" + form)).read())
    size = os.path.getsize(os.path.join(work, "out-" + form))
    print(f"| `{r['command']}` | {b:.4f} s | {r['mean']:.4f} ± {r['stddev']:.4f} s | {b / best[0]:.4f}x "
          f"| {peak.group(1)} KiB | {size:,} bytes |")
PYTHON
