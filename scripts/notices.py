#!/usr/bin/env python3
"""The program's third-party notices, made from what it links.

  notices.py generate [ROOT]          writes ROOT/ui/bridge/notices.inc from
                                      ROOT/ui/bridge/notices_components.ini
  notices.py check ROOT PROGRAM       fails unless the notices name exactly the
                                      components PROGRAM links (its NEEDED
                                      libraries, and the header-only ones by
                                      their symbols), every library it links
                                      is either such a component or the
                                      system's own, and notices.inc is what
                                      `generate` writes now

The notices are plain text, lines at most 78 characters: a list of the
components with their licences and uses, then each licence text as its
component ships it (Debian's copyright file, or the licence file of a
component kept in third_party/), each file once.
"""
import configparser
import glob
import os
import re
import subprocess
import sys
import textwrap

WIDTH = 78
RULE = "-" * WIDTH
INTRO = (
    "Kolvo is built on the components below. Each is named with its licence (as "
    "an SPDX identifier), what Kolvo uses it for, the terms it is used under, and "
    "where its source and licence can be had. The licence texts, as each "
    "component ships them, follow the list."
)
# Libraries of the system's C and C++ runtime (and the sanitizers of a test
# build), whose terms ask for no notice.
SYSTEM = ("libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "libasan.so", "libubsan.so", "ld-linux",
          "libdl.so", "libpthread.so", "librt.so")


def components(root):
    table = configparser.ConfigParser(interpolation=None, delimiters=("=",), comment_prefixes=("#",))
    table.optionxform = str
    with open(os.path.join(root, "ui/bridge/notices_components.ini"), encoding="utf-8") as f:
        table.read_file(f)
    out = []
    for name in table.sections():
        s = table[name]
        out.append({
            "name": name,
            "spdx": s["spdx"].strip(),
            "use": " ".join(s["use"].split()),
            "needed": s.get("needed", "").split(),
            "symbols": s.get("symbols", "").split(),
            "licence": s["licence"].split(),
        })
    return out


def heading(component):
    return component["name"] + " - " + component["spdx"]


def resolve(root, source):
    path, _, paragraph = source.partition("#")
    if not path.startswith("/"):
        path = os.path.join(root, path)
    found = sorted(glob.glob(path))
    if not found:
        raise FileNotFoundError(source)
    return found[-1], paragraph


def stand_alone_paragraph(text, name):
    # Debian's copyright format: a paragraph opening "License: NAME" with no
    # Files field holds the licence's text, one space in, "." for a blank line.
    for block in re.split(r"\n\s*\n", text):
        lines = block.split("\n")
        if lines and lines[0].strip() == "License: " + name and len(lines) > 1:
            body = []
            for line in lines[1:]:
                line = line[1:] if line.startswith(" ") else line
                body.append("" if line.strip() == "." else line)
            return "\n".join(body) + "\n"
    raise ValueError("no stand-alone License: %s paragraph" % name)


def fitted(text):
    lines = []
    for line in text.expandtabs(8).replace("\r\n", "\n").split("\n"):
        line = line.rstrip()
        if len(line) <= WIDTH:
            lines.append(line)
            continue
        indent = line[: len(line) - len(line.lstrip())]
        lines.extend(textwrap.wrap(line.strip(), WIDTH, initial_indent=indent, subsequent_indent=indent,
                                   break_long_words=True, break_on_hyphens=False))
    while lines and not lines[-1]:
        lines.pop()
    return lines


def notices_text(root):
    root = os.path.abspath(root)
    table = components(root)
    lines = ["Kolvo third-party notices", "=" * len("Kolvo third-party notices"), ""]
    lines += textwrap.wrap(INTRO, WIDTH) + [""]
    texts = []  # (file, paragraph), in first use
    users = {}
    for c in table:
        lines.append(heading(c))
        lines += textwrap.wrap(c["use"], WIDTH, initial_indent="  ", subsequent_indent="  ",
                               break_on_hyphens=False, break_long_words=False)
        lines.append("")
        for source in c["licence"]:
            key = resolve(root, source)
            if key not in users:
                texts.append(key)
                users[key] = []
            users[key].append(c["name"])
    for path, paragraph in texts:
        with open(path, encoding="utf-8", errors="replace") as f:
            body = f.read()
        if paragraph:
            body = stand_alone_paragraph(body, paragraph)
        shown = os.path.relpath(path, root) if path.startswith(root + os.sep) else path
        lines += [RULE, ""]
        lines += textwrap.wrap("For " + ", ".join(users[(path, paragraph)]) + ": " + shown +
                               (" (the " + paragraph + " licence)" if paragraph else ""), WIDTH)
        lines.append("")
        lines += fitted(body)
        lines.append("")
    return "\n".join(lines) + "\n"


def inc_text(root):
    text = notices_text(root)
    if ')notices"' in text:
        raise ValueError("a licence text holds the raw string's end")
    return 'R"notices(' + text + ')notices"\n'


def listed(inc):
    # The headings of the component list: the lines before the first rule
    # that end in " - SPDX" and open at the margin.
    names = []
    for line in inc.split("\n"):
        if line.startswith(RULE):
            break
        if line and not line.startswith(" ") and " - " in line:
            names.append(line.removeprefix('R"notices('))
    return names


def linked(program):
    dynamic = subprocess.run(["readelf", "-d", program], check=True, capture_output=True, text=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    symbols = subprocess.run(["nm", "-C", program], check=True, capture_output=True, text=True).stdout
    return needed, symbols


def check(root, program):
    table = components(root)
    needed, symbols = linked(program)
    if not needed:
        print("FAIL: %s names no shared library" % program)
        return 1
    names = set()
    for line in symbols.split("\n"):
        parts = line.split(" ", 2)
        if len(parts) == 3:
            names.add(parts[2])
    present = []
    for c in table:
        by_library = any(lib.startswith(prefix) for lib in needed for prefix in c["needed"])
        by_symbol = any(name.startswith(prefix) for name in names for prefix in c["symbols"])
        if by_library or by_symbol:
            present.append(heading(c))
    failures = []
    for lib in needed:
        if any(lib.startswith(p) for p in SYSTEM):
            continue
        if not any(lib.startswith(prefix) for c in table for prefix in c["needed"]):
            failures.append("%s links %s, which no component of the notices stands for" % (program, lib))
    with open(os.path.join(root, "ui/bridge/notices.inc"), encoding="utf-8") as f:
        inc = f.read()
    shown = listed(inc)
    for name in present:
        if name not in shown:
            failures.append("the program links %r; the notices do not name it" % name)
    for name in shown:
        if name not in present:
            failures.append("the notices name %r; the program does not link it" % name)
    try:
        fresh = inc_text(root)
    except FileNotFoundError as missing:
        print("note: %s is not installed here; the licence texts were not compared" % missing)
        fresh = None
    if fresh is not None and fresh != inc:
        failures.append("ui/bridge/notices.inc is not what `python3 scripts/notices.py generate` writes")
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("the notices name the %d components the program links" % len(present))
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "generate":
        root = argv[2] if len(argv) > 2 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        with open(os.path.join(root, "ui/bridge/notices.inc"), "w", encoding="utf-8") as f:
            f.write(inc_text(root))
        return 0
    if len(argv) == 4 and argv[1] == "check":
        return check(argv[2], argv[3])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
