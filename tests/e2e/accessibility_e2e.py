#!/usr/bin/python3
"""End-to-end test of what assistive tools learn about the program.

Runs the real program on its own Xvfb display with its own session and
accessibility buses and reads both windows as a screen reader does, through the
AT-SPI tree alone, while the input comes from the real X mouse:

  * the calendar window, a frame with its caption, as soon as the program is up;
  * the day list with its rows 1 to 31, and which of them is selected after a
    click on row 3, both from the rows' states and from the list's table;
  * the advice label with the whole of the selected day's text;
  * the captions of the two headers, the day list named by its header, and the "?"
    button under the name that says what it does;
  * the About window after a click on that button: a frame with its caption, its
    labels, the change history as an editable text of six lines, the OK button,
    and the web site as a link whose name is the bare host name;
  * a click on OK, which closes the About window, and a close request like a
    window manager's, after which the program ends with exit status 0.

  accessibility_e2e.py GRYADOLET --days forms/day_texts.h

Exits with 0 when every check passed, 1 when any failed and 2 when the test could
not set up its environment.
"""

import sys

# The harness is imported from beside this script; its compiled copy must not be left
# in the source tree.
sys.dont_write_bytecode = True

import e2e_harness as e2e  # noqa: E402
from e2e_harness import check, click, descendants, extents, fresh, poll, require, short, the_one  # noqa: E402

# The memo holds the change history line by line, the continuation lines indented
# with spaces, exactly as the About window's description gives them.
MEMO_LINES = (
    "1.003 (16.02.2011) - Исправлены небольшие ошибки",
    "1.002 (15.02.2011) - Исправлена ошибка с повторным ",
    "                                   выводом первого элемента",
    "                                - Оптимизирован размер программы",
    "1.001 (03.02.2011) - Улучшен интерфейс",
    "1.000 (30.01.2011) - Первый публичный релиз",
)
HEADER_CAPTIONS = ("Декабрь 2011", "Описание")
BUTTON_NAME = "О программе"
# The day selected with the mouse; any row but the first, which has the keyboard
# focus from the start, tells a real selection from a default one.
CHOSEN_DAY = 3


def names_and_roles(items):
    return [(item.getRoleName(), short(item.name)) for item in items]


