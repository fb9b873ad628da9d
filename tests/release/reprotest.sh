#!/usr/bin/env bash
# reprotest builds the amd64 packages of another clone twice, as its control
# and with its variations, and requires the same bytes in every file of
# build/dist, the record included (diffoscope shows a difference). The faults
# it is there for show in those packages: a variable of the caller's that
# reaches the build through scripts/release's own environment (env -i), and
# modes that follow the umask or an ACL (in the .deb); the other platforms'
# packages are made by the same script and CMake code, and the first build
# checks them. It varies the build path, the time
# (faketime), the kernel's name, ASLR, the number of processors, the order
# in which directories list their files (disorderfs), the user and group
# (nobody), the host and domain names, HOME, the locale, PATH, the time zone
# and the umask (0077, which takes the group's and others' read bits away,
# in place of reprotest's 0002). Its environment holds variables that
# CMake, the compilers, tar, gzip and zip read, and a stale
# SOURCE_DATE_EPOCH. Its builds lie in a
# directory of this part's own under /tmp, on another file system with a
# default ACL where the system allows it (see other_file_system). Each
# variation that needs what the system may refuse is tried first, the way
# reprotest uses it, and left out and named when refused.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
own_namespaces "$@"
start_part
own_tmp_dir
other_file_system

# The variables are what CMake, the compilers, tar, gzip and zip read, each
# with a value that changes the bytes when it reaches them.
leaks='TAR_OPTIONS=--numeric-owner;GZIP=--rsyncable;ZIPOPT=-l;ZIP=-l;CXXFLAGS=-fno-inline;LDFLAGS=-Wl\x2c-z\x2cnorelro'
leaks+=';CXX=clang\+\+;CMAKE_INSTALL_MODE=ABS_SYMLINK;CMAKE_BUILD_TYPE=Debug;CMAKE_TOOLCHAIN_FILE=/nonexistent\.cmake'
leaks+=';SOURCE_DATE_EPOCH=1000000000'
# The umask of the build with the variations, set by its command: 0077 in
# place of reprotest's 0002, which removes no bit that the packages' modes
# have (the first build's 002 tries that too).
leaks+=';HINDED_TEST_UMASK=0077'
variations="+all,environment.variables+=$leaks"

# disorderfs, mounted as reprotest mounts it, by this user
mkdir -p "$tmp/fuse/from" "$tmp/fuse/to"
refusal=
if [[ ! -r /dev/fuse || ! -w /dev/fuse ]]; then
    refusal="$(id -un) cannot use /dev/fuse"
elif ! refusal=$(disorderfs -q "$tmp/fuse/from" "$tmp/fuse/to" 2>&1); then
    refusal=${refusal:-disorderfs cannot mount}
else
    fusermount -u "$tmp/fuse/to"
    refusal=
fi
rm -r "$tmp/fuse"
if [[ -n $refusal ]]; then
    not_tried "another order of directory entries (disorderfs)" "$refusal"
    variations+=",-fileordering"
fi
if ((EUID == 0)); then
    uts=(unshare --uts true)
else
    uts=(unshare -r --uts true)
fi
if ! refusal=$("${uts[@]}" 2>&1); then
    not_tried "another host and domain name" "${uts[*]}: ${refusal##*unshare: }"
    variations+=",-domain_host"
elif ((EUID == 0)); then
    # (setting this after -domain_host would bring the variation back)
    variations+=",domain_host.use_sudo=1"
fi
# The other user builds in reprotest's directory under $tmp, so it must
# enter $tmp, which mktemp made for this user alone.
users=$(id -un)
if ((EUID != 0)); then
    refusal="it needs root"
elif ! refusal=$(setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>&1); then
    refusal=${refusal##*setpriv: }
    refusal=${refusal:-setpriv cannot become nobody}
else
    chmod 0755 "$tmp"
    refusal=
    setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$tmp" || refusal="nobody cannot enter $tmp"
fi
if [[ -n $refusal ]]; then
    not_tried "another user and group" "$refusal"
    variations+=",-user_group"
else
    variations+=",user_group.available+=nobody:nogroup"
    users="$users and nobody"
fi
# faketime needs POSIX semaphores, which a chroot whose /dev is bound
# without /dev/shm gives root alone: it is tried as each user that builds.
if ! refusal=$(faketime +1days true 2>&1); then
    refusal=$(head -n 1 <<<"$refusal")
elif [[ $users == *nobody ]] &&
    ! refusal=$(setpriv --reuid=nobody --regid=nogroup --clear-groups faketime +1days true 2>&1); then
    refusal="as nobody: $(head -n 1 <<<"$refusal")"
else
    refusal=
fi
if [[ -n $refusal ]]; then
    not_tried "another time (faketime)" "$refusal"
    variations+=",-time"
fi
if ((EUID == 0)); then
    # reprotest calls `sudo -h localhost`, which sudo 1.9 refuses, and
    # disorderfs as the other user: a shim mends both.
    mkdir -p "$scratch/bin"
    cp "$(dirname "$0")/reprotest-sudo" "$scratch/bin/sudo"
    chmod 0755 "$scratch/bin/sudo"
    export PATH=$scratch/bin:$PATH
fi

clone "$scratch/source"
half=$((($(nproc) + 1) / 2))
# The other user must be able to make directories in reprotest's own.
if ! TMPDIR=$tmp reprotest --min-cpus="$half" --store-dir="$scratch/store" \
        --testbed-init="chmod 1777 $tmp/reprotest.*" --variations="$variations" \
        -s "$scratch/source" 'umask "${HINDED_TEST_UMASK:-$(umask)}" && scripts/release --only=amd64' 'build/dist/*' \
        -- null >"$scratch/reprotest.log" 2>&1; then
    cat "$scratch/reprotest.log" >&2
    fail "reprotest: the builds differ, or one failed"
elif grep -q '^Reproduction successful$' "$scratch/reprotest.log"; then
    echo "reprotest: the same bytes from a build with its variations, as $users"
else
    fail "reprotest did not say the builds are the same:"$'\n'"$(cat "$scratch/reprotest.log")"
fi
finish
