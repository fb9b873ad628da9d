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
# package lists, and the umask rebuild builds under; git's variables of
# another repository, which steer nothing and leave it as it was; the
# record's own fields changed, each named; a record that lists fewer
# packages than its Build-Command builds, and one that lists more; and
# SIGINT to the process group of a rebuild under way, and SIGTERM. Built
# not at all: a wrong line in SHA256SUMS and a line for a file that the
# record does not list, a package that is a symbolic link, and a line
# written twice, refused; a record whose commit this repository has not
# got, or that names none, or no folder for the rebuild (a TMPDIR that
# does not exist, or that the user cannot write), or a clone of another
# user's, which cannot be checked; a file name with a line break beside a
# release; and wrong calls. And the record's Shaped-By, which the verdicts
# read.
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
# claim_sources NAME: the record of NAME claims an older libxlsxwriter,
# which this test's lists of source packages offer and this machine's do
# not, and an older zlib, which none offers, as the environment that
# scripts/release gave its build says too.
claim_sources() {
    sed -i -e "s/^Built-Using: .*/Built-Using: libxlsxwriter (= $older_xlsxwriter), zlib (= $older_zlib)/" \
        -e "s/^ HINDED_ZLIB_VERSION=.*/ HINDED_ZLIB_VERSION=\"$older_zlib\"/" "$scratch/$1/$record"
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
used_xlsxwriter=$(sed -n 's/^Built-Using: libxlsxwriter (= \([^)]*\)).*/\1/p' "$first/build/dist/$record")
used_zlib=$(sed -n 's/^Built-Using: .*zlib (= \([^)]*\))$/\1/p' "$first/build/dist/$record")
older_xlsxwriter=$used_xlsxwriter~1 older_zlib=$used_zlib~1
[[ -n $used_xlsxwriter && -n $used_zlib ]] || fail "the record's Built-Using: $(field "$first/build/dist/$record" Built-Using)"

# apt's package lists as the verdicts read them, of this test's own: lists
# in which this machine's package source offers the older libc6-dev and no
# older gzip, and among its source packages the older libxlsxwriter
# ($apt/offered.conf), or no lists at all ($apt/none.conf), as before the
# first apt-get update. (Under /tmp: a source's path has no blank.)
own_tmp_dir
apt=$tmp/apt
mkdir -p "$apt/source" "$apt/cache" "$apt/offered/lists" "$apt/none/lists"
printf '%s\n' "deb [trusted=yes] file:$apt/source bookworm main" "deb-src [trusted=yes] file:$apt/source bookworm main" \
    >"$apt/sources.list"
for view in offered none; do
    printf '%s\n' "Dir::Etc::sourcelist \"$apt/sources.list\";" "Dir::Etc::sourceparts \"$apt/no-parts\";" \
        "Dir::State::lists \"$apt/$view/lists\";" "Dir::Cache \"$apt/cache\";" 'Dir::Cache::pkgcache "";' \
        'Dir::Cache::srcpkgcache "";' >"$apt/$view.conf"
done
printf '%s\n' "Package: libc6-dev" "Version: $older" "Architecture: $(dpkg --print-architecture)" \
    "Filename: pool/libc6-dev.deb" "Size: 1" "Description: the C library's headers" "" \
    >"$apt/offered/lists/${apt//\//_}_source_dists_bookworm_main_binary-$(dpkg --print-architecture)_Packages"
printf '%s\n' "Package: libxlsxwriter" "Binary: libxlsxwriter-dev" "Version: $older_xlsxwriter" "Architecture: any" \
    "Directory: pool" "Files:" " d41d8cd98f00b204e9800998ecf8427e 0 libxlsxwriter_$older_xlsxwriter.dsc" "" \
    >"$apt/offered/lists/${apt//\//_}_source_dists_bookworm_main_source_Sources"
APT_CONFIG=$apt/offered.conf apt-cache madison libc6-dev | grep -qF " $older " ||
    fail "apt does not read the test's package list in $apt/offered/lists"
APT_CONFIG=$apt/offered.conf apt-cache madison libxlsxwriter | grep -qF " $older_xlsxwriter " ||
    fail "apt does not read the test's list of source packages in $apt/offered/lists"

# checks NAME STATUS EXPECTED [OPTION...]: scripts/rebuild with these
# options on NAME (words: each a release) exits with STATUS and writes
# EXPECTED, and leaves nothing in its temporary directory. It runs under the
# umask $call_umask, with apt's lists of $apt_view, in the directory
# $call_dir, as the scripts/rebuild of the clone $rebuilder, with the
# variables of the array $rebuild_env besides, as the command of the array
# $run_as.
call_umask=0022 apt_view=none call_dir=$scratch rebuilder=$repository rebuild_env=() run_as=()
checks() {
    local names=$1 expected_status=$2 expected=$3 status=0
    shift 3
    mkdir -p "$scratch/rebuild-tmp"
    (cd "$call_dir" && umask "$call_umask" &&
        exec env TMPDIR="$scratch/rebuild-tmp" APT_CONFIG="$apt/$apt_view.conf" "${rebuild_env[@]}" \
            "${run_as[@]}" "$rebuilder/scripts/rebuild" "$@" $names) >"$scratch/out" 2>&1 || status=$?
    if [[ $status != "$expected_status" || $(cat "$scratch/out") != "$expected" ]]; then
        fail "scripts/rebuild ${*:+$* }$names exited with $status, not $expected_status, and wrote:" \
             $'\n'"$(cat "$scratch/out")"$'\n'"not:"$'\n'"$expected"
    fi
    [[ -z $(ls -A "$scratch/rebuild-tmp") ]] ||
        fail "scripts/rebuild $names left in its temporary directory: $(ls -A "$scratch/rebuild-tmp")"
}

# The record's Shaped-By, which the verdicts read: every package is shaped
# by CMake and its build's toolchain, C compiler and Debian's libz.a
# (zlib1g-dev, for amd64) included; a .deb and a .tar.gz by gzip and tar
# too, a .deb by dpkg and zlib as well, and the zip by zip; and every
# package by the source packages libxlsxwriter and zlib.
gcc=$(dpkg-query -W -f='${Depends}' g++ | grep -o 'g++-[0-9]*' | head -n 1)
gcc=${gcc#g++-}
expected=
for file in $(cd "$first/build/dist" && LC_ALL=C ls | grep -vx -e SHA256SUMS -e "$record"); do
    case $file in
        *_amd64.*) packages="binutils-x86-64-linux-gnu g++-$gcc gcc-$gcc cpp-$gcc libc6-dev libgcc-$gcc-dev
                             libstdc++-$gcc-dev zlib1g-dev" ;;
        *_arm64.*) packages="binutils-aarch64-linux-gnu g++-$gcc-aarch64-linux-gnu gcc-$gcc-aarch64-linux-gnu
                             cpp-$gcc-aarch64-linux-gnu libc6-dev-arm64-cross libgcc-$gcc-dev-arm64-cross
                             libstdc++-$gcc-dev-arm64-cross" ;;
        *_arm*) packages="binutils-arm-linux-gnueabi g++-$gcc-arm-linux-gnueabi gcc-$gcc-arm-linux-gnueabi
                          cpp-$gcc-arm-linux-gnueabi libc6-dev-armel-cross libgcc-$gcc-dev-armel-cross
                          libstdc++-$gcc-dev-armel-cross" ;;
        *.zip) packages="binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                         mingw-w64-x86-64-dev zip" ;;
    esac
    packages+=" cmake cmake-data"
    [[ $file == *.zip ]] || packages+=" gzip tar"
    [[ $file != *.deb ]] || packages+=" dpkg zlib1g"
    expected+="$file: $(tr -s ' \n' '\n\n' <<<"$packages" | grep . | LC_ALL=C sort | paste -sd, | sed 's/,/, /g')"
    expected+=", src:libxlsxwriter, src:zlib"$'\n'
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

