#!/usr/bin/env bash
# Lays out a demo handset under a folder of its own: the platform's fixed
# folders and files (the programs find them there when EZX_ROOT names the
# folder) and a media folder worth browsing.
#
#   tools/make-demo-handset.sh [--fresh] <root> [<bin dir>]
#
# Running it again adds what is missing and leaves alone what is there, so
# whatever was changed in the demo by hand (or by the programs) survives;
# --fresh removes <root> first. <bin dir> is the build's bin folder, where the
# helper programs of the demo are looked for (default: ./build/bin).
#
# HANDSET_LANGUAGE (en, de, fr or es, or a code such as fr-fr) sets the
# phone's system language, which the file manager speaks; unset, a new demo
# speaks English and an existing one keeps the language it has.
set -euo pipefail

usage() {
    echo "usage: $0 [--fresh] <root> [<bin dir>]" >&2
    exit 2
}

fresh=no
if [ "${1:-}" = --fresh ]; then
    fresh=yes
    shift
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi
[ -n "$1" ] || usage

root=$1
bin_dir=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
case ${HANDSET_LANGUAGE:-} in
    "") language= ;;
    [Ee][Nn] | [Ee][Nn]-[Uu][Ss]) language=en-us ;;
    [Dd][Ee] | [Dd][Ee]-[Dd][Ee]) language=de-de ;;
    [Ff][Rr] | [Ff][Rr]-[Ff][Rr]) language=fr-fr ;;
    [Ee][Ss] | [Ee][Ss]-[Ee][Ss]) language=es-es ;;
    *)
        echo "$0: HANDSET_LANGUAGE must be en, de, fr or es, not '$HANDSET_LANGUAGE'" >&2
        exit 2
        ;;
esac

mkdir -p -- "$root"
root=$(cd "$root" && pwd)
if [ "$fresh" = yes ]; then
    case $root in
        / | "$HOME") echo "$0: refusing to remove '$root'" >&2; exit 1 ;;
    esac
    rm -rf -- "$root"
    mkdir -p -- "$root"
fi

setup=$root/ezxlocal/download/appwrite/setup
am=$root/ezxlocal/download/appwrite/am
mystuff=$root/ezxlocal/download/mystuff

# Writes a file from standard input unless it exists already.
put() {
    local path=$1
    mkdir -p -- "$(dirname "$path")"
    if [ -e "$path" ]; then
        cat >/dev/null
    else
        cat >"$path"
    fi
}

# Creates an empty file unless it exists already.
touch_new() {
    mkdir -p -- "$(dirname "$1")"
    [ -e "$1" ] || : >"$1"
}

make_platform_folders() {
    mkdir -p -- "$setup" "$am" "$mystuff" "$root/tmp"
    # The system configuration names the phone's language; only this line is
    # read, the rest is there because a real file has more in it.
    put "$setup/ezx_system.cfg" <<EOF
[SYS_SYSTEM]
LanguageType = ${language:-en-us}
DateFormat = DD-MM-YYYY
TimeFormat = 24
EOF
    if [ -n "$language" ]; then set_language "$setup/ezx_system.cfg"; fi
}

# Gives an existing system configuration the language asked for.
set_language() {
    local cfg=$1 tmp=$1.new
    if grep -q '^LanguageType = ' "$cfg"; then
        sed "s/^LanguageType = .*/LanguageType = $language/" "$cfg" >"$tmp"
    else
        { printf 'LanguageType = %s\n' "$language"; cat "$cfg"; } >"$tmp"
    fi
    mv -f -- "$tmp" "$cfg"
}

make_music() {
    local album=$mystuff/Music/Album i
    mkdir -p -- "$album" "$mystuff/Music/Singles" "$mystuff/Music/Podcasts/Archive 2023"
    # A few hundred files, for scrolling and for selecting everything at once.
    for i in $(seq -w 1 300); do
        [ -e "$album/Track $i.mp3" ] || printf 'ID3 demo track %s\n' "$i" >"$album/Track $i.mp3"
    done
    touch_new "$mystuff/Music/Singles/Summer Song.mp3"
    touch_new "$mystuff/Music/Singles/winter_song.MP3"
    touch_new "$mystuff/Music/Singles/Песня.mp3"
    touch_new "$mystuff/Music/Podcasts/Archive 2023/episode-01.mp3"
    touch_new "$mystuff/Music/Podcasts/Archive 2023/episode-02.mp3"
    put "$mystuff/Music/playlist.m3u" <<'EOF'
#EXTM3U
Album/Track 001.mp3
Album/Track 002.mp3
Singles/Summer Song.mp3
EOF
}

