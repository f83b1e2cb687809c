#!/bin/sh
# Fuzzes one target for a while and says how it went:
#   run-target.sh <fuzzer> <seed folder> <work folder> <seconds> [libFuzzer options]
# The corpus grows in <work folder>/corpus, starting from a fresh copy of the
# seeds (with KEEP_CORPUS=1, as fuzz/run.sh sets it, what earlier runs found
# is kept too); crashing inputs land in <work folder>/artifacts, the full
# libFuzzer output in <work folder>/log, the line printed at the end also in
# <work folder>/summary. Exits non-zero on a crash.
set -u
if [ $# -lt 4 ]; then
    echo "usage: $0 <fuzzer> <seed folder> <work folder> <seconds> [libFuzzer options]" >&2
    exit 2
fi
fuzzer=$1 seeds=$2 work=$3 seconds=$4
shift 4
name=$(basename "$fuzzer")
# The catalogue reports every missing key on stderr: closed, or the log drowns
# (the targets' own reports and libFuzzer's lines still come through).
case $name in
    fuzz_languagecatalogue) set -- -close_fd_mask=2 "$@" ;;
esac
# Pieces of the format the target reads, where there is a list of them.
dict=$(dirname "$0")/$name.dict
[ -f "$dict" ] && set -- -dict="$dict" "$@"

[ "${KEEP_CORPUS:-0}" = 1 ] || rm -rf "$work/corpus"
rm -rf "$work/artifacts"
mkdir -p "$work/corpus" "$work/artifacts" || exit 1
cp "$seeds"/* "$work/corpus/" || exit 1

# The targets' own files go to memory when it can be had, and go afterwards.
scratch=$(mktemp -d /dev/shm/handset-fuzz.XXXXXX 2>/dev/null) ||
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/handset-fuzz.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

HANDSET_FUZZ_TMP=$scratch "$fuzzer" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" >"$work/log" 2>&1
status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
crashes=$(find "$work/artifacts" -type f | wc -l)
done_line=$(grep '^Done [0-9]* runs' "$work/log" | tail -n 1)
corpus=$(find "$work/corpus" -type f | wc -l)
echo "$name: ${done_line:-stopped after ${runs:-?} runs}; ${runs:-?} runs, $crashes crash(es), corpus of $corpus inputs" |
    tee "$work/summary"
if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    echo "---- end of $work/log ----"
    tail -n 80 "$work/log"
    for artifact in "$work"/artifacts/*; do
        [ -f "$artifact" ] && echo "input kept: $artifact (replay: $fuzzer $artifact)"
    done
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