# A package that is a symbolic link to an identical copy, absolute or
# relative: sha256sum -c follows it, wherever it points.
mkdir -p "$scratch/copies"
cp "$first/build/dist/$deb" "$scratch/copies/"
release link-absolute
ln -sf "$scratch/copies/$deb" "$scratch/link-absolute/$deb"
release link-relative
ln -sf "../copies/$deb" "$scratch/link-relative/$deb"
checks "link-absolute link-relative" 3 "link-absolute: refused: $deb is a symbolic link, not a file
link-relative: refused: $deb is a symbolic link, not a file"

# A line of the record's Checksums-Sha256, and one of SHA256SUMS, written
# twice: no release lists a package so, and the count would not be the
# release's.
release twice-in-record
sed -i "/^ [0-9a-f]* [0-9]* $deb\$/p" "$scratch/twice-in-record/$record"
sums_again twice-in-record
release twice-in-sums
grep " $deb\$" "$first/build/dist/SHA256SUMS" >>"$scratch/twice-in-sums/SHA256SUMS"
checks "twice-in-record twice-in-sums" 3 "twice-in-record: refused: the record $record lists $deb more than once
twice-in-sums: refused: SHA256SUMS lists $deb more than once"

# A file beside a release whose name has a line break: one file, named as
# bash quotes it.
release odd-name
elsewhere=$(git -C "$origin" cat-file commit HEAD | sed 's/^The sources under test$/Another commit/' |
            git hash-object -t commit --stdin)
