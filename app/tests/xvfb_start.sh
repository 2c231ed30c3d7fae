#!/usr/bin/env bash
# Starts the real program on a virtual X server with a BMP argument, checks
# that its window shows with the document open, closes it the way a window
# manager does and checks that the settings file was written.
# Usage: xvfb_start.sh <program>. Fails without the X tools.
set -u
prog="$1"
for tool in Xvfb xwininfo convert /usr/bin/python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done

. "$(dirname "$0")/xvfb_session.sh"

# The settings file goes beside the program: a copy in the temporary folder.
cp "$prog" "$tmp/brixel"
convert -size 8x6 xc:blue "BMP3:$tmp/pic.bmp" || fail "cannot make the test bitmap"

start_xvfb
export XDG_RUNTIME_DIR="$tmp"
export XDG_CONFIG_HOME="$tmp/config"
# Behaviour is checked here, not leaks of the X libraries.
export ASAN_OPTIONS=detect_leaks=0

"$tmp/brixel" "$tmp/pic.bmp" >"$tmp/out.log" 2>&1 &
ppid_=$!

wid="$(window_with_title "Brixel: $tmp/pic.bmp" "$ppid_")" || exit 1
close_window "$wid"
wait_for_end "$ppid_"
ppid_=""

ini="$tmp/Brixel.ini"
[ -f "$ini" ] || fail "Brixel.ini was not written beside the program"
for line in "[MRU files]" "Item_0=$tmp/pic.bmp" "[Main form settings]" "[Navigator]" "ShowHint=1" \
            "[Default zoom]" "Index=3"; do
  grep -qxF "$line" "$ini" || { cat "$ini"; fail "Brixel.ini lacks \"$line\""; }
done
echo "ok"
