#!/usr/bin/env python3
"""Checks that no source file includes a header of a higher layer, and that
the folders which stand apart from the core reach nothing of it.

The layers are the library folders of the top-level CMakeLists.txt, in the
order of its KOLVO_FOLDERS list (lowest first): a file belongs to the longest
listed folder its path starts with, and may include headers of its own folder
and of folders listed before it. A library's sub-folders may be listed as
layers of their own (product/builders: readers < patterns < elements <
joinery < kinds < the folder itself < mates < checks): the one library then
keeps a one-way order inside, and a sub-folder's tests/ stand in its layer. Files outside every listed folder (bench/,
tools/, third_party/, tests/support/) are not judged, and headers there may be
included from anywhere: the link of each target still holds them to its
dependencies.

Qt stays in the window's Qt folders (ui/shell, ui/canvas, ui/widgets), and
there only in .cpp files and *_qt.h headers: their other headers are plain
C++, so the plain folders (the bridge, app/) can drive them. A Qt folder
includes no plain UI folder but ui/core (the UI's logic reaches it through
the bridge, never the other way).

The client side (the HTTP client, the service library, the bug report, the
window) reaches the core only over the server's HTTP API: a library file under
one of STANDS_APART's folders may include only the headers of the folders
listed for it and of its own folder. Files of a tests/, *_tests/ or testing/
folder are not held to it (tests may drive the real server in-process). The
same rule for what the libraries link is checked over the link graph that CMake
writes (kolvo_write_link_graph, cmake/Kolvo.cmake).

Each top folder is one run of the layers: its folders follow each other in
KOLVO_FOLDERS, so that the list of top folders reads as the layers.

The nest engine's inside, nest/search/, is included only from nest/: every
other library file and test reaches the engine through the public headers at
nest/'s top (ENGINE_FACES).

In the folders of ONE_WAY_FOLDERS (and their sub-folders), no two files of
one folder include each other, a header and its source counting as one file
(a.h or a.cpp including b.h while b.h or b.cpp includes a.h): what both need
belongs to the one that owns it, or to a header of its own.

A folder, its libraries and its namespace say one name: each library or
test target a layer folder's CMakeLists.txt declares is kolvo_TOP (for the
top folder TOP) or kolvo_TOP_..., and every namespace a file of the folder
opens is kolvo::TOP or one inside it. Two top folders differ, as NAMESPACE_OF
says: export/ says kolvo::exporting (export is a keyword), and base/ holds the
root namespace kolvo itself and small ones of its own that no folder is named
after. A block that only declares types ahead (namespace kolvo::nest { struct
PlacedShape; }) names another room's type and adds nothing to it, so it may
stand anywhere.

Usage: check_layers.py [ROOT]          (ROOT defaults to the checkout holding this script)
       check_layers.py --links GRAPH   (GRAPH: the build folder's link_graph.txt)
       check_layers.py --mutual-everywhere [ROOT]   (the files that include each other in every folder)
Prints one line per fault and exits 1 when there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inc')
SKIPPED_DIRS = {'.git', 'build', 'third_party'}

# The folders that stand apart from the core, each with the folders its
# library files may include and its libraries may link besides its own (a
# folder's own files and its subfolders are always its own).
SHARED_BELOW_CLIENT = ('base', 'api_model', 'service', 'client')
STANDS_APART = {
    'service': SHARED_BELOW_CLIENT,
    'client': SHARED_BELOW_CLIENT,
    'bug_report': SHARED_BELOW_CLIENT,
    'ui': SHARED_BELOW_CLIENT + ('bug_report',),
}
# The libraries the link check follows (a trailing * matches any ending); a
# listed name without a star must exist in the graph, so that a rename does
# not drop its check unseen.
APART_LIBRARIES = ('kolvo_client', 'kolvo_client_subscription', 'kolvo_client_forms', 'kolvo_service',
                   'kolvo_service_*', 'kolvo_bug_report', 'kolvo_ui_*')
# Path parts of test code, which may reach the real server.
TEST_FOLDER = re.compile(r'^(tests|testing|.*_tests)$')

# The nest engine's inside, and the headers the other layers reach it through.
ENGINE_OWNER = 'nest'
ENGINE_INSIDE = 'nest/search'
ENGINE_FACES = ('nest/nest_engine.h', 'nest/convex_hull.h')

# The folders (with their sub-folders) in which no two files of one folder
# include each other.
ONE_WAY_FOLDERS = ('nest',)

# The namespace of a top folder where it is not kolvo::<folder>; None for the
# folder that holds the root namespace.
NAMESPACE_OF = {'export': 'exporting', 'base': None}
# The CMake functions that declare a library or a test target.
TARGET_CALL = re.compile(r'^\s*kolvo_(?:folder|library|qt_folder|tests|gui_tests)\(\s*([A-Za-z0-9_]+)', re.M)
NAMESPACE_OPEN = re.compile(r'^\s*namespace\s+(kolvo(?:::\w+)*)\s*\{', re.M)
# A namespace body up to its closing brace that only declares types ahead.
AHEAD_ONLY = re.compile(r'\s*(?:(?:template\s*<[^<>{};]*>\s*)?(?:class|struct|union|enum(?:\s+class|\s+struct)?)'
                        r'\s+\w+(?:\s*:\s*[\w:]+)?\s*;\s*)+\}')
COMMENTS = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def layer_order(root):
    """The KOLVO_FOLDERS list of ROOT/CMakeLists.txt, lowest layer first."""
    with open(os.path.join(root, 'CMakeLists.txt'), encoding='utf-8') as f:
        # Comments first, so that a bracket in one does not end the list.
        text = re.sub(r'#[^\n]*', '', f.read())
    match = re.search(r'set\(KOLVO_FOLDERS\s+([^)]*)\)', text)
    if not match:
        raise SystemExit('check_layers: no KOLVO_FOLDERS list in ' + os.path.join(root, 'CMakeLists.txt'))
    words = match.group(1).split()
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


def apart_folder(path):
    """The STANDS_APART folder that PATH lies in, or None."""
    top = path.split('/', 1)[0]
    return top if top in STANDS_APART else None


def is_test_code(path):
    return any(TEST_FOLDER.match(part) for part in path.split('/')[:-1])


def may_reach(apart, target):
    """Whether a library of the apart folder APART may include or link what lies at TARGET."""
    return any(target == f or target.startswith(f + '/') for f in (apart,) + STANDS_APART[apart])


def allowed_text(apart):
    folders = STANDS_APART[apart] + (() if apart in STANDS_APART[apart] else (apart,))
    return ', '.join(f + '/' for f in folders)


def included_path(root, path, target):
    """The include TARGET of the file PATH as a path from the root (beside the file when only there)."""
    if not os.path.exists(os.path.join(root, target)):
        beside = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, '/')
        if os.path.exists(os.path.join(root, beside)):
            return beside
    return target


def project_includes(root, path):
    """(line number, included text, included path from the root) of each
    quoted include of the file PATH, in order."""
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1), included_path(root, path, match.group(1))


def include_faults(root):
    """(upward includes, includes of the core from a folder that stands apart), one line each."""
    order = layer_order(root)
    problems = []
    apart_problems = []
    for path in source_files(root):
        own = folder_of(path, order)
        apart = None if is_test_code(path) else apart_folder(path)
        if own is None and apart is None:
            continue
        for number, text, target in project_includes(root, path):
            theirs = folder_of(target, order)
            if own is not None and theirs is not None and order[theirs] > order[own]:
                problems.append(f'{path}:{number}: includes "{text}" of {theirs}/, which lies above {own}/')
            elif apart is not None and not may_reach(apart, target):
                apart_problems.append(f'{path}:{number}: includes "{text}", but {apart}/ stands '
                                      f'apart from the core and may include only {allowed_text(apart)}')
    return problems, apart_problems


def within(path, folder):
    return path == folder or path.startswith(folder + '/')


def engine_inside_includes(root):
    """Includes of the nest engine's inside from library files and tests outside nest/, one line each."""
    order = layer_order(root)
    problems = []
    for path in source_files(root):
        if within(path, ENGINE_OWNER) or (folder_of(path, order) is None and apart_folder(path) is None):
            continue
        for number, text, target in project_includes(root, path):
            if within(target, ENGINE_INSIDE):
                problems.append(f'{path}:{number}: includes "{text}" of {ENGINE_INSIDE}/, the nest '
                                f'engine\'s inside: outside {ENGINE_OWNER}/ include {" or ".join(ENGINE_FACES)}')
    return problems


