#!/usr/bin/env bash
# scripts/rebuild, from a clone, on releases made of the first build's
# files and of another_time's. Built again: the release as it was made,
# with a note of the user's beside it, which is named, and the same with
# its record claiming an older libc6-dev, which give the same bytes under
# the umask 0077, the second with a note of both versions (one rebuild for
# both); the .deb of another_time's release, built with --source-date-epoch
# and --only=amd64, changed by a byte, with an older libc6-dev and gzip in
# its record, which differs and says which of the two this machine's
# package source offers (a rebuild of that command, the options replayed,
# of the amd64 packages alone). With a stand-in for scripts/release, which
# builds nothing: the verdicts on sources with no commit, and without
# package lists, and the umask rebuild builds under. Built not at all: a
# wrong line in SHA256SUMS and a line for a file that the record does not
# list, refused; a record whose commit this repository has not got, or
# that names none, which cannot be checked; and wrong calls. And the
# record's Shaped-By, which the verdicts read.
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
# claim_libc NAME: the record of NAME claims the older libc6-dev;
# claim_gzip NAME, the older gzip.
claim_libc() {
    sed -i "s/^ libc6-dev (= [^)]*)/ libc6-dev (= $older)/" "$scratch/$1/$record"
}
claim_gzip() {
    sed -i "s/^ gzip (= [^)]*)/ gzip (= $older_gzip)/" "$scratch/$1/$record"
}

# An older libc6-dev than this machine's: the point release before it.
used=$(sed -n 's/^ libc6-dev (= \(.*\)),$/\1/p' "$first/build/dist/$record")
older=$used~1
if [[ $used =~ ^(.*)\+deb12u([0-9]+)$ ]]; then
    older=${BASH_REMATCH[1]}
    ((BASH_REMATCH[2] == 1)) || older+=+deb12u$((BASH_REMATCH[2] - 1))
fi
dpkg --compare-versions "$older" lt "$used" || fail "$older is not older than $used"
used_gzip=$(sed -n 's/^ gzip (= \(.*\)),$/\1/p' "$first/build/dist/$record")
older_gzip=$used_gzip~1

# apt's package lists as the verdicts read them, of this test's own: lists
# in which this machine's package source offers the older libc6-dev and no
# older gzip ($apt/offered.conf), or no lists at all ($apt/none.conf), as
# before the first apt-get update. (Under /tmp: a source's path has no
# blank.)
own_tmp_dir
apt=$tmp/apt
mkdir -p "$apt/source" "$apt/cache" "$apt/offered/lists" "$apt/none/lists"
echo "deb [trusted=yes] file:$apt/source bookworm main" >"$apt/sources.list"
for view in offered none; do
    printf '%s\n' "Dir::Etc::sourcelist \"$apt/sources.list\";" "Dir::Etc::sourceparts \"$apt/no-parts\";" \
        "Dir::State::lists \"$apt/$view/lists\";" "Dir::Cache \"$apt/cache\";" 'Dir::Cache::pkgcache "";' \
        'Dir::Cache::srcpkgcache "";' >"$apt/$view.conf"
done
printf '%s\n' "Package: libc6-dev" "Version: $older" "Architecture: $(dpkg --print-architecture)" \
    "Filename: pool/libc6-dev.deb" "Size: 1" "Description: the C library's headers" "" \
    >"$apt/offered/lists/${apt//\//_}_source_dists_bookworm_main_binary-$(dpkg --print-architecture)_Packages"
APT_CONFIG=$apt/offered.conf apt-cache madison libc6-dev | grep -qF " $older " ||
    fail "apt does not read the test's package list in $apt/offered/lists"

