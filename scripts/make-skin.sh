#!/usr/bin/env bash
# Regenerates the control bar skin MediaPlayer/res/png/IDB_*.png (and each at twice the
# size, IDB_*@2x.png, for high-density screens): a light
# brushed-silver strip (dark text must read on it) with graphite round
# buttons, a dark-teal Play/Pause button like the window icon, a teal
# elapsed fill and white knobs. The build does not run this; the PNGs are
# committed. Needs ImageMagick 6 (convert).
#
# The sizes are what the bar's layout is built on: bar 36 high, transport
# buttons 36 x 32, full screen 32 x 26, mute 28 x 24, volume track 68 x 12
# with a 16 x 12 knob, time track and fill 12 high. Strips that are tiled
# (bar, time track, time fill) have identical columns, because the last
# tile of a row is squeezed rather than cut.
set -euo pipefail

out="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/MediaPlayer/res/png"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Deterministic files: no timestamps or other text chunks.
png=(-strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt -define png:color-type=6)

# Everything is drawn K times over and shrunk, so edges come out smooth.
# Drawings are written in the final image's pixels, with pixel edges on whole
# numbers; XF maps that onto the big canvas, whose pixel centres are whole.
k=8
xf="translate -0.5,-0.5 scale $k,$k"

calc() { awk "BEGIN { printf \"%d\", ($1) + 0.5 }"; }

