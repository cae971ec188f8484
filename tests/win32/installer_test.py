#!/usr/bin/env python3
"""The Windows installer under Wine: the real package installed and removed with
msiexec, as a user would, and the installed program started from its Start-menu
shortcut.

Run it inside tests/win32/under_wine.sh, which provides the display and the Wine
prefix (CTest does):

    under_wine.sh <prefix> installer_test.py --msi <package> --program <gryadolet.exe>
        --icon <mainicon.ico> --version <version> --probe <exit_code_probe.exe>
        --build-msi <command that builds a package>...

It checks:
  * the package installs for the user alone and asks for no elevation;
  * `msiexec /i <package> /qn` puts the program file, byte for byte, into the user's
    programs folder, a shortcut "Грядолет" into the user's Start menu that starts it
    there with the program's icon, and an entry into the installed programs with the
    name, the maker, the version and the icon, registered for the user alone;
  * the installed program, started through its shortcut, shows the calendar window
    with the day's text, and a close request ends it with status 0; this is skipped,
    and says so, where the machine cannot run a program of its kind (a 32-bit one
    needs 32-bit x86 code to run, and a 32-bit Wine): the probe, built with the same
    compiler, tells;
  * `msiexec /x <package> /qn` leaves no file, folder, shortcut, registry key, entry or
    product registration of the program behind;
  * a newer version installs over the installed one in place (one entry, the new
    version), an older one then refuses to install over it, and the newer one
    uninstalls to nothing as well.
"""

import argparse
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
sys.dont_write_bytecode = True
import e2e_harness as e2e  # noqa: E402
from e2e_harness import (LABEL_RECT, Abort, Screen, check, close_and_expect_exit, poll, require,  # noqa: E402
                         x_windows, xdotool)

PRODUCT = "Грядолет"
MAKER = "Грядолет developers"
SHORTCUT = PRODUCT + ".lnk"
# Wine starts in a second once its prefix exists; msiexec and a first start can take
# longer on a loaded machine.
START_SECONDS = 60
# The limit on the whole run, which installs and removes the package three times; it
# leaves room for a slow, loaded machine within CTest's limit on a test under Wine.
DEADLINE_SECONDS = 270
UNINSTALL_KEYS = (
    r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall",
    r"HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall",
    r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall",
)
# Where Windows Installer registers the products installed for the user alone.
USER_PRODUCTS = r"HKCU\Software\Microsoft\Installer\Products"
# The registry key that holds the installer's own records of the installed parts.
OWN_KEY = r"HKCU\Software\Gryadolet"
# Folders whose contents are no one's record of the program: Wine's and the user's
# temporary files.
SCRATCH_FOLDERS = re.compile(r"^(windows/temp|users/[^/]+/temp)(/|$)", re.IGNORECASE)
# Windows Installer's own cache folders. It makes them at its first installation in a new
# prefix and keeps them, empty, as every Windows has them; anything left inside them is
# still the program's and still counts.
INSTALLER_FOLDERS = re.compile(r"^(windows/installer|users/[^/]+/appdata/roaming/microsoft/installer)/$",
                               re.IGNORECASE)


def wine(*arguments, timeout=START_SECONDS * 2):
    """Runs a Windows program and returns its status and output once it has ended.

    The output goes through files, not pipes: the first Wine program starts Wine's
    background services, which inherit its standard output and keep a pipe open for as
    long as they run, long after the program itself has ended."""
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
        status = subprocess.run(["wine", *arguments], stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                timeout=timeout).returncode
        stdout.seek(0)
        stderr.seek(0)
        return subprocess.CompletedProcess(arguments, status, stdout.read(), stderr.read())


def wine_text(*arguments):
    return wine(*arguments).stdout.decode("utf-8", "replace").strip()


def unix_path(windows_path):
    return Path(wine("winepath.exe", "-u", windows_path).stdout.decode("utf-8").strip())


def msiexec(*arguments):
    """Runs msiexec quietly and returns its exit status (0 is success)."""
    return wine("msiexec", *arguments, "/qn").returncode


def drive_c_contents():
    """Every file and folder on Wine's drive C, but for the temporary ones."""
    root = Path(os.environ["WINEPREFIX"]) / "drive_c"
    contents = set()
    for path in root.rglob("*"):
        relative = path.relative_to(root).as_posix()
        if not SCRATCH_FOLDERS.match(relative):
            contents.add(relative + ("/" if path.is_dir() else ""))
    return contents


