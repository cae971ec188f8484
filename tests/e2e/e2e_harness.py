"""The harness of the end-to-end tests: what every script in this folder, and the
installer test beside the Windows tests, shares.

  * the checks and their summary: check, require, Abort, SetupError, report;
  * the program's texts and designed places that the checks compare with, and the
    day texts read from forms/day_texts.h (parse_day_texts);
  * the X tools (xdotool, xwininfo and the like), the close request a window manager
    sends, polling, the AT-SPI tree and pictures of the screen;
  * on Linux, the X server, the buses and the program (Environment, launch);
  * under Wine, the screen's pixels and the places the Windows program draws at;
  * one runner for every script: the command line, line-buffered output, a watchdog
    that ends a run that hangs, and the exit status: 0 when every check passed, 1 when
    any failed, 2 when the environment could not be set up (main, main_under_wine).
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zlib
from pathlib import Path

TITLE = "Грядолет на декабрь 2011"
# Where the form description places the window's client area; without a window
# manager nothing moves it, so the X window must be exactly there.
CLIENT_RECT = (322, 117, 716, 432)
ABOUT_TITLE = "О программе"
ABOUT_LABELS = ("Грядолет 2011", "1.005 (06.12.2011)")
MEMO_FIRST_LINE = "1.003 (16.02.2011) - Исправлены небольшие ошибки"
# The About window is centred on the calendar window, the halves truncated; both
# are placed by the program alone, so the X window must be exactly there.
ABOUT_SIZE = (336, 240)
ABOUT_RECT = (CLIENT_RECT[0] + (CLIENT_RECT[2] - ABOUT_SIZE[0]) // 2,
              CLIENT_RECT[1] + (CLIENT_RECT[3] - ABOUT_SIZE[1]) // 2, *ABOUT_SIZE)
# The web site label shows an address without a scheme or a path.
HOST_NAME = re.compile(r"(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z]{2,}", re.IGNORECASE)
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Set for the copy of a script that runs under its own session bus: the directory the
# run keeps its sockets and files in.
SESSION_MARK = "GRYADOLET_E2E_RUNTIME_DIR"
# How long the program may take to react to one piece of input.
REACTION_SECONDS = 5
# How long the watchdog waits, once it has killed what a run started, before it ends
# the run itself.
KILL_GRACE_SECONDS = 5

# Where the Windows program draws, in screen pixels. The first line of the day's text:
# the label fills the right-hand pane below its header (pane at 175, 0; frame at 1, 51;
# label at 1, 1 inside it). The strip ends above the place of the About window's frame.
LABEL_RECT = (CLIENT_RECT[0] + 175 + 1 + 1, CLIENT_RECT[1] + 51 + 1, 300, 16)
# The first rows of the day list, whatever height the system's font gives them.
LIST_ORIGIN = (CLIENT_RECT[0] + 1 + 1 + 2, CLIENT_RECT[1] + 51 + 1 + 2)
QUESTION_BUTTON = (CLIENT_RECT[0] + 716 - 1 - 27 // 2, CLIENT_RECT[1] + 25)
# Wine starts in a second once its prefix exists; the first start of a process can be
# slower on a loaded machine.
WINE_START_SECONDS = 30


# ---- Checks -----------------------------------------------------------------------------

class SetupError(Exception):
    """The environment the program needs could not be started."""


class Abort(Exception):
    """A check failed, or a step could not be taken, that the remaining checks
    depend on."""

    def __init__(self, message, recorded=False):
        super().__init__(message)
        self.recorded = recorded


failures = []


def check(passed, what, seen=None):
    """Records one check; the run goes on so that one fault does not hide others."""
    if passed:
        print(f"ok: {what}")
    else:
        message = what if seen is None else f"{what}; seen: {seen}"
        print(f"FAILED: {message}")
        failures.append(message)
    return passed


def require(passed, what, seen=None):
    if not check(passed, what, seen):
        raise Abort(what, recorded=True)


def report():
    """Prints what failed, if anything, and returns the run's exit status."""
    if failures:
        print(f"{len(failures)} check(s) failed:")
        for failure in failures:
            print(f"  - {failure}")
        return 1
    print("all checks passed")
    return 0


# ---- The day texts ----------------------------------------------------------------------

