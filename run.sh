#!/usr/bin/env bash
# Installs what is missing, builds, lays out the demo handset under ./demo and
# starts one of the programs on it in a phone-sized window.
#
#   ./run.sh [filemanager|vorlaine] [--fresh] [--linuxfb] [arguments for the program]
#
# Only the program and the demo's tools are built. --fresh lays out a new demo
# handset in place of the one there is. The file manager starts on the demo's
# media folder unless arguments are given (they are its start folder and
# file-name filter). With no display the phone screen is served over VNC on
# 127.0.0.1, with a password made for the run. BUILD_DIR (default build), DEMO_DIR
# (default demo) and VNC_PORT (default 5900, or the next free one) may be set;
# HANDSET_LANGUAGE (en, de, fr or es) switches both programs to that language.
# --linuxfb shows the phone on the Linux framebuffer HANDSET_FB (default
# /dev/fb0) instead, with the keys of the evdev keyboards in /dev/input.
set -euo pipefail

HANDSET_SCRIPT=run.sh
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/scripts/common.sh"
# shellcheck source=scripts/private-display.sh
. "$HANDSET_REPO/scripts/private-display.sh"
cd "$HANDSET_REPO"

usage() {
    sed -n '2,16s/^# \{0,1\}//p' "$0"
    exit "$1"
}

program=filemanager
screen=window
fresh=()
# The script's own options stand before or after the program's name; what
# follows is the program's.
script_options() {
    while :; do
        case ${1:-} in
            --linuxfb) screen=linuxfb ;;
            --fresh) fresh=(--fresh) ;;
            *) return 0 ;;
        esac
        shift
        consumed=$((consumed + 1))
    done
}
consumed=0; script_options "$@"; shift "$consumed"
case ${1:-} in
    filemanager | vorlaine) program=$1; shift ;;
    -h | --help) usage 0 ;;
    "") ;;
    -*) handset_say "unknown option '$1'"; usage 2 ;;
    *) handset_say "unknown program '$1'"; usage 2 ;;
esac
consumed=0; script_options "$@"; shift "$consumed"

# The framebuffer is checked before anything is built, so that a machine
# without one hears it at once.
check_framebuffer() {
    fb=${HANDSET_FB:-/dev/fb0}
    if [ ! -e "$fb" ]; then
        handset_die "there is no framebuffer $fb on this machine (ls /dev/fb* lists those there are; HANDSET_FB names another)"
    fi
    # Framebuffer devices have the major number 29 (1d in hex).
    if [ ! -c "$fb" ] || [ "$(stat -L -c %t -- "$fb")" != 1d ]; then
        handset_die "$fb is not a framebuffer device"
    fi
    if [ ! -r "$fb" ] || [ ! -w "$fb" ]; then
        handset_die "no access to $fb: run as a member of its group ($(stat -c %G -- "$fb")) or as root"
    fi
}

