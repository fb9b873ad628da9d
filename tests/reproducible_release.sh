#!/usr/bin/env bash
# The release as others would build it, checked with the reproducible-builds
# tools. The sources as they are now are made a commit of their own, and
# cloned with core.autocrlf=true, as Git for Windows clones. Then:
# - a first build, scripts/release in one clone, is the reference: its files
#   and its build record are checked, and lintian looks at its packages;
# - reprotest builds another clone once more and requires the same bytes in
#   every file of build/dist (diffoscope shows any difference). It varies
#   the build path, the time (faketime), the kernel's name, ASLR, the number
#   of processors, the order in which directories list their files
#   (disorderfs), the user and group (nobody), the host and domain names,
#   HOME, the locale, PATH, the time zone and the umask. Its environment
#   holds variables that CMake, the compilers, tar, gzip and zip read, and a
#   stale SOURCE_DATE_EPOCH. Its tree lies on a tmpfs whose directories
#   carry a default ACL that makes new files group-writable, while the first
#   build's tree lies on the file system of this build tree;
# - the same sources without git, as from a tarball with old file times,
#   need SOURCE_DATE_EPOCH and then give the same packages, built beside
#   the first on that tmpfs;
# - a clone built with --source-date-epoch a day before the commit names
#   that time in its output and its record, and stamps it on the files;
# - a tree with changes or files git does not track, and a tree inside
#   another git repository, are refused, with nothing built.
# The tmpfs and the other user need root. Whatever the system refuses (a
# mount namespace, another user, FUSE, another host name) is left out, with
# one line "not tried: WHAT (WHY)" for each, and the rest is still built
# twice and compared. The scratch directory is removed when every check
# passes and kept for a look when one fails.
#
# reproducible_release.sh SOURCE_DIR LINTIAN SCRATCH_DIR
set -euo pipefail
source=$1 lintian=$2 scratch=$3

# As root, the whole test runs in a mount namespace of its own, so that its
# tmpfs and disorderfs mounts are seen by no other process and go when it
# ends. A container without CAP_SYS_ADMIN refuses one, and so does a
# chroot, whose / is no mount point that could be made private.
no_namespace=
if ((EUID == 0)) && [[ -z ${HINDED_TEST_MOUNTS:-} ]]; then
    if no_namespace=$(unshare --mount --propagation private true 2>&1); then
        exec env HINDED_TEST_MOUNTS=private unshare --mount --propagation private -- bash "$0" "$@"
    fi
fi
source "$(dirname "$0")/checks.sh"

# not_tried WHAT WHY: one line for each variation the system refuses, in
# the test's output and in SCRATCH_DIR.notes, which scripts/test-all shows.
notes=$scratch.notes
: >"$notes"
not_tried() {
    echo "not tried: $1 ($2)" | tee -a "$notes"
}

# The sources as a commit: in a git checkout the files git tracks or would
# add, as they are now, at the time of the last commit; otherwise every file
# but the build trees, at the time of CMakeLists.txt.
origin=$scratch/origin
mkdir -p "$origin"
if [[ $(git -C "$source" rev-parse --show-toplevel 2>/dev/null) == "$(cd "$source" && pwd -P)" ]]; then
    git -C "$source" ls-files -z --cached --others --exclude-standard |
        tar -C "$source" --null --ignore-failed-read -T - -cf - | tar -C "$origin" -xf -
    when=$(git -C "$source" log -1 --format=%ct)
else
    tar -C "$source" --exclude=./build -cf - . | tar -C "$origin" -xf -
    when=$(date -r "$source/CMakeLists.txt" +%s)
fi
git -C "$origin" -c init.defaultBranch=main init -q
git -C "$origin" add -A
GIT_AUTHOR_DATE=@$when GIT_COMMITTER_DATE=@$when \
    git -C "$origin" -c user.name=Tester -c user.email=tester@example.org commit -q -m "The sources under test"
commit=$(git -C "$origin" rev-parse HEAD)
clone() {
    git clone -q -c core.autocrlf=true "$origin" "$1"
}

