#!/bin/bash
# The virtual screen that run.sh serves over VNC (scripts/private-display.sh):
# its user's programs reach it through the cookie, nobody reaches it without
# one, and another local account (this script again as the user nobody) can
# neither read the cookie nor open the display. The cookie files go with the
# server.
#
#   test_private_display.sh <source folder>
#
# The part with another account needs root, to become that account; without
# root it is skipped with a message (exit status 77).
set -u

source=${1:?usage: test_private_display.sh <source folder>}
for tool in Xvfb xauth xdpyinfo; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (xvfb, xauth, x11-utils)"; exit 77; }
done

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# shellcheck source=scripts/private-display.sh
. "$source/scripts/private-display.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/privatedisplay.XXXXXX") || exit 1
trap 'handset_stop_display; rm -rf -- "$tmp"' EXIT
secrets=$tmp/secrets
mkdir -m 700 "$secrets"

# A folder others may enter is refused: the cookie would not be private.
mkdir -m 755 "$tmp/open"
if handset_start_display "$tmp/open" 240x320x24 2>/dev/null; then
    fail "a display was started with its cookie in a folder others can enter"
    handset_stop_display
fi

unset XAUTHORITY
handset_start_display "$secrets" 240x320x24 "$tmp/xvfb.log" || {
    echo "FAIL: the display did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
}
pid=$handset_display_pid
echo "display $DISPLAY, cookie $XAUTHORITY"

[ "$XAUTHORITY" = "$secrets/Xauthority" ] || fail "XAUTHORITY is $XAUTHORITY, not in the private folder"
for file in "$secrets/Xauthority" "$secrets/server.auth"; do
    [ "$(stat -c '%a %u' -- "$file" 2>/dev/null)" = "600 $(id -u)" ] ||
        fail "$file is not a file only its user can read: $(stat -c '%a %U' -- "$file" 2>&1)"
done
tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "-auth $secrets/server.auth" ||
    fail "the server runs without the cookie: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "-nolisten tcp" || fail "the server listens on TCP"

# With the cookie the user's programs get in.
xdpyinfo >"$tmp/own.out" 2>&1 || { fail "xdpyinfo with the cookie could not open $DISPLAY:"; cat "$tmp/own.out" >&2; }

# Without it the same user is turned away: the cookie is what guards it.
if XAUTHORITY=$tmp/none xdpyinfo >"$tmp/bare.out" 2>&1; then
    fail "xdpyinfo without a cookie opened $DISPLAY"
elif ! grep -q 'Authorization required' "$tmp/bare.out"; then
    fail "xdpyinfo without a cookie failed otherwise than by authorisation:"
    cat "$tmp/bare.out" >&2
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: not run as root: cannot become another user to try the display as one"
    exit 77
fi
if ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null 2>&1; then
    echo "SKIP: no user nobody or no setpriv to become another user"
    exit 77
fi
as_nobody() {
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --reset-env -- "$@"
}
# Another local account: the files are closed to it, and the display, with
# the cookie file named or not, says "Authorization required".
as_nobody cat -- "$secrets/Xauthority" >/dev/null 2>&1 && fail "the user nobody can read the cookie"
as_nobody sh -c 'echo "$(id -un)"' | grep -qx nobody || fail "setpriv did not make the child the user nobody"
for cookie in "$secrets/Xauthority" /nonexistent; do
    if as_nobody env DISPLAY="$DISPLAY" XAUTHORITY="$cookie" xdpyinfo >"$tmp/nobody.out" 2>&1; then
        fail "the user nobody opened $DISPLAY (XAUTHORITY=$cookie)"
    elif ! grep -q 'Authorization required' "$tmp/nobody.out"; then
        fail "the user nobody was kept off $DISPLAY otherwise than by authorisation:"
        cat "$tmp/nobody.out" >&2
    fi
done

# The server and its cookie files end together.
handset_stop_display
kill -0 "$pid" 2>/dev/null && fail "the server still runs after handset_stop_display"
left=$(ls -A -- "$secrets")
[ -z "$left" ] || fail "the private folder still holds: $left"

exit $failed
