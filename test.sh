#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite on a session
# bus of its own, without a display. It runs twice: first the normal build
# (gcc), then a second tree built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, with the fuzz targets when there are any, where
# every test runs again and the fuzz tests fuzz. The exit status is non-zero
# when either run fails.
#
#   ./test.sh [extra ctest arguments, e.g. -R zconfig]
#
# The extra arguments go to both runs. Settings:
#   BUILD_DIR               the normal tree (default build)
#   SANITIZE_BUILD_DIR      the sanitized tree (default build-sanitize)
#   HANDSET_SKIP_SANITIZE=1 run only the normal build's suite, for a quick look
#   CTEST_JOBS              tests run at once (default: the number of CPUs)
# Relative folders are taken from the repository root. The sanitizers'
# options and the leak suppressions are set by tests/sanitizer/run-test.sh,
# which the sanitized tree starts every test through.
set -euo pipefail

HANDSET_SCRIPT=test.sh
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/scripts/common.sh"
cd "$HANDSET_REPO"

SANITIZE_BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize}
case $SANITIZE_BUILD_DIR in
    /*) ;;
    *) SANITIZE_BUILD_DIR=$HANDSET_REPO/$SANITIZE_BUILD_DIR ;;
esac
sanitize=1
[ "${HANDSET_SKIP_SANITIZE:-0}" = 1 ] && sanitize=0

packages=("${HANDSET_BUILD_PACKAGES[@]}" "${HANDSET_TEST_PACKAGES[@]}")
[ "$sanitize" = 1 ] && packages+=("${HANDSET_SANITIZE_PACKAGES[@]}")
handset_ensure_packages "${packages[@]}"

run_suite() {
    (cd "$1" && QT_QPA_PLATFORM=offscreen dbus-run-session -- \
        ctest --output-on-failure -j"${CTEST_JOBS:-$(nproc)}" "${@:2}")
}

# Each phase says how long it took, so a slow one shows in the CI log.
phase() {
    handset_say "$1 took $((SECONDS - phase_start)) s"
    phase_start=$SECONDS
}

status=0
phase_start=$SECONDS
handset_build
phase "the build"
run_suite "$BUILD_DIR" "$@" || status=$?
phase "the test run"
[ "$status" -eq 0 ] || handset_say "the test run failed (see above)"

if [ "$sanitize" = 1 ]; then
    handset_build_sanitized "$SANITIZE_BUILD_DIR"
    phase "the sanitized build"
    sanitized=0
    run_suite "$SANITIZE_BUILD_DIR" "$@" || sanitized=$?
    phase "the sanitized test run"
    # CTest hides what passing tests print; the fuzz runs' figures belong in the log.
    for summary in "$SANITIZE_BUILD_DIR"/fuzz/runs/*/summary; do
        [ -f "$summary" ] && cat -- "$summary"
    done
    [ "$status" -ne 0 ] || status=$sanitized
    [ "$sanitized" -eq 0 ] || handset_say "the sanitized test run failed (see above)"
fi
exit "$status"
