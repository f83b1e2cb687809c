#!/bin/bash
# Installs the build tree into a temporary prefix and checks what lands where
# (the programs under libexec/, their read-only data under share/ with links
# beside the programs), validates the menu entries and starts both programs
# from their Exec lines as a user's menu would. The Debian package is built
# from debian/ and checked by hand (debian/README.source).
#
#   test_installtree.sh <build folder> <source folder> <cmake>
#
# Everything it writes goes into one temporary folder, apart from the install
# manifests that `cmake --install` always writes into the build folder: those
# are put back as they were at the end.
set -u

if [ $# -ne 3 ]; then
    echo "usage: $0 <build folder> <source folder> <cmake>" >&2
    exit 2
fi
build=$1 source=$2 cmake=$3

# A private session bus, so that no daemon of another test holds the channel.
if [ -z "${HANDSET_INSTALL_TEST_BUS:-}" ]; then
    export HANDSET_INSTALL_TEST_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/installtree.XXXXXX") || exit 1
pid=
manifests=$tmp/manifests
mkdir -p "$manifests"
for manifest in "$build"/install_manifest*.txt; do
    [ -e "$manifest" ] && cp -p -- "$manifest" "$manifests/"
done
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    for manifest in "$build"/install_manifest*.txt; do
        [ -e "$manifest" ] || continue
        if [ -e "$manifests/${manifest##*/}" ]; then
            cp -p -- "$manifests/${manifest##*/}" "$manifest"
        else
            rm -f -- "$manifest"
        fi
    done
    rm -rf -- "$tmp"
}
trap cleanup EXIT

# The programs' whole world lies in the temporary folder: home, XDG folders,
# handset root (with the system language German, to see which catalogue the
# file manager reads) and working folder.
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache
export XDG_RUNTIME_DIR=$tmp/runtime EZX_ROOT=$tmp/root
export QT_QPA_PLATFORM=offscreen HANDSET_REPORT_FIRST_PAINT=1
unset RAVIK_LOG
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$tmp/work" \
    "$EZX_ROOT/ezxlocal/download/appwrite/setup" "$EZX_ROOT/ezxlocal/download/appwrite/am" \
    "$EZX_ROOT/ezxlocal/download/mystuff" "$EZX_ROOT/tmp"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[SYS_SYSTEM]\nLanguageType = de-de\n' >"$EZX_ROOT/ezxlocal/download/appwrite/setup/ezx_system.cfg"
userfolder=$XDG_DATA_HOME/handset/vorlaine

case $(sed -n 's/^HANDSET_INSTALL_DAEMON:BOOL=//p' "$build/CMakeCache.txt") in
    ON | on | TRUE | true | YES | yes | Y | 1) daemon=1 ;;
    *) daemon=0 ;;
esac

# The files an install must hold, relative to its prefix: nothing else, so no
# test program, benchmark or tool slips in.
expected_files() {
    local file
    echo bin/handset-filemanager
    echo bin/handset-vorlaine
    echo libexec/handset/filemanager/filemanager
    for file in "$source"/filemanager/lang/*.lng; do
        echo "libexec/handset/filemanager/${file##*/}"
        echo "share/handset/filemanager/${file##*/}"
    done
    for file in "$source"/platform/lang/platform_texts_*.txt; do
        echo "libexec/handset/filemanager/${file##*/}"
        echo "libexec/handset/vorlaine/${file##*/}"
        echo "share/handset/${file##*/}"
    done
    echo libexec/handset/vorlaine/Vorlaine
    echo libexec/handset/vorlaine/img
    echo libexec/handset/vorlaine/lang
    echo libexec/handset/vorlaine/skin
    (cd "$source/vorlaine" && find img lang skin -type f) | sed 's|^|share/handset/vorlaine/|'
    [ "$1" = 1 ] && echo libexec/handset/vorlaine/Ravik
    echo share/applications/handset-filemanager.desktop
    echo share/applications/handset-vorlaine.desktop
    echo share/icons/hicolor/scalable/apps/handset-filemanager.svg
    echo share/icons/hicolor/scalable/apps/handset-vorlaine.svg
    echo share/man/man1/handset-filemanager.1
    echo share/man/man1/handset-vorlaine.1
    echo share/doc/handset-programs/copyright
}

check_file_list() { # <what> <daemon 0|1> <file with the actual list>
    if ! diff <(expected_files "$2" | LC_ALL=C sort) <(LC_ALL=C sort "$3") >"$tmp/list.diff"; then
        fail "$1 does not hold the expected files (< missing, > unexpected):"
        cat "$tmp/list.diff" >&2
    fi
}

