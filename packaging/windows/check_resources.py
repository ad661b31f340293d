#!/usr/bin/python3
"""Checks the resources of a built Windows executable, read from the file
itself: the version resource, the icon and the manifest. Exits 1 and names
every wrong value when one is wrong.

  check_resources.py [--version V] [--icon FILE] Nivora.exe
  check_resources.py --installer [--version V] Nivora-...-setup.exe

The version defaults to APP_VERSION of src/version.h and the icon to
assets/Nivora.ico. The installer is checked for its version and for a
manifest that asks for no elevation.

Needs Debian's python3-pefile (run with /usr/bin/python3).
"""
import argparse
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
VFT_APP = 0x1

ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
WS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"

PROGRAM_STRINGS = {
    "FileDescription": "Nivora",
    "ProductName": "Nivora",
    "InternalName": "nivora",
    "OriginalFilename": "Nivora.exe",
}
STRING_TABLE = "080404b0"  # Chinese (PRC), Unicode
TRANSLATION = (0x0804, 0x04B0)


def app_version():
    with open(os.path.join(ROOT, "src", "version.h"), encoding="utf-8") as f:
        m = re.search(r'^#define APP_VERSION "([0-9]+(?:\.[0-9]+){3})"', f.read(), re.M)
    if not m:
        sys.exit("check_resources: no four-part APP_VERSION in src/version.h")
    return m.group(1)


def resources(pe, type_id):
    """{id: [bytes of each language]} of one resource type."""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for entry in directory.entries if directory else []:
        if entry.id != type_id:
            continue
        for item in entry.directory.entries:
            key = item.id if item.name is None else str(item.name)
            for lang in item.directory.entries:
                rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
                found.setdefault(key, []).append(pe.get_data(rva, size))
    return found


def version_numbers(ms, ls):
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


class Checker:
    def __init__(self, path):
        self.name = os.path.basename(path)
        self.errors = []

    def expect(self, what, actual, expected):
        if actual != expected:
            self.errors.append(f"{self.name}: {what} is {actual!r}, expected {expected!r}")

    def fail(self, message):
        self.errors.append(f"{self.name}: {message}")


def check_version(pe, check, version, program):
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        check.fail("no version resource")
        return
    fixed = pe.VS_FIXEDFILEINFO[0]
    check.expect("fixed FileVersion", version_numbers(fixed.FileVersionMS, fixed.FileVersionLS), version)
    check.expect("fixed ProductVersion", version_numbers(fixed.ProductVersionMS, fixed.ProductVersionLS), version)
    check.expect("file type", fixed.FileType, VFT_APP)

    tables = {}
    translations = []
    for info in getattr(pe, "FileInfo", [[]])[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode().lower()] = {k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                value = var.entry.get(b"Translation")
                if value:
                    translations += [tuple(int(x, 16) for x in value.split())]
    if program:
        strings = tables.get(STRING_TABLE)
        if strings is None:
            check.fail(f"no string table {STRING_TABLE} (found: {sorted(tables)})")
        check.expect("Translation", translations, [TRANSLATION])
    else:
        # makensis writes its tables in the language's ANSI code page.
        strings = next(iter(tables.values()), None)
        if strings is None:
            check.fail("no string table")
    strings = strings or {}
    check.expect("FileVersion", strings.get("FileVersion"), version)
    check.expect("ProductVersion", strings.get("ProductVersion"), version)
    for key, value in (PROGRAM_STRINGS if program else {"ProductName": "Nivora"}).items():
        check.expect(key, strings.get(key), value)


def icon_images(path):
    """The images of an .ico file, in its order."""
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack_from("<HHH", data)
    if kind != 1:
        sys.exit(f"check_resources: {path} is not an icon file")
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset : offset + size])
    return images


def check_icon(pe, check, icon_path):
    groups = resources(pe, RT_GROUP_ICON)
    if not groups:
        check.fail("no icon")
        return
    # Explorer shows the first group; its entries name the RT_ICON images.
    first = groups[sorted(groups, key=lambda k: (isinstance(k, str), k))[0]][0]
    _, _, count = struct.unpack_from("<HHH", first)
    ids = [struct.unpack_from("<H", first, 6 + 14 * i + 12)[0] for i in range(count)]
    icons = resources(pe, RT_ICON)
    built = [icons[i][0] if i in icons else None for i in ids]
    if None in built:
        check.fail(f"icon group names missing images {[i for i, b in zip(ids, built) if b is None]}")
        return
    if built != icon_images(icon_path):
        check.fail(f"icon differs from {os.path.relpath(icon_path, ROOT)}")


def manifest_values(text):
    root = ElementTree.fromstring(text)
    level = root.find(f".//{{{ASM_V3}}}requestedExecutionLevel")
    settings = {}
    for ns in (WS_2005, WS_2016):
        for element in root.iter():
            if element.tag.startswith(f"{{{ns}}}"):
                settings[element.tag.split("}", 1)[1]] = (element.text or "").strip()
    return {
        "level": None if level is None else level.get("level"),
        "uiAccess": None if level is None else level.get("uiAccess", "false"),
        **settings,
    }


def check_manifest(pe, check, program):
    manifests = resources(pe, RT_MANIFEST)
    if 1 not in manifests:
        check.fail("no manifest (RT_MANIFEST 1)")
        return
    try:
        values = manifest_values(manifests[1][0])
    except ElementTree.ParseError as e:
        check.fail(f"manifest is not XML: {e}")
        return
    check.expect("requestedExecutionLevel", values["level"], "asInvoker")
    check.expect("uiAccess", values["uiAccess"], "false")
    if not program:
        return
    # The first entry of dpiAwareness is the one Windows 10 1703+ takes.
    awareness = [v.strip().lower() for v in values.get("dpiAwareness", "").split(",")]
    check.expect("dpiAwareness (first)", awareness[0], "permonitorv2")
    check.expect("dpiAware", values.get("dpiAware", "").lower(), "true/pm")
    check.expect("longPathAware", values.get("longPathAware", "").lower(), "true")


def main():
    parser = argparse.ArgumentParser(description="Checks a built executable's resources.")
    parser.add_argument("file")
    parser.add_argument("--installer", action="store_true", help="the file is the installer")
    parser.add_argument("--version", help="expected version (default: APP_VERSION of src/version.h)")
    parser.add_argument("--icon", default=os.path.join(ROOT, "assets", "Nivora.ico"), help="expected icon")
    args = parser.parse_args()

    check = Checker(args.file)
    try:
        pe = pefile.PE(args.file, fast_load=True)
        pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    except (OSError, pefile.PEFormatError) as e:
        sys.exit(f"check_resources: {args.file}: {e}")
    version = args.version or app_version()
    program = not args.installer
    check_version(pe, check, version, program)
    if program:
        check_icon(pe, check, args.icon)
    check_manifest(pe, check, program)

    if check.errors:
        print("\n".join(check.errors), file=sys.stderr)
        sys.exit(1)
    kind = "installer" if args.installer else "program"
    print(f"{check.name}: {kind} resources as expected (version {version})")


if __name__ == "__main__":
    main()
