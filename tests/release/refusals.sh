#!/usr/bin/env bash
# What scripts/release refuses, with nothing built: a tree with a changed
# tracked file and an untracked file that would shadow a standard header,
# each named; sources inside another git repository, which is named; and
# sources without git (as from a tarball) without SOURCE_DATE_EPOCH.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
start_part
when=$(commit_time)

dirty=$scratch/dirty
clone "$dirty"
echo "A line of no commit." >>"$dirty/README.md"
touch "$dirty/src/limits"
if build "$dirty"; then
    fail "scripts/release built a tree with changes"
elif ! grep -q ' M README.md$' "$scratch/dirty.log" || ! grep -q '?? src/limits$' "$scratch/dirty.log"; then
    fail "scripts/release refused a tree with changes, without naming them:"$'\n'"$(cat "$scratch/dirty.log")"
fi
[[ ! -e $dirty/build ]] || fail "scripts/release built something in a tree with changes"

inside=$scratch/outer/hinded
mkdir -p "$inside"
git -C "$scratch/outer" -c init.defaultBranch=main init -q
GIT_AUTHOR_DATE=@$when GIT_COMMITTER_DATE=@$when \
    git -C "$scratch/outer" -c user.name=Tester -c user.email=tester@example.org commit -q --allow-empty -m "Another"
git -C "$origin" archive HEAD | tar -C "$inside" -xf -
if build "$inside" SOURCE_DATE_EPOCH="$when"; then
    fail "scripts/release built sources inside another git repository"
elif ! grep -q "inside the git repository $scratch/outer" "$scratch/hinded.log"; then
    fail "scripts/release refused sources inside another repository, saying:"$'\n'"$(cat "$scratch/hinded.log")"
fi
[[ ! -e $inside/build ]] || fail "scripts/release built something inside another repository"

# Without git the sources must lie where no repository encloses them, as
# this build tree's does.
own_tmp_dir
tarball=$tmp/tarball
mkdir "$tarball"
git -C "$origin" archive HEAD | tar -C "$tarball" -xf -
if enclosing=$(git -C "$tarball" rev-parse --show-toplevel 2>/dev/null); then
    not_tried "sources without git" "/tmp lies in the git repository $enclosing"
elif build "$tarball" -u SOURCE_DATE_EPOCH; then
    fail "scripts/release built sources without git and without SOURCE_DATE_EPOCH"
elif ! grep -q 'set SOURCE_DATE_EPOCH' "$scratch/tarball.log"; then
    fail "scripts/release refused sources without git, saying:"$'\n'"$(cat "$scratch/tarball.log")"
elif [[ -e $tarball/build ]]; then
    fail "scripts/release built something from sources without git and without SOURCE_DATE_EPOCH"
fi
finish
