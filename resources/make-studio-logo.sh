#!/bin/sh
# Redraws studio_logo.png, the "KQ STUDIO" wordmark (963 x 232, RGBA, transparent background).
# Needs ImageMagick and the fonts of fonts-texgyre and fonts-lato.
set -e
cd "$(dirname "$0")"
adventor=/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreadventor-bold.otf
lato=/usr/share/fonts/truetype/lato/Lato-Bold.ttf

convert -size 1200x300 xc:none \
    -font "$adventor" -pointsize 200 -fill '#ff3f8e' -gravity West -annotate +18+6 'KQ' \
    -fill '#e9e6df' -draw 'roundrectangle 346,90 355,218 4,4' \
    -font "$lato" -pointsize 116 -kerning 14 -fill '#e9e6df' -gravity West -annotate +390+2 'STUDIO' \
    -trim +repage -background none -gravity center -extent 963x232 \
    -depth 8 -strip PNG32:studio_logo.png