def registry_export(key, scratch):
    """The values of a registry key and its subkeys, as {subkey: {name: value}};
    empty when the key does not exist. Strings and numbers only: they are all this
    test reads."""
    target = Path(scratch) / "export.reg"
    target.unlink(missing_ok=True)
    # Wine's drive Z is the root of the Linux file system.
    if wine("reg", "export", key, "Z:" + str(target).replace("/", "\\"), "/y").returncode != 0:
        return {}
    text = target.read_bytes().decode("utf-16")
    sections, current = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif current is not None:
            match = re.match(r'^"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"$', line)
            number = re.match(r'^"((?:[^"\\]|\\.)*)"=dword:([0-9a-fA-F]{8})$', line)
            unescape = lambda s: re.sub(r"\\(.)", r"\1", s)  # noqa: E731
            if match:
                current[unescape(match.group(1))] = unescape(match.group(2))
            elif number:
                current[unescape(number.group(1))] = int(number.group(2), 16)
    return sections


def installed_entries(scratch):
    """The entries of installed programs named Грядолет, in any registry view."""
    entries = {}
    for key in UNINSTALL_KEYS:
        for section, values in registry_export(key, scratch).items():
            if values.get("DisplayName") == PRODUCT:
                entries[section.rsplit("\\", 1)[-1]] = values
    return entries


def read_shortcut(path):
    """The target, working folder and icon of a shell link (.lnk) file."""
    data = path.read_bytes()
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise Abort(f"{path} is no shell link")
    flags, = struct.unpack_from("<I", data, 20)
    icon_index, = struct.unpack_from("<i", data, 56)
    offset = 76
    if flags & 0x01:  # the target as an item ID list
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    target = None
    if flags & 0x02:  # the target as a path on a volume
        size, header_size, info_flags = struct.unpack_from("<III", data, offset)
        base_offset, = struct.unpack_from("<I", data, offset + 16)
        suffix_offset, = struct.unpack_from("<I", data, offset + 24)
        if info_flags & 0x01:
            def ansi(at):
                end = data.index(b"\0", offset + at)
                return data[offset + at:end].decode("cp1251")
            target = ansi(base_offset) + ansi(suffix_offset)
        if header_size >= 0x24:
            unicode_base, = struct.unpack_from("<I", data, offset + 28)
            end = offset + unicode_base
            while data[end:end + 2] != b"\0\0":
                end += 2
            target = data[offset + unicode_base:end].decode("utf-16-le")
        offset += size
    strings = {}
    for flag, name in ((0x04, "description"), (0x08, "relative path"), (0x10, "working folder"),
                       (0x20, "arguments"), (0x40, "icon")):
        if flags & flag:
            count, = struct.unpack_from("<H", data, offset)
            offset += 2
            if flags & 0x80:
                text = data[offset:offset + 2 * count].decode("utf-16-le")
                offset += 2 * count
            else:
                text = data[offset:offset + count].decode("cp1251")
                offset += count
            # Some writers count the terminating null in.
            strings[name] = text.rstrip("\0")
    return target, strings.get("working folder"), strings.get("icon"), icon_index


def program_kind(path):
    """The processor a Windows program file is made for, from its PE header."""
    data = Path(path).read_bytes()
    header, = struct.unpack_from("<I", data, 0x3C)
    machine, = struct.unpack_from("<H", data, header + 4)
    return {0x14C: "32-bit x86", 0x8664: "64-bit x86"}.get(machine, f"machine {machine:#x}")


def program_runs_here(probe):
    """Whether Wine runs a program of the installed program's kind here, and why not."""
    result = wine(probe, timeout=START_SECONDS)
    if result.returncode == 42:
        return True, ""
    output = (result.stdout + result.stderr).decode("utf-8", "replace").strip().splitlines()
    return False, f"exit status {result.returncode}" + (f", {output[-1]}" if output else "")


def next_version(version):
    """The version after this one, the last number counted up in the same width."""
    head, last = re.match(r"^(.*?)(\d+)$", version).groups()
    return head + str(int(last) + 1).zfill(len(last))