make_pictures() {
    mkdir -p -- "$mystuff/Pictures/Urlaub Fotos" "$mystuff/Pictures/Screenshots"
    touch_new "$mystuff/Pictures/Urlaub Fotos/Strand.jpg"
    touch_new "$mystuff/Pictures/Urlaub Fotos/Berge am Morgen.jpg"
    touch_new "$mystuff/Pictures/Urlaub Fotos/Café.jpg"
    touch_new "$mystuff/Pictures/Screenshots/screen_0001.png"
    add_wallpaper_samples
}

# The wallpaper picker's samples in Pictures/: a 320x240 picture (the one size
# the settings program takes), a 240x320 one (the wrong way round) and a text
# file. A small Qt tool of the build paints them; it needs no display.
add_wallpaper_samples() {
    local tool=$bin_dir/make-demo-images
    if [ -x "$tool" ]; then
        QT_QPA_PLATFORM=offscreen "$tool" "$mystuff/Pictures" ||
            echo "$0: $tool failed: Pictures/ may lack the wallpaper samples" >&2
    else
        echo "$0: $tool is not built: Pictures/ has no wallpaper samples" >&2
    fi
}

make_video() {
    mkdir -p -- "$mystuff/Video/Clips"
    touch_new "$mystuff/Video/Geburtstag.3gp"
    touch_new "$mystuff/Video/Clips/clip one.mp4"
    touch_new "$mystuff/Video/Clips/CLIP_TWO.MP4"
}

make_documents() {
    local docs=$mystuff/Documents
    mkdir -p -- "$docs/Work/Reports/2023" "$docs/Work/Reports/2024" "$docs/Private" "$docs/Empty"
    put "$docs/Work/Meeting notes.txt" <<'EOF'
Meeting notes, Monday

- Move the backups to the memory card.
- Rename the holiday folder.
- Delete the old screenshots.
EOF
    put "$docs/Work/Reports/2023/summary.txt" <<'EOF'
Summary 2023: four reports, all sent.
EOF
    put "$docs/Work/Reports/2024/draft.txt" <<'EOF'
Draft, not sent yet.
EOF
    put "$docs/Private/shopping list.txt" <<'EOF'
bread
milk
oil filter
EOF
    put "$docs/README.TXT" <<'EOF'
Documents kept on the phone. Upper-case name on purpose.
EOF
    put "$docs/readme.txt" <<'EOF'
Same name as README.TXT but in lower case: both live here side by side.
EOF
    mkdir -p -- "$mystuff/Документы"
    put "$mystuff/Документы/Письмо.txt" <<'EOF'
Привет! Это письмо лежит в папке с русским именем.
EOF
}

make_top_level() {
    put "$mystuff/日本語メモ.txt" <<'EOF'
日本語のメモです。ファイル名も日本語です。
EOF
    put "$mystuff/Ölfilter.txt" <<'EOF'
Ölfilter wechseln: alle 15000 km.
EOF
    put "$mystuff/Notes.txt" <<'EOF'
Notes start with a capital letter.
EOF
    put "$mystuff/apple.txt" <<'EOF'
apple starts with a small letter.
EOF
    touch_new "$mystuff/Banana.TXT"
    touch_new "$mystuff/zebra"
    touch_new "$mystuff/name with  two blanks.txt"
    # Hidden entries: the listing shows them like any other.
    put "$mystuff/.hidden_file" <<'EOF'
hidden
EOF
    mkdir -p -- "$mystuff/.config"
    put "$mystuff/.config/settings.ini" <<'EOF'
[General]
Hidden=true
EOF
    # A link to a folder, as people make them.
    [ -e "$mystuff/Shortcut to Music" ] || [ -L "$mystuff/Shortcut to Music" ] ||
        ln -s Music "$mystuff/Shortcut to Music"
}

make_platform_folders
make_music
make_pictures
make_video
make_documents
make_top_level

echo "$0: demo handset ready under $root"
