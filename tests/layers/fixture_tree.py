"""The fixture trees the layer and path checks' tests plant their faults in,
and a run of a check script over one."""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile


def write_tree(prefix, files):
    """A temporary folder holding FILES ({relative path: text}), removed at exit."""
    root = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, root, True)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)
    return root


def run_script(script, *args):
    """(exit code, standard output) of the check SCRIPT run with ARGS."""
    done = subprocess.run([sys.executable, script, *args], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout
