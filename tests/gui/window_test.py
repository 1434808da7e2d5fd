#!/usr/bin/env python3
"""Drives the desktop tool's window like a user, under a virtual X display.

Each case starts its own Xvfb (the display number comes back through
-displayfd; it is ended by its PID), gives the tool a HOME of its own, and
copies the executable into a temporary folder, because the tool writes its
output next to itself. The tool runs with PORTEMINA_TRACE=1, so the texts of
its message boxes can be checked as well as seen on the screenshots. FLTK's
own file chooser is chosen through FLTK's user settings in that HOME, so
typing a name and Return picks the file.

Usage: window_test.py CASE --bin-dir DIR --screenshots DIR [--in-place DIR] [--launcher COMMAND]
"""

import argparse
import os
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

EXE = "portemina-conv"
WAIT_LIMIT = 60.0  # seconds; only a guard against a hang, never a measure
SKIP_STATUS = 77  # what ctest counts as a skipped test (tests/gui/CMakeLists.txt)

# The form's layout at its design resolution, and the inside of its window.
DESIGN_CLIENT_WIDTH = 455
DESIGN_CLIENT_HEIGHT = 198
# The prompt's label, and the margin the design leaves at its right.
MESSAGE_LABEL = (32, 24, 395, 20)
DESIGN_LABEL_MARGIN = DESIGN_CLIENT_WIDTH - MESSAGE_LABEL[0] - MESSAGE_LABEL[2]
START_BUTTON = (80, 144, 89, 41)
STOP_BUTTON = (248, 144, 89, 41)

FLTK_PREFS = """; FLTK preferences file format 1.0
; vendor: fltk.org
; application: fltk

[.]

[./options]
FNFCUsesGTK:%d
"""

# Wine's registry as the game leaves it: the folder "C:\\Games\\ポルテミナ",
# written with Wine's \\x escapes of UTF-16 units.
USER_REG = r"""WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

#arch=win32

[Software\\HALVOS\\PORTEMI] 1700000000
#time=1d9a0e5c0f0c8a0
"InstallFolder"="C:\\Games\\\x30dd\x30eb\x30c6\x30df\x30ca"
"""


class Skipped(Exception):
    """The machine lacks what the case needs; the case says so and is
    counted as skipped."""


class Failure(Exception):
    pass


def wait_for(what, predicate):
    deadline = time.monotonic() + WAIT_LIMIT
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise Failure("gave up waiting for " + what)


class VirtualDisplay:
    def __init__(self, log_path, size="1280x1024"):
        read_end, write_end = os.pipe()
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24",
             "-dpi", "96", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.close()
            raise Failure("Xvfb did not start; see " + log_path)
        self.name = ":" + number

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class WindowManager:
    """openbox on the display, up before the tool starts: it runs its
    --startup command once it manages the screen, and a window mapped before
    that would be left to itself."""

    def __init__(self, work, display):
        home = os.path.join(work, "wm-home")
        os.makedirs(home)
        ready = os.path.join(work, "openbox-up")
        self.log = open(os.path.join(work, "openbox.log"), "wb")
        env = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
        env.update(DISPLAY=display.name, HOME=home)
        self.process = subprocess.Popen(["openbox", "--startup", "touch " + ready], env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        wait_for("openbox to manage the screen", lambda: os.path.exists(ready))

    def close(self):
        # openbox at times does not end on SIGTERM while it tears down its
        # frames; it is done with then.
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def can_hide():
    """Whether this machine lets the tests hide libraries (a mount
    namespace needs the privilege)."""
    probe = subprocess.run(["unshare", "--mount", "mount", "--bind", "/dev/null", "/dev/null"],
                           capture_output=True, stdin=subprocess.DEVNULL)
    return probe.returncode == 0


def hiding(libraries):
    """The command that starts a program with these shared libraries hidden,
    as on a system that lacks them: in a mount namespace of its own, each
    library's file is covered with an empty one, which the loader refuses;
    one that is not installed is absent already. The program is the
    command's own process, so its PID is the tool's."""
    listed = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, stdin=subprocess.DEVNULL).stdout
    paths = [line.rpartition(" => ")[2].strip() for line in listed.splitlines()
             if any(line.strip().startswith(library + " ") for library in libraries)]
    if not paths:
        return []
    if not can_hide():
        raise Skipped("cannot hide a library from the tool: no mount namespace")
    script = 'for library in %s; do mount --bind /dev/null "$library" || exit 1; done; exec "$@"' % (
        " ".join(shlex.quote(p) for p in paths))
    return ["unshare", "--mount", "sh", "-c", script, "sh"]


