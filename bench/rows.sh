#!/usr/bin/env bash
# The row scorer's speed, with hyperfine: hinda on a file of 100,000 rows
# against `wc -l` on the same file, and per row against a run of hinded on
# one row, from a shell loop over 1,000 rows, each in a file of its own.
# Needs hyperfine (the Debian package of that name) besides what the build
# needs. Every command runs in one fixed, small environment; wall times
# depend on the machine and its load.
#
# bench/rows.sh OTHER_HINDA: also that hinda (built from another commit,
# say), run side by side with this one on the same file, each per row.
other=${1:+$(realpath "$1")}
source "$(dirname "$0")/setup.sh"
cp build/release/hinded build/release/hinda "$work/"
[[ -z $other ]] || cp "$other" "$work/other-hinda"
# Rows of five marks in half steps, each different, all of them scored.
awk 'BEGIN { for (i = 0; i < 100000; i++) {
    for (k = 0; k < 5; k++) printf "%s%g", (k ? " " : ""), ((i * 7 + k * 13) % 41) / 2
    printf "\r\n" } }' >"$work/rows"
mkdir "$work/one"
head -n 1000 "$work/rows" | split -l 1 -a 4 - "$work/one/row"

fixed=(env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 TERM=xterm)

# mean_s COMMAND...: for each COMMAND, its mean wall time in seconds and the
# standard deviation, over hyperfine's runs.
mean_s() {
    "${fixed[@]}" hyperfine --style none --warmup 3 --min-runs 20 --export-csv "$work/wall.csv" "$@" >/dev/null 2>&1
    awk -F, 'NR > 1 { printf "%.9f %.9f\n", $2, $3 }' "$work/wall.csv"
}

cd "$work"
if [[ -n $other ]]; then
    mapfile -t pair < <(mean_s "./hinda rows >/dev/null" "./other-hinda rows >/dev/null")
    read -r this_s this_sd <<<"${pair[0]}"
    read -r other_s other_sd <<<"${pair[1]}"
    awk -v t="$this_s" -v td="$this_sd" -v o="$other_s" -v od="$other_sd" -v name="$1" 'BEGIN {
        print "| hinda, 100,000 rows | this one | " name " | ratio |"
        print "|---|---:|---:|---:|"
        printf "| the file | %.3f ± %.3f ms | %.3f ± %.3f ms | %.4f |\n", t * 1e3, td * 1e3, o * 1e3, od * 1e3, t / o
        printf "| one row | %.4f µs | %.4f µs | |\n\n", t / 100000 * 1e6, o / 100000 * 1e6
    }'
fi
mapfile -t file < <(mean_s "./hinda rows >/dev/null" "wc -l rows >/dev/null")
mapfile -t loop < <(mean_s "for row in one/row*; do ./hinded <\$row; done >/dev/null")
read -r hinda_s hinda_sd <<<"${file[0]}"
read -r wc_s wc_sd <<<"${file[1]}"
read -r loop_s loop_sd <<<"${loop[0]}"

awk -v h="$hinda_s" -v hd="$hinda_sd" -v w="$wc_s" -v wd="$wc_sd" -v l="$loop_s" -v ld="$loop_sd" 'BEGIN {
    per_row = h / 100000 * 1e6; per_run = l / 1000 * 1e6
    print "| measure | time | reference | ratio | goal |"
    print "|---|---:|---:|---:|---|"
    printf "| hinda, 100,000 rows | %.3f ± %.3f ms | %.3f ± %.3f ms (wc -l) | %.3g× (%.6f) | |\n", h * 1e3, hd * 1e3, w * 1e3, wd * 1e3, h / w, h / w
    printf "| one row | %.4f µs (hinda) | %.2f µs (a run of hinded, from a loop of 1,000, %.1f ± %.1f ms) | %.4g× faster (%.3f) | ≥ 100×, %s |\n", per_row, per_run, l * 1e3, ld * 1e3, per_run / per_row, per_run / per_row, (per_run / per_row >= 100 ? "met" : "missed")
}'
