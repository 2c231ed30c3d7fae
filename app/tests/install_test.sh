#!/usr/bin/env bash
# Installs the build into a fresh prefix and starts the installed program
# from there on a virtual X server, as a user with an empty home: its help
# opens with F1, its palettes are seeded into the user's data folder, its
# settings are written to the user's configuration folder and nothing lands
# beside the program. The desktop entry must pass desktop-file-validate.
# Usage: install_test.sh <build folder>
set -u
build="$1"
. "$(dirname "$0")/xvfb_session.sh"
for tool in Xvfb xwininfo xdotool convert identify desktop-file-validate /usr/bin/python3; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/deps.sh test installs it)"
done

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "cmake --install failed"; }
share="$prefix/share"
for f in bin/brixel share/brixel/BrixelHelp.html share/brixel/BrixelHelp/keywords.html \
         share/brixel/Palettes/Default.plt share/applications/brixel.desktop; do
  [ -f "$prefix/$f" ] || fail "the install lacks $f"
done
desktop-file-validate "$share/applications/brixel.desktop" || fail "the desktop entry does not validate"
for type in image/bmp image/gif image/vnd.microsoft.icon image/jpeg; do
  grep -q "^MimeType=.*$type;" "$share/applications/brixel.desktop" || fail "the desktop entry does not open $type"
done
for size in 16 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x${size}/apps/brixel.png"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} icon at $icon"
done

home="$tmp/home"
mkdir -p "$home"
export HOME="$home"
unset XDG_CONFIG_HOME XDG_DATA_HOME
export XDG_RUNTIME_DIR="$tmp"
# Behaviour is checked here, not leaks of the X libraries.
export ASAN_OPTIONS=detect_leaks=0
convert -size 8x6 xc:blue "BMP3:$tmp/pic.bmp" || fail "cannot make the test bitmap"
start_xvfb
# Started by PATH from another folder, as the desktop starts it.
(cd "$tmp" && PATH="$prefix/bin:$PATH" exec brixel "$tmp/pic.bmp") >"$tmp/out.log" 2>&1 &
ppid_=$!
wid="$(window_with_title "Brixel: $tmp/pic.bmp" "$ppid_")" || exit 1

seeded="$home/.local/share/Brixel/Palettes"
for p in "$share"/brixel/Palettes/*; do
  cmp -s "$p" "$seeded/$(basename "$p")" || fail "$(basename "$p") was not seeded into $seeded"
done

xdotool windowfocus --sync "$wid" key F1 2>/dev/null || fail "cannot press F1"
window_with_title "Brixel Help" "$ppid_" >/dev/null || exit 1

close_window "$wid"
wait_for_end "$ppid_"
ppid_=""
[ -f "$home/.config/Brixel/Brixel.ini" ] || fail "no settings in ~/.config/Brixel"
grep -qxF "Item_0=$tmp/pic.bmp" "$home/.config/Brixel/Brixel.ini" || fail "the settings lack the recent file"
left="$(ls -A "$prefix/bin")"
[ "$left" = "brixel" ] || fail "the program wrote beside itself: $left"
echo "ok"