sed -i "s/^Git-Commit: .*/Git-Commit: $elsewhere/" "$scratch/odd-name/$record"
sums_again odd-name
printf 'A note.\n' >"$scratch/odd-name/two"$'\n'"lines.txt"
checks odd-name 4 "odd-name: not part of the release, not checked: \$'two\\nlines.txt' (neither SHA256SUMS nor the\
 record lists it)
odd-name: cannot check: commit $elsewhere, which the record names, is not in this repository\
 ($(cd "$repository" && pwd -P)): run rebuild from a clone that has it"

# No folder for the rebuild, as with a TMPDIR that does not exist: a
# failure of the check's own, in the system's words, and the directories
# after it are checked still.
release as-given
missing_tmp=$scratch/no-such-folder
if words=$(mktemp -d "$missing_tmp/hinded-rebuild.XXXXXXXX" 2>&1); then
    fail "mktemp made a folder in $missing_tmp, which does not exist"
fi
rebuild_env=(TMPDIR="$missing_tmp")
checks "as-given wrong-line" 4 "as-given: cannot check: no folder for the rebuild: $words
wrong-line: refused: $deb is not the file SHA256SUMS lists: its SHA-256 differs"
rebuild_env=()

# As another user (nobody's uid, as a verifier who is not root): from a
# clone that root owns, which git refuses for its "dubious ownership" (git's
# words, and no safe.directory added), and from a clone of that user's own
# with a TMPDIR that user cannot write. Under $tmp, which every user can
# reach; with a home of that user's own and no system-wide git
# configuration, so that none says which repositories are safe.
if ((EUID != 0)); then
    not_tried "another user's clone, and a TMPDIR that cannot be written" "it needs root"
elif ! refusal=$(setpriv --reuid=65534 --regid=65534 --clear-groups true 2>&1); then
    not_tried "another user's clone, and a TMPDIR that cannot be written" "setpriv: $refusal"
else
    chmod 0755 "$tmp"
    nobody=$tmp/nobody
    mkdir -p "$nobody/home" "$nobody/locked"
    chown 65534:65534 "$nobody/home"
    chmod 0555 "$nobody/locked"
    (umask 0022 && git clone -q "$repository" "$nobody/theirs" && cp -R "$first/build/dist" "$nobody/release")
    cp -a "$nobody/theirs" "$nobody/ours"
    chown -R 65534:65534 "$nobody/ours"
    as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    call_dir=$nobody run_as=("${as_nobody[@]}") rebuild_env=(HOME="$nobody/home" GIT_CONFIG_NOSYSTEM=1)
    rebuilder=$nobody/theirs
    checks release 4 "release: cannot check: git refuses $nobody/theirs, where rebuild lies: detected dubious\
 ownership in repository at '$nobody/theirs'"
    if words=$("${as_nobody[@]}" mktemp -d "$nobody/locked/hinded-rebuild.XXXXXXXX" 2>&1); then
        fail "nobody made a folder in $nobody/locked: $words"
    fi
    rebuilder=$nobody/ours rebuild_env+=(TMPDIR="$nobody/locked")
    checks release 4 "release: cannot check: no folder for the rebuild: $words"
    call_dir=$scratch run_as=() rebuild_env=() rebuilder=$repository
