#!/usr/bin/env bash
# The sources as they are now, made a commit of their own, which the other
# parts of the release test clone: in a git checkout the files git tracks
# or would add, as they are now, at the time of the last commit; otherwise
# every file but the build trees, at the time of CMakeLists.txt.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
start_part

rm -rf "$shared"
mkdir -p "$origin"
if [[ $(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null) == "$(cd "$source_dir" && pwd -P)" ]]; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        tar -C "$source_dir" --null --ignore-failed-read -T - -cf - | tar -C "$origin" -xf -
    when=$(git -C "$source_dir" log -1 --format=%ct)
else
    tar -C "$source_dir" --exclude=./build -cf - . | tar -C "$origin" -xf -
    when=$(date -r "$source_dir/CMakeLists.txt" +%s)
fi
git -C "$origin" -c init.defaultBranch=main init -q
git -C "$origin" add -A
GIT_AUTHOR_DATE=@$when GIT_COMMITTER_DATE=@$when \
    git -C "$origin" -c user.name=Tester -c user.email=tester@example.org commit -q -m "The sources under test"
# The libraries' Debian sources, fetched once for every clone of the parts
# (HINDED_FETCHED_SOURCES, see lib.sh), readable by the other user that
# reprotest builds as.
if ! HINDED_FETCHED_SOURCES= bash "$origin/scripts/fetch-sources" "$shared/sources" >"$scratch/fetch.log" 2>&1; then
    fail "scripts/fetch-sources:"$'\n'"$(cat "$scratch/fetch.log")"
fi
chmod -R a+rX "$shared/sources"
finish
