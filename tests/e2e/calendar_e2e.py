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

import os
import shutil
import sys

# The harness is imported from beside this script; its compiled copy must not be left
# in the source tree.
sys.dont_write_bytecode = True

import e2e_harness as e2e  # noqa: E402
from e2e_harness import (ABOUT_LABELS, ABOUT_RECT, ABOUT_TITLE, HOST_NAME, MEMO_FIRST_LINE, Abort,  # noqa: E402
                         above, check, click, close_program, descendants, extents, fresh, inside, launch,
                         main_frame, poll, require, settled_picture, short, take_screenshot, the_one, x_focus,
                         x_geometry, x_windows, xdotool)

DAY_1_BEGINNING = "Очень благоприятный день для посева злаков"
# Options that QApplication would act on if it saw the command line: a mirrored
# layout, another style, a style sheet and a platform without any X window.
TOOLKIT_OPTIONS = ("-reverse", "-style", "windows", "-stylesheet", "/nonexistent.css", "-platform", "offscreen")
# The whole run must end, cleaned up, well before CTest gives up on it.
DEADLINE_SECONDS = 90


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


def check_both_starts(arguments, environment):
    days = e2e.read_day_texts(arguments.days)
    seen_before = {}
    phases = (("the calendar", lambda: check_calendar(arguments, environment, days, seen_before)),
              ("the start with toolkit options", lambda: check_options(arguments, environment, seen_before)))
    for name, phase in phases:
        print(f"---- {name}")
        try:
            phase()
        except Abort as error:
            if not error.recorded:
                e2e.failures.append(str(error))
                print(f"FAILED: {error}")
            print(f"the remaining checks of {name} were skipped")
        finally:
            # A phase that stopped half-way leaves its program running; the next
            # one must find its own window alone.
            environment.end("gryadolet")


def add_arguments(parser):
    parser.add_argument("--screenshot", required=True, help="where to save the PNG of the window")
    parser.add_argument("--screenshot-tool", required=True, help="the x_screenshot binary")
    parser.add_argument("--days", required=True, help="forms/day_texts.h, the day texts")


if __name__ == "__main__":
    sys.exit(e2e.main(__file__, __doc__, add_arguments, check_both_starts, screen="1280x800x24",
                      deadline=DEADLINE_SECONDS))
