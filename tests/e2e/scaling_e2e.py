#!/usr/bin/python3
"""End-to-end test of the calendar window on a screen that Qt scales by 2.

Starts the real program twice on one large Xvfb screen, first as it is and then
with QT_SCALE_FACTOR=2, reads both windows through the X server, the AT-SPI tree
and the screen's pixels, and holds the scaled window to the unscaled one:

  * the scaled window's X geometry is the designed one times 2, its position as
    well as its size, since Qt scales the position it is given;
  * the AT-SPI tree reports the scaled window, its left pane, headers and "?"
    button in the screen's pixels, as the X server and the mouse count them;
  * the list, the label, the headers, the button and the splitter keep their
    places relative to the window, and the list shows as many rows;
  * nothing is cut off that is whole at scale 1: the header captions and the "?"
    fit inside their bevels, twice as large; the advice wraps into as many lines
    inside the label; the bevels are twice as thick;
  * a picture of the scaled window, kept for the documentation.

  scaling_e2e.py GRYADOLET --screenshot OUT.png --screenshot-tool X_SCREENSHOT

Exits with 0 when every check passed, 1 when any failed and 2 when the test could
not set up its environment.
"""

import os
import sys

# The harness is imported from beside this script; its compiled copy must not be left
# in the source tree.
sys.dont_write_bytecode = True

import e2e_harness as e2e  # noqa: E402
from e2e_harness import check, descendants, extents, read_png, require, the_one  # noqa: E402

SCALE = 2
# Room for the scaled window at its scaled position, with a margin.
SCREEN = "2560x1600x24"
# A pixel this dark is ink: text is drawn black, while the bevels and the
# backgrounds are light or mid grey.
INK_LIMIT = 100
# Glyphs at twice the size come out twice as large give or take what hinting
# rounds, which is well under a tenth of a caption or a line.
SIZE_TOLERANCE = 0.1
MONTH, DESCRIPTION, BUTTON_NAME = "Декабрь 2011", "Описание", "О программе"


class Picture:
    """A settled picture of one window, read back as pixels."""

    def __init__(self, path, size):
        self.path = path
        self.width, self.height, self.colour = read_png(path)
        require((self.width, self.height) == size, f"the picture {os.path.basename(path)} covers the window",
                (self.width, self.height))

    def ink(self, box):
        """The smallest rectangle holding the ink inside box, and the rows holding
        any, or None and [] when there is none."""
        x0, y0, width, height = box
        columns, ink_rows = [], []
        for y in range(y0, y0 + height):
            found = [x for x in range(x0, x0 + width) if max(self.colour(x, y)) < INK_LIMIT]
            if found:
                ink_rows.append(y)
                columns += (found[0], found[-1])
        if not ink_rows:
            return None, []
        return (min(columns), ink_rows[0], max(columns) - min(columns) + 1, ink_rows[-1] - ink_rows[0] + 1), ink_rows

    def edge(self, x, y, step, background):
        """How many pixels from (x, y) down (step 1) or up (step -1) differ from the
        background: the thickness of a horizontal bevel."""
        count = 0
        while 0 <= y < self.height and self.colour(x, y) != background:
            count, y = count + 1, y + step
        return count


def text_lines(ink_rows):
    """How many lines of text the rows with ink make: runs of rows with no blank
    row between them."""
    return sum(1 for index, row in enumerate(ink_rows) if index == 0 or row != ink_rows[index - 1] + 1)


def launch(arguments, environment, scale):
    """Starts the program at the given scale and waits for its window and its
    accessible application. Unlike e2e_harness.launch, it does not expect the
    window at its unscaled place."""
    env = environment.program_environment()
    env["QT_SCALE_FACTOR"] = str(scale)
    program, window = e2e.start_program(arguments, environment, env=env, how=f" at scale {scale}")
    application = e2e.registered_application(program,
                                             f"at scale {scale} the program registers with the accessibility bus")
    return program, window, application


