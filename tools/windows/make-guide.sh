#!/usr/bin/env bash
# Makes the technician's document the setup program installs: the "Windows" section of the
# user guide (from its "## Windows" heading to the next "## " heading) as an HTML page.
# Usage: tools/windows/make-guide.sh docs/user-guide.md OUT.html
# Needs cmark (Debian's cmark package).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 USER-GUIDE.md OUT.html" >&2; exit 2; }
guide=$1
out=$2
section=$(awk '/^## /{inside = ($0 ~ /^## Windows *$/)} inside' "$guide")
[ -n "$section" ] || { echo "$guide has no \"## Windows\" section" >&2; exit 1; }
{
  cat <<'HEAD'
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>ZuProgramas on Windows</title>
<style>
body { font-family: "Segoe UI", sans-serif; max-width: 50em; margin: 2em auto; padding: 0 1em; line-height: 1.4; }
code, pre { font-family: Consolas, monospace; background: #f2f2f2; }
pre { padding: 0.5em; overflow-x: auto; }
table { border-collapse: collapse; } td, th { border: 1px solid #bbb; padding: 0.2em 0.5em; }
</style>
</head>
<body>
<h1>ZuProgramas on Windows</h1>
HEAD
  # The section's own heading is the page's title above.
  printf '%s\n' "$section" | sed '1d' | cmark --to html
  printf '</body>\n</html>\n'
} >"$out.tmp"
mv "$out.tmp" "$out"
