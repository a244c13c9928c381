#!/usr/bin/env python3
"""The include check on small fixture trees: a planted upward include fails
it, naming the file and line; includes downward, within a folder, beside the
file and into folders outside the layer list pass. The folders that stand
apart from the core (client/, service/, bug_report/, ui/) fail on any include
of the core from their library files, and the link check on small link graphs
fails on any core library those folders' libraries reach. An include of the
nest engine's inside from outside nest/, and two files of a nest folder that
include each other, fail too."""
import os
import unittest

from fixture_tree import run_script, write_tree

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_layers.py')

CMAKE = """set(KOLVO_FOLDERS
  base
  geometry
  product/part  # a comment inside the list (with brackets)
  product/builders/readers
  product/builders/kinds
  product/builders
  product/builders/checks
  product)
"""


def tree(files):
    files = dict(files)
    files.setdefault('CMakeLists.txt', CMAKE)
    return write_tree('kolvo-layers-', files)


def run(root):
    return run_script(SCRIPT, root)


def run_links(lines):
    root = tree({'link_graph.txt': ''.join('\t'.join(line) + '\n' for line in lines)})
    return run_script(SCRIPT, '--links', os.path.join(root, 'link_graph.txt'))


SOUND = {
    'base/result.h': '#pragma once\n',
    'geometry/polygon.h': '#include "base/result.h"\n',
    'geometry/polygon.cpp': '#include "geometry/polygon.h"\n#include <vector>\n',
    'geometry/tests/polygon_test.cpp': '#include "geometry/polygon.h"\n#include "tests/support/reference.h"\n',
    'product/part/frames.h': '#include "geometry/polygon.h"\n',
    'product/builders/readers/sections.h': '#include "product/part/frames.h"\n',
    'product/builders/kinds/box.h': '#include "product/builders/readers/sections.h"\n',
    'product/builders/kinds/box.cpp': '#include "box.h"\n#include "product/builders/readers/sections.h"\n',
    'product/builders/kinds/tests/box_test.cpp': '#include "product/builders/kinds/box.h"\n',
    'product/builders/part_builder.h': '#include "product/builders/kinds/box.h"\n',
    'product/builders/checks/kind_checks.cpp': '#include "product/builders/part_builder.h"\n',
    'product/records.h': '#include "product/builders/part_builder.h"\n',
    'tests/support/reference.h': '#include "product/records.h"\n',
    'bench/b.cpp': '#include "product/records.h"\n',
}


