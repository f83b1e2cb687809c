#!/bin/sh
# A core library must stand on Qt Core alone: no symbol of it, defined or
# wanted, may belong to the widgets, painting or the session bus.
#   check-core-symbols.sh <nm> <lib.a> <a class the library defines>
set -eu
nm=$1 lib=$2 own=$3
symbols=$("$nm" -C "$lib") || { echo "FAIL: $nm could not read $lib" >&2; exit 1; }
# A listing without the library's own classes is a listing of something else.
printf '%s\n' "$symbols" | grep -q "$own::" || { echo "FAIL: no $own symbol in $lib" >&2; exit 1; }
found=$(printf '%s\n' "$symbols" |
    grep -E '(^|[^A-Za-z0-9_])(QWidget|QApplication|QGuiApplication|QPainter|QPaint|QPixmap|QImage|QDBus)' || true)
if [ -n "$found" ]; then
    echo "FAIL: $lib references widgets, painting or the session bus:" >&2
    printf '%s\n' "$found" >&2
    exit 1
fi
