#!/usr/bin/env python3
"""How soon the editor answers a click while it saves a long file.

Usage: save_latency.py PROGRAM [--wm openbox] [--runs N] [--keep DIR] [--shots DIR]

On an X server of its own (Xvfb, optionally with a window manager) the
program opens ffmpeg's 300-frame 1280x720 screen recording, the group's
compression is set to RLE in the property panel (so the save writes every
frame anew and takes seconds), and Ctrl+S is pressed. Meanwhile the menu
bar is clicked at intervals and the screen is captured as fast as it can be.
For each click it prints the time from the click (taken before xdotool
starts) until the screen first changes after it: the progress window
showing, its busy bar moving, or, once the save is done, the menu opening.
It also prints when the progress window was first drawn, the save's end
(the file replaced), when the window took input again (the menu opened),
and the longest time the screen stood still while the save ran.

The property panel is reached by window-relative coordinates of a window
of 1270x1000; the script checks that the save did replace the file.
Needs Xvfb, xdotool, ffmpeg and the system's Python with Pillow (XCB).
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from PIL import ImageGrab

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from random_input import Display  # noqa: E402  an X server of its own, with the window manager asked for

RECORDING = ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10",
             "-filter_complex", "[0:v]split[a][b];[a]palettegen[p];[b][p]paletteuse"]
# Window-relative places in a 1270x1000 main window.
IMAGE_MENU, PROPERTIES_ITEM = (144, 8), (180, 30)
COMPRESSION_BOX, RLE_ITEM, APPLY = (688, 87), (688, 111), (752, 64)
EDIT_MENU = (56, 8)
CLICKS = [0.05] + [0.25 * k for k in range(1, 240)]  # up to a minute


def run(*args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


class Sampler(threading.Thread):
    """Screen captures with their times, as fast as they come."""

    def __init__(self, display):
        super().__init__(daemon=True)
        self.display, self.samples, self.stop = display, [], False
        self.keep_until, self.kept = 0, {}  # captures kept by their time, for --shots

    def run(self):
        while not self.stop:
            image = ImageGrab.grab(xdisplay=self.display)
            t = time.monotonic()
            self.samples.append((t, hashlib.md5(image.tobytes()).digest()))
            if t < self.keep_until:
                self.kept[t] = image


def click(window, place):
    run("xdotool", "mousemove", "--window", window, str(place[0]), str(place[1]), "click", "1")


def wait_still(display, seconds=1.0, limit=60):
    """Until the screen has not changed for the seconds given."""
    last, since, end = None, time.monotonic(), time.monotonic() + limit
    while time.monotonic() < end:
        h = hashlib.md5(ImageGrab.grab(xdisplay=display).tobytes()).digest()
        if h != last:
            last, since = h, time.monotonic()
        elif time.monotonic() - since >= seconds:
            return
        time.sleep(0.05)


def measure(program, wm, folder, shots):
    recording = os.path.join(folder, "recording.gif")
    if not os.path.exists(recording):
        subprocess.run(RECORDING + [recording], check=True)
    path = os.path.join(folder, "saved.gif")
    shutil.copy(recording, path)
    home = os.path.join(folder, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home, mode=0o700)
    display = Display(wm)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local"), XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([program, path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL)
    try:
        window = None
        for _ in range(400):
            found = run("xdotool", "search", "--onlyvisible", "--name", "^Brixel: ").split()
            if found:
                window = found[0]
                break
            time.sleep(0.05)
        if not window:
            sys.exit("the main window did not show")
        run("xdotool", "windowsize", window, "1270", "1000")
        wait_still(os.environ["DISPLAY"])
        click(window, IMAGE_MENU)
        time.sleep(0.5)
        click(window, PROPERTIES_ITEM)
        wait_still(os.environ["DISPLAY"], 0.5)
        click(window, COMPRESSION_BOX)
        time.sleep(0.5)
        click(window, RLE_ITEM)
        time.sleep(0.3)
        click(window, APPLY)
        wait_still(os.environ["DISPLAY"], 0.5)
        before = os.stat(path).st_ino

        sampler = Sampler(os.environ["DISPLAY"])
        sampler.start()
        time.sleep(0.3)
        t0 = time.monotonic()
        if shots:
            sampler.keep_until = t0 + 1.0
        run("xdotool", "key", "--window", window, "ctrl+s")
        clicks, saved, opened = [], None, None
        for at in CLICKS:
            while time.monotonic() < t0 + at:
                if saved is None and os.stat(path).st_ino != before:
                    saved = time.monotonic()
                time.sleep(0.002)
            clicks.append(time.monotonic())
            click(window, EDIT_MENU)
            if saved is not None:
                # The menu opened: its window maps over the main one.
                for _ in range(400):
                    if run("xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name", "").split() != [window]:
                        break
                    time.sleep(0.005)
                opened = time.monotonic()
                run("xdotool", "key", "Escape")
                break
        time.sleep(0.5)
        sampler.stop = True
        sampler.join()
    finally:
        proc.terminate()
        proc.wait()
        display.close()
    if saved is None:
        sys.exit("the save did not end within the clicks: no figures")
    samples = sampler.samples
    changes = [t for (t, h), (_, p) in zip(samples[1:], samples) if h != p]
    first = next((t for t in changes if t > t0), None)
    gaps = [b - a for a, b in zip([t0] + [t for t in changes if t0 < t < saved], [t for t in changes if t0 < t < saved] + [saved])]
    print(f"window manager: {wm or 'none'}; captures every {1000 * (samples[-1][0] - samples[0][0]) / len(samples):.0f} ms")
    print(f"Ctrl+S -> first change on screen (the progress): {1000 * (first - t0):.0f} ms")
    print(f"Ctrl+S -> file replaced: {1000 * (saved - t0):.0f} ms; longest still screen meanwhile: {1000 * max(gaps):.0f} ms")
    if shots and first in sampler.kept:
        os.makedirs(shots, exist_ok=True)
        sampler.kept[first].save(os.path.join(shots, f"first_change_{wm or 'none'}.png"))
    answers = []
    for c in clicks[:-1] if opened else clicks:
        answer = next((t for t in changes if t > c), None)
        answers.append(answer - c if answer else float("inf"))
        print(f"click at {1000 * (c - t0):6.0f} ms -> screen changed after {1000 * answers[-1]:.0f} ms")
    print(f"clicks during the save: {len(answers)}, longest answer {1000 * max(answers):.0f} ms")
    if opened:
        print(f"last click (after the save) -> menu window mapped after {1000 * (opened - clicks[-1]):.0f} ms")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--wm")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--keep")
    parser.add_argument("--shots", help="a folder for the capture of the first change after Ctrl+S")
    a = parser.parse_args()
    folder = a.keep or tempfile.mkdtemp(prefix="brixel-latency-")
    try:
        for _ in range(a.runs):
            measure(os.path.abspath(a.program), a.wm, folder, a.shots)
    finally:
        if not a.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