fi

# Wrong calls.
usage="usage: rebuild [--sources=DIR] RELEASE_DIR..."
checks wrong-line/SHA256SUMS 2 "rebuild: wrong-line/SHA256SUMS is a file, not a release's directory: give the\
 directory that holds it
$usage"
checks wrong-line 2 "rebuild: --sources= names no directory
$usage" --sources=

release not-here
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
# lists offer, and the older gzip, which they do not, and the older
# sources: its rebuild asks for the older zlib, which this machine's
# package source does not offer, and builds again with its own; the
# sources' lists are those of the rebuild's own fetch.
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
claim_sources changed-deb
sums_again changed-deb
other_command=$(field "$shared/another-time/$record" Build-Command)
[[ $other_command == "scripts/release --source-date-epoch="*" --only=amd64" ]] ||
    fail "another_time's release was built with $other_command"
# versions_differ NAME [zlib]: what the verdict on NAME says of the versions
# that changed-deb claims, the zlib among them where it was not built.
versions_differ() {
    local amd64="$deb, hinded_${version}_amd64.tar.gz, of which $deb differs"
    echo "$1: gzip is $older_gzip in the record and $used_gzip here; it shapes $amd64
$1: libc6-dev is $older in the record and $used here; it shapes $amd64
$1: the source package libxlsxwriter is $older_xlsxwriter in the record and $used_xlsxwriter here; it shapes $amd64"
    [[ -z ${2-} ]] || echo "$1: the source package zlib is $older_zlib in the record and $used_zlib here; it shapes $amd64"
}
# not_offered NAME PACKAGE VERSION: the line of the verdict on NAME for a
# recorded version that the package source does not offer.
not_offered() {
    echo "$1: $2 $3, the record's, is not offered by this machine's package source: look for it in Debian's\
 snapshot archive"
}
chroot_line="to build it with the record's versions, in a fresh Debian 12 chroot, see \"Rebuilding with the\
 recorded versions\" in RELEASING.md"
apt_view=offered
checks changed-deb 1 "changed-deb: rebuilding commit $commit with $other_command
changed-deb: the source package zlib $older_zlib, the record's, is not offered by this machine's package source:\
 rebuilding with this machine's own
changed-deb: differs: $deb
changed-deb: the record's Environment is not the rebuilt record's; the verdict is on the packages alone
$(versions_differ changed-deb zlib)
$(not_offered changed-deb gzip "$older_gzip")
changed-deb: libc6-dev $older, the record's, is still offered by this machine's package source (apt-cache\
 madison libc6-dev)
$(not_offered changed-deb "the source package libxlsxwriter" "$older_xlsxwriter")
$(not_offered changed-deb "the source package zlib" "$older_zlib")
changed-deb: $chroot_line"
apt_view=none

