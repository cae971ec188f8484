#!/usr/bin/env python3
"""What a screen reader finds in the Windows program: the real gryadolet.exe under Wine,
read from another process by tests/win32/msaa_client.cpp through MSAA, while the input
comes from the real X mouse and keyboard (xdotool).

Run it inside tests/win32/under_wine.sh, which provides the display and the Wine
prefix (CTest does):

    under_wine.sh <prefix> windows_accessibility_e2e.py <gryadolet.exe> <msaa_client.exe>

It checks:
  * the calendar: "?" read as "О программе", the day list named by its header, the two
    headers as panes named by their captions, the outer panes without the captions
    they never show, the advice as static text, the divider a nameless separator;
  * a day chosen with the keyboard is announced: a name change and a live-region
    change of the advice, whose name is then the new day's text;
  * the About window: its labels as static text, the web site address a link whose
    default action hands the address to the desktop's opener (a stand-in first on
    PATH records it) and leaves the window open.

Wine 8's own accessible objects for native controls know no roles (every button and
list is a plain client to them), so roles are checked for the program's own windows
only; the native controls' names are what the program hands over.
"""

import os
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.dont_write_bytecode = True
import e2e_harness as e2e  # noqa: E402
from e2e_harness import (LIST_ORIGIN, QUESTION_BUTTON, WINE_START_SECONDS, check, click_at,  # noqa: E402
                         close_and_expect_exit, poll, require, x_windows, xdotool)

ROLE_PANE, ROLE_STATIC_TEXT, ROLE_SEPARATOR, ROLE_LINK = 0x10, 0x29, 0x15, 0x1E
STATE_LINKED = 0x00400000
# A run takes well under a minute; the limit leaves room for a slow, loaded machine within
# CTest's limit on a test under Wine.
DEADLINE_SECONDS = 240


def read_tree(client):
    """The objects of the program's visible windows, as the client prints them."""
    lines = subprocess.run(["wine", client, "tree"], check=True, capture_output=True, timeout=60).stdout
    objects = []
    for line in lines.decode("utf-8").splitlines():
        fields = line.split("\t")
        if len(fields) == 6:
            index, depth, role, state, name, action = fields
            objects.append({"index": int(index), "depth": int(depth), "role": int(role), "state": int(state, 16),
                            "name": name, "action": action})
    return objects


def named(objects, name):
    return [item for item in objects if item["name"] == name]


def summary(objects):
    return [(item["role"], e2e.short(item["name"], 30)) for item in objects]


