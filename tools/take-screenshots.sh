#!/usr/bin/env bash
# Takes the screenshots of docs/: each program runs on a fresh demo handset
# under a virtual X screen of the phone's size (240x320) of its own, is driven
# to each screen with xdotool's key presses, and every screen is captured with
# ImageMagick. Also draws docs/keymap.png, the phone screen with its keys.
#
#   tools/take-screenshots.sh [--language en|de|fr|es] [--out <folder>] [filemanager|vorlaine|keymap]...
#
# Without program names it takes all of them. --language (default en) is the
# language both programs speak; the key map is drawn in English only. --out
# (default: docs/ of the repository, docs/<language>/ for another language
# than English) is where the PNGs go. Installs what is missing and builds first,
# as run.sh does; BUILD_DIR (default build) may be set. Needs no window
# manager and leaves no process, X socket or lock file behind.
set -euo pipefail

HANDSET_SCRIPT=take-screenshots.sh
# shellcheck source=scripts/common.sh
. "$(dirname "$0")/../scripts/common.sh"
# shellcheck source=scripts/private-display.sh
. "$HANDSET_REPO/scripts/private-display.sh"
cd "$HANDSET_REPO"

usage() {
    sed -n '2,14s/^# \{0,1\}//p' "$0"
    exit "$1"
}

out=
language=en
parts=()
while [ $# -gt 0 ]; do
    case $1 in
        --out)
            [ $# -ge 2 ] || usage 2
            out=$2
            shift 2
            ;;
        --language)
            [ $# -ge 2 ] || usage 2
            language=$2
            shift 2
            ;;
        -h | --help) usage 0 ;;
        filemanager | vorlaine | keymap) parts+=("$1"); shift ;;
        *) handset_say "unknown argument '$1'"; usage 2 ;;
    esac
done
# The settings program's language file for each language.
case $language in
    en) language_file=English ;;
    de) language_file=Deutsch ;;
    fr) language_file=Francais ;;
    es) language_file=Espanol ;;
    *) handset_say "--language must be en, de, fr or es, not '$language'"; usage 2 ;;
