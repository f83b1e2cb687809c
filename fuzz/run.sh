#!/bin/sh
# The long fuzz run:  fuzz/run.sh [seconds] [target...]
#
# Configures and builds a clang tree with the fuzz targets (build-fuzz in the
# repository, or $HANDSET_FUZZ_BUILD), then runs the targets side by side for
# the given time each (default 600 s; default targets all three) and prints
# the runs and crashes of each. The corpus grown in build-fuzz/fuzz/long/<target>
# is kept for the next run; crashing inputs are in .../artifacts. Exits
# non-zero when a target crashed or failed a property.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${HANDSET_FUZZ_BUILD:-$source_dir/build-fuzz}
seconds=${1:-600}
[ $# -gt 0 ] && shift
targets=${*:-fuzz_languagecatalogue fuzz_zconfig fuzz_shellquote}

case $seconds in
    ''|*[!0-9]*) echo "usage: $0 [seconds] [target...]" >&2; exit 2 ;;
esac

mkdir -p "$build" || exit 1
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$source_dir" -B "$build" -G Ninja -DHANDSET_FUZZ=ON \
    >"$build/fuzz-configure.log" 2>&1 || {
    cat "$build/fuzz-configure.log" >&2
    exit 1
}
# shellcheck disable=SC2086
cmake --build "$build" --target $targets || exit 1

# AddressSanitizer keeps every distinct allocation stack for good; stacks
# unwound through Qt (built without frame pointers) hardly ever repeat, so an
# hour of fuzz_zconfig would grow past libFuzzer's memory limit. A crash found
# here is replayed with the input to see the allocation stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}

echo "fuzzing $targets for $seconds s each, side by side"
pids=
for target in $targets; do
    KEEP_CORPUS=1 sh "$here/run-target.sh" "$build/fuzz/$target" "$here/corpus/$target" \
        "$build/fuzz/long/$target" "$seconds" >"$build/fuzz/long-$target.summary" 2>&1 &
    pids="$pids $!"
done
status=0
for pid in $pids; do
    wait "$pid" || status=1
done
for target in $targets; do
    cat "$build/fuzz/long-$target.summary"
done
exit "$status"