class CheckLayers(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        code, out = run(tree(SOUND))
        self.assertEqual((code, out), (0, ''))

    def test_each_planted_upward_include_fails_with_its_place(self):
        cases = [
            # (file, planted text, the folder it reaches)
            ('geometry/polygon.cpp', '#include "product/part/frames.h"\n', 'product/part/'),
            ('product/part/frames.h', '  #  include "product/records.h"\n', 'product/'),
            ('product/builders/kinds/box.cpp', '#include "product/records.h"\n', 'product/'),
            ('geometry/tests/polygon_test.cpp', '#include "product/builders/readers/sections.h"\n',
             'product/builders/readers/'),
            # the part builders' own layers: a kind reaches neither the
            # builders' root nor the checks, a reader no kind
            ('product/builders/kinds/box.cpp', '#include "product/builders/part_builder.h"\n', 'product/builders/'),
            ('product/builders/kinds/tests/box_test.cpp', '#include "product/builders/part_builder.h"\n',
             'product/builders/'),
            ('product/builders/part_builder.h', '#include "product/builders/checks/kind_checks.h"\n',
             'product/builders/checks/'),
            ('product/builders/readers/sections.h', '#include "../kinds/box.h"\n', 'product/builders/kinds/'),
            # a sibling folder's header named beside the file
            ('product/part/frames.h', '#include "../builders/part_builder.h"\n', 'product/builders/'),
        ]
        for path, planted, reaches in cases:
            with self.subTest(path=path, planted=planted):
                files = dict(SOUND)
                files[path] = files[path] + planted
                code, out = run(tree(files))
                self.assertEqual(code, 1, out)
                line = len(files[path].splitlines())
                self.assertIn(f'{path}:{line}: includes', out)
                self.assertIn(f'of {reaches}, which lies above', out)
                self.assertIn('1 upward include(s)', out)

    def test_a_layer_apart_from_its_top_folder_fails(self):
        # A top folder's layers follow each other; one listed past another
        # top folder fails, naming it and what lies between.
        scattered = CMAKE.replace('  geometry\n', '  product/low\n  geometry\n')
        code, out = run(tree(dict(SOUND, **{'CMakeLists.txt': scattered})))
        self.assertEqual(code, 1)
        self.assertIn('product/part: a layer of product/, but geometry/ lies between', out)
        self.assertEqual(out.count('lies between'), 1)

    def test_a_tree_without_the_layer_list_is_an_error(self):
        code, _ = run(tree({'CMakeLists.txt': 'project(x)\n', 'base/a.h': ''}))
        self.assertNotEqual(code, 0)


APART_CMAKE = """set(KOLVO_FOLDERS
  base
  base/files
  design/store
  api_model
  service/files
  service
  server/state
  server
  bug_report
  client
  client/forms
  ui)
"""

APART_SOUND = {
    'CMakeLists.txt': APART_CMAKE,
    'base/result.h': '#pragma once\n',
    'base/files/file_replace.h': '#include "base/result.h"\n',
    'design/store/save.cpp': '#include "base/files/file_replace.h"\n',
    'api_model/decal.h': '#include "base/result.h"\n',
    'service/files/replace_file.h': '#include "base/files/file_replace.h"\n',
    'service/ws_client.cpp': '#include "service/files/replace_file.h"\n#include "api_model/decal.h"\n',
    'server/state/server_state.h': '#include "service/ws_client.h"\n',
    'server/tests/test_server.h': '#include "server/state/server_state.h"\n',
    # a generated header, found only in the build folder
    'bug_report/outbox.cpp': '#include "bug_report/settings.h"\n#include "service/files/replace_file.h"\n',
    'bug_report/testing/intake.cpp': '#include "server/tests/test_server.h"\n',
    'client/design_item.cpp': ('#include "api_model/decal.h"\n#include "base/result.h"\n'
                               '#include "service/ws_client.h"\n'),
    'client/forms/form.cpp': '#include "client/design_item.h"\n#include "../design_item.h"\n',
    'client/design_item.h': '#include "client/reading.h"\n',
    'client/reading.h': '',
    'client/forms/form.h': '#include "client/reading.h"\n',
    'client/tests/answer_test.cpp': '#include "server/tests/test_server.h"\n#include "design/store/save.h"\n',
    'client/calls_tests/support.h': '#include "server/state/server_state.h"\n',
    'client/subscription/tests/streams_test.cpp': '#include "server/tests/test_server.h"\n',
    # ui/ and its folders are not in the layer list yet: the rule holds for them all the same
    'ui/core/queue.h': '#include "base/result.h"\n',
    'ui/bridge/view.cpp': ('#include "ui/core/queue.h"\n#include "client/design_item.h"\n'
                           '#include "bug_report/outbox.h"\n'),
    'ui/shell/tests/window_test.cpp': '#include "server/tests/test_server.h"\n',
}


class StandApart(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        code, out = run(tree(APART_SOUND))
        self.assertEqual((code, out), (0, ''))

    def test_each_include_of_the_core_fails_with_its_place(self):
        cases = [
            # (file, planted text, what the message names)
            ('client/design_item.cpp', '#include "server/state/server_state.h"\n', 'client/'),
            ('client/forms/form.cpp', '#include "server/state/server_state.h"\n', 'client/'),
            ('client/design_item.h', '#include "../server/state/server_state.h"\n', 'client/'),
            # below the service in the layer order, so only this rule sees it
            ('service/files/replace_file.h', '#include "design/store/save.h"\n', 'service/'),
            ('bug_report/outbox.cpp', '#include "design/store/save.h"\n', 'bug_report/'),
            ('ui/shell/window.cpp', '#include "server/state/server_state.h"\n', 'ui/'),
            ('ui/core/queue.h', '#include "design/store/save.h"\n', 'ui/'),
            # only the window may include the bug report
            ('client/design_item.cpp', '#include "bug_report/outbox.h"\n', 'client/'),
            # a library file is no test
            ('client/design_item.cpp', '#include "tests/support/temp_folder.h"\n', 'client/'),
        ]
        for path, planted, apart in cases:
            with self.subTest(path=path, planted=planted):
                files = dict(APART_SOUND)
                files[path] = files.get(path, '') + planted
                code, out = run(tree(files))
                self.assertEqual(code, 1, out)
                line = len(files[path].splitlines())
                self.assertIn(f'{path}:{line}: includes {planted.split()[1]}, but {apart} stands apart from the core',
                              out)
                self.assertIn('1 include(s) of the core', out)

    def test_the_message_lists_what_the_folder_may_include(self):
        files = dict(APART_SOUND)
        files['ui/app/panes.cpp'] = '#include "server/state/server_state.h"\n'
        _, out = run(tree(files))
        self.assertIn('may include only base/, api_model/, service/, client/, bug_report/, ui/', out)


def node(name, folder, links='', kind='STATIC_LIBRARY'):
    return (name, folder, kind, links)


LINKS_SOUND = [
    node('kolvo_base', 'base', 'ICU::uc'),
    node('kolvo_base_files', 'base/files', 'kolvo_base;$<LINK_ONLY:PkgConfig::SODIUM>'),
    node('kolvo_design_store', 'design/store', 'kolvo_base_files;kolvo_base'),
    node('kolvo_api_model', 'api_model', 'kolvo_base', kind='INTERFACE_LIBRARY'),
    node('kolvo_service_files', 'service/files', 'kolvo_base_files;kolvo_base'),
    node('kolvo_service', 'service', 'kolvo_base;kolvo_api_model;kolvo_service_files;Threads::Threads'),
    node('kolvo_server_answers', 'server/designs/answers', 'kolvo_api_model;kolvo_design_store'),
    node('kolvo_server_state', 'server/state', 'kolvo_server_answers;kolvo_service'),
    node('kolvo_bug_report', 'bug_report', 'kolvo_service;$<LINK_ONLY:OpenSSL::SSL>'),
    node('kolvo_client', 'client', 'kolvo_api_model;kolvo_base;PkgConfig::CURL;$<LINK_ONLY:PkgConfig::CURL>'),
    node('kolvo_client_subscription', 'client/subscription', 'kolvo_api_model'),
    node('kolvo_client_forms', 'client/forms', 'kolvo_client'),
    # test code may link the real server
    node('kolvo_client_tests', 'client', 'kolvo_client;kolvo_server_state;GTest::gtest', kind='EXECUTABLE'),
    node('kolvo_ui_bridge', 'ui/bridge', 'kolvo_client;kolvo_bug_report;Qt6::Widgets'),
]


def planted_links(name, extra):
    """LINKS_SOUND with EXTRA appended to what NAME links."""
    lines = []
    for line in LINKS_SOUND:
        if line[0] == name:
            line = (line[0], line[1], line[2], ';'.join(filter(None, [line[3], extra])))
        lines.append(line)
    return lines


class LinkCheck(unittest.TestCase):
    def test_a_sound_graph_passes(self):
        self.assertEqual(run_links(LINKS_SOUND), (0, ''))

    def test_each_core_library_reached_fails_with_its_way(self):
        cases = [
            # (library, planted link, the faults expected)
            ('kolvo_client', '$<LINK_ONLY:kolvo_server_answers>', [
                'kolvo_client links kolvo_server_answers of server/designs/answers/: '
                'kolvo_client -> kolvo_server_answers',
                'kolvo_client_forms links kolvo_server_answers of server/designs/answers/: '
                'kolvo_client_forms -> kolvo_client -> kolvo_server_answers',
                'kolvo_ui_bridge links kolvo_server_answers of server/designs/answers/: '
                'kolvo_ui_bridge -> kolvo_client -> kolvo_server_answers']),
            ('kolvo_service_files', 'kolvo_design_store', [
                'kolvo_bug_report links kolvo_design_store of design/store/: '
                'kolvo_bug_report -> kolvo_service -> kolvo_service_files -> kolvo_design_store',
                'kolvo_service links kolvo_design_store of design/store/: '
                'kolvo_service -> kolvo_service_files -> kolvo_design_store',
                'kolvo_service_files links kolvo_design_store of design/store/: '
                'kolvo_service_files -> kolvo_design_store',
                'kolvo_ui_bridge links kolvo_design_store of design/store/: '
                'kolvo_ui_bridge -> kolvo_bug_report -> kolvo_service -> kolvo_service_files -> kolvo_design_store']),
            ('kolvo_client_subscription', 'kolvo_bug_report', [
                'kolvo_client_subscription links kolvo_bug_report of bug_report/: '
                'kolvo_client_subscription -> kolvo_bug_report']),
            ('kolvo_ui_bridge', 'kolvo_server_state', [
                'kolvo_ui_bridge links kolvo_server_state of server/state/: kolvo_ui_bridge -> kolvo_server_state']),
        ]
        for name, planted, faults in cases:
            with self.subTest(name=name, planted=planted):
                code, out = run_links(planted_links(name, planted))
                self.assertEqual(code, 1, out)
                self.assertEqual(out.splitlines()[:-1], faults)
                self.assertIn(f'{len(faults)} link fault(s)', out)

    def test_a_listed_library_missing_or_built_elsewhere_fails(self):
        without_forms = [line for line in LINKS_SOUND if line[0] != 'kolvo_client_forms']
        code, out = run_links(without_forms)
        self.assertEqual(code, 1, out)
        self.assertIn('kolvo_client_forms: listed to stand apart from the core, but no such library is built', out)
        code, out = run_links(LINKS_SOUND + [node('kolvo_ui_embed', 'app/embed', 'kolvo_server_state')])
        self.assertEqual(code, 1, out)
        self.assertIn('kolvo_ui_embed: listed to stand apart from the core, but it is built in app/embed/', out)

    def test_a_graph_that_is_no_graph_is_an_error(self):
        root = tree({'link_graph.txt': 'kolvo_client client\n'})
        code, _ = run_script(SCRIPT, '--links', os.path.join(root, 'link_graph.txt'))
        self.assertNotEqual(code, 0)


UI_CMAKE = """set(KOLVO_FOLDERS
  base
  ui/core
  ui/app
  ui/shell
  ui/canvas
  ui/widgets
  ui/bridge
  app)
"""

UI_SOUND = {
    'CMakeLists.txt': UI_CMAKE,
    'base/result.h': '#pragma once\n',
    'ui/core/ui_tasks.h': '#include "base/result.h"\n',
    'ui/app/state.h': '#include "ui/core/ui_tasks.h"\n',
    'ui/shell/application.h': '#include <string>\n#include "ui/core/ui_tasks.h"\n',
    'ui/shell/text_qt.h': '#include <QString>\n',
    'ui/shell/application.cpp': '#include <QApplication>\n#include <QtGui/QImage>\n#include "ui/shell/text_qt.h"\n',
    'ui/shell/tests/about_test.cpp': '#include <QTest>\n#include "ui/shell/application.h"\n',
    'ui/canvas/canvas.h': '#include "ui/shell/application.h"\n',
    'ui/canvas/canvas_qt.h': '#include <QOpenGLWidget>\n#include "ui/shell/text_qt.h"\n',
    'ui/widgets/main_window.cpp': '#include "ui/canvas/canvas_qt.h"\n#include <QMainWindow>\n',
    'ui/bridge/start.cpp': '#include "ui/app/state.h"\n#include "ui/widgets/main_window.h"\n',
    'ui/widgets/main_window.h': '#include <queue>\n',
    'app/main.cpp': '#include "ui/bridge/start.h"\n#include "ui/shell/application.h"\n',
    'ui/bridge/start.h': '',
    'tests/support/gui/window_checks_qt.h': '#include <QImage>\n',
}


class QtIncludes(unittest.TestCase):
    def test_qt_in_its_places_passes(self):
        code, out = run(tree(UI_SOUND))
        self.assertEqual((code, out), (0, ''))

    def test_each_misplaced_qt_include_fails_with_its_place(self):
        cases = [
            # (file, planted text, a part of the message)
            ('ui/core/ui_tasks.h', '#include <QObject>\n', 'includes <QObject>, but only ui/shell/'),
            ('ui/app/state.h', '#include <QtCore/QString>\n', 'includes <QtCore/QString>, but only'),
            ('ui/bridge/start.cpp', '#include "ui/shell/text_qt.h"\n', 'includes "ui/shell/text_qt.h", but only'),
            ('app/main.cpp', '#include <QApplication>\n', 'but only ui/shell/, ui/canvas/, ui/widgets/ may'),
            ('ui/shell/application.h', '#include <QString>\n', 'in a plain header of ui/shell/'),
            ('ui/canvas/canvas.h', '#include "ui/canvas/canvas_qt.h"\n', 'in a plain header of ui/canvas/'),
            ('ui/widgets/main_window.h', '  #  include <QWidget>\n', 'in a plain header of ui/widgets/'),
            ('ui/widgets/main_window.cpp', '#include "ui/app/state.h"\n', 'of ui/app/: a Qt folder includes only'),
        ]
        for path, planted, message in cases:
            with self.subTest(path=path, planted=planted):
                files = dict(UI_SOUND)
                files[path] = files[path] + planted
                code, out = run(tree(files))
                self.assertEqual(code, 1, out)
                line = len(files[path].splitlines())
                self.assertIn(f'{path}:{line}: includes', out)
                self.assertIn(message, out)
                self.assertIn('1 Qt include(s) out of place', out)
                self.assertNotIn('upward include(s)', out)


NEST_CMAKE = """set(KOLVO_FOLDERS
  base
  nest
  job
  server)
"""

NEST_SOUND = {
    'CMakeLists.txt': NEST_CMAKE,
    'base/result.h': '#pragma once\n',
    'nest/nest_engine.h': '#include "base/result.h"\n',
    'nest/nest_engine.cpp': '#include "nest/nest_engine.h"\n#include "nest/search/board.h"\n',
    'nest/pass.h': '#include "nest/blocks.h"\n',
    'nest/pass.cpp': '#include "nest/pass.h"\n#include "nest/search/board.h"\n',
    'nest/arrays.h': '#include "nest/blocks.h"\n',
    'nest/arrays.cpp': '#include "nest/arrays.h"\n#include "nest/pass.h"\n',
    'nest/blocks.h': '',
    'nest/search/board.h': '#include "nest/nest_engine.h"\n#include "nest/search/obstacle.h"\n',
    'nest/search/board.cpp': '#include "board.h"\n',
    'nest/search/obstacle.h': '',
    'nest/search/obstacle.cpp': '#include "nest/search/obstacle.h"\n',
    'nest/tests/board_test.cpp': '#include "nest/search/board.h"\n',
    'job/fit.cpp': '#include "nest/nest_engine.h"\n',
    'job/a.h': '#include "job/b.h"\n',
    'job/b.cpp': '#include "job/a.h"\n',
    'job/b.h': '',
    'job/tests/fit_test.cpp': '#include "nest/nest_engine.h"\n',
    'server/state.h': '#include "nest/nest_engine.h"\n',
    'bench/board_bench.cpp': '#include "nest/search/board.h"\n',
    'tools/probe.cpp': '#include "nest/search/obstacle.h"\n',
}


class NestEngine(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        code, out = run(tree(NEST_SOUND))
        self.assertEqual((code, out), (0, ''))

    def test_each_include_of_the_engine_inside_fails_with_its_place(self):
        # Library files and tests outside nest/, by path from the root or
        # beside the file; bench/ and tools/ are not judged.
        cases = [
            ('job/fit.cpp', '#include "nest/search/board.h"\n'),
            ('job/tests/fit_test.cpp', '#include "nest/search/obstacle.h"\n'),
            ('server/state.h', '#include "../nest/search/board.h"\n'),
        ]
        for path, planted in cases:
            with self.subTest(path=path):
                files = dict(NEST_SOUND)
                files[path] = files[path] + planted
                code, out = run(tree(files))
                self.assertEqual(code, 1, out)
                line = len(files[path].splitlines())
                self.assertIn(f'{path}:{line}: includes', out)
                self.assertIn('the nest engine\'s inside: outside nest/ include nest/nest_engine.h', out)
                self.assertIn('1 include(s) of the nest engine\'s inside', out)

    def test_two_files_of_a_nest_folder_that_include_each_other_fail(self):
        # A header or its source including the other's header, either way;
        # a file's own header and an include across folders are no pair.
        cases = [
            ('nest/pass.cpp', '#include "nest/arrays.h"\n', 'nest/arrays.cpp:2', 'nest/pass.cpp:3', 'nest/'),
            ('nest/blocks.h', '#include "nest/pass.h"\n', 'nest/blocks.h:1', 'nest/pass.h:1', 'nest/'),
            ('nest/search/obstacle.h', '#include "board.h"\n', 'nest/search/board.h:2', 'nest/search/obstacle.h:1',
             'nest/search/'),
        ]
        for path, planted, one, other, folder in cases:
            with self.subTest(path=path, planted=planted):
                files = dict(NEST_SOUND)
                files[path] = files[path] + planted
                code, out = run(tree(files))
                self.assertEqual(code, 1, out)
                self.assertIn(one, out)
                self.assertIn(other, out)
                self.assertIn(f'two files of {folder} include each other', out)
                self.assertIn('1 pair(s) of files that include each other in nest/', out)

    def test_every_folder_s_pairs_are_listed_on_asking(self):
        # job/ is not held to the rule, but its pair is listed when asked for.
        root = tree(NEST_SOUND)
        code, out = run_script(SCRIPT, '--mutual-everywhere', root)
        self.assertEqual(code, 1, out)
        self.assertIn('job/a.h:1: includes "job/b.h", and job/b.cpp:1: includes "job/a.h"', out)
        self.assertIn('1 pair(s) of files that include each other', out)


NAMES_CMAKE = """set(KOLVO_FOLDERS
  base
  geometry
  export/panels
  export
  nest
  nest/search)
"""

NAMES_SOUND = {
    'CMakeLists.txt': NAMES_CMAKE,
    'base/CMakeLists.txt': 'kolvo_folder(kolvo_base)\n',
    'base/result.h': 'namespace kolvo {\n}\nnamespace kolvo::unicode {\n}\n',
    'geometry/CMakeLists.txt': '# kolvo_other: a comment names no target\nkolvo_folder(kolvo_geometry DEPS kolvo_base)\n',
    'geometry/polygon.h': 'namespace kolvo::geometry {\nstruct Polygon {};\n}\n',
    'geometry/tests/polygon_test.cpp': 'namespace kolvo::geometry::polygon_test {\n}\n',
    'export/panels/CMakeLists.txt': 'kolvo_folder(kolvo_export_panels)\n',
    'export/panels/tabs.h': 'namespace kolvo::exporting {\n}\n',
    'export/CMakeLists.txt': 'kolvo_library(kolvo_export_svg SOURCES svg.cpp)\n',
    'nest/CMakeLists.txt': 'kolvo_folder(kolvo_nest)\nif(KOLVO_TESTS)\n  kolvo_tests(kolvo_nest_sweep_tests)\nendif()\n',
    # Declared ahead, another folder's types are only named.
    'nest/records.h': ('namespace kolvo::geometry {\nstruct Polygon;\nclass Ring; // the outline\n'
                       'template <typename T> struct Box;\nenum class Side : int;\n}  // namespace kolvo::geometry\n'
                       'namespace kolvo::nest {\n}\n'),
    'nest/search/board.cpp': 'namespace kolvo::nest {\nnamespace {\n}\n}\n',
    # A test prints another folder's type where gtest finds the printer.
    'nest/tests/pass_test.cpp': ('namespace kolvo::geometry {\nvoid PrintTo(const Polygon& p, std::ostream* out) {\n'
                                 '  *out << "{" << p.size() << "}";\n}\n}\nnamespace kolvo::nest {\n}\n'),
    # A namespace of a folder outside the layers (code that a layer's tests drive).
    'tools/hershey/convert.h': 'namespace kolvo::tools::hershey {\n}\n',
    'nest/tests/convert_test.cpp': 'namespace kolvo::tools::hershey {\n}\n',
    'bench/b.cpp': 'namespace kolvo::bench {\n}\n',
}


class FolderNames(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        code, out = run(tree(NAMES_SOUND))
        self.assertEqual((code, out), (0, ''))

    def test_each_name_of_another_room_fails_with_its_place(self):
        cases = [
            # (file, its new text, what the fault line says)
            ('geometry/CMakeLists.txt', 'kolvo_folder(kolvo_export_geometry)\n',
             'geometry/CMakeLists.txt: declares kolvo_export_geometry'),
            ('geometry/CMakeLists.txt', 'kolvo_folder(kolvo_geometryx)\n', 'declares kolvo_geometryx'),
            ('export/panels/CMakeLists.txt', 'kolvo_folder(kolvo_panels)\n', 'declares kolvo_panels: a target of export/'),
            ('nest/CMakeLists.txt', 'kolvo_folder(kolvo_nest)\n  kolvo_gui_tests(kolvo_sweep_tests PLATFORM xcb)\n',
             'declares kolvo_sweep_tests'),
            ('geometry/polygon.h', 'namespace kolvo::product {\nstruct Polygon {};\n}\n',
             'geometry/polygon.h:1: opens namespace kolvo::product, but geometry/\'s namespace is kolvo::geometry'),
            ('geometry/polygon.h', '\n  namespace kolvo {\n}\n', 'geometry/polygon.h:2: opens namespace kolvo,'),
            ('export/panels/tabs.h', 'namespace kolvo::panels {\n}\n',
             'export/panels/tabs.h:1: opens namespace kolvo::panels, but export/\'s namespace is kolvo::exporting'),
            ('nest/search/board.cpp', '/* namespace kolvo::nest { */\nnamespace kolvo::geometryx {\n}\n',
             'nest/search/board.cpp:2: opens namespace kolvo::geometryx'),
            ('geometry/tests/polygon_test.cpp', 'namespace kolvo::nest {\n}\n',
             'geometry/tests/polygon_test.cpp:1: opens namespace kolvo::nest'),
            # base holds the root namespace, but not another folder's
            ('base/result.h', 'namespace kolvo::geometry {\nint area();\n}\n',
             'base/result.h:1: opens namespace kolvo::geometry, but base/\'s namespace is kolvo'),
            # a definition is no declaration ahead, and a test's block that
            # defines more than printers is no printers' block
            ('nest/records.h', 'namespace kolvo::geometry {\nstruct Polygon;\nstruct Ring {};\n}\n',
             'nest/records.h:1: opens namespace kolvo::geometry'),
            ('nest/tests/pass_test.cpp', 'namespace kolvo::geometry {\nvoid PrintTo(int, std::ostream*) {}\n'
             'int area() { return 0; }\n}\n', 'nest/tests/pass_test.cpp:1: opens namespace kolvo::geometry'),
            # printers belong in the type's namespace in tests, not in a library
            ('nest/records.h', 'namespace kolvo::geometry {\nvoid PrintTo(int, std::ostream*) {}\n}\n',
             'nest/records.h:1: opens namespace kolvo::geometry'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                files = dict(NAMES_SOUND)
                files[path] = text
                code, out = run(tree(files))
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertIn('1 name(s) of another room', out)


if __name__ == '__main__':
    unittest.main()