check_tree() { # <what> <prefix> <daemon 0|1>
    local what=$1 prefix=$2 file
    (cd "$prefix" && find . -type f -o -type l) | sed 's|^\./||' >"$tmp/actual.list"
    check_file_list "$what" "$3" "$tmp/actual.list"
    for file in bin/handset-filemanager bin/handset-vorlaine libexec/handset/filemanager/filemanager \
        libexec/handset/vorlaine/Vorlaine; do
        [ -f "$prefix/$file" ] && [ -x "$prefix/$file" ] || fail "$what: $file is not an executable file"
    done
    # Read-only data lies under share/ as files; the program folders link to
    # it with relative links, so the tree works wherever it is unpacked.
    for file in "$source"/filemanager/lang/*.lng; do
        check_data_link "$what" "$prefix" "libexec/handset/filemanager/${file##*/}" \
            "share/handset/filemanager/${file##*/}" "$file"
    done
    for file in "$source"/platform/lang/platform_texts_*.txt; do
        for program in filemanager vorlaine; do
            check_data_link "$what" "$prefix" "libexec/handset/$program/${file##*/}" "share/handset/${file##*/}" "$file"
        done
    done
    for file in img lang skin; do
        check_data_link "$what" "$prefix" "libexec/handset/vorlaine/$file" "share/handset/vorlaine/$file" \
            "$source/vorlaine/$file"
    done
    [ -z "$(find "$prefix/share" -type f -perm /111)" ] ||
        fail "$what: executable files under share/: $(find "$prefix/share" -type f -perm /111)"
}

check_data_link() { # <what> <prefix> <link> <target under the prefix> <source>
    local what=$1 prefix=$2 link=$3 target=$4 want
    want=$(realpath -m -s --relative-to="$(dirname "/$link")" "/$target")
    if [ ! -L "$prefix/$link" ] || [ -L "$prefix/$target" ] || [ "$(readlink -- "$prefix/$link")" != "$want" ]; then
        fail "$what: $link is not the relative link $want to $target but '$(readlink -- "$prefix/$link")'"
    fi
    diff -r -- "$5" "$prefix/$target" >/dev/null || fail "$what: $target differs from the sources' $5"
}

