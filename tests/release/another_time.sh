#!/usr/bin/env bash
# Another time, a day before the commit's, given on purpose with
# --source-date-epoch: named in the output and in the record, and stamped on
# the files of the .deb, for amd64 alone: every platform's packages take
# their time alike. That release, built with both options, is kept for
# rebuild, which checks that scripts/rebuild replays them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
own_namespaces "$@"
start_part
when=$(commit_time) version=$(release_version)

other_time=$((when - 86400))
tree=$scratch/another-time
clone "$tree"
if ! (cd "$tree" && scripts/release --source-date-epoch="$other_time" --only=amd64) >"$scratch/another-time.log" 2>&1; then
    cat "$scratch/another-time.log" >&2
    fail "scripts/release --source-date-epoch=$other_time"
    finish
fi
grep -q "SOURCE_DATE_EPOCH=$other_time (given with --source-date-epoch, not the commit's time ($when))" \
    "$scratch/another-time.log" ||
    fail "scripts/release does not name the time given:"$'\n'"$(cat "$scratch/another-time.log")"
record=$tree/build/dist/hinded_$version.buildinfo
[[ $(field "$record" Source-Date-Epoch) == "$other_time" &&
   $(field "$record" Build-Command) == *"--source-date-epoch=$other_time --only=amd64" ]] ||
    fail "the record does not name the time given:"$'\n'"$(cat "$record")"
stamp=$(dpkg-deb --fsys-tarfile "$tree/build/dist/hinded_${version}_amd64.deb" |
        TZ=UTC tar -tv --full-time | awk 'NR == 1 { print $4, $5 }')
[[ $stamp == "$(date -u -d "@$other_time" '+%F %T')" ]] || fail "the package's time stamps with a time given: $stamp"
((failed)) || { rm -rf "$shared/another-time" && mv "$tree/build/dist" "$shared/another-time"; }
finish
