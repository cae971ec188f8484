#!/usr/bin/python3
"""End-to-end test of the calendar's frame under a real window manager.

Starts openbox with a configuration of its own on an Xvfb display, then the real
program, reads the day list's first rows off the screen and works the calendar
window's frame with the real mouse, the way a user does:

  * before any choice no row looks chosen: row 1 is as plain as row 2, with only a
    thin frame around it for the keyboard focus;
  * while the About window is open, dragging the calendar's title bar, its
    maximise button, a double click on its title bar, dragging its corner and its
    minimise button change nothing: the calendar stays where it was, as large as
    it was, and shown, and the About window stays the active window;
  * once the About window is closed, the same commands work again: the title bar
    moves the window, the maximise button maximises it and restores it, the
    minimise button minimises it; a maximised calendar stays maximised while the
    About window is open over it;
  * the About window closed while the user works in another program leaves that
    program active: the calendar does not take the activation back;
  * the program ends with status 0 on a close request.

  window_manager_e2e.py GRYADOLET --screenshot-tool X_SCREENSHOT

Exits with 0 when every check passed, 1 when any failed and 2 when the test could
not set up its environment.
"""

import os
import re
import subprocess
import sys
import time

# The harness is imported from beside this script; its compiled copy must not be left
# in the source tree.
sys.dont_write_bytecode = True

import e2e_harness as e2e  # noqa: E402
from e2e_harness import SetupError, check, read_png, require, run_tool as run, xdotool  # noqa: E402

TITLE, ABOUT_TITLE = e2e.TITLE, e2e.ABOUT_TITLE
# The "?" button's middle in the calendar's client area, from its right edge and its
# top: the 27 by 48 button stands at the right end of Panel4, inside Panel2, each
# inset by its 1-pixel bevel.
QUESTION_BUTTON = (1 + 1 + 14, 1 + 1 + 24)
# How long a command of the window manager may take to show, and how long the test
# waits before it takes a command that was refused for done.
SETTLE_SECONDS = 1.0
MOVEMENT = 50

# Only what the test uses: a known title bar (title, then minimise, maximise and
# close buttons) and the usual mouse bindings of a frame, filled in below.
OPENBOX_CONFIG_TEMPLATE = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name><titleLayout>LIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <keyboard/>
  <mouse>
    <dragThreshold>4</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
{bindings}
  </mouse>
