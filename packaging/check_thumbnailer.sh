#!/usr/bin/env bash
# Checks the installed thumbnailer entry the way a file manager's thumbnail service uses it:
# the entry is well formed and names MIME types the database knows (ours included), and its
# Exec line, with %s %i %o (and %u) filled in, makes a PNG of at most the asked size for a
# metafile, an enhanced metafile, icon files, NE and PE modules, with no display and a home
# of its own, both into an output file the service made and holds open and into a new one.
#   check_thumbnailer.sh BUILD_DIR
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-thumbs-XXXXXX")
trap 'rm -rf "$work"' EXIT
dest=$work/dest
fail=0
problem() { echo "FAIL: $*"; fail=1; }

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
entry=$dest/usr/share/thumbnailers/works.velmora.artvane.thumbnailer
mime=$dest/usr/share/mime/packages/works.velmora.artvane.xml
[ -s "$entry" ] || { echo "FAIL: not installed: $entry"; exit 1; }
[ -s "$mime" ] || problem "not installed: $mime"
xmllint --noout "$mime" || problem "MIME package is not well-formed XML"

# The entry: one [Thumbnailer Entry] group of the keys the services read.
[ "$(grep -v '^#' "$entry" | grep -v '^$' | head -n 1)" = "[Thumbnailer Entry]" ] \
  || problem "the entry does not start with [Thumbnailer Entry]"
while IFS= read -r line; do
  case $line in
    ''|'#'*|'[Thumbnailer Entry]') ;;
    TryExec=*|Exec=*|MimeType=*) ;;
    *) problem "unexpected line in the entry: $line" ;;
  esac
done <"$entry"
value() { sed -n "s/^$1=//p" "$entry"; }
exec_line=$(value Exec)
types=$(value MimeType)
program=$(value TryExec)
[ "$program" = artvane-thumbnailer ] || problem "TryExec is not artvane-thumbnailer"
# A run per file shown: the program links no Qt at all (it draws icon files itself), and the
# picture module it loads for other files neither the widget libraries, Qt Svg (a thumbnail
# never writes SVG) nor the disk image readers'.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
grep -q '^libQt6' <<<"$(needed "$dest/usr/bin/$program")" && problem "$program links Qt"
module=$(find "$dest/usr/lib" -name artvane-thumbnailer-pictures.so | head -n 1)
if [ -z "$module" ]; then
  problem "the picture module is not installed"
else
  for lib in libQt6Widgets libQt6Svg libtsk libarchive; do
    grep -q "^$lib" <<<"$(needed "$module")" && problem "$module links $lib"
  done
fi
for code in %s %o; do
  [[ $exec_line == *"$code"* ]] || problem "Exec has no $code: $exec_line"
done
[[ $exec_line == *%i* || $exec_line == *%u* ]] || problem "Exec names no input: $exec_line"
[[ $types == *';' ]] || problem "MimeType does not end in ';'"