DEMO_DIR=${DEMO_DIR:-demo}
case $DEMO_DIR in
    /*) ;;
    *) DEMO_DIR=$HANDSET_REPO/$DEMO_DIR ;;
esac
bin=$BUILD_DIR/bin

[ "$screen" = linuxfb ] && check_framebuffer
handset_ensure_packages "${HANDSET_BUILD_PACKAGES[@]}" "${HANDSET_DEMO_PACKAGES[@]}"
# Only what this run starts: the program, and the tools the demo is laid out
# with (the wallpaper samples) or talks to (the stand-in daemon). The test
# suite and the benchmarks are ./test.sh's.
case $program in
    filemanager) handset_build filemanager make-demo-images ;;
    vorlaine) handset_build Vorlaine Ravik make-demo-images ;;
esac
tools/make-demo-handset.sh "${fresh[@]}" "$DEMO_DIR" "$bin"

# A desktop gets an ordinary window (the toolkit sizes it like the phone's
# screen). Without one, a virtual X screen of the phone's size is served by
# x11vnc on 127.0.0.1 only: Qt's own VNC platform cannot be bound to an
# address and would offer the screen, without a password, to the whole network.
screen_pids=()
screen_folders=()
end_screen() {
    local pid
    for pid in "${screen_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    handset_stop_display
    [ ${#screen_folders[@]} -eq 0 ] || rm -rf -- "${screen_folders[@]}"
}

# Qt draws on the framebuffer itself. Keys come through its evdev keyboard
# handler, which reads every keyboard in /dev/input (that needs read access,
# usually the group input); QT_QPA_EVDEV_KEYBOARD_PARAMETERS may name one.
use_framebuffer() {
    unset DISPLAY WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=linuxfb:fb=$fb
    export QT_QPA_FB_NO_LIBINPUT=${QT_QPA_FB_NO_LIBINPUT:-1}
    local device readable=no
    for device in /dev/input/event*; do
        [ -r "$device" ] && readable=yes && break
    done
    [ "$readable" = yes ] ||
        handset_say "warning: no readable device in /dev/input: the program will get no keys (join the group input)"
    handset_say "showing the phone on the framebuffer $fb; stop it with Ctrl+C"
}

choose_screen() {
    if [ "$screen" = linuxfb ]; then
        use_framebuffer
        return
    fi
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        unset QT_QPA_PLATFORM
        return
    fi
    trap end_screen EXIT
    # Every local account can reach 127.0.0.1 and the X server's socket, so
    # both are guarded by secrets made for this run, kept in a folder only
    # this user can open and removed when the run ends: the X cookie
    # (XAUTHORITY, handed to x11vnc and the program) and the VNC password.
    secrets=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/handset-vnc.XXXXXX") ||
        handset_die "cannot make a private folder for the screen's secrets"
    chmod 700 -- "$secrets"
    screen_folders+=("$secrets")
    handset_start_display "$secrets" 240x320x24 || handset_die "the virtual screen did not start"
    unset QT_QPA_PLATFORM
    password=$(head -c 256 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | head -c 8) &&
        [ ${#password} -eq 8 ] || handset_die "cannot make a VNC password"
    # VNC passwords count 8 characters; x11vnc reads the first line of the file.
    (umask 077 && printf '%s\n' "$password" >"$secrets/passwd") ||
        handset_die "cannot write the VNC password file"
    # x11vnc takes the first free port from VNC_PORT on and says which.
    x11vnc -display "$DISPLAY" -auth "$XAUTHORITY" -localhost -autoport "${VNC_PORT:-5900}" -forever -shared \
        -passwdfile "rm:$secrets/passwd" -quiet >"$secrets/x11vnc.out" 2>/dev/null &
    screen_pids+=($!)
    local port='' i
    for ((i = 0; i < 150; i++)); do
        port=$(sed -n 's/^PORT=\([0-9][0-9]*\)$/\1/p' "$secrets/x11vnc.out")
        [ -n "$port" ] && break
        kill -0 "${screen_pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$port" ] || handset_die "x11vnc did not start (no free VNC port from ${VNC_PORT:-5900} on?)"
    handset_say "no display: serving the phone screen over VNC on 127.0.0.1 port $port"
    handset_say "connect with:  vncviewer 127.0.0.1::$port    password: $password"
    handset_say "(from another machine:  ssh -L $port:127.0.0.1:$port <this host>, then the same line)"
    handset_say "stop it with Ctrl+C"
}

# True when a session bus answers; a bus is only looked for where one is
# announced, so that nothing gets started behind our back.
have_session_bus() {
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ] || return 1
    dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.GetId >/dev/null 2>&1
}

# Runs the program, then ends every other client of the bus, which is ours
# alone: the daemon the settings program started would otherwise outlive it.
run_then_end_bus_clients() {
    local status=0 names name pid
    "$@" || status=$?
    names=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null |
        sed -n 's/^ *string "\(:[^"]*\)"$/\1/p') || true
    for name in $names; do
        pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
            sed -n 's/^ *uint32 \([0-9]*\)$/\1/p') || true
        if [ -n "$pid" ] && [ "$pid" != $$ ]; then
            kill -TERM "$pid" 2>/dev/null || true
        fi
    done
    return "$status"
}

# Picks the English language file of lang/, by the names such files usually
# have; prints nothing when there is none (the built-in texts are English).
pick_language() {
    local dir=$1 name want
    [ -d "$dir" ] || return 0
    for want in en en-us en_us en-gb en_gb english; do
        for name in "$dir"/*.ini; do
            [ -e "$name" ] || continue
            name=$(basename "$name" .ini)
            if [ "${name,,}" = "$want" ]; then
                printf '%s\n' "$name"
                return 0
            fi
        done
    done
    for name in "$dir"/*.ini; do
        [ -e "$name" ] || continue
        name=$(basename "$name" .ini)
        case ${name,,} in
            en*) printf '%s\n' "$name"; return 0 ;;
        esac
    done
}

# The language file of lang/ that HANDSET_LANGUAGE names (tools/make-demo-handset.sh
# has refused any other value already).
named_language() {
    case ${HANDSET_LANGUAGE,,} in
        en | en-us) echo English ;;
        de | de-de) echo Deutsch ;;
        fr | fr-fr) echo Francais ;;
        es | es-es) echo Espanol ;;
    esac
}

# The settings program keeps config.ini beside itself, so it runs from a
# folder of the demo handset with its data and the daemon next to it.
install_vorlaine() {
    local app=$1 file dir language tmp
    for file in Vorlaine Ravik; do
        [ -x "$bin/$file" ] || handset_die "$bin/$file was not built"
    done
    mkdir -p -- "$app"
    for file in Vorlaine Ravik; do
        # Replaced by rename, so that a daemon still running from an earlier
        # start keeps its executable.
        cp -- "$bin/$file" "$app/.$file.new"
        mv -f -- "$app/.$file.new" "$app/$file"
    done
    # The platform's texts (soft keys, questions) lie beside the program.
    rm -f -- "$app"/platform_texts_*.txt
    for file in "$bin"/platform_texts_*.txt; do
        [ -e "$file" ] && cp -- "$file" "$app/"
    done
    for dir in img lang skin; do
        rm -rf -- "${app:?}/$dir"
        if [ -d "$bin/$dir" ]; then
            cp -R -- "$bin/$dir" "$app/$dir"
        else
            handset_say "no $dir/ beside $bin/Vorlaine; the settings program runs without it"
        fi
    done

    if [ -n "${HANDSET_LANGUAGE:-}" ]; then
        language=$(named_language)
    else
        language=$(pick_language "$app/lang")
    fi
    [ -n "$language" ] || return 0
    if [ ! -e "$app/config.ini" ]; then
        printf '[CONFIG]\nLanguage=%s\n' "$language" >"$app/config.ini"
    elif [ -n "${HANDSET_LANGUAGE:-}" ] && grep -q '^[[:space:]]*Language[[:space:]]*=' "$app/config.ini"; then
        tmp=$app/.config.ini.new
        sed "s/^[[:space:]]*Language[[:space:]]*=.*/Language=$language/" "$app/config.ini" >"$tmp"
        mv -f -- "$tmp" "$app/config.ini"
    elif ! grep -q '^[[:space:]]*Language[[:space:]]*=' "$app/config.ini"; then
        # Settings from an earlier run stay; only the language is added.
        tmp=$app/.config.ini.new
        if grep -q '^\[CONFIG\]' "$app/config.ini"; then
            sed "/^\[CONFIG\]/a Language=$language" "$app/config.ini" >"$tmp"
        else
            { cat "$app/config.ini"; printf '\n[CONFIG]\nLanguage=%s\n' "$language"; } >"$tmp"
        fi
        mv -f -- "$tmp" "$app/config.ini"
    fi
}

export EZX_ROOT=$DEMO_DIR

case $program in
    filemanager)
        [ -x "$bin/filemanager" ] || handset_die "$bin/filemanager was not built"
        [ $# -gt 0 ] || set -- "$DEMO_DIR/ezxlocal/download/mystuff"
        choose_screen
        handset_say "starting the file manager on $1 (handset root $EZX_ROOT)"
        "$bin/filemanager" "$@"
        ;;
    vorlaine)
        app=$DEMO_DIR/apps/vorlaine
        install_vorlaine "$app"
        choose_screen
        handset_say "starting the settings program in $app (the daemon logs to $app/ravik.log)"
        if have_session_bus; then
            "$app/Vorlaine" "$@"
            exit
        fi
        handset_say "no session bus: starting one for this run"
        export -f run_then_end_bus_clients
        dbus-run-session -- bash -c 'run_then_end_bus_clients "$@"' run.sh "$app/Vorlaine" "$@"
        ;;
esac