# paint W H FILL: a big canvas of one colour, or of a vertical gradient
# written "TOP-BOTTOM@Y0,Y1" that runs from row Y0 to row Y1 (final pixels).
paint() {
    local w=$(($1 * k)) h=$(($2 * k)) fill=$3
    if [[ $fill != *@* ]]; then
        convert -size "${w}x${h}" "xc:$fill" miff:-
        return
    fi
    local cols=${fill%@*} span=${fill#*@}
    local top=${cols%-*} bottom=${cols#*-}
    local a b g
    a=$(calc "${span%,*} * $k"); b=$(calc "${span#*,} * $k")
    ((a < 1)) && a=1
    ((b > h - 1)) && b=$((h - 1))
    g=$((b - a))
    convert -size "${w}x${a}" "xc:$top" \
        \( -size "${w}x${g}" "gradient:$top-$bottom" \) \
        \( -size "${w}x$((h - b))" "xc:$bottom" \) -append miff:-
}

# layer NAME W H FILL MVG [OPACITY%] [BLUR]: the shapes of MVG (drawn in
# white, final pixels) filled with FILL, at the big size, kept in $work.
layer() {
    local name=$1 w=$2 h=$3 fill=$4 mvg=$5 op=${6:-100} blur=${7:-0}
    local sigma
    sigma=$(awk -v b="$blur" -v k="$k" 'BEGIN { print b * k }')
    paint "$w" "$h" "$fill" >"$work/paint.miff"
    convert "$work/paint.miff" -alpha set \
        \( -size "$((w * k))x$((h * k))" xc:black +antialias -fill white -stroke none \
           -draw "$xf $mvg" -blur "0x$sigma" -alpha copy \) \
        -compose DstIn -composite -compose Over \
        -channel A -evaluate multiply "$(awk -v o="$op" 'BEGIN { print o / 100 }')" +channel \
        "$work/$name.miff"
}

# image FILE W H LAYER...: the layers, bottom first, shrunk to W x H as FILE.png, and to
# 2W x 2H as FILE@2x.png for screens of twice the density (the same drawing, more pixels).
image() {
    local file=$1 w=$2 h=$3
    shift 3
    local layers=()
    for l in "$@"; do layers+=("$work/$l.miff"); done
    convert -size "$((w * k))x$((h * k))" xc:none "${layers[@]}" \
        -background none -compose Over -flatten "$work/$file.miff"
    convert "$work/$file.miff" -filter Box -resize "${w}x${h}" "${png[@]}" "PNG32:$work/$file.png"
    convert "$work/$file.miff" -filter Box -resize "$((w * 2))x$((h * 2))" "${png[@]}" \
        "PNG32:$work/$file@2x.png"
    mv -f "$work/$file.png" "$out/$file.png"
    mv -f "$work/$file@2x.png" "$out/$file@2x.png"
}

# Palette.
graphite_top='#4d555c'
graphite_bottom='#1e2327'
teal_top='#1f8b90'
teal_bottom='#0a3f46'
glyph='#ffffff'

# button FILE W H CX CY R TOP BOTTOM GLYPH_MVG: a round button with a soft
# shadow, a gradient body, a thin dark edge, a light inner rim and a white glyph.
button() {
    local file=$1 w=$2 h=$3 cx=$4 cy=$5 r=$6 top=$7 bottom=$8 g=$9
    local edge ring
    edge=$(awk -v x="$cx" -v r="$r" 'BEGIN { print x + r }')
    ring=$(awk -v x="$cx" -v r="$r" 'BEGIN { print x + r - 0.75 }')
    layer shadow "$w" "$h" black "circle $cx,$(awk -v y="$cy" 'BEGIN { print y + 0.7 }') $edge,$(awk -v y="$cy" 'BEGIN { print y + 0.7 }')" 45 0.7
    layer body "$w" "$h" "$top-$bottom@$(awk -v y="$cy" -v r="$r" 'BEGIN { print y - r "," y + r }')" \
        "circle $cx,$cy $edge,$cy"
    layer rim "$w" "$h" "#ffffff-#ffffff00@$(awk -v y="$cy" -v r="$r" 'BEGIN { print y - r "," y + r * 0.4 }')" \
        "fill none stroke white stroke-width 0.75 circle $cx,$cy $ring,$cy" 45
    layer glyphshadow "$w" "$h" black "translate 0,0.6 $g" 35 0.5
    layer glyph "$w" "$h" "$glyph" "$g"
    image "$file" "$w" "$h" shadow body rim glyphshadow glyph
}

# Transport buttons: 36 x 32, a disc 27 across. It sits half a pixel high,
# leaving room below for its shadow, also when a pressed button is drawn
# one pixel down and right.
tb() { button "$1" 36 32 18 15.5 13.5 "$2" "$3" "$4"; }

tb IDB_PLAY "$teal_top" "$teal_bottom" \
    "stroke white stroke-width 1.4 stroke-linejoin round polygon 15.2,10.6 15.2,20.4 23.2,15.5"
tb IDB_PAUSE "$teal_top" "$teal_bottom" \
    "roundrectangle 13.5,10.5 16.5,20.5 0.8,0.8 roundrectangle 19.5,10.5 22.5,20.5 0.8,0.8"
tb IDB_STOP "$graphite_top" "$graphite_bottom" \
    "roundrectangle 13.5,11 22.5,20 1.2,1.2"
tb IDB_OPEN "$graphite_top" "$graphite_bottom" \
    "stroke white stroke-width 1 stroke-linejoin round polygon 12.5,16.8 23.5,16.8 18,11 \
     roundrectangle 12.5,18.4 23.5,20.4 0.6,0.6"
tb IDB_PREV "$graphite_top" "$graphite_bottom" \
    "roundrectangle 12.5,10.8 14.5,20.2 0.6,0.6 \
     stroke white stroke-width 1 stroke-linejoin round polygon 23.5,11.3 23.5,19.7 15.8,15.5"
tb IDB_NEXT "$graphite_top" "$graphite_bottom" \
    "roundrectangle 21.5,10.8 23.5,20.2 0.6,0.6 \
     stroke white stroke-width 1 stroke-linejoin round polygon 12.5,11.3 12.5,19.7 20.2,15.5"

# arc CX CY R FROM TO: an open polyline along a circle, angles in degrees
# clockwise from the right (ImageMagick strokes an arc path as if closed).
arc() {
    awk -v x="$1" -v y="$2" -v r="$3" -v a="$4" -v b="$5" 'BEGIN {
        printf "polyline"
        for (i = 0; i <= 24; i++) {
            t = (a + (b - a) * i / 24) * atan2(0, -1) / 180
            printf " %.3f,%.3f", x + r * cos(t), y + r * sin(t)
        }
    }'
}

# Mute: 28 x 24, a loudspeaker with two sound waves.
button IDB_MUTE 28 24 14 11.5 10.5 "$graphite_top" "$graphite_bottom" \
    "polygon 8,10 10,10 13,7.5 13,15.5 10,13 8,13 \
     fill none stroke white stroke-width 1.1 stroke-linecap round stroke-linejoin round \
     $(arc 13 11.5 2.5 -55 55) $(arc 13 11.5 5.5 -55 55)"

# Full screen and leave full screen: 32 x 26, four corners pointing out or in.
corners_out="fill none stroke white stroke-width 1.5 stroke-linecap round stroke-linejoin round \
    polyline 10.8,10.3 10.8,7.8 13.3,7.8 polyline 18.7,7.8 21.2,7.8 21.2,10.3 \
    polyline 21.2,14.7 21.2,17.2 18.7,17.2 polyline 13.3,17.2 10.8,17.2 10.8,14.7"
corners_in="fill none stroke white stroke-width 1.5 stroke-linecap round stroke-linejoin round \
    polyline 10.8,10.3 13.3,10.3 13.3,7.8 polyline 18.7,7.8 18.7,10.3 21.2,10.3 \
    polyline 21.2,14.7 18.7,14.7 18.7,17.2 polyline 13.3,17.2 13.3,14.7 10.8,14.7"
button IDB_FULLSCREEN1 32 26 16 12.5 11.5 "$graphite_top" "$graphite_bottom" "$corners_out"
button IDB_FULLSCREEN2 32 26 16 12.5 11.5 "$graphite_top" "$graphite_bottom" "$corners_in"

# Bar background, 36 high, tiled: a dark top edge under the video, a light
# line, then brushed silver down to a darker bottom line.
bw=32
layer bar "$bw" 36 '#f3f4f5-#cfd3d7@2,35' "rectangle 0,0 $bw,36"
layer bartop "$bw" 36 '#5c636a' "rectangle 0,0 $bw,1"
layer barlight "$bw" 36 '#ffffff' "rectangle 0,1 $bw,2" 90
layer barbottom "$bw" 36 '#aeb3b8' "rectangle 0,35 $bw,36"
image IDB_BAR_BKG "$bw" 36 bar bartop barlight barbottom

# Time track and fill, 12 high, tiled: a 4-pixel groove in the middle rows
# with a shaded top and a light line under it, so it looks pressed in.
tw=32
groove() {
    local name=$1 top=$2 bottom=$3 shade=$4
    layer "${name}g" "$tw" 12 "$top-$bottom@4,8" "rectangle 0,4 $tw,8"
    layer "${name}s" "$tw" 12 "$shade" "rectangle 0,4 $tw,5" 60
    layer "${name}l" "$tw" 12 '#ffffff' "rectangle 0,8 $tw,9" 75
}
groove track '#9aa1a7' '#bcc2c7' '#6f777e'
image IDB_TIME_BKG "$tw" 12 trackg tracks trackl
groove fill '#17979d' '#25b3b8' '#0b5a60'
image IDB_TIME_FORG "$tw" 12 fillg fills filll

# Knobs: white discs with a grey edge; the time knob carries a teal dot.
knob() {
    local file=$1 w=$2 dot=$3
    local cx
    cx=$(awk -v w="$w" 'BEGIN { print w / 2 }')
    layer kshadow "$w" 12 black "circle $cx,6.4 $(awk -v x="$cx" 'BEGIN { print x + 5.6 }'),6.4" 45 0.5
    layer kedge "$w" 12 '#7a838b' "circle $cx,5.8 $(awk -v x="$cx" 'BEGIN { print x + 5.6 }'),5.8"
    layer kbody "$w" 12 '#ffffff-#d9dee2@0.5,11' "circle $cx,5.8 $(awk -v x="$cx" 'BEGIN { print x + 4.7 }'),5.8"
    local layers=(kshadow kedge kbody)
    if [[ $dot == yes ]]; then
        layer kdot "$w" 12 "$teal_top" "circle $cx,5.8 $(awk -v x="$cx" 'BEGIN { print x + 1.9 }'),5.8"
        layers+=(kdot)
    fi
    image "$file" "$w" 12 "${layers[@]}"
}
knob IDB_TIME_BALL 12 yes
knob IDB_VOLUME_BALL 16 no

# Volume track, 68 x 12: a groove that widens to the right, as loudness grows.
layer vg 68 12 '#9aa1a7-#bcc2c7@2,10' "polygon 7,7.8 64,3.2 64,9 7,9 \
    circle 7,8.4 7,7.8 circle 64,6.1 64,3.2"
layer vs 68 12 '#6f777e' "polygon 7,7.8 64,3.2 64,4.2 7,8.5" 55
layer vl 68 12 '#ffffff' "rectangle 6.5,9 64.5,10" 75
image IDB_VOLUME_BAR 68 12 vg vs vl
