#!/usr/bin/env python3
"""The Windows program end to end: the real gryadolet.exe under Wine on a
virtual X display, driven with real X input (xdotool) and checked through what the X
server shows: window titles and places, and regions of the screen.

Run it inside tests/win32/under_wine.sh, which provides the display and the Wine
prefix (CTest does):

    under_wine.sh <prefix> windows_e2e.py <gryadolet.exe> --screenshot <png>
        --site <host> --planted <program.exe>

It checks:
  * the calendar window alone at start, its client area where the description puts it;
  * a click on a row changes the day's text, the Down key changes it again, and a
    click on the row that is already selected leaves it;
  * "?" opens "О программе" centred over the calendar, which takes no clicks meanwhile;
  * a click on the web site address hands https://<host> to the desktop's opener (a
    stand-in first on PATH records it) and leaves the About window open;
  * programs named like the address, planted beside the program and in its working
    folder (as <host>, <host>.exe and <host>.com), are not started by that click;
  * the About window closes with a click on OK and with its title bar's close request;
  * a close request to the calendar window ends the program with status 0.
The picture of the calendar window, with Wine's own frame, is saved for the README.

Under Xvfb a window that lies wholly inside another window of the same program is
not drawn (the screen stays black there, as with the Qt build), so the About window
is checked by its title, its place and its answers to input, not by its pixels.
"""

import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.dont_write_bytecode = True
import e2e_harness as e2e  # noqa: E402
from e2e_harness import (ABOUT_RECT, ABOUT_TITLE, CLIENT_RECT, LABEL_RECT, LIST_ORIGIN, QUESTION_BUTTON,  # noqa: E402
                         TITLE, WINE_START_SECONDS, Screen, check, click_at, close_and_expect_exit, poll, require,
                         settled, x_geometry, x_windows, xdotool)

# A run takes well under a minute; the limit leaves room for a slow, loaded machine
# within CTest's limit on a test under Wine.
DEADLINE_SECONDS = 240


def visible(title):
    return x_windows(title, only_visible=True)


