#!/usr/bin/env bash
# The run command: install what is missing, build, and start a program on our examples.
#   scripts/run.sh            artvane on examples/clipart
#   scripts/run.sh setup      setup on the two-disk example set (examples/disks/DISK1)
# Without a display the program runs under Xvfb (and says so).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
program=${1:-artvane}
BUILD_DIR=$build "$root/scripts/build.sh"

case "$program" in
  artvane) cmd=("$build/viewer/artvane"); workdir="$root/examples/clipart" ;;
  setup)   cmd=("$build/setup/setup" "$root/examples/disks/DISK1"); workdir="$root/examples/disks/DISK1" ;;
  *) echo "usage: scripts/run.sh [artvane|setup]" >&2; exit 2 ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running $program under Xvfb on :99 (screen 1024x768)."
  Xvfb :99 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=:99
  sleep 1
fi
cd "$workdir"
exec_status=0
"${cmd[@]}" || exec_status=$?
exit $exec_status
