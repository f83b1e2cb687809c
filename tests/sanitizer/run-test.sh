#!/bin/sh
# Runs one test of the sanitized build:  run-test.sh <test program> [args]
#
# The sanitizers of the test and of every program it starts (the file manager,
# the settings program, the stand-in daemon) write their reports into a folder
# of this run rather than to stderr: several tests kill their children or read
# only part of what those print, so a report there would pass unseen. Any
# report fails the test and is printed here. Options already in the
# environment are kept after ours, so they win.
set -u

here=$(cd "$(dirname "$0")" && pwd)
reports=$(mktemp -d "${TMPDIR:-/tmp}/sanitizer-reports.XXXXXX") || exit 1
trap 'rm -rf "$reports"' EXIT

log="log_path=$reports/report"
ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:$log${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:report_error_type=1:$log${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

"$@"
status=$?

found=0
for report in "$reports"/report.*; do
    [ -e "$report" ] || continue
    found=1
    printf '\n==== sanitizer report of process %s ====\n' "${report##*.}" >&2
    cat "$report" >&2
done
if [ "$found" -eq 1 ]; then
    echo "run-test.sh: the sanitizers reported an error (above); the test fails" >&2
    [ "$status" -eq 0 ] && status=1
fi
exit "$status"