def check_program(arguments, opened_file, program_file, working_folder, marks):
    program = subprocess.Popen(["wine", str(program_file)], cwd=working_folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    try:
        windows = poll(lambda: visible(TITLE), lambda found: len(found) == 1, timeout=WINE_START_SECONDS)
        require(len(windows) == 1, "the calendar window shows within the start time", windows)
        main = windows[0]
        check(visible(ABOUT_TITLE) == [], "the About window is hidden at start")
        x, y, width, height = x_geometry(main)
        # Wine draws the frame itself; the client area lies inside it, at the place
        # the description gives.
        check(x < CLIENT_RECT[0] and y < CLIENT_RECT[1] and x + width > CLIENT_RECT[0] + CLIENT_RECT[2]
              and y + height > CLIENT_RECT[1] + CLIENT_RECT[3],
              "the window's frame encloses the designed client area", (x, y, width, height))

        day_1 = settled(LABEL_RECT)
        require(len(set(day_1)) > 1, "the description pane shows text at start")

        click_at(LIST_ORIGIN[0] + 20, LIST_ORIGIN[1] + 3)  # row "1"
        after_row_1 = settled(LABEL_RECT)
        check(after_row_1 == day_1, "a click on row 1 keeps day 1's text")
        xdotool("key", "Down")
        day_2 = settled(LABEL_RECT)
        check(day_2 != day_1, "the Down key shows the next day's text")
        xdotool("key", "Down")
        day_3 = settled(LABEL_RECT)
        check(day_3 not in (day_1, day_2), "a second Down shows a third text")
        Screen().save_png(arguments.screenshot, (x, y, width, height))
        print(f"saved {arguments.screenshot}")
        click_at(LIST_ORIGIN[0] + 20, LIST_ORIGIN[1] + 3)
        check(settled(LABEL_RECT) == day_1, "a click on row 1 shows day 1's text again")

        click_at(*QUESTION_BUTTON)
        about = poll(lambda: visible(ABOUT_TITLE), lambda found: len(found) == 1)
        require(len(about) == 1, "a click on \"?\" opens the About window", about)
        ax, ay, awidth, aheight = x_geometry(about[0])
        check(ax < ABOUT_RECT[0] < ABOUT_RECT[0] + ABOUT_RECT[2] < ax + awidth and
              ay < ABOUT_RECT[1] < ABOUT_RECT[1] + ABOUT_RECT[3] < ay + aheight,
              "the About window is centred over the calendar window", (ax, ay, awidth, aheight))

        # The calendar is disabled meanwhile: a click on a row below the About window
        # changes nothing.
        click_at(LIST_ORIGIN[0] + 20, LIST_ORIGIN[1] + 30)
        check(settled(LABEL_RECT) == day_1, "while the About window is open a click on the calendar does nothing")

        # The address label: 16 pixels from the window's left, 56 from its top.
        click_at(ABOUT_RECT[0] + 16 + 10, ABOUT_RECT[1] + 56 + 6)
        opened = e2e.opened_addresses(opened_file)
        site_url = f"https://{arguments.site}"
        check(opened in ([site_url], [site_url + "/"]),
              f"a click on the address hands {site_url} to the desktop's opener", opened)
        # A planted program would have run by the time the opener did; a moment more
        # for one that starts late.
        time.sleep(1)
        check(marks() == [], "no program planted under the address's name was started", marks())
        check(len(visible(ABOUT_TITLE)) == 1, "the About window stays open after the click on the address")

        # OK: 122, 208, 75 x 25 in the About window.
        click_at(ABOUT_RECT[0] + 122 + 37, ABOUT_RECT[1] + 208 + 12)
        gone = poll(lambda: visible(ABOUT_TITLE), [])
        check(gone == [], "a click on OK closes the About window", gone)
        click_at(LIST_ORIGIN[0] + 20, LIST_ORIGIN[1] + 3)
        xdotool("key", "Down")
        check(settled(LABEL_RECT) == day_2, "after the About window closed, the calendar takes input again")

        click_at(*QUESTION_BUTTON)
        about = poll(lambda: visible(ABOUT_TITLE), lambda found: len(found) == 1)
        require(len(about) == 1, "\"?\" opens the About window again", about)
        e2e.send_close_request(os.environ["DISPLAY"], about[0])
        gone = poll(lambda: visible(ABOUT_TITLE), [])
        check(gone == [], "a close request from the title bar closes the About window", gone)
        check(program.poll() is None, "closing the About window leaves the program running")

        close_and_expect_exit(program, main, "a close request to the calendar window ends the program with status 0")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def run(arguments, scratch):
    opened_file = e2e.opener_stand_in(scratch)
    # The program runs from a folder of its own, started from another one; both hold
    # programs under the address's name, where the shell looks for a file.
    program_folder = scratch / "program"
    working_folder = scratch / "work"
    for folder in (program_folder, working_folder):
        folder.mkdir()
        for name in (arguments.site, arguments.site + ".exe", arguments.site + ".com"):
            shutil.copyfile(arguments.planted, folder / name)
    program_file = program_folder / "gryadolet.exe"
    shutil.copyfile(arguments.program, program_file)

    def marks():
        return sorted(str(mark.relative_to(scratch)) for mark in scratch.glob("*/*.ran"))

    check_program(arguments, opened_file, program_file, working_folder, marks)


def add_arguments(parser):
    parser.add_argument("program", help="gryadolet.exe")
    parser.add_argument("--screenshot", required=True, help="where to save the PNG of the windows")
    parser.add_argument("--site", required=True, help="the web site address, a bare host name")
    parser.add_argument("--planted", required=True, help="a program that marks that it was started")


if __name__ == "__main__":
    sys.exit(e2e.main_under_wine(__doc__, add_arguments, run, DEADLINE_SECONDS, "gryadolet-wine-e2e-"))