class Session:
    """One run of the tool, from its start to its window's close."""

    def __init__(self, args, work, display, wine_prefix=None, env=None, gtk=False, dpi=96, hidden=()):
        self.args = args
        self.work = work
        self.display = display
        if args.in_place:
            # A release as a user unpacked it: the program runs where it lies,
            # beside the files the archive brought.
            self.bin = os.path.realpath(args.in_place)
            self.exe = os.path.join(self.bin, EXE)
        else:
            self.bin = os.path.join(work, "bin")
            os.makedirs(self.bin)
            self.exe = os.path.join(self.bin, EXE)
            shutil.copy2(os.path.join(args.bin_dir, EXE), self.exe)
        self.present = set(os.listdir(self.bin))
        home = os.path.join(work, "home")
        os.makedirs(os.path.join(home, ".fltk", "fltk.org"))
        with open(os.path.join(home, ".fltk", "fltk.org", "fltk.prefs"), "w") as prefs:
            prefs.write(FLTK_PREFS % (1 if gtk else 0))

        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("XDG_", "WINE", "GTK", "FLTK"))}
        self.env.update(DISPLAY=display.name, HOME=home, PORTEMINA_TRACE="1",
                        WINEPREFIX=wine_prefix or os.path.join(work, "no-wine"))
        self.env.update(env or {})
        self.trace_path = os.path.join(work, "trace.txt")
        self.trace_file = open(self.trace_path, "wb")
        self.stderr_path = os.path.join(work, "stderr.txt")
        self.stderr_file = open(self.stderr_path, "wb")
        # The desktop's text resolution, which the window scales to from the
        # design's 120 pixels per inch.
        subprocess.run(["xrdb", "-display", display.name, "-merge"], input="Xft.dpi: %d\n" % dpi, text=True,
                       check=True, stdin=None)
        self.scale = dpi / 120
        self.process = subprocess.Popen(shlex.split(args.launcher or "") + hiding(hidden) + [self.exe], cwd=work, env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=self.trace_file, stderr=self.stderr_file)
        self.main = wait_for("the main window", lambda: self.single(self.windows()))

    # --- the X side -------------------------------------------------------

    def x(self, *command, check=True):
        result = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True)
        if check and result.returncode != 0:
            raise Failure(" ".join(command) + " failed: " + result.stderr.strip())
        return result

    def windows(self):
        """The tool's visible windows: all of them carry its X class."""
        result = self.x("xdotool", "search", "--onlyvisible", "--classname", "^" + EXE + "$", check=False)
        return [line for line in result.stdout.split() if line]

    @staticmethod
    def single(windows):
        return windows[0] if len(windows) == 1 else None

    def new_window(self, what):
        def find():
            others = [w for w in self.windows() if w != self.main]
            return others[0] if len(others) == 1 else None
        return wait_for(what, find)

    def gone(self, what, window):
        wait_for(what + " to close", lambda: window not in self.windows())
        self.settled()

    def settled(self):
        """Waits until the tool waits for events again: a window that has
        gone from the screen may be the tool's own doing a moment before it
        is back in its event loop, with its buttons enabled again."""
        def sleeping():
            with open("/proc/%d/stat" % self.process.pid) as stat:
                return stat.read().rpartition(")")[2].split()[0] == "S"
        streak = [0]

        def steady():
            streak[0] = streak[0] + 1 if sleeping() else 0
            return streak[0] >= 5
        wait_for("the tool to wait for events", steady)

    def drawn(self, window):
        """Waits until a window looks the same twice, a few tenths of a
        second apart: a dialog that fills itself while it is shown, as GTK's
        lists a folder, takes typing only once it has done so, as a person
        sees."""
        def look():
            try:
                return subprocess.run(["import", "-silent", "-window", window, "rgb:-"], env=self.env,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=10).stdout
            except subprocess.TimeoutExpired:
                raise Failure("the window %s could not be looked at" % window)
        last = [look()]

        def steady():
            time.sleep(0.3)
            now = look()
            same = now == last[0] and len(now) > 0
            last[0] = now
            return same
        wait_for("the window to be drawn whole", steady)

    def geometry(self, window):
        values = {}
        for line in self.x("xdotool", "getwindowgeometry", "--shell", window).stdout.splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def properties(self, window, *names):
        """Window properties as xprop prints them, by name; a property the
        window does not have is left out."""
        result = self.x("xprop", "-notype", "-id", window, *names)
        values = {}
        for line in result.stdout.splitlines():
            if line.startswith((" ", "\t")):
                continue
            name, separator, value = line.partition(" = ")
            if not separator:
                name, separator, value = line.partition(":")
            if separator and value.strip() not in ("not found.", "no such atom on any window."):
                values[name] = value.strip()
        return values

    def wm_state(self, window):
        result = self.x("xprop", "-id", window, "WM_STATE")
        return "Iconic" if "Iconic" in result.stdout else "Normal" if "Normal" in result.stdout else None

    def title(self, window):
        return self.x("xdotool", "getwindowname", window).stdout.strip()

    def click(self, control):
        left, top, width, height = control
        x = round((left + width / 2) * self.scale)
        y = round((top + height / 2) * self.scale)
        self.x("xdotool", "mousemove", "--window", self.main, str(x), str(y), "click", "1")

    def type_into(self, window, text):
        self.x("xdotool", "windowfocus", "--sync", window)
        self.x("xdotool", "type", "--delay", "20", text)

    def key(self, window, name):
        self.x("xdotool", "windowfocus", "--sync", window)
        self.x("xdotool", "key", name)

    def placed(self, window):
        """A window's own place on the screen, (left, top, width, height), as
        xwininfo gives it; xdotool's is off by the frame for a window that a
        window manager has put into one."""
        info = {}
        for line in self.x("xwininfo", "-id", window).stdout.splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]))

    def framed(self, window):
        """A window's place on the screen with the window manager's frame."""
        left, top, width, height = self.placed(window)
        extents = self.properties(window, "_NET_FRAME_EXTENTS").get("_NET_FRAME_EXTENTS")
        if not extents:
            return left, top, width, height
        fl, fr, ft, fb = (int(v) for v in extents.split(","))
        return left - fl, top - ft, width + fl + fr, height + ft + fb

    def screenshot(self, name, *windows):
        """The smallest part of the screen that holds these windows, their
        frames included."""
        boxes = [self.framed(w) for w in windows]
        left = min(b[0] for b in boxes)
        top = min(b[1] for b in boxes)
        right = max(b[0] + b[2] for b in boxes)
        bottom = max(b[1] + b[3] for b in boxes)
        os.makedirs(self.args.screenshots, exist_ok=True)
        path = os.path.join(self.args.screenshots, name + ".png")
        # Without -silent, import rings the bell.
        self.x("import", "-silent", "-window", "root",
               "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage", path)
        return path

    # --- the tool's side --------------------------------------------------

    def trace(self):
        with open(self.trace_path, encoding="utf-8") as trace:
            return trace.read().splitlines()

    def outputs(self):
        return sorted(name for name in os.listdir(self.bin) if name not in self.present)

    def open_chooser(self):
        self.click(START_BUTTON)
        return self.new_window("the open dialog")

    def pick(self, chooser, name):
        self.type_into(chooser, name)
        self.key(chooser, "Return")
        wait_for("the open dialog to close", lambda: chooser not in self.windows())

    def while_held(self, action):
        """Runs action with the tool held still, once it has written its
        first output: what action queues lands during the conversion,
        however fast the machine is."""
        wait_for("the first output", self.outputs)
        self.process.send_signal(signal.SIGSTOP)
        try:
            return action()
        finally:
            self.process.send_signal(signal.SIGCONT)

    def end_message(self):
        box = self.new_window("the end message")
        expect(self.title(box) == EXE, "the message box's caption is " + self.title(box))
        return box

    def request_close(self):
        """Asks the main window to close, as its close box would."""
        self.x(os.path.join(self.args.bin_dir, "portemina_close_window"), self.main)

    def drop(self, *paths):
        """Drops files on the main window, as a file manager does."""
        self.x(os.path.join(self.args.bin_dir, "portemina_xdnd_drop"), self.main, *paths)

    def close(self):
        """Closes the main window; the tool's exit status."""
        self.request_close()
        return self.exit_status()

    def exit_status(self):
        try:
            status = self.process.wait(WAIT_LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure("the tool did not end when its window was closed")
        return status

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.trace_file.close()
        self.stderr_file.close()
        with open(self.stderr_path, encoding="utf-8", errors="replace") as errors:
            text = errors.read()
        if text:
            sys.stderr.write("the tool's standard error:\n" + text)


def expect(condition, message):
    if not condition:
        raise Failure(message)


def fixture(args, folder, many_count=0, expected=None):
    """Writes kinds.dat and many.dat into folder; with expected, also the
    files kinds.dat must come out as, into that folder."""
    os.makedirs(folder, exist_ok=True)
    command = [os.path.join(args.bin_dir, "portemina_gui_fixtures"), folder, str(many_count)]
    if expected:
        os.makedirs(expected)
        command.append(expected)
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL)


def kinds_names(args, work):
    """The names of the files kinds.dat comes out as, sorted."""
    expected = os.path.join(work, "kinds-expected")
    if not os.path.isdir(expected):
        fixture(args, os.path.join(work, "kinds-archive"), expected=expected)
    return sorted(os.listdir(expected))


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


# --- the cases ---------------------------------------------------------------

def convert_every_kind(args, work, display):
    """The whole flow: the dialog opens at the game's folder from Wine's
    registry, the archive's entries of every kind land next to the binary."""
    prefix = os.path.join(work, "wine")
    game = os.path.join(prefix, "drive_c", "Games", "ポルテミナ")
    expected = os.path.join(work, "expected")
    fixture(args, game, expected=expected)
    os.makedirs(os.path.join(prefix, "dosdevices"))
    os.symlink("../drive_c", os.path.join(prefix, "dosdevices", "c:"))
    with open(os.path.join(prefix, "user.reg"), "w", encoding="ascii") as reg:
        reg.write(USER_REG)

    session = Session(args, work, display, wine_prefix=prefix)
    try:
        session.screenshot("main-window", session.main)
        chooser = session.open_chooser()
        dialog_lines = [line for line in session.trace() if line.startswith("dialog: ")]
        expect(len(dialog_lines) == 1, "one open dialog, trace: %r" % session.trace())
        folder = dialog_lines[0][len("dialog: "):]
        expect(os.path.realpath(folder) == os.path.realpath(game), "the dialog opened at " + folder)
        session.screenshot("open-dialog", chooser)
        session.pick(chooser, "kinds.dat")

        box = session.end_message()
        session.screenshot("end-message", session.main, box)
        expect(session.trace()[-2:] == ["beep: exclamation", "message: 変換終了しました。"],
               "the end of the conversion, trace: %r" % session.trace())
        session.key(box, "Return")
        session.gone("the end message", box)

        names = sorted(os.listdir(expected))
        expect(session.outputs() == names, "next to the binary: %r" % session.outputs())
        for name in names:
            expect(same_bytes(os.path.join(session.bin, name), os.path.join(expected, name)), name + " differs")

        expect(session.close() == 0, "the exit status is not 0")
        expect(session.trace()[-1] == "progress: %d/%d" % (len(names), len(names)),
               "the progress bar: " + session.trace()[-1])
    finally:
        session.end()


