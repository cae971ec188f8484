#!/usr/bin/env python3
"""Checks the Windows program file without running it: its format, the DLLs it
imports and its resources.

    check_program_file.py <gryadolet.exe> --machine i386|x86-64 --objdump <objdump>
        --form TFRMMAIN=<file> --form TFRMABOUT=<file> --manifest <file>

The program must be a GUI program for the given machine, marked as aware of
terminal server sessions, that imports system DLLs only, so that it runs with
nothing beside it, and none of those it loads at their first use; its resources are the icon group
MAINICON (six 32-bit images, 256 pixels as PNG first, then 128, 64, 48, 32 and 16 as
bitmaps), the manifest as type 24 id 1 and the form descriptions as RCDATA, all
language neutral and each byte for byte the file it was made from. The manifest's
fields are checked by value as well.
"""

import argparse
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

# The checks report as the end-to-end tests' do.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
sys.dont_write_bytecode = True
from e2e_harness import check, report  # noqa: E402

# What Windows itself provides; anything else would have to lie beside the program.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "comctl32.dll", "ole32.dll",
               "msvcrt.dll", "advapi32.dll", "oleacc.dll", "oleaut32.dll"}
# What the program loads only where an assistive tool asks it for an object, or where it
# opens the web site.
LOADED_AT_FIRST_USE = {"ole32.dll", "oleaut32.dll", "oleacc.dll", "shell32.dll", "shcore.dll"}
ICON_SIZES = [256, 128, 64, 48, 32, 16]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
TRUST = "{urn:schemas-microsoft-com:asm.v3}"
# The identity Windows publishes for the common controls in version 6, which draw
# the standard controls in the current visual style.
COMMON_CONTROLS = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                   "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}


def check_manifest(data):
    """The application manifest's fields by value, as Windows reads them."""
    check(data.startswith(b"<?xml") and b'encoding="UTF-8"' in data.split(b"?>", 1)[0]
          and b'standalone="yes"' in data.split(b"?>", 1)[0],
          "the manifest is a standalone UTF-8 XML document", data[:80])
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        check(False, "the manifest is well-formed XML", error)
        return
    check(root.tag == ASSEMBLY + "assembly" and root.get("manifestVersion") == "1.0",
          "its root is an assembly, manifest version 1.0, in the assembly namespace", (root.tag, root.attrib))
    identities = root.findall(ASSEMBLY + "assemblyIdentity")
    check(len(identities) == 1 and identities[0].attrib == {
        "version": "1.0.0.0", "processorArchitecture": "*", "name": "CompanyName.ProductName.YourApp", "type": "win32"},
        "the program's own assembly identity", [identity.attrib for identity in identities])
    descriptions = [element.text for element in root.findall(ASSEMBLY + "description")]
    check(descriptions == ["Your application description here."], "the description", descriptions)
    dependencies = [identity.attrib for identity in
                    root.findall(f"{ASSEMBLY}dependency/{ASSEMBLY}dependentAssembly/{ASSEMBLY}assemblyIdentity")]
    check(dependencies == [COMMON_CONTROLS] and len(root.findall(ASSEMBLY + "dependency")) == 1,
          "one dependency: the common controls, version 6, with their public key token", dependencies)
    levels = [level.attrib for level in root.findall(
        f"{TRUST}trustInfo/{TRUST}security/{TRUST}requestedPrivileges/{TRUST}requestedExecutionLevel")]
    check(levels == [{"level": "asInvoker", "uiAccess": "false"}],
          "the program asks for no elevation and no access to other programs' windows: asInvoker, uiAccess false",
          levels)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout


def resource(program, kind, name):
    """The bytes of one resource, extracted by wrestool."""
    return run("wrestool", "-x", f"--type={kind}", f"--name={name}", "--raw", program)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--machine", required=True, choices=["i386", "x86-64"])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--form", action="append", default=[], help="NAME=file")
    parser.add_argument("--manifest", required=True)
    arguments = parser.parse_args()
    program = arguments.program

    described = run("file", "-b", program).decode()
    expected = "PE32 executable (GUI) Intel 80386" if arguments.machine == "i386" else "PE32+ executable (GUI) x86-64"
    check(described.startswith(expected), f"the program is a {expected}", described.strip())

    headers = run(arguments.objdump, "-p", program).decode(errors="replace")
    flags = re.search(r"DllCharacteristics\s+([0-9a-fA-F]+)", headers)
    check(flags is not None and int(flags.group(1), 16) & 0x8000 != 0,
          "the program is marked as aware of terminal server sessions", flags and flags.group(1))
    imported = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    check(bool(imported) and imported <= SYSTEM_DLLS, "the program imports system DLLs only",
          sorted(imported - SYSTEM_DLLS) or sorted(imported))
    check({"user32.dll", "comctl32.dll"} <= imported,
          "it imports the window and common-control functions it uses", sorted(imported))
    check(not imported & LOADED_AT_FIRST_USE,
          "it does not import the libraries it loads at their first use: "
          "those of accessibility, COM and the shell, which would load at every start",
          sorted(imported & LOADED_AT_FIRST_USE))

    listing = run("wrestool", "-l", program).decode()
    entries = re.findall(r"--type=(\S+) --name=(\S+) --language=(\S+)", listing)
    check(entries != [] and all(language == "0" for _, _, language in entries),
          "every resource is language neutral", entries)
    names = {(kind, name.strip("'")) for kind, name, _ in entries}
    for kind, name, what in [("14", "MAINICON", "the icon group MAINICON"), ("24", "1", "the manifest, type 24 id 1"),
                             ("10", "TFRMMAIN", "RCDATA TFRMMAIN"), ("10", "TFRMABOUT", "RCDATA TFRMABOUT")]:
        check((kind, name) in names, f"the program carries {what}", sorted(names))

    group = resource(program, 14, "MAINICON")
    reserved, kind, count = struct.unpack_from("<HHH", group)
    check(reserved == 0 and kind == 1 and count == 6, "MAINICON is an icon group of six images", (kind, count))
    sizes = []
    for index in range(count):
        width, height, _, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        width, height = width or 256, height or 256
        sizes.append(width)
        image = resource(program, 3, icon_id)
        check(icon_id == index + 1, f"image {index + 1} of the group has id {index + 1}", icon_id)
        check(width == height and bits == 32 and len(image) == size,
              f"image {index + 1} is square, 32 bits per pixel, and as large as the group says",
              (width, height, bits, len(image), size))
        if width == 256:
            check(image.startswith(PNG_SIGNATURE), "the 256-pixel image is stored as PNG")
        else:
            header_size, bitmap_width, bitmap_height, _, bitmap_bits = struct.unpack_from("<IiiHH", image)
            check(header_size == 40 and bitmap_width == width and bitmap_height == 2 * width and bitmap_bits == 32,
                  f"the {width}-pixel image is a 32-bit device-independent bitmap",
                  (header_size, bitmap_width, bitmap_height, bitmap_bits))
    check(sizes == ICON_SIZES, "the images come in the order 256, 128, 64, 48, 32, 16", sizes)

    manifest = resource(program, 24, 1)
    check(manifest == Path(arguments.manifest).read_bytes(),
          "the manifest is the program's manifest file byte for byte")
    check_manifest(manifest)
    for form in arguments.form:
        name, path = form.split("=", 1)
        check(resource(program, 10, name) == Path(path).read_bytes(), f"RCDATA {name} is {Path(path).name} byte for byte")

    return report()


if __name__ == "__main__":
    sys.exit(main())
