# shellcheck shell=bash
# Sourced by the benchmark scripts that draw on a private Xvfb:
# bench_start_xvfb NAME starts one on a free display, sets $display to it and
# stops the server when the script exits; NAME prefixes its complaints.
bench_start_xvfb() {
    display=
    for n in $(seq 90 140); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
    done
    [ -n "$display" ] || { echo "$1: no free display" >&2; exit 1; }
    Xvfb "$display" -screen 0 480x640x24 -nolisten tcp >/dev/null 2>&1 &
    bench_xvfb=$!
    trap 'kill "$bench_xvfb" 2>/dev/null; wait "$bench_xvfb" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
}