# A stand-in for scripts/release, as sources without git and as a commit of
# the repository that rebuild lies in: under the umask 0022 it leaves
# another_time's release in build/dist, as that release's own build did,
# its record naming the commit built and the zlib asked for (as
# scripts/release's does), and under
# any other umask it fails, saying so. So the verdicts after a rebuild are
# checked in no time, and so is the umask that rebuild sets for a commit
# whose scripts/release sets none.
#
# copying_stand_in DIST: the text of such a stand-in, which leaves DIST.
copying_stand_in() {
    cat <<EOF
#!/bin/sh
[ "\$(umask)" = 0022 ] || { echo "scripts/release under the umask \$(umask)"; exit 1; }
mkdir -p build && cp -R '$1' build/dist || exit 1
commit='none, sources that were no git checkout'
[ "\$(git rev-parse --show-toplevel 2>/dev/null)" != "\$(pwd -P)" ] || commit=\$(git rev-parse HEAD)
sed -i "s/^Git-Commit: .*/Git-Commit: \$commit/" build/dist/*.buildinfo
[ -z "\$HINDED_ZLIB_VERSION" ] || sed -i -e "s/zlib (= [^)]*)\$/zlib (= \$HINDED_ZLIB_VERSION)/" \\
    -e "s/^ HINDED_ZLIB_VERSION=.*/ HINDED_ZLIB_VERSION=\\"\$HINDED_ZLIB_VERSION\\"/" build/dist/*.buildinfo
EOF
}
# stand_in_commit BRANCH TEXT: a commit of the repository on BRANCH whose
# scripts/release is TEXT (and nothing else), its id in $made_commit.
stand_in_commit() {
    local sources=$scratch/$1-commit
    rm -rf "$sources"
    mkdir -p "$sources/scripts"
    printf '%s\n' "$2" >"$sources/scripts/release"
    chmod 0755 "$sources/scripts/release"
    git -C "$sources" -c init.defaultBranch=main init -q
    git -C "$sources" add -A
    git -C "$sources" -c user.name=Tester -c user.email=tester@example.org commit -q -m "A stand-in"
    git -C "$repository" fetch -q "$sources" "main:$1"
    made_commit=$(git -C "$repository" rev-parse "$1")
}
stand_in=$scratch/stand-in
mkdir -p "$stand_in/scripts"
copying_stand_in "$shared/another-time" >"$stand_in/scripts/release"
chmod 0755 "$stand_in/scripts/release"
stand_in_commit stand-in "$(copying_stand_in "$shared/another-time")"
stand_in_commit=$made_commit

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
# called under 0077; and apt has no package lists, nor lists of source
# packages (the stand-in fetches none). The stand-in builds the older zlib
# it is asked for, which is then not named.
release no-lists "$scratch/changed-deb"
sed -i "s/^Git-Commit: .*/Git-Commit: $stand_in_commit/" "$scratch/no-lists/$record"
sums_again no-lists
call_umask=0077
checks no-lists 1 "no-lists: rebuilding commit $stand_in_commit with $other_command
no-lists: differs: $deb
$(versions_differ no-lists)
no-lists: apt has no package lists here (apt-get update fetches them), so whether this machine's package\
 source still offers the record's versions is not known
no-lists: apt has no lists of source packages here (the rebuild fetched none), so whether this machine's\
 package source still offers the record's source versions is not known
no-lists: $chroot_line"
call_umask=0022

# Older sources alone, with apt's lists that offer the older libxlsxwriter:
# the stand-in builds the record's zlib, and the commit's libxlsxwriter.
release older-sources "$scratch/changed-bytes"
sed -i "s/^Git-Commit: .*/Git-Commit: $stand_in_commit/" "$scratch/older-sources/$record"
claim_sources older-sources
sums_again older-sources
apt_view=offered
checks older-sources 1 "older-sources: rebuilding commit $stand_in_commit with $other_command
older-sources: differs: $deb
older-sources: the source package libxlsxwriter is $older_xlsxwriter in the record and $used_xlsxwriter here; it\
 shapes $deb, hinded_${version}_amd64.tar.gz, of which $deb differs
older-sources: the source package libxlsxwriter $older_xlsxwriter, the record's, is still offered by this\
 machine's package source (apt-cache madison libxlsxwriter)
older-sources: $chroot_line"
apt_view=none

# A release of the stand-in's commit, as another_time's release: the same
# bytes, with no rebuild of the sources.
# of_stand_in NAME COMMIT: another_time's release as NAME, its record naming
# COMMIT.
of_stand_in() {
    release "$1" "$shared/another-time"
    sed -i "s/^Git-Commit: .*/Git-Commit: $2/" "$scratch/$1/$record"
    sums_again "$1"
}
amd64_packages=$(cd "$shared/another-time" && LC_ALL=C ls | grep -vxc -e SHA256SUMS -e "$record")
same_line="the same bytes: each of the release's $amd64_packages packages, all that SHA256SUMS and the record list, is\
 the one rebuilt here"