# checks NAME STATUS EXPECTED [OPTION...]: scripts/rebuild with these
# options on NAME (words: each a release) exits with STATUS and writes
# EXPECTED, and leaves nothing in its temporary directory. It runs under the
# umask $call_umask, with apt's lists of $apt_view.
call_umask=0022 apt_view=none
checks() {
    local names=$1 expected_status=$2 expected=$3 status=0
    shift 3
    mkdir -p "$scratch/rebuild-tmp"
    (cd "$scratch" && umask "$call_umask" &&
        TMPDIR=$scratch/rebuild-tmp APT_CONFIG=$apt/$apt_view.conf "$repository/scripts/rebuild" "$@" $names) \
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

# A file that SHA256SUMS lists, with its right checksum, and the record does
# not: sha256sum -c takes it, but no rebuild covers it.
release extra-line
printf 'not a package\n' >"$scratch/extra-line/hinded_${version}_i386.deb"
(cd "$scratch/extra-line" && sha256sum "hinded_${version}_i386.deb") >>"$scratch/extra-line/SHA256SUMS"
checks extra-line 3 "extra-line: refused: hinded_${version}_i386.deb, which SHA256SUMS lists, is not in the record\
 $record"

# Wrong calls.
usage="usage: rebuild [--sources=DIR] RELEASE_DIR..."
checks wrong-line/SHA256SUMS 2 "rebuild: wrong-line/SHA256SUMS is a file, not a release's directory: give the\
 directory that holds it
$usage"
checks wrong-line 2 "rebuild: --sources= names no directory
$usage" --sources=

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

# One rebuild for two releases of the same commit and command, under a
# umask that takes the group's and others' read bits away. A note of the
# user's beside the first is named and not checked.
release as-made
echo "Downloaded for the competition." >"$scratch/as-made/NOTES.txt"
release older-libc
claim_libc older-libc
sums_again older-libc
packages=$(cd "$first/build/dist" && LC_ALL=C ls | grep -vxc -e SHA256SUMS -e "$record")
call_umask=0077
checks "as-made older-libc" 0 "as-made: not part of the release, not checked: NOTES.txt (neither SHA256SUMS nor\
 the record lists it)
as-made: rebuilding commit $commit with scripts/release
as-made: the same bytes: each of the release's $packages packages, all that SHA256SUMS and the record list, is\
 the one rebuilt here
older-libc: the same bytes: each of the release's $packages packages, all that SHA256SUMS and the record list, is\
 the one rebuilt here
older-libc: note: libc6-dev is $older in the record and $used here; the difference changed none of these bytes"
call_umask=0022

# The .deb made otherwise, as by another libc6-dev or gzip: a byte in the
# middle changed, the record and SHA256SUMS made to match (changed-bytes).
# The record of changed-deb claims the older libc6-dev, which the package
# lists offer, and the older gzip, which they do not.
release changed-bytes "$shared/another-time"
package=$scratch/changed-bytes/$deb
middle=$(($(stat -c %s "$package") / 2))
byte=$(od -An -tu1 -j "$middle" -N1 "$package" | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$package" bs=1 seek="$middle" conv=notrunc status=none
cmp -s "$shared/another-time/$deb" "$package" && fail "$deb was not changed"
sed -i "s/^ [0-9a-f]* \([0-9]* $deb\)\$/ $(sha256sum <"$package" | cut -d' ' -f1) \1/" "$scratch/changed-bytes/$record"
sums_again changed-bytes
release changed-deb "$scratch/changed-bytes"
claim_libc changed-deb
claim_gzip changed-deb
sums_again changed-deb
other_command=$(field "$shared/another-time/$record" Build-Command)
[[ $other_command == "scripts/release --source-date-epoch="*" --only=amd64" ]] ||
    fail "another_time's release was built with $other_command"
# versions_differ NAME: what the verdict on NAME says of the two versions
# that changed-deb claims.
versions_differ() {
    echo "$1: gzip is $older_gzip in the record and $used_gzip here; it shapes $deb, hinded_${version}_amd64.tar.gz,\
 of which $deb differs
$1: libc6-dev is $older in the record and $used here; it shapes $deb, hinded_${version}_amd64.tar.gz, of\
 which $deb differs"
}
chroot_line="to build it with the record's versions, in a fresh Debian 12 chroot, see \"Rebuilding with the\
 recorded versions\" in RELEASING.md"
apt_view=offered
checks changed-deb 1 "changed-deb: rebuilding commit $commit with $other_command
changed-deb: differs: $deb
$(versions_differ changed-deb)
changed-deb: gzip $older_gzip, the record's, is not offered by this machine's package source: look for it in\
 Debian's snapshot archive
changed-deb: libc6-dev $older, the record's, is still offered by this machine's package source (apt-cache\
 madison libc6-dev)
changed-deb: $chroot_line"
apt_view=none

# A stand-in for scripts/release, as sources without git and as a commit of
# the repository that rebuild lies in: under the umask 0022 it leaves
# another_time's release in build/dist, as that release's own build did,
# and under any other it fails, saying so. So the verdicts after a rebuild
# are checked in no time, and so is the umask that rebuild sets for a
# commit whose scripts/release sets none.
stand_in=$scratch/stand-in
mkdir -p "$stand_in/scripts"
cat >"$stand_in/scripts/release" <<EOF
#!/bin/sh
[ "\$(umask)" = 0022 ] || { echo "scripts/release under the umask \$(umask)"; exit 1; }
mkdir -p build && cp -R '$shared/another-time' build/dist
EOF
chmod 0755 "$stand_in/scripts/release"
git -C "$scratch" -c init.defaultBranch=main init -q stand-in-commit
cp -R "$stand_in/scripts" "$scratch/stand-in-commit/"
git -C "$scratch/stand-in-commit" add -A
git -C "$scratch/stand-in-commit" -c user.name=Tester -c user.email=tester@example.org commit -q -m "A stand-in"
git -C "$repository" fetch -q "$scratch/stand-in-commit" main:stand-in
stand_in_commit=$(git -C "$repository" rev-parse stand-in)

# Sources with no commit, whose rebuild differs with every tool at the
# record's version: the verdict speaks of the sources.
release from-sources "$scratch/changed-bytes"
sed -i "s/^Git-Commit: .*/Git-Commit: none, sources that were no git checkout/" "$scratch/from-sources/$record"
sums_again from-sources
sources=$(cd "$stand_in" && pwd -P)
checks from-sources 1 "from-sources: rebuilding the sources in $sources,\
 SOURCE_DATE_EPOCH=$(field "$shared/another-time/$record" Source-Date-Epoch), with $other_command
from-sources: differs: $deb
from-sources: every tool has the record's version here, so these files are not what the sources in $sources\
 build with them" --sources="$stand_in"

# The commit's scripts/release runs under the umask 0022, though rebuild is
# called under 0077; and apt has no package lists.
release no-lists "$scratch/changed-deb"
sed -i "s/^Git-Commit: .*/Git-Commit: $stand_in_commit/" "$scratch/no-lists/$record"
sums_again no-lists
call_umask=0077
checks no-lists 1 "no-lists: rebuilding commit $stand_in_commit with $other_command
no-lists: differs: $deb
$(versions_differ no-lists)
no-lists: apt has no package lists here (apt-get update fetches them), so whether this machine's package\
 source still offers the record's versions is not known
no-lists: $chroot_line"
call_umask=0022
finish