</openbox_config>
"""
# The left button's bindings: the parts of the frame, what the button does there, and
# the window manager's actions that follow.
MOUSE_BINDINGS = (
    ("Titlebar", (("Press", ("Focus", "Raise")), ("Drag", ("Move",)), ("DoubleClick", ("ToggleMaximize",)))),
    ("BLCorner BRCorner TLCorner TRCorner Top Bottom Left Right", (("Drag", ("Resize",)),)),
    ("Client", (("Press", ("Focus", "Raise")),)),
    ("Iconify", (("Click", ("Iconify",)),)),
    ("Maximize", (("Click", ("ToggleMaximize",)),)),
    ("Close", (("Click", ("Close",)),)),
)


def openbox_config():
    contexts = []
    for parts, bindings in MOUSE_BINDINGS:
        lines = [f'    <context name="{parts}">']
        for event, actions in bindings:
            done = "".join(f'<action name="{action}"/>' for action in actions)
            lines.append(f'      <mousebind button="Left" action="{event}">{done}</mousebind>')
        lines.append("    </context>")
        contexts.append("\n".join(lines))
    return OPENBOX_CONFIG_TEMPLATE.format(bindings="\n".join(contexts))


def window_info(window):
    """Where a window is on the screen, its size, and whether it is shown."""
    text = run(["xwininfo", "-id", str(window)])
    number = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", text).group(1))  # noqa: E731
    viewable = re.search(r"Map State:\s+IsViewable", text) is not None
    return (number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
            number("Height")), viewable


def rect_of(window):
    return window_info(window)[0]


def shown(window):
    return window_info(window)[1]


def x_property(window, name):
    return run(["xprop", "-id", str(window), name]).strip()


def wm_state(window):
    found = re.search(r"window state:\s+(\w+)", run(["xprop", "-id", str(window), "WM_STATE"]))
    return found.group(1) if found else None


def active_window():
    found = re.search(r"window id # (0x[0-9a-f]+)", run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]))
    return int(found.group(1), 16) if found else None


def frame_of(window):
    """The window manager's frame around a client window: the root window's child
    that holds it."""
    root = None
    while True:
        text = run(["xwininfo", "-tree", "-id", str(window)])
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", text).group(1), 16)
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", text).group(1), 16)
        if parent == root:
            return window
        window = parent


def title_bar_buttons(frame, client):
    """The frame's title bar buttons, left to right, as the centres of the small
    square windows that are shown above the client window."""
    client_rect = rect_of(client)
    squares = []
    for line in run(["xwininfo", "-tree", "-id", str(frame)]).splitlines():
        found = re.match(r"\s+(0x[0-9a-f]+)", line)
        if not found:
            continue
        (x, y, width, height), viewable = window_info(int(found.group(1), 16))
        if viewable and width == height and 6 <= width <= 32 and y + height <= client_rect[1] \
                and client_rect[0] + client_rect[2] // 2 < x:
            squares.append((x + width // 2, y + height // 2))
    return sorted(squares)


def settle():
    time.sleep(SETTLE_SECONDS)


def pointer_to(point):
    """Moves the real mouse pointer there and waits until it is there; xdotool would
    wait for ever for a movement to where the pointer already is."""
    location = dict(line.split("=", 1) for line in xdotool("getmouselocation", "--shell").split())
    if (int(location["X"]), int(location["Y"])) != tuple(point):
        xdotool("mousemove", "--sync", str(point[0]), str(point[1]))


def drag(start, movement):
    """A left-button drag with the real mouse, in small steps as a hand moves."""
    pointer_to(start)
    xdotool("mousedown", "1")
    steps = 5
    for step in range(1, steps + 1):
        pointer_to((start[0] + movement[0] * step // steps, start[1] + movement[1] * step // steps))
        time.sleep(0.05)
    xdotool("mouseup", "1")


def click_at(point, repeat=1):
    pointer_to(point)
    xdotool("click", "--repeat", str(repeat), "--delay", "80", "1")


def wait_for_window(title, only_visible=True):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        found = e2e.x_windows(title, only_visible=only_visible)
        if found:
            return found[0]
        time.sleep(0.05)
    raise e2e.Abort(f"no window titled {title!r} showed within 10 s")


def start_window_manager(environment):
    config = os.path.join(environment.runtime_dir, "openbox-rc.xml")
    with open(config, "w") as out:
        out.write(openbox_config())
    manager = environment.start("openbox", ["openbox", "--config-file", config, "--sm-disable"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while "window id" not in run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]):
        if manager.poll() is not None:
            raise SetupError(f"openbox ended with status {manager.returncode}")
        if time.monotonic() > deadline:
            raise SetupError("openbox did not take over the screen within 10 s")
        time.sleep(0.1)
    print("openbox manages the screen")


def open_about(calendar):
    client = rect_of(calendar)
    click_at((client[0] + client[2] - QUESTION_BUTTON[0], client[1] + QUESTION_BUTTON[1]))
    about = wait_for_window(ABOUT_TITLE)
    seen = e2e.poll(active_window, about)
    require(seen == about, "the About window opens as the active window", seen)
    return about


def close_about(about):
    # The window is the active one, and its focus starts on OK: Enter closes it.
    xdotool("key", "Return")
    seen = e2e.poll(lambda: shown(about), False)
    require(not seen, "the About window closes", "still shown")


def check_rows_before_a_choice(arguments, environment, program):
    """At first no row looks chosen: on the screen, the part of row 1 right of its
    number is as plain as row 2's, and only a thin frame around row 1 shows that the
    day list has the keyboard focus."""
    import pyatspi

    application = e2e.registered_application(program, "the program registers with the accessibility bus")
    rows = [item for item in e2e.descendants(e2e.main_frame(application))
            if item.getRole() == pyatspi.ROLE_LIST_ITEM][:2]
    require(len(rows) == 2 and [row.name for row in rows] == ["1", "2"], "the day list shows rows 1 and 2",
            [row.name for row in rows])
    first, second = (e2e.extents(row) for row in rows)
    require(first[2] == second[2] and first[3] == second[3] and first[3] > 4, "the rows are alike in size",
            (first, second))
    pointer_to((5, 5))  # Away from the list, so that no row is lit up by the pointer.
    settle()
    area = (first[0], first[1], first[2], second[1] + second[3] - first[1])
    path = os.path.join(environment.runtime_dir, "rows.png")
    e2e.take_screenshot(arguments.screenshot_tool, path, area, announce=False)
    _, _, colour = read_png(path)
    # The row numbers are at most two digits at the left; the rest of a row is empty.
    text_end = 40

    def pixels(row_top, edge):
        found = []
        for y in range(first[3]):
            for x in range(text_end, first[2]):
                on_edge = y in (0, first[3] - 1) or x == first[2] - 1
                if on_edge == edge:
                    found.append(colour(x, row_top + y))
        return found

    background = pixels(second[1] - first[1], False)[0]
    inside = [pixels(0, False), pixels(second[1] - first[1], False)]
    check(all(pixel == background for pixel in inside[1]), "row 2 is plain")
    check(inside[0] == inside[1], "row 1 is not filled like a chosen row: it is as plain as row 2",
          sorted(set(inside[0]) - {background})[:5])
    check(any(pixel != background for pixel in pixels(0, True)),
          "a frame around row 1 shows that the list has the focus")
    check(all(pixel == background for pixel in pixels(second[1] - first[1], True)), "row 2 has no frame")


def check_frame(arguments, environment):
    start_window_manager(environment)
    program = environment.start("gryadolet", [arguments.program], env=environment.program_environment())
    calendar = wait_for_window(TITLE)
    seen = e2e.poll(lambda: "=" in x_property(calendar, "_NET_FRAME_EXTENTS"), True)
    require(seen, "openbox frames the calendar window", x_property(calendar, "_NET_FRAME_EXTENTS"))
    seen = e2e.poll(active_window, calendar)
    require(seen == calendar, "the calendar window opens as the active window", seen)
    # The program may still be laying out and painting what it has just shown.
    settle()
    frame = frame_of(calendar)
    require(frame != calendar, "the calendar window has a frame of the window manager's")
    buttons = title_bar_buttons(frame, calendar)
    require(len(buttons) == 3, "the title bar has its minimise, maximise and close buttons", buttons)
    minimise, maximise, _ = buttons
    normal = rect_of(calendar)
    print(f"the calendar's client area is at {normal}")

    # A point on the title bar, left of the title, and the frame's bottom right corner.
    def title_point():
        return rect_of(calendar)[0] + 120, (rect_of(frame)[1] + rect_of(calendar)[1]) // 2

    def corner():
        left, top, width, height = rect_of(frame)
        return left + width - 2, top + height - 2

    hints_before = x_property(calendar, "_MOTIF_WM_HINTS")
    check_rows_before_a_choice(arguments, environment, program)

    # ---- While the About window is open --------------------------------------------
    about = open_about(calendar)
    def locked(allowed):
        return all(action not in allowed for action in ("ACTION_MOVE", "ACTION_RESIZE", "ACTION_MAXIMIZE"))

    allowed = e2e.poll(lambda: x_property(calendar, "_NET_WM_ALLOWED_ACTIONS"), locked)
    check(locked(allowed),
          "openbox allows the disabled calendar no move, resize or maximise", allowed)
    check("ACTION_CLOSE" in allowed, "the close command stays, for the program to ignore", allowed)

    attempts = [("a drag of the title bar", lambda: drag(title_point(), (MOVEMENT, MOVEMENT))),
                ("the maximise button", lambda: click_at(maximise)),
                ("a double click on the title bar", lambda: click_at(title_point(), repeat=2)),
                ("a drag of the frame's corner", lambda: drag(corner(), (MOVEMENT, MOVEMENT))),
                ("the minimise button", lambda: click_at(minimise))]
    for what, attempt in attempts:
        attempt()
        settle()
        check(rect_of(calendar) == normal, f"{what} leaves the calendar where it was and as large",
              rect_of(calendar))
        check(shown(calendar) and wm_state(calendar) == "Normal", f"after {what} the calendar is shown",
              wm_state(calendar))
        check(shown(about), f"after {what} the About window is still open")
        check(e2e.poll(active_window, about) == about, f"after {what} the About window is the active one",
              active_window())
    close_about(about)

    # ---- Once it is closed ---------------------------------------------------------------
    seen = e2e.poll(lambda: x_property(calendar, "_MOTIF_WM_HINTS"), hints_before)
    check(seen == hints_before, "the calendar's window manager hints are as before", seen)
    def free(allowed):
        return all(action in allowed for action in ("ACTION_MOVE", "ACTION_RESIZE", "ACTION_MAXIMIZE_HORZ",
                                                    "ACTION_MINIMIZE"))

    allowed = e2e.poll(lambda: x_property(calendar, "_NET_WM_ALLOWED_ACTIONS"), free)
    check(free(allowed),
          "openbox allows the calendar every command again", allowed)
    drag(title_point(), (MOVEMENT, MOVEMENT))
    moved = (normal[0] + MOVEMENT, normal[1] + MOVEMENT, normal[2], normal[3])
    seen = e2e.poll(lambda: rect_of(calendar), moved)
    check(seen == moved, f"a drag of the title bar moves the calendar by {MOVEMENT}, {MOVEMENT}", seen)
    buttons = title_bar_buttons(frame, calendar)
    require(len(buttons) == 3, "the title bar still has its three buttons", buttons)
    minimise, maximise, _ = buttons
    click_at(maximise)
    seen = e2e.poll(lambda: rect_of(calendar), lambda rect: rect[2] > normal[2] + 200 and rect[3] > normal[3] + 200)
    check(seen[2] > normal[2] + 200 and seen[3] > normal[3] + 200, "the maximise button maximises the calendar",
          seen)
    # Maximised, it stays so while the About window is open, though some window
    # managers take back a maximised state that they no longer allow.
    maximised = rect_of(calendar)
    about = open_about(calendar)
    settle()
    check(rect_of(calendar) == maximised, "the maximised calendar stays maximised while the About window is open",
          rect_of(calendar))
    close_about(about)
    check(rect_of(calendar) == maximised, "and after it closed", rect_of(calendar))
    buttons = title_bar_buttons(frame, calendar)
    require(len(buttons) == 3, "the maximised calendar's title bar has its three buttons", buttons)
    click_at(buttons[1])
    seen = e2e.poll(lambda: rect_of(calendar), moved)
    check(seen == moved, "the same button gives the calendar its place and size back", seen)
    buttons = title_bar_buttons(frame, calendar)
    click_at(buttons[0])
    seen = e2e.poll(lambda: wm_state(calendar), "Iconic")
    check(seen == "Iconic", "the minimise button minimises the calendar", seen)
    xdotool("windowactivate", "--sync", str(calendar))
    seen = e2e.poll(lambda: wm_state(calendar), "Normal")
    require(seen == "Normal", "the calendar comes back when activated", seen)

    # ---- Closing the About window from another program --------------------------------
    other = environment.start("xmessage", ["xmessage", "-geometry", "+20+20", "another program"])
    other_window = wait_for_window("xmessage")
    about = open_about(calendar)
    xdotool("windowactivate", "--sync", str(other_window))
    seen = e2e.poll(active_window, other_window)
    require(seen == other_window, "another program becomes active while the About window is open", seen)
    # Qt hears that its window lost the focus only a moment after the X server says so,
    # in case the focus comes straight back; the close request comes at once, before Qt
    # has heard, so the program must ask the X server which window is active.
    # A close request to the About window, as a task bar makes while the user is elsewhere.
    e2e.send_close_request(environment.display, about)
    seen = e2e.poll(lambda: shown(about), False)
    require(not seen, "the About window closes on the close request", "still shown")
    settle()
    check(active_window() == other_window, "the other program keeps the activation; the calendar does not take it",
          active_window())
    xdotool("windowactivate", "--sync", str(calendar))
    # The calendar is usable again: its "?" opens the About window.
    close_about(open_about(calendar))
    other.terminate()

    e2e.close_program(environment, program, calendar)


def add_arguments(parser):
    parser.add_argument("--screenshot-tool", required=True, help="the x_screenshot tool")


if __name__ == "__main__":
    sys.exit(e2e.main(__file__, __doc__, add_arguments, check_frame, screen="1280x800x24", deadline=60))