def mutual_includes(root, everywhere=False):
    """Pairs of files of one folder that include each other (a header and its
    source as one file), in ONE_WAY_FOLDERS or, with EVERYWHERE, in every
    folder; one line each, naming an include each way."""
    files = list(source_files(root))
    present = set(files)
    first = {}  # (including stem, included stem): (path, line number, text)
    for path in files:
        folder = os.path.dirname(path)
        if not everywhere and not any(within(folder, f) for f in ONE_WAY_FOLDERS):
            continue
        stem = os.path.splitext(path)[0]
        for number, text, target in project_includes(root, path):
            if target not in present or os.path.dirname(target) != folder:
                continue
            other = os.path.splitext(target)[0]
            if other != stem:
                first.setdefault((stem, other), (path, number, text))
    problems = []
    for (a, b), (path, number, text) in sorted(first.items()):
        if a < b and (b, a) in first:
            back_path, back_number, back_text = first[(b, a)]
            problems.append(f'{path}:{number}: includes "{text}", and {back_path}:{back_number}: includes '
                            f'"{back_text}": two files of {os.path.dirname(path)}/ include each other')
    return problems


def folder_namespace(top):
    return 'kolvo' if NAMESPACE_OF.get(top, top) is None else 'kolvo::' + NAMESPACE_OF.get(top, top)


