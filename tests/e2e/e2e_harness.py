"""What the end-to-end tests beside calendar_e2e.py share with it and with each
other: a run under a session bus of its own, an X server of a chosen size with the
accessibility bus, a deadline, and the summary of the checks.

The checks themselves, the program's start and the X and AT-SPI helpers come from
calendar_e2e.py, so that every end-to-end test drives the program the same way.
"""

import argparse
import os
import signal
import sys
import threading
import time
import traceback

import calendar_e2e as e2e
from calendar_e2e import Abort, SetupError


class Environment(e2e.Environment):
    """The calendar test's environment on a screen of the given size."""

    def __init__(self, runtime_dir, screen):
        super().__init__(runtime_dir, screen)
        # The caller's desktop may scale its Qt programs, the screenshot tool among
        # them; these runs choose the program's scale themselves.
        for name in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                     "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_USE_PHYSICAL_DPI"):
            os.environ.pop(name, None)


def main(script, description, add_arguments, run, screen, deadline):
    """Parses the command line, and runs run(arguments, environment) with the X
    server and the accessibility bus up, within deadline seconds. Exits with 0 when
    every check passed, 1 when any failed and 2 when the environment could not be
    set up."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", help="the gryadolet binary")
    add_arguments(parser)
    arguments = parser.parse_args()
    # CTest reads the output through a pipe; a run that hangs must still show how
    # far it came.
    sys.stdout.reconfigure(line_buffering=True)
    # Neither this script nor the program may reach the accessibility bus of the
    # desktop the test was started from.
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))  # so that the cleanup still runs
    if not os.environ.get(e2e.SESSION_MARK):
        return e2e.run_in_private_session(script, deadline + 15)

    started = time.monotonic()
    environment = Environment(os.environ.pop(e2e.SESSION_MARK), screen)

    def out_of_time():
        # A call into the accessibility bus may block where no signal reaches
        # Python; killing what the run started makes every such call fail.
        print(f"FAILED: the test ran out of its {deadline} s; killing what it started")
        environment.kill_all()
        time.sleep(5)
        os._exit(1)

    watchdog = threading.Timer(deadline, out_of_time)
    watchdog.daemon = True
    watchdog.start()
    try:
        environment.start_x_server()
        environment.start_accessibility_bus()
        run(arguments, environment)
    except SetupError as error:
        print(f"SETUP FAILED: {error}")
        return 2
    except Abort as error:
        if not error.recorded:
            e2e.failures.append(str(error))
            print(f"FAILED: {error}")
        print("the remaining checks were skipped")
    except Exception:
        # The program vanishing in the middle of a check shows up as an error of
        # the accessibility library rather than as a failed check.
        traceback.print_exc(file=sys.stdout)
        e2e.failures.append("the test stopped on an unexpected error (see above)")
    finally:
        watchdog.cancel()
        environment.stop()
    print(f"finished in {time.monotonic() - started:.1f} s")
    return e2e.report()
