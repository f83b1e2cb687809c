#!/usr/bin/env bash
# Runs the key-step benchmark on a private Xvfb: installs the X test and
# damage headers when they are missing (apt as root; otherwise prints the apt
# line), builds bench_keystep and the programs it starts, and runs it.
#
#   bench/keystep/run.sh [--presses N] [--entries N]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$repo/build}
need=()
for pkg in libxtst-dev libxdamage-dev libxfixes-dev pkg-config xvfb xauth; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
        apt-get install -y --no-install-recommends "${need[@]}"
    else
        echo "bench/keystep/run.sh: please run as root: apt-get install ${need[*]} (or with sudo)" >&2
        exit 1
    fi
fi
cmake -S "$repo" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_keystep
# shellcheck source=bench/private-xvfb.sh
. "$repo/bench/private-xvfb.sh"
bench_start_xvfb bench/keystep/run.sh
DISPLAY=$display "$build/bin/bench_keystep" "$@"
