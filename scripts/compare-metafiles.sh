#!/usr/bin/env bash
# Renders metafiles (WMF and EMF) with our player (artvane --convert) and with two references,
# LibreOffice Draw (headless) and, for WMF, libwmf's wmf2gd, and writes a side-by-side sheet
# per file and a table of content similarity to LibreOffice's picture.
#   scripts/compare-metafiles.sh [--install] [OUTDIR [FILE|FOLDER...]]
# Default files: the sample corpus's wmf/ ($METAFILE_CORPUS, else shared/corpus beside the
# checkout or beside its folder) when present, else tests/data/wmf, then examples/clipart, the
# corpus's emf/ and tests/data/emf. OUTDIR defaults to build/metafile-compare.
#
# Similarity: each picture is trimmed to what it draws, its white page cut away (so framing
# rules do not count; a colour drawn to the picture's edges stays), the
# reference is scaled to the trimmed box of the picture it is compared with (both players draw
# at the metafile's own size, LibreOffice at its own), both are made grey and softened by a pixel
# (so glyph and antialiasing differences weigh less than missing or misplaced shapes); the
# figure is 100 x (1 - normalised RMS difference), 100 for the same picture.
#
# Needs ImageMagick, LibreOffice Draw (soffice) and wmf2gd (libwmf-bin). With --install, or
# when one is missing, it installs libreoffice-draw-nogui and libwmf-bin without recommends
# (LibreOffice is large, so the test command never does). Uses $ARTVANE when set, else the
# artvane of $BUILD_DIR (default build/), which it does not build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
artvane=$(realpath -m "${ARTVANE:-$build/viewer/artvane}")

install=0
if [ "${1:-}" = "--install" ]; then
  install=1
  shift