def check_installed(arguments, scratch, version, paths):
    entries = installed_entries(scratch)
    require(len(entries) == 1, f"one entry named {PRODUCT} among the installed programs", list(entries))
    code, entry = next(iter(entries.items()))
    check(entry.get("DisplayVersion") == version, f"the entry shows the version {version}",
          entry.get("DisplayVersion"))
    check(entry.get("Publisher") == MAKER, "the entry shows the maker", entry.get("Publisher"))
    check(code in wine_text("uninstaller", "--list"), "Wine's list of installed programs holds the entry", code)
    # The product as Windows Installer registered it: for this user alone (assignment 0,
    # not 1 for the machine), with the icon that "Apps and features" shows.
    products = [values for values in registry_export(USER_PRODUCTS, scratch).values()
                if values.get("ProductName") == PRODUCT]
    check(len(products) == 1 and products[0].get("Assignment") == 0,
          "the product is registered for the user alone", products)
    product_icon = unix_path(products[0]["ProductIcon"]) if products and "ProductIcon" in products[0] else None
    check(product_icon is not None and product_icon.is_file()
          and product_icon.read_bytes() == Path(arguments.icon).read_bytes(),
          "the installed programs show the program's icon", product_icon)

    require(paths["program"].is_file(), "the program is installed in the user's programs folder",
            paths["program"])
    check(paths["program"].read_bytes() == Path(arguments.program).read_bytes(),
          "the installed program is the built one, byte for byte")
    require(paths["shortcut"].is_file(), f"the Start menu holds the shortcut \"{PRODUCT}\"", paths["shortcut"])
    target, folder, icon, icon_index = read_shortcut(paths["shortcut"])
    check(target is not None and target.lower() == paths["program_windows"].lower(),
          "the shortcut starts the installed program", target)
    check(folder is not None and folder.rstrip("\\").lower() == paths["folder_windows"].lower(),
          "the shortcut starts it in its own folder", folder)
    icon_file = unix_path(icon) if icon else None
    check(icon_file is not None and icon_file.is_file() and icon_index == 0
          and icon_file.read_bytes() == Path(arguments.icon).read_bytes(),
          "the shortcut shows the program's icon", (icon, icon_index))
    return code


