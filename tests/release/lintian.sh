#!/usr/bin/env bash
# lintian has nothing to report on any Debian package of the first build.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
start_part

for package in "$first"/build/dist/*.deb; do
    lintian_clean "$package"
done
finish
