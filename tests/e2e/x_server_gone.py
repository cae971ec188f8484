#!/usr/bin/python3
"""End-to-end test of the program's end when its X server goes away.

Starts the real program on its own Xvfb display, waits for the calendar window, and
ends the X server under it. The program must then end by itself, within 10 s, with a
failure status and a message saying that the X connection broke, instead of hanging
or claiming success.

  x_server_gone.py GRYADOLET

Exits with 0 when every check passed, 1 when any failed and 2 when the test could
not set up its environment.
"""

import os
import subprocess
import sys

# The harness is imported from beside this script; its compiled copy must not be left
# in the source tree.
sys.dont_write_bytecode = True

import e2e_harness as e2e  # noqa: E402
from e2e_harness import check, require  # noqa: E402

# How long the program may take to notice that its X server is gone.
GONE_SECONDS = 10


def check_end_without_x_server(arguments, environment):
    output_path = os.path.join(environment.runtime_dir, "output")
    with open(output_path, "w") as output:
        program, _ = e2e.start_program(arguments, environment, stdout=output, stderr=subprocess.STDOUT)
    environment.end("Xvfb")
    try:
        status = program.wait(timeout=GONE_SECONDS)
    except subprocess.TimeoutExpired:
        status = None
    require(status is not None, f"the program ends within {GONE_SECONDS} s of its X server going away",
            "still running")
    with open(output_path) as output:
        # Qt's warning about the runtime directory's permissions says nothing here.
        said = "".join(line for line in output if "XDG_RUNTIME_DIR" not in line).strip()
    print(f"exit status {status}; it said: {said}")
    check(status != 0, "the program ends with a failure status", status)
    check("x11 connection broke" in said.lower(), "the program says that the X connection broke", said)


if __name__ == "__main__":
    sys.exit(e2e.main(__file__, __doc__, lambda parser: None, check_end_without_x_server, screen="1280x800x24",
                      deadline=40))