def parse_day_texts(path):
    """Reads the C string literals of the day header's array, one per day, day 1 first.

    Adjacent literals are joined and escapes decoded as the compiler would, so
    that the texts compared are the ones the program holds.
    """
    with open(path, "rb") as source:
        header = source.read()
    # Only the array's initialiser holds day texts; the header's include lines and
    # declaration around it are not part of them.
    start = header.find(b"{", header.find(b"kDayTexts"))
    end = header.find(b"};", start)
    if header.find(b"kDayTexts") < 0 or start < 0 or end < 0:
        raise ValueError(f"{path}: no initialiser of kDayTexts")
    text = header[start + 1:end]
    simple_escapes = {ord("n"): b"\n", ord("t"): b"\t", ord("r"): b"\r", ord("a"): b"\a",
                      ord("b"): b"\b", ord("f"): b"\f", ord("v"): b"\v", ord("\\"): b"\\",
                      ord('"'): b'"', ord("'"): b"'", ord("?"): b"?"}
    entries, current, position = [], None, 0
    while position < len(text):
        char = text[position]
        if text.startswith(b"//", position):
            end = text.find(b"\n", position)
            position = len(text) if end < 0 else end
        elif text.startswith(b"/*", position):
            end = text.find(b"*/", position + 2)
            if end < 0:
                raise ValueError(f"{path}: unterminated comment")
            position = end + 2
        elif char == ord('"'):
            position += 1
            current = current if current is not None else bytearray()
            while True:
                if position >= len(text) or text[position] == ord("\n"):
                    raise ValueError(f"{path}: unterminated string literal")
                char = text[position]
                if char == ord('"'):
                    position += 1
                    break
                if char != ord("\\"):
                    current.append(char)
                    position += 1
                    continue
                escape = text[position + 1]
                if escape in simple_escapes:
                    current += simple_escapes[escape]
                    position += 2
                elif escape == ord("x"):
                    end = position + 2
                    while end < len(text) and chr(text[end]) in "0123456789abcdefABCDEF":
                        end += 1
                    current.append(int(text[position + 2:end], 16) & 0xFF)
                    position = end
                elif ord("0") <= escape <= ord("7"):
                    end = position + 1
                    while end < position + 4 and ord("0") <= text[end] <= ord("7"):
                        end += 1
                    current.append(int(text[position + 1:end], 8) & 0xFF)
                    position = end
                else:
                    raise ValueError(f"{path}: unsupported escape \\{chr(escape)}")
        elif char == ord(","):
            if current is None:
                raise ValueError(f"{path}: a comma without a string before it")
            entries.append(current.decode("utf-8"))
            current, position = None, position + 1
        elif chr(char).isspace():
            position += 1
        else:
            raise ValueError(f"{path}: unexpected {chr(char)!r} outside a string literal")
    if current is not None:
        entries.append(current.decode("utf-8"))
    return entries


def read_day_texts(path):
    """The 31 day texts of the header, or a SetupError saying why there are none."""
    try:
        days = parse_day_texts(path)
    except (OSError, ValueError, UnicodeDecodeError) as error:
        raise SetupError(f"cannot read the day texts: {error}")
    if len(days) != 31:
        raise SetupError(f"{path} holds {len(days)} texts instead of 31")
    return days


# ---- X tools ----------------------------------------------------------------------------

def run_tool(command, timeout=REACTION_SECONDS, statuses=(0,)):
    """Runs a command-line tool and returns what it wrote; a tool that hangs, or ends
    with a status not among those given, aborts the checks."""
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Abort(f"{' '.join(command)} did not finish within {timeout} s")
    if done.returncode not in statuses:
        raise Abort(f"{' '.join(command)} failed: {done.stderr.strip()}")
    return done.stdout


def xdotool(*arguments, timeout=REACTION_SECONDS):
    return run_tool(["xdotool", *arguments], timeout=timeout)


def x_windows(title, only_visible=False):
    """The X windows with exactly that title; with only_visible, those mapped."""
    command = ["xdotool", "search", *(["--onlyvisible"] if only_visible else []), "--name", f"^{re.escape(title)}$"]
    # xdotool says "none found" with status 1.
    return [int(word) for word in run_tool(command, statuses=(0, 1)).split()]