# git's variables of another repository in the environment, as inside
# git's hooks: they steer none of rebuild's git commands, and that
# repository's HEAD, index and work tree (with a file of its own, which no
# checkout there would refuse to pass over) are as they were.
other=$scratch/other
git clone -q "$repository" "$other"
echo "A note of its own." >"$other/NOTES.txt"
# state REPOSITORY: its HEAD, its index and every file of its work tree.
state() {
    git -C "$1" symbolic-ref HEAD
    git -C "$1" rev-parse HEAD
    sha256sum <"$1/.git/index"
    (cd "$1" && find . -path ./.git -prune -o -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum --)
}
before=$(state "$other")
of_stand_in steered "$stand_in_commit"
# GIT_DIR alone, as in a hook, and with the others that name a
# repository's parts.
for variables in alone all; do
    rebuild_env=(GIT_DIR="$other/.git")
    [[ $variables == alone ]] || rebuild_env+=(GIT_WORK_TREE="$other" GIT_INDEX_FILE="$other/.git/index"
                                               GIT_OBJECT_DIRECTORY="$other/.git/objects" GIT_COMMON_DIR="$other/.git")
    checks steered 0 "steered: rebuilding commit $stand_in_commit with $other_command
steered: $same_line"
    [[ $(state "$other") == "$before" ]] ||
        fail "scripts/rebuild with ${rebuild_env[*]} changed that repository:"$'\n'"$(state "$other")"$'\n'"not:" \
             $'\n'"$before"
done
rebuild_env=()

# The record's own fields, changed (SHA256SUMS made again): each is named,
# and the verdict is the packages'.
of_stand_in own-fields "$stand_in_commit"
other_epoch=$(field "$shared/another-time/$record" Source-Date-Epoch)
sed -i -e "s/^Version: .*/Version: 9.9.9/" -e "s/^Source-Date-Epoch: .*/Source-Date-Epoch: $((other_epoch + 1))/" \
    -e 's/^ TZ="UTC"$/ TZ="Europe\/Tallinn"/' "$scratch/own-fields/$record"
sums_again own-fields
checks own-fields 0 "own-fields: rebuilding commit $stand_in_commit with $other_command
own-fields: $same_line
own-fields: the record's Version is 9.9.9, the rebuilt record's $version; the verdict is on the packages alone
own-fields: the record's Source-Date-Epoch is $((other_epoch + 1)), the rebuilt record's $other_epoch; the verdict\
 is on the packages alone
own-fields: the record's Environment is not the rebuilt record's; the verdict is on the packages alone"

# A record that lists fewer packages than its Build-Command builds, the
# .tar.gz taken out of it (and out of the release): the one package left is
# the same, and the record's Checksums-Sha256 is not the rebuilt record's.
of_stand_in one-less "$stand_in_commit"
tarball=hinded_${version}_amd64.tar.gz
rm "$scratch/one-less/$tarball"
sed -i "/ $tarball/d" "$scratch/one-less/$record"
sums_again one-less
checks one-less 0 "one-less: rebuilding commit $stand_in_commit with $other_command
one-less: the same bytes: the release's one package, which SHA256SUMS and the record list, is the one rebuilt here
one-less: the record's Checksums-Sha256 is not the rebuilt record's; the verdict is on the packages alone"

# A record whose Build-Command builds fewer packages than it lists: the
# first build's record, saying scripts/release --only=amd64, and a stand-in
# for that command, which leaves the first build's amd64 packages and the
# record that command writes: the first build's with another_time's
# Installed-Build-Depends (a build of the amd64 packages alone) and the
# lines of the amd64 packages alone. The other packages were not rebuilt,
# and the tools of theirs alone were not used, as that command says.
fewer_dist=$scratch/fewer-dist
mkdir -p "$fewer_dist"
cp "$first/build/dist/"*_amd64.* "$fewer_dist/"
sed -n '/^Installed-Build-Depends:$/,/^[^ ]/{/^ /p}' "$shared/another-time/$record" >"$scratch/amd64-tools"
sed -e '/^Installed-Build-Depends:$/,/^[^ ]/{/^ /d}' -e "/^Installed-Build-Depends:\$/r $scratch/amd64-tools" \
    -e '/^ .*hinded[-_][^ ]*\(arm64\|armel\|armhf\|win64\)/d' \
    -e 's/^Build-Command: .*/Build-Command: scripts\/release --only=amd64/' \
    "$first/build/dist/$record" >"$fewer_dist/$record"
