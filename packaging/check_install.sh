#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a desktop needs: every file is
# there, desktop entries and metainfo validate, manual pages format without warnings, the
# completions parse, and the Debian package holds exactly the installed tree.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
dest=$work/dest
fail=0
problem() { echo "FAIL: $*"; fail=1; }

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null

expected=(usr/bin/artvane usr/bin/artvane-thumbnailer usr/bin/setup
  usr/share/man/man1/artvane-thumbnailer.1
  usr/share/thumbnailers/works.velmora.artvane.thumbnailer
  usr/share/mime/packages/works.velmora.artvane.xml)
for app in artvane setup; do
  expected+=(usr/share/applications/works.velmora.$app.desktop
    usr/share/metainfo/works.velmora.$app.metainfo.xml
    usr/share/man/man1/$app.1
    usr/share/bash-completion/completions/$app)
  for size in 16 22 24 32 48 64 128 256; do
    expected+=(usr/share/icons/hicolor/${size}x$size/apps/works.velmora.$app.png)
  done
done
for f in "${expected[@]}"; do
  [ -s "$dest/$f" ] || problem "not installed: /$f"
done
for f in "$dest"/usr/bin/*; do
  [ -x "$f" ] || problem "not executable: $f"
done

# SVG is written by a module artvane loads only for it: the program itself needs no Qt Svg,
# and the installed program finds the installed module.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
grep -q '^libQt6Svg' <<<"$(needed "$dest/usr/bin/artvane")" && problem "artvane links Qt Svg"
svg_module=$(find "$dest/usr/lib" -name artvane-svg-writer.so | head -n 1)
if [ -z "$svg_module" ]; then
  problem "the SVG module is not installed"
else
  grep -q '^libQt6Svg' <<<"$(needed "$svg_module")" || problem "$svg_module does not link Qt Svg"
  mkdir -p "$work/svg/home"
  cp "$(dirname "$0")/../examples/clipart/house.wmf" "$work/svg/"
  env -i PATH=/usr/bin:/bin HOME="$work/svg/home" "$dest/usr/bin/artvane" --convert --to svg \
    "$work/svg/house.wmf" >/dev/null 2>"$work/svg.log" || problem "installed artvane --to svg: $(cat "$work/svg.log")"
  grep -q '<svg' "$work/svg/house.svg" 2>/dev/null || problem "installed artvane wrote no SVG"
fi

for f in "$dest"/usr/share/applications/*.desktop; do
  out=$(desktop-file-validate "$f" 2>&1) || problem "desktop-file-validate $f: $out"
  echo "$out" | grep -q 'error:' && problem "desktop-file-validate $f: $out"
  # Claiming folders would make every file manager open them with this program.
  grep -q '^MimeType=.*inode/directory' "$f" && problem "$f claims every folder (inode/directory)"
done
# A file artvane makes thumbnails of is one a file manager offers to open with it.
entry=$dest/usr/share/applications/works.velmora.artvane.desktop
thumbs=$(sed -n 's/^MimeType=//p' "$dest"/usr/share/thumbnailers/works.velmora.artvane.thumbnailer)
for type in ${thumbs//;/ }; do
  grep -q "^MimeType=\(.*;\)\?$type;" "$entry" || problem "$entry does not open $type, which it thumbnails"
done
for f in "$dest"/usr/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$f" >"$work/as.log" 2>&1 || problem "appstreamcli $f: $(cat "$work/as.log")"
done
for f in "$dest"/usr/share/man/man1/*.1; do
  out=$(groff -man -ww -z "$f" 2>&1) || problem "groff $f"
  [ -z "$out" ] || problem "groff warnings in $f: $out"
done
for f in "$dest"/usr/share/bash-completion/completions/*; do
  bash -n "$f" || problem "completion does not parse: $f"
done

# Both programs appear in an applications menu built by the XDG menu rules from the tree
# (their TryExec must find them, so the installed bin folder goes first on PATH).
menus=$(PATH=$dest/usr/bin:$PATH XDG_DATA_DIRS=$dest/usr/share:/usr/share /usr/bin/python3 - <<'PY'
import xdg.Menu
menu = xdg.Menu.parse("/etc/xdg/menus/lxde-applications.menu")
def walk(m, path):
    for e in m.getEntries():
        if isinstance(e, xdg.Menu.Menu):
            walk(e, path + [e.getName()])
        elif isinstance(e, xdg.Menu.MenuEntry) and e.DesktopFileID.startswith("works.velmora."):
            print(e.DesktopFileID, "/".join(path))
walk(menu, [])
PY
) || problem "the XDG menu could not be read"
for app in artvane setup; do
  echo "$menus" | grep -q "^works.velmora.$app.desktop " || problem "$app is not in the applications menu: $menus"
done
[ "$(echo "$menus" | grep -c .)" -eq 2 ] || problem "an entry appears more than once in the menu: $menus"

# The package: built from the same install rules, so its file list must equal the tree.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; problem "cpack failed"; }
deb=$(ls "$work"/pkg/*.deb 2>/dev/null | head -n 1)
if [ -n "$deb" ]; then
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | sort >"$work/deb.txt"
  (cd "$dest" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$work/tree.txt"
  diff -u "$work/tree.txt" "$work/deb.txt" || problem "package file list differs from the install tree"
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libqt6widgets6 libqt6svg6 libmspack0 libc6 libarchive; do
    echo "$depends" | grep -q "$lib" || problem "package does not depend on $lib: $depends"
  done
else
  problem "no package was made"
fi

[ $fail -eq 0 ] && echo "install tree and package: ${#expected[@]} files checked, all valid"
exit $fail
