#!/usr/bin/env python3
"""Checks that every repository path the README and the pages of docs/ name
exists, so that a renamed or removed file cannot leave the guide pointing at
nothing.

A path is a word of a backticked span or of a fenced code block that holds a
slash or ends with a known file suffix (`app/main.cpp`, `ui/core`,
`CMakeLists.txt`), or the target of a Markdown link. Paths are read from the
repository's root, link targets from the page's own folder; a bare file or
folder name (`outline_event_router.cpp`, `testing/`) must name one somewhere
in the tree (outside the build and third_party/). A `*` or a placeholder in
capitals (`fuzz/regressions/TARGET/`) matches any name, and at least one file
must match. Not judged: absolute and home paths
(`/etc/hosts`, `~/.kolvo`), build outputs (`build/...`), URLs, options
(`-D...`), assignments (`TZ=...`), routes and JSON bodies.

Usage: check_readme_paths.py [ROOT]   (ROOT defaults to the checkout holding this script)
Prints one line per missing path and exits 1 when there is any.
"""
import glob
import os
import re
import sys

SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inc', '.py', '.sh', '.txt', '.md', '.cmake', '.kolvo',
            '.json', '.ini', '.toml', '.yaml', '.yml', '.svg', '.png', '.pdf', '.step', '.jhf', '.log')
SKIPPED_DIRS = {'.git', 'build', 'third_party'}
FENCE = re.compile(r'^\s*```')
SPAN = re.compile(r'`([^`]+)`')
LINK = re.compile(r'\]\(([^)\s]+)\)')
PLACEHOLDER = re.compile(r'^[A-Z][A-Z0-9_]*$')
# Characters a path picks up from the text around it.
LEADING = '"\'(['
TRAILING = '"\')],;:.'


def pages(root):
    """README.md and docs/*.md, as paths relative to ROOT."""
    found = ['README.md'] if os.path.exists(os.path.join(root, 'README.md')) else []
    found += sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, 'docs', '*.md')))
    return found


def words_of(text):
    """(line number, word) of every word in a backticked span (which may run
    over a line break) or a fenced block."""
    lines = text.splitlines(keepends=True)
    prose = []
    inside_fence = False
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            inside_fence = not inside_fence
            prose.append('\n')
        elif inside_fence:
            prose.append('\n')
            for word in line.split():
                yield number, word
        else:
            prose.append(line)
    prose = ''.join(prose)
    for span in SPAN.finditer(prose):
        first = prose.count('\n', 0, span.start()) + 1
        for match in re.finditer(r'\S+', span.group(1)):
            yield first + span.group(1).count('\n', 0, match.start()), match.group(0)


def is_path(word):
    if '/' in word:
        return True
    return word.endswith(SUFFIXES) and not re.fullmatch(r'\.[A-Za-z0-9]+', word)


def judged(word):
    """Whether WORD names something in the repository (not the system, the build or the wire)."""
    if word.startswith(('/', '~', '-', '$', '#', 'build/')) or '://' in word:
        return False
    if any(c in word for c in '={}'):
        return False
    return is_path(word)


def pattern_of(path):
    """PATH with its placeholders turned into `*`, and whether it had any."""
    parts = ['*' if PLACEHOLDER.match(part) else part for part in path.split('/')]
    pattern = '/'.join(parts)
    return pattern, '*' in pattern or '?' in pattern


def names_in(root):
    """The names of every file and folder in the tree (the build and third_party/ left out)."""
    names = set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS]
        names.update(dirs)
        names.update(files)
    return names


def exists(base, path, names):
    """Whether PATH names something under BASE, or, given the NAMES of the
    tree, a bare name anywhere in it."""
    path = path.rstrip('/')
    pattern, wild = pattern_of(path)
    if names is not None and '/' not in path and not wild:
        return os.path.exists(os.path.join(base, path)) or path in names
    full = os.path.join(base, pattern)
    return bool(glob.glob(full)) if wild else os.path.exists(full)


def check(root):
    faults = []
    names = names_in(root)
    for page in pages(root):
        with open(os.path.join(root, page), encoding='utf-8') as f:
            text = f.read()
        # (line, path, the folder it is read from, whether a bare name may lie anywhere)
        named = [(number, word.lstrip(LEADING).rstrip(TRAILING), root, True)
                 for number, word in words_of(text) if judged(word)]
        page_dir = os.path.dirname(os.path.join(root, page))
        for number, line in enumerate(text.splitlines(), 1):
            for target in LINK.findall(line):
                target = target.split('#')[0]
                if target and '://' not in target and not target.startswith('mailto:'):
                    named.append((number, target, page_dir, False))
        for number, path, base, anywhere in named:
            if not exists(base, path, names if anywhere else None):
                faults.append(f'{page}:{number}: `{path}` names no file or folder of the repository')
    return faults


def main(argv):
    if len(argv) > 2:
        raise SystemExit('usage: check_readme_paths.py [ROOT]')
    root = argv[1] if len(argv) == 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
