#!/usr/bin/env python3
"""The user guide as the packages install it: packaging/make-guide.py renders the whole guide
and its Windows section; in each page every link to a section finds a heading of that id,
every picture is a file of docs/, and the Windows page holds what the setup program's page
must (the firewall rules). Exit 77 (skipped) without cmark.
Usage: user_guide_test.py <make-guide.py> <docs/user-guide.md>"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse


def check_page(page, docs, problems, label):
    with open(page, encoding="utf-8") as f:
        text = f.read()
    ids = set(re.findall(r'<h[1-6] id="([^"]+)"', text))
    for href in re.findall(r'href="#([^"]*)"', text):
        if urllib.parse.unquote(href) not in ids:
            problems.append(f"{label}: the link #{href} finds no heading")
    for src in re.findall(r'<img src="([^"]+)"', text):
        if not os.path.isfile(os.path.join(docs, src)):
            problems.append(f"{label}: the picture {src} is not in docs/")
    return text


def main():
    make_guide, guide = sys.argv[1], sys.argv[2]
    if not shutil.which("cmark"):
        print("Skipped: user guide: cmark is not installed")
        return 77
    docs = os.path.dirname(os.path.abspath(guide))
    problems = []
    with tempfile.TemporaryDirectory() as work:
        whole = os.path.join(work, "user-guide.html")
        windows = os.path.join(work, "windows.html")
        subprocess.run([sys.executable, make_guide, guide, whole], check=True)
        subprocess.run([sys.executable, make_guide, "--section", "Windows", "--title",
                        "ZuProgramas on Windows", guide, windows], check=True)
        text = check_page(whole, docs, problems, "whole guide")
        for heading in ("how-a-terminal-finds-this-pc", "when-something-goes-wrong",
                        "installing-on-linux-debian-12", "windows"):
            if f'id="{heading}"' not in text:
                problems.append(f"whole guide: no section {heading}")
        text = check_page(windows, docs, problems, "Windows page")
        if "<title>ZuProgramas on Windows</title>" not in text:
            problems.append("Windows page: not titled ZuProgramas on Windows")
        if "netsh advfirewall firewall delete rule" not in text:
            problems.append("Windows page: does not say how to remove the firewall rules")
        if 'id="when-something-goes-wrong"' in text:
            problems.append("Windows page: holds more than the Windows section")
        missing = subprocess.run([sys.executable, make_guide, "--section", "No such part",
                                  "--title", "x", guide, os.path.join(work, "none.html")],
                                 capture_output=True)
        if missing.returncode == 0:
            problems.append("a section the guide lacks made a page")
    for problem in problems:
        print("FAIL", problem)
    print(f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