fi
out=${1:-$build/metafile-compare}
[ $# -gt 0 ] && shift

install_references() {
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "compare-metafiles: installing libreoffice-draw-nogui libwmf-bin" >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    libreoffice-draw-nogui libwmf-bin >/dev/null
}
if [ $install -eq 1 ] || ! command -v soffice >/dev/null || ! command -v wmf2gd >/dev/null; then
  install_references
fi
for tool in soffice wmf2gd convert compare montage identify; do
  command -v "$tool" >/dev/null || { echo "compare-metafiles: $tool is missing" >&2; exit 2; }
done
[ -x "$artvane" ] || { echo "compare-metafiles: no artvane at $artvane (build it first)" >&2; exit 2; }

files=()
add_from() {
  local f
  for f in "$1"/*.wmf "$1"/*.WMF "$1"/*.emf "$1"/*.EMF; do
    [ -f "$f" ] && files+=("$f")
  done
  return 0
}
if [ $# -gt 0 ]; then
  for a in "$@"; do
    if [ -d "$a" ]; then add_from "$a"; else files+=("$a"); fi
  done
else
  # The sample corpus lies beside the checkout, or beside the folder of work trees.
  corpus=${METAFILE_CORPUS:-}
  for c in "$root/../shared/corpus" "$root/../../shared/corpus"; do
    [ -z "$corpus" ] && [ -d "$c" ] && corpus=$c
  done
  if [ -n "$corpus" ] && [ -d "$corpus/wmf" ]; then add_from "$corpus/wmf"
  else add_from "$root/tests/data/wmf"; fi
  add_from "$root/examples/clipart"
  if [ -n "$corpus" ] && [ -d "$corpus/emf" ]; then add_from "$corpus/emf"; fi
  add_from "$root/tests/data/emf"
fi

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

similarity() {
  local ours=$1 ref=$2 size rmse
  size=$(identify -format '%wx%h' "$ours")
  convert "$ours" -colorspace gray -blur 0x1 "$work/a.png"
  convert "$ref" -resize "$size!" -colorspace gray -blur 0x1 "$work/b.png"
  rmse=$(compare -metric RMSE "$work/a.png" "$work/b.png" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
  awk -v e="${rmse:-1}" 'BEGIN { printf "%.1f", 100 * (1 - e) }'
}
# Only the white page is trimmed: a white border first makes the corners white, else a picture
# drawn to its edges would lose its outer colour wherever its corner pixel has it.
trimmed() {
  convert "$1" -background white -flatten -bordercolor white -border 1 -fuzz 2% -trim +repage "$2"
}

# LibreOffice converts them all in one start; its own profile keeps the user's out of it.
mkdir -p "$work/in" "$work/lo"
# Each file goes by its name with its extension, so a WMF and an EMF of one name stay apart.
label() { local b; b=$(basename "$1"); echo "${b%.*}-$(echo "${b##*.}" | tr 'A-Z' 'a-z')"; }
for f in "${files[@]}"; do cp "$f" "$work/in/$(label "$f").$(echo "${f##*.}" | tr 'A-Z' 'a-z')"; done
timeout 600 soffice -env:UserInstallation="file://$work/profile" --headless \
  --convert-to png --outdir "$work/lo" "$work"/in/* >/dev/null 2>&1 || true

printf '%-24s %-9s %-9s %-9s %s\n' file ours~LO wmf2gd~LO ours~wmf2gd note | tee "$out/similarity.txt"
sheets=()
total=0 ahead=0
for f in "${files[@]}"; do
  base=$(basename "$f")
  name=$(label "$f")
  ext=$(echo "${base##*.}" | tr 'A-Z' 'a-z')
  cp "$f" "$work/$name.$ext"
  note=""
  if ! (cd "$work" && timeout 60 "$artvane" --convert "$name.$ext" >/dev/null 2>&1); then
    printf '%-24s %s\n' "$name" "ours failed" | tee -a "$out/similarity.txt"
    continue
  fi
  convert "$work/$name.bmp" "$out/$name.ours.png"
  w=$(identify -format '%w' "$out/$name.ours.png")
  h=$(identify -format '%h' "$out/$name.ours.png")
  trimmed "$out/$name.ours.png" "$work/ours.png"
  lo=$work/lo/$name.png
  if [ ! -f "$lo" ] || ! trimmed "$lo" "$work/lo.png" 2>/dev/null; then
    printf '%-24s %s\n' "$name" "LibreOffice failed" | tee -a "$out/similarity.txt"
    continue
  fi
  cp "$work/lo.png" "$out/$name.lo.png"
  if [ "$(identify -format '%w' "$work/lo.png")" -le 1 ]; then
    note="LibreOffice drew nothing"
  fi
  s_ours=$(similarity "$work/ours.png" "$work/lo.png")
  s_wmf=- s_pair=-
  images=(-label ours "$out/$name.ours.png" -label LibreOffice "$out/$name.lo.png")
  if [ "$ext" = wmf ] && timeout 60 wmf2gd -t png --maxwidth="$w" --maxheight="$h" --maxpect \
      -o "$out/$name.wmf2gd.png" "$f" >/dev/null 2>&1; then
    trimmed "$out/$name.wmf2gd.png" "$work/wmf.png"
    s_wmf=$(similarity "$work/wmf.png" "$work/lo.png")
    s_pair=$(similarity "$work/ours.png" "$work/wmf.png")
    images+=(-label wmf2gd "$out/$name.wmf2gd.png")
    total=$((total + 1))
    awk -v a="$s_ours" -v b="$s_wmf" 'BEGIN { exit !(a + 0 >= b + 0) }' && ahead=$((ahead + 1))
  fi
  printf '%-24s %-9s %-9s %-9s %s\n' "$name" "$s_ours" "$s_wmf" "$s_pair" "$note" | tee -a "$out/similarity.txt"
  if montage "${images[@]}" -tile "$(( ${#images[@]} / 3 ))x1" -geometry '+8+8' \
      -title "$name  ours~LO $s_ours  wmf2gd~LO $s_wmf" "$out/$name.sheet.png" 2>/dev/null; then
    sheets+=("$out/$name.sheet.png")
  else
    echo "  (no sheet for $name: too large for ImageMagick's limits)"
  fi
done
echo "ours at least as close to LibreOffice as wmf2gd on $ahead of $total metafiles" \
  | tee -a "$out/similarity.txt"
if [ ${#sheets[@]} -gt 0 ]; then
  montage "${sheets[@]}" -tile 1x -geometry '+0+4' "$out/sheet.png" 2>/dev/null \
    || echo "the sheets are too large to join; each is in $out"
fi
echo "sheets and figures in $out"