stand_in_commit fewer "$(copying_stand_in "$fewer_dist")"
fewer_commit=$made_commit
release fewer
sed -i -e "s/^Git-Commit: .*/Git-Commit: $fewer_commit/" \
    -e 's/^Build-Command: .*/Build-Command: scripts\/release --only=amd64/' "$scratch/fewer/$record"
sums_again fewer
not_rebuilt=$(cd "$first/build/dist" && LC_ALL=C ls | grep -vx -e SHA256SUMS -e "$record" -e '.*_amd64\..*' |
              sed 's/^\(.*\)$/fewer: differs: \1 was not rebuilt/')
checks fewer 1 "fewer: rebuilding commit $fewer_commit with scripts/release --only=amd64
$not_rebuilt
fewer: the record's Build-Command, scripts/release --only=amd64, does not build the $(wc -l <<<"$not_rebuilt")\
 packages not rebuilt above, though the record lists them"

# SIGINT sent to the process group of a rebuild under way, as a terminal's
# Ctrl-C does, and SIGTERM to rebuild alone: one line, the status of the
# signal, nothing left in its folder, and the stand-in's own job (which a
# shell starts with SIGINT ignored) ended too. The stand-in sleeps, once it
# has written its job's process number to a FIFO that the test waits on.
# Bounded: the wait for the FIFO and rebuild's run are cut at 120 s each.
started=$tmp/started
stand_in_commit sleeper "#!/bin/sh
sleep 600 &
echo \$! >'$started'
wait"
sleeper_commit=$made_commit
of_stand_in sleeper "$sleeper_commit"
# interrupt SIGNAL WHOM: scripts/rebuild on sleeper in a session of its own,
# as a terminal's shell starts it, sent SIGNAL once the stand-in has
# started: WHOM "group" sends it to rebuild's process group, "rebuild" to
# rebuild alone. Sets $status, and $sleeping, the stand-in's job.
interrupt() {
    local runner fifo line group
    status=0 sleeping=
    rm -f "$started"
    mkfifo "$started"
    exec {fifo}<>"$started"
    mkdir -p "$scratch/rebuild-tmp"
    (cd "$scratch" && exec env TMPDIR="$scratch/rebuild-tmp" APT_CONFIG="$apt/none.conf" timeout -k 10 120 \
        setsid env --default-signal=INT "$repository/scripts/rebuild" sleeper) >"$scratch/out" 2>&1 &
    runner=$!
    if ! read -r -t 120 -u "$fifo" sleeping; then
        fail "the stand-in did not start within 120 s"
    elif ! read -r line 2>/dev/null <"/proc/$sleeping/stat"; then
        fail "the stand-in's job, $sleeping, ended by itself"
    else
        line=${line##*) }
        read -r _ _ group _ <<<"$line"
        if [[ $2 == group ]]; then
            kill -"$1" -- "-$group"
        else
            kill -"$1" "$group"
        fi
    fi
    wait "$runner" || status=$?
    exec {fifo}<&-
}
for signal in INT:130:group TERM:143:rebuild; do
    IFS=: read -r name expected_status whom <<<"$signal"
    interrupt "$name" "$whom"
    expected="sleeper: rebuilding commit $sleeper_commit with $other_command
sleeper: stopped by SIG$name, with no verdict: the rebuild under way was ended and its folder removed"
    if [[ $status != "$expected_status" || $(cat "$scratch/out") != "$expected" ]]; then
        fail "scripts/rebuild sent SIG$name ($whom) exited with $status, not $expected_status, and wrote:" \
             $'\n'"$(cat "$scratch/out")"$'\n'"not:"$'\n'"$expected"
    fi
    [[ -z $(ls -A "$scratch/rebuild-tmp") ]] ||
        fail "scripts/rebuild sent SIG$name left in its temporary directory: $(ls -A "$scratch/rebuild-tmp")"
    if [[ -n $sleeping ]] && read -r line 2>/dev/null <"/proc/$sleeping/stat" && [[ ${line##*) } != Z* ]]; then
        fail "scripts/rebuild sent SIG$name left the stand-in's job running: $line"
        kill "$sleeping"
    fi
done
finish