# Every type is one the MIME database names, as a type or an alias, or one our package adds.
known=$(cat /usr/share/mime/packages/*.xml "$mime" \
  | grep -o -E '<(mime-type|alias) type="[^"]+"' | sed 's/.*type="//; s/"$//' | sort -u)
IFS=';' read -r -a listed <<<"$types"
for t in "${listed[@]}"; do
  grep -qxF "$t" <<<"$known" || problem "MIME type unknown to the database: $t"
done
for t in image/wmf image/emf image/vnd.microsoft.icon application/x-ms-dos-executable \
  application/x-ms-ne-executable application/vnd.microsoft.portable-executable; do
  [[ ";$types" == *";$t;"* ]] || problem "MimeType does not list $t"
done

# Run it as a thumbnail service does: the installed program first on PATH, no display, a
# fresh home and configuration, the codes replaced by the size, the paths and the URI.
samples=$work/samples
mkdir -p "$samples" "$work/home"
cp "$src/examples/clipart/house.wmf" "$src/examples/clipart/smiley.ico" "$samples/"
cp "$src/tests/data/ico/multi-size.ico" "$samples/multi.ico"
cp "$src/tests/data/wmf/text.wmf" "$samples/" # text: the one kind that needs fonts
cp "$src/fuzz/corpus/ne/library.icl" "$src/fuzz/corpus/ne/single.exe" "$samples/"
cp "$src/fuzz/corpus/pe/pe32.dll" "$samples/pe32.dll"
cp "$src/fuzz/corpus/pe/pe32plus.dll" "$samples/with space.dll"
emf=$(ls "$src"/fuzz/corpus/emf/* 2>/dev/null | head -n 1 || true)
[ -n "$emf" ] && cp "$emf" "$samples/picture.emf"
read -r -a words <<<"$exec_line"
made=0
for size in 128 32; do
  for f in "$samples"/*; do
    out=$work/out-$size-$(basename "$f").png
    args=()
    for w in "${words[@]}"; do
      w=${w//%s/$size}
      w=${w//%i/$f}
      w=${w//%u/file://$f}
      w=${w//%o/$out}
      args+=("$w")
    done
    # At 128 as tumbler does it: the service makes the output file and reads the one it holds
    # open. At 32 as GNOME's does: a name not yet there, read by name afterwards.
    seen=$out
    if [ "$size" -eq 128 ]; then
      : >"$out"
      exec 3<"$out"
      seen=$out.seen
    fi
    if ! env -i PATH="$dest/usr/bin:/usr/bin:/bin" HOME="$work/home" \
      XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
      "${args[@]}" 2>"$work/err"; then
      problem "$(basename "$f") at $size: $(cat "$work/err")"
      [ "$size" -eq 128 ] && exec 3<&-
      continue
    fi
    if [ "$size" -eq 128 ]; then
      cat <&3 >"$seen"
      exec 3<&-
    fi
    read -r format w h < <(identify -format '%m %w %h\n' "$seen" 2>/dev/null | head -n 1) \
      || { problem "$(basename "$f") at $size: identify cannot read $seen"; continue; }
    [ "$format" = PNG ] || problem "$(basename "$f") at $size: $format, not PNG"
    if [ "$w" -gt "$size" ] || [ "$h" -gt "$size" ] || [ "$w" -lt 1 ] || [ "$h" -lt 1 ]; then
      problem "$(basename "$f") at $size: $w x $h"
    fi
    made=$((made + 1))
  done
done
# A metafile fills the square on its longer side; the largest image of a 256-pixel icon too.
for f in house.wmf multi.ico; do
  read -r w h < <(identify -format '%w %h\n' "$work/out-128-$f.png.seen")
  [ "$w" -eq 128 ] || [ "$h" -eq 128 ] || problem "$f at 128 is $w x $h"
done
# Icon files and modules' icons the program draws itself: the same thumbnail as the picture
# code's, to a few steps of rounding where the image shrinks.
for f in smiley.ico multi.ico library.icl pe32.dll; do
  for size in 128 32; do
    mine=$work/out-$size-$f.png
    [ "$size" -eq 128 ] && mine=$mine.seen
    env -i PATH="$dest/usr/bin:/usr/bin:/bin" HOME="$work/home" \
      artvane --thumbnail "$size" "$samples/$f" "$work/picture-code.png" 2>/dev/null \
      || { problem "artvane --thumbnail $f at $size failed"; continue; }
    peak=$(compare -metric PAE "$mine" "$work/picture-code.png" null: 2>&1 | sed 's/ .*//') || true
    [[ $peak =~ ^[0-9.]+$ ]] && awk -v p="$peak" 'BEGIN { exit !(p <= 3 * 257) }' \
      || problem "$f at $size differs from artvane --thumbnail's by $peak of 65535"
  done
done

count=$(ls "$samples" | wc -l)
# A file it cannot show fails without leaving a thumbnail.
echo "not a picture" >"$samples/broken.wmf"
for cmd in "$program" "artvane --thumbnail"; do
  if env -i PATH="$dest/usr/bin:/usr/bin:/bin" HOME="$work/home" $cmd 128 \
    "$samples/broken.wmf" "$work/broken.png" 2>/dev/null; then
    problem "$cmd: a damaged metafile gave success"
  fi
  [ -e "$work/broken.png" ] && problem "$cmd: a damaged metafile left a thumbnail"
done

[ $fail -eq 0 ] && echo "thumbnailer entry valid; $made thumbnails made ($count samples at 128 and 32)"
exit $fail
