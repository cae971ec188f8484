#!/usr/bin/env python3
"""Builds the Windows installer of Грядолет from gryadolet.wxs with wixl (msitools).

    build_msi.py --version 1.005 --program gryadolet.exe --icon mainicon.ico \
                 --output gryadolet-1.005.msi [--arch x86|x64] [--wixl W] [--msibuild M]

Three things wixl does not do are done here:

  * Every version gets a product code of its own, made from the upgrade code and the
    version, so that a newer package replaces the installed one (a major upgrade) and
    two builds of one version are the same product: a rebuild cannot install itself a
    second time beside the first.
  * wixl writes the database's strings in no code page, and drops every letter that is
    not ASCII, so the Start menu would show a shortcut without a name and "Apps and
    features" a nameless entry. The database is given the code page of the package's
    language (1251, Cyrillic) and the texts that carry Cyrillic letters are written
    again from the description. A Cyrillic text in any other place of the description
    stops the build rather than going into the package empty.
  * The summary information names the package's language, not wixl's 1033.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import uuid
import xml.etree.ElementTree as ElementTree

NAMESPACE = "{http://schemas.microsoft.com/wix/2006/wi}"
CODE_PAGE = 1251
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gryadolet.wxs")


def sql_string(text):
    return "'" + text.replace("'", "''") + "'"


def cyrillic_updates(description, defines):
    """The SQL statements that write the description's non-ASCII texts into the tables
    wixl made, and the texts themselves, for checking the result."""
    def expand(text):
        for name, value in defines.items():
            text = text.replace(f"$(var.{name})", value)
        return text

    updates, handled = [], set()
    product = description.find(f"{NAMESPACE}Product")
    for attribute, table_property in (("Name", "ProductName"), ("Manufacturer", "Manufacturer")):
        updates.append(("Property", "Value", expand(product.get(attribute)), f"`Property` = {sql_string(table_property)}"))
        handled.add((product, attribute))
    for shortcut in description.iter(f"{NAMESPACE}Shortcut"):
        key = f"`Shortcut` = {sql_string(shortcut.get('Id'))}"
        # A file name that is no 8.3 name goes with a short one before it.
        updates.append(("Shortcut", "Name", "GRYADLET|" + expand(shortcut.get("Name")), key))
        updates.append(("Shortcut", "Description", expand(shortcut.get("Description")), key))
        handled.update({(shortcut, "Name"), (shortcut, "Description")})
    for upgrade in description.iter(f"{NAMESPACE}MajorUpgrade"):
        updates.append(("LaunchCondition", "Description", expand(upgrade.get("DowngradeErrorMessage")),
                        f"`Condition` = {sql_string('NOT WIX_DOWNGRADE_DETECTED')}"))
        handled.add((upgrade, "DowngradeErrorMessage"))
    # The summary information has a code page of its own, which wixl does set.
    for package in description.iter(f"{NAMESPACE}Package"):
        handled.update({(package, "Description"), (package, "Manufacturer")})

    for element in description.iter():
        for attribute, value in element.attrib.items():
            if not value.isascii() and (element, attribute) not in handled:
                sys.exit(f"build_msi.py: {element.tag.replace(NAMESPACE, '')}/@{attribute} holds letters that "
                         "wixl cannot store, and this script does not write it again")
    return updates


def run(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    # wixl reports attributes it does not know as warnings and goes on; such a package
    # would lack what the description asks for, so any warning fails the build.
    if result.returncode != 0 or "WARNING" in result.stderr or "CRITICAL" in result.stderr:
        sys.exit(f"build_msi.py: {' '.join(command)} failed:\n{result.stdout}{result.stderr}")
    return result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--version", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--arch", default="x86", choices=("x86", "x64"))
    parser.add_argument("--wixl", default="wixl")
    parser.add_argument("--msibuild", default="msibuild")
    parser.add_argument("--msiinfo", default="msiinfo")
    arguments = parser.parse_args()

    # Windows Installer reads a version as up to three numbers (at most 255, 255 and
    # 65535) and compares them as numbers: 1.005 is 1.5, older than 1.006 (1.6).
    fields = arguments.version.split(".")
    if not (1 <= len(fields) <= 3 and all(f.isdigit() for f in fields)
            and all(int(f) <= limit for f, limit in zip(fields, (255, 255, 65535)))):
        sys.exit(f"build_msi.py: {arguments.version} is no version Windows Installer can compare")

    description = ElementTree.parse(SOURCE).getroot()
    upgrade_code = uuid.UUID(description.find(f"{NAMESPACE}Product").get("UpgradeCode"))
    defines = {
        "Version": arguments.version,
        "ProductCode": str(uuid.uuid5(upgrade_code, f"gryadolet {arguments.version}")).upper(),
    }
    updates = cyrillic_updates(description, defines)

    output = os.path.abspath(arguments.output)
    os.makedirs(os.path.dirname(output), exist_ok=True)
    partial = output + ".partial"
    # wixl finds the files to pack only by paths relative to its working directory.
    here = os.path.dirname(output)
    files = {"ProgramFile": arguments.program, "IconFile": arguments.icon}
    command = [arguments.wixl, "--arch", arguments.arch, "--output", partial]
    for name, value in list(defines.items()) + [(n, os.path.relpath(os.path.abspath(p), here)) for n, p in files.items()]:
        command += ["--define", f"{name}={value}"]
    run(command + [SOURCE], cwd=here)

    with tempfile.TemporaryDirectory() as scratch:
        code_page = os.path.join(scratch, "_ForceCodepage.idt")
        with open(code_page, "w", newline="") as table:
            table.write(f"\r\n\r\n{CODE_PAGE}\t_ForceCodepage\r\n")
        run([arguments.msibuild, partial, "-i", code_page])
    for table, column, text, where in updates:
        run([arguments.msibuild, partial, "-q",
             f"UPDATE `{table}` SET `{column}` = {sql_string(text)} WHERE {where}"])
        # An UPDATE that matches no row succeeds too; read each text back.
        exported = run([arguments.msiinfo, "export", partial, table])
        if text not in exported:
            sys.exit(f"build_msi.py: {table}.{column} does not hold {text!r} after writing it")
    # wixl leaves the summary's language at 1033 whatever the description says; the
    # package's language is the one its texts are in.
    package = description.find(f"{NAMESPACE}Product/{NAMESPACE}Package")
    summary = run([arguments.msiinfo, "suminfo", partial])
    fields = dict(line.split(": ", 1) for line in summary.splitlines() if ": " in line)
    template = fields["Template"].split(";")[0] + ";" + package.get("Languages")
    run([arguments.msibuild, partial, "-s", fields["Subject"], fields["Author"], template])
    # msibuild writes the summary stream anew; the word count must come through it: 10
    # is a compressed package that needs no elevation.
    summary = run([arguments.msiinfo, "suminfo", partial])
    if f"Template: {template}\n" not in summary or "Source: 10 " not in summary:
        sys.exit(f"build_msi.py: the summary information is not as written:\n{summary}")
    os.replace(partial, output)


if __name__ == "__main__":
    main()
