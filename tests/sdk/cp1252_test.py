#!/usr/bin/env python3
"""ZuComm.Cp1252 of the C# binding against Python's Windows-1252 codec, both ways, for every
byte and every UTF-16 unit. The five bytes Windows-1252 leaves free (0x81, 0x8D, 0x8F, 0x90,
0x9D) stand for the control characters of the same code, as Windows reads them; a character
1252 lacks becomes "?".
Usage: cp1252_test.py <mono> <Cp1252Dump.exe>   (exits 77, skipped, when mono is missing)"""
import os
import subprocess
import sys

FREE = {0x81, 0x8D, 0x8F, 0x90, 0x9D}


def expected_char(b):
    return chr(b) if b in FREE else bytes([b]).decode("cp1252")


def expected_byte(c):
    if c in FREE:
        return c
    try:
        encoded = chr(c).encode("cp1252")
    except UnicodeEncodeError:
        return ord("?")
    return encoded[0]


def main():
    mono, dump = sys.argv[1], sys.argv[2]
    if not mono or not os.path.exists(mono) or not os.path.exists(dump):
        print(f"Skipped: mono or the C# test program is missing (Debian: mono-mcs): {mono!r} {dump!r}")
        return 77
    out = subprocess.run([mono, dump], capture_output=True, text=True, timeout=120, check=True).stdout
    decoded, encoded = out.split("\n")[:2]
    failures = []
    for b in range(256):
        got = int(decoded[4 * b : 4 * b + 4], 16)
        if got != ord(expected_char(b)):
            failures.append(f"byte 0x{b:02X}: U+{got:04X}, expected U+{ord(expected_char(b)):04X}")
    for c in range(65536):
        got = int(encoded[2 * c : 2 * c + 2], 16)
        if got != expected_byte(c):
            failures.append(f"U+{c:04X}: byte 0x{got:02X}, expected 0x{expected_byte(c):02X}")
    for line in failures[:20]:
        print(line)
    print(f"Cp1252: {len(failures)} differences from Python's codec (256 bytes, 65536 characters)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
