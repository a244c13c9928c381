#!/usr/bin/env python3
"""The include check on small fixture trees: a planted upward include fails
it, naming the file and line; includes downward, within a folder, beside the
file and into folders outside the layer list pass."""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_layers.py')

CMAKE = """set(KOLVO_FOLDERS
  base
  geometry
  product/part  # a comment inside the list
  product/build
  product)
"""


def tree(files):
    root = tempfile.mkdtemp(prefix='kolvo-layers-')
    atexit.register(shutil.rmtree, root, True)
    files = dict(files)
    files.setdefault('CMakeLists.txt', CMAKE)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)
    return root


def run(root):
    done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout


SOUND = {
    'base/result.h': '#pragma once\n',
    'geometry/polygon.h': '#include "base/result.h"\n',
    'geometry/polygon.cpp': '#include "geometry/polygon.h"\n#include <vector>\n',
    'geometry/tests/polygon_test.cpp': '#include "geometry/polygon.h"\n#include "tests/support/reference.h"\n',
    'product/part/frames.h': '#include "geometry/polygon.h"\n',
    'product/build/spec.h': '#include "product/part/frames.h"\n',
    'product/build/kinds/box.cpp': '#include "spec.h"\n#include "product/build/spec.h"\n',
    'product/records.h': '#include "product/build/spec.h"\n',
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
            ('product/build/kinds/box.cpp', '#include "product/records.h"\n', 'product/'),
            ('geometry/tests/polygon_test.cpp', '#include "product/build/spec.h"\n', 'product/build/'),
            # a sibling folder's header named beside the file
            ('product/part/frames.h', '#include "../build/spec.h"\n', 'product/build/'),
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

    def test_a_tree_without_the_layer_list_is_an_error(self):
        code, _ = run(tree({'CMakeLists.txt': 'project(x)\n', 'base/a.h': ''}))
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


if __name__ == '__main__':
    unittest.main()
