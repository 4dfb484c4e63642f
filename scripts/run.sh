#!/usr/bin/env bash
# The run command: install what is missing, build, and start a program on our examples.
#   scripts/run.sh            artvane on examples/clipart
#   scripts/run.sh setup      setup on the two-disk example set (examples/disks/DISK1)
#   scripts/run.sh setup-images    the same set as floppy images (DISK1.IMG, DISK2.IMG)
#   scripts/run.sh artvane-image   artvane browsing examples/clipart as a CD image
# Without a display the program runs under Xvfb on a free display (and says which).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
program=${1:-artvane}
# Only the two programs: the tests and benchmarks are the test command's to build.
BUILD_DIR=$build BUILD_TARGETS="artvane setup" "$root/scripts/build.sh"

case "$program" in
  artvane) cmd=("$build/viewer/artvane"); workdir="$root/examples/clipart" ;;
  setup)   cmd=("$build/setup/setup" "$root/examples/disks/DISK1"); workdir="$root/examples/disks/DISK1" ;;
  setup-images)
    # Made afresh each time beside the build, with the tools made for it (mtools).
    workdir="$build/run-images"
    mkdir -p "$workdir"
    for n in 1 2; do
      rm -f "$workdir/DISK$n.IMG"
      mformat -C -f 1440 -v "DISK$n" -i "$workdir/DISK$n.IMG" ::
      mcopy -m -i "$workdir/DISK$n.IMG" "$root/examples/disks/DISK$n"/* ::
    done
    cmd=("$build/setup/setup" "$workdir/DISK1.IMG") ;;
  artvane-image)
    workdir="$build/run-images"
    mkdir -p "$workdir"
    rm -f "$workdir/clipart.iso"
    xorriso -as mkisofs -quiet -J -V CLIPART -o "$workdir/clipart.iso" "$root/examples/clipart"
    cmd=("$build/viewer/artvane" "$workdir/clipart.iso") ;;
  *) echo "usage: scripts/run.sh [artvane|setup|setup-images|artvane-image]" >&2; exit 2 ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # Xvfb picks a free display itself and writes its number to fd 3 once it is ready.
  if ! command -v Xvfb >/dev/null; then
    echo "No display found and Xvfb is not installed (scripts/install-deps.sh installs it)." >&2
    exit 1
  fi
  xvfb_dir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$xvfb_dir/display" 2>"$xvfb_dir/log" &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true; rm -rf "$xvfb_dir"' EXIT
  for _ in $(seq 100); do
    [ -s "$xvfb_dir/display" ] && break
    kill -0 $xvfb 2>/dev/null || break
    sleep 0.1
  done
  number=$(tr -dc 0-9 <"$xvfb_dir/display")
  if [ -z "$number" ]; then
    echo "No display found and Xvfb could not start:" >&2
    tail -n 5 "$xvfb_dir/log" >&2
    exit 1
  fi
  export DISPLAY=:$number
  echo "No display found: running $program under Xvfb on $DISPLAY (screen 1024x768)."
fi
cd "$workdir"
exec_status=0
"${cmd[@]}" || exec_status=$?
exit $exec_status