esac
if [ ${#parts[@]} -eq 0 ]; then
    parts=(filemanager vorlaine)
    [ "$language" = en ] && parts+=(keymap)
fi
if [ -z "$out" ]; then
    out=$HANDSET_REPO/docs
    [ "$language" = en ] || out=$out/$language
fi
mkdir -p -- "$out"
out=$(cd "$out" && pwd)

handset_ensure_packages "${HANDSET_BUILD_PACKAGES[@]}" "${HANDSET_DEMO_PACKAGES[@]}" \
    xvfb xauth xdotool imagemagick fonts-dejavu-core
handset_build
bin=$BUILD_DIR/bin

# Everything of the run lives in one temporary folder: the demo handset, the
# settings program's folder, the captures and the programs' output.
# Its name is short because the screens show the demo's paths.
work=$(mktemp -d "${TMPDIR:-/tmp}/hsXXXXXX")
demo=$work/h
mkdir -p -- "$work/runtime"
chmod 700 -- "$work/runtime"
x_pid=
bus_pid=
program_pid=

# Ends what this script started, newest first, and removes the folder.
end_all() {
    local status=$?
    stop_program
    stop_daemon
    stop_x
    if [ -n "$bus_pid" ]; then
        kill "$bus_pid" 2>/dev/null || true
        wait_gone "$bus_pid"
        bus_pid=
    fi
    rm -rf -- "$work"
    exit "$status"
}
trap end_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to three seconds for a process to end, then kills it.
wait_gone() {
    local pid=$1
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

# A virtual screen of the phone's size that only this user can reach
# (scripts/private-display.sh); its cookie lies in the run's folder.
start_x() {
    mkdir -p -m 700 -- "$work/x" || handset_die "cannot make a private folder for the screen's cookie"
    handset_start_display "$work/x" 240x320x24 "$work/xvfb.log" ||
        handset_die "the virtual screen did not start: $(cat "$work/xvfb.log")"
    x_pid=$handset_display_pid
}

stop_x() {
    [ -n "$x_pid" ] || return 0
    handset_stop_display
    x_pid=
}

# A session bus of the run's own: the settings program and its daemon must
# not meet a daemon of the desktop's session.
start_bus() {
    local line
    line=$(dbus-daemon --session --address="unix:path=$work/bus" --fork --nopidfile --print-address=1 \
        --print-pid=1) ||
        handset_die "could not start a session bus"
    DBUS_SESSION_BUS_ADDRESS=$(printf '%s\n' "$line" | sed -n 1p)
    bus_pid=$(printf '%s\n' "$line" | sed -n 2p)
    export DBUS_SESSION_BUS_ADDRESS
}

# The programs see a small, fixed environment: a PATH with only the commands
# the file manager runs (so no desktop program opens the exec log in place of
# the handset's own viewer), runtime files in the run's folder, and English.
program_env() {
    local path=${program_path:-$work/path} cmd
    if [ ! -d "$path" ]; then
        mkdir -p -- "$path"
        for cmd in sh cp mv rm; do
            ln -s -- "$(command -v "$cmd")" "$path/$cmd"
        done
    fi
    env -i HOME="$work" PATH="$path" LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime" \
        DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" QT_QPA_PLATFORM=xcb EZX_ROOT="$demo" \
        ${DBUS_SESSION_BUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"} "$@"
}

start_program() {
    local name=$1
    shift
    program_env "$@" >"$work/$name.out" 2>"$work/$name.err" &
    program_pid=$!
}

stop_program() {
    [ -n "$program_pid" ] || return 0
    kill "$program_pid" 2>/dev/null || true
    wait_gone "$program_pid"
    program_pid=
}

# The stand-in daemon that the settings program started: asked to quit on its
# channel, then ended by the process id the bus knows for its name.
stop_daemon() {
    [ -n "$bus_pid" ] || return 0
    local pid
    pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.handset.qcop.EZX.Vorlaine 2>/dev/null |
        sed -n 's/^ *uint32 \([0-9]*\)$/\1/p') || true
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

# Gives the keyboard to the program's newest window. Without a window manager
# nobody else does; popups take the keys by themselves afterwards.
focus_program() {
    local class=$1 ids
    ids=$(timeout 20 xdotool search --sync --onlyvisible --class "$class" 2>/dev/null) ||
        handset_die "no window of $class appeared: $(tail -n 5 "$work"/*.err 2>/dev/null)"
    xdotool windowfocus --sync "$(printf '%s\n' "$ids" | tail -n 1)"
}

# Presses keys where the focus is; "type:text" types the text.
press() {
    local key
    for key in "$@"; do
        case $key in
            type:*) xdotool type --delay 40 -- "${key#type:}" ;;
            *) xdotool key --clearmodifiers "$key" ;;
        esac
        sleep 0.15
    done
}

capture() {
    import -display "$DISPLAY" -window root -depth 8 "rgb:$1"
}

# Captures the screen once it has stopped changing. With --changed it first
# waits for the screen to differ from the last shot, for a screen that shows
# only for a moment (a notice that closes by itself). A shot equal to the one
# before means the keys did not reach the screen that was meant: that fails.
last_frame=
shot() {
    local name=$1 changed=no frame=$work/frame.rgb next=$work/next.rgb
    [ "${2:-}" = --changed ] && changed=yes
    if [ "$changed" = no ]; then
        sleep 0.4
    fi
    capture "$frame"
    for _ in $(seq 40); do
        if [ "$changed" = yes ] && [ -n "$last_frame" ] && cmp -s "$frame" "$last_frame"; then
            sleep 0.05
            capture "$frame"
            continue
        fi
        changed=no
        sleep 0.15
        capture "$next"
        cmp -s "$frame" "$next" && break
        mv -f -- "$next" "$frame"
    done
    if [ -n "$last_frame" ] && cmp -s "$frame" "$last_frame"; then
        handset_die "$name: the screen did not change; the keys missed it (see $work/*.err)"
    fi
    convert -size 240x320 -depth 8 "rgb:$frame" -strip "$out/$name.png"
    cp -f -- "$frame" "$work/last.rgb"
    last_frame=$work/last.rgb
    handset_say "wrote ${out#"$HANDSET_REPO"/}/$name.png"
}

new_demo() {
    rm -rf -- "$demo"
    # The pictures show the language asked for, whatever language the caller uses.
    HANDSET_LANGUAGE=$language XDG_RUNTIME_DIR=$work/runtime tools/make-demo-handset.sh "$demo" "$bin" >/dev/null
}

# The media folder's rows are "..", ".config", "Documents", "Music",
# "Pictures", "Shortcut to Music", "Video", "Документы", then the files:
# ".hidden_file", "Banana.TXT", "Notes.txt", ... A fresh list has no current
# row; the first Down makes ".." current. Back and the operations keep the
# highlight where the user was, which the keys below count on.
shoot_filemanager() {
    [ -x "$bin/filemanager" ] || handset_die "$bin/filemanager was not built"
    new_demo
    start_x
    last_frame=
    start_program filemanager "$bin/filemanager" "$demo/ezxlocal/download/mystuff"
    focus_program filemanager

    press Down Down Down
    shot fm-browse
    press F1
    shot fm-menu
    press F2

    # Options > Select several, still on Documents; check it, Pictures and Notes.txt.
    press F1 Down Down Return
    press Return Down Down Return Down Down Down Down Down Down Return
    shot fm-multiselect
    press F2

    # Notes.txt, still current: Options > Manage > Copy; only folders are
    # listed now, the title names what is copied, and the menu offers to
    # paste. Cancel copy lists the folder afresh, on Documents.
    press F1 Down Return Down Down Return
    press Down Down Down F1
    shot fm-copytarget
    press Down Down Return

    # Banana.TXT: Options > Manage > Delete asks first; No keeps the row.
    press Down Down Down Down Down Down Down F1 Down Return Down Return
    shot fm-delete
    press F2

    # Notes.txt, the next row: Options > Manage > Rename, with a name
    # holding ":"; the refusal keeps the row too.
    press Down F1 Down Return Return
    press "type:Notes: May.txt"
    shot fm-rename
    press Return
    shot fm-invalid-name
    press F1

    # Up to Documents, copied into itself (the folders-only listing opens on
    # it): cp refuses, and its log is shown.
    press Up Up Up Up Up Up Up Up F1 Down Return Down Down Return
    press Return F1 Down Return F1
    shot fm-execlog
    grep -q "^Debug: system(cp -a " "$work/filemanager.out" ||
        handset_die "fm-execlog: the copy command did not run"
    press F2

    # Options > Quit (Up wraps to the last entry).
    press F1 Up Return
    wait_gone_quietly
    last_frame=
    shoot_progress
    stop_x
}

# Waits a little for the program to end by itself, then ends it.
wait_gone_quietly() {
    for _ in $(seq 50); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    stop_program
}

# The settings program runs from a folder of its own with the daemon beside
# it, as run.sh lays it out, in the language asked for.
# The progress popup of a copy onto a slow card: a cp that writes a piece of
# the file at a time, then lets the real cp finish, stands for the card, so
# that the popup stays long enough to be seen. Cancel stops it.
shoot_progress() {
    local folder=$work/p slow=$work/slowpath cmd i
    mkdir -p -- "$folder/Card" "$slow"
    for i in 1 2 3; do
        head -c 8388608 /dev/urandom >"$folder/Holiday $i.mp4"
    done
    for cmd in sh mv rm; do
        ln -sf -- "$(command -v "$cmd")" "$slow/$cmd"
    done
    cat >"$slow/cp" <<SLOW
#!/bin/sh
src=\$3; dst=\$4\$($(command -v basename) "\$3")
size=\$($(command -v stat) -c %s "\$src")
i=0
while [ \$((i * 65536)) -lt "\$size" ]; do
    $(command -v dd) if="\$src" of="\$dst" bs=65536 count=1 skip=\$i seek=\$i conv=notrunc status=none
    i=\$((i + 1)); $(command -v sleep) 0.03
done
exec $(command -v cp) "\$@"
SLOW
    chmod 755 -- "$slow/cp"
    program_path=$slow
    start_program filemanager "$bin/filemanager" "$folder"
    program_path=
    focus_program filemanager

    # Options > Select several; check the three files; Manage > Copy; into
    # Card; Copy here; Yes.
    press F1 Down Down Return
    press Down Down Down Return Down Return Down Return
    press F1 Return Down Return
    press Down Down Return
    press F1 Down Return F1
    sleep 1.2
    shot fm-progress
    # Cancel: the copy stops, the half copy goes, and the log says so.
    press F2
    sleep 0.5
    press F2
    press F1 Up Return
    wait_gone_quietly
}

shoot_vorlaine() {
    local app=$work/app dir
    for dir in Vorlaine Ravik img lang skin; do
        [ -e "$bin/$dir" ] || handset_die "$bin/$dir was not built"
    done
    new_demo
    mkdir -p -- "$app"
    cp -R -- "$bin/Vorlaine" "$bin/Ravik" "$bin/img" "$bin/lang" "$bin/skin" "$app/"
    # The platform's texts (the picker's title and keys) are read beside the program.
    cp -- "$bin"/platform_texts_*.txt "$app/"
    printf '[CONFIG]\nLanguage=%s\n' "$language_file" >"$app/config.ini"
    start_bus
    start_x
    last_frame=
    start_program vorlaine "$app/Vorlaine"
    focus_program Vorlaine

    # Stopped: only the Status row can be chosen.
    press Down
    shot vorlaine-stopped
    # Start the daemon, then switch automatic locking on.
    press Return
    wait_for_daemon
    press Down Return

    # Skin row: the chooser; the first Down highlights the first skin.
    press Down Down Return Down
    shot vorlaine-skins
    press Return

    # WallPaper row: the picker in the media folder, then its Pictures.
    press Down Return Down Down Down Return Down Down Down Down
    shot vorlaine-picker
    # The portrait picture is refused; the notice closes by itself.
    press Return
    shot vorlaine-wallerror --changed
    sleep 1.5
    # The picker again: the 320x240 picture is taken.
    press Return Down Down Down Return Down Down Down Down Down Return

    press Up Up Up Up
    shot vorlaine-running
    press F1
    shot vorlaine-about
    press F1
    press F2
    wait_gone_quietly
    stop_daemon
    stop_x
}

wait_for_daemon() {
    for _ in $(seq 50); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.handset.qcop.EZX.Vorlaine 2>/dev/null |
            grep -q 'boolean true'; then
            return 0
        fi
        sleep 0.1
    done
    handset_die "the daemon did not start from the Status row: $(cat "$work/vorlaine.err")"
}

# The listing with the phone's keys marked around it.
draw_keymap() {
    local screen=$out/fm-browse.png
    [ -f "$screen" ] || handset_die "draw the key map after the file manager's screenshots: $screen is missing"
    # The screen sits at x 190-430, y 42-362: the highlighted row (Documents)
    # at y 128-150, the soft-key bar at y 338-362.
    # Below the screen, the keypad's digit keys with their letters.
    local keypad=() x digit
    local letters=(abc def ghi jkl mno pqrs tuv wxyz)
    for digit in 2 3 4 5 6 7 8 9; do
        x=$((12 + (digit - 2) * 75))
        keypad+=(-fill '#f2f2f2' -stroke '#333333' -strokewidth 1
                 -draw "roundrectangle $x,402 $((x + 66)),432 5,5"
                 -stroke none -fill '#222222' -pointsize 15 -draw "text $((x + 8)),423 '$digit'"
                 -pointsize 11 -draw "text $((x + 24)),422 '${letters[digit - 2]}'")
    done
    convert -size 620x490 xc:white \
        \( "$screen" -bordercolor '#333333' -border 2 \) -geometry +188+40 -composite \
        -fill none -stroke '#c0392b' -strokewidth 2 \
        -draw 'rectangle 191,128 429,150' -draw 'line 429,139 472,139' \
        -draw 'rectangle 191,340 262,361' -draw 'line 191,350 150,350' \
        -draw 'rectangle 358,340 429,361' -draw 'line 429,350 472,350' \
        -stroke none -fill '#222222' -font DejaVu-Sans -pointsize 15 \
        -draw "text 12,26 'Keys'" \
        -pointsize 12 \
        -draw "text 478,122 'Up / Down move'" \
        -draw "text 478,138 'the highlight.'" \
        -draw "text 478,162 'Return, Enter or'" \
        -draw "text 478,178 'Select opens the'" \
        -draw "text 478,194 'highlighted row.'" \
        -draw "text 12,328 'Left soft key:'" \
        -draw "text 12,344 'F1 or Menu.'" \
        -draw "text 12,360 'Here: Options.'" \
        -draw "text 478,328 'Right soft key:'" \
        -draw "text 478,344 'F2, Escape, Back.'" \
        -draw "text 478,360 'Here: Back.'" \
        -draw "text 12,122 'In a menu:'" \
        -draw "text 12,138 'Up / Down move,'" \
        -draw "text 12,154 'Select or the left'" \
        -draw "text 12,170 'key runs the entry,'" \
        -draw "text 12,186 'the right key'" \
        -draw "text 12,202 'closes it.'" \
        -draw "text 12,234 'In a dialog:'" \
        -draw "text 12,250 'the left key says'" \
        -draw "text 12,266 'yes or OK, the'" \
        -draw "text 12,282 'right key no.'" \
        -draw "text 12,384 'A click on a row or a soft key does the same.'" \
        -draw "text 478,226 'A digit key jumps'" \
        -draw "text 478,242 'to the first name'" \
        -draw "text 478,258 'with one of its'" \
        -draw "text 478,274 'letters (below).'" \
        "${keypad[@]}" \
        -fill '#222222' -font DejaVu-Sans -pointsize 12 \
        -draw "text 12,456 'The same key again within a second: the next such name. Another key: the'" \
        -draw "text 12,472 'next letter (2 then 6: a, b or c, then m, n or o). A keyboard letter finds itself.'" \
        -strip "$out/keymap.png"
    handset_say "wrote ${out#"$HANDSET_REPO"/}/keymap.png"
}

for part in "${parts[@]}"; do
    case $part in
        filemanager) shoot_filemanager ;;
        vorlaine) shoot_vorlaine ;;
        keymap) draw_keymap ;;
    esac
done
