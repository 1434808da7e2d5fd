#!/usr/bin/env python3
"""Packs the release archives, the same bytes from the same files every time.

Usage: pack.py OUT_DIR VERSION KIND FILE=NAME...

KIND is "windows" (a zip: OUT_DIR/portemina-conv-VERSION-windows-x64.zip)
or "linux" (OUT_DIR/portemina-conv-VERSION-linux-x86_64.tar.gz). Each
FILE=NAME puts FILE into the archive's one folder, portemina-conv-VERSION/,
as NAME. In the zip, a NAME ending in ".txt" is text for Windows: its FILE
must be UTF-8, its lines end in CRLF, and one that is not all ASCII gets a
byte-order mark, so that any Notepad shows it as UTF-8. Members are stored in
the order given, with one fixed time (SOURCE_DATE_EPOCH, which must be set),
owner 0:0 and fixed modes: 0755 for an executable FILE, 0644 otherwise.
"""

import gzip
import io
import os
import sys
import tarfile
import time
import zipfile

BOM = b"\xef\xbb\xbf"


def members(folder, specs, windows_text):
    for spec in specs:
        path, _, name = spec.partition("=")
        if not name:
            sys.exit(f"pack.py: {spec}: expected FILE=NAME")
        with open(path, "rb") as f:
            data = f.read()
        if windows_text and name.endswith(".txt"):
            text = data.decode("utf-8").removeprefix("\ufeff")  # a guide that is not UTF-8 is a mistake
            data = text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")
            if not text.isascii():
                data = BOM + data
        mode = 0o755 if os.access(path, os.X_OK) else 0o644
        yield f"{folder}/{name}", data, mode


def pack_zip(target, folder, stamp, specs):
    when = time.gmtime(stamp)[:6]
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        directory = zipfile.ZipInfo(folder + "/", when)
        directory.external_attr = (0o40755 << 16) | 0x10
        archive.writestr(directory, b"")
        for name, data, mode in members(folder, specs, windows_text=True):
            info = zipfile.ZipInfo(name, when)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = (0o100000 | mode) << 16
            info.create_system = 3  # the modes above are Unix ones
            archive.writestr(info, data)


def pack_tar(target, folder, stamp, specs):
    def info(name, size, mode, kind=tarfile.REGTYPE):
        entry = tarfile.TarInfo(name)
        entry.size, entry.mode, entry.type, entry.mtime = size, mode, kind, stamp
        entry.uid = entry.gid = 0
        entry.uname = entry.gname = "root"
        return entry

    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.PAX_FORMAT) as archive:
        archive.addfile(info(folder, 0, 0o755, tarfile.DIRTYPE))
        for name, data, mode in members(folder, specs, windows_text=False):
            archive.addfile(info(name, len(data), mode), io.BytesIO(data))
    with open(target, "wb") as out:
        # No file name and a fixed time in the gzip header either.
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=stamp) as packed:
            packed.write(raw.getvalue())


def main():
    if len(sys.argv) < 5 or sys.argv[3] not in ("windows", "linux"):
        sys.exit(__doc__)
    out_dir, version, kind, specs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    if not os.environ.get("SOURCE_DATE_EPOCH", "").isdigit():
        sys.exit("pack.py: SOURCE_DATE_EPOCH must be the archives' time in seconds")
    stamp = int(os.environ["SOURCE_DATE_EPOCH"])
    folder = f"portemina-conv-{version}"
    os.makedirs(out_dir, exist_ok=True)
    if kind == "windows":
        target = os.path.join(out_dir, f"{folder}-windows-x64.zip")
        pack_zip(target, folder, stamp, specs)
    else:
        target = os.path.join(out_dir, f"{folder}-linux-x86_64.tar.gz")
        pack_tar(target, folder, stamp, specs)
    print(target)


if __name__ == "__main__":
    main()
