#!/usr/bin/env bash
# lintian has nothing to report on any Debian package of the first build,
# all read by one run of lintian.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
start_part

lintian_clean "$first"/build/dist/*.deb
finish
