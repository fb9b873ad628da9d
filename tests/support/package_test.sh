# Sourced by the package tests, after they have set `scratch` and `lintian`:
# a fresh scratch directory, checks that report a failure and go on, and
# lintian's verdict on a package. `finish` ends the test: the scratch
# directory is removed when every check passed and kept for a look when one
# failed.
failed=0

# fresh_scratch: the test's scratch directory, empty, what an earlier run
# kept removed.
fresh_scratch() {
    rm -rf "$scratch"
    mkdir -p "$scratch/tmp"
}

fail() {
    echo "FAILED: $*" >&2
    failed=1
}

# lintian_clean PACKAGE...: lintian, run once for them all, has nothing to
# report on any of them. It says that it should not run as root, which is
# all CI has; its temporary files go to the scratch directory, as it leaves
# some behind. lintian 2.116 joins that
# directory's path, as bytes, to the file names it has decoded from UTF-8,
# so it cannot open its own unpacked files when the path has a letter beyond
# ASCII (a checkout in "Töö kaust"). It is given the directory by an ASCII
# name: this shell's descriptor of it under /proc, gone when it is closed.
lintian_clean() {
    local dir
    exec {dir}<"$scratch/tmp"
    TMPDIR=/proc/$BASHPID/fd/$dir "$lintian" --fail-on error,warning "$@" >"$scratch/lintian" 2>&1 ||
        fail "lintian failed on $(basename -a "$@" | paste -sd' ')"
    exec {dir}<&-
    if grep -v '^running with root privileges is not recommended!$' "$scratch/lintian" | grep -q .; then
        fail "lintian reports on $(basename -a "$@" | paste -sd' '):"$'\n'"$(cat "$scratch/lintian")"
    fi
}

finish() {
    ((failed)) && exit 1
    rm -rf "$scratch"
}
