#!/usr/bin/env bash
# Regenerates the idle logo MediaPlayer/res/png/142.png (and 142@2x.png, twice the size,
# for high-density screens), 316 x 155 with
# alpha, shown centred on the black video area while nothing plays: the
# window icon's mark (a dark-teal disc with a white "play" triangle) beside
# the name "Corvilo". The build does not run this; the PNG is committed.
# Needs ImageMagick 6 (convert) and fonts-dejavu-core.
set -euo pipefail

out="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/MediaPlayer/res/png"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[[ -f $font ]] || { echo "missing $font (fonts-dejavu-core)" >&2; exit 1; }

# Deterministic files: no timestamps or other text chunks.
png=(-strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt -define png:color-type=6)

w=316 h=155
f() { awk "BEGIN { print $1 }"; }

# render K SCALE FILE: the logo drawn K times over and shrunk to SCALE times its size.
render() {
    local k=$1 scale=$2 file=$3
    local W=$((w * k)) H=$((h * k))
    local d D c r tl tr tt tb mid pt nw nh gap x0

    # The mark, D pixels across, in the window icon's proportions.
    d=96
    D=$((d * k))
    c=$(f "$D / 2 - 0.5")
    r=$(f "$D / 2 - $D / 32")
    tl=$(f "$D * 0.385 - 0.5"); tr=$(f "$D * 0.745 - 0.5")
    tt=$(f "$D * 0.275 - 0.5"); tb=$(f "$D * 0.725 - 0.5")
    mid=$(f "($tt + $tb) / 2")
    convert -size "${D}x${D}" gradient:'#1f8b90'-'#0a3f46' \
        \( -size "${D}x${D}" xc:black -fill white -draw "circle $c,$c $c,$(f "$c - $r")" \) \
        -alpha off -compose CopyOpacity -composite -compose Over \
        \( -size "${D}x${D}" xc:none -fill none -stroke '#ffffff40' -strokewidth "$(f "$D / 64")" \
           -draw "circle $c,$c $c,$(f "$c - $r + $D / 128")" \) -composite \
        -fill white -stroke white -strokewidth "$(f "$D / 24")" \
        -draw "stroke-linejoin round polygon $tl,$tt $tl,$tb $tr,$mid" \
        "$work/mark.miff"

    # The name, light on the dark, measured so that mark and name together are
    # centred.
    pt=$((50 * k))
    convert -background none -fill '#eef2f3' -font "$font" -pointsize "$pt" \
        -kerning "$k" label:Corvilo -trim +repage "$work/name.miff"
    nw=$(identify -format %w "$work/name.miff")
    nh=$(identify -format %h "$work/name.miff")
    gap=$((18 * k))
    x0=$(((W - D - gap - nw) / 2))
    # The name's cap height is centred on the mark; "Corvilo" has no descender.
    convert -size "${W}x${H}" xc:none \
        "$work/mark.miff" -geometry "+$x0+$(((H - D) / 2))" -composite \
        "$work/name.miff" -geometry "+$((x0 + D + gap))+$(((H - nh) / 2))" -composite \
        -filter Box -resize "$((w * scale))x$((h * scale))" "${png[@]}" "PNG32:$work/$file.png"
    mv -f "$work/$file.png" "$out/$file.png"
}

render 4 1 142
# Twice the pixels for high-density screens, from a canvas twice as fine.
render 8 2 142@2x
