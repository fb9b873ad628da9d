#!/usr/bin/env bash
# The first build: scripts/release in a clone made with core.autocrlf=true,
# as Git for Windows clones, in this build tree, with the umask 002 that
# many users have, which must not reach the packages. The other parts check
# it and build against it. It takes half the processors (at least one), so
# that reprotest's builds can take more.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
own_namespaces "$@"
start_part

half=$((($(nproc) + 1) / 2))
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
cpus=$(tr , '\n' <<<"$allowed" | while IFS=- read -r from to; do seq "$from" "${to:-$from}"; done |
       head -n "$half" | paste -sd,)
rm -rf "$first"
clone "$first"
if ! (cd "$first" && umask 002 && taskset -c "$cpus" scripts/release) >"$shared/first.log" 2>&1; then
    cat "$shared/first.log" >&2
    fail "scripts/release in a clone made with core.autocrlf=true"
fi
finish
