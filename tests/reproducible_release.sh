#!/usr/bin/env bash
# Builds the release twice from copies of the source tree, as two different
# builders would, and requires the same bytes in every file of build/dist:
# the copies lie in different directories and have different file times, and
# the builds run at different times, with umask 022 and 002, different time
# zones and languages, and, when this runs as root, the second as an
# ordinary user. Then checks the checksums and has lintian look at both
# Debian packages. The scratch directory is removed when every check passes
# and kept for a look when one fails.
#
# reproducible_release.sh SOURCE_DIR LINTIAN SCRATCH_DIR
set -euo pipefail
source=$1 lintian=$2 scratch=$3
source "$(dirname "$0")/checks.sh"

# The sources as they are now, committed or not: in a git checkout the files
# git tracks, and the history, from which scripts/release takes the commit's
# time; otherwise everything but the build trees.
copy() {
    mkdir -p "$1"
    if [[ -d $source/.git ]]; then
        cp -a "$source/.git" "$1/.git"
        git -C "$source" ls-files -z | tar -C "$source" --null -T - -cf - | tar -C "$1" -xf -
    else
        tar -C "$source" --exclude=./build -cf - . | tar -C "$1" -xf -
    fi
}
# Without the history, both builds are given the time of the sources.
if [[ ! -d $source/.git && -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(date -r "$source/CMakeLists.txt" +%s)
    export SOURCE_DATE_EPOCH
fi
copy "$scratch/first"
copy "$scratch/second-builder"
find "$scratch/second-builder" -exec touch -h -d '2001-02-03 04:05:06' {} +

# build DIR USER UMASK TZ LANG: scripts/release in DIR, as USER (or as
# whoever runs this when USER is empty), its output in DIR.log; fails, with
# the log shown, when the release does.
build() {
    local dir=$1 user=$2 mask=$3 zone=$4 language=$5
    local as=()
    [[ -n $user ]] && as=(runuser -u "$user" --)
    (umask "$mask" && "${as[@]}" env -u LC_ALL HOME="$dir" TZ="$zone" LANG="$language" "$dir/scripts/release") \
        >"$dir.log" 2>&1 || { cat "$dir.log" >&2; fail "scripts/release in $dir"; return 1; }
}

second_user=
if ((EUID == 0)) && runuser -u nobody -- test -x "$scratch"; then
    second_user=nobody
    chown -R nobody: "$scratch/second-builder"
fi
# The first build runs while the second starts two seconds later, so that
# the clock differs in every step of the two.
build "$scratch/first" "" 022 UTC C &
first=$!
sleep 2
build "$scratch/second-builder" "$second_user" 002 NZST-12NZDT C.UTF-8 || true
wait "$first" || failed=1
((failed)) && exit 1
[[ -z $second_user ]] && echo "note: both builds ran as $(id -un); run this as root to build as another user too"

one=$scratch/first/build/dist
two=$scratch/second-builder/build/dist
expected='SHA256SUMS
hinded-1.0.0-win64.zip
hinded_1.0.0_amd64.deb
hinded_1.0.0_amd64.tar.gz
hinded_1.0.0_arm64.deb
hinded_1.0.0_arm64.tar.gz'
[[ $(LC_ALL=C ls "$one") == "$expected" ]] || fail "the files in build/dist:"$'\n'"$(ls "$one")"
[[ $(LC_ALL=C ls "$two") == "$expected" ]] || fail "the files in the second build/dist:"$'\n'"$(ls "$two")"

for file in $expected; do
    if ! cmp --quiet "$one/$file" "$two/$file"; then
        fail "$file differs between the two builds, first at $(cmp "$one/$file" "$two/$file" 2>&1 | sed 's/.* differ: //')"
        if command -v diffoscope >/dev/null; then
            diffoscope "$one/$file" "$two/$file" | head -n 60 >&2 || true
        fi
    fi
done

(cd "$one" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"

for package in "$one"/*.deb; do
    lintian_clean "$package"
done
finish