# Where the other builds lie: a tmpfs, whose directories are smaller than
# ext4's, with a default ACL that gives new files the group's write bit
# whatever the umask.
other_fs=$scratch/tmpfs
mkdir -p "$other_fs"
file_systems="one file system"
if [[ -n ${HINDED_TEST_MOUNTS:-} ]]; then
    mount -t tmpfs -o size=2g,mode=0755 hinded-release-test "$other_fs"
    file_systems="two file systems"
else
    why="it needs root"
    ((EUID != 0)) || why="no mount namespace: ${no_namespace##*unshare: }"
    not_tried "another file system: the other builds lie in this build tree, not on a tmpfs" "$why"
fi
mkdir -p "$other_fs/tmp"

as_nobody() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
}
# closed_to_nobody DIR: the first directory on the way from / to DIR that the
# user nobody cannot enter, if any.
closed_to_nobody() {
    local dir way=()
    dir=$(realpath "$1")
    while [[ $dir != / ]]; do
        way=("$dir" "${way[@]}")
        dir=$(dirname "$dir")
    done
    for dir in / "${way[@]}"; do
        as_nobody test -x "$dir" || { echo "$dir"; return; }
    done
}
# reprotest's builds lie in the tmpfs's tmp. reprotest splits its testbed's
# answers at blanks, so the path it is given must have none, though this
# tree's may (a checkout in "Töö kaust"); and its other build runs as
# nobody, who must reach that path from /, though a directory on the way may
# be closed to it (root's home is 0700 on Debian, and so is what mktemp -d
# makes). As root, reprotest so sees that directory at a place such as /mnt,
# one not on the way to these sources, in a mount namespace of its own
# inside this test's: what the other builds see stays as it is. Otherwise a
# path with a blank is given by this shell's descriptor of the directory
# under /proc, which only this user's processes can follow.
reprotest_tmp= with_tmp=()
if [[ -n ${HINDED_TEST_MOUNTS:-} ]]; then
    here=$(realpath "$source")/ there=$(realpath "$scratch")/
    for place in /mnt /srv /opt /media; do
        if [[ -d $place && $here != "$place"/* && $there != "$place"/* && -z $(closed_to_nobody "$place") ]]; then
            reprotest_tmp=$place
            with_tmp=(unshare --mount --propagation unchanged --
                      sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' "$other_fs/tmp" "$place")
            break
        fi
    done
fi
if [[ -z $reprotest_tmp && $other_fs/tmp == *[[:space:]]* ]]; then
    exec {tmp_dir}<"$other_fs/tmp"
    reprotest_tmp=/proc/$BASHPID/fd/$tmp_dir
fi
reprotest_tmp=${reprotest_tmp:-$other_fs/tmp}
no_other_user=
if ((EUID != 0)); then
    no_other_user="it needs root"
elif ! no_other_user=$(as_nobody true 2>&1); then
    no_other_user=${no_other_user##*setpriv: }
    no_other_user=${no_other_user:-setpriv cannot become nobody}
elif [[ $reprotest_tmp == /proc/* ]]; then
    no_other_user="without a mount namespace, reprotest's tree, whose path has a blank, is named under /proc,"
    no_other_user+=" which only $(id -un) can follow"
elif ((${#with_tmp[@]} == 0)) && closed=$(closed_to_nobody "$reprotest_tmp") && [[ -n $closed ]]; then
    no_other_user="nobody cannot enter $closed"
fi

if ! refusal=$(setfacl -d -m u::rwx,g::rwx,o::r-x "$other_fs" "$other_fs/tmp" 2>&1); then
    not_tried "a default ACL that makes new files group-writable" "$refusal"
fi

# build DIR [ENV...]: scripts/release in DIR with these variables, on the
# processors in $cpus, its output in the scratch directory as NAME.log.
cpus=
build() {
    local dir=$1
    shift
    (cd "$dir" && taskset -c "$cpus" env "$@" scripts/release) >"$scratch/${dir##*/}.log" 2>&1
}
# The first build takes half the processors (at least one), and reprotest's
# builds more than that.
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
half=$((($(nproc) + 1) / 2))
all_cpus=$(tr , '\n' <<<"$allowed" | while IFS=- read -r from to; do seq "$from" "${to:-$from}"; done)
cpus=$(head -n "$half" <<<"$all_cpus" | paste -sd,)
clone "$scratch/first"
build "$scratch/first" &
first=$!
cpus=$(paste -sd, <<<"$all_cpus")

