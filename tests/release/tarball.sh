#!/usr/bin/env bash
# The amd64 .tar.gz of the first build unpacked and taken out again with the
# README's own commands, as root, over a folder that stands for a Debian 12
# /usr/local: its folders 2775 and owned by the group staff, as base-files
# makes them, with an empty share/man/man1 already there. No folder that was
# there changes its mode or owner, or takes the archive's time (a new entry
# changes its folder's time, which is fine), and the removal leaves the same
# paths, modes and owners. The commands are read from the README's
# paragraph "Without dpkg", with this folder for /usr/local.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
start_part
own_tmp_dir
version=$(release_version)
archive=hinded_${version}_amd64.tar.gz

# The README's code blocks that name the arm64 .tar.gz: the unpacking, then
# the removal.
blocks=$scratch/blocks
awk -v dir="$blocks" '
    /^```/ { if (open) { close(file); open = 0 } else { file = dir "." ++n; open = 1; printf "" >file } next }
    open { print >file }' "$source_dir/README.md"
commands=()
for block in "$blocks".*; do
    grep -qF 'hinded_<version>_arm64.tar.gz' "$block" && commands+=("$block")
done
if ((${#commands[@]} != 2)) || ! grep -q 'tar -xzf' "${commands[0]}" || ! grep -q 'xargs rm' "${commands[1]}"; then
    fail "the README has not one block that unpacks the .tar.gz and one after it that takes it out:" \
         $'\n'"$(cat "${commands[@]}" </dev/null)"
    finish
fi

local_dir=$tmp/local
work=$tmp/download
mkdir -p "$work" "$local_dir"/{bin,etc,games,include,lib,sbin,src,share/man/man1}
cp "$first/build/dist/$archive" "$work/"
# readme_commands BLOCK: the README's commands of BLOCK, with the folder
# here for /usr/local and the amd64 .tar.gz for the arm64 one.
readme_commands() {
    sed -e "s|/usr/local|$local_dir|g" -e "s|hinded_<version>_arm64|hinded_${version}_amd64|g" "$1"
}
if ((EUID != 0)); then
    not_tried "folders owned by the group staff, unpacked as root" "it needs root"
elif ! getent group staff >/dev/null; then
    not_tried "folders owned by the group staff" "there is no group staff"
else
    chgrp -R staff "$local_dir"
fi
find "$local_dir" -type d -exec chmod 2775 {} +
old=$(date -u -d '2001-02-03 04:05:06' +%s)
find "$local_dir" -exec touch -h -d "@$old" {} +
listing() {
    (cd "$local_dir" && find . -printf '%M %u:%g %p\n' | LC_ALL=C sort -k3)
}
before=$(listing)
folders=$(cd "$local_dir" && find . -type d -printf '%M %u:%g %T@ %p\n')

archive_time=$(commit_time)
started=$(date +%s)
if ! (cd "$work" && bash -e -o pipefail <(readme_commands "${commands[0]}")) >"$scratch/unpack.log" 2>&1; then
    fail "the README's unpacking failed:"$'\n'"$(readme_commands "${commands[0]}")"$'\n'"$(cat "$scratch/unpack.log")"
fi
[[ -x $local_dir/bin/hinded && -x $local_dir/bin/hinda && -f $local_dir/share/man/man1/hinded.1.gz ]] ||
    fail "the README's unpacking gave:"$'\n'"$(listing)"
while read -r mode owner time path; do
    now=$(stat -c '%A %U:%G %Y' "$local_dir/$path")
    time=${time%.*}
    if [[ ${now% *} != "$mode $owner" ]]; then
        fail "unpacking changed the folder $path from $mode $owner to ${now% *}"
    elif ((${now##* } == archive_time)); then
        fail "unpacking gave the folder $path the archive's time, $(date -u -d "@$archive_time" '+%F %T')"
    elif ((${now##* } != time && ${now##* } < started)); then
        fail "unpacking gave the folder $path the time $(date -u -d "@${now##* }" '+%F %T'), neither its own" \
             "nor that of a new entry"
    fi
done <<<"$folders"

if ! (cd "$work" && bash -e -o pipefail <(readme_commands "${commands[1]}")) >"$scratch/remove.log" 2>&1; then
    fail "the README's removal failed:"$'\n'"$(readme_commands "${commands[1]}")"$'\n'"$(cat "$scratch/remove.log")"
fi
after=$(listing)
[[ $after == "$before" ]] ||
    fail "the README's removal left another tree than there was:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
left=$(ls -A "$work" | grep -vxF "$archive" || true)
[[ -z $left ]] || fail "the README's commands left in the download's folder: $left"
finish
