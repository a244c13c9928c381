#!/usr/bin/env python3
"""The README path check on small fixture trees: a page naming a path that
does not exist fails, naming the page, the line and the path; paths that
exist pass, read from the root, as bare names anywhere in the tree, through a
placeholder or a `*`, as link targets from the page's own folder, and in a
span that runs over a line break; system paths, build outputs, routes, JSON
bodies, options and assignments are not judged."""
import os
import unittest

from fixture_tree import run_script, write_tree

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_readme_paths.py')

FILES = {
    'app/main.cpp': '',
    'ui/bridge/outline_event_router.cpp': '',
    'ui/app/offline_tests/model_test.cpp': '',
    'fuzz/regressions/toml/crash-1': '',
    'scripts/packages.d/base.txt': '',
    'scripts/run.sh': '',
    '.ci/run': '',
    'docs/commands.md': 'Back to the [README](../README.md); `scripts/run.sh`.\n',
}

SOUND_README = """# Kolvo

```
bash scripts/run.sh --export examples/workshop.kolvo --out /tmp/kolvo-workshop
```

`app/main.cpp`: the command line; `ui/bridge` and `ui/app/` hold the window.
`.ci/run`, `outline_event_router.cpp`, `offline_tests/`, a `.kolvo` file.
`fuzz/regressions/TARGET/`, `scripts/packages.d/*.txt`, [commands](docs/commands.md).
`python3 scripts/run.sh [--kolvo build/release/app/kolvo] [--edits
1000]`, `#include "app/main.cpp"`, `kolvo::geometry`, `walls:T`.
`/etc/hosts`, `~/.kolvo/kolvo.log`, `build/test/app/kolvo`, `TZ=Pacific/Chatham`,
`PATCH /designs/{id}/cam`, `{"folder":"/tmp/kolvo-job"}`,
`-DKOLVO_REPORT_INTAKE_URL=https://your.intake`, `/usr/share/doc/*/copyright`.
"""


def tree(readme, extra=None):
    files = dict(FILES)
    files['README.md'] = readme
    files['examples/workshop.kolvo'] = ''
    files.update(extra or {})
    return write_tree('kolvo-readme-', files)


def run(root):
    return run_script(SCRIPT, root)


class CheckReadmePaths(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        self.assertEqual(run(tree(SOUND_README)), (0, ''))

    def test_each_missing_path_fails_with_its_place(self):
        cases = [
            # (text added to the README, the path named in the fault)
            ('`app/mian.cpp`\n', 'app/mian.cpp'),
            ('`ui/shell` and more\n', 'ui/shell'),
            ('`events.h`\n', 'events.h'),
            ('`window_tests/`\n', 'window_tests/'),
            ('`fuzz/regressions/TARGET/seeds/`\n', 'fuzz/regressions/TARGET/seeds/'),
            ('`scripts/packages.d/*.list`\n', 'scripts/packages.d/*.list'),
            ('[the guide](docs/guide.md)\n', 'docs/guide.md'),
            ('`bash scripts/run.sh` then `bash scripts/gone.sh`\n', 'scripts/gone.sh'),
            ('`taskset -c 0-5 bash\nscripts/gone.sh nest_bench`\n', 'scripts/gone.sh'),
            ('`#include "app/gone.h"`\n', 'app/gone.h'),
        ]
        for added, named in cases:
            with self.subTest(added=added):
                readme = SOUND_README + added
                code, out = run(tree(readme))
                self.assertEqual(code, 1, out)
                line = len(SOUND_README.splitlines()) + len(added.splitlines())
                self.assertEqual(out, f'README.md:{line}: `{named}` names no file or folder of the repository\n')

    def test_a_docs_page_is_checked_and_its_links_read_from_its_folder(self):
        extra = {'docs/conventions.md': 'See [the README](README.md) and `ui/app/gone.h`.\n'}
        code, out = run(tree(SOUND_README, extra))
        self.assertEqual(code, 1, out)
        self.assertIn('docs/conventions.md:1: `README.md` names no file', out)
        self.assertIn('docs/conventions.md:1: `ui/app/gone.h` names no file', out)

    def test_a_fenced_block_is_checked(self):
        code, out = run(tree(SOUND_README + '```\nbash scripts/test.sh\n```\n'))
        self.assertEqual(code, 1, out)
        self.assertIn('`scripts/test.sh` names no file', out)

    def test_build_outputs_and_third_party_do_not_count_as_bare_names(self):
        extra = {'build/test/app/kolvo_test.cpp': '', 'third_party/lib/vendored.h': ''}
        code, out = run(tree(SOUND_README + '`kolvo_test.cpp` and `vendored.h`\n', extra))
        self.assertEqual(code, 1, out)
        self.assertIn('`kolvo_test.cpp`', out)
        self.assertIn('`vendored.h`', out)


if __name__ == '__main__':
    unittest.main()