# Without git, as from a tarball: refused without SOURCE_DATE_EPOCH, and
# built with it, to the same packages. On the tmpfs no enclosing repository is found, as git
# looks no further than the file system it starts on.
tarball=$other_fs/tarball
mkdir "$tarball"
git -C "$origin" archive HEAD | tar -C "$tarball" -xf -
# with file times older than the release's, as an old tarball's are
find "$tarball" -exec touch -h -d '2001-02-03 04:05:06' {} +
tarball_build=0
if git -C "$tarball" rev-parse --git-dir >/dev/null 2>&1; then
    not_tried "sources without git" "without a tmpfs of its own, their tree lies inside this checkout's git repository"
else
    if build "$tarball" -u SOURCE_DATE_EPOCH; then
        fail "scripts/release built sources without git and without SOURCE_DATE_EPOCH"
    elif ! grep -q 'set SOURCE_DATE_EPOCH' "$scratch/tarball.log"; then
        fail "scripts/release refused sources without git, saying:"$'\n'"$(cat "$scratch/tarball.log")"
    fi
    build "$tarball" SOURCE_DATE_EPOCH="$when" &
    tarball_build=$!
fi

wait "$first" || { cat "$scratch/first.log" >&2; fail "scripts/release in a clone made with core.autocrlf=true"; }
if ((tarball_build)); then
    wait "$tarball_build" || { cat "$scratch/tarball.log" >&2; fail "scripts/release without git, with SOURCE_DATE_EPOCH"; }
fi
((failed)) && exit 1