def namespace_fits(top, name, tops):
    """Whether a file of the top folder TOP may open the namespace NAME."""
    own = folder_namespace(top)
    if own == 'kolvo':
        # The root's own small namespaces are named after no folder.
        inner = name.split('::')[1:2]
        return not inner or not any(folder_namespace(t) == 'kolvo::' + inner[0] for t in tops if t != top)
    return name == own or name.startswith(own + '::')


def outside_room(root, name, tops):
    """Whether NAME is the namespace of a top folder outside the layers (tools/,
    whose code a layer's tests may drive)."""
    inner = name.split('::')[1:2]
    return bool(inner) and inner[0] not in tops and os.path.isdir(os.path.join(root, inner[0]))


def printers_only(text, start):
    """Whether the namespace body from START holds only the test printers
    (PrintTo, operator<<) that must live in the namespace of the type they print."""
    depth = 0
    chunks, chunk = [], []
    i = start
    while i < len(text):
        c = text[i]
        if c in '"\'':
            end = i + 1
            while end < len(text) and text[end] != c:
                end += 2 if text[end] == '\\' else 1
            i = end + 1
            continue
        if c == '{':
            if depth == 0:
                chunks.append(''.join(chunk))
                chunk = []
            depth += 1
        elif c == '}':
            if depth == 0:
                chunks.append(''.join(chunk))
                break
            depth -= 1
        elif depth == 0:
            chunk.append(c)
        i += 1
    heads = [c.strip() for c in chunks if c.strip()]
    return bool(heads) and all(re.search(r'\b(PrintTo|operator\s*<<)\s*\(', h) for h in heads)


def name_faults(root):
    """Libraries, test targets and namespaces of the layer folders that say
    another name than their top folder's, one line each."""
    order = layer_order(root)
    tops = {folder.split('/', 1)[0] for folder in order}
    problems = []
    for folder in order:
        cmake = os.path.join(root, folder, 'CMakeLists.txt')
        if not os.path.exists(cmake):
            continue
        top = folder.split('/', 1)[0]
        with open(cmake, encoding='utf-8') as f:
            text = f.read()
        for match in TARGET_CALL.finditer(re.sub(r'#[^\n]*', '', text)):
            name = match.group(1)
            if folder == top and not name.startswith('kolvo_' + top):
                fits = False
            else:
                fits = name == 'kolvo_' + top or name.startswith('kolvo_' + top + '_')
            if not fits:
                problems.append(f'{folder}/CMakeLists.txt: declares {name}: a target of {top}/ is named '
                                f'kolvo_{top} or kolvo_{top}_...')
    for path in source_files(root):
        if folder_of(path, order) is None:
            continue
        top = path.split('/', 1)[0]
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = COMMENTS.sub(lambda m: '\n' * m.group(0).count('\n'), f.read())
        for match in NAMESPACE_OPEN.finditer(text):
            name = match.group(1)
            if (namespace_fits(top, name, tops) or AHEAD_ONLY.match(text, match.end())
                    or outside_room(root, name, tops)
                    or (is_test_code(path) and printers_only(text, match.end()))):
                continue
            number = text.count('\n', 0, match.start(1)) + 1
            problems.append(f'{path}:{number}: opens namespace {name}, but {top}/\'s namespace is '
                            f'{folder_namespace(top)}')
    return problems

# What CMake wraps around a link that only the final link uses.
LINK_WRAPPER = re.compile(r'^\$<(?:LINK_ONLY|BUILD_INTERFACE):(.*)>$')
LIBRARY_TYPES = {'STATIC_LIBRARY', 'SHARED_LIBRARY', 'MODULE_LIBRARY', 'OBJECT_LIBRARY', 'INTERFACE_LIBRARY'}


def read_link_graph(path):
    """{target: (folder, type, [linked names])} from a link_graph.txt."""
    graph = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line:
                continue
            fields = line.split('\t')
            if len(fields) != 4:
                raise SystemExit(f'check_layers: {path}:{number}: not a line of a link graph')
            name, folder, kind, links = fields
            unwrapped = []
            for link in links.split(';') if links else []:
                match = LINK_WRAPPER.match(link)
                unwrapped.append(match.group(1) if match else link)
            graph[name] = (folder, kind, unwrapped)
    return graph


