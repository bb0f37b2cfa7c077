#!/usr/bin/env bash
# Composes the control bar as the player lays it out, from the committed
# skin PNGs, to judge the artwork by eye: one bar while playing (Stop, Pause)
# and one idle (Open, Play), each WIDTH wide (default 800), the time slider
# filled to 40 % and the volume at 70 %, and the logo on the default idle
# video area. Writes bar-playing.png, bar-idle.png, logo.png and window.png
# (logo above the idle bar) into DIR (default: a new temporary folder).
# Needs ImageMagick 6 (convert) and the DejaVu fonts.
set -euo pipefail

res="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/MediaPlayer/res/png"
dir=${1:-$(mktemp -d)}
width=${2:-800}
mkdir -p "$dir"

png() { echo "$res/$1.png"; }
size() { identify -format "$2" "$(png "$1")"; }

bar_h=$(size IDB_BAR_BKG %h)

# tile ID WIDTH: the image repeated across WIDTH, the last tile squeezed
# into what is left, as the bar draws it.
tile() {
    local f iw n rem parts=()
    f=$(png "$1"); iw=$(size "$1" %w)
    n=$(($2 / iw)); rem=$(($2 - n * iw))
    for ((i = 0; i < n; i++)); do parts+=("$f"); done
    ((rem > 0)) && parts+=(\( "$f" -resize "${rem}x$(size "$1" %h)!" \))
    convert -background none "${parts[@]}" +append miff:-
}
# Placement: buttons side by side from the left, one pixel apart and
# centred on the bar; the right group from the right edge; the time slider
# between, 4 pixels below centre.
place() { # id x → prints "x y"; the mute and volume sit 3 lower
    local id=$1 x=$2 dy=${3:-0}
    echo "$x $((dy + (bar_h - $(size "$id" %h)) / 2))"
}

bar() {
    local file=$1 slot1=$2 slot2=$3
    local args=() x w
    add() { args+=("$(png "$1")" -geometry "+$2+$3" -composite); }

    x=1
    read -r px py < <(place "$slot1" "$x"); add "$slot1" "$px" "$py"
    x=$((x + $(size "$slot1" %w) + 1))
    read -r px py < <(place "$slot2" "$x"); add "$slot2" "$px" "$py"
    x=$((x + $(size "$slot2" %w) + 1))
    for id in IDB_PREV IDB_NEXT; do
        read -r px py < <(place "$id" "$x"); add "$id" "$px" "$py"
        x=$((x + $(size "$id" %w) + 1))
    done
    local left_end=$x

    local r=$((width - 1))
    w=$(size IDB_FULLSCREEN1 %w)
    read -r px py < <(place IDB_FULLSCREEN1 $((r - w))); add IDB_FULLSCREEN1 "$px" "$py"
    r=$((r - w - 1))
    w=$(size IDB_MUTE %w)
    read -r px py < <(place IDB_MUTE $((r - w)) 3); add IDB_MUTE "$px" "$py"
    r=$((r - w - 1))
    w=$(size IDB_VOLUME_BAR %w)
    local vx=$((r - w)) vy
    read -r px vy < <(place IDB_VOLUME_BAR "$vx" 3); add IDB_VOLUME_BAR "$vx" "$vy"
    local right_end=$((r - w - 1))

    local vkw vkh
    vkw=$(size IDB_VOLUME_BALL %w); vkh=$(size IDB_VOLUME_BALL %h)
    add IDB_VOLUME_BALL $((vx + 70 * (w - vkw) / 100)) \
        $(((vy + vy + $(size IDB_VOLUME_BAR %h) - vkh) / 2))

    local tw=$((right_end - left_end)) th ty kw kh filled
    th=$(size IDB_TIME_BKG %h)
    ty=$(((bar_h - th) / 2 + 4))
    kw=$(size IDB_TIME_BALL %w); kh=$(size IDB_TIME_BALL %h)
    filled=$(((tw - kw) * 40 / 100))

    tile IDB_BAR_BKG "$width" >"$dir/.bar.miff"
    tile IDB_TIME_BKG "$tw" >"$dir/.track.miff"
    tile IDB_TIME_FORG "$filled" >"$dir/.fill.miff"
    convert "$dir/.bar.miff" \
        "${args[@]}" \
        "$dir/.track.miff" -geometry "+$left_end+$ty" -composite \
        "$dir/.fill.miff" -geometry "+$left_end+$ty" -composite \
        "$(png IDB_TIME_BALL)" -geometry "+$((left_end + filled))+$(((ty + ty + th - kh) / 2))" -composite \
        \( -size "${tw}x${ty}" xc:none -font DejaVu-Sans -pointsize 11 -fill '#202020' \
           -gravity southeast -annotate +0+1 '00:04:10 / 00:01:39' \) \
        -gravity northwest -geometry "+$left_end+0" -composite \
        "$dir/$file"
    rm -f "$dir/.bar.miff" "$dir/.track.miff" "$dir/.fill.miff"
}

bar bar-playing.png IDB_STOP IDB_PAUSE
bar bar-idle.png IDB_OPEN IDB_PLAY

if [[ -f $(png 142) ]]; then
    convert -size 672x420 xc:black "$(png 142)" -gravity center -composite "$dir/logo.png"
    convert -size "${width}x420" xc:black "$(png 142)" -gravity center -composite \
        "$dir/bar-idle.png" -append "$dir/window.png"
fi
echo "$dir"
