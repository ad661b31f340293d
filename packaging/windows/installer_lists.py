#!/usr/bin/python3
"""Writes the installer's file lists for one package folder:
install_files.nsh (what the installer unpacks), uninstall_files.nsh (what
the uninstaller removes: exactly those files and, when empty, their folders)
and package_size.nsh (the unpacked size for the control panel).

  installer_lists.py <package folder> <output folder>

The settings, data and logs that the program keeps beside itself belong to
the user: a package that carries any of them is refused, since installing it
over an older version would replace them.
"""
import os
import sys

USER_OWNED = {"config.json", "config.json.bak", "config.json.tmp", "data", "logs"}


def nsis_literal(text):
    """Text for a double-quoted NSIS string, taken literally."""
    return text.replace("$", "$$").replace('"', '$\\"')


def quoted(text):
    return f'"{text}"'


def walk(package):
    """(relative folder, [file names]) for every folder, parents first."""
    for folder, dirs, files in os.walk(package):
        dirs.sort()
        yield os.path.relpath(folder, package), sorted(files)


def installed_path(relative):
    """The installed place of a package path, as an NSIS string's content."""
    return "$INSTDIR" if relative == "." else "$INSTDIR\\" + nsis_literal(relative.replace("/", "\\"))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: installer_lists.py <package folder> <output folder>")
    package, out = os.path.abspath(sys.argv[1]), sys.argv[2]
    carried = sorted(USER_OWNED & set(os.listdir(package)))
    if carried:
        sys.exit(f"installer_lists: {package} carries the user's own {', '.join(carried)}; "
                 "the package must not replace them")

    install, uninstall, folders = [], [], []
    size = 0
    for relative, files in walk(package):
        install.append(f"SetOutPath {quoted(installed_path(relative))}")
        for name in files:
            source = os.path.join(package, relative, name)
            if os.path.islink(source) or not os.path.isfile(source):
                sys.exit(f"installer_lists: {source} is not a plain file")
            size += os.path.getsize(source)
            install.append(f"File {quoted(nsis_literal(os.path.normpath(source)))}")
            target = installed_path(os.path.normpath(os.path.join(relative, name)))
            uninstall.append(f"Delete {quoted(target)}")
        if relative != ".":
            folders.append(installed_path(relative))
    # Deepest first; a folder the user put something into stays.
    uninstall += [f"RMDir {quoted(f)}" for f in sorted(folders, key=lambda f: -f.count("\\"))]

    os.makedirs(out, exist_ok=True)
    for name, lines in (("install_files.nsh", install), ("uninstall_files.nsh", uninstall),
                        ("package_size.nsh", [f"!define PACKAGE_SIZE_KB {(size + 1023) // 1024}"])):
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