def stop_during_conversion(args, work, display):
    """A click on 中止 while many entries convert is seen between two entries:
    every file written is whole, the rest are not written."""
    count = 10000
    fixture(args, work, count)
    session = Session(args, work, display)
    try:
        chooser = session.open_chooser()
        expect(session.trace() == ["dialog: "], "no install folder, trace: %r" % session.trace())
        session.pick(chooser, "many.dat")

        def click_stop():
            session.click(STOP_BUTTON)
            return len(session.outputs())
        before = session.while_held(click_stop)

        box = session.end_message()
        session.screenshot("stop-message", session.main, box)
        expect(session.trace()[-2:] == ["beep: exclamation", "message: 変換中止しました。"],
               "a stopped conversion, trace: %r" % session.trace()[-3:])
        session.key(box, "Return")
        session.gone("the stop message", box)
        session.screenshot("after-stop", session.main)

        written = session.outputs()
        expect(before <= len(written) < count, "%d of %d entries written" % (len(written), count))
        expect(written == ["m%05d.bin" % i for i in range(len(written))], "the entries written are not the first ones")
        for i, name in enumerate(written):
            with open(os.path.join(session.bin, name), "rb") as output:
                expect(output.read() == b"entry %d\n" % i, name + " is not whole")

        expect(session.close() == 0, "the exit status is not 0")
        expect(session.trace()[-1] == "progress: %d/%d" % (len(written), count),
               "the progress bar: " + session.trace()[-1])
    finally:
        session.end()


def busy_cursor(args, work, display):
    """While a conversion runs, the pointer over the window is the busy one;
    once it has ended, the arrow again."""
    fixture(args, work, 10000)
    session = Session(args, work, display)
    try:
        def cursor():
            return session.x(os.path.join(args.bin_dir, "portemina_cursor_image")).stdout.strip()

        def convert(archive):
            session.pick(session.open_chooser(), archive)
            # The pointer rests over the window's middle, away from its
            # controls.
            session.x("xdotool", "mousemove", "--window", session.main,
                      str(round(DESIGN_CLIENT_WIDTH / 2 * session.scale)), str(round(115 * session.scale)))

        def end():
            box = session.end_message()
            session.key(box, "Return")
            session.gone("the end message", box)

        # After one conversion the window shows the arrow it sets itself,
        # which may differ from the desktop's cursor it showed before.
        convert("kinds.dat")
        end()
        arrow = wait_for("the cursor over the idle window", cursor)
        convert("many.dat")
        busy = session.while_held(cursor)
        expect(busy != arrow, "the cursor during the conversion is the idle one: " + busy)
        end()
        wait_for("the arrow again", lambda: cursor() == arrow)
        expect(session.close() == 0, "the exit status is not 0")
    finally:
        session.end()


def close_during_conversion(args, work, display):
    """Closing the window while a conversion runs acts as 中止: the entries
    before the close are written whole, the stop message is shown, then
    the window closes by itself."""
    count = 3000
    fixture(args, work, count)
    session = Session(args, work, display)
    try:
        session.pick(session.open_chooser(), "many.dat")
        session.while_held(session.request_close)
        box = session.end_message()
        expect(session.main in session.windows(), "the window closed before its end message")
        expect(session.trace()[-2:] == ["beep: exclamation", "message: 変換中止しました。"],
               "trace: %r" % session.trace()[-3:])
        session.key(box, "Return")
        expect(session.exit_status() == 0, "the exit status is not 0")
        written = session.outputs()
        expect(0 < len(written) < count, "%d of %d entries written" % (len(written), count))
        expect(session.trace()[-1] == "progress: %d/%d" % (len(written), count),
               "the progress bar: " + session.trace()[-1])
    finally:
        session.end()


def keyboard_only(args, work, display):
    """Keyboard only: Space opens the dialog, Escape cancels it and Space
    opens it again; Enter presses the focused button; select all in the
    name field, type a bare name and Return; Return on the end message;
    Enter converts again."""
    fixture(args, work)
    session = Session(args, work, display)
    try:
        for attempt, key in enumerate(("space", "space", "Return"), start=1):
            session.key(session.main, key)
            chooser = session.new_window("the open dialog after %s" % key)
            expect(session.trace() == ["dialog: "] * attempt, "trace: %r" % session.trace())
            if attempt < 3:
                session.key(chooser, "Escape")
                session.gone("the cancelled dialog", chooser)
        session.key(chooser, "ctrl+a")
        session.type_into(chooser, "kinds.dat")
        session.screenshot("typed-name", chooser)
        session.key(chooser, "Return")
        box = session.end_message()
        session.key(box, "Return")
        session.gone("the end message", box)
        expect(session.outputs() == kinds_names(args, work), "written: %r" % session.outputs())
        session.key(session.main, "Return")
        chooser = session.new_window("the open dialog after the end message")
        session.key(chooser, "Escape")
        expect(session.trace().count("dialog: ") == 4, "trace: %r" % session.trace())
        expect(session.close() == 0, "the exit status is not 0")
    finally:
        session.end()


def double_click(args, work, display):
    """A double click on 変換 opens the dialog; the second click, landing in
    its list under the pointer, does not act in it. The folder holds enough
    archives to fill the list, so whatever lies under the pointer would be
    picked and converted by a click taken as the second half of a double
    click."""
    fixture(args, work)
    for i in range(60):
        shutil.copy2(os.path.join(work, "kinds.dat"), os.path.join(work, "k%02d.dat" % i))
    session = Session(args, work, display)
    try:
        session.click(START_BUTTON)
        chooser = session.new_window("the open dialog")
        # At once, within the double click time, at the same place.
        session.x("xdotool", "click", "1")
        session.settled()
        expect(session.trace() == ["dialog: "], "trace: %r" % session.trace())
        expect(chooser in session.windows(), "the second click acted in the dialog: it closed (or closed and opened again)")
        session.screenshot("double-click", chooser)
        session.key(chooser, "Escape")
        session.gone("the cancelled dialog", chooser)
        expect(session.outputs() == [], "written: %r" % session.outputs())
        expect(session.close() == 0, "the exit status is not 0")
    finally:
        session.end()


def missing_install_folder(args, work, display):
    """An install folder that is not there opens the dialog at its default."""
    prefix = os.path.join(work, "wine")
    os.makedirs(os.path.join(prefix, "drive_c"))
    os.makedirs(os.path.join(prefix, "dosdevices"))
    os.symlink("../drive_c", os.path.join(prefix, "dosdevices", "c:"))
    with open(os.path.join(prefix, "user.reg"), "w", encoding="ascii") as reg:
        reg.write(USER_REG)
    fixture(args, work)
    session = Session(args, work, display, wine_prefix=prefix)
    try:
        session.pick(session.open_chooser(), "kinds.dat")
        expect(session.trace()[0] == "dialog: ", "trace: %r" % session.trace())
        box = session.end_message()
        session.key(box, "Return")
        expect(session.outputs() == kinds_names(args, work), "written: %r" % session.outputs())
        expect(session.close() == 0, "the exit status is not 0")
    finally:
        session.end()


def cancel_dialog(args, work, display):
    """A cancelled dialog changes nothing, and 変換 works again after it."""
    fixture(args, work)
    session = Session(args, work, display)
    try:
        for attempt in (1, 2):
            chooser = session.open_chooser()
            session.key(chooser, "Escape")
            session.gone("the cancelled dialog", chooser)
            expect(session.trace() == ["dialog: "] * attempt, "trace: %r" % session.trace())
        expect(session.outputs() == [], "files were written: %r" % session.outputs())
        expect(session.close() == 0, "the exit status is not 0")
        expect(session.trace()[-1] == "progress: 0/100", "the progress bar: " + session.trace()[-1])
    finally:
        session.end()


def drop_converts(args, work, display):
    """An archive dropped on the idle window is converted as one chosen in
    the dialog: no dialog, the same end steps, the output next to the binary."""
    fixture(args, work)
    session = Session(args, work, display)
    try:
        # The pointer was last over 変換, as after a cancelled dialog.
        chooser = session.open_chooser()
        session.key(chooser, "Escape")
        session.gone("the cancelled dialog", chooser)
        session.drop(os.path.join(work, "kinds.dat"))
        box = session.end_message()
        expect(session.trace() == ["dialog: ", "beep: exclamation", "message: 変換終了しました。"],
               "trace: %r" % session.trace())
        session.key(box, "Return")
        session.gone("the end message", box)
        expect(session.outputs() == kinds_names(args, work), "written: %r" % session.outputs())
        # 変換 has the keyboard again.
        session.key(session.main, "space")
        session.key(session.new_window("the open dialog after a drop"), "Escape")
        expect(session.close() == 0, "the exit status is not 0")
    finally:
        session.end()


