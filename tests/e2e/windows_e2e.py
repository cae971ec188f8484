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

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import calendar_e2e as e2e  # noqa: E402
from calendar_e2e import Abort, check, require, poll, x_windows, x_geometry, xdotool  # noqa: E402

TITLE = e2e.TITLE
ABOUT_TITLE = e2e.ABOUT_TITLE
CLIENT_RECT = e2e.CLIENT_RECT
ABOUT_RECT = e2e.ABOUT_RECT
# Where the first line of the day's text is drawn: the label fills the right-hand pane
# below its header (pane at 175, 0; frame at 1, 51; label at 1, 1 inside it). The strip
# ends above the place of the About window's frame.
LABEL_RECT = (CLIENT_RECT[0] + 175 + 1 + 1, CLIENT_RECT[1] + 51 + 1, 300, 16)
# The first rows of the day list, whatever height the system's font gives them.
LIST_ORIGIN = (CLIENT_RECT[0] + 1 + 1 + 2, CLIENT_RECT[1] + 51 + 1 + 2)
QUESTION_BUTTON = (CLIENT_RECT[0] + 716 - 1 - 27 // 2, CLIENT_RECT[1] + 25)
# Wine starts in a second once its prefix exists; the first start of a process can be
# slower on a loaded machine.
START_SECONDS = 30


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
    deadline = time.monotonic() + e2e.REACTION_SECONDS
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


def close_and_expect_exit(program, window, what, timeout=START_SECONDS):
    """Sends the calendar window a close request, as its title bar's close button does,
    and checks that the program then ends with status 0."""
    e2e.send_close_request(os.environ["DISPLAY"], window)
    try:
        status = program.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, what, status)


def visible(title):
    return x_windows(title, only_visible=True)


def run(arguments, opened_file, program_file, working_folder, marks):
    program = subprocess.Popen(["wine", str(program_file)], cwd=working_folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    try:
        windows = poll(lambda: visible(TITLE), lambda found: len(found) == 1, timeout=START_SECONDS)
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
        opened = poll(lambda: opened_file.read_text().split() if opened_file.exists() else [], lambda v: v != [])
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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", help="gryadolet.exe")
    parser.add_argument("--screenshot", required=True, help="where to save the PNG of the windows")
    parser.add_argument("--site", required=True, help="the web site address, a bare host name")
    parser.add_argument("--planted", required=True, help="a program that marks that it was started")
    arguments = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)
    if not os.environ.get("DISPLAY") or not os.environ.get("WINEPREFIX"):
        print("run this test inside tests/win32/under_wine.sh, which provides the display and the Wine prefix")
        return 2

    with tempfile.TemporaryDirectory(prefix="gryadolet-wine-e2e-") as scratch:
        # Wine hands a web address to winebrowser, which asks xdg-open; the stand-in
        # records what it was given and opens nothing.
        opened_file = Path(scratch) / "opened"
        opener = Path(scratch) / "xdg-open"
        opener.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{opened_file}'\n")
        opener.chmod(0o755)
        os.environ["PATH"] = f"{scratch}:{os.environ['PATH']}"
        # The program runs from a folder of its own, started from another one; both
        # hold programs under the address's name, where the shell looks for a file.
        program_folder = Path(scratch) / "program"
        working_folder = Path(scratch) / "work"
        for folder in (program_folder, working_folder):
            folder.mkdir()
            for name in (arguments.site, arguments.site + ".exe", arguments.site + ".com"):
                shutil.copyfile(arguments.planted, folder / name)
        program_file = program_folder / "gryadolet.exe"
        shutil.copyfile(arguments.program, program_file)

        def marks():
            return sorted(str(mark.relative_to(scratch)) for mark in Path(scratch).glob("*/*.ran"))

        try:
            run(arguments, opened_file, program_file, working_folder, marks)
        except Abort as error:
            if not error.recorded:
                e2e.failures.append(str(error))
                print(f"FAILED: {error}")
    return e2e.report()


if __name__ == "__main__":
    sys.exit(main())
