#!/usr/bin/env bash
# Runs bench_listing with the programs it starts drawing on a private Xvfb
# (Qt's xcb platform) instead of the offscreen one; the bench's own window
# stays offscreen. Installs Xvfb when it is missing (apt as root; otherwise
# prints the apt line), builds what the bench starts, and passes its
# arguments on, e.g.
#
#   bench/listing/xvfb.sh --starts [--dir=/dev/shm]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$repo/build}
if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
    if [ "$(id -u)" = 0 ]; then
        apt-get install -y --no-install-recommends xvfb xauth
    else
        echo "bench/listing/xvfb.sh: please run as root: apt-get install xvfb xauth (or with sudo)" >&2
        exit 1
    fi
fi
cmake -S "$repo" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_listing bench_minimal filemanager Vorlaine
# shellcheck source=bench/private-xvfb.sh
. "$repo/bench/private-xvfb.sh"
bench_start_xvfb bench/listing/xvfb.sh
DISPLAY=$display "$build/bin/bench_listing" --platform=xcb "$@"
