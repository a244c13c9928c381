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


if __name__ == '__main__':
    unittest.main()
