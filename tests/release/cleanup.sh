#!/usr/bin/env bash
# After every part of the release test: what the parts share is removed when
# each of them passed, that is, when none kept its scratch directory.
#
# cleanup.sh SOURCE_DIR BUILD_DIR SCRATCH_ROOT LINTIAN
set -euo pipefail
root=$3
[[ -d $root ]] || exit 0
kept=$(find "$root" -mindepth 1 -maxdepth 1 -type d -name 'release_*')
if [[ -z $kept ]]; then
    rm -rf "$root/release"
else
    echo "kept for a look, with what the parts share in $root/release:"$'\n'"$kept"
fi
