#!/usr/bin/env bash
# Renders every metafile of tests/data/wmf with our player (artvane --convert) and with
# libwmf's wmf2gd at the same size, and writes a side-by-side sheet and a similarity figure
# per file. Each picture is trimmed to what it draws before comparing, so the two programs'
# framing rules do not count.
#   scripts/compare-metafiles.sh [OUTDIR]      (default: build/metafile-compare)
# Needs: wmf2gd (Debian package libwmf-bin) and ImageMagick. Uses $ARTVANE when set, else
# the artvane of $BUILD_DIR (default build/), which it does not build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
artvane=${ARTVANE:-$build/viewer/artvane}
out=${1:-$build/metafile-compare}

for tool in wmf2gd convert compare montage; do
  command -v "$tool" >/dev/null || { echo "compare-metafiles: $tool is missing" >&2; exit 2; }
done
[ -x "$artvane" ] || { echo "compare-metafiles: no artvane at $artvane (build it first)" >&2; exit 2; }

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# Similarity of two trimmed pictures: both scaled to the reference's box, softened by a pixel
# so that glyph and antialiasing differences weigh less than missing or misplaced shapes,
# then 100 x (1 - normalised RMS difference).
similarity() {
  local ours=$1 ref=$2 size
  size=$(identify -format '%wx%h' "$ref")
  convert "$ours" -resize "$size!" -colorspace gray -blur 0x1 "$work/a.png"
  convert "$ref" -colorspace gray -blur 0x1 "$work/b.png"
  local rmse
  rmse=$(compare -metric RMSE "$work/a.png" "$work/b.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
  awk -v e="${rmse:-1}" 'BEGIN { printf "%.1f", 100 * (1 - e) }'
}

printf '%-14s %-11s %-11s %s\n' file ours wmf2gd similarity | tee "$out/similarity.txt"
sheets=()
for wmf in "$root"/tests/data/wmf/*.wmf; do
  name=$(basename "$wmf" .wmf)
  cp "$wmf" "$work/$name.wmf"
  if ! (cd "$work" && timeout 60 "$artvane" --convert "$name.wmf" >/dev/null 2>&1); then
    printf '%-14s %s\n' "$name" "ours failed" | tee -a "$out/similarity.txt"
    continue
  fi
  convert "$work/$name.bmp" "$out/$name.ours.png"
  w=$(identify -format '%w' "$out/$name.ours.png")
  h=$(identify -format '%h' "$out/$name.ours.png")
  if ! timeout 60 wmf2gd -t png --maxwidth="$w" --maxheight="$h" --maxpect \
      -o "$out/$name.wmf2gd.png" "$wmf" >/dev/null 2>&1; then
    printf '%-14s %-11s %s\n' "$name" "${w}x$h" "wmf2gd failed" | tee -a "$out/similarity.txt"
    continue
  fi
  convert "$out/$name.ours.png" -background white -flatten -trim +repage "$work/ours.png"
  convert "$out/$name.wmf2gd.png" -background white -flatten -trim +repage "$work/ref.png"
  score=$(similarity "$work/ours.png" "$work/ref.png")
  printf '%-14s %-11s %-11s %s\n' "$name" "${w}x$h" \
    "$(identify -format '%wx%h' "$out/$name.wmf2gd.png")" "$score" | tee -a "$out/similarity.txt"
  if montage -label "ours" "$out/$name.ours.png" -label "wmf2gd" "$out/$name.wmf2gd.png" \
      -tile 2x1 -geometry '+8+8' -title "$name  $score" "$out/$name.sheet.png" 2>/dev/null; then
    sheets+=("$out/$name.sheet.png")
  else
    echo "  (no sheet for $name: too large for ImageMagick's limits)"
  fi
done
if [ ${#sheets[@]} -gt 0 ]; then
  montage "${sheets[@]}" -tile 1x -geometry '+0+4' "$out/sheet.png" 2>/dev/null \
    || echo "the sheets are too large to join; each is in $out"
fi
echo "sheets and figures in $out"