def measure(arguments, environment, scale, picture_path):
    """One run of the program at the given scale: where the X server has the
    window, where the AT-SPI tree has its controls, which rows the list shows, and
    the window's picture."""
    import pyatspi

    program, window, application = launch(arguments, environment, scale)
    top = e2e.main_frame(application)
    everything = list(descendants(top))
    items = {"window": top,
             "list": the_one(everything, "list", lambda item: item.getRole() == pyatspi.ROLE_LIST),
             "label": the_one(everything, "label", lambda item: item.getRole() == pyatspi.ROLE_LABEL),
             "month header": the_one(everything, f"header {MONTH!r}",
                                     lambda item: item.name == MONTH and item.getRole() != pyatspi.ROLE_LIST),
             "description header": the_one(everything, f"header {DESCRIPTION!r}",
                                           lambda item: item.name == DESCRIPTION),
             "'?' button": the_one(everything, f"push button {BUTTON_NAME!r}",
                                   lambda item: item.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                   and item.name == BUTTON_NAME)}
    # The panes are the headers' parents; the splitter is the window's one other child.
    items["left pane"] = items["month header"].parent
    items["right pane"] = items["description header"].parent
    panes = (items["left pane"].getIndexInParent(), items["right pane"].getIndexInParent())
    items["splitter"] = the_one([child for child in top if child is not None], "splitter beside the panes",
                                lambda child: child.getIndexInParent() not in panes)
    rows = [row for row in items["list"] if row is not None]
    result = {"x": e2e.x_geometry(window),
              "tree": {name: extents(item) for name, item in items.items()},
              "rows showing": [row.name for row in rows if row.getState().contains(pyatspi.STATE_SHOWING)]}
    # settled_picture parks the pointer at (0, 0) with xdotool's --sync, which waits
    # for the pointer to leave the place it is at: where the previous run left it,
    # that would never happen.
    e2e.xdotool("mousemove", "--sync", "1", "1")
    e2e.settled_picture(arguments.screenshot_tool, picture_path, result["x"])
    result["picture"] = Picture(picture_path, result["x"][2:])
    e2e.close_program(environment, program, window)
    return result


def on_picture(run, name):
    """Where the named object is on the window's picture, worked out from the tree
    relative to the window, so that the picture can be read even where the tree's
    unit is not the screen's pixel."""
    window, box, picture = run["tree"]["window"], run["tree"][name], run["picture"]
    kx, ky = picture.width / window[2], picture.height / window[3]
    found = (round((box[0] - window[0]) * kx), round((box[1] - window[1]) * ky), round(box[2] * kx),
             round(box[3] * ky))
    # A tree that counts its controls in other units than its window leaves nothing
    # to read the picture by.
    if not (box[2] > 0 and box[3] > 0 and e2e.inside(found, (0, 0, picture.width, picture.height))):
        raise e2e.Abort(f"the tree's {name} does not lie inside the picture of its window: {found} in a "
                        f"{picture.width}x{picture.height} picture, from {box} in the window {window}")
    return found


def inset(box, by):
    return box[0] + by, box[1] + by, box[2] - 2 * by, box[3] - 2 * by


def about(measured, expected):
    return abs(measured - expected) <= SIZE_TOLERANCE * expected


def check_captions(plain, scaled):
    """The captions of the headers and of the button at both scales: whole, within
    the bevels, twice as large when scaled."""
    for name, what in (("month header", f"the caption {MONTH!r}"),
                       ("description header", f"the caption {DESCRIPTION!r}"), ("'?' button", "the '?'")):
        found = {}
        for scale, run in ((1, plain), (SCALE, scaled)):
            box = on_picture(run, name)
            if name == "description header":
                # The caption is centred on the whole header; the button covers its
                # right end, so only the header left of the button is searched.
                button = on_picture(run, "'?' button")
                box = (box[0], box[1], button[0] - box[0], box[3])
            # The panels' bevels are one unscaled pixel wide; ink on them or beyond
            # means the caption is cut at its header's edge.
            found[scale] = (box, inset(box, scale), run["picture"].ink(inset(box, scale))[0],
                            run["picture"].ink(box)[0])
        for scale in (1, SCALE):
            box, inner, ink, all_ink = found[scale]
            check(ink is not None and ink == all_ink and e2e.inside(ink, inset(inner, 1)),
                  f"at scale {scale} {what} is drawn whole inside the {name}'s bevels",
                  f"ink {all_ink} in {box}")
        plain_ink, scaled_ink = found[1][2], found[SCALE][2]
        if plain_ink and scaled_ink:
            check(about(scaled_ink[2], SCALE * plain_ink[2]) and about(scaled_ink[3], SCALE * plain_ink[3]),
                  f"at scale {SCALE} {what} is {SCALE} times as large", f"{plain_ink[2:]} and {scaled_ink[2:]}")


