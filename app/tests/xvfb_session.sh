# Sourced by the tests that start the real program on a virtual X server:
# a scratch folder tmp, removed at exit with the X server and the program
# (xpid, ppid_) when they still run, and fail <reason>.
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

# Starts Xvfb and exports DISPLAY; xpid is its process.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
  xpid=$!
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$tmp/display")"
  export QT_QPA_PLATFORM=xcb
}

# window_with_title <title> <pid>: prints the id of the shown window of that
# title, waiting up to 20 s; returns 1 (the reason on stderr) when there is
# none or the process ends first.
window_with_title() {
  local wid=""
  for _ in $(seq 200); do
    wid="$(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\"" | awk '{print $1}' | head -n1)"
    [ -n "$wid" ] && xwininfo -id "$wid" | grep -q "Map State: IsViewable" && { echo "$wid"; return 0; }
    kill -0 "$2" 2>/dev/null || { cat "$tmp/out.log" >&2; echo "FAIL: the program ended early" >&2; return 1; }
    sleep 0.1
  done
  cat "$tmp/out.log" >&2
  echo "FAIL: no window titled \"$1\" is shown" >&2
  return 1
}

# Sends the window what a window manager's close button sends.
close_window() {
  /usr/bin/python3 - "$1" <<'PY' || fail "cannot send the close request"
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
}

# wait_for_end <pid>: waits up to 20 s for the process and fails unless it
# ends with status 0.
wait_for_end() {
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "the program did not end after the close request"
  wait "$1"
  local status=$?
  [ "$status" -eq 0 ] || { cat "$tmp/out.log"; fail "the program ended with status $status"; }
}
