#!/usr/bin/env python3
"""Checks that no source file includes a header of a higher layer.

The layers are the library folders of the top-level CMakeLists.txt, in the
order of its KOLVO_FOLDERS list (lowest first): a file belongs to the longest
listed folder its path starts with, and may include headers of its own folder
and of folders listed before it. Files outside every listed folder (bench/,
tools/, third_party/, tests/support/) are not judged, and headers there may be
included from anywhere: the link of each target still holds them to its
dependencies.

Qt stays in the window's Qt folders (ui/shell, ui/canvas, ui/widgets), and
there only in .cpp files and *_qt.h headers: their other headers are plain
C++, so the plain folders (the bridge, app/) can drive them. A Qt folder
includes no plain UI folder but ui/core (the UI's logic reaches it through
the bridge, never the other way).

Usage: check_layers.py [ROOT]   (ROOT defaults to the checkout holding this script)
Prints one line per upward include and exits 1 when there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inc')
SKIPPED_DIRS = {'.git', 'build', 'third_party'}


def layer_order(root):
    """The KOLVO_FOLDERS list of ROOT/CMakeLists.txt, lowest layer first."""
    with open(os.path.join(root, 'CMakeLists.txt'), encoding='utf-8') as f:
        text = f.read()
    match = re.search(r'set\(KOLVO_FOLDERS\s+([^)]*)\)', text)
    if not match:
        raise SystemExit('check_layers: no KOLVO_FOLDERS list in ' + os.path.join(root, 'CMakeLists.txt'))
    words = re.sub(r'#[^\n]*', '', match.group(1)).split()
    return {folder: index for index, folder in enumerate(words)}


def folder_of(path, order):
    """The longest listed folder that PATH (relative to the root) lies in, or None."""
    parts = path.split('/')
    for n in range(len(parts) - 1, 0, -1):
        candidate = '/'.join(parts[:n])
        if candidate in order:
            return candidate
    return None


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        # Build trees (build/, or any folder holding a CMakeCache.txt) are outputs.
        dirnames[:] = sorted(d for d in dirnames
                             if not (rel_dir == '.' and d in SKIPPED_DIRS) and d != '.git'
                             and not os.path.exists(os.path.join(dirpath, d, 'CMakeCache.txt')))
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, '/')


def upward_includes(root):
    order = layer_order(root)
    problems = []
    for path in source_files(root):
        own = folder_of(path, order)
        if own is None:
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if not os.path.exists(os.path.join(root, target)):
                    beside = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, '/')
                    if os.path.exists(os.path.join(root, beside)):
                        target = beside
                theirs = folder_of(target, order)
                if theirs is not None and order[theirs] > order[own]:
                    problems.append(f'{path}:{number}: includes "{match.group(1)}" of {theirs}/, '
                                    f'which lies above {own}/')
    return problems


QT_FOLDERS = ('ui/shell', 'ui/canvas', 'ui/widgets')
QT_INCLUDE = re.compile(r'^\s*#\s*include\s+(<(Q[A-Za-z0-9_]*(?:/[A-Za-z0-9_.]+)?)>|"([^"]+_qt\.h)")')


def may_hold_qt(path):
    """Whether PATH (in a Qt folder) may include Qt: a source file or a *_qt.h header."""
    return path.endswith(('.cpp', '.cc')) or path.endswith('_qt.h')


def qt_include_problems(root):
    """Qt headers (and *_qt.h headers) outside the places that may hold them,
    and Qt folders that include a plain UI folder other than ui/core."""
    order = layer_order(root)
    problems = []
    for path in source_files(root):
        own = folder_of(path, order)
        if own is None:
            continue
        in_qt_folder = own in QT_FOLDERS
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                qt = QT_INCLUDE.match(line)
                if qt:
                    named = qt.group(1)
                    if not in_qt_folder:
                        problems.append(f'{path}:{number}: includes {named}, but only '
                                        f'{", ".join(q + "/" for q in QT_FOLDERS)} may include Qt')
                    elif not may_hold_qt(path):
                        problems.append(f'{path}:{number}: includes {named} in a plain header of {own}/: '
                                        'keep Qt in .cpp files and *_qt.h headers')
                    continue
                match = INCLUDE.match(line)
                if not match or not in_qt_folder:
                    continue
                theirs = folder_of(match.group(1), order)
                # An include of a higher layer is the upward check's to report.
                if (theirs is not None and theirs.startswith('ui/') and theirs != 'ui/core'
                        and theirs not in QT_FOLDERS and order[theirs] <= order[own]):
                    problems.append(f'{path}:{number}: includes "{match.group(1)}" of {theirs}/: '
                                    'a Qt folder includes only ui/core of the plain UI folders')
    return problems


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    problems = upward_includes(root)
    qt_problems = qt_include_problems(root)
    for p in problems + qt_problems:
        print(p)
    if problems:
        print(f'{len(problems)} upward include(s): a library may include only its own headers and those '
              'of the layers below it (the order of KOLVO_FOLDERS in CMakeLists.txt)')
    if qt_problems:
        print(f'{len(qt_problems)} Qt include(s) out of place: Qt only in the .cpp files and *_qt.h headers '
              'of ui/shell, ui/canvas and ui/widgets, which include only ui/core of the plain UI folders')
    return 1 if problems or qt_problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
