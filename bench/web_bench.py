"""The page's benchmark in headless Chromium, beside the desktop's, on the
same processors:

    python3 bench/web_bench.py [--frames N] [--cpus 0,1] [--desktop build/release/brisklane]

For each quality it opens index.html?bench=N&quality=Q (the bare canvas
first, then N frames of the first level with the autopilot driving; each
frame is timed to the end of its drawing, at the display's rate of 60 a
second), then runs the desktop's `--bench-frames N --quality Q` under Xvfb. It prints both sets of figures, the page's time from opening to its
first playable frame (on a local server), and the page's size as a web server
sends it compressed, each against its goal. Figures measured on a busy
machine are noisy: run it on a quiet one.
"""
import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
import page_check  # noqa: E402

GOALS = {"low": (60, 0), "high": (30, 20)}  # median fps, 99th percentile fps


def page_figures(server, frames, quality, cpus):
    # At the display's rate, as a player sees it: without the browser's frame
    # limit its compositor makes frames as fast as it can and takes the
    # processors from the page's drawing.
    b = page_check.Browser(1280, 720, cpus=cpus)
    try:
        b.open(server.url(f"?bench={frames}&quality={quality}"))
        title = b.title_when_done(60 + frames)
        return title, b.console()
    finally:
        b.close()


def first_frame_seconds(server, cpus):
    b = page_check.Browser(1280, 720, cpus=cpus)
    try:
        b.open(server.url("?data=bench-start"))
        b.wait_ready(30)
        return b.driver.execute_script("return Module.blReadyAt") / 1000.0
    finally:
        b.close()


def compressed_size(page_dir):
    total = 0
    for name in sorted(os.listdir(page_dir)):
        with open(os.path.join(page_dir, name), "rb") as f:
            total += len(gzip.compress(f.read(), 9))
    return total


def fps(line):
    m = re.search(r"median ([\d.]+) ms \((\d+) fps\), 99th percentile ([\d.]+) ms \((\d+) fps\)", line)
    return (float(m.group(1)), float(m.group(3))) if m else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--frames", type=int, default=600)
    ap.add_argument("--cpus", default="0,1", help="the processors both run on (taskset); empty for all")
    ap.add_argument("--page", default=os.path.join(here, "..", "build", "web"))
    ap.add_argument("--desktop", default=os.path.join(here, "..", "build", "release", "brisklane"))
    a = ap.parse_args()
    server = page_check.Server(os.path.abspath(a.page), os.path.join(here, ".."))
    met = True
    try:
        for quality in ("low", "high"):
            title, out = page_figures(server, a.frames, quality, a.cpus)
            print(f"=== page, {quality.upper()} at 1280x720 ({title})")
            print(out.strip())
            page_line = [ln for ln in out.splitlines() if ln.startswith("frame time")]
            page = fps(page_line[-1]) if page_line else None
            desktop = None
            if os.path.exists(a.desktop) and shutil.which("xvfb-run"):
                cmd = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", a.desktop, "--bench-frames", str(a.frames),
                       "--windowed", "1280x720", "--quality", quality]
                if a.cpus:
                    cmd = ["taskset", "-c", a.cpus] + cmd
                r = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
                lines = [ln for ln in r.stdout.splitlines() if ln.startswith("frame time")]
                print(f"=== desktop, {quality.upper()} at 1280x720")
                print("\n".join(ln for ln in r.stdout.splitlines() if "frame time" in ln or "bare window:" in ln))
                desktop = fps(lines[-1]) if lines else None
            if page:
                goal_med, goal_p99 = GOALS[quality]
                ok = 1000 / page[0] >= goal_med and (goal_p99 == 0 or 1000 / page[1] >= goal_p99)
                print(f"goal {goal_med} fps median" + (f", {goal_p99} at the 99th percentile" if goal_p99 else "") +
                      f": {'met' if ok else 'MISSED'}")
                met = met and ok
                if desktop:
                    ratio = page[0] / desktop[0]
                    print(f"page/desktop median frame time: {ratio:.2f}x; goal at most 2.5x: "
                          f"{'met' if ratio <= 2.5 else 'MISSED'}")
                    met = met and ratio <= 2.5
            else:
                met = False
        start = first_frame_seconds(server, a.cpus)
        print(f"\nopening to the first playable frame: {start * 1000:.0f} ms; goal under 3000 ms: "
              f"{'met' if start < 3 else 'MISSED'}")
        size = compressed_size(os.path.abspath(a.page))
        print(f"the page compressed (gzip -9, as a server sends it): {size / 1e6:.2f} MB; goal under 8 MB: "
              f"{'met' if size < 8e6 else 'MISSED'}")
        met = met and start < 3 and size < 8e6
    finally:
        server.close()
    print(f"all goals: {'met' if met else 'MISSED'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
