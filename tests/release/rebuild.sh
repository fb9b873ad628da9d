#!/usr/bin/env bash
# scripts/rebuild, from a clone, on releases made of the first build's
# files and of another_time's: the release as it was made, and the same with its record claiming
# an older libc6-dev, which give the same bytes, the second with a note of
# both versions (one rebuild for both); the .deb of another_time's release,
# built with --source-date-epoch and --only=amd64, changed by a byte, with
# that older libc6-dev in its record, which differs (a rebuild of that
# command, the options replayed, of the amd64 packages alone); a wrong line
# in SHA256SUMS, refused; and a record whose commit
# this repository has not got, or that names none, which cannot be checked.
# The last three build nothing. And the record's Shaped-By, which the
# verdicts read.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
own_namespaces "$@"
start_part

version=$(release_version) commit=$(git -C "$origin" rev-parse HEAD)
deb=hinded_${version}_amd64.deb record=hinded_$version.buildinfo
repository=$scratch/repository
clone "$repository"

# release NAME [DIST]: a copy of the first build's release, or of the one in
# DIST, in the scratch directory, as a user downloads it.
release() {
    cp -R "${2:-$first/build/dist}" "$scratch/$1"
}
# sums_again NAME: SHA256SUMS made again over the files of NAME, as the
# release's maker would have.
sums_again() {
    local sums
    sums=$(cd "$scratch/$1" && LC_ALL=C ls | grep -vx SHA256SUMS | xargs sha256sum --)
    printf '%s\n' "$sums" >"$scratch/$1/SHA256SUMS"
}
# claim_libc NAME: the record of NAME claims the older libc6-dev.
claim_libc() {
    sed -i "s/^ libc6-dev (= [^)]*)/ libc6-dev (= $older)/" "$scratch/$1/$record"
}

# An older libc6-dev than this machine's: the point release before it.
used=$(sed -n 's/^ libc6-dev (= \(.*\)),$/\1/p' "$first/build/dist/$record")
older=$used~1
if [[ $used =~ ^(.*)\+deb12u([0-9]+)$ ]]; then
    older=${BASH_REMATCH[1]}
    ((BASH_REMATCH[2] == 1)) || older+=+deb12u$((BASH_REMATCH[2] - 1))
fi
dpkg --compare-versions "$older" lt "$used" || fail "$older is not older than $used"

# checks NAME STATUS EXPECTED [OPTION...]: scripts/rebuild with these
# options on NAME (words: each a release) exits with STATUS and writes
# EXPECTED, and leaves nothing in its temporary directory.
checks() {
    local names=$1 expected_status=$2 expected=$3 status=0
    shift 3
    mkdir -p "$scratch/rebuild-tmp"
    (cd "$scratch" && TMPDIR=$scratch/rebuild-tmp "$repository/scripts/rebuild" "$@" $names) \
        >"$scratch/out" 2>&1 || status=$?
    if [[ $status != "$expected_status" || $(cat "$scratch/out") != "$expected" ]]; then
        fail "scripts/rebuild ${*:+$* }$names exited with $status, not $expected_status, and wrote:" \
             $'\n'"$(cat "$scratch/out")"$'\n'"not:"$'\n'"$expected"
    fi
    [[ -z $(ls -A "$scratch/rebuild-tmp") ]] ||
        fail "scripts/rebuild $names left in its temporary directory: $(ls -A "$scratch/rebuild-tmp")"
}

# The record's Shaped-By, which the verdicts read: every package is shaped
# by CMake and its build's toolchain; a .deb and a .tar.gz by gzip and tar
# too, a .deb by dpkg and zlib as well, and the zip by zip.
gcc=$(dpkg-query -W -f='${Depends}' g++ | grep -o 'g++-[0-9]*' | head -n 1)
gcc=${gcc#g++-}
expected=
for file in $(cd "$first/build/dist" && LC_ALL=C ls | grep -vx -e SHA256SUMS -e "$record"); do
    case $file in
        *_amd64.*) packages="binutils-x86-64-linux-gnu g++-$gcc gcc-$gcc libc6-dev libgcc-$gcc-dev libstdc++-$gcc-dev" ;;
        *_arm64.*) packages="binutils-aarch64-linux-gnu g++-$gcc-aarch64-linux-gnu gcc-$gcc-aarch64-linux-gnu
                             libc6-dev-arm64-cross libgcc-$gcc-dev-arm64-cross libstdc++-$gcc-dev-arm64-cross" ;;
        *_arm*) packages="binutils-arm-linux-gnueabi g++-$gcc-arm-linux-gnueabi gcc-$gcc-arm-linux-gnueabi
                          libc6-dev-armel-cross libgcc-$gcc-dev-armel-cross libstdc++-$gcc-dev-armel-cross" ;;
        *.zip) packages="binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                         mingw-w64-x86-64-dev zip" ;;
    esac
    packages+=" cmake cmake-data"
    [[ $file == *.zip ]] || packages+=" gzip tar"
    [[ $file != *.deb ]] || packages+=" dpkg zlib1g"
    expected+="$file: $(tr -s ' \n' '\n\n' <<<"$packages" | grep . | LC_ALL=C sort | paste -sd, | sed 's/,/, /g')"$'\n'
