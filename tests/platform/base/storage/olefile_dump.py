"""Prints a compound file's tree as an independent reader (olefile) sees it.

One line per element, sorted by path: "D <path>" for a storage, "S <path> <size> <crc32>" for a
stream (zlib's CRC-32 of its bytes), paths joined with "/". The first line is
"V <major version> <sector size>". olefile is told to fail on every defect it counts as incorrect,
so a malformed file ends with an error (exit code 1).
"""
import sys
import zlib

import olefile


def main():
    sys.stdout.reconfigure(encoding="utf-8")
    ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
    print(f"V {ole.dll_version} {ole.sectorsize}")
    lines = []
    for entry in ole.listdir(streams=True, storages=True):
        path = "/".join(entry)
        if ole.get_type(entry) == olefile.STGTY_STREAM:
            data = ole.openstream(entry).read()
            if len(data) != ole.get_size(entry):
                raise SystemExit(f"short stream {path}")
            lines.append(f"S {path} {len(data)} {zlib.crc32(data):08x}")
        else:
            lines.append(f"D {path}")
    for line in sorted(lines):
        print(line)
    ole.close()


if __name__ == "__main__":
    main()
