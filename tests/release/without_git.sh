#!/usr/bin/env bash
# The same commit without git, as from a tarball whose files are older than
# the release, built with SOURCE_DATE_EPOCH: the same packages as the first
# build's. Its tree lies in a directory of this part's own under /tmp, on
# another file system with a default ACL where the system allows it (see
# other_file_system). It builds the amd64 packages alone: what it looks for,
# modes and sizes taken from the file system or the ACL, shows in the .deb,
# made for every platform by the same CMake code.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
own_namespaces "$@"
start_part
own_tmp_dir
other_file_system
when=$(commit_time) version=$(release_version)
release_options=(--only=amd64)

tarball=$tmp/tarball
mkdir "$tarball"
git -C "$origin" archive HEAD | tar -C "$tarball" -xf -
find "$tarball" -exec touch -h -d '2001-02-03 04:05:06' {} +
if enclosing=$(git -C "$tarball" rev-parse --show-toplevel 2>/dev/null); then
    not_tried "sources without git" "/tmp lies in the git repository $enclosing"
    finish
    exit
fi
if ! build "$tarball" SOURCE_DATE_EPOCH="$when"; then
    cat "$scratch/tarball.log" >&2
    fail "scripts/release without git, with SOURCE_DATE_EPOCH"
    finish
fi
grep -q "SOURCE_DATE_EPOCH=$when (from the environment)" "$scratch/tarball.log" ||
    fail "scripts/release without git does not say what time it used:"$'\n'"$(cat "$scratch/tarball.log")"
[[ $(field "$tarball/build/dist/hinded_$version.buildinfo" Git-Commit) == none* ]] ||
    fail "the record of sources without git names a commit"
compare_with_first "$tarball/build/dist" "from sources without git"
finish
