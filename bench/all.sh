#!/usr/bin/env bash
# Every performance table the README quotes, from one run: the listing on
# tmpfs and on ext4 (whole processes against a bare getdents64 loop, `ls -f`
# and `ls -l`; the in-process step against QFileSystemModel), the start of
# both programs on a private Xvfb against a bare window and a one-label one,
# the key step through XTest, the runner against a plain shell and the
# keypad's find in a million names. Prints
# Markdown; with --readme it also puts it into README.md between the two
# "bench/all.sh" marks. Installs what the key step needs when it is missing
# (scripts/common.sh) and builds what it runs; the README's run should be
# made on as quiet a machine as can be had.
#
#   bench/all.sh [--readme] [--tmpfs=/dev/shm] [--ext4=/var/tmp]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
readme=
tmpfs=/dev/shm
ext4=/var/tmp
for arg in "$@"; do
    case $arg in
        --readme) readme=1 ;;
        --tmpfs=*) tmpfs=${arg#--tmpfs=} ;;
        --ext4=*) ext4=${arg#--ext4=} ;;
        *) echo "usage: bench/all.sh [--readme] [--tmpfs=DIR] [--ext4=DIR]" >&2; exit 2 ;;
    esac
done
for pair in "$tmpfs:tmpfs" "$ext4:ext2/ext3"; do
    dir=${pair%%:*} want=${pair#*:}
    got=$(stat -f -c %T "$dir")
    [ "$got" = "$want" ] || { echo "bench/all.sh: $dir is $got, not $want" >&2; exit 1; }
done
HANDSET_SCRIPT=bench/all.sh
# shellcheck source=scripts/common.sh
. "$repo/scripts/common.sh"
handset_ensure_packages "${HANDSET_BENCH_PACKAGES[@]}"
cmake -S "$repo" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_listing bench_minimal bench_dirread bench_keystep bench_runner bench_keypadfind filemanager Vorlaine >&2
# shellcheck source=bench/private-xvfb.sh
. "$repo/bench/private-xvfb.sh"
bench_start_xvfb bench/all.sh
bin=$build/bin
out=$(mktemp)

{
    echo "<!-- bench/all.sh: begin -->"
    echo "Made by \`bench/all.sh\` on $(date -u '+%Y-%m-%d %H:%M') UTC, on $(nproc) cores (shared), load average" \
         "$(cut -d' ' -f1-3 /proc/loadavg) at the start."
    echo
    echo "#### Listing on tmpfs"
    echo
    "$bin/bench_listing" --whole --inprocess --dir="$tmpfs"
    echo "#### Listing on ext4"
    echo
    "$bin/bench_listing" --whole --dir="$ext4"
    echo "#### Start"
    echo
    DISPLAY=$display "$bin/bench_listing" --starts --platform=xcb
    echo "#### Key step"
    echo
    echo '```'
    DISPLAY=$display "$bin/bench_keystep"
    echo '```'
    echo
    echo "#### Runner"
    echo
    echo '```'
    "$bin/bench_runner"
    echo '```'
    echo
    echo "#### Keypad find"
    echo
    echo '```'
    QT_QPA_PLATFORM=offscreen "$bin/bench_keypadfind"
    echo '```'
    echo
    echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo "<!-- bench/all.sh: end -->"
} 2>/dev/null | tee "$out"

if [ -n "$readme" ]; then
    python3 - "$repo/README.md" "$out" <<'PY'
import sys
readme, table = sys.argv[1], open(sys.argv[2]).read()
text = open(readme).read()
begin, end = "<!-- bench/all.sh: begin -->", "<!-- bench/all.sh: end -->"
start, stop = text.index(begin), text.index(end) + len(end)
open(readme, "w").write(text[:start] + table.strip() + text[stop:])
PY
    echo "bench/all.sh: README.md updated" >&2
fi
rm -f "$out"
