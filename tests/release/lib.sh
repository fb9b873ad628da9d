# Sourced by each part of the release test, which CTest starts as
#
#   tests/release/PART.sh SOURCE_DIR BUILD_DIR SCRATCH_ROOT [LINTIAN]
#
# Sourcing it defines and exports one variable, and does nothing else; a
# part begins with start_part (after own_namespaces, where it calls that).
# The parts share what three of them make in SCRATCH_ROOT/release: the
# sources as a commit (origin, by commit.sh, with the libraries' Debian
# sources that it fetches for every clone), the first build of a clone of
# it (first, by build.sh), which the others check or build against, and the
# amd64 release built at another time (another-time, by another_time.sh),
# which rebuild checks again. Each part's own files lie in
# SCRATCH_ROOT/release_PART, removed when it passes and kept for a look
# when it fails; what it could not try on this system is named in
# SCRATCH_ROOT/release_PART.notes, which scripts/test-all shows.
source_dir=$1 build_dir=$2 root=$3 lintian=${4-}
part=$(basename "$0" .sh)
scratch=$root/release_$part
shared=$root/release
origin=$shared/origin
first=$shared/first
# Every release built here copies the libraries' sources that the commit
# part fetched (see scripts/fetch-sources), rather than fetching its own:
# the same files, checked as they were fetched, in each clone's own tree.
export HINDED_FETCHED_SOURCES=$shared/sources

# remove_tmp_dir DIR: removes a directory of a part's own under /tmp, with
# the mounts under it first, deepest first: its tmpfs, and disorderfs's, which reprotest
# makes where every process sees them when the part has no namespaces of its
# own (see own_namespaces).
remove_tmp_dir() {
    local mount
    awk -v dir="$1" '$5 == dir || index($5, dir "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r |
        while read -r mount; do
            if ((EUID == 0)); then
                umount -l "$mount"
            else
                fusermount -u -z "$mount"
            fi
        done
    rm -rf "$1"
}
source "$(dirname "$0")/../support/package_test.sh"
tmp_record=$scratch.tmp
notes=$scratch.notes

# start_part: the part's fresh scratch directory and notes. A part that
# CTest's time-out killed ran no trap: the directory under /tmp that it
# recorded (see own_tmp_dir) goes first. Whatever the tools write for
# themselves (reprotest, diffoscope, git, sort) stays in the scratch
# directory.
start_part() {
    local stale
    if [[ -f $tmp_record ]]; then
        stale=$(cat "$tmp_record")
        [[ $stale == /tmp/hinded-release.* ]] && remove_tmp_dir "$stale"
        rm -f "$tmp_record"
    fi
    fresh_scratch
    export TMPDIR=$scratch/tmp
    : >"$notes"
}

# not_tried WHAT WHY: one line for each part of a check that the system
# refuses, in the test's output and in the notes.
not_tried() {
    echo "not tried: $1 ($2)" | tee -a "$notes"
}

# own_namespaces: as root, runs this part again in namespaces of its own:
# a mount namespace, with a tmpfs of its own on /dev/shm, and a process
# namespace. So faketime's semaphores are seen by no other process, and the
# mounts and daemons the part makes (its directory's tmpfs, disorderfs) go
# when it ends, even when CTest's time-out kills it. Its /proc is its own,
# as unshare --uts, which reprotest runs, names the new process there by the
# number it has in this namespace. A container without CAP_SYS_ADMIN refuses
# the namespaces, and so does a chroot, whose / is no mount point that could
# be made private: then $no_namespace says why.
no_namespace="it needs root"
own_namespaces() {
    local namespace=(unshare --mount --propagation private --pid --fork --kill-child --mount-proc)
    if [[ -n ${HINDED_TEST_MOUNTS:-} ]]; then
        no_namespace=
        [[ ! -d /dev/shm ]] || mount -t tmpfs -o size=64m,mode=1777 hinded-release-shm /dev/shm
    elif ((EUID == 0)); then
        if no_namespace=$("${namespace[@]}" true 2>&1); then
            exec env HINDED_TEST_MOUNTS=private "${namespace[@]}" -- bash "$0" "$@"
        fi
        no_namespace="no mount namespace: ${no_namespace##*unshare: }"
    fi
}

# own_tmp_dir: makes $tmp, a directory of this part's own under /tmp, with
# a tmpfs of its own in the part's namespaces. Its path has no blank,
# wherever the checkout lies (reprotest splits its testbed's answers at
# blanks), and no git repository encloses it. It is removed at every end of
# the part, and its path is recorded for the next run in case no end of
# this one comes.
own_tmp_dir() {
    tmp=$(mktemp -d /tmp/hinded-release.XXXXXXXX)
    echo "$tmp" >"$tmp_record"
    trap 'remove_tmp_dir "$tmp"; rm -f "$tmp_record"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    if [[ -n ${HINDED_TEST_MOUNTS:-} ]]; then
        mount -t tmpfs -o size=2g,mode=0700 hinded-release-tmp "$tmp"
    fi
}

# other_file_system: $tmp lies on a file system other than the first
# build's (its tmpfs, with smaller directories than ext4's, or a /tmp of
# the system's own), and carries a default ACL that gives new files the
# group's write bit whatever the umask.
other_file_system() {
    local refusal
    if [[ $(stat -c %d "$tmp") == "$(stat -c %d "$shared")" ]]; then
        not_tried "another file system: /tmp lies on that of the build tree" "$no_namespace"
    fi
    if ! refusal=$(setfacl -d -m u::rwx,g::rwx,o::r-x "$tmp" 2>&1); then
        not_tried "a default ACL that makes new files group-writable" "$refusal"
    fi
}

# The time and the version of the commit that the first part made.
commit_time() {
    git -C "$origin" log -1 --format=%ct
}
release_version() {
    sed -n 's/^project(hinded VERSION \([^ ]*\) .*/\1/p' "$origin/CMakeLists.txt"
}

clone() {
    git clone -q -c core.autocrlf=true "$origin" "$1"
}

# build DIR [ENV...]: scripts/release in DIR with these variables and the
# options in the array $release_options, its output in the scratch directory
# as NAME.log, NAME the directory's.
release_options=()
build() {
    local dir=$1
    shift
    (cd "$dir" && env "$@" scripts/release "${release_options[@]}") >"$scratch/${dir##*/}.log" 2>&1
}

# field RECORD NAME: a field of a build record.
field() {
    sed -n "s/^$2: //p" "$1"
}

# compare_with_first DIST WHAT: every package in DIST is the first build's,
# byte for byte; diffoscope shows a difference.
compare_with_first() {
    local file
    for file in $(cd "$1" && ls); do
        [[ $file == SHA256SUMS || $file == *.buildinfo ]] && continue
        if ! cmp --quiet "$first/build/dist/$file" "$1/$file"; then
            fail "$file $2 differs"
            diffoscope --exclude-directory-metadata=yes "$first/build/dist/$file" "$1/$file" | head -n 100 >&2 || true
        fi
    done
}