def check_tree(arguments, environment):
    import pyatspi

    days = e2e.read_day_texts(arguments.days)

    program, window, _, application = e2e.launch(arguments, environment)

    def showing_abouts():
        return [child for child in fresh(application) if child is not None and child.name == e2e.ABOUT_TITLE
                and fresh(child).getState().contains(pyatspi.STATE_SHOWING)]

    # ---- The calendar window ----------------------------------------------------------
    # Asked for at once: a screen reader announces the window as it appears.
    top = e2e.main_frame(application)
    check(top.getState().contains(pyatspi.STATE_SHOWING), "the calendar frame is showing",
          [pyatspi.stateToString(state) for state in top.getState().getStates()])
    check(showing_abouts() == [], "no About window is showing before '?' is clicked",
          names_and_roles(showing_abouts()))
    everything = list(descendants(top))

    day_list = the_one(everything, "list", lambda item: item.getRole() == pyatspi.ROLE_LIST)
    rows = [row for row in day_list if row is not None]
    check([(row.getRoleName(), row.name) for row in rows] == [("list item", str(day)) for day in range(1, 32)],
          "the list holds the list items 1 to 31 in order", names_and_roles(rows))
    require(len(rows) == 31, "the list has 31 rows", len(rows))

    def selected_rows():
        return [row.name for row in rows if fresh(row).getState().contains(pyatspi.STATE_SELECTED)]

    def table_selection():
        # The list's own account of its selection, which a screen reader asks for
        # when it reads the list as a whole rather than row by row.
        table = fresh(day_list).queryTable()
        return [table.getAccessibleAt(index, 0).name for index in table.getSelectedRows()]

    chosen = str(CHOSEN_DAY)
    click(rows[CHOSEN_DAY - 1], f"row {chosen}", within=extents(day_list))
    seen = poll(selected_rows, [chosen])
    check(seen == [chosen], f"after a click on row {chosen} that row alone is in the selected state", seen)
    seen = poll(table_selection, [chosen])
    check(seen == [chosen], f"after a click on row {chosen} the list's table reports that row alone as selected",
          seen)

    label = the_one(everything, "label", lambda item: item.getRole() == pyatspi.ROLE_LABEL)
    expected = days[CHOSEN_DAY - 1]
    seen = poll(lambda: fresh(label).name, expected)
    check(seen == expected, f"the label's name is the whole of day {chosen}'s text ({len(expected)} characters)",
          f"{len(seen)} characters: {seen!r}")

    # The day list is named by its header; apart from it, one object carries each caption.
    check(short(day_list.name) == HEADER_CAPTIONS[0], f"the day list is named {HEADER_CAPTIONS[0]!r}",
          short(day_list.name))
    for caption in HEADER_CAPTIONS:
        found = [item for item in everything if item.name == caption and item.getRole() != pyatspi.ROLE_LIST]
        check(len(found) == 1, f"the window has one object besides the list named with the header caption {caption!r}",
              names_and_roles(found))

    button = the_one(everything, f"push button named {BUTTON_NAME!r}",
                     lambda item: item.getRole() == pyatspi.ROLE_PUSH_BUTTON and item.name == BUTTON_NAME)

    # ---- The About window -------------------------------------------------------------
    click(button, f"the push button {BUTTON_NAME!r}", within=extents(top))
    abouts = poll(showing_abouts, lambda found: len(found) == 1)
    require(len(abouts) == 1, f"a click on the button opens one window named {e2e.ABOUT_TITLE!r}",
            names_and_roles(abouts))
    about = abouts[0]
    check(about.getRole() == pyatspi.ROLE_FRAME, "the About window is exposed as a frame", about.getRoleName())
    contents = list(descendants(about))

    labels = [item.name for item in contents if item.getRole() == pyatspi.ROLE_LABEL]
    for text in e2e.ABOUT_LABELS:
        check(text in labels, f"the About window has the label {text!r}", labels)

    memo = the_one(contents, "text, the memo", lambda item: item.getRole() == pyatspi.ROLE_TEXT,
                   where="the About window")
    check(memo.getState().contains(pyatspi.STATE_EDITABLE), "the memo is an editable text",
          [pyatspi.stateToString(state) for state in memo.getState().getStates()])
    lines = memo.queryText().getText(0, -1).split("\n")
    check(lines[0] == e2e.MEMO_FIRST_LINE, f"the memo's text begins with {e2e.MEMO_FIRST_LINE!r}", lines[0])
    check(tuple(lines) == MEMO_LINES, f"the memo's text is the {len(MEMO_LINES)} lines of the change history", lines)

    ok = the_one(contents, "push button 'OK'",
                 lambda item: item.getRole() == pyatspi.ROLE_PUSH_BUTTON and item.name == "OK",
                 where="the About window")

    # The address is not clicked: that would start a browser.
    links = [item for item in contents if item.getRole() == pyatspi.ROLE_LINK]
    check(len(links) == 1 and e2e.HOST_NAME.fullmatch(links[0].name),
          "the About window has one link, named with the web site's bare host name",
          f"links {names_and_roles(links)}; whatever is named with a host name: "
          f"{names_and_roles([item for item in contents if e2e.HOST_NAME.fullmatch(item.name)])}")

    click(ok, "the About window's OK button", within=extents(about))
    seen = poll(showing_abouts, [])
    check(seen == [], "a click on OK closes the About window", names_and_roles(seen))

    # ---- Closing ------------------------------------------------------------------------
    e2e.close_program(environment, program, window)


def add_arguments(parser):
    parser.add_argument("--days", required=True, help="forms/day_texts.h, the day texts")


if __name__ == "__main__":
    sys.exit(e2e.main(__file__, __doc__, add_arguments, check_tree, screen="1280x800x24", deadline=40))
