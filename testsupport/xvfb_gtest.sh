#!/usr/bin/env bash
# Runs the tests of a GoogleTest program that need a real X display (they skip
# themselves on other platforms) on a virtual X server of their own.
# Usage: xvfb_gtest.sh <program> <gtest filter>. Fails without Xvfb, and when a
# test still skips itself on the display.
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit 1; }
tmp="$(mktemp -d)"
xpid=""
cleanup() {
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
export XDG_RUNTIME_DIR="$tmp"
# Behaviour is checked here, not leaks of the X libraries.
export ASAN_OPTIONS=detect_leaks=0
"$1" --gtest_filter="$2" 2>&1 | tee "$tmp/out.log"
status=${PIPESTATUS[0]}
grep -q "^\[  SKIPPED \]" "$tmp/out.log" && { echo "FAIL: a test skipped on the X display"; exit 1; }
exit "$status"
