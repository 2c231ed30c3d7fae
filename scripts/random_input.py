#!/usr/bin/env python3
"""Random clicks, drags, keys and menus, given with xdotool to the editor on
a virtual X server of its own, over five documents (a BMP, an ICO, a JPEG and
two GIF animations made with ImageMagick).

Usage: random_input.py PROGRAM [--minutes N] [--wm openbox] [--seed S] [--keep DIR]

PROGRAM is best a sanitizer build (build/test/app/brixel). The program is
started anew on fresh copies of the documents when it quits, and every few
minutes, so that closed documents come back. At the end it prints the
minutes, the events given, the starts, and every finding: a sanitizer report
or an exit by a signal, with the last events before it. The exit status is 1
when there was a finding.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

KEYS = [
    "ctrl+z", "shift+ctrl+z", "ctrl+a", "ctrl+c", "ctrl+x", "ctrl+v", "ctrl+s", "ctrl+t", "ctrl+n", "ctrl+o",
    "ctrl+b", "ctrl+d", "ctrl+e", "ctrl+f", "ctrl+g", "ctrl+l", "ctrl+p", "ctrl+r", "ctrl+w", "ctrl+Return",
    "ctrl+BackSpace", "ctrl+alt+e", "ctrl+alt+r", "ctrl+alt+s", "shift+ctrl+a", "ctrl+Insert", "ctrl+F4",
    "Escape", "Escape", "Return", "Tab", "shift+Tab", "space", "Delete", "BackSpace", "Up", "Down", "Left",
    "Right", "Page_Up", "Page_Down", "Home", "End", "F1", "F2", "F5", "F10", "plus", "minus", "1", "2", "5",
    "0", "a", "x", "alt+f", "alt+e", "alt+v", "alt+i", "alt+c", "alt+t", "alt+o", "alt+h", "alt+F4", "ctrl+q",
]
MENUS = "fevicth"  # the menu bar's access keys ("o" for Configuration is among KEYS)
RESTART_SECONDS = 300


def run(*args, check=False):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=check).stdout


def make_documents(folder):
    files = {
        "pic.bmp": ["-size", "96x64", "gradient:red-blue", "-type", "TrueColor", "BMP3:{}"],
        "photo.jpg": ["-size", "120x80", "plasma:fractal", "-quality", "85", "{}"],
        "icon.ico": ["-size", "48x48", "radial-gradient:yellow-green", "-define", "icon:auto-resize=48,32,16", "{}"],
    }
    made = []
    for name, args in files.items():
        path = os.path.join(folder, name)
        subprocess.run(["convert"] + [a.format(path) for a in args], check=True)
        made.append(path)
    # Two animations: full frames looping, and trimmed frames with transparency and disposals.
    anim1 = os.path.join(folder, "spin.gif")
    subprocess.run(["convert", "-delay", "8", "-loop", "0"] +
                   [f"xc:rgb({40 * i},{200 - 30 * i},90)[64x48]" for i in range(6)] + [anim1], check=True)
    anim2 = os.path.join(folder, "blink.gif")
    frames = []
    for i in range(5):
        frames += ["(", "-size", "40x40", "xc:none", "-fill", f"rgb({50 * i},120,{250 - 50 * i})",
                   "-draw", f"circle {8 + 6 * i},20 {14 + 6 * i},20", ")"]
    subprocess.run(["convert", "-dispose", "previous", "-delay", "12", "-loop", "3"] + frames +
                   ["-layers", "optimize", anim2], check=True)
    return made + [anim1, anim2]


class Display:
    def __init__(self, wm):
        self.tmp = tempfile.mkdtemp(prefix="brixel-random-")
        # Another server may take the number offered meanwhile: try again.
        for _ in range(5):
            fd_read, fd_write = os.pipe()
            self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd_write), "-screen", "0", "1280x1024x24",
                                          "-nolisten", "tcp"], pass_fds=(fd_write,), stderr=subprocess.DEVNULL)
            os.close(fd_write)
            number = os.read(fd_read, 64).decode().strip()
            os.close(fd_read)
            os.environ["DISPLAY"] = ":" + number
            time.sleep(0.5)
            if number and self.xvfb.poll() is None and subprocess.run(
                    ["xprop", "-root"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                break
            self.xvfb.terminate()
            self.xvfb.wait()
        else:
            sys.exit("Xvfb did not start")
        self.wm = None
        if wm:
            self.wm = subprocess.Popen([wm], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"):
                    break
                time.sleep(0.1)
            else:
                sys.exit(f"{wm} did not start")

    def close(self):
        for p in (self.wm, self.xvfb):
            if p:
                p.terminate()
                p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


class Program:
    def __init__(self, path, home, log):
        self.path, self.home, self.log_path = path, home, log
        self.proc = None
        self.starts = 0
        self.log_at = 0

    def start(self):
        docs = os.path.join(self.home, "docs")
        shutil.rmtree(docs, ignore_errors=True)
        os.makedirs(docs)
        files = make_documents(docs)
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local"), XDG_RUNTIME_DIR=self.home,
                   QT_QPA_PLATFORM="xcb", ASAN_OPTIONS="detect_leaks=0:abort_on_error=0",
                   UBSAN_OPTIONS="print_stacktrace=1")
        log = open(self.log_path, "a")
        self.log_at = log.tell()
        log.write(f"\n==== start {self.starts + 1} ====\n")
        log.flush()
        # The program opens the first file it is given; the others go through its Open dialog.
        self.proc = subprocess.Popen([self.path, files[0]], cwd=docs, env=env, stdout=log, stderr=log,
                                     stdin=subprocess.DEVNULL)
        self.starts += 1
        self.main_window = None
        for _ in range(200):
            windows = self.windows()
            if windows:
                self.main_window = max(windows, key=lambda w: self.geometry(w)[2] * self.geometry(w)[3])
                break
            time.sleep(0.05)
        if not self.main_window:
            return 0
        run("xdotool", "windowsize", self.main_window, "1000", "720")
        # A dialog asked for before the window takes keys never comes: once more.
        return 1 + sum(self.open_through_dialog(self.main_window, f) or self.open_through_dialog(self.main_window, f)
                       for f in files[1:])

    def names(self):
        return {w: run("xdotool", "getwindowname", w).strip() for w in self.windows()}

    def open_through_dialog(self, main_window, path):
        """Opens a further document as the user does: Ctrl+O, its name, Return."""
        before = set(self.windows())
        run("xdotool", "windowfocus", "--sync", main_window)
        run("xdotool", "key", "--clearmodifiers", "ctrl+o")
        dialog = None
        for _ in range(100):
            dialog = next((w for w in self.windows() if w not in before), None)
            if dialog:
                break
            time.sleep(0.05)
        if not dialog:
            return False
        run("xdotool", "windowfocus", "--sync", dialog)
        run("xdotool", "type", "--delay", "5", path)
        run("xdotool", "key", "Return")
        for _ in range(100):
            if dialog not in self.windows():
                return True
            time.sleep(0.05)
        run("xdotool", "key", "Escape")
        return False

    def windows(self):
        ids = run("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)).split()
        return [w for w in ids if self.geometry(w)]

    @staticmethod
    def geometry(window):
        out = run("xdotool", "getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        try:
            g = [int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")]
        except (KeyError, ValueError):
            return None
        return g if g[2] > 4 and g[3] > 4 else None

    def new_output(self):
        with open(self.log_path, errors="replace") as f:
            f.seek(self.log_at)
            return f.read()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def point_in(rng, g):
    return g[0] + rng.randrange(g[2]), g[1] + rng.randrange(g[3])


def event(rng, program, main_window):
    """Gives one random event; returns its description."""
    kind = rng.choices(["click", "drag", "key", "menu", "wheel", "type"], [38, 20, 27, 8, 4, 3])[0]
    windows = program.windows()
    if not windows:
        # Minimised (the window manager's keys or buttons): back, as the user would.
        run("xdotool", "windowmap", main_window)
        run("xdotool", "windowactivate", main_window)
        time.sleep(0.2)
        return None
    # Other windows (the text pad, dialogs) get half of what there is while they are up.
    others = [w for w in windows if w != main_window]
    window = rng.choice(others) if others and rng.random() < 0.5 else main_window if main_window in windows else rng.choice(windows)
    g = program.geometry(window)
    if not g:
        return "window gone"
    if kind == "click":
        x, y = point_in(rng, g)
        button = rng.choice([1, 1, 1, 1, 2, 3])
        repeat = 2 if rng.random() < 0.1 else 1
        run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(repeat), str(button))
        return f"click {button}x{repeat} at {x},{y}"
    if kind == "drag":
        x, y = point_in(rng, g)
        button = rng.choice([1, 1, 1, 3])
        args = ["xdotool", "mousemove", str(x), str(y), "mousedown", str(button)]
        for _ in range(rng.randint(2, 8)):
            x, y = point_in(rng, g)
            args += ["mousemove", str(x), str(y), "sleep", "0.02"]
        args += ["mouseup", str(button)]
        run(*args)
        return f"drag {button} to {x},{y}"
    if kind == "key":
        key = rng.choice(KEYS)
        run("xdotool", "key", "--clearmodifiers", key)
        return f"key {key}"
    if kind == "menu":
        keys = [f"alt+{rng.choice(MENUS)}"] + ["Down"] * rng.randint(0, 12) + rng.choice([["Right", "Down"], []])
        keys.append(rng.choice(["Return", "Return", "Escape"]))
        run("xdotool", "key", "--delay", "30", *keys)
        return "menu " + " ".join(keys)
    if kind == "wheel":
        x, y = point_in(rng, g)
        button = rng.choice([4, 5])
        run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(rng.randint(1, 4)), str(button))
        return f"wheel {button} at {x},{y}"
    text = "".join(rng.choice("0123456789abcxyz ,.-") for _ in range(rng.randint(1, 6)))
    run("xdotool", "type", "--delay", "10", text)
    return f"type {text!r}"


def finding(output, code):
    for marker in ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "Sanitizer:DEADLYSIGNAL"):
        if marker in output:
            return output[output.index(marker):][:6000]
    if code is not None and code < 0 and code != -signal.SIGTERM:
        return f"ended by signal {-code}"
    if code not in (None, 0, -signal.SIGTERM):
        return f"exit status {code}"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--minutes", type=float, default=20)
    parser.add_argument("--wm", default="")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--keep", help="folder for the program's output and a screenshot a minute")
    a = parser.parse_args()
    for tool in ["Xvfb", "xdotool", "xprop", "convert"] + ([a.wm] if a.wm else []):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed")
    # Ended from outside, it still reports and takes its X server down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    rng = random.Random(a.seed)
    display = Display(a.wm)
    keep = a.keep or display.tmp
    os.makedirs(keep, exist_ok=True)
    program = Program(os.path.abspath(a.program), display.tmp, os.path.join(keep, "program.log"))
    findings, recent, events, restores = [], [], 0, 0
    next_shot = 0  # a screenshot a minute into the kept folder
    began = time.time()
    try:
        while time.time() - began < a.minutes * 60:
            opened = program.start()
            if opened < 5:
                print(f"start {program.starts}: {opened} of 5 documents open", flush=True)
            main_window = program.main_window
            started = time.time()
            while (program.proc.poll() is None and time.time() - started < RESTART_SECONDS
                   and time.time() - began < a.minutes * 60):
                given = event(rng, program, main_window)
                if given is None:
                    restores += 1
                    continue
                recent = (recent + [given])[-25:]
                events += 1
                if a.keep and time.time() >= next_shot:
                    run("import", "-window", "root", os.path.join(keep, f"screen-{events:06d}.png"))
                    next_shot = time.time() + 60
            code = program.proc.poll()
            program.stop()
            found = finding(program.new_output(), code)
            if found:
                findings.append((found, list(recent)))
    finally:
        program.stop()
        minutes = (time.time() - began) / 60
        print(f"seed {a.seed}, window manager {a.wm or 'none'}: {minutes:.1f} minutes, {events} events, "
              f"{program.starts} starts, {restores} restores of a minimised window, {len(findings)} findings; "
              f"output in {keep}")
        for found, last in findings:
            print("---- finding ----\n" + found + "\n-- last events --\n" + "\n".join(last))
        display.close()
    sys.exit(1 if findings else 0)


if __name__ == "__main__":
    main()