# Splits the Exec value of a menu entry into arguments as a launcher does:
# first the escapes of a string value, then the double quotes of the Exec
# syntax; field codes are dropped and "%%" is one "%". Sets argv.
exec_argv() {
    local value raw="" c i quoted=0 arg="" have=0
    value=$(sed -n 's/^Exec=//p' "$1" | head -n 1)
    for ((i = 0; i < ${#value}; i++)); do
        c=${value:i:1}
        if [ "$c" = '\' ]; then
            i=$((i + 1))
            case ${value:i:1} in
                s) c=' ' ;;
                n) c=$'\n' ;;
                t) c=$'\t' ;;
                r) c=$'\r' ;;
                '\') c='\' ;;
                *) return 1 ;;
            esac
        fi
        raw+=$c
    done
    argv=()
    for ((i = 0; i < ${#raw}; i++)); do
        c=${raw:i:1}
        if [ "$c" = '%' ]; then
            i=$((i + 1))
            if [ "${raw:i:1}" = '%' ]; then arg+='%'; have=1; fi
        elif [ $quoted = 1 ]; then
            case $c in
                '"') quoted=0 ;;
                '\') i=$((i + 1)); arg+=${raw:i:1} ;;
                *) arg+=$c ;;
            esac
        else
            case $c in
                ' ') if [ $have = 1 ]; then argv+=("$arg"); fi; arg= have=0 ;;
                '"') quoted=1 have=1 ;;
                *) arg+=$c have=1 ;;
            esac
        fi
    done
    [ $quoted = 0 ] || return 1
    if [ $have = 1 ]; then argv+=("$arg"); fi
    [ ${#argv[@]} -gt 0 ]
}

check_entries() { # <what> <prefix> <the prefix the entries name>
    local what=$1 prefix=$2 named=$3 program entry icon tryexec
    for program in filemanager vorlaine; do
        entry=$prefix/share/applications/handset-$program.desktop
        [ -f "$entry" ] || continue
        if ! desktop-file-validate "$entry" >"$tmp/validate.out" 2>&1 ||
            grep -qiE 'error|warning' "$tmp/validate.out"; then
            fail "$what: desktop-file-validate rejects handset-$program.desktop:"
            cat "$tmp/validate.out" >&2
        fi
        icon=$(sed -n 's/^Icon=//p' "$entry")
        [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
            fail "$what: handset-$program.desktop names the icon '$icon', which is not installed"
        tryexec=$(sed -n 's/^TryExec=//p' "$entry")
        [ "$tryexec" = "$named/bin/handset-$program" ] ||
            fail "$what: handset-$program.desktop tries '$tryexec', not $named/bin/handset-$program"
        if ! exec_argv "$entry"; then
            fail "$what: the Exec line of handset-$program.desktop cannot be read"
        elif [ "${argv[0]}" != "$named/bin/handset-$program" ] || [ ${#argv[@]} -ne 1 ]; then
            fail "$what: handset-$program.desktop runs '${argv[*]}', not $named/bin/handset-$program"
        fi
    done
}

# Starts a program from the Exec line of its menu entry, its path taken under
# <root> (empty where the entry names a real path), waits until it says it has
# painted its window and leaves it running as $pid. Fails where it ends or
# stays silent.
start_from_entry() { # <what> <entry> <root> <name>
    local what=$1 entry=$2 root=$3 name=$4 i
    pid=
    exec_argv "$entry" || { fail "$what: no Exec line in $entry"; return 1; }
    argv[0]=$root${argv[0]}
    err=$tmp/$name.err
    # Emptied here, not by the redirection: that happens in the child only
    # after the fork, and until then the loop below would read what the last
    # start of this program said.
    : >"$err" && : >"$tmp/$name.out" || { fail "$what: cannot empty $err"; return 1; }
    (cd "$tmp/work" && exec "${argv[@]}") </dev/null >>"$tmp/$name.out" 2>>"$err" &
    pid=$!
    local why="it did not paint in 60 s" started=$SECONDS
    for ((i = 0; i < 600; i++)); do
        grep -qx 'handset: first paint' "$err" && { why="it said it painted"; break; }
        kill -0 "$pid" 2>/dev/null || { why="it ended"; break; }
        sleep 0.1
    done
    if ! grep -qx 'handset: first paint' "$err" || ! kill -0 "$pid" 2>/dev/null; then
        local status=running state
        # Enough to tell a slow start from a wrong file or a wrong process.
        state=$(sed 's/^.*) //; s/ .*//' "/proc/$pid/stat" 2>/dev/null)
        kill -0 "$pid" 2>/dev/null || { wait "$pid"; status="ended with status $?"; pid=; }
        fail "$what: $name started from its menu entry did not come up ($status); the wait ended after" \
            "$i rounds ($((SECONDS - started)) s) as $why; process state '${state:-none}'," \
            "command '$( [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)';" \
            "$err holds $(stat -c %s -- "$err" 2>/dev/null || echo no) bytes; it said:"
        cat "$err" >&2
        stop_program
        return 1
    fi
}

stop_program() {
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}

# the arguments and the environment of the running program
program_arg0() { tr '\0' '\n' <"/proc/$pid/cmdline" | head -n 1; }
program_arg1() { tr '\0' '\n' <"/proc/$pid/cmdline" | sed -n 2p; }
program_env() { tr '\0' '\n' <"/proc/$pid/environ" | sed -n "s/^$1=//p"; }

check_filemanager() { # <what> <prefix> <root> [<language code, default de-de>]
    local what=$1 folder code=${4:-de-de}
    start_from_entry "$what" "$2/share/applications/handset-filemanager.desktop" "$3" filemanager || return
    folder=$(cd "$2/libexec/handset/filemanager" && pwd -P)
    [ "$(program_arg0)" = "$folder/filemanager" ] ||
        fail "$what: the file manager runs as '$(program_arg0)', not by its full path $folder/filemanager"
    [ "$(program_arg1)" = "$HOME" ] ||
        fail "$what: the file manager from the menu opens '$(program_arg1)', not the home folder $HOME"
    grep -qxF "liblc --debug--: read lngfile '$folder/filemanager_$code.lng'" "$err" || {
        fail "$what: the file manager did not read its $code catalogue beside itself; it said:"
        cat "$err" >&2
    }
    stop_program
}

# The settings program runs from the user's folder of links to the installed
# files, so that its config.ini and the daemon's log land there.
check_vorlaine() { # <what> <prefix> <root> <daemon installed 0|1>
    local what=$1 folder data name
    start_from_entry "$what" "$2/share/applications/handset-vorlaine.desktop" "$3" vorlaine || return
    folder=$(cd "$2/libexec/handset/vorlaine" && pwd -P)
    data=$(cd "$2/share/handset/vorlaine" && pwd -P)
    [ "$(program_arg0)" = "$userfolder/Vorlaine" ] ||
        fail "$what: Vorlaine runs as '$(program_arg0)', not from the user's folder $userfolder"
    [ "$(program_env RAVIK_LOG)" = "$userfolder/ravik.log" ] ||
        fail "$what: Vorlaine runs with RAVIK_LOG='$(program_env RAVIK_LOG)', not the user's folder"
    stop_program
    [ "$(readlink -- "$userfolder/Vorlaine")" = "$folder/Vorlaine" ] ||
        fail "$what: $userfolder/Vorlaine is not a link to $folder/Vorlaine"
    for name in img skin; do
        [ "$(readlink -- "$userfolder/$name")" = "$data/$name" ] ||
            fail "$what: $userfolder/$name is not a link to the shared data $data/$name"
    done
    if [ "$4" = 1 ]; then
        [ "$(readlink -- "$userfolder/Ravik")" = "$folder/Ravik" ] ||
            fail "$what: the installed daemon has no link in the user's folder"
    elif [ -e "$userfolder/Ravik" ] || [ -L "$userfolder/Ravik" ]; then
        fail "$what: the user's folder links a daemon that is not installed"
    fi
}

# -- the install tree ---------------------------------------------------------
# A blank in the prefix: the menu entries must quote it.
prefix="$tmp/inst root/usr"
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || {
    fail "cmake --install failed:"
    cat "$tmp/install.log" >&2
}
check_tree "the install tree" "$prefix" "$daemon"
check_entries "the install tree" "$prefix" "$prefix"
check_filemanager "the install tree" "$prefix" ""
# Without a handset's system configuration the locale decides: LANGUAGE
# first, then LC_ALL, LC_MESSAGES and LANG; one without a catalogue is English.
cfg=$EZX_ROOT/ezxlocal/download/appwrite/setup/ezx_system.cfg
mv -- "$cfg" "$cfg.away"
for locale in "fr-fr LANGUAGE=fr_FR:de LANG=de_DE.UTF-8" "es-es LANGUAGE= LC_ALL=es_ES.UTF-8 LANG=de_DE" \
    "de-de LANGUAGE= LC_ALL= LC_MESSAGES=de_AT.UTF-8@euro LANG=fr_FR" "en-us LANGUAGE= LC_ALL=ja_JP.UTF-8 LANG=de_DE"; do
    read -r code settings <<<"$locale"
    # shellcheck disable=SC2086
    (export $settings; check_filemanager "the install tree under $settings" "$prefix" "" "$code"; exit $failed) ||
        failed=1
done
mv -- "$cfg.away" "$cfg"
check_vorlaine "the install tree" "$prefix" "" "$daemon"

# A user's folder made by an installation that kept the data beside the
# program: its links are pointed at the shared data, a folder the user put in
# place of a link stays theirs, and the paths config.ini stores still name
# files that are there.
skin=$(cd "$source/vorlaine/skin" && ls | head -n 1)
ln -sfn -- "$prefix/libexec/handset/vorlaine/img" "$userfolder/img"
ln -sfn -- "$prefix/libexec/handset/vorlaine/skin" "$userfolder/skin"
rm -f -- "$userfolder/lang"
mkdir -p "$userfolder/lang"
printf '[LANGUAGE]\nMAIN_EXIT = Quit\n' >"$userfolder/lang/English.ini"
printf '[CONFIG]\nCurrentSkin = %s\nWallPaper = %s\n' "$skin" "$userfolder/skin/$skin/background.png" \
    >"$userfolder/config.ini"
check_vorlaine "a user's folder of an earlier layout" "$prefix" "" "$daemon"
[ ! -L "$userfolder/lang" ] && [ -f "$userfolder/lang/English.ini" ] ||
    fail "starting Vorlaine replaced the lang folder the user put in the user's folder"
[ -f "$userfolder/skin/$skin/background.png" ] && [ -f "$userfolder/skin/$skin/skin.ini" ] ||
    fail "the stored wallpaper $userfolder/skin/$skin/background.png is gone after the links moved"
rm -rf -- "$userfolder/lang"

# The daemon as a component of its own, and a user's folder that links it.
"$cmake" --install "$build" --prefix "$prefix" --component daemon >"$tmp/install.log" 2>&1 || {
    fail "cmake --install --component daemon failed:"
    cat "$tmp/install.log" >&2
}
[ -x "$prefix/libexec/handset/vorlaine/Ravik" ] || fail "the component daemon puts no Ravik beside Vorlaine"
check_vorlaine "the install tree with the daemon" "$prefix" "" 1

exit $failed
