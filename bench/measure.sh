# Sourced by the benchmark scripts: the player's own CPU time and memory, read from /proc.

# The process's CPU time so far (user + system, all its threads), in seconds.
cpu_seconds() {
    local pid=$1 ticks
    ticks=$(getconf CLK_TCK)
    # Fields after the command name, which may hold blanks: utime is the 12th, stime the 13th.
    awk -v hz="$ticks" '{ sub(/^.*\) /, ""); printf "%.2f\n", ($12 + $13) / hz }' "/proc/$pid/stat"
}

# The process's peak resident memory so far, in MiB.
peak_rss_mib() {
    awk '/^VmHWM:/ { printf "%.0f\n", $2 / 1024 }' "/proc/$1/status"
}

# The top-level window of the process, once the window manager knows it (bounded: 10 s).
# The player's native child windows carry its name too; the top level is the one the window
# manager manages (it has a WM_STATE).
window_of() {
    local pid=$1 i id
    for ((i = 0; i < 100; i++)); do
        for id in $(xdotool search --onlyvisible --pid "$pid" --name '^Corvilo' 2>/dev/null); do
            xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state' &&
                { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# Waits, at most timeout seconds, until the window's title is exactly the given one.
wait_for_title() {
    local window=$1 title=$2 timeout=${3:-10} i
    for ((i = 0; i < timeout * 10; i++)); do
        [[ $(xdotool getwindowname "$window" 2>/dev/null) == "$title" ]] && return 0
        sleep 0.1
    done
    return 1
}

# CPU percent of one core between two readings taken seconds apart.
percent_of_core() {
    awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.2f\n", (b - a) * 100 / s }'
}