def is_apart_library(name, kind):
    return kind in LIBRARY_TYPES and any(
        name == p or (p.endswith('*') and name.startswith(p[:-1])) for p in APART_LIBRARIES)


def core_links(graph):
    """One fault for each core library that an apart library reaches, with the way it gets there."""
    problems = [f'{name}: listed to stand apart from the core, but no such library is built'
                for name in APART_LIBRARIES if not name.endswith('*') and name not in graph]
    for name in sorted(graph):
        folder, kind, _ = graph[name]
        if not is_apart_library(name, kind):
            continue
        apart = folder.split('/', 1)[0]
        if apart not in STANDS_APART:
            problems.append(f'{name}: listed to stand apart from the core, but it is built in {folder}/')
            continue
        # Breadth first over the libraries it may link, so that each core
        # library is shown at the end of a shortest way to it.
        via = {name: None}
        queue = [name]
        crossings = []
        for current in queue:
            for link in graph[current][2]:
                if link not in graph or link in via:
                    continue  # a library from outside, or one seen already
                via[link] = current
                if may_reach(apart, graph[link][0]):
                    queue.append(link)
                else:
                    crossings.append(link)
        for reached in sorted(crossings):
            way = [reached]
            while via[way[-1]] is not None:
                way.append(via[way[-1]])
            problems.append(f'{name} links {reached} of {graph[reached][0]}/: ' + ' -> '.join(reversed(way)))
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


def scattered_top_folders(root):
    """One fault for each layer listed apart from the layers of its top folder below it."""
    problems = []
    seen = set()
    last = None
    for folder in layer_order(root):  # lowest first, as listed
        top = folder.split('/', 1)[0]
        if top != last and top in seen:
            problems.append(f'{folder}: a layer of {top}/, but {last}/ lies between it and the layers '
                            f'of {top}/ below it')
        seen.add(top)
        last = top
    return problems


def main(argv):
    if len(argv) > 1 and argv[1] == '--links':
        if len(argv) != 3:
            raise SystemExit('usage: check_layers.py --links GRAPH')
        problems = core_links(read_link_graph(argv[2]))
        for p in problems:
            print(p)
        if problems:
            print(f'{len(problems)} link fault(s): the libraries of {", ".join(f + "/" for f in STANDS_APART)} '
                  'stand apart from the core and link only each other, their own folder\'s and outside libraries')
            return 1
        return 0
    if len(argv) > 1 and argv[1] == '--mutual-everywhere':
        if len(argv) > 3:
            raise SystemExit('usage: check_layers.py --mutual-everywhere [ROOT]')
        root = os.path.abspath(argv[2] if len(argv) > 2 else os.path.join(os.path.dirname(__file__), '..'))
        problems = mutual_includes(root, everywhere=True)
        for p in problems:
            print(p)
        if problems:
            print(f'{len(problems)} pair(s) of files that include each other')
        return 1 if problems else 0
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    upward, apart = include_faults(root)
    qt_problems = qt_include_problems(root)
    scattered = scattered_top_folders(root)
    inside = engine_inside_includes(root)
    mutual = mutual_includes(root)
    names = name_faults(root)
    for p in upward + apart + qt_problems + scattered + inside + mutual + names:
        print(p)
    if upward:
        print(f'{len(upward)} upward include(s): a library may include only its own headers and those '
              'of the layers below it (the order of KOLVO_FOLDERS in CMakeLists.txt)')
    if apart:
        print(f'{len(apart)} include(s) of the core: the libraries of '
              f'{", ".join(f + "/" for f in STANDS_APART)} reach the core only over the server\'s HTTP API')
    if qt_problems:
        print(f'{len(qt_problems)} Qt include(s) out of place: Qt only in the .cpp files and *_qt.h headers '
              'of ui/shell, ui/canvas and ui/widgets, which include only ui/core of the plain UI folders')
    if scattered:
        print(f'{len(scattered)} layer(s) apart from their top folder: list the layers of each top folder one after '
              'another in KOLVO_FOLDERS, or lift the low ones into a top folder of their own')
    if inside:
        print(f'{len(inside)} include(s) of the nest engine\'s inside: {ENGINE_INSIDE}/ is {ENGINE_OWNER}/\'s own; '
              f'the other layers reach the engine through {", ".join(ENGINE_FACES)}')
    if mutual:
        print(f'{len(mutual)} pair(s) of files that include each other in {", ".join(f + "/" for f in ONE_WAY_FOLDERS)}: '
              'move what both need into the one that owns it, or into a header of their own')
    if names:
        print(f'{len(names)} name(s) of another room: a folder\'s libraries, tests and namespace say its '
              'top folder\'s name (kolvo_TOP..., kolvo::TOP...)')
    return 1 if upward or apart or qt_problems or scattered or inside or mutual or names else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
