#!/usr/bin/env bash
# hinda-tabel against `hinda --xlsx` on the same marks file of 1,000,000
# rows, side by side, with hyperfine: the best of 5 runs of each, and their
# ratio. hinda-tabel writes the same workbook into a file beside the marks
# file, and its list to /dev/null; `hinda --xlsx` writes the workbook to a
# file through the shell. Each run of hinda-tabel removes the file the last
# one made first, as it never writes over one. Needs hyperfine (the Debian
# package of that name) besides what the build needs.
#
# bench/sheet.sh OTHER_TABEL: also that hinda-tabel (built from another
# commit, say), in the same runs; its file is taken for a CSV where its
# name ends so (rows-tulemused.csv).
other=${1:+$(realpath "$1")}
source "$(dirname "$0")/setup.sh"
cp build/release/hinda build/release/hinda-tabel "$work/"
[[ -z $other ]] || cp "$other" "$work/other-tabel"
# Rows of five marks in half steps, each different, all of them scored, and
# every tenth faulty.
awk 'BEGIN { for (i = 0; i < 1000000; i++) {
    if (i % 10 == 9) { printf "1 2 3\r\n"; continue }
    for (k = 0; k < 5; k++) printf "%s%g", (k ? " " : ""), ((i * 7 + k * 13) % 41) / 2
    printf "\r\n" } }' >"$work/rows.txt"

fixed=(env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 TERM=xterm)
commands=("./hinda --xlsx rows.txt >book.xlsx" "./hinda-tabel rows.txt >/dev/null")
[[ -z $other ]] || commands+=("./other-tabel rows.txt >/dev/null")

cd "$work"
"${fixed[@]}" hyperfine --style none --warmup 1 --runs 5 --ignore-failure \
    --prepare 'rm -f rows-tulemused.csv rows-tulemused.xlsx book.xlsx' --export-json "$work/wall.json" "${commands[@]}" >/dev/null 2>&1
rm -f rows-tulemused.xlsx
./hinda --xlsx rows.txt >book.xlsx || true
./hinda-tabel rows.txt >/dev/null || true
cmp -s book.xlsx rows-tulemused.xlsx || { echo "hinda-tabel's workbook is not hinda --xlsx's" >&2; exit 1; }
python3 - "$work/wall.json" <<'PYTHON'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
best = [min(r["times"]) for r in runs]
print("| 1,000,000 rows | best of 5 | mean ± sd | against the first |")
print("|---|---:|---:|---:|")
for r, b in zip(runs, best):
    print(f"| `{r['command']}` | {b:.4f} s | {r['mean']:.4f} ± {r['stddev']:.4f} s | {b / best[0]:.4f}x |")
PYTHON
