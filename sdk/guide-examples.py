#!/usr/bin/env python3
"""The examples inside docs/sdk.md are the tested files of sdk/, never copies made by hand.

Each example in the guide is a fenced block right after a marker naming its file:

    <!-- example: sdk/cpp/example.cpp -->
    ```cpp
    ...the file, as it is...
    ```

  guide-examples.py --check   fails, naming the file, when a block differs from its file
                              (CTest: sdk_guide_examples)
  guide-examples.py --write   puts each file's current text into its block
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
GUIDE = ROOT / "docs" / "sdk.md"
BLOCK = re.compile(r"(<!-- example: (?P<path>[^ ]+) -->\n```(?P<lang>\w*)\n)(?P<body>.*?)(```\n)",
                   re.DOTALL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--check", action="store_true")
    action.add_argument("--write", action="store_true")
    args = parser.parse_args()

    guide = GUIDE.read_text(encoding="utf-8")
    blocks = list(BLOCK.finditer(guide))
    if not blocks:
        print(f"{GUIDE}: no example blocks", file=sys.stderr)
        return 1
    stale = []

    def current(match):
        text = (ROOT / match.group("path")).read_text(encoding="utf-8")
        if not text.endswith("\n"):
            text += "\n"
        if text != match.group("body"):
            stale.append(match.group("path"))
        return match.group(1) + text + match.group(5)

    updated = BLOCK.sub(current, guide)
    if args.write:
        GUIDE.write_text(updated, encoding="utf-8")
        print(f"{GUIDE.relative_to(ROOT)}: {len(blocks)} examples, {len(stale)} brought up to date")
        return 0
    for path in stale:
        print(f"docs/sdk.md: the block of {path} differs from the file; "
              "run sdk/guide-examples.py --write", file=sys.stderr)
    print(f"docs/sdk.md: {len(blocks)} examples, {len(stale)} differ from their files")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
