# shellcheck shell=bash
# Sourced by the benchmark scripts that draw on a private Xvfb:
# bench_start_xvfb NAME starts one on a free display, only this user can
# reach (scripts/private-display.sh), sets $display to it, exports its
# XAUTHORITY and stops the server when the script exits; NAME prefixes its
# complaints.
# shellcheck source=scripts/private-display.sh
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/private-display.sh"
bench_start_xvfb() {
    bench_xvfb_folder=$(mktemp -d "${TMPDIR:-/tmp}/bench-xvfb.XXXXXX") || { echo "$1: no private folder" >&2; exit 1; }
    chmod 700 -- "$bench_xvfb_folder"
    trap 'handset_stop_display; rm -rf -- "$bench_xvfb_folder"' EXIT
    handset_start_display "$bench_xvfb_folder" 480x640x24 || { echo "$1: the virtual display did not start" >&2; exit 1; }
    display=$DISPLAY
}