def drop_during_conversion(args, work, display):
    """A drop while a conversion runs is ignored."""
    count = 3000
    fixture(args, work, count)
    session = Session(args, work, display)
    try:
        session.pick(session.open_chooser(), "many.dat")
        dropper = session.while_held(lambda: subprocess.Popen(
            [os.path.join(args.bin_dir, "portemina_xdnd_drop"), session.main, os.path.join(work, "kinds.dat")],
            env=session.env, stdin=subprocess.DEVNULL))
        expect(dropper.wait(WAIT_LIMIT) == 0, "the drop was not taken")
        box = session.end_message()
        session.key(box, "Return")
        session.gone("the end message", box)
        expect(session.outputs() == ["m%05d.bin" % i for i in range(count)], "written: %d files" % len(session.outputs()))
        expect(session.trace() == ["dialog: ", "beep: exclamation", "message: 変換終了しました。"],
               "trace: %r" % session.trace())
        expect(session.close() == 0, "the exit status is not 0")
    finally:
        session.end()


def drop_several_files(args, work, display):
    """Archives dropped together are converted one after another, each with
    its end message; one that cannot be converted is said so, and the next
    is converted all the same. A stop during one leaves the rest."""
    fixture(args, work, 5)
    bad = os.path.join(work, "bad.dat")
    with open(bad, "wb") as out:
        out.write(b"not an archive")
    session = Session(args, work, display)
    try:
        session.drop(os.path.join(work, "many.dat"), bad, os.path.join(work, "kinds.dat"))
        box = session.end_message()
        expect(session.outputs() == ["m%05d.bin" % i for i in range(5)], "first written: %r" % session.outputs())
        expect(session.trace() == ["beep: exclamation", "message: 変換終了しました。"], "trace: %r" % session.trace())
        session.key(box, "Return")
        box = session.new_window("the second archive's message")
        expect(session.trace()[-1] == "message: このファイルは変換できません！\\n" + bad, "trace: %r" % session.trace())
        session.key(box, "Return")
        session.key(session.new_window("the second archive's end message"), "Return")
        box = session.new_window("the third archive's end message")
        session.key(box, "Return")
        session.gone("the last end message", box)
        expect(session.outputs() == sorted(["m%05d.bin" % i for i in range(5)] + kinds_names(args, work)),
               "written: %r" % session.outputs())
        expect(session.trace().count("message: 変換終了しました。") == 3, "trace: %r" % session.trace())

        for name in session.outputs():
            os.remove(os.path.join(session.bin, name))
        fixture(args, work, 10000)
        session.drop(os.path.join(work, "many.dat"), os.path.join(work, "kinds.dat"))
        session.while_held(lambda: session.click(STOP_BUTTON))
        box = session.end_message()
        expect(session.trace()[-1] == "message: 変換中止しました。", "trace: %r" % session.trace()[-2:])
        session.key(box, "Return")
        session.gone("the stop message", box)
        expect(session.windows() == [session.main], "a stop did not stop the rest")
        expect(not any(name in session.outputs() for name in kinds_names(args, work)),
               "the archive after the stopped one was converted: %r" % session.outputs())
        expect(session.close() == 0, "the exit status is not 0")
    finally:
        session.end()


def message_box_under_a_window_manager(args, work, display):
    """Under openbox the end message is a dialog of the main window: typed a
    dialog, transient for the main window, modal, asking for no minimise or
    maximise button, its caption whole. openbox grants no maximise; it keeps
    the minimise button of every window with a title bar whatever the hints
    say, and it minimises and restores the message box together with the
    main window."""
    fixture(args, work)
    manager = WindowManager(work, display)
    try:
        session = Session(args, work, display)
        try:
            session.pick(session.open_chooser(), "kinds.dat")
            box = session.end_message()
            wait_for("openbox to manage the message box",
                     lambda: "_NET_WM_ALLOWED_ACTIONS" in session.properties(box, "_NET_WM_ALLOWED_ACTIONS"))
            session.screenshot("message-box-openbox", session.main, box)
            props = session.properties(box, "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR", "_NET_WM_STATE",
                                       "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_VISIBLE_NAME")
            expect(props.get("_NET_WM_WINDOW_TYPE") == "_NET_WM_WINDOW_TYPE_DIALOG", "type: %r" % props)
            transient = props.get("WM_TRANSIENT_FOR", "").rpartition("#")[2].strip()
            expect(transient and int(transient, 16) == int(session.main), "transient for: %r" % props)
            expect("_NET_WM_STATE_MODAL" in props.get("_NET_WM_STATE", ""), "state: %r" % props)
            # flags, functions, decorations: functions and decorations both
            # given, neither naming minimise (8, 32) nor maximise (16, 64).
            flags, functions, decorations = (int(v, 16) for v in props["_MOTIF_WM_HINTS"].split(",")[:3])
            expect(flags & 3 == 3 and functions & (8 | 16) == 0 and decorations & (32 | 64) == 0,
                   "Motif hints: " + props["_MOTIF_WM_HINTS"])
            actions = props["_NET_WM_ALLOWED_ACTIONS"]
            expect("MAXIMIZE" not in actions and "RESIZE" not in actions, "allowed: " + actions)
            expect(props.get("_NET_WM_VISIBLE_NAME") == '"%s"' % EXE, "caption: %r" % props)

            session.x("xdotool", "windowminimize", "--sync", box)
            wait_for("the main window to go with its message box", lambda: session.wm_state(session.main) == "Iconic")
            session.x("xdotool", "windowactivate", session.main)
            wait_for("the message box to come back with the main window", lambda: box in session.windows())
            session.key(box, "Return")
            session.gone("the end message", box)
            expect(session.close() == 0, "the exit status is not 0")
        finally:
            session.end()
    finally:
        manager.close()


def long_path_archive(work):
    """A file that is no archive, under a path of some 300 Japanese
    characters, which has no space to break at."""
    folder = work
    for part in ("ポルテミナのデータを置いたとても長い名前のフォルダその%d" % i for i in range(10)):
        folder = os.path.join(folder, part)
    os.makedirs(folder)
    bad = os.path.join(folder, "壊れたアーカイブ.dat")
    with open(bad, "wb") as out:
        out.write(b"not an archive")
    return bad


def long_path_message_box(args, work, display):
    """A message naming a path of some 300 Japanese characters: the box
    wraps it and stays within the screen, its title bar and OK on it, under
    openbox."""
    bad = long_path_archive(work)
    manager = WindowManager(work, display)
    try:
        session = Session(args, work, display)
        try:
            session.drop(bad)
            box = session.end_message()
            wait_for("openbox to frame the message box",
                     lambda: "_NET_FRAME_EXTENTS" in session.properties(box, "_NET_FRAME_EXTENTS"))
            expect(session.trace()[0] == "message: このファイルは変換できません！\\n" + bad,
                   "trace: %r" % session.trace()[:1])
            session.screenshot("long-path-message", box)
            left, top, width, height = session.framed(box)
            expect(left >= 0 and top >= 0 and left + width <= 1280 and top + height <= 1024,
                   "the box with its frame lies at %d,%d, %dx%d on a 1280x1024 screen" % (left, top, width, height))
            session.key(box, "Return")
            session.gone("the first message", box)
            session.key(session.new_window("the end message after the error"), "Return")
            expect(session.close() == 0, "the exit status is not 0")
        finally:
            session.end()
    finally:
        manager.close()


