#!/usr/bin/python3
"""Checks what Windows reads from the resources and headers of the files the setup installs.

Usage: pe-check.py VERSION KIND=FILE...
  KIND  window   a window program: GUI subsystem, version resource, icon, manifest with
                 per-monitor DPI awareness
        console  a console program: console subsystem, version resource, manifest
        dll      a DLL of ours: version resource
        shipped  a DLL shipped along (Qt, MinGW runtime): stripped of debug sections
        setup    the setup program: version resource and icon
Prints one line per file; exit code 1 when any check fails. Needs python3-pefile.
"""

import re
import sys

import pefile

RT_ICON_GROUP = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]
SUBSYSTEM = {"window": 2, "console": 3}  # IMAGE_SUBSYSTEM_WINDOWS_GUI / _CUI
WINDOWS_10_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def resources(pe, type_id):
    """(name or id, bytes) of every resource of one type, all languages."""
    found = []
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for type_entry in root.entries if root else []:
        if type_entry.id != type_id:
            continue
        for name_entry in type_entry.directory.entries:
            for lang_entry in name_entry.directory.entries:
                rva, size = lang_entry.data.struct.OffsetToData, lang_entry.data.struct.Size
                key = str(name_entry.name) if name_entry.name is not None else name_entry.id
                found.append((key, pe.get_data(rva, size)))
    return found


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def fixed_version(pe):
    fixed = pe.VS_FIXEDFILEINFO[0]
    return (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
            fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF)


def check_version(pe, version, problems):
    if not resources(pe, RT_VERSION):
        problems.append("no version resource")
        return
    strings = version_strings(pe)
    for key in ("ProductName", "FileDescription", "FileVersion", "ProductVersion",
                "LegalCopyright"):
        if not strings.get(key):
            problems.append(f"version resource without {key}")
    if strings.get("FileVersion") != version or strings.get("ProductVersion") != version:
        problems.append(f"version {strings.get('FileVersion')}, not {version}")
    if "ZuProgramas" not in strings.get("ProductName", ""):
        problems.append(f"product {strings.get('ProductName')!r}")
    expected = tuple(int(n) for n in version.split(".")) + (0,)
    if fixed_version(pe)[:len(expected)] != expected[:4]:
        problems.append(f"FILEVERSION {fixed_version(pe)}, not {expected}")
    return strings


def check_manifest(pe, kind, problems):
    manifests = resources(pe, RT_MANIFEST)
    if len(manifests) != 1:
        problems.append(f"{len(manifests)} manifests, not one")
        return
    resource_id, data = manifests[0]
    text = data.decode("utf-8", "replace")
    if resource_id != 1:
        problems.append(f"manifest is resource {resource_id}, not 1")
    wanted = {
        "asInvoker": r'requestedExecutionLevel\s+level="asInvoker"',
        "Windows 10/11": re.escape(f'supportedOS Id="{WINDOWS_10_11}"'),
        "long paths": r"<longPathAware[^>]*>\s*true\s*<",
    }
    if kind == "window":
        wanted["per-monitor DPI"] = r"<dpiAwareness[^>]*>\s*PerMonitorV2\s*<"
    for what, pattern in wanted.items():
        if not re.search(pattern, text, re.IGNORECASE):
            problems.append(f"manifest without {what}")


def check_icon(pe, kind, problems):
    icons = [key for key, _ in resources(pe, RT_ICON_GROUP)]
    if not icons:
        problems.append("no icon")
    elif kind == "window" and "IDI_ICON1" not in icons:
        # Qt takes the icon named IDI_ICON1 for its windows' title bars.
        problems.append(f"icons {icons}, none named IDI_ICON1")


def section_names(pe):
    """Section names, long ones ("/4": an offset into the COFF string table) resolved."""
    header = pe.FILE_HEADER
    strings_at = header.PointerToSymbolTable + 18 * header.NumberOfSymbols
    names = []
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode("latin-1")
        if name.startswith("/") and name[1:].isdigit() and header.PointerToSymbolTable:
            start = strings_at + int(name[1:])
            end = pe.__data__.find(b"\0", start)
            name = pe.__data__[start:end].decode("latin-1")
        names.append(name)
    return names


def check_stripped(pe, problems):
    debug = [n for n in section_names(pe) if n.startswith(".debug")]
    if debug:
        problems.append(f"not stripped: {len(debug)} debug sections ({', '.join(debug[:3])}...)")


def check(kind, path, version):
    problems = []
    pe = pefile.PE(path)
    summary = ""
    if kind in SUBSYSTEM and pe.OPTIONAL_HEADER.Subsystem != SUBSYSTEM[kind]:
        problems.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not {SUBSYSTEM[kind]} ({kind})")
    if kind in ("window", "console", "dll", "setup"):
        strings = check_version(pe, version, problems) or {}
        summary = f"\"{strings.get('FileDescription', '')}\" {strings.get('FileVersion', '')}"
    if kind in ("window", "console"):
        check_manifest(pe, kind, problems)
    if kind in ("window", "setup"):
        check_icon(pe, kind, problems)
    if kind in ("window", "console", "dll", "shipped"):
        check_stripped(pe, problems)
    return summary, problems


def main(argv):
    if len(argv) < 3 or any("=" not in a for a in argv[2:]):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    version = argv[1]
    failed = False
    for argument in argv[2:]:
        kind, path = argument.split("=", 1)
        try:
            summary, problems = check(kind, path, version)
        except (OSError, pefile.PEFormatError) as e:
            summary, problems = "", [str(e)]
        name = path.rsplit("/", 1)[-1]
        if problems:
            failed = True
            print(f"{name}: {'; '.join(problems)}")
        else:
            print(f"{name}: ok ({kind}) {summary}".rstrip())
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
