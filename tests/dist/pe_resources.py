#!/usr/bin/env python3
"""Reads what Explorer and the system see of a Windows executable in its
resources and checks it against what the release promises: the icon's
sizes (the 256 px one PNG-compressed), the version resource in Japanese
with its copyright, and a manifest that names every Windows from 7 to 11
as supported, so that none runs the program as one made for an older
system.

Usage: pe_resources.py EXE

Prints what it found, one line each; exits 1 on the first broken promise.
"""

import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIZES = [16, 24, 32, 48, 64, 256]
JAPANESE = 0x0411
# The manifest's names of the systems, as Windows defines them.
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def resources(image):
    """{(type, id, language): data} of the PE's resource section."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<2xH12xH", image, pe + 4)
    optional = pe + 24
    rva, _ = struct.unpack_from("<II", image, optional + 112 + 2 * 8)  # the resource directory
    table = optional + optional_size

    def offset(address):
        for n in range(sections):
            size, start, _, raw = struct.unpack_from("<IIII", image, table + 40 * n + 8)
            if start <= address < start + size:
                return address - start + raw
        raise ValueError("address %#x in no section" % address)

    base = offset(rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", image, base + directory + 12)
        for n in range(named + numbered):
            key, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * n)
            yield key, target

    found = {}
    for kind, types in entries(0):
        for ident, names in entries(types & 0x7FFFFFFF):
            for language, leaf in entries(names & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from("<II", image, base + leaf)
                start = offset(data_rva)
                found[(kind, ident, language)] = image[start:start + size]
    return found


def version_strings(data):
    """The StringFileInfo tables of a VS_VERSIONINFO: {block key: {name: value}}."""
    def node(at):
        length, value_length, is_text = struct.unpack_from("<HHH", data, at)
        end = data.index(b"\0\0", at + 6)
        while (end - at) % 2:
            end = data.index(b"\0\0", end + 1)
        key = data[at + 6:end].decode("utf-16-le")
        value_at = (end + 2 + 3) & ~3
        value = data[value_at:value_at + value_length * (2 if is_text else 1)]
        children_at = (value_at + len(value) + 3) & ~3
        return key, value, is_text, children_at, at + length

    def children(start, end):
        at = start
        while at < end:
            key, value, is_text, inner, after = node(at)
            yield key, value, is_text, inner, after
            at = (after + 3) & ~3

    _, _, _, inner, end = node(0)
    tables = {}
    for key, _, _, info, info_end in children(inner, end):
        if key != "StringFileInfo":
            continue
        for block, _, _, strings, strings_end in children(info, info_end):
            tables[block] = {name: value.decode("utf-16-le").rstrip("\0")
                             for name, value, _, _, _ in children(strings, strings_end)}
    return tables


def fail(message):
    print("pe_resources: " + message)
    sys.exit(1)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as exe:
        found = resources(exe.read())

    groups = [data for (kind, _, _), data in found.items() if kind == RT_GROUP_ICON]
    if len(groups) != 1:
        fail("%d icon groups, expected one" % len(groups))
    group = groups[0]
    count = struct.unpack_from("<H", group, 4)[0]
    sizes, png = [], []
    for n in range(count):
        width, _, _, _, _, _, _, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * n)
        sizes.append(width or 256)
        image = next(data for (kind, i, _), data in found.items() if kind == RT_ICON and i == ident)
        if image.startswith(b"\x89PNG"):
            png.append(width or 256)
    print("pe_resources: icon sizes %s, PNG-compressed %s" % (sizes, png))
    if sorted(sizes) != ICON_SIZES or png != [256]:
        fail("the icon should have %s px, only 256 as PNG" % ICON_SIZES)

    versions = [(language, data) for (kind, _, language), data in found.items() if kind == RT_VERSION]
    if len(versions) != 1:
        fail("%d version resources, expected one" % len(versions))
    language, data = versions[0]
    tables = version_strings(data)
    print("pe_resources: version resource of language %#06x, string tables %s" % (language, sorted(tables)))
    for block, strings in tables.items():
        for name, value in strings.items():
            print("pe_resources:   %s %s = %s" % (block, name, value))
    if language != JAPANESE or list(tables) != ["041104B0"]:
        fail("the version resource should be Japanese (0x0411) in UTF-16")
    if "Copyright" not in tables["041104B0"].get("LegalCopyright", ""):
        fail("the version resource has no LegalCopyright")

    manifests = [data for (kind, _, _), data in found.items() if kind == RT_MANIFEST]
    if len(manifests) != 1:
        fail("%d manifests, expected one" % len(manifests))
    named = {element.get("Id") for element in ElementTree.fromstring(manifests[0]).iter()
             if element.tag.endswith("}supportedOS")}
    print("pe_resources: the manifest supports %s" % ", ".join(SUPPORTED_OS.get(i, i) for i in sorted(named)))
    if named != set(SUPPORTED_OS):
        fail("the manifest should name exactly %s as supported" % ", ".join(SUPPORTED_OS.values()))


if __name__ == "__main__":
    main()