def message_box_on_the_second_monitor(args, work, display):
    """Two monitors side by side, the window moved onto the right one: a box
    wider than the window stays whole on that monitor, and the end message
    is centred on the window."""
    for name, geometry, output in (("left", "1024/271x768/203+0+0", "screen"),
                                   ("right", "1024/271x768/203+1024+0", "none")):
        result = subprocess.run(["xrandr", "--display", display.name, "--setmonitor", name, geometry, output],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            raise Skipped("no RandR monitors on Xvfb: " + result.stderr.strip())
    bad = long_path_archive(work)
    manager = WindowManager(work, display)
    try:
        session = Session(args, work, display)
        try:
            session.x("xdotool", "windowmove", "--sync", session.main, "1500", "300")
            wait_for("the window on the right monitor", lambda: session.geometry(session.main)[0] >= 1400)
            session.settled()
            session.drop(bad)
            box = session.end_message()
            wait_for("openbox to frame the message box",
                     lambda: "_NET_FRAME_EXTENTS" in session.properties(box, "_NET_FRAME_EXTENTS"))
            session.screenshot("message-box-second-monitor", session.main, box)
            left, top, width, height = session.framed(box)
            expect(1024 <= left and left + width <= 2048 and 0 <= top and top + height <= 768,
                   "the box with its frame lies at %d,%d, %dx%d, off the right monitor (1024,0, 1024x768)"
                   % (left, top, width, height))
            session.key(box, "Return")
            session.gone("the first message", box)
            box = session.new_window("the end message after the error")
            wx, wy, ww, wh = session.geometry(session.main)
            bx, by, bw, bh = session.geometry(box)
            expect(abs((bx + bw / 2) - (wx + ww / 2)) <= 2 and abs((by + bh / 2) - (wy + wh / 2)) <= 2,
                   "the end message at %d,%d, %dx%d is not centred on the window at %d,%d, %dx%d"
                   % (bx, by, bw, bh, wx, wy, ww, wh))
            session.screenshot("end-message-second-monitor", session.main, box)
            session.key(box, "Return")
            expect(session.close() == 0, "the exit status is not 0")
        finally:
            session.end()
    finally:
        manager.close()


message_box_on_the_second_monitor.screen = "2048x768"


def darkest(session, control):
    """The darkest grey, 0 to 1, inside a button of the main window as drawn
    on the screen: its label is black when enabled, greyed when not."""
    left, top, width, height = control
    origin = session.placed(session.main)
    x0 = origin[0] + round((left + width * 0.2) * session.scale)
    y0 = origin[1] + round((top + height * 0.25) * session.scale)
    w, h = round(width * 0.6 * session.scale), round(height * 0.5 * session.scale)
    result = session.x("import", "-silent", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x0, y0),
                       "-colorspace", "gray", "-format", "%[fx:minima]", "info:")
    return float(result.stdout)


def expect_buttons(session, start, stop, when):
    """Both buttons greyed or not, as drawn."""
    for name, control, enabled in (("変換", START_BUTTON, start), ("中止", STOP_BUTTON, stop)):
        grey = darkest(session, control)
        expect((grey < 0.2) == enabled, "%s: %s is drawn %s (darkest grey %.2f)"
               % (when, name, "enabled" if grey < 0.2 else "greyed", grey))


def keyboard_stops_every_time(args, work, display):
    """In one window: Escape on the idle window leaves it open; three times
    Space on 変換, a name typed, Return, then Space while it runs: each stops
    ("変換中止しました。"); a fourth conversion after the stops converts every
    entry and ends as usual. The buttons are drawn greyed or not before,
    during and after a conversion, and a click on a greyed one does
    nothing."""
    count = 10000
    fixture(args, work, count)
    session = Session(args, work, display)
    try:
        session.key(session.main, "Escape")
        session.settled()
        expect(session.main in session.windows(), "Escape closed the idle window")
        expect_buttons(session, True, True, "at the start, as the form is designed")
        for run in (1, 2, 3):
            session.key(session.main, "space")
            session.pick(session.new_window("the open dialog, run %d" % run), "many.dat")

            def stop_by_key():
                if run == 1:
                    # Greyed as drawn, and to the toolkit: a click on 変換
                    # now opens no second dialog.
                    expect_buttons(session, False, True, "during a conversion")
                    session.click(START_BUTTON)
                session.key(session.main, "space")
            session.while_held(stop_by_key)
            box = session.end_message()
            expect(session.trace()[-1] == "message: 変換中止しました。",
                   "run %d was not stopped: %r" % (run, session.trace()[-2:]))
            session.key(box, "Return")
            session.gone("the stop message", box)
            expect_buttons(session, True, False, "after run %d" % run)
        session.click(STOP_BUTTON)
        session.settled()
        expect(session.windows() == [session.main] and session.trace().count("dialog: ") == 3,
               "a click on the greyed 中止 did something: %r" % session.trace()[-2:])
        session.key(session.main, "space")
        session.pick(session.new_window("the open dialog after the stops"), "kinds.dat")
        box = session.end_message()
        expect(session.trace()[-1] == "message: 変換終了しました。", "trace: %r" % session.trace()[-2:])
        session.key(box, "Return")
        session.gone("the end message", box)
        names = kinds_names(args, work)
        expect(all(name in session.outputs() for name in names), "written: %r" % session.outputs())
        expect(session.close() == 0, "the exit status is not 0")
        expect(session.trace()[-1] == "progress: %d/%d" % (len(names), len(names)),
               "the progress bar: " + session.trace()[-1])
    finally:
        session.end()


def write_archive(path, entries):
    """An archive of these (name, stored bytes) entries."""
    data = b"".join(entry for _, entry in entries)
    index = b"".join(name.ljust(12, b"\0") + struct.pack("<I", len(entry)) for name, entry in entries)
    with open(path, "wb") as archive:
        archive.write(b"HVS0" + bytes(4) + struct.pack("<HI", len(entries), 16 + len(data)) + bytes(2) + data + index)


def loaded_gtk(session):
    """Which GTK the tool has loaded: "3", "2" or None."""
    with open("/proc/%d/maps" % session.process.pid) as maps:
        text = maps.read()
    found = [version for version, library in (("3", "/libgtk-3.so"), ("2", "/libgtk-x11-2.0.so")) if library in text]
    expect(len(found) <= 1, "both GTKs loaded")
    return found[0] if found else None


def home_state(home):
    """Every folder and file under a HOME, with each file's bytes."""
    state = {}
    for folder, folders, names in os.walk(home):
        for name in folders:
            state[os.path.relpath(os.path.join(folder, name), home) + "/"] = None
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                state[os.path.relpath(os.path.join(folder, name), home)] = f.read()
    return state


# What a player's home holds of GTK's before the tool runs: a list of
# recently used files and the GTK 2 dialog's settings.
RECENT_FILES = b"""<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
><bookmark href="file:///etc/hostname" added="2024-01-01T00:00:00Z" modified="2024-01-01T00:00:00Z" \
visited="2024-01-01T00:00:00Z"><info><metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>\
<bookmark:applications><bookmark:application name="editor" exec="editor %u" modified="2024-01-01T00:00:00Z" \
count="1"/></bookmark:applications></metadata></info></bookmark></xbel>
"""
GTK2_SETTINGS = b"[Filechooser Settings]\nLocationMode=path-bar\nShowHidden=false\n"


def gtk_session(args, work, display, version, folder, dpi=96):
    """A session whose open dialog is GTK's, version "3" or "2": with "2",
    GTK 3's library is hidden from the tool, as on a system without it.
    Japanese through LANGUAGE, UTF-8 through C.UTF-8; the install folder
    as the game records it, which holds the test's files."""
    hidden = ["libgtk-3.so.0"] if version == "2" else []
    prefix = os.path.join(work, "wine")
    game = os.path.join(prefix, "drive_c", "Games", "ポルテミナ")
    os.makedirs(os.path.join(prefix, "dosdevices"))
    os.symlink("../drive_c", os.path.join(prefix, "dosdevices", "c:"))
    with open(os.path.join(prefix, "user.reg"), "w", encoding="ascii") as reg:
        reg.write(USER_REG)
    os.makedirs(os.path.dirname(game))
    os.symlink(folder, game)
    session = Session(args, work, display, gtk=True, wine_prefix=prefix, hidden=hidden, dpi=dpi,
                      env={"LANG": "C.UTF-8", "LANGUAGE": "ja"})
    return session