done
shaped_by=$(sed -n '/^Shaped-By:$/,/^[^ ]/s/^ //p' "$first/build/dist/$record")
[[ $shaped_by$'\n' == "$expected" ]] ||
    fail "the record's Shaped-By:"$'\n'"$shaped_by"$'\n'"not:"$'\n'"$expected"

# The refusals first: they build nothing, so say nothing of a rebuild.
release wrong-line
# The first digit of the .deb's checksum, another.
awk -v deb="$deb" '$2 == deb { $0 = (/^0/ ? "1" : "0") substr($0, 2) } 1' "$first/build/dist/SHA256SUMS" \
    >"$scratch/wrong-line/SHA256SUMS"
cmp -s "$first/build/dist/SHA256SUMS" "$scratch/wrong-line/SHA256SUMS" && fail "SHA256SUMS was not changed"
checks wrong-line 3 "wrong-line: refused: $deb is not the file SHA256SUMS lists: its SHA-256 differs"

release not-here
elsewhere=$(git -C "$origin" cat-file commit HEAD | sed 's/^The sources under test$/Another commit/' |
            git hash-object -t commit --stdin)
sed -i "s/^Git-Commit: .*/Git-Commit: $elsewhere/" "$scratch/not-here/$record"
sums_again not-here
checks not-here 4 "not-here: cannot check: commit $elsewhere, which the record names, is not in this repository\
 ($(cd "$repository" && pwd -P)): run rebuild from a clone that has it"

release no-commit
sed -i "s/^Git-Commit: .*/Git-Commit: none, sources that were no git checkout/" "$scratch/no-commit/$record"
sums_again no-commit
checks no-commit 4 "no-commit: cannot check: the record says Git-Commit: none, sources that were no git checkout,\
 and no sources were given (--sources=DIR)"

# One rebuild for two releases of the same commit and command.
release as-made
release older-libc
claim_libc older-libc
sums_again older-libc
checks "as-made older-libc" 0 "as-made: rebuilding commit $commit with scripts/release
as-made: the same bytes: every package of the release is the one rebuilt here
older-libc: the same bytes: every package of the release is the one rebuilt here
older-libc: note: libc6-dev is $older in the record and $used here; the difference changed none of these bytes"

# The .deb made otherwise, as by another libc6-dev: a byte in the middle
# changed, the record and SHA256SUMS made to match.
release changed-deb "$shared/another-time"
claim_libc changed-deb
package=$scratch/changed-deb/$deb
middle=$(($(stat -c %s "$package") / 2))
byte=$(od -An -tu1 -j "$middle" -N1 "$package" | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$package" bs=1 seek="$middle" conv=notrunc status=none
cmp -s "$shared/another-time/$deb" "$package" && fail "$deb was not changed"
sed -i "s/^ [0-9a-f]* \([0-9]* $deb\)\$/ $(sha256sum <"$package" | cut -d' ' -f1) \1/" "$scratch/changed-deb/$record"
sums_again changed-deb
other_command=$(field "$shared/another-time/$record" Build-Command)
[[ $other_command == "scripts/release --source-date-epoch="*" --only=amd64" ]] ||
    fail "another_time's release was built with $other_command"
checks changed-deb 1 "changed-deb: rebuilding commit $commit with $other_command
changed-deb: differs: $deb
changed-deb: libc6-dev is $older in the record and $used here; it shapes $deb, hinded_${version}_amd64.tar.gz, of\
 which $deb differs
changed-deb: to build it with the record's versions, in a fresh Debian 12 chroot, see \"Rebuilding with the\
 recorded versions\" in RELEASING.md"
finish