def check_start(paths):
    """Starts the installed program through its shortcut and checks its window."""
    program = subprocess.Popen(["wine", "start", "/wait", "/unix", str(paths["shortcut"])],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        windows = poll(lambda: x_windows(e2e.TITLE, only_visible=True), lambda found: len(found) == 1,
                       timeout=START_SECONDS)
        require(len(windows) == 1, "the shortcut starts the program, which shows the calendar window", windows)
        window = windows[0]
        pid = xdotool("getwindowpid", str(window)).strip()
        command_line = Path(f"/proc/{pid}/cmdline").read_bytes().decode("utf-8", "replace").replace("\0", " ")
        check(paths["program_windows"].lower() in command_line.lower(),
              "the calendar window belongs to the installed program", command_line)
        # The day's text: the first line of the right-hand pane is drawn, not blank.
        text_seen = poll(lambda: distinct_colours(LABEL_RECT), lambda count: count > 1)
        check(text_seen > 1, "the calendar window shows the day's text", text_seen)
        close_and_expect_exit(program, window, "a close request ends the installed program with status 0",
                              timeout=START_SECONDS)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        # The program runs in a Wine process of its own, not in the one of `start`.
        for pid in running_programs(paths["program_windows"]):
            os.kill(pid, signal.SIGKILL)


def running_programs(windows_path):
    """The processes of Windows programs started from this path."""
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                command_line = (entry / "cmdline").read_bytes().decode("utf-8", "replace")
            except OSError:
                continue
            if windows_path.lower() in command_line.lower():
                found.append(int(entry.name))
    return found


def distinct_colours(rect):
    """How many colours a region of the screen shows."""
    return len(set(zip(*[iter(Screen().region(rect))] * 3)))


def remove_every_version(scratch):
    for code in installed_entries(scratch):
        msiexec("/x", code)


def check_nothing_left(scratch, before, what):
    left = sorted(path for path in drive_c_contents() - before if not INSTALLER_FOLDERS.match(path))
    check(left == [], f"{what} leaves no file or folder behind", left)
    check(installed_entries(scratch) == {}, f"{what} leaves no entry among the installed programs")
    check(registry_export(OWN_KEY, scratch) == {}, f"{what} leaves no registry key of the program", OWN_KEY)
    left = [values.get("ProductName") for values in registry_export(USER_PRODUCTS, scratch).values()
            if values.get("ProductName") == PRODUCT]
    check(left == [], f"{what} leaves no product registration behind", left)


def check_package(arguments, scratch):
    summary = subprocess.run(["msiinfo", "suminfo", arguments.msi], capture_output=True, text=True).stdout
    word_count = re.search(r"^Source: (\d+)", summary, re.MULTILINE)
    # Bit 3 of the word count: the package needs no elevated privileges.
    check(word_count is not None and int(word_count.group(1)) & 8,
          "the package asks for no elevation", word_count and word_count.group(0))
    properties = subprocess.run(["msiinfo", "export", arguments.msi, "Property"], capture_output=True,
                                text=True).stdout
    check(not re.search(r"^ALLUSERS\t", properties, re.MULTILINE), "the package installs for the user alone")

    local = wine_text("cmd", "/c", "echo %LOCALAPPDATA%")
    roaming = wine_text("cmd", "/c", "echo %APPDATA%")
    folder = local + r"\Programs\Gryadolet"
    paths = {
        "folder_windows": folder,
        "program_windows": folder + r"\gryadolet.exe",
        "program": unix_path(folder + r"\gryadolet.exe"),
        "shortcut": unix_path(roaming + r"\Microsoft\Windows\Start Menu\Programs") / SHORTCUT,
    }
    # A run that stopped half-way may have left a version of the program installed, or
    # its file, when the program was still running while it was uninstalled.
    remove_every_version(scratch)
    for leftover in (paths["program"], paths["shortcut"]):
        if leftover.exists():
            print(f"removing {leftover}, left by an earlier run")
            leftover.unlink()
    if paths["program"].parent.is_dir():
        paths["program"].parent.rmdir()
    before = drive_c_contents()
    require(installed_entries(scratch) == {} and not paths["program"].exists(),
            "nothing of the program is installed before the test")

    require(msiexec("/i", arguments.msi) == 0, "msiexec /i installs the package")
    check_installed(arguments, scratch, arguments.version, paths)
    # What the uninstall checks compare: the listing of drive C must see what was added.
    drive_c = Path(os.environ["WINEPREFIX"]) / "drive_c"
    added = drive_c_contents() - before
    check({paths["program"].resolve().relative_to(drive_c.resolve()).as_posix(),
           paths["shortcut"].resolve().relative_to(drive_c.resolve()).as_posix()} <= added,
          "the listing of drive C shows the installed program and shortcut", sorted(added))

    kind = program_kind(arguments.program)
    check(program_kind(arguments.probe) == kind, "the probe is a program of the installed program's kind",
          program_kind(arguments.probe))
    runs, why_not = program_runs_here(arguments.probe)
    if runs:
        print(f"the installed program ({kind}) can run here: {Path(arguments.probe).name}, of the same kind, ran")
        check_start(paths)
    else:
        print(f"SKIPPED: starting the installed program ({kind}): a program of its kind cannot run here "
              f"({Path(arguments.probe).name}: {why_not}). A 32-bit program needs a kernel that runs "
              "32-bit x86 code and a 32-bit Wine (wine32:i386).")

    require(msiexec("/x", arguments.msi) == 0, "msiexec /x uninstalls the package")
    check_nothing_left(scratch, before, "uninstalling")

    # A newer version over the installed one, then the older one over the newer.
    newer_version = next_version(arguments.version)
    newer = str(Path(scratch) / f"gryadolet-{newer_version}.msi")
    subprocess.run(arguments.build_msi + ["--version", newer_version, "--output", newer], check=True)
    require(msiexec("/i", arguments.msi) == 0, "the package installs again")
    old_code = check_installed(arguments, scratch, arguments.version, paths)
    require(msiexec("/i", newer) == 0, f"the package of version {newer_version} installs over it")
    new_code = check_installed(arguments, scratch, newer_version, paths)
    check(new_code != old_code, "the newer version replaced the older one's entry", (old_code, new_code))
    check(msiexec("/i", arguments.msi) != 0, "the older version refuses to install over the newer one")
    check_installed(arguments, scratch, newer_version, paths)
    require(msiexec("/x", newer) == 0, f"msiexec /x uninstalls version {newer_version}")
    check_nothing_left(scratch, before, "uninstalling after an upgrade")


def run(arguments, scratch):
    # Wine would also put the shortcut into the Linux desktop's menu of the person
    # running the test; the test looks at the Windows side only.
    os.environ["WINEDLLOVERRIDES"] = os.environ.get("WINEDLLOVERRIDES", "") + ";winemenubuilder.exe=d"
    try:
        check_package(arguments, scratch)
    finally:
        # Whatever happened, the prefix is left without the program.
        remove_every_version(scratch)


def add_arguments(parser):
    parser.add_argument("--msi", required=True, help="the package")
    parser.add_argument("--program", required=True, help="the gryadolet.exe the package holds")
    parser.add_argument("--icon", required=True, help="the program's icon file")
    parser.add_argument("--version", required=True, help="the package's version")
    parser.add_argument("--probe", required=True, help="a program of the same kind that ends with status 42")
    parser.add_argument("--build-msi", required=True, nargs=argparse.REMAINDER,
                        help="the command that builds a package, given --version and --output")


if __name__ == "__main__":
    sys.exit(e2e.main_under_wine(__doc__, add_arguments, run, DEADLINE_SECONDS, "gryadolet-installer-"))
