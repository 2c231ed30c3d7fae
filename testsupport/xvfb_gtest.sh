#!/usr/bin/env bash
# Runs the tests of a GoogleTest program that need a real X display (they skip
# themselves on other platforms) on a virtual X server of their own.
# Usage: xvfb_gtest.sh <program> <gtest filter> [window manager], the window
# manager (openbox) managing the display before the tests start. Fails
# without Xvfb or the window manager, when the filter matches no test and
# when a test still skips itself on the display.
set -u
wm="${3:-}"
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 1; }
[ -z "$wm" ] || command -v "$wm" >/dev/null 2>&1 || { echo "$wm is not installed"; exit 1; }
tmp="$(mktemp -d)"
xpid=""
wpid=""
cleanup() {
  [ -n "$wpid" ] && kill "$wpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
export QT_QPA_PLATFORM=xcb
export BRIXEL_TEST_WM="$wm"
export XDG_RUNTIME_DIR="$tmp"
if [ -n "$wm" ]; then
  "$wm" >"$tmp/wm.log" 2>&1 &
  wpid=$!
  # Managing once it names its check window on the root.
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || { cat "$tmp/wm.log"; echo "FAIL: $wm did not start"; exit 1; }
fi
# Behaviour is checked here, not leaks of the X libraries.
export ASAN_OPTIONS=detect_leaks=0
"$1" --gtest_filter="$2" 2>&1 | tee "$tmp/out.log"
status=${PIPESTATUS[0]}
grep -q "^\[  SKIPPED \]" "$tmp/out.log" && { echo "FAIL: a test skipped on the X display"; exit 1; }
grep -Eq "^\[==========\] [1-9][0-9]* tests? from" "$tmp/out.log" || { echo "FAIL: no test matches $2"; exit 1; }
exit "$status"