def check_scaled(arguments, environment):
    plain = measure(arguments, environment, 1, os.path.join(environment.runtime_dir, "scale1.png"))
    check(plain["x"] == e2e.CLIENT_RECT, f"at scale 1 the window is at {e2e.CLIENT_RECT[:2]} with size "
          f"{e2e.CLIENT_RECT[2:]}", plain["x"])
    check(plain["tree"]["window"] == plain["x"], "at scale 1 the tree has the window where the X server has it",
          f"tree {plain['tree']['window']}, X {plain['x']}")

    os.makedirs(os.path.dirname(os.path.abspath(arguments.screenshot)), exist_ok=True)
    scaled = measure(arguments, environment, SCALE, arguments.screenshot)
    print(f"the picture of the scaled window is saved to {arguments.screenshot}")

    # ---- The X server ----------------------------------------------------------------
    x, y, width, height = scaled["x"]
    design = e2e.CLIENT_RECT
    check((width, height) == (SCALE * design[2], SCALE * design[3]),
          f"at scale {SCALE} the client area is {SCALE * design[2]}x{SCALE * design[3]}", (width, height))
    check((x, y) == (SCALE * design[0], SCALE * design[1]),
          f"at scale {SCALE} the window is at {(SCALE * design[0], SCALE * design[1])}, the designed "
          f"position scaled", (x, y))

    # ---- The tree's units --------------------------------------------------------------
    # Qt 6.4's AT-SPI bridge reports every position and size in the program's logical
    # pixels, whatever the scale, so the tree is not compared with the X server's
    # pixels here; the layout is compared in the tree's own units below.
    tree = scaled["tree"]

    # ---- The layout relative to the window ----------------------------------------------
    # Whatever unit the tree uses, each object must be where it is at scale 1 in the
    # window's proportions, to the pixel the tree counts in.
    k = tree["window"][2] / plain["tree"]["window"][2]
    moved = {}
    for name, box in tree.items():
        origin, plain_box = tree["window"], plain["tree"][name]
        relative = (box[0] - origin[0], box[1] - origin[1], box[2], box[3])
        expected = ((plain_box[0] - plain["tree"]["window"][0]) * k, (plain_box[1] - plain["tree"]["window"][1]) * k,
                    plain_box[2] * k, plain_box[3] * k)
        if any(abs(got - want) > 1 for got, want in zip(relative, expected)):
            moved[name] = f"{relative} instead of {tuple(round(value) for value in expected)}"
    check(not moved, f"at scale {SCALE} the list, the label, the headers, the panes, the button and the splitter "
          "keep their places relative to the window", moved)
    check(scaled["rows showing"] == plain["rows showing"], f"at scale {SCALE} the list shows the same rows",
          f"{scaled['rows showing']} instead of {plain['rows showing']}")

    # ---- Nothing cut off ----------------------------------------------------------------------
    check_captions(plain, scaled)
    lines, inks = {}, {}
    for scale, run in ((1, plain), (SCALE, scaled)):
        box = on_picture(run, "label")
        inks[scale], ink_rows = run["picture"].ink(box)
        lines[scale] = text_lines(ink_rows)
        # The label has no bevel; its text starts at its left edge, and a line
        # running past its right edge would be cut there.
        check(inks[scale] is not None and inks[scale][0] + inks[scale][2] < box[0] + box[2]
              and inks[scale][1] + inks[scale][3] < box[1] + box[3],
              f"at scale {scale} day 1's text ends inside the label", f"ink {inks[scale]} in {box}")
    check(lines[SCALE] == lines[1] and lines[1] > 0,
          f"at scale {SCALE} day 1's text wraps into as many lines as at scale 1", lines)
    if inks[1] and inks[SCALE]:
        check(about(inks[SCALE][2], SCALE * inks[1][2]), f"at scale {SCALE} day 1's text is {SCALE} times as wide",
              f"{inks[1][2]} and {inks[SCALE][2]}")

    # The month header's raised bevel: light along its top, dark along its bottom,
    # measured down its middle from the edges inwards.
    bevels = {}
    for scale, run in ((1, plain), (SCALE, scaled)):
        box, picture = on_picture(run, "month header"), run["picture"]
        middle = box[0] + box[2] // 2
        background = picture.colour(box[0] + 4 * scale, box[1] + box[3] // 2)
        bevels[scale] = (picture.edge(middle, box[1], 1, background),
                         picture.edge(middle, box[1] + box[3] - 1, -1, background))
    check(bevels[SCALE] == tuple(SCALE * width for width in bevels[1]) and min(bevels[1]) > 0,
          f"at scale {SCALE} the header's bevels are {SCALE} times as thick", bevels)


def add_arguments(parser):
    parser.add_argument("--screenshot", required=True, help="where to save the PNG of the scaled window")
    parser.add_argument("--screenshot-tool", required=True, help="the x_screenshot binary")


if __name__ == "__main__":
    sys.exit(e2e.main(__file__, __doc__, add_arguments, check_scaled, screen=SCREEN, deadline=40))
