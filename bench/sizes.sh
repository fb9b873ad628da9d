#!/usr/bin/env bash
# Each program's size, stripped, as the `release` preset builds it at each
# of the commits named (default: the commit before the workbook library
# came into hinda, and the one it came in), in a clone of this repository
# of its own for each: a table of bytes, and each commit's difference from
# the first. Needs what the build needs, and strip (binutils).
#
# bench/sizes.sh [COMMIT...]
set -euo pipefail
cd "$(dirname "$0")/.."
commits=("$@")
((${#commits[@]})) || commits=(403cde6^ 403cde6)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs=(hinded hinda hinda-tabel)
declare -A size
for commit in "${commits[@]}"; do
    clone=$work/$(git rev-parse --short "$commit")
    git clone -q . "$clone"
    git -C "$clone" checkout -q --detach "$(git rev-parse "$commit")"
    (cd "$clone" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null)
    for program in "${programs[@]}"; do
        strip -o "$work/stripped" "$clone/build/release/$program"
        size[$commit/$program]=$(stat -c %s "$work/stripped")
    done
done
header="| program |" rule="|---|"
for commit in "${commits[@]}"; do
    header+=" $(git rev-parse --short "$commit") |" rule+="---:|"
done
echo "$header against the first |" && echo "$rule---:|"
for program in "${programs[@]}"; do
    line="| \`$program\` |"
    for commit in "${commits[@]}"; do
        line+=" ${size[$commit/$program]} |"
    done
    last=${commits[-1]}
    echo "$line $((size[$last/$program] - size[${commits[0]}/$program])) |"
done
