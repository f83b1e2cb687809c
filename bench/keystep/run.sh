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
for pkg in libxtst-dev libxdamage-dev libxfixes-dev pkg-config xvfb; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
        apt-get install -y --no-install-recommends "${need[@]}"
    else
        echo "bench/keystep/run.sh: please run: sudo apt-get install ${need[*]}" >&2
        exit 1
    fi
fi
cmake -S "$repo" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_keystep
display=
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "bench/keystep/run.sh: no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 480x640x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
DISPLAY=$display "$build/bin/bench_keystep" "$@"