def x_geometry(window):
    geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", str(window)).split())
    return tuple(int(geometry[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def x_focus():
    return int(xdotool("getwindowfocus").strip())


def poll(read, expected, timeout=REACTION_SECONDS):
    """Reads until the value is the expected one, or one the expected function
    accepts, or the time is up; returns the last value read, so that a failure can
    say what was there instead."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if (expected(value) if callable(expected) else value == expected) or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


def fresh(accessible):
    # The AT-SPI client library keeps names and states it has read; the program
    # changes them behind its back.
    accessible.clear_cache()
    return accessible


def extents(accessible):
    import pyatspi
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def above(upper, lower):
    """Whether one rectangle lies over the other, sharing part of its width."""
    return (upper[1] + upper[3] <= lower[1] and upper[0] < lower[0] + lower[2]
            and lower[0] < upper[0] + upper[2])


def inside(inner, outer):
    return (outer[0] <= inner[0] and outer[1] <= inner[1] and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


def click(accessible, what, within=None):
    """Clicks the middle of the object with the real mouse, after making sure that
    the point is on the screen and, if given, inside the rectangle around it."""
    box = extents(accessible)
    x, y = box[0] + box[2] // 2, box[1] + box[3] // 2
    require(box[2] > 0 and box[3] > 0 and (within is None or inside((x, y, 1, 1), within)),
            f"{what} is visible, so that it can be clicked", f"at {box}, inside {within}")
    xdotool("mousemove", "--sync", str(x), str(y), "click", "1")


def the_one(everything, what, matches, where="the window"):
    found = [item for item in everything if matches(item)]
    require(len(found) == 1, f"{where} has one {what}", [(item.getRoleName(), short(item.name)) for item in found])
    return found[0]


def short(text, length=60):
    return text if len(text) <= length else text[:length] + "…"


def take_screenshot(tool, path, rect, announce=True):
    """Saves the rectangle of the screen to path; returns the image's size and how
    many colours it has, as the tool reports them. Unless announced, only a failure
    is reported."""
    try:
        shot = subprocess.run([tool, path, *map(str, rect)], capture_output=True, text=True, timeout=15)
    except (OSError, subprocess.TimeoutExpired) as error:
        raise Abort(f"the screenshot tool did not run: {error}")
    if announce or shot.returncode != 0:
        require(shot.returncode == 0, f"the screenshot tool saves {path}", shot.stderr.strip())
    words = shot.stdout.split()  # "size WxH colours N"
    return tuple(int(part) for part in words[1].split("x")), int(words[3])


def settled_picture(tool, path, rect):
    """The PNG of the rectangle once the screen has stopped changing: two shots in a
    row alike, so that a window still being painted is not taken for its look. The
    tool encodes the same pixels into the same bytes."""
    # The pointer is put where it lights up nothing, so that no hover effect shows.
    xdotool("mousemove", "--sync", "0", "0")
    previous = None
    deadline = time.monotonic() + REACTION_SECONDS
    while True:
        take_screenshot(tool, path, rect, announce=False)
        with open(path, "rb") as picture:
            current = picture.read()
        if current == previous or time.monotonic() > deadline:
            return current
        previous = current
        time.sleep(0.2)


def read_png(path):
    """The pixels of a PNG as written by x_screenshot (8-bit RGB or RGBA, not
    interlaced): width, height and a function telling whether a pixel is ink, and
    one giving its colour. Written out here because the test may rely on nothing
    beyond Python's standard library to read an image."""
    with open(path, "rb") as source:
        data = source.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Abort(f"{path} is not a PNG file")
    position, compressed, header = 8, [], None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
        position += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace:
        raise Abort(f"{path} is a PNG of a kind this test does not read (depth {depth}, colour type "
                        f"{colour_type}, interlace {interlace})")
    pixel = 3 if colour_type == 2 else 4
    stride = width * pixel
    raw = zlib.decompress(b"".join(compressed))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(pixel, stride):
                line[i] = (line[i] + line[i - pixel]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                line[i] = (line[i] + ((line[i - pixel] if i >= pixel else 0) + previous[i]) // 2) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - pixel] if i >= pixel else 0
                b, c = previous[i], previous[i - pixel] if i >= pixel else 0
                estimate = a + b - c
                pa, pb, pc = abs(estimate - a), abs(estimate - b), abs(estimate - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        previous = line

    def colour(x, y):
        return tuple(rows[y][x * pixel:x * pixel + 3])

    return width, height, colour


def send_close_request(display, window):
    """Asks the window to close the way a window manager does: a WM_DELETE_WINDOW
    client message sent to the client that owns the window.

    Without a window manager neither a key such as Alt+F4 nor wmctrl closes
    anything, and destroying the window (xdotool windowclose) is not a request the
    program could answer. libxcb is there wherever Qt's X platform runs.
    """
    c_void_p, c_uint8, c_uint16, c_uint32 = ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32

    class Cookie(ctypes.Structure):
        _fields_ = [("sequence", ctypes.c_uint)]

    class AtomReply(ctypes.Structure):
        _fields_ = [("response_type", c_uint8), ("pad0", c_uint8), ("sequence", c_uint16),
                    ("length", c_uint32), ("atom", c_uint32)]

    xcb = ctypes.CDLL("libxcb.so.1")
    libc = ctypes.CDLL(None)
    xcb.xcb_connect.restype = c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, c_void_p]
    xcb.xcb_connection_has_error.argtypes = [c_void_p]
    xcb.xcb_intern_atom.restype = Cookie
    xcb.xcb_intern_atom.argtypes = [c_void_p, c_uint8, c_uint16, ctypes.c_char_p]
    xcb.xcb_intern_atom_reply.restype = ctypes.POINTER(AtomReply)
    xcb.xcb_intern_atom_reply.argtypes = [c_void_p, Cookie, c_void_p]
    xcb.xcb_send_event.restype = Cookie
    xcb.xcb_send_event.argtypes = [c_void_p, c_uint8, c_uint32, c_uint32, ctypes.c_char_p]
    xcb.xcb_get_input_focus.restype = Cookie
    xcb.xcb_get_input_focus.argtypes = [c_void_p]
    xcb.xcb_get_input_focus_reply.restype = c_void_p
    xcb.xcb_get_input_focus_reply.argtypes = [c_void_p, Cookie, c_void_p]
    xcb.xcb_disconnect.argtypes = [c_void_p]
    libc.free.argtypes = [c_void_p]

    connection = xcb.xcb_connect(display.encode(), None)
    try:
        if xcb.xcb_connection_has_error(connection):
            raise SetupError(f"cannot connect to X display {display} to send the close request")

        def atom(name):
            reply = xcb.xcb_intern_atom_reply(connection, xcb.xcb_intern_atom(connection, 0, len(name), name), None)
            if not reply:
                raise SetupError(f"the X server did not answer for the atom {name.decode()}")
            value = reply.contents.atom
            libc.free(ctypes.cast(reply, c_void_p))
            return value

        client_message, format_32, current_time = 33, 32, 0
        event = struct.pack("=BBHII5I", client_message, format_32, 0, window, atom(b"WM_PROTOCOLS"),
                            atom(b"WM_DELETE_WINDOW"), current_time, 0, 0, 0)
        # An empty event mask delivers the message to the client that created the
        # window, which is where ICCCM wants WM_DELETE_WINDOW.
        xcb.xcb_send_event(connection, 0, window, 0, event)
        # A request that has an answer, so that the message has surely been handled
        # by the server before the connection goes away.
        libc.free(xcb.xcb_get_input_focus_reply(connection, xcb.xcb_get_input_focus(connection), None))
    finally:
        xcb.xcb_disconnect(connection)


# ---- The program on Linux ---------------------------------------------------------------

class Environment:
    """The X server, the buses and the program, ended in reverse order however
    the run ends."""

    def __init__(self, runtime_dir, screen="1280x800x24"):
        self.processes = []
        self.runtime_dir = runtime_dir
        self.screen = screen
        # The accessibility bus and Qt keep their sockets and files here, so that
        # nothing is left in the home directory and runs side by side do not meet.
        os.environ["XDG_RUNTIME_DIR"] = runtime_dir
        # The caller's desktop may scale its Qt programs, the screenshot tool among
        # them; the tests choose the program's scale themselves.
        for name in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                     "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI"):
            os.environ.pop(name, None)
        self.display = None

    def start(self, name, command, **options):
        options.setdefault("stdin", subprocess.DEVNULL)
        try:
            process = subprocess.Popen(command, **options)
        except OSError as error:
            raise SetupError(f"cannot start {name} ({command[0]}): {error}")
        self.processes.append((name, process))
        return process

    def start_x_server(self):
        # Xvfb picks a free display itself and writes its number once it accepts
        # connections, which avoids both guessing and racing other servers.
        read_end, write_end = os.pipe()
        server = self.start("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-noreset",
                                     "-screen", "0", self.screen, "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number.isdigit():
            raise SetupError(f"Xvfb did not report a display (exit status {server.poll()})")
        self.display = f":{number}"
        os.environ["DISPLAY"] = self.display
        print(f"Xvfb runs on display {self.display} with a {self.screen} screen")

    def start_accessibility_bus(self):
        if not os.access(BUS_LAUNCHER, os.X_OK):
            raise SetupError(f"{BUS_LAUNCHER} is missing; it comes with at-spi2-core")
        # The launcher publishes the accessibility bus on the session bus and, with
        # --a11y=1, tells toolkits that assistive technology is listening, which is
        # what makes Qt expose its widgets. The registry daemon is started by the
        # accessibility bus itself when the first application registers.
        launcher = self.start("at-spi-bus-launcher", [BUS_LAUNCHER, "--launch-immediately", "--a11y=1"])
        from gi.repository import Gio, GLib
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        deadline = time.monotonic() + 10
        while True:
            try:
                # No auto-start: a launcher started by D-Bus activation would not
                # switch accessibility on.
                enabled = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                            "Get", GLib.Variant("(ss)", ("org.a11y.Status", "IsEnabled")),
                                            GLib.VariantType("(v)"), Gio.DBusCallFlags.NO_AUTO_START, 1000, None)
                if enabled.unpack()[0]:
                    return
            except GLib.Error:
                pass
            if launcher.poll() is not None:
                raise SetupError(f"at-spi-bus-launcher ended with status {launcher.returncode}")
            if time.monotonic() > deadline:
                raise SetupError("the accessibility bus did not come up within 10 s")
            time.sleep(0.1)

    def program_environment(self):
        env = dict(os.environ)
        # The program must find the accessibility bus the way it does on a desktop,
        # by asking the session bus, not through an address handed to it.
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def end(self, name):
        """Ends the processes of that name that are still running, so that a run
        which stopped half-way does not meet the next one."""
        for process_name, process in self.processes:
            if process_name == name and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def kill_all(self):
        # SIGTERM first: the bus launcher ends the bus it started only when it is
        # given the chance.
        for _, process in self.processes:
            if process.poll() is None:
                process.terminate()
        time.sleep(2)
        for _, process in self.processes:
            if process.poll() is None:
                process.kill()

    def stop(self):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    print(f"{name} did not end on SIGTERM; killing it")
                    process.kill()
                    process.wait()


def start_program(arguments, environment, options=(), env=None, stdout=None, stderr=None, how=""):
    """Starts the program with the given command-line options, environment (the
    program's own by default) and output streams, and waits for its window; returns
    the process and its X window. how says in the checks' words how the program was
    started."""
    program = environment.start("gryadolet", [arguments.program, *options],
                                env=env or environment.program_environment(), stdout=stdout, stderr=stderr)

    # The search waits for the window; the program is watched meanwhile, so that a
    # crash at start is reported as one at once.
    search = environment.start("xdotool search", ["xdotool", "search", "--sync", "--name", f"^{TITLE}$"],
                               stdout=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 15
    while search.poll() is None and program.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    require(program.poll() is None, f"the program starts and stays running{how}", f"exit status {program.returncode}")
    require(search.poll() == 0, f"a window titled {TITLE!r} appears on the X display within 15 s{how}", "none")
    found = search.stdout.read().split()
    require(len(found) == 1, f"exactly one X window is titled {TITLE!r}{how}", found)
    return program, int(found[0])


def launch(arguments, environment, options=(), stderr=None):
    """Starts the program with the given command-line options and waits for its
    window, which must open at its designed place; returns the process, its X window,
    where the window is and the program's accessible application."""
    how = f" (started with {' '.join(options)})" if options else ""
    program, window = start_program(arguments, environment, options, stderr=stderr, how=how)
    # Without a window manager nobody hands out the focus; windowactivate needs
    # one, windowfocus sets the X input focus directly.
    xdotool("windowfocus", "--sync", str(window))
    rect = x_geometry(window)
    check(rect == CLIENT_RECT, f"the window opens at {CLIENT_RECT[:2]} with size {CLIENT_RECT[2:]}{how}", rect)

    application = registered_application(program, "the program registers with the accessibility bus")
    return program, window, rect, application


def registered_application(program, what):
    """The program's application object on the accessibility bus, which it joins
    some time after its window shows; requires it within 10 s."""
    # Imported only now, here and in the checks: the library finds its bus when
    # first used, and that must be the private one.
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    application = None
    deadline = time.monotonic() + 10
    while application is None and time.monotonic() < deadline:
        application = next((app for app in desktop if app is not None and app.get_process_id() == program.pid), None)
        time.sleep(0.1)
    require(application is not None, what, [app.name for app in desktop if app is not None])
    return application


def main_frame(application):
    import pyatspi

    tops = [child for child in application if child is not None and child.name == TITLE]
    require(len(tops) == 1, f"the application has one top-level object titled {TITLE!r}",
            [(child.getRoleName(), child.name) for child in application if child is not None])
    check(tops[0].getRole() == pyatspi.ROLE_FRAME, "the main window is exposed as a frame", tops[0].getRoleName())
    return tops[0]


def close_program(environment, program, window):
    send_close_request(environment.display, window)
    try:
        status = program.wait(timeout=REACTION_SECONDS)
    except subprocess.TimeoutExpired:
        status = None
    check(status is not None, f"the program ends within {REACTION_SECONDS} s of the close request", "still running")
    if status is not None:
        check(status == 0, "the program exits with status 0", status)


def run_in_private_session(script, limit):
    """Runs the script again under a session bus of its own, in a process group of
    its own, and kills whatever is left of that group when it ends, however it ends:
    the bus, the X server and the program all live in that group."""
    runtime_dir = tempfile.mkdtemp(prefix="gryadolet-e2e-")
    command = ["dbus-run-session", "--", sys.executable, os.path.abspath(script), *sys.argv[1:]]
    try:
        inner = subprocess.Popen(command, env=dict(os.environ, **{SESSION_MARK: runtime_dir}),
                                 start_new_session=True)
    except OSError as error:
        print(f"cannot run dbus-run-session: {error}")
        shutil.rmtree(runtime_dir, ignore_errors=True)
        return 2
    try:
        status = inner.wait(timeout=limit)
        return status if status >= 0 else 1
    except subprocess.TimeoutExpired:
        print(f"FAILED: the test did not end within {limit} s")
        return 1
    finally:
        try:
            os.killpg(inner.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        shutil.rmtree(runtime_dir, ignore_errors=True)


# ---- The Windows program under Wine -----------------------------------------------------


class Screen:
    """The X screen's pixels, read with xwd (ZPixmap, three or four bytes per pixel)."""

    def __init__(self):
        data = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True, timeout=10).stdout
        header = struct.unpack(">25I", data[:100])
        header_size, bits_per_pixel, self.width, self.height = header[0], header[11], header[4], header[5]
        self.byte_order, self.bytes_per_line, colours = header[7], header[12], header[19]
        if bits_per_pixel not in (24, 32):
            raise Abort(f"the X screen has {bits_per_pixel} bits per pixel; the test reads 24 or 32")
        self.bytes_per_pixel = bits_per_pixel // 8
        self.pixels = data[header_size + 12 * colours:]

    def rgb(self, x, y):
        offset = y * self.bytes_per_line + self.bytes_per_pixel * x
        pixel = self.pixels[offset:offset + self.bytes_per_pixel]
        value = int.from_bytes(pixel, "little" if self.byte_order == 0 else "big")
        b, g, r = value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF
        return r, g, b

    def region(self, rect):
        x0, y0, width, height = rect
        return bytes(channel for y in range(y0, y0 + height) for x in range(x0, x0 + width)
                     for channel in self.rgb(x, y))

    def save_png(self, path, rect):
        x0, y0, width, height = rect
        rows = b"".join(b"\x00" + self.region((x0, y, width, 1)) for y in range(y0, y0 + height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) + \
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
        Path(path).write_bytes(png)


def settled(rect):
    """The region once it has stopped changing: the program draws in several steps."""
    previous = Screen().region(rect)
    deadline = time.monotonic() + REACTION_SECONDS
    while time.monotonic() < deadline:
        time.sleep(0.15)
        current = Screen().region(rect)
        if current == previous:
            return current
        previous = current
    return previous


def click_at(x, y):
    xdotool("mousemove", str(x), str(y))
    xdotool("click", "1")


def close_and_expect_exit(program, window, what, timeout=WINE_START_SECONDS):
    """Sends the calendar window a close request, as its title bar's close button does,
    and checks that the program then ends with status 0."""
    send_close_request(os.environ["DISPLAY"], window)
    try:
        status = program.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, what, status)


def opener_stand_in(scratch):
    """Puts a stand-in for the desktop's opener first on PATH and returns the file in
    which it records what it was given. Wine hands a web address to winebrowser, which
    asks xdg-open; the stand-in opens nothing."""
    opened_file = Path(scratch) / "opened"
    opener = Path(scratch) / "xdg-open"
    opener.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{opened_file}'\n")
    opener.chmod(0o755)
    os.environ["PATH"] = f"{scratch}:{os.environ['PATH']}"
    return opened_file


def opened_addresses(opened_file):
    """What the stand-in opener has been given so far, waiting for a first address."""
    return poll(lambda: opened_file.read_text().split() if opened_file.exists() else [], lambda v: v != [])


# ---- The runner -------------------------------------------------------------------------

def parse_command_line(description, add_arguments):
    """Parses the command line, and makes every line of output reach CTest at once:
    it reads the output through a pipe, and a run that hangs or is killed must still
    show how far it came."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_arguments(parser)
    arguments = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # so that the cleanup still runs
    return arguments


def run_checks(checks, deadline, kill_all, clean_up):
    """Runs checks() within deadline seconds and returns the run's exit status: 0 when
    every check passed, 1 when any failed and 2 when the environment could not be set
    up. A check that aborts skips the remaining ones; an unexpected error counts as a
    failure. clean_up() runs however the checks end."""
    started = time.monotonic()

    def out_of_time():
        # A call into the accessibility bus or a read from a process may block where no
        # signal reaches Python; killing what the run started makes every such call
        # fail at once, and if even that does not end the run, nothing is left to wait
        # for.
        print(f"FAILED: the test ran out of its {deadline} s; killing what it started")
        kill_all()
        time.sleep(KILL_GRACE_SECONDS)
        os._exit(1)

    watchdog = threading.Timer(deadline, out_of_time)
    watchdog.daemon = True
    watchdog.start()
    try:
        checks()
    except SetupError as error:
        print(f"SETUP FAILED: {error}")
        return 2
    except Abort as error:
        if not error.recorded:
            failures.append(str(error))
            print(f"FAILED: {error}")
        print("the remaining checks were skipped")
    except Exception:
        # The program vanishing in the middle of a check, for one, shows up as an error
        # of the accessibility library or of a tool rather than as a failed check.
        traceback.print_exc(file=sys.stdout)
        failures.append("the test stopped on an unexpected error (see above)")
    finally:
        watchdog.cancel()
        clean_up()
    print(f"finished in {time.monotonic() - started:.1f} s")
    return report()


def main(script, description, add_arguments, run, screen, deadline):
    """The runner of a test of the Linux program: parses the command line (the program
    first, then what add_arguments adds), and runs run(arguments, environment) under a
    session bus of its own, with an X server of the given screen size and the
    accessibility bus up, within deadline seconds."""
    def all_arguments(parser):
        parser.add_argument("program", help="the gryadolet binary")
        add_arguments(parser)

    arguments = parse_command_line(description, all_arguments)
    # Neither the script nor the program may reach an accessibility bus outside the
    # private session, such as the one of the desktop the test was started from.
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    if not os.environ.get(SESSION_MARK):
        return run_in_private_session(script, deadline + 15)

    environment = Environment(os.environ.pop(SESSION_MARK), screen)

    def checks():
        environment.start_x_server()
        environment.start_accessibility_bus()
        run(arguments, environment)

    return run_checks(checks, deadline, environment.kill_all, environment.stop)


def main_under_wine(description, add_arguments, run, deadline, scratch_prefix):
    """The runner of a test of the Windows program, which tests/win32/under_wine.sh
    starts with a display and a Wine prefix of its own: parses the command line, and
    runs run(arguments, scratch) with a scratch folder that is removed afterwards,
    within deadline seconds."""
    arguments = parse_command_line(description, add_arguments)
    if not os.environ.get("DISPLAY") or not os.environ.get("WINEPREFIX"):
        print("run this test inside tests/win32/under_wine.sh, which provides the display and the Wine prefix")
        return 2

    def kill_all():
        # Every Windows program the run started lives in the prefix's Wine server.
        subprocess.run(["wineserver", "--kill"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    with tempfile.TemporaryDirectory(prefix=scratch_prefix) as scratch:
        return run_checks(lambda: run(arguments, Path(scratch)), deadline, kill_all, lambda: None)
