#!/usr/bin/env python3
"""Makes the user guide the packages install: docs/user-guide.md as one HTML page.

  make-guide.py GUIDE.md OUT.html                     the whole guide
  make-guide.py --section Windows --title T GUIDE.md OUT.html
                                                      one "## " section, under the title T

Headings get the ids GitHub gives them, so the guide's links between its sections work in
the page as they do on the repository's site. Pictures stay relative (images/NAME.png): the
packages install them beside the page. Needs cmark (Debian's cmark package).
"""
import argparse
import html
import os
import re
import subprocess
import sys

STYLE = """body { font-family: "Segoe UI", sans-serif; max-width: 50em; margin: 2em auto; padding: 0 1em; line-height: 1.4; }
code, pre { font-family: Consolas, monospace; background: #f2f2f2; }
pre { padding: 0.5em; overflow-x: auto; }
img { max-width: 100%; }
table { border-collapse: collapse; } td, th { border: 1px solid #bbb; padding: 0.2em 0.5em; }"""


def section_of(markdown, name):
    """The lines of the "## name" section, its heading left out."""
    lines, inside = [], False
    for line in markdown.splitlines():
        if line.startswith("## "):
            inside = line[3:].strip() == name
            continue
        if inside:
            lines.append(line)
    return "\n".join(lines)


def slug(heading_html):
    """GitHub's anchor for a heading: its text in lower case, punctuation dropped, blanks as -."""
    text = html.unescape(re.sub(r"<[^>]+>", "", heading_html)).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def with_ids(body):
    seen = {}

    def add_id(match):
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        anchor = base if count == 0 else f"{base}-{count}"
        return f'<h{match.group(1)} id="{anchor}">{match.group(2)}</h{match.group(1)}>'

    return re.sub(r"<h([1-6])>(.*?)</h\1>", add_id, body)


def main():
    parser = argparse.ArgumentParser(description="the user guide as an HTML page")
    parser.add_argument("--section", help='render only this "## " section')
    parser.add_argument("--title", help="the page's title (default: the guide's first heading)")
    parser.add_argument("guide")
    parser.add_argument("out")
    args = parser.parse_args()

    with open(args.guide, encoding="utf-8") as f:
        markdown = f.read()
    title = args.title
    if not title:
        first = re.search(r"^# (.+)$", markdown, re.MULTILINE)
        title = first.group(1).strip() if first else "ZuProgramas"
    if args.section:
        markdown = section_of(markdown, args.section)
        if not markdown.strip():
            sys.exit(f'{args.guide} has no "## {args.section}" section')
        markdown = f"# {title}\n\n{markdown}"

    body = subprocess.run(["cmark", "--to", "html"], input=markdown, capture_output=True,
                          text=True, encoding="utf-8", check=True).stdout
    page = (f'<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            f"<title>{html.escape(title)}</title>\n<style>\n{STYLE}\n</style>\n</head>\n"
            f"<body>\n{with_ids(body)}</body>\n</html>\n")
    with open(args.out + ".tmp", "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(args.out + ".tmp", args.out)


if __name__ == "__main__":
    main()