one=$scratch/first/build/dist
version=$(dpkg-deb -f "$one"/hinded_*_amd64.deb Version)
expected="SHA256SUMS
hinded-$version-win64.zip
hinded_$version.buildinfo
hinded_${version}_amd64.deb
hinded_${version}_amd64.tar.gz
hinded_${version}_arm64.deb
hinded_${version}_arm64.tar.gz
hinded_${version}_armel.deb
hinded_${version}_armhf.deb
hinded_${version}_armhf.tar.gz"
[[ $(LC_ALL=C ls "$one") == "$expected" ]] || fail "the files in build/dist:"$'\n'"$(ls "$one")"
(cd "$one" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"
grep -q "^Releasing commit $commit, SOURCE_DATE_EPOCH=$when " "$scratch/first.log" ||
    fail "scripts/release does not say which commit and time it releases:"$'\n'"$(cat "$scratch/first.log")"

# The record names the commit, its time, and the Debian packages of the
# compilers, binutils, C libraries and archivers at the versions installed.
record=$one/hinded_$version.buildinfo
field() {
    sed -n "s/^$1: //p" "$record"
}
[[ $(field Git-Commit) == "$commit" ]] || fail "the record's commit: $(field Git-Commit), not $commit"
[[ $(field Source-Date-Epoch) == "$when" ]] || fail "the record's SOURCE_DATE_EPOCH: $(field Source-Date-Epoch)"
[[ $(field Version) == "$version" ]] || fail "the record's version: $(field Version)"
gcc=$(dpkg-query -W -f='${Depends}' g++ | grep -o 'g++-[0-9]*' | head -n 1)
for package in "$gcc" "$gcc-aarch64-linux-gnu" g++-mingw-w64-x86-64-posix binutils-x86-64-linux-gnu \
               binutils-aarch64-linux-gnu binutils-mingw-w64-x86-64 libc6-dev libc6-dev-arm64-cross \
               "$gcc-arm-linux-gnueabi" binutils-arm-linux-gnueabi libc6-dev-armel-cross \
               "libgcc-${gcc#g++-}-dev-armel-cross" \
               mingw-w64-x86-64-dev cmake tar gzip zip dpkg; do
    line=$(dpkg-query -W -f='${Package} (= ${Version})' "$package")
    grep -qxF -e " $line," -e " $line" "$record" || fail "the record does not name $line"
done
for file in $(grep -vx -e SHA256SUMS -e "hinded_$version.buildinfo" <<<"$expected"); do
    grep -qxF " $(sha256sum <"$one/$file" | cut -d' ' -f1) $(stat -c %s "$one/$file") $file" "$record" ||
        fail "the record does not give the checksum and size of $file"
done

# The archives list their files in name order, as each directory's entries
# sorted by name give it ("/" made the lowest character). Without it their
# order would follow the file system's, which the other builds vary only
# where they can lie on a tmpfs or disorderfs: this sees it everywhere.
for package in "$one"/*.deb "$one"/*.tar.gz; do
    if [[ $package == *.deb ]]; then
        members=$(dpkg-deb --fsys-tarfile "$package" | tar -t)
    else
        members=$(tar -tzf "$package")
    fi
    tr / '\001' <<<"$members" | LC_ALL=C sort -c 2>/dev/null ||
        fail "the files of $(basename "$package") are not in name order:"$'\n'"$members"
done

# Installed-Size counts the installed files in KiB, rounded up, and 1 for
# each directory. lintian, which takes a while, looks at the packages while
# the other builds run.
for package in "$one"/*.deb; do
    counted=$(dpkg-deb -c "$package" | awk '{ n += /^-/ ? int(($3 + 1023) / 1024) : 1 } END { print n }')
    [[ $(dpkg-deb -f "$package" Installed-Size) == "$counted" ]] ||
        fail "Installed-Size of $(basename "$package"): $(dpkg-deb -f "$package" Installed-Size), not $counted"
done
(
    for package in "$one"/*.deb; do
        lintian_clean "$package"
    done
    exit "$failed"
) &
lintian_check=$!

if ((tarball_build)); then
    grep -q "SOURCE_DATE_EPOCH=$when (from the environment)" "$scratch/tarball.log" ||
        fail "scripts/release without git does not say what time it used:"$'\n'"$(cat "$scratch/tarball.log")"
    [[ $(sed -n 's/^Git-Commit: //p' "$tarball/build/dist/hinded_$version.buildinfo") == none* ]] ||
        fail "the record of sources without git names a commit"
    for file in $(grep -vx -e SHA256SUMS -e "hinded_$version.buildinfo" <<<"$expected"); do
        if ! cmp --quiet "$one/$file" "$tarball/build/dist/$file"; then
            fail "$file from sources without git, on a tmpfs with a default ACL, differs"
            diffoscope --exclude-directory-metadata=yes "$one/$file" "$tarball/build/dist/$file" | head -n 100 >&2 || true
        fi
    done
fi

# Another time, a day before the commit's, given on purpose: named in the
# output and in the record, and in every time stamp. Built while reprotest
# builds.
other_time=$((when - 86400))
clone "$scratch/another-time"
(cd "$scratch/another-time" && scripts/release --source-date-epoch="$other_time") >"$scratch/another-time.log" 2>&1 &
other_time_build=$!

# reprotest, with the first build as its control. The variables of the
# environment are what CMake, the compilers, tar, gzip and zip read, each
# with a value that changes the bytes when it reaches them.
leaks='TAR_OPTIONS=--numeric-owner;GZIP=--rsyncable;ZIPOPT=-l;ZIP=-l;CXXFLAGS=-fno-inline;LDFLAGS=-Wl\x2c-z\x2cnorelro'
leaks+=';CXX=clang\+\+;CMAKE_INSTALL_MODE=ABS_SYMLINK;CMAKE_BUILD_TYPE=Debug;CMAKE_TOOLCHAIN_FILE=/nonexistent\.cmake'
leaks+=';SOURCE_DATE_EPOCH=1000000000'
mkdir -p "$scratch/control/source-root/build"
cp -a "$one" "$scratch/control/source-root/build/dist"
clone "$scratch/source"
variations="+all,environment.variables+=$leaks"
# Each variation that needs what the system may refuse is tried first, the
# way reprotest will use it.
mkdir -p "$scratch/fuse/from" "$scratch/fuse/to"
refusal=
if [[ ! -r /dev/fuse || ! -w /dev/fuse ]]; then
    refusal="$(id -un) cannot use /dev/fuse"
elif ! refusal=$(disorderfs -q "$scratch/fuse/from" "$scratch/fuse/to" 2>&1); then
    refusal=${refusal:-disorderfs cannot mount}
else
    fusermount -u "$scratch/fuse/to"
    refusal=
fi
if [[ -n $refusal ]]; then
    not_tried "another order of directory entries (disorderfs)" "$refusal"
    variations+=",-fileordering"
fi
# faketime needs POSIX semaphores, which a chroot whose /dev is bound
# without /dev/shm gives root alone.
if ! refusal=$(faketime +1days true 2>&1); then
    not_tried "another time (faketime)" "$(head -n 1 <<<"$refusal")"
    variations+=",-time"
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
users=$(id -un)
if [[ -n $no_other_user ]]; then
    not_tried "another user and group" "$no_other_user"
    variations+=",-user_group"
else
    variations+=",user_group.available+=nobody:nogroup"
    users="$users and nobody"
fi
if ((EUID == 0)); then
    # reprotest calls `sudo -h localhost`, which sudo 1.9 refuses, and
    # disorderfs as the other user: a shim mends both.
    mkdir -p "$scratch/bin"
    cp "$(dirname "$0")/sudo-without-host" "$scratch/bin/sudo"
    chmod 0755 "$scratch/bin/sudo"
    export PATH=$scratch/bin:$PATH
fi
# reprotest's builds lie on the tmpfs; the other user must be able to make
# directories in reprotest's own.
if ! TMPDIR=$reprotest_tmp "${with_tmp[@]}" reprotest --min-cpus="$half" --store-dir="$scratch/store" \
        --control-build="$scratch/control" --testbed-init="chmod 1777 $reprotest_tmp/reprotest.*" --variations="$variations" \
        -s "$scratch/source" scripts/release 'build/dist/*' -- null >"$scratch/reprotest.log" 2>&1; then
    cat "$scratch/reprotest.log" >&2
    fail "reprotest: the builds differ, or one failed"
fi
if grep -q '^Reproduction successful$' "$scratch/reprotest.log"; then
    echo "the same bytes from builds as $users, in three trees, on $file_systems"
else
    fail "reprotest did not say the builds are the same:"$'\n'"$(cat "$scratch/reprotest.log")"
fi

# Refused, with nothing built: a tracked file changed and an untracked file
# that would shadow a standard header, each named; and sources inside
# another git repository.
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

if wait "$other_time_build"; then
    grep -q "SOURCE_DATE_EPOCH=$other_time (given with --source-date-epoch, not the commit's time ($when))" \
        "$scratch/another-time.log" ||
        fail "scripts/release does not name the time given:"$'\n'"$(cat "$scratch/another-time.log")"
    record=$scratch/another-time/build/dist/hinded_$version.buildinfo
    [[ $(field Source-Date-Epoch) == "$other_time" && $(field Build-Command) == *"--source-date-epoch=$other_time" ]] ||
        fail "the record does not name the time given:"$'\n'"$(cat "$record")"
    stamp=$(dpkg-deb --fsys-tarfile "$scratch/another-time/build/dist/hinded_${version}_amd64.deb" |
            TZ=UTC tar -tv --full-time | awk 'NR == 1 { print $4, $5 }')
    [[ $stamp == "$(date -u -d "@$other_time" '+%F %T')" ]] || fail "the package's time stamps with a time given: $stamp"
else
    cat "$scratch/another-time.log" >&2
    fail "scripts/release --source-date-epoch=$other_time"
fi
wait "$lintian_check" || failed=1
# (the descriptor that names reprotest's tree would keep the tmpfs busy)
[[ -z ${tmp_dir:-} ]] || exec {tmp_dir}<&-
if [[ -n ${HINDED_TEST_MOUNTS:-} ]]; then
    umount "$other_fs"
fi
finish