def run(arguments, scratch):
    opened_file = e2e.opener_stand_in(scratch)
    program = subprocess.Popen(["wine", arguments.program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        windows = poll(lambda: x_windows(e2e.TITLE, only_visible=True), lambda found: len(found) == 1,
                       timeout=WINE_START_SECONDS)
        require(len(windows) == 1, "the calendar window shows within the start time", windows)
        objects = poll(lambda: read_tree(arguments.client), lambda found: len(found) > 10)
        require(len(objects) > 10, "the client reads the calendar's objects", summary(objects))
        check(objects[0]["depth"] == 0 and objects[0]["name"] == e2e.TITLE, "the first object is the calendar",
              summary(objects[:1]))

        button = named(objects, "О программе")
        check(len(button) == 1, "\"?\" is read as \"О программе\"", summary(button))
        check(named(objects, "?") == [], "nothing is read as \"?\"", summary(named(objects, "?")))
        month = named(objects, "Декабрь 2011")
        check(len(month) == 2 and sum(1 for item in month if item["role"] == ROLE_PANE) == 1,
              "the month header is a pane, and the day list is named by it", summary(month))
        description = named(objects, "Описание")
        check([item["role"] for item in description] == [ROLE_PANE], "the description header is a pane",
              summary(description))
        captions = named(objects, "Panel1") + named(objects, "Panel2")
        check(captions == [], "no object is announced by a caption that is never shown", summary(captions))
        panes = [item for item in objects if item["role"] == ROLE_PANE]
        check(len(panes) == 6 and sum(1 for item in panes if item["name"] == "") == 4,
              "six panes, of which only the two headers have names", summary(panes))
        separators = [item for item in objects if item["role"] == ROLE_SEPARATOR]
        check(len(separators) == 1 and separators[0]["name"] == "", "the divider is one nameless separator",
              summary(separators))
        texts = [item for item in objects if item["role"] == ROLE_STATIC_TEXT]
        require(len(texts) == 1 and texts[0]["name"] != "", "the advice is one static text with the day's text",
                summary(texts))

        # A day chosen with the keyboard is announced with its text.
        listener = subprocess.Popen(["wine", arguments.client, "listen", "6000"], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL)
        try:
            first = listener.stdout.readline().decode("utf-8").strip()
            require(first == "listening", "the client listens for the program's events", first)
            click_at(*LIST_ORIGIN)
            xdotool("key", "Down")
            heard = listener.communicate(timeout=30)[0].decode("utf-8").splitlines()
        finally:
            if listener.poll() is None:
                listener.kill()
                listener.wait()
        after = read_tree(arguments.client)
        advice = [item for item in after if item["role"] == ROLE_STATIC_TEXT]
        require(len(advice) == 1, "the advice is still one static text", summary(advice))
        check(advice[0]["name"] != texts[0]["name"], "the advice's name is the new day's text",
              e2e.short(advice[0]["name"]))
        check(f"namechange\t{advice[0]['name']}" in heard, "its name change is announced with the new text",
              [e2e.short(line) for line in heard])
        check(f"liveregionchanged\t{advice[0]['name']}" in heard, "and so is the change of its live region",
              [e2e.short(line) for line in heard])

        # The About window.
        click_at(*QUESTION_BUTTON)
        about = poll(lambda: x_windows(e2e.ABOUT_TITLE, only_visible=True), lambda found: len(found) == 1)
        require(len(about) == 1, "a click on \"?\" opens the About window", about)
        def windows_named(objects, title):
            return [item for item in objects if item["depth"] == 0 and item["name"] == title]

        objects = poll(lambda: read_tree(arguments.client), lambda found: windows_named(found, e2e.ABOUT_TITLE) != [])
        start = windows_named(objects, e2e.ABOUT_TITLE)
        require(len(start) == 1, "the client reads the About window", summary(objects))
        # Its objects: those that follow it, up to the next window.
        contents = []
        for item in objects[objects.index(start[0]) + 1:]:
            if item["depth"] == 0:
                break
            contents.append(item)
        texts = [item["name"] for item in contents if item["role"] == ROLE_STATIC_TEXT]
        check(sorted(texts) == sorted(["Грядолет 2011", "1.005 (06.12.2011)"]),
              "the title and the version are static text", texts)
        links = [item for item in contents if item["role"] == ROLE_LINK]
        require(len(links) == 1 and e2e.HOST_NAME.fullmatch(links[0]["name"]),
                "the web site address is one link, named with the bare host name", summary(links))
        link = links[0]
        check(link["state"] & STATE_LINKED, "the link is in the linked state", hex(link["state"]))
        check(link["action"] != "", "the link has a default action", link["action"])

        result = subprocess.run(["wine", arguments.client, "do", str(link["index"])], capture_output=True, timeout=60)
        check(result.returncode == 0, "the link's default action is carried out", result.stdout)
        opened = e2e.opened_addresses(opened_file)
        check(len(opened) == 1 and opened[0].rstrip("/").endswith("://" + link["name"]),
              "the link's default action hands its address to the desktop's opener", opened)
        check(len(x_windows(e2e.ABOUT_TITLE, only_visible=True)) == 1, "the About window stays open")

        e2e.send_close_request(os.environ["DISPLAY"], about[0])
        poll(lambda: x_windows(e2e.ABOUT_TITLE, only_visible=True), [])
        close_and_expect_exit(program, windows[0],
                              "a close request to the calendar window ends the program with status 0")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def add_arguments(parser):
    parser.add_argument("program", help="gryadolet.exe")
    parser.add_argument("client", help="msaa_client.exe")


if __name__ == "__main__":
    sys.exit(e2e.main_under_wine(__doc__, add_arguments, run, DEADLINE_SECONDS, "gryadolet-wine-a11y-"))
