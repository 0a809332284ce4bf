#!/usr/bin/env bash
# Prepares the program's data root: the three fonts the layout names, the Earth
# texture and the logo. The program reads this folder as its data root (build/data
# beside build/lumora, or a copy named by LUMORA_DATA) and writes its downloads and
# cookie jar there.
#   usage: scripts/prepare-data.sh DATA_DIR
set -euo pipefail
out=${1:?usage: prepare-data.sh DATA_DIR}
mkdir -p "$out/img"

roboto=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
yanone=/usr/share/fonts/opentype/yanone-kaffeesatz
# The layout uses a light, a black and a condensed face: Roboto Light and Black, and
# Yanone Kaffeesatz for the condensed one (the 228-pixel menu must hold "TIME OF DATA
# CAPTURE:"), under the file names the program loads.
install -m 0644 "$roboto/Roboto-Light.ttf" "$out/DINLig.ttf"
install -m 0644 "$roboto/Roboto-Black.ttf" "$out/DINBla.ttf"
install -m 0644 "$yanone/YanoneKaffeesatz-Regular.otf" "$out/DINEng.otf"

# Equirectangular Earth map, 1024 x 512, north up (public-domain Blue Marble imagery).
earth="$out/img/earthHeightMap1k_opaque.png"
if [ ! -s "$earth" ]; then
  convert /usr/share/xplanet/images/earth.jpg -resize '1024x512!' -alpha off "PNG24:$earth"
fi

# White-on-transparent logo: the Earth with an orbit and an object on it.
logo="$out/img/namelogo_white.png"
if [ ! -s "$logo" ]; then
  convert -size 200x168 xc:none -fill none -stroke white -strokewidth 10 \
    -draw "circle 100,84 100,34" \
    -strokewidth 6 -draw "ellipse 100,84 92,30 0,360" \
    -fill white -stroke none -draw "circle 178,66 178,54" \
    "PNG32:$logo"
fi
echo "prepare-data: $out ready"
