#!/usr/bin/env bash
# Checks every #include "..." of the tree's C/C++ files against the table of layers
# (cmake/layers.txt): a file may include headers of its own folder and of the folders its line
# names. Names each include that breaks the table (file, line, the include, the rule) and exits
# 1; exits 2 when the table itself is wrong (a folder twice, a name that is no folder here, a
# line that names a folder listed below it, a file in no folder of the table).
# Usage: cmake/layer-check.sh [ROOT [TABLE]]   (default: this tree and its cmake/layers.txt)
# Build folders (build*/) and hidden folders are not read.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
table=${2:-"$root/cmake/layers.txt"}
[ -r "$table" ] || { echo "layer check: no table at $table" >&2; exit 2; }
table=$(cd "$(dirname "$table")" && pwd)/$(basename "$table")
cd "$root"

mapfile -t files < <(find . -mindepth 1 -type d \( -name 'build*' -o -name '.*' \) -prune -o \
  -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
  -print | sed 's|^\./||' | LC_ALL=C sort)
[ ${#files[@]} -gt 0 ] || { echo "layer check: no C/C++ files under $root" >&2; exit 2; }

# The table name as the messages show it: relative to the tree when it lies inside it.
shown=${table#"$(pwd)/"}

printf '%s\n' "${files[@]}" | LC_ALL=C awk -v table="$table" -v shown="$shown" '
function dirOf(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "" }
# The folder of the table a directory belongs to: the longest folder with a line that holds it,
# else a folder directly under a wildcard line ("tests/*": tests/<name>). Empty: none.
function folderOf(dir,    f, best, w, rest) {
    best = ""
    for (f in rule) {
        if (f ~ /\/\*$/) continue
        if ((dir == f || index(dir, f "/") == 1) && length(f) > length(best)) best = f
    }
    if (best != "") return best
    for (w in wildcard) {
        if (index(dir, w "/") == 1) {
            rest = substr(dir, length(w) + 2)
            sub(/\/.*/, "", rest)
            if (rest != "") return w "/" rest
        }
    }
    return ""
}
# The rule that applies to a folder: its own line, else its wildcard line.
function ruleOf(folder,    w) {
    if (folder in rule) return folder
    w = dirOf(folder)
    return (w in wildcard) ? w "/*" : ""
}
function tableError(lineNo, text) {
    printf "%s:%d: %s\n", shown, lineNo, text > "/dev/stderr"
    tableBroken = 1
}
function addLine(lineNo, text,    n, parts, i, name) {
    if (text ~ /^[ \t]/) {  # goes on with the line above
        if (current == "") { tableError(lineNo, "an indented line with no line above it"); return }
        n = split(text, parts, /[ \t]+/)
        for (i = 1; i <= n; i++) if (parts[i] != "") addEntry(lineNo, current, parts[i])
        return
    }
    if (text !~ /^[^ \t:]+:/) { tableError(lineNo, "not \"folder: entries\": " text); return }
    name = substr(text, 1, index(text, ":") - 1)
    if (name in rule) { tableError(lineNo, name " has a line already"); return }
    rule[name] = ""
    lineOf[name] = lineNo
    order[++lines] = name
    if (name ~ /\/\*$/) wildcard[substr(name, 1, length(name) - 2)] = 1
    current = name
    addLine(lineNo, " " substr(text, index(text, ":") + 1))
}
function addEntry(lineNo, owner, entry) {
    entries[owner] = entries[owner] " " entry
    entryLine[owner, entry] = lineNo
}
BEGIN {
    lineNo = 0
    while ((getline text < table) > 0) {
        lineNo++
        sub(/[ \t]*#.*/, "", text)
        if (text ~ /^[ \t]*$/) continue
        addLine(lineNo, text)
    }
    close(table)
}
{ file[NR] = $0; present[$0] = 1; d = dirOf($0); while (d != "") { presentDir[d] = 1; d = dirOf(d) } }
END {
    # The table: every folder exists, every entry names a folder or header of a line above.
    for (i = 1; i <= lines; i++) {
        name = order[i]
        real = (name ~ /\/\*$/) ? substr(name, 1, length(name) - 2) : name
        if (!(real in presentDir)) tableError(lineOf[name], name " is no folder with C/C++ files here")
        n = split(entries[name], list, " ")
        for (j = 1; j <= n; j++) {
            e = list[j]
            if (e ~ /\/\*$/) {
                if (!(e in rule) || lineOf[e] >= lineOf[name])
                    tableError(entryLine[name, e], name ": " e " has no line above this one")
                else allowedRule[name, e] = 1
                continue
            }
            header = (e ~ /\.[A-Za-z]+$/)
            if (header && !(e in present)) { tableError(entryLine[name, e], name ": " e " is no file here"); continue }
            if (!header && !(e in presentDir)) { tableError(entryLine[name, e], name ": " e " is no folder here"); continue }
            target = header ? folderOf(dirOf(e)) : folderOf(e)
            r = ruleOf(target)
            if (r == "" || lineOf[r] >= lineOf[name])
                tableError(entryLine[name, e], name ": " e " is not on a line above this one (lowest layer first)")
            if (header) allowedHeader[name, e] = 1
            else allowedFolder[name, target] = 1
        }
    }
    for (i = 1; i <= NR; i++) {
        if (folderOf(dirOf(file[i])) == "") {
            printf "%s: in no folder of %s; give its folder a line there\n", file[i], shown > "/dev/stderr"
            tableBroken = 1
        }
    }
    if (tableBroken) exit 2

    broken = 0; count = 0
    for (i = 1; i <= NR; i++) {
        path = file[i]
        own = folderOf(dirOf(path))
        ownRule = ruleOf(own)
        lineNo = 0
        while ((getline text < path) > 0) {
            lineNo++
            if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
            count++
            inc = text
            sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", inc)
            sub(/".*/, "", inc)
            where = path ":" lineNo ": #include \"" inc "\": "
            if (inc !~ /\//) {
                # A header beside the file, or the output moc makes of it, is of its own folder.
                if (inc ~ /\.moc$|^moc_|^ui_/) continue
                if (!((dirOf(path) == "" ? inc : dirOf(path) "/" inc) in present)) {
                    print where "no such header beside the file; name a header from the top of the tree"
                    broken++
                }
                continue
            }
            target = folderOf(dirOf(inc))
            if (target == "") {
                print where "points into no folder of " shown
                broken++
                continue
            }
            if (target == own || allowed(ownRule, target, inc)) continue
            print where own " may not include " target " (" shown ": " describe(ownRule) ")"
            broken++
        }
        close(path)
    }
    if (broken) {
        printf "Layers: %d of %d includes break %s: include only what the line of the file'"'"'s folder names, or change the table (and the layers it draws) on purpose.\n", broken, count, shown
        exit 1
    }
    printf "Layers: all %d includes of %d files follow %s.\n", count, NR, shown
}
# Allowed: a header or folder the line names, or one the wildcard line it names allows.
function allowed(ownRule, target, inc,    r) {
    if ((ownRule, inc) in allowedHeader || (ownRule, target) in allowedFolder) return 1
    for (r in rule)
        if ((ownRule, r) in allowedRule && ((r, inc) in allowedHeader || (r, target) in allowedFolder))
            return 1
    return 0
}
function describe(r,    text) {
    text = entries[r]
    sub(/^ +/, "", text)
    return r ": " (text == "" ? "nothing but itself" : text)
}
'
