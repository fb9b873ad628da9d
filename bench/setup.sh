# Sourced by each benchmark: the Release programs of the `release` preset,
# built afresh, and $work, a scratch directory removed at the end, from
# which the programs run.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
