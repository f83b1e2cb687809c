# shellcheck shell=bash
# A virtual X screen only its user can reach, shared by run.sh, the screenshot
# script and the benchmarks. Source it; it defines functions only.
#
#   handset_start_display <private folder> <screen, e.g. 240x320x24> [<log file>]
#       starts Xvfb, exports DISPLAY and XAUTHORITY and sets
#       handset_display_pid; returns non-zero when no server came up.
#   handset_stop_display
#       ends the server and removes its cookie files.
#
# The server takes no TCP connections, and every local connection must show a
# cookie made for this server: an X socket on the machine (the abstract one
# above all) is open to every local account, and whoever connects can read
# the screen and type into the programs. The cookie lies in two files of the
# private folder, which must belong to the user and be closed to everyone
# else: the server's copy, valid for any display number since the number is
# known only once the server runs, and the clients' XAUTHORITY for this
# display alone.

handset_display_pid=
handset_display_number=
handset_display_socket=no
handset_display_files=()

handset_start_display() {
    local folder=$1 screen=$2 log=${3:-/dev/null} cookie fifo attempt number=''
    if [ ! -d "$folder" ] || [ ! -O "$folder" ] || [ -n "$(find "$folder" -maxdepth 0 -perm /077)" ]; then
        echo "handset_start_display: $folder is not a folder of this user's closed to others" >&2
        return 1
    fi
    command -v xauth >/dev/null 2>&1 || { echo "handset_start_display: xauth is not installed" >&2; return 1; }
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    [ ${#cookie} -eq 32 ] || { echo "handset_start_display: cannot make a cookie" >&2; return 1; }
    handset_display_files=("$folder/server.auth" "$folder/Xauthority")
    rm -f -- "${handset_display_files[@]}"
    # Family "any" with no address and no display number: the server reads
    # every cookie of its file, whatever it names.
    (umask 077 && : >"$folder/server.auth" && printf 'ffff 0000  0000  0012 %s 0010 %s\n' \
        4d49542d4d414749432d434f4f4b49452d31 "$cookie" | xauth -q -f "$folder/server.auth" nmerge -) ||
        { echo "handset_start_display: cannot write the server's cookie" >&2; return 1; }

    # The server picks a free display itself and writes the number to the
    # descriptor given. Without a lock file and with the abstract socket only,
    # the socket alone decides which number is free, and nothing is left in
    # /tmp even when it is killed; a server that refuses that gets the
    # ordinary socket. -noreset: a server that resets when its last client
    # leaves drops a client that is connecting at that moment.
    fifo=$folder/displayfd
    for attempt in abstract socket; do
        rm -f -- "$fifo"
        mkfifo -m 600 -- "$fifo" || return 1
        if [ "$attempt" = abstract ]; then
            Xvfb -displayfd 3 -nolock -nolisten tcp -nolisten unix -noreset -auth "$folder/server.auth" \
                -screen 0 "$screen" 3>"$fifo" >"$log" 2>&1 &
        else
            Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$folder/server.auth" \
                -screen 0 "$screen" 3>"$fifo" >>"$log" 2>&1 &
        fi
        handset_display_pid=$!
        handset_display_socket=$([ "$attempt" = socket ] && echo yes || echo no)
        number=$(timeout 15 head -n 1 "$fifo" || true)
        rm -f -- "$fifo"
        [ -n "$number" ] && break
        handset_stop_display
    done
    if [ -z "$number" ]; then
        rm -f -- "${handset_display_files[@]}"
        return 1
    fi
    handset_display_number=$number
    (umask 077 && : >"$folder/Xauthority" && xauth -q -f "$folder/Xauthority" add ":$number" . "$cookie") || {
        echo "handset_start_display: cannot write the clients' cookie" >&2
        handset_stop_display
        return 1
    }
    export DISPLAY=:$number XAUTHORITY=$folder/Xauthority
}

handset_stop_display() {
    local pid=$handset_display_pid
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 30); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        handset_display_pid=
    fi
    if [ "$handset_display_socket" = yes ] && [ -n "$handset_display_number" ]; then
        # Only a server with the ordinary socket that was killed outright
        # leaves these; the number was ours.
        rm -f -- "/tmp/.X11-unix/X$handset_display_number" "/tmp/.X$handset_display_number-lock"
    fi
    handset_display_number=
    handset_display_socket=no
    [ ${#handset_display_files[@]} -eq 0 ] || rm -f -- "${handset_display_files[@]}"
    handset_display_files=()
}
