#!/usr/bin/env python3
"""The Windows executable under Wine driven from outside, as a person does:
keys pressed with xdotool and files dropped with the tests' XDND sender,
which Wine turns into WM_DROPFILES. run-tests starts it with a window
manager running and Wine's windows managed and decorated, the way a desktop
runs them: without one, Wine drops the program's activation whenever a
dialog closes and no key reaches it.

What the tool did is seen from outside: which of its windows are up (the
open dialog, the end message, whose caption is the executable's name) and
the files in its folder. The archives are built here, one stored entry each.

Usage: window_keyboard_test.py TOOL_EXE XDND_DROP SCREENSHOTS_DIR [CASE...]
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

WAIT_LIMIT = 60.0  # seconds; only a guard against a hang, never a measure
MAIN_TITLE = "「ポルテミナ」変換プログラム"
MESSAGE_TITLE = "portemina-conv"


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate):
    deadline = time.monotonic() + WAIT_LIMIT
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("gave up waiting for " + what)


def archive(entries):
    """An archive of stored entries: header, the entries, then the index."""
    data = b"".join(content for _, content in entries)
    index = b"".join(name.encode("ascii").ljust(12, b"\0") + struct.pack("<I", len(content))
                     for name, content in entries)
    return b"HVS0" + struct.pack("<IHIH", 0x12345678, len(entries), 16 + len(data), 0xABCD) + data + index


def x(*command):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if result.returncode != 0:
        raise Failure(" ".join(command) + " failed: " + result.stderr.strip())
    return result.stdout


class Tool:
    def __init__(self, exe, work):
        self.bin = os.path.join(work, "tool")
        os.makedirs(self.bin)
        shutil.copy2(exe, self.bin)
        self.process = subprocess.Popen(["wine", os.path.basename(exe)], cwd=self.bin, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.main = wait_for("the main window", lambda: self.window(MAIN_TITLE))
        wait_for("the main window to be active", lambda: self.active() == self.main)

    def windows(self):
        """The tool's visible windows by their titles; one that goes between
        being found and being asked its title (a box as it closes) is gone."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "portemina-conv"],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        found = {}
        for w in result.stdout.split():
            name = subprocess.run(["xdotool", "getwindowname", w], stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True)
            if name.returncode == 0:
                found[w] = name.stdout.strip()
        return found

    def window(self, title):
        found = [w for w, name in self.windows().items() if name == title]
        return found[0] if len(found) == 1 else None

    def dialog(self):
        """The open dialog: the one window that is neither the main window
        nor a message box."""
        found = [w for w, name in self.windows().items() if name not in (MAIN_TITLE, MESSAGE_TITLE)]
        return found[0] if len(found) == 1 else None

    def active(self):
        result = subprocess.run(["xdotool", "getactivewindow"], stdin=subprocess.DEVNULL, capture_output=True,
                                text=True)
        return result.stdout.strip()

    def key(self, *names):
        """Keys pressed on whatever has the keyboard, as a person presses them."""
        x("xdotool", "key", "--delay", "50", *names)

    def wait_active(self, what, window):
        wait_for(what + " to have the keyboard", lambda: self.active() == window)

    def open_dialog(self, *keys):
        self.wait_active("the main window", self.main)
        self.key(*keys)
        dialog = wait_for("the open dialog after " + " ".join(keys), self.dialog)
        self.wait_active("the open dialog", dialog)
        return dialog

    def cancel(self, dialog):
        self.key("Escape")
        wait_for("the open dialog to close", lambda: dialog not in self.windows())

    def end_message(self):
        box = wait_for("the end message", lambda: self.window(MESSAGE_TITLE))
        self.wait_active("the end message", box)
        return box

    def confirm(self, box):
        self.key("Return")
        wait_for("the end message to close", lambda: box not in self.windows())

    def outputs(self):
        return sorted(name for name in os.listdir(self.bin) if not name.endswith(".exe"))

    def close(self):
        """Alt+F4, which the window manager turns into a close request."""
        self.wait_active("the main window", self.main)
        self.key("alt+F4")
        try:
            return self.process.wait(WAIT_LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure("the tool did not end when its window was closed")

    def end(self):
        """Ends what is left of the tool: the wine launcher's end does not
        end the Windows process, the Wine server of the test's prefix does."""
        if self.process.poll() is None:
            subprocess.run(["wineserver", "-k"], stdin=subprocess.DEVNULL)
            self.process.wait()
        wait_for("the tool's windows to go", lambda: not self.windows())


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


# --- the cases ---------------------------------------------------------------

def space_again_after_a_cancel(env):
    """Space on 変換, Escape in the dialog, Space again: the dialog opens."""
    tool = Tool(env["exe"], env["work"])
    try:
        tool.cancel(tool.open_dialog("space"))
        tool.cancel(tool.open_dialog("space"))
        expect(tool.outputs() == [], "written: %r" % tool.outputs())
    finally:
        tool.end()


def keyboard_after_the_end_message(env):
    """Space, a file picked, Return on the end message: afterwards Space,
    Enter and Tab still reach the controls."""
    path = os.path.join(env["work"], "one.dat")
    with open(path, "wb") as out:
        out.write(archive([("ONE.TXT", b"one\n")]))
    tool = Tool(env["exe"], env["work"])
    try:
        tool.open_dialog("space")
        x("xdotool", "type", "--delay", "30", windows_path(path))
        tool.key("Return")
        box = tool.end_message()
        env["screenshot"]("keyboard-end-message")
        tool.confirm(box)
        expect(tool.outputs() == ["ONE.TXT"], "written: %r" % tool.outputs())
        tool.cancel(tool.open_dialog("space"))
        tool.cancel(tool.open_dialog("Return"))
        # 中止 is off after a conversion: Tab stays on 変換.
        tool.cancel(tool.open_dialog("Tab", "space"))
        expect(tool.close() == 0, "the exit status is not 0")
    finally:
        tool.end()


def enter_presses_the_focused_button(env):
    """Enter presses the button with the keyboard: 変換 at the start, and
    again after Tab has gone to 中止 and back."""
    tool = Tool(env["exe"], env["work"])
    try:
        tool.cancel(tool.open_dialog("Return"))
        tool.cancel(tool.open_dialog("Tab", "Tab", "Return"))
    finally:
        tool.end()


def drop(env, tool, *paths):
    x(env["drop"], tool.main, *paths)


def drop_converts(env):
    """An archive dropped on the idle window is converted: no dialog, the end
    message, the output in the tool's folder."""
    path = os.path.join(env["work"], "dropped.dat")
    with open(path, "wb") as out:
        out.write(archive([("DROPPED.TXT", b"dropped\n")]))
    tool = Tool(env["exe"], env["work"])
    try:
        drop(env, tool, path)
        box = tool.end_message()
        expect(tool.dialog() is None, "a dialog opened for a drop")
        tool.confirm(box)
        expect(tool.outputs() == ["DROPPED.TXT"], "written: %r" % tool.outputs())
        tool.cancel(tool.open_dialog("space"))
    finally:
        tool.end()


def long_and_short(env):
    """many.dat, of 400 entries of 64 KiB, long enough to be caught while it
    is converted, and other.dat, of one entry that must never come out; the
    paths and the number of entries of the first."""
    count = 400
    many = os.path.join(env["work"], "many.dat")
    with open(many, "wb") as out:
        out.write(archive([("E%03d.BIN" % i, bytes([i % 256]) * 65536) for i in range(count)]))
    other = os.path.join(env["work"], "other.dat")
    with open(other, "wb") as out:
        out.write(archive([("OTHER.TXT", b"never\n")]))
    return many, other, count


def drop_during_a_conversion(env):
    """A drop while a conversion runs is ignored."""
    many, other, count = long_and_short(env)
    tool = Tool(env["exe"], env["work"])
    try:
        tool.open_dialog("space")
        x("xdotool", "type", "--delay", "30", windows_path(many))
        tool.key("Return")
        wait_for("the first output", tool.outputs)
        drop(env, tool, other)
        tool.confirm(tool.end_message())
        written = tool.outputs()
        expect(written == ["E%03d.BIN" % i for i in range(count)], "written: %d files, %r"
               % (len(written), [name for name in written if not name.startswith("E")]))
        expect(tool.window(MESSAGE_TITLE) is None, "a second end message")
    finally:
        tool.end()


def drop_several_files(env):
    """Archives dropped together are converted one after another, each with
    its end message, in the order dropped; the window is idle after the
    last."""
    names = ("FIRST.TXT", "SECOND.TXT", "THIRD.TXT")
    paths = []
    for name in names:
        paths.append(os.path.join(env["work"], name.lower() + ".dat"))
        with open(paths[-1], "wb") as out:
            out.write(archive([(name, name.encode("ascii"))]))
    tool = Tool(env["exe"], env["work"])
    try:
        drop(env, tool, *paths)
        for count in range(1, len(names) + 1):
            box = tool.end_message()
            expect(tool.outputs() == sorted(names[:count]), "at end message %d, written: %r" % (count, tool.outputs()))
            tool.confirm(box)
        tool.cancel(tool.open_dialog("space"))
        expect(tool.outputs() == sorted(names), "written: %r" % tool.outputs())
    finally:
        tool.end()


def stop_during_several_dropped(env):
    """中止 during the first of several archives dropped together stops it
    and leaves the others unconverted."""
    many, other, count = long_and_short(env)
    tool = Tool(env["exe"], env["work"])
    try:
        drop(env, tool, many, other)
        wait_for("the first output", tool.outputs)
        tool.key("space")
        tool.confirm(tool.end_message())
        tool.cancel(tool.open_dialog("space"))
        written = tool.outputs()
        expect(0 < len(written) < count and all(name.startswith("E") for name in written),
               "written: %d files, %r" % (len(written), [name for name in written if not name.startswith("E")]))
    finally:
        tool.end()


def keyboard_stops_every_time(env):
    """Three times in one window: Space on 変換, the archive's path typed,
    Return, then Space while it runs. Each run stops: fewer than all of its
    entries come out. Each run's archive names its entries apart, so that
    what each wrote can be told."""
    count = 400
    tool = Tool(env["exe"], env["work"])
    try:
        for run in "ABC":
            path = os.path.join(env["work"], run + ".dat")
            with open(path, "wb") as out:
                out.write(archive([("%s%03d.BIN" % (run, i), bytes([i % 256]) * 65536) for i in range(count)]))
            tool.open_dialog("space")
            x("xdotool", "type", "--delay", "30", windows_path(path))
            tool.key("Return")
            wait_for("run %s's first output" % run, lambda: any(n.startswith(run) for n in tool.outputs()))
            tool.key("space")
            box = tool.end_message()
            written = [name for name in tool.outputs() if name.startswith(run)]
            expect(len(written) < count, "run %s was not stopped: all %d entries written" % (run, count))
            tool.confirm(box)
        expect(tool.close() == 0, "the exit status is not 0")
    finally:
        tool.end()


class Image:
    """What a window shows, as the display has it; ink is what differs from
    the face at its bottom left corner."""

    def __init__(self, window):
        geometry = dict(line.split("=") for line in x("xdotool", "getwindowgeometry", "--shell", window).split())
        self.width, self.height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        self.pixels = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], stdin=subprocess.DEVNULL,
                                     capture_output=True, check=True).stdout
        self.face = self.pixel(0, self.height - 1)

    def pixel(self, left, top):
        at = 3 * (top * self.width + left)
        return self.pixels[at:at + 3]

    def ink(self, left, top):
        return self.pixel(left, top) != self.face

    def has_ink(self):
        return self.pixels != self.face * (len(self.pixels) // 3)


def painted(window):
    """What a window shows once the tool has painted it: the tool paints when
    its loop gets to it, which on a loaded machine can be after the window is
    found, so it is read until two reads a moment apart agree and show ink,
    for ten seconds at most."""
    deadline = time.monotonic() + 10
    last = Image(window)
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = Image(window)
        if now.has_ink() and now.pixels == last.pixels:
            return now
        last = now
    return last


def first_line_glyphs(image):
    """The different shapes among the glyphs of the first line of text, from
    the top: each cut out where columns without ink stand between them. A
    face without the text's characters draws one box for every one."""
    rows = [y for y in range(image.height) if any(image.ink(left, y) for left in range(image.width))]
    expect(rows, "nothing drawn in the box")
    line = [rows[0]]
    while line[-1] + 1 in rows:
        line.append(line[-1] + 1)
    shapes, glyph = set(), []
    for left in range(image.width):
        column = tuple(image.ink(left, y) for y in line)
        if any(column):
            glyph.append(column)
        elif glyph:
            shapes.add(tuple(glyph))
            glyph = []
    return len(shapes)


def ok_button(image):
    """Where the box's OK button is, relative to the box: it stands at the
    middle of the bottom, the only thing there; its lower edge is the first
    ink up from the bottom."""
    middle = image.width // 2
    edge = next((y for y in range(image.height - 1, 0, -1) if image.ink(middle, y)), None)
    expect(edge is not None, "no button at the bottom of the box")
    return middle, edge - 4


def message_box_keys_and_mouse(env):
    """Where the system's message box cannot show the texts (run-tests runs
    this case in a plain prefix), the end message reads all the same, and is
    closed as the system's box is: by Return, Escape and Space, each from the keyboard
    it has, and by a click on OK; each time the window has the keyboard
    again afterwards."""
    path = os.path.join(env["work"], "one.dat")
    with open(path, "wb") as out:
        out.write(archive([("ONE.TXT", b"one\n")]))
    tool = Tool(env["exe"], env["work"])
    try:
        for close in ("Return", "Escape", "space", "click"):
            tool.wait_active("the main window", tool.main)
            drop(env, tool, path)
            box = tool.end_message()
            image = painted(box)
            expect(first_line_glyphs(image) >= 5, "the end message is drawn as boxes")
            if close == "Return":
                env["screenshot"]("message-box-plain-prefix")
            if close == "click":
                left, top = ok_button(image)
                x("xdotool", "mousemove", "--window", box, str(left), str(top), "click", "1")
            else:
                tool.key(close)
            wait_for("the end message to close by " + close, lambda: box not in tool.windows())
        tool.cancel(tool.open_dialog("space"))
        expect(tool.close() == 0, "the exit status is not 0")
    finally:
        tool.end()


CASES = (space_again_after_a_cancel, keyboard_after_the_end_message, enter_presses_the_focused_button,
         drop_converts, drop_during_a_conversion, drop_several_files, stop_during_several_dropped,
         keyboard_stops_every_time)
# Run by name only, in the surroundings they are for.
NAMED_CASES = (message_box_keys_and_mouse,)


def main():
    exe, dropper, shots = sys.argv[1:4]
    named = {case.__name__: case for case in CASES + NAMED_CASES}
    cases = [named[name] for name in sys.argv[4:]] or CASES

    def screenshot(name):
        x("import", "-silent", "-window", "root", os.path.join(shots, name + ".png"))

    failed = []
    for case in cases:
        work = tempfile.mkdtemp(prefix="portemina-keys-")
        try:
            case({"exe": exe, "drop": dropper, "work": work, "screenshot": screenshot})
            print("passed: " + case.__name__)
            shutil.rmtree(work)
        except Failure as failure:
            screenshot("failed-" + case.__name__)
            print("FAILED: %s: %s (files kept in %s)" % (case.__name__, failure, work))
            failed.append(case.__name__)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