def gtk_dialog(args, work, display):
    """GTK's open dialog, 3 where it is installed, else 2 (where the tests
    can hide GTK 3 from the tool), under openbox,
    in Japanese: modal to the main window and transient for it; Escape
    cancels; its choices as the program names them, once each (seen on the
    screenshots). It opens at the game's folder, where the archive filter
    lists names in any case and nothing else: Home, Down and End with
    Return pick each archive, whatever its case, and no other file. A FIFO
    typed is no choice, and the dialog stays; a bare name typed converts.
    Conversions through it leave the user's home as it was: one with GTK's
    files in it (for GTK 3) with the same bytes, an empty one (for GTK 2)
    empty."""
    folder = os.path.join(work, "archives")
    os.makedirs(folder)
    for name in ("GAME.DAT", "lower.dat", "Mixed.Dat"):
        entry = name.partition(".")[0].upper() + ".TXT"
        write_archive(os.path.join(folder, name), [(entry.encode("ascii"), entry.encode("ascii"))])
    with open(os.path.join(folder, "zzz.txt"), "w") as other:
        other.write("not an archive\n")
    os.mkfifo(os.path.join(folder, "zz-pipe"))
    manager = WindowManager(work, display)
    try:
        for version in ("3", "2") if can_hide() else ("3",):
            case = os.path.join(work, "gtk" + version)
            os.makedirs(case)
            session = gtk_session(args, case, display, version, folder)
            home = session.env["HOME"]
            if version == "3":
                for path, data in ((".local/share/recently-used.xbel", RECENT_FILES),
                                   (".config/gtk-2.0/gtkfilechooser.ini", GTK2_SETTINGS)):
                    os.makedirs(os.path.dirname(os.path.join(home, path)), exist_ok=True)
                    with open(os.path.join(home, path), "wb") as f:
                        f.write(data)
            before = home_state(home)
            try:
                def open_dialog(what):
                    session.key(session.main, "space")
                    dialog = session.new_window("GTK %s's open dialog %s" % (version, what))
                    session.drawn(dialog)
                    return dialog

                def press(dialog, *keys):
                    for key in keys:
                        session.key(dialog, key)
                    session.gone("GTK's dialog", dialog)
                    box = session.end_message()
                    expect(session.trace()[-1] == "message: 変換終了しました。", "trace: %r" % session.trace())
                    session.key(box, "Return")
                    session.gone("the end message", box)

                dialog = open_dialog("")
                expect(loaded_gtk(session) == version, "GTK %s was loaded, not %s" % (loaded_gtk(session), version))
                wait_for("openbox to frame the dialog",
                         lambda: "_NET_FRAME_EXTENTS" in session.properties(dialog, "_NET_FRAME_EXTENTS"))
                props = session.properties(dialog, "WM_TRANSIENT_FOR", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE")
                transient = props.get("WM_TRANSIENT_FOR", "").rpartition("#")[2].strip()
                expect(transient and int(transient, 16) == int(session.main), "transient for: %r" % props)
                expect("_NET_WM_STATE_MODAL" in props.get("_NET_WM_STATE", ""), "state: %r" % props)
                expect(props.get("_NET_WM_WINDOW_TYPE") == "_NET_WM_WINDOW_TYPE_DIALOG", "type: %r" % props)
                session.screenshot("gtk%s-dialog" % version, session.main, dialog)
                # The list of choices opens under a click on it, at the
                # dialog's lower right; Escape closes the list, then the
                # dialog.
                left, top, width, height = session.framed(dialog)
                session.x("xdotool", "mousemove", str(left + width - 90), str(top + height - 75), "click", "1")
                session.settled()
                session.drawn(dialog)
                session.screenshot("gtk%s-dialog-choices" % version, dialog)
                session.x("xdotool", "key", "Escape")
                session.settled()
                expect(dialog in session.windows(), "Escape on the list of choices closed the dialog")
                session.key(dialog, "Escape")
                session.gone("the cancelled GTK dialog", dialog)
                expect(session.outputs() == [], "a cancel wrote: %r" % session.outputs())

                # A name is typed where GTK takes one, after Ctrl+L.
                dialog = open_dialog("for a FIFO")
                session.key(dialog, "ctrl+l")
                session.type_into(dialog, "zz-pipe")
                session.drawn(dialog)
                session.key(dialog, "Return")
                session.settled()
                expect(dialog in session.windows(), "a FIFO typed closed the dialog")
                session.drawn(dialog)
                session.screenshot("gtk%s-dialog-fifo" % version, dialog)
                for _ in range(3):
                    if dialog not in session.windows():
                        break
                    session.key(dialog, "Escape")
                    session.settled()
                session.gone("the dialog after the FIFO", dialog)
                expect(session.outputs() == [] and "message" not in " ".join(session.trace()),
                       "the FIFO was taken: %r, trace: %r" % (session.outputs(), session.trace()))

                # The list in the order of the names' characters, as in
                # C.UTF-8: GAME.DAT, Mixed.Dat, lower.dat, then the others
                # when they are shown.
                press(open_dialog("for the first archive"), "Home", "Return")
                expect(session.outputs() == ["GAME.TXT"], "Home and Return wrote %r" % session.outputs())
                press(open_dialog("for the second archive"), "Home", "Down", "Return")
                expect(session.outputs() == ["GAME.TXT", "MIXED.TXT"],
                       "Home, Down and Return wrote %r" % session.outputs())
                press(open_dialog("for the last archive"), "End", "Return")
                expect(session.outputs() == ["GAME.TXT", "LOWER.TXT", "MIXED.TXT"],
                       "End and Return wrote %r" % session.outputs())
                for name in session.outputs():
                    os.remove(os.path.join(session.bin, name))
                dialog = open_dialog("for a typed name")
                session.key(dialog, "ctrl+l")
                session.type_into(dialog, "lower.dat")
                session.drawn(dialog)
                session.screenshot("gtk%s-dialog-typed-name" % version, dialog)
                press(dialog, "Return")
                expect(session.outputs() == ["LOWER.TXT"], "a typed name wrote %r" % session.outputs())
                expect(session.close() == 0, "the exit status is not 0")
                if version == "2":
                    # GTK 2 cannot store its recently used files in a home
                    # without ~/.local/share, and says so in Japanese, as
                    # the system's messages are.
                    with open(session.stderr_path, encoding="utf-8", errors="replace") as errors:
                        text = errors.read()
                    expect("ファイル" in text and "???" not in text, "GTK's warnings are not readable: %r" % text[-300:])
                after = home_state(home)
                expect(after == before, "GTK %s changed the home: %r" % (
                    version, sorted(k for k in set(after) | set(before) if after.get(k, 0) != before.get(k, 0))))
            finally:
                session.end()
    finally:
        manager.close()


def gtk_dialog_at_192_dpi(args, work, display):
    """GTK's dialogs, 3 and 2, on a desktop of 192 pixels per inch: each
    opens, its texts in the desktop's size (seen on the screenshots), and
    Escape cancels it."""
    folder = os.path.join(work, "archives")
    os.makedirs(folder)
    fixture(args, folder)
    manager = WindowManager(work, display)
    try:
        for version in ("3", "2") if can_hide() else ("3",):
            case = os.path.join(work, "gtk" + version)
            os.makedirs(case)
            session = gtk_session(args, case, display, version, folder, dpi=192)
            try:
                session.key(session.main, "space")
                dialog = session.new_window("GTK %s's open dialog" % version)
                session.drawn(dialog)
                expect(loaded_gtk(session) == version, "GTK %s was loaded, not %s" % (loaded_gtk(session), version))
                session.screenshot("gtk%s-dialog-192dpi" % version, session.main, dialog)
                session.key(dialog, "Escape")
                session.gone("the cancelled dialog", dialog)
                expect(session.close() == 0, "the exit status is not 0")
            finally:
                session.end()
    finally:
        manager.close()


# FLTK's chooser as it is laid out, at 96 pixels per inch.
FLTK_CHOOSER_SIZE = (490, 380)


def fltk_chooser(args, work, display):
    """FLTK's own chooser, where GTK's is not used, at 96 and at 192 pixels
    per inch: it grows with the desktop as the main window does and opens
    centred on it; a path typed whole, slowly or quickly, opens that file;
    one that names no file is said so in an alert carrying the program's
    title, and the chooser stays. Its texts are Japanese (seen on the
    screenshots), and it leaves the home as it was. At 192 pixels per inch
    it is the chooser of a system without GTK, where the tests can hide
    GTK: the settings allow GTK's dialog, but neither GTK is there."""
    fixture(args, work)
    without_gtk = ["libgtk-3.so.0", "libgtk-x11-2.0.so.0"] if can_hide() else []
    for dpi, delay, hidden in ((96, 120, []), (192, 10, without_gtk)):
        case = os.path.join(work, "dpi%d" % dpi)
        os.makedirs(case)
        session = Session(args, case, display, dpi=dpi, gtk=bool(hidden), hidden=hidden)
        before = home_state(session.env["HOME"])
        try:
            chooser = session.open_chooser()
            session.drawn(chooser)
            session.screenshot("fltk-chooser-%ddpi" % dpi, session.main, chooser)
            expect(loaded_gtk(session) is None, "GTK %s is loaded" % loaded_gtk(session))
            x, y, w, h = session.geometry(chooser)
            expected = [round(v * dpi / 96) for v in FLTK_CHOOSER_SIZE]
            expect(abs(w - expected[0]) <= 2 and abs(h - expected[1]) <= 2,
                   "at %d dpi the chooser is %dx%d, not %dx%d" % (dpi, w, h, expected[0], expected[1]))
            mx, my, mw, mh = session.geometry(session.main)
            expect(abs((x + w / 2) - (mx + mw / 2)) <= 2 and abs((y + h / 2) - (my + mh / 2)) <= 2,
                   "the chooser at %d,%d is not centred on the window at %d,%d" % (x, y, mx, my))

            session.key(chooser, "ctrl+a")
            session.x("xdotool", "windowfocus", "--sync", chooser)
            session.x("xdotool", "type", "--delay", str(delay), os.path.join(work, "nothing-here.dat"))
            session.key(chooser, "Return")
            alert = wait_for("the chooser's alert",
                             lambda: ([w for w in session.windows() if w not in (session.main, chooser)] or [None])[0])
            session.drawn(alert)
            session.screenshot("fltk-chooser-alert-%ddpi" % dpi, alert)
            expect(session.title(alert) == EXE, "the alert's title is %r" % session.title(alert))
            session.key(alert, "Return")
            session.gone("the alert", alert)
            expect(chooser in session.windows(), "the chooser closed after a path of no file")

            session.key(chooser, "ctrl+a")
            session.x("xdotool", "windowfocus", "--sync", chooser)
            session.x("xdotool", "type", "--delay", str(delay), os.path.join(work, "kinds.dat"))
            session.key(chooser, "Return")
            session.gone("the chooser", chooser)
            box = session.end_message()
            session.key(box, "Return")
            session.gone("the end message", box)
            expect(session.outputs() == kinds_names(args, work), "written: %r" % session.outputs())
            expect(session.close() == 0, "the exit status is not 0")
            after = home_state(session.env["HOME"])
            expect(after == before, "FLTK's chooser changed the home: %r" % sorted(
                k for k in set(after) | set(before) if after.get(k, 0) != before.get(k, 0)))
        finally:
            session.end()


def fonts_config(work, name, font_files):
    """A fontconfig configuration that knows only these font files."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    for font in font_files:
        os.symlink(font, os.path.join(folder, os.path.basename(font)))
    path = os.path.join(work, name + ".conf")
    with open(path, "w") as conf:
        conf.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                   "<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n"
                   % (folder, os.path.join(work, name + "-cache")))
    return path


def ink_box(session, window, top, bottom):
    """Where something is drawn in a band of a window's rows, top to bottom
    in pixels: (left, right) of the dark pixels, None if there are none.
    Read once the window is drawn: the tool paints when its loop gets to it,
    which on a loaded machine can be after the window is mapped."""
    session.drawn(window)
    left, top_edge, width, _ = session.placed(window)
    band = os.path.join(session.work, "band.png")
    session.x("import", "-silent", "-window", "root",
              "-crop", "%dx%d+%d+%d" % (width, bottom - top, left, top_edge + top), "+repage", band)
    result = session.x("convert", band, "-colorspace", "gray", "-threshold", "50%", "-format", "%@", "info:")
    size, _, place = result.stdout.strip().partition("+")
    w = int(size.split("x")[0])
    ink_left = int(place.split("+")[0])
    return None if w >= width else (ink_left, ink_left + w)


# Japanese faces as desktops have them: each case knows only its package's
# files. The widths of the prompt differ: Noto Sans CJK and VL PGothic draw
# it wider than the design has room for, IPAPGothic within it.
FACES = {
    "noto-sans-cjk": ["/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                      "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"],
    "vl-gothic": ["/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
                  "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf"],
    "ipapgothic": ["/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                   "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"],
}


def prompt_in_each_face(args, work, display):
    """With each Japanese face alone, the prompt is drawn whole: it ends
    inside the window with the design's margin at its right, the window
    widened as far as it needs and no further; a face that fits leaves the
    window at its designed size."""
    for face, files in FACES.items():
        missing = [f for f in files if not os.path.exists(f)]
        if missing:
            raise Skipped("the face %s is not installed (%s)" % (face, missing[0]))
    for face, files in FACES.items():
        case = os.path.join(work, face)
        os.makedirs(case)
        session = Session(args, case, display, env={"FONTCONFIG_FILE": fonts_config(case, "fonts", files)})
        try:
            session.screenshot("prompt-" + face, session.main)
            width = session.geometry(session.main)[2]
            label_left, label_top, _, label_height = (round(v * session.scale) for v in MESSAGE_LABEL)
            ink = ink_box(session, session.main, label_top - round(4 * session.scale),
                          label_top + 2 * label_height)
            expect(ink is not None, "%s: no prompt drawn" % face)
            designed = round(DESIGN_CLIENT_WIDTH * session.scale)
            margin = round(DESIGN_LABEL_MARGIN * session.scale)
            expect(label_left <= ink[0] <= label_left + 8, "%s: the prompt starts at %d" % (face, ink[0]))
            expect(ink[1] <= width - margin + 2,
                   "%s: the prompt ends at %d in a window %d wide, less than the margin of %d from its edge"
                   % (face, ink[1], width, margin))
            # The last glyph, "。", is drawn in the left part of its advance.
            expect(width == designed or ink[1] >= width - margin - round(24 * session.scale),
                   "%s: the window is %d wide, wider than the prompt (ending at %d) needs" % (face, width, ink[1]))
            expect(session.close() == 0, "%s: the exit status is not 0" % face)
        finally:
            session.end()


def latin_font():
    """A font file of the system's that has no Japanese."""
    listed = subprocess.run(["fc-list", "-f", "%{file}\n", ":lang=en"], capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, check=True).stdout.split()
    japanese = set(subprocess.run(["fc-list", "-f", "%{file}\n", ":lang=ja"], capture_output=True, text=True,
                                  stdin=subprocess.DEVNULL, check=True).stdout.split())
    fonts = sorted(f for f in listed if f not in japanese and f.endswith(".ttf"))
    expect(fonts, "the system has no Latin TrueType font")
    return fonts[0]


def no_japanese_font(args, work, display):
    """Where fontconfig finds only a Latin font, the tool says in one line on
    standard error that no Japanese font is installed, naming the package,
    and in the window, in English below the form, drawn in the Latin font;
    it works all the same. Where it finds no font at all, FLTK cannot draw
    and ends the program, but the line comes first."""
    fixture(args, work)
    session = Session(args, work, display,
                      env={"FONTCONFIG_FILE": fonts_config(work, "latin-only", [latin_font()])})
    try:
        session.screenshot("latin-font-only", session.main)
        notice = [line for line in session.trace() if line.startswith("notice: ")]
        expect(len(notice) == 1 and notice[0].startswith("notice: No Japanese font is installed")
               and "fonts-ipafont-gothic" in notice[0], "trace: %r" % session.trace())
        # The notice lies below the form's designed height, which the window
        # has grown past; the form's own controls lie above it.
        height = session.geometry(session.main)[3]
        designed = round(DESIGN_CLIENT_HEIGHT * session.scale)
        expect(height > designed + 20, "the window is %d high, no taller than designed (%d)" % (height, designed))
        expect(ink_box(session, session.main, designed, height) is not None, "nothing drawn below the form")
        session.pick(session.open_chooser(), "kinds.dat")
        box = session.end_message()
        session.key(box, "Return")
        session.gone("the end message", box)
        expect(session.outputs() == kinds_names(args, work), "written: %r" % session.outputs())
        expect(session.close() == 0, "the exit status is not 0")
    finally:
        session.end()
    with open(session.stderr_path, encoding="utf-8") as errors:
        lines = errors.read().splitlines()
    expect(len(lines) == 1 and "fonts-ipafont-gothic" in lines[0], "standard error: %r" % lines)

    env = dict(session.env, FONTCONFIG_FILE=fonts_config(work, "no-fonts", []))
    bare = subprocess.run([session.exe], env=env, cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=WAIT_LIMIT)
    lines = bare.stderr.splitlines()
    expect(lines and "fonts-ipafont-gothic" in lines[0] and bare.returncode != 0,
           "without any font: status %d, standard error: %r" % (bare.returncode, lines))


def run_archive(path, mebibytes):
    """An archive of a small entry, a "B1" entry of about `mebibytes` MiB
    of one byte over and over (a literal, then references one byte back of
    18 bytes each), and a small entry after it. Returns the long entry's
    size as it comes out."""
    stream = bytearray(b"\x01x")
    produced = 1

    def reference():
        nonlocal produced
        position = (4077 + produced) & 4095
        produced += 18
        return bytes([position & 0xFF, ((position >> 8) << 4) | 15])

    for _ in range(7):
        stream += reference()
    # 256 groups of eight references make 36,864 bytes, a whole number of
    # rings, so the same bytes repeat.
    start = produced
    groups = bytearray()
    for _ in range(256):
        groups.append(0)
        for _ in range(8):
            groups += reference()
    repeats = ((mebibytes << 20) - start) // (produced - start)
    stream += groups * repeats
    unpacked = start + (produced - start) * repeats
    entries = [(b"FIRST.TXT", b"first\n"),
               (b"LONG.BIN", b"B1" + struct.pack("<II", len(stream), unpacked) + bytes(stream)),
               (b"NEXT.TXT", b"next\n")]
    write_archive(path, entries)
    return unpacked


class SlowedDown:
    """Gives a process a twentieth of one processor (a control group of the
    kernel's CPU controller), so that an entry of a few hundred MiB takes
    seconds, however fast the machine."""

    ROOT = "/sys/fs/cgroup/cpu"

    def __init__(self, pid):
        self.group = os.path.join(self.ROOT, "portemina-test-%d" % os.getpid())
        try:
            os.mkdir(self.group)
            with open(os.path.join(self.group, "cpu.cfs_period_us"), "w") as period:
                period.write("100000")
            with open(os.path.join(self.group, "cpu.cfs_quota_us"), "w") as quota:
                quota.write("5000")
            with open(os.path.join(self.group, "cgroup.procs"), "w") as procs:
                procs.write(str(pid))
        except OSError as error:
            self.close()
            raise Skipped("no CPU controller to slow the tool down with (%s)" % error)

    def close(self):
        if os.path.isdir(self.group):
            with open(os.path.join(self.group, "cgroup.procs")) as procs:
                for pid in procs.read().split():
                    with open(os.path.join(self.ROOT, "cgroup.procs"), "w") as root:
                        root.write(pid)
            os.rmdir(self.group)


def stop_greyed(session, what):
    """Waits for 中止 to be drawn greyed, which must happen while the long
    entry is still being written: before its end message, and before the
    entry's output is there."""
    def seen():
        if any(w != session.main for w in session.windows()):
            return "box"
        return "greyed" if darkest(session, STOP_BUTTON) >= 0.2 else None
    expect(wait_for("中止 greyed after " + what, seen) == "greyed",
           "after %s, 中止 stayed as it was until the end message" % what)
    expect("LONG.BIN" not in session.outputs(), "after %s, the long entry was over before 中止 was greyed" % what)


def long_entry(args, work, display):
    """The window stays alive while a long entry is written: it answers a
    drag over it at once, again and again, as it runs its events every few
    hundredths of a second. A stop during the entry, by a click on 中止, by
    Space on it and by the close box, greys 中止 at once; the conversion
    stops before the next entry, the long one finished whole, and the close
    box closes the window after the stop message."""
    unpacked = run_archive(os.path.join(work, "long.dat"), 192)
    session = Session(args, work, display)
    try:
        for run, way in enumerate(("a click", "Space", "the close box")):
            for name in session.outputs():
                os.remove(os.path.join(session.bin, name))
            if run == 0:
                session.pick(session.open_chooser(), "long.dat")
            else:
                session.drop(os.path.join(work, "long.dat"))
            # Slowed down as soon as the conversion has begun, before it is
            # far.
            session.process.send_signal(signal.SIGSTOP)
            try:
                slowed = SlowedDown(session.process.pid)
            finally:
                session.process.send_signal(signal.SIGCONT)
            try:
                wait_for("the first entry", lambda: "FIRST.TXT" in session.outputs())
                # Well inside the long entry, past the events run before it.
                time.sleep(0.3)
                if run == 0:
                    probe = session.x(os.path.join(args.bin_dir, "portemina_xdnd_drop"), "--answers-within", "400",
                                      session.main, check=False)
                    expect(probe.returncode == 0,
                           "the window did not answer during the long entry: %s %s"
                           % (probe.stdout.split(), probe.stderr.strip()))
                    expect("LONG.BIN" not in session.outputs(), "the long entry was over before the window was asked")
                    session.screenshot("during-long-entry", session.main)
                if way == "a click":
                    session.click(STOP_BUTTON)
                elif way == "Space":
                    session.key(session.main, "space")
                else:
                    session.request_close()
                stop_greyed(session, way)
                if run == 0:
                    session.screenshot("stop-greyed-during-long-entry", session.main)
                # The rest of the entry at full speed.
                slowed.close()
                box = session.end_message()
            finally:
                slowed.close()
            expect(session.trace()[-2:] == ["beep: exclamation", "message: 変換中止しました。"],
                   "a stop by %s during the long entry, trace: %r" % (way, session.trace()[-3:]))
            session.key(box, "Return")
            expect(session.outputs() == ["FIRST.TXT", "LONG.BIN"], "written: %r" % session.outputs())
            expect(os.path.getsize(os.path.join(session.bin, "LONG.BIN")) == unpacked, "the long entry is not whole")
            if way != "the close box":
                session.gone("the stop message", box)
        expect(session.exit_status() == 0, "the exit status is not 0")
    finally:
        session.end()


CASES = {case.__name__: case for case in
         (convert_every_kind, stop_during_conversion, close_during_conversion, cancel_dialog,
          keyboard_only, double_click, missing_install_folder, drop_converts,
          drop_during_conversion, drop_several_files, message_box_under_a_window_manager,
          message_box_on_the_second_monitor,
          no_japanese_font, prompt_in_each_face, busy_cursor, long_path_message_box, keyboard_stops_every_time,
          gtk_dialog, gtk_dialog_at_192_dpi, fltk_chooser, long_entry)}


def main():
    # The build asks for the cases, so that they are named here only.
    if sys.argv[1:] == ["--list"]:
        print(";".join(sorted(CASES)))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--in-place", metavar="DIR",
                        help="run the portemina-conv that lies in DIR there, instead of a copy of --bin-dir's")
    parser.add_argument("--launcher", metavar="COMMAND",
                        help="start the program through COMMAND (such as chroot ROOT), which sees the same paths")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="portemina-gui-")
    display = None
    try:
        display = VirtualDisplay(os.path.join(work, "xvfb.log"), getattr(CASES[args.case], "screen", "1280x1024"))
        CASES[args.case](args, work, display)
    except Failure as failure:
        print("FAILED: %s: %s (files kept in %s)" % (args.case, failure, work))
        return 1
    except Skipped as skipped:
        print("skipped: %s: %s" % (args.case, skipped))
        shutil.rmtree(work)
        return SKIP_STATUS
    finally:
        if display is not None:
            display.close()
    shutil.rmtree(work)
    print("passed: " + args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
