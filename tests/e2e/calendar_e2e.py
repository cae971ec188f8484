#!/usr/bin/python3
"""End-to-end test of the calendar window.

Runs the real program on its own Xvfb display with its own session and
accessibility buses, drives it with real X input through xdotool and reads the
window back through the AT-SPI tree, the way a user's assistive tools see it:

  * the window, its day list, its headers, its "?" button and the advice label
    as the program opens them;
  * a mouse click on day 15 and the End key, each of which must select a day and
    show that day's advice;
  * a screenshot of the window, kept for the documentation;
  * the About window, opened with a click on "?": centred over the calendar, with
    its texts and the keyboard on OK, holding off clicks on the calendar while it
    is up, and closed once with a click on OK and once with Enter;
  * a close request like the one a window manager sends, after which the program
    must end by itself with exit status 0;
  * a second start with options that Qt programs usually take from their command
    line, none of which may change what the program shows or where.

  calendar_e2e.py GRYADOLET --screenshot OUT.png --screenshot-tool X_SCREENSHOT
                  --days forms/day_texts.h

Exits with 0 when every check passed, 1 when any failed and 2 when the test could
not set up its environment.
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

TITLE = "Грядолет на декабрь 2011"
DAY_1_BEGINNING = "Очень благоприятный день для посева злаков"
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
# Options that QApplication would act on if it saw the command line: a mirrored
# layout, another style, a style sheet and a platform without any X window.
TOOLKIT_OPTIONS = ("-reverse", "-style", "windows", "-stylesheet", "/nonexistent.css", "-platform", "offscreen")
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Set for the copy of this script that runs under its own session bus: the
# directory the run keeps its sockets and files in.
SESSION_MARK = "GRYADOLET_E2E_RUNTIME_DIR"
# The whole run must end, cleaned up, well before CTest gives up on it.
DEADLINE_SECONDS = 90
# How long the program may take to react to one piece of input.
REACTION_SECONDS = 5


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


def xdotool(*arguments, timeout=REACTION_SECONDS):
    try:
        done = subprocess.run(["xdotool", *arguments], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Abort(f"xdotool {' '.join(arguments)} did not finish within {timeout} s")
    if done.returncode != 0:
        raise Abort(f"xdotool {' '.join(arguments)} failed: {done.stderr.strip()}")
    return done.stdout


def x_windows(title, only_visible=False):
    """The X windows with exactly that title; with only_visible, those mapped."""
    command = ["xdotool", "search", *(["--onlyvisible"] if only_visible else []), "--name", f"^{re.escape(title)}$"]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=REACTION_SECONDS)
    except subprocess.TimeoutExpired:
        raise Abort(f"{' '.join(command)} did not finish within {REACTION_SECONDS} s")
    # xdotool says "none found" with status 1.
    if done.returncode not in (0, 1):
        raise Abort(f"{' '.join(command)} failed: {done.stderr.strip()}")
    return [int(word) for word in done.stdout.split()]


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


def launch(arguments, environment, options=(), stderr=None):
    """Starts the program with the given command-line options and waits for its
    window; returns the process, its X window, where the window is and the
    program's accessible application."""
    started = f" (started with {' '.join(options)})" if options else ""
    program = environment.start("gryadolet", [arguments.program, *options],
                                env=environment.program_environment(), stderr=stderr)

    # The search waits for the window; the program is watched meanwhile, so that a
    # crash at start is reported as one at once.
    search = environment.start("xdotool search", ["xdotool", "search", "--sync", "--name", f"^{TITLE}$"],
                               stdout=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 15
    while search.poll() is None and program.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    require(program.poll() is None, f"the program starts and stays running{started}", f"exit status {program.returncode}")
    require(search.poll() == 0, f"a window titled {TITLE!r} appears on the X display within 15 s{started}", "none")
    found = search.stdout.read().split()
    require(len(found) == 1, f"exactly one X window is titled {TITLE!r}", found)
    window = int(found[0])
    # Without a window manager nobody hands out the focus; windowactivate needs
    # one, windowfocus sets the X input focus directly.
    xdotool("windowfocus", "--sync", str(window))
    rect = x_geometry(window)
    check(rect == CLIENT_RECT, f"the window opens at {CLIENT_RECT[:2]} with size {CLIENT_RECT[2:]}{started}", rect)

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


def check_calendar(arguments, environment, days, seen_before):
    """The calendar window and the About window, driven as a user would; leaves in
    seen_before what the window looked like when it opened."""
    import pyatspi

    program, window, rect, application = launch(arguments, environment)

    # ---- The accessibility tree as the program opens ----------------------------
    top = main_frame(application)
    everything = list(descendants(top))
    day_list = the_one(everything, "list", lambda item: item.getRole() == pyatspi.ROLE_LIST)
    rows = [row for row in day_list if row is not None]

    def selected_rows():
        return [row.name for row in rows if fresh(row).getState().contains(pyatspi.STATE_SELECTED)]

    check([row.name for row in rows] == [str(day) for day in range(1, 32)],
          "the list has the rows 1 to 31 in order", [row.name for row in rows])
    require(len(rows) == 31, "the list has 31 rows", len(rows))
    check(selected_rows() == [], "no row is selected at first", selected_rows())

    label = the_one(everything, "label", lambda item: item.getRole() == pyatspi.ROLE_LABEL)
    check(days[0].startswith(DAY_1_BEGINNING), f"day 1's text begins {DAY_1_BEGINNING!r}", days[0])
    check(label.name == days[0], "the label shows day 1's text at first", label.name)

    # The day list is named by the month header too.
    month = the_one(everything, "header 'Декабрь 2011'",
                    lambda item: item.name == "Декабрь 2011" and item.getRole() != pyatspi.ROLE_LIST)
    description = the_one(everything, "header 'Описание'", lambda item: item.name == "Описание")
    # The button shows only "?", so it tells assistive tools what it does instead.
    button = the_one(everything, "push button '?' announced as 'О программе'",
                     lambda item: item.getRole() == pyatspi.ROLE_PUSH_BUTTON and item.name == "О программе")
    place = {name: extents(item) for name, item in
             (("list", day_list), ("label", label), ("month", month), ("description", description), ("?", button))}
    check(above(place["month"], place["list"]) and above(place["description"], place["label"])
          and place["list"][0] + place["list"][2] <= place["label"][0] and inside(place["?"], place["description"]),
          "the list is on the left under 'Декабрь 2011', the label on the right under 'Описание', "
          "and '?' is in the 'Описание' header", place)
    # The second start compares itself with this picture of the untouched window.
    seen_before["picture"] = settled_picture(arguments.screenshot_tool,
                                             os.path.join(environment.runtime_dir, "opened.png"), rect)

    # ---- A click on day 15 -------------------------------------------------------
    click(rows[14], "row 15", within=place["list"])
    seen = poll(selected_rows, ["15"])
    check(seen == ["15"], "a click on row 15 selects it alone", seen)
    seen = poll(lambda: fresh(label).name, days[14])
    check(seen == days[14], "after the click the label shows day 15's text", seen)

    # ---- The End key -----------------------------------------------------------------
    xdotool("key", "End")
    seen = poll(selected_rows, ["31"])
    check(seen == ["31"], "End selects row 31 alone", seen)
    seen = poll(lambda: fresh(label).name, days[30])
    check(seen == days[30], "after End the label shows day 31's text", seen)

    # ---- The screenshot ------------------------------------------------------------
    os.makedirs(os.path.dirname(os.path.abspath(arguments.screenshot)), exist_ok=True)
    size, colours = take_screenshot(arguments.screenshot_tool, arguments.screenshot, rect)
    check(size == rect[2:], "the screenshot covers the window", size)
    check(colours > 1, "the screenshot is not blank", f"{colours} colour(s)")
    print(f"screenshot saved to {arguments.screenshot}")
    # The tree says what the label holds, not that it is drawn: an empty label is
    # one flat colour, while a line of antialiased text brings many shades.
    _, colours = take_screenshot(arguments.screenshot_tool, os.path.join(environment.runtime_dir, "label.png"),
                                 place["label"])
    check(colours >= 8, "the label's text is drawn on the screen", f"{colours} colour(s) in the label's area")

    # ---- The Home key ----------------------------------------------------------------
    # Home also brings the top of the list back into view, where the clicks below go.
    xdotool("key", "Home")
    seen = poll(selected_rows, ["1"])
    check(seen == ["1"], "Home selects row 1 alone", seen)
    seen = poll(lambda: fresh(label).name, days[0])
    check(seen == days[0], "after Home the label shows day 1's text", seen)

    # ---- The About window ------------------------------------------------------------
    # Its pixels are not looked at: Xvfb leaves a window that lies wholly over
    # another window of the same program undrawn, whatever the program does. The
    # tree and the X server say all that is checked here.
    def about_frames():
        return [child for child in fresh(application) if child is not None and child.name == ABOUT_TITLE]

    def about_showing():
        return [fresh(frame).getState().contains(pyatspi.STATE_SHOWING) for frame in about_frames()]

    def open_about(how):
        click(button, "the '?' button", within=place["description"])
        shown = poll(about_showing, [True])
        require(shown == [True], f"{how} opens one About window titled {ABOUT_TITLE!r}, showing", shown)
        mapped = poll(lambda: x_windows(ABOUT_TITLE, only_visible=True), lambda found: len(found) == 1)
        require(len(mapped) == 1, "the About window is mapped on the X display as one window", mapped)
        about = about_frames()[0]
        ok = the_one(list(descendants(about)), "push button 'OK'",
                     lambda item: item.getRole() == pyatspi.ROLE_PUSH_BUTTON and item.name == "OK",
                     where="the About window")
        # Enter goes wherever the X input focus is, and on to the focused control.
        focus = poll(x_focus, mapped[0])
        check(focus == mapped[0], "the About window has the X input focus", f"window {focus}, not {mapped[0]}")
        focused = poll(lambda: fresh(ok).getState().contains(pyatspi.STATE_FOCUSED), True)
        check(focused, "the About window's OK button has the keyboard focus",
              [(item.getRoleName(), short(item.name)) for item in descendants(about)
               if item.getState().contains(pyatspi.STATE_FOCUSED)])
        return about, mapped[0], ok

    def check_about_closed(how):
        shown = poll(about_showing, lambda showing: True not in showing)
        closed = check(True not in shown, f"{how} the About window is no longer showing", shown)
        mapped = poll(lambda: x_windows(ABOUT_TITLE, only_visible=True), [])
        closed &= check(mapped == [], f"{how} the About window is unmapped from the X display", mapped)
        if not closed:
            # A window left open keeps the calendar from being tried any further.
            raise Abort("the About window stays open", recorded=True)
        focus = poll(x_focus, window)
        check(focus == window, f"{how} the calendar window has the X input focus again",
              f"window {focus}, not {window}")

    about, about_window, ok = open_about("a click on '?'")
    check(extents(about) == ABOUT_RECT and x_geometry(about_window) == ABOUT_RECT,
          f"the About window opens centred over the calendar, at {ABOUT_RECT[:2]} with size {ABOUT_RECT[2:]}",
          f"tree {extents(about)}, X {x_geometry(about_window)}")
    parts = list(descendants(about))
    labels = [item.name for item in parts if item.getRole() == pyatspi.ROLE_LABEL]
    check(all(text in labels for text in ABOUT_LABELS), f"the About window has the labels {ABOUT_LABELS}", labels)
    links = [item.name for item in parts if item.getRole() == pyatspi.ROLE_LINK]
    hosts = [text for text in labels + links if HOST_NAME.fullmatch(text)]
    # The address is not clicked: that would start a browser.
    check(len(hosts) == 1, "one label or link of the About window shows the web site as a bare host name",
          labels + links)
    memo = the_one(parts, "text, the memo", lambda item: item.getRole() == pyatspi.ROLE_TEXT, where="the About window")
    check(memo.getState().contains(pyatspi.STATE_EDITABLE), "the memo is an editable text",
          [pyatspi.stateToString(state) for state in memo.getState().getStates()])
    first_line = memo.queryText().getText(0, -1).split("\n")[0]
    check(first_line == MEMO_FIRST_LINE, f"the memo's first line is {MEMO_FIRST_LINE!r}", first_line)

    # The X server and then the program take input in the order it is given, so
    # by the time the click on OK has closed the window, the click on row 5 has
    # been dealt with as well: if it got through, the selection shows it by then.
    before = (selected_rows(), fresh(label).name)
    click(rows[4], "row 5", within=place["list"])
    click(ok, "the About window's OK button", within=extents(about))
    check_about_closed("after a click on OK")
    after = (selected_rows(), fresh(label).name)
    check(after == before, "a click on row 5 while the About window is up changes neither the selection nor the label",
          f"selected {after[0]} instead of {before[0]}, label {short(after[1])!r}")

    click(rows[4], "row 5", within=place["list"])
    seen = poll(selected_rows, ["5"])
    check(seen == ["5"], "after the About window closed, a click on row 5 selects it alone", seen)
    seen = poll(lambda: fresh(label).name, days[4])
    check(seen == days[4], "after the About window closed, the label shows day 5's text", seen)

    open_about("a second click on '?'")
    xdotool("key", "Return")
    check_about_closed("after Enter")

    # ---- Closing -------------------------------------------------------------------
    close_program(environment, program, window)


def check_options(arguments, environment, seen_before):
    """A start with toolkit options on the command line, which must change nothing."""
    import pyatspi

    # What the program writes is read afterwards, to see whether Qt acted on an
    # option that leaves nothing else to see.
    stderr_path = os.path.join(environment.runtime_dir, "options.stderr")
    with open(stderr_path, "w") as stderr:
        program, window, rect, application = launch(arguments, environment, TOOLKIT_OPTIONS, stderr=stderr)
    everything = list(descendants(main_frame(application)))
    day_list = the_one(everything, "list", lambda item: item.getRole() == pyatspi.ROLE_LIST)
    label = the_one(everything, "label", lambda item: item.getRole() == pyatspi.ROLE_LABEL)
    rows = [row for row in day_list if row is not None]
    require(len(rows) == 31, "the list has 31 rows", len(rows))
    # The toolkit places the panels itself, so a mirrored layout shows first in
    # the list, whose scroll bar moves to its left and its rows to the right.
    box, row = extents(day_list), extents(rows[0])
    left_gap, right_gap = row[0] - box[0], box[0] + box[2] - (row[0] + row[2])
    check(box[0] + box[2] <= extents(label)[0] and left_gap < right_gap,
          "the list is left of the label and its scroll bar on its right: -reverse mirrored nothing",
          f"list {box}, row 1 {row}, label {extents(label)}")
    if "picture" in seen_before:
        picture = settled_picture(arguments.screenshot_tool, os.path.join(environment.runtime_dir, "options.png"),
                                  rect)
        same = picture == seen_before["picture"]
        if not same:
            # Both pictures are kept beside the screenshot, so that the difference
            # can be looked at after the run directory is gone.
            for name in ("opened.png", "options.png"):
                shutil.copy(os.path.join(environment.runtime_dir, name),
                            os.path.join(os.path.dirname(os.path.abspath(arguments.screenshot)), f"e2e-{name}"))
        check(same, "the window looks as it does without the options (no other style, no mirroring)",
              "the pictures differ; see e2e-opened.png and e2e-options.png beside the screenshot")
    else:
        print("the first start left no picture of its window, so the look is not compared")
    close_program(environment, program, window)
    with open(stderr_path) as stderr:
        output = stderr.read()
    if output:
        print(f"the program wrote: {output.rstrip()}")
    check("nonexistent.css" not in output, "the program does not try to load the style sheet named on its command line",
          short(output, 200))


def run_checks(arguments, environment, days):
    environment.start_x_server()
    environment.start_accessibility_bus()
    seen_before = {}
    phases = (("the calendar", lambda: check_calendar(arguments, environment, days, seen_before)),
              ("the start with toolkit options", lambda: check_options(arguments, environment, seen_before)))
    for name, phase in phases:
        print(f"---- {name}")
        try:
            phase()
        except Abort as error:
            if not error.recorded:
                failures.append(str(error))
                print(f"FAILED: {error}")
            print(f"the remaining checks of {name} were skipped")
        finally:
            # A phase that stopped half-way leaves its program running; the next
            # one must find its own window alone.
            environment.end("gryadolet")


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


def report():
    """Prints what failed, if anything, and returns the run's exit status."""
    if failures:
        print(f"{len(failures)} check(s) failed:")
        for failure in failures:
            print(f"  - {failure}")
        return 1
    print("all checks passed")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", help="the gryadolet binary")
    parser.add_argument("--screenshot", required=True, help="where to save the PNG of the window")
    parser.add_argument("--screenshot-tool", required=True, help="the x_screenshot binary")
    parser.add_argument("--days", required=True, help="forms/day_texts.h, the day texts")
    arguments = parser.parse_args()
    # CTest reads the output through a pipe; each line must reach it at once, so
    # that a run that hangs or is killed still shows how far it came.
    sys.stdout.reconfigure(line_buffering=True)

    # Neither this script nor the program may reach an accessibility bus outside
    # the private session, such as the one of the desktop the test is started from.
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # so that the cleanup still runs
    if not os.environ.get(SESSION_MARK):
        return run_in_private_session(__file__, DEADLINE_SECONDS + 20)

    try:
        days = parse_day_texts(arguments.days)
    except (OSError, ValueError, UnicodeDecodeError) as error:
        print(f"cannot read the day texts: {error}")
        return 2
    if len(days) != 31:
        print(f"{arguments.days} holds {len(days)} texts instead of 31")
        return 2

    started = time.monotonic()
    environment = Environment(os.environ.pop(SESSION_MARK))

    def out_of_time():
        # A call into the accessibility bus or a read from a process may block where
        # no signal reaches Python; killing the processes makes every such call fail
        # at once, and if even that does not end the run, nothing is left to wait for.
        print(f"FAILED: the test ran out of its {DEADLINE_SECONDS} s; killing what it started")
        failures.append(f"the test ran out of its {DEADLINE_SECONDS} s")
        environment.kill_all()
        time.sleep(10)
        os._exit(1)

    watchdog = threading.Timer(DEADLINE_SECONDS, out_of_time)
    watchdog.daemon = True
    watchdog.start()
    try:
        run_checks(arguments, environment, days)
    except SetupError as error:
        print(f"SETUP FAILED: {error}")
        return 2
    except Exception:
        # The program vanishing in the middle of a check, for one, shows up as an
        # error of the accessibility library rather than as a failed check.
        traceback.print_exc(file=sys.stdout)
        failures.append("the test stopped on an unexpected error (see above)")
    finally:
        watchdog.cancel()
        environment.stop()
    print(f"finished in {time.monotonic() - started:.1f} s")
    return report()


if __name__ == "__main__":
    sys.exit(main())
