# Sourced by the benchmarks: a private X server (Xvfb) with openbox as window
# manager, and XDG folders of its own, so nothing touches the user's display, settings or
# session bus.
#
#     source scripts/private-display.sh
#     start_private_display "$tmp" [WIDTHxHEIGHT]   # exports DISPLAY, XAUTHORITY, XDG_*
#     ...
#     stop_private_display
#
# Every wait is bounded; on failure start_private_display prints why and returns 1.

private_display_xvfb=
private_display_wm=

# pid: TERM, a bounded wait, then KILL.
stop_process() {
    local pid=$1 i
    [[ -n $pid ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# poll_until PID COMMAND...: runs COMMAND every 0.1 s until it succeeds (true) or PID has
# ended or 10 s have passed (false).
poll_until() {
    local pid=$1 i
    shift
    for ((i = 0; i < 100; i++)); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

start_private_display() {
    local tmp=$1 size=${2:-1280x1024} cookie display= wm_up=
    # The server loads every cookie in its -auth file whatever display it names, so the
    # cookie can be made before -displayfd tells us the number.
    export XAUTHORITY="$tmp/Xauthority"
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    : >"$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -auth "$XAUTHORITY" \
        3>"$tmp/display" </dev/null >"$tmp/xvfb.log" 2>&1 &
    private_display_xvfb=$!
    display_known() { [[ $(head -n1 "$tmp/display" 2>/dev/null) =~ ^[0-9]+$ ]]; }
    poll_until "$private_display_xvfb" display_known && display=$(head -n1 "$tmp/display")
    if [[ -z $display ]]; then
        echo "Xvfb did not start" >&2
        cat "$tmp/xvfb.log" >&2
        return 1
    fi
    xauth -q -f "$XAUTHORITY" add ":$display" MIT-MAGIC-COOKIE-1 "$cookie"
    export DISPLAY=":$display"

    # Away from the user's session, settings and caches.
    mkdir -m 0700 "$tmp/runtime" "$tmp/config" "$tmp/data" "$tmp/cache"
    export XDG_RUNTIME_DIR="$tmp/runtime"
    export XDG_CONFIG_HOME="$tmp/config"
    export XDG_DATA_HOME="$tmp/data"
    export XDG_CACHE_HOME="$tmp/cache"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

    openbox --sm-disable </dev/null >"$tmp/openbox.log" 2>&1 &
    private_display_wm=$!
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    poll_until "$private_display_wm" wm_running && wm_up=1
    if [[ -z $wm_up ]]; then
        echo "openbox did not start on $DISPLAY" >&2
        cat "$tmp/openbox.log" >&2
        return 1
    fi
}

stop_private_display() {
    stop_process "$private_display_wm"
    stop_process "$private_display_xvfb"
    private_display_wm=
    private_display_xvfb=
}
