#!/usr/bin/env python3
"""The window's resident memory over a long run of edits, outside CI.

Starts the real program (window and its own server) on a copy of the example
design under a private X display, waits for the first sheet, then sends
width edits to the first item over the server's API, one at a time with a
pause after each answer so that every edit is re-nested and its sheet
fetched and drawn by the window, and samples the window's VmRSS as it goes.

    scripts/window_memory.py [--kolvo build/release/app/kolvo] [--edits 1000]
                             [--pause 0.4] [--every 50] [--design examples/workshop.kolvo]

Prints one line per sample (edits sent, resident MB) and the last
resident size against the one after the first sheet. Needs Xvfb.
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def log_tail(path, lines=15):
    with open(path, errors="replace") as log:
        return "".join(log.readlines()[-lines:])


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def call(port, method, path, body=None, timeout=60):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=data, method=method)
    if data is not None:
        request.add_header("Content-Type", "application/json")
    with urllib.request.urlopen(request, timeout=timeout) as answer:
        return json.loads(answer.read() or b"null")


def wait_for(test, limit, step=0.25):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = test()
        if value:
            return value
        time.sleep(step)
    return None


def settle(pid, quiet=3.0, limit=60.0):
    """Waits until the resident size has stayed within 1 MB for `quiet` seconds."""
    deadline = time.monotonic() + limit
    last, since = resident_mb(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.5)
        now = resident_mb(pid)
        if abs(now - last) > 1.0:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            break
    return resident_mb(pid)


def start_display():
    """An Xvfb of its own on a display number no other holds."""
    for number in random.sample(range(100, 400), 40):
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-noreset", "-nocursor"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if wait_for(lambda: xvfb.poll() is None and os.path.exists(f"/tmp/.X11-unix/X{number}"), 10):
            time.sleep(0.5)
            if xvfb.poll() is None:
                return xvfb, f":{number}"
        xvfb.kill()
        xvfb.wait()
    sys.exit("window_memory: no display could be started")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kolvo", default=os.path.join(ROOT, "build", "release", "app", "kolvo"))
    parser.add_argument("--design", default=os.path.join(ROOT, "examples", "workshop.kolvo"))
    parser.add_argument("--edits", type=int, default=1000)
    parser.add_argument("--pause", type=float, default=0.4, help="seconds after each answer")
    parser.add_argument("--every", type=int, default=50, help="edits between samples")
    args = parser.parse_args()
    if shutil.which("Xvfb") is None:
        sys.exit("window_memory: Xvfb is needed")

    work = tempfile.mkdtemp(prefix="kolvo-memory-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    design = os.path.join(work, os.path.basename(args.design))
    shutil.copyfile(args.design, design)
    xvfb, display = start_display()
    log_path = os.path.join(work, "kolvo.log")
    env = dict(os.environ, DISPLAY=display, HOME=home)
    with open(log_path, "w") as log:
        app = subprocess.Popen([args.kolvo, "--port", "0", design], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        def port_in_log():
            with open(log_path) as log:
                found = re.search(r"server on port (\d+)", log.read())
            return found and int(found.group(1))

        port = wait_for(port_in_log, 60)
        if not port:
            sys.exit("window_memory: the program started no server:\n" + log_tail(log_path))
        def opened():
            # The start shows a new design of its own first, then the file's.
            try:
                current = call(port, "GET", "/designs/current")
            except OSError:
                return None
            return current if current.get("items") else None

        current = wait_for(opened, 120)
        if not current:
            sys.exit("window_memory: the design did not open:\n" + log_tail(log_path))
        design_id = current["id"]
        item = current["items"][0]
        width = float(item["params"]["W"])
        first = settle(app.pid)
        print(f"after the first sheet: {first:.0f} MB (design {design_id}, item {item['id']}, W {width:g})")
        print("edits  resident MB")
        started = time.monotonic()
        for edit in range(1, args.edits + 1):
            # Widths in a cycle of 40 values: every edit is a new nest, and
            # shapes come back as a user's would.
            value = width + (edit % 40) - 20
            call(port, "PATCH", f"/designs/{design_id}/items/{item['id']}", {"params": {"W": value}})
            time.sleep(args.pause)
            if edit % args.every == 0:
                print(f"{edit:5d}  {resident_mb(app.pid):8.0f}", flush=True)
        last = settle(app.pid)
        minutes = (time.monotonic() - started) / 60
        print(f"after {args.edits} edits ({minutes:.1f} min), settled: {last:.0f} MB = "
              f"{last / first:.2f} x the size after the first sheet")
    finally:
        app.terminate()
        try:
            app.wait(timeout=20)
        except subprocess.TimeoutExpired:
            app.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
