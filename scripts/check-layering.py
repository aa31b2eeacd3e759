#!/usr/bin/env python3
"""Fails when the code breaks the project's layering.

Over the sources:
- a platform library includes only its own headers and the public headers
  of the platform libraries it stands on, never another one's internal/;
- a public platform header (platform/<library>/*.h) includes no internal/
  header and no header of GLib, GIO, GTK, GDK, WebKit or libcurl;
- a folder above the platform includes only from the folders listed before
  it in QUORLIN_FOLDERS, from the platform libraries it links, and no other
  library's internal/ headers;
- code outside the libraries (the application, the tools) includes no
  library's internal/ headers; only the harnesses that drive a library's
  hidden parts directly (fuzz/, bench/) may;
- a test includes internal/ headers only of the library it tests.
Over the link closures that CMake wrote at configure time:
- the JSON codec and the SQLite layer, and their tests, link neither GTK,
  nor WebKit, nor libcurl.
"""
import argparse
import os
import re
import sys

PLATFORM_STANDS_ON = {
    "foundation": set(),
    "net": {"foundation"},
    "graphics": {"foundation"},
    "ui": {"foundation", "graphics"},
    "web": {"foundation", "net", "graphics", "ui"},
    "services": {"foundation", "graphics", "ui"},
}
HIDDEN_SYSTEM_HEADER = re.compile(
    r"#\s*include\s*<(glib[^>]*|gio/[^>]*|gobject/[^>]*|gtk/[^>]*|gdk/[^>]*|webkit2/[^>]*|jsc/[^>]*|curl/[^>]*)>")
PROJECT_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')
LEAN_TARGETS = ("json", "lqdb", "json_tests", "lqdb_tests")
HEAVY_LIBRARY = re.compile(r"gtk|gdk-3|webkit|javascriptcore|curl", re.IGNORECASE)
HARNESS_FOLDERS = ("fuzz/", "bench/")


class Library:
    def __init__(self, name, folder, links):
        self.name, self.folder, self.links = name, folder, links

    def platform_layers(self):
        return {item[len("platform_"):] for item in self.links if item.startswith("platform_")}


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def read_libraries(path):
    libraries = []
    for line in read_text(path).splitlines():
        name, folder, links = (line.split("\t") + ["", ""])[:3]
        libraries.append(Library(name, folder, links.split()))
    return libraries


def quorlin_folders(source):
    text = read_text(os.path.join(source, "CMakeLists.txt"))
    return re.search(r"set\(QUORLIN_FOLDERS(.*?)\)", text, re.S).group(1).split()


def source_files(source):
    for base, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(base, name), source)


def folder_of(path, folders):
    """The most specific listed folder that holds the path, or None."""
    holders = [f for f in folders if path.startswith(f + "/")]
    return max(holders, key=len) if holders else None


def platform_layer(path):
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "platform" else None


def is_internal(path):
    return "/internal/" in path


def platform_faults(path, layer, includes, text):
    faults = []
    public_header = path.endswith(".h") and not is_internal(path)
    if public_header:
        faults += [f"{path}: a public header includes <{m.group(1)}>" for m in HIDDEN_SYSTEM_HEADER.finditer(text)]
    for included in includes:
        target = platform_layer(included)
        if target is None:
            continue
        if target != layer and target not in PLATFORM_STANDS_ON.get(layer, set()):
            faults.append(f"{path}: platform/{layer} includes {included}, from a library it does not stand on")
        elif is_internal(included) and target != layer:
            faults.append(f"{path}: includes {included}, another library's internals")
        elif is_internal(included) and public_header:
            faults.append(f"{path}: a public header includes the internal {included}")
    return faults


def tested_folder(path, folders):
    """The library a test tests: tests/<folder>/... mirrors its folder, and
    tests/support/<layer>/... helps the tests of that platform layer."""
    parts = path.split("/")
    if len(parts) > 3 and parts[1] == "support":
        return "platform/" + parts[2]
    return folder_of(path[len("tests/"):], folders)


def test_faults(path, includes, folders):
    tested = tested_folder(path, folders)
    return [f"{path}: includes {included}, internals of a library it does not test"
            for included in includes
            if is_internal(included) and folder_of(included, folders) != tested]


def outside_faults(path, includes):
    if path.startswith(HARNESS_FOLDERS):
        return []
    return [f"{path}: includes {included}, a library's internals" for included in includes if is_internal(included)]


def folder_faults(path, folder, includes, folders, library):
    faults = []
    earlier = folders[: folders.index(folder)]
    linked_layers = library.platform_layers() if library else set()
    for included in includes:
        layer = platform_layer(included)
        if layer is not None:
            if is_internal(included):
                faults.append(f"{path}: includes {included}, internals of the platform")
            elif library and layer not in linked_layers:
                faults.append(f"{path}: includes {included}, but {library.name} does not link platform_{layer}")
            continue
        other = folder_of(included, folders)
        if other is not None and other != folder and other not in earlier:
            faults.append(f"{path}: {folder} includes {included} from {other}, which stands above it")
        elif other is not None and other != folder and is_internal(included):
            faults.append(f"{path}: includes {included}, another library's internals")
    return faults


def link_faults(libraries):
    return [f"{library.name} links {item}"
            for library in libraries if library.name in LEAN_TARGETS
            for item in library.links if HEAVY_LIBRARY.search(item)]


def check(source, libraries):
    folders = quorlin_folders(source)
    library_of_folder = {library.folder: library for library in libraries}
    faults = []
    for path in source_files(source):
        text = read_text(os.path.join(source, path))
        includes = PROJECT_INCLUDE.findall(text)
        layer = platform_layer(path)
        folder = folder_of(path, folders)
        if layer is not None:
            faults += platform_faults(path, layer, includes, text)
        elif path.startswith("tests/"):
            faults += test_faults(path, includes, folders)
        elif folder is not None:
            faults += folder_faults(path, folder, includes, folders, library_of_folder.get(folder))
        else:
            faults += outside_faults(path, includes)
    return faults + link_faults(libraries)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True, help="the repository's root")
    parser.add_argument("--links", required=True, help="the report CMake wrote: library, folder, link closure")
    args = parser.parse_args()
    libraries = read_libraries(args.links)
    lean = [name for name in LEAN_TARGETS if name not in {library.name for library in libraries}]
    if lean:
        print(f"layering: the link report lacks {', '.join(lean)}")
        return 1
    faults = check(args.source, libraries)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} faults")
        return 1
    print("layering: no faults")
    return 0


if __name__ == "__main__":
    sys.exit(main())
