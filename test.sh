#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite on a session
# bus of its own, without a display. The exit status is CTest's.
#
#   ./test.sh [extra ctest arguments, e.g. -R zconfig]
#
# BUILD_DIR (default build) and CTEST_JOBS (default: the number of CPUs) may
# be set.
set -euo pipefail

HANDSET_SCRIPT=test.sh
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/scripts/common.sh"
cd "$HANDSET_REPO"

handset_ensure_packages "${HANDSET_BUILD_PACKAGES[@]}" "${HANDSET_TEST_PACKAGES[@]}"
handset_build

cd "$BUILD_DIR"
status=0
QT_QPA_PLATFORM=offscreen dbus-run-session -- \
    ctest --output-on-failure -j"${CTEST_JOBS:-$(nproc)}" "$@" || status=$?
exit "$status"
