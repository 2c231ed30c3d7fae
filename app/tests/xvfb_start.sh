#!/usr/bin/env bash
# Starts the real program on a virtual X server with a BMP argument, checks
# that its window shows with the document open, closes it the way a window
# manager does and checks that the settings file was written.
# Usage: xvfb_start.sh <program>. Exit 77 (skipped) without the X tools.
set -u
prog="$1"
for tool in Xvfb xwininfo convert /usr/bin/python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

tmp="$(mktemp -d)"
xpid=""
ppid_=""
cleanup() {
  [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The settings file goes beside the program: a copy in the temporary folder.
cp "$prog" "$tmp/brixel"
convert -size 8x6 xc:blue "BMP3:$tmp/pic.bmp" || fail "cannot make the test bitmap"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$tmp/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$tmp"
export XDG_CONFIG_HOME="$tmp/config"
# Behaviour is checked here, not leaks of the X libraries.
export ASAN_OPTIONS=detect_leaks=0

"$tmp/brixel" "$tmp/pic.bmp" >"$tmp/out.log" 2>&1 &
ppid_=$!

title="Brixel: $tmp/pic.bmp"
wid=""
for _ in $(seq 200); do
  wid="$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n1)"
  [ -n "$wid" ] && break
  kill -0 "$ppid_" 2>/dev/null || { cat "$tmp/out.log"; fail "the program ended early"; }
  sleep 0.1
done
[ -n "$wid" ] || { cat "$tmp/out.log"; fail "no window titled \"$title\""; }
xwininfo -id "$wid" | grep -q "Map State: IsViewable" || fail "the window is not shown"

# What a window manager's close button sends.
/usr/bin/python3 - "$wid" <<'PY' || fail "cannot send the close request"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
wid = int(sys.argv[1], 16)
ev = Event()
ev.xclient.type = 33  # ClientMessage
ev.xclient.window = wid
ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.xclient.format = 32
ev.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, wid, 0, 0, ctypes.byref(ev))
x.XFlush(d)
x.XCloseDisplay(d)
PY

for _ in $(seq 200); do kill -0 "$ppid_" 2>/dev/null || break; sleep 0.1; done
kill -0 "$ppid_" 2>/dev/null && fail "the program did not end after the close request"
wait "$ppid_"
status=$?
ppid_=""
[ "$status" -eq 0 ] || { cat "$tmp/out.log"; fail "the program ended with status $status"; }

ini="$tmp/Brixel.ini"
[ -f "$ini" ] || fail "Brixel.ini was not written beside the program"
for line in "[MRU files]" "Item_0=$tmp/pic.bmp" "[Main form settings]" "[Navigator]" "ShowHint=1" \
            "[Default zoom]" "Index=3"; do
  grep -qxF "$line" "$ini" || { cat "$ini"; fail "Brixel.ini lacks \"$line\""; }
done
echo "ok"
