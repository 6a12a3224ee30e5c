"""Checks of the game's web page in a real browser: Debian's Chromium,
headless, drawing WebGL 2 in software, driven through chromium-driver.

    python3 tests/web/page_check.py PAGE_DIR SOURCE_DIR CHECK

PAGE_DIR is the built page (build/web), SOURCE_DIR the source tree (its
tests/ are served beside the page, so a scenario names them as
tests/...). CHECK is one of the names in CHECKS below. Each check serves the
page on 127.0.0.1, opens it in a fresh browser profile and prints what it
found; the exit status is 0 when it held.
"""
import functools
import http.server
import importlib.util
import json
import os
import re
import shutil
import struct
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

_serve_spec = importlib.util.spec_from_file_location(
    "web_serve", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "web-serve.py"))
web_serve = importlib.util.module_from_spec(_serve_spec)
_serve_spec.loader.exec_module(web_serve)


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


class Server:
    """The page at /, the source tree's tests at /tests/."""

    def __init__(self, page_dir, source_dir, root=True):
        tests = os.path.join(source_dir, "tests")
        # Bodies a check makes for itself, by path (a scenario naming this server's port, a feed).
        self.generated = {}
        generated = self.generated

        class Handler(web_serve.Handler):
            def do_GET(self):
                clean = self.path.split("?", 1)[0]
                if clean in generated:
                    kind, body = generated[clean]
                    self.send_response(200)
                    self.send_header("Content-Type", kind)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                if not root:
                    self.send_error(404)
                    return
                super().do_GET()

            def translate_path(self, path):
                clean = path.split("?", 1)[0].split("#", 1)[0]
                if clean.startswith("/tests/"):
                    rel = os.path.normpath(clean[len("/tests/"):]).lstrip("/")
                    if rel.startswith(".."):
                        return os.path.join(tests, "missing")
                    return os.path.join(tests, rel)
                return super().translate_path(path)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=page_dir))
        self.port = self.httpd.server_port
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, query=""):
        return f"http://127.0.0.1:{self.port}/index.html{query}"

    def origin(self):
        return f"http://127.0.0.1:{self.port}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """Headless Chromium with software WebGL 2 and a profile of its own."""

    def __init__(self, width=1280, height=720, mobile=False, extra_args=(), cpus=""):
        self.profile = tempfile.mkdtemp(prefix="brisklane-chromium-")
        options = Options()
        self.launcher = None
        if cpus:
            # The browser and every process it starts on those processors only.
            self.launcher = os.path.join(self.profile, "chromium")
            with open(self.launcher, "w") as f:
                f.write(f"#!/bin/sh\nexec taskset -c {cpus} /usr/bin/chromium \"$@\"\n")
            os.chmod(self.launcher, 0o755)
        options.binary_location = self.launcher or "/usr/bin/chromium"
        for arg in ("--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--no-first-run", "--disable-gpu-sandbox", "--autoplay-policy=no-user-gesture-required",
                    f"--user-data-dir={self.profile}", f"--window-size={width},{height}", *extra_args):
            options.add_argument(arg)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses to run its sandbox as root
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.size(width, height, mobile)

    def size(self, width, height, mobile=False):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
        if mobile:
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def open(self, url):
        self.driver.get(url)

    def title_when_done(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            title = self.driver.title
            if title.startswith("brisklane: exit"):
                return title
            time.sleep(0.25)
        raise Failed(f"the page did not finish within {seconds} s (title {self.driver.title!r});"
                     f" its console:\n{self.console()}")

    def console(self):
        return self.driver.execute_script("return document.getElementById('console').textContent")

    def run_lines(self, lines):
        """Console lines after the scenario; returns (status, what they printed)."""
        before = len(self.console())
        status = self.driver.execute_script(
            "return Module.ccall('page_console', 'number', ['string'], [arguments[0]])", lines)
        return status, self.console()[before:]

    def wait_ready(self, seconds=30):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.driver.execute_script(
                    "return document.getElementById('status').classList.contains('hidden')"):
                return
            time.sleep(0.1)
        raise Failed(f"the game did not show within {seconds} s; its console:\n{self.console()}")

    def touches(self, kind, points):
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def png(self):
        return self.driver.get_screenshot_as_png()

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


def decode_png(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            check(depth == 8 and colour in (2, 6), "the screenshot is not 8-bit RGB(A)")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def parse_rects(text):
    """The screens of a layout scenario: each starts at its `banner` line."""
    screens = []
    for line in text.splitlines():
        # A query's line is "QUERY = VALUE"; a listing's lines are the values alone.
        line = line.split(" = ", 1)[-1]
        m = re.fullmatch(r"(\S+) (-?\d+) (-?\d+) (-?\d+) (-?\d+)", line.strip())
        if line.strip() == "none" or (m and m.group(1) == "banner"):
            screens.append({"banner": m and tuple(int(v) for v in m.groups()[1:]), "rects": []})
        elif m and screens:
            screens[-1]["rects"].append((m.group(1),) + tuple(int(v) for v in m.groups()[1:]))
    return screens


def overlaps(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


# --- the checks -------------------------------------------------------------

def gt1_finish(server, _):
    """GT 1 driven to its finish by a scenario, through the page; after a reload its
    best run, kept in the browser's storage, drives as the ghost."""
    name = f"finish-{os.getpid()}-{int(time.time())}"
    b = Browser()
    try:
        b.open(server.url(f"?data={name}&scenario=tests/scenarios/driving/drive_buttons.sim"))
        title = b.title_when_done(240)
        out = b.console()
        check(title == "brisklane: exit 0", f"the scenario ended with {title!r}:\n{out}")
        b.open(server.url(f"?data={name}&scenario=tests/web/scenarios/ghost_after_reload.sim"))
        title = b.title_when_done(120)
        check(title == "brisklane: exit 0", f"no ghost after the reload ({title!r}):\n{b.console()}")
        print("GT 1 finished in the page; after a reload its best run drives as the ghost")
    finally:
        b.close()


def prefs_reload(server, _):
    """What the game stores is there again after a reload, in the named store only."""
    name = f"reload-{os.getpid()}-{int(time.time())}"
    b = Browser()
    try:
        b.open(server.url(f"?data={name}&scenario=tests/web/scenarios/prefs_write.sim"))
        title = b.title_when_done(60)
        check(title == "brisklane: exit 0", f"writing ended with {title!r}:\n{b.console()}")
        # The frame's transaction is done long before this; the reload is a fresh start of the game.
        time.sleep(0.5)
        b.open(server.url(f"?data={name}&scenario=tests/web/scenarios/prefs_read.sim"))
        title = b.title_when_done(60)
        check(title == "brisklane: exit 0", f"reading after the reload ended with {title!r}:\n{b.console()}")
        # Another store name starts empty: the stores are kept apart.
        b.open(server.url(f"?data={name}-other&scenario=tests/web/scenarios/prefs_absent.sim"))
        title = b.title_when_done(60)
        check(title == "brisklane: exit 0", f"another store was not empty ({title!r}):\n{b.console()}")
        # The game itself, opened plainly on that store, finds the consent answered and shows the showroom.
        print("the values written before the reload were read after it; another store was empty")
    finally:
        b.close()


def touch_driving(server, _):
    """Touches on GAS and a steering button, two fingers at once, move and turn the car."""
    b = Browser(844, 390, mobile=True)
    try:
        b.open(server.url("?scenario=tests/web/scenarios/touch_ready.sim"))
        title = b.title_when_done(90)
        out = b.console()
        check(title == "brisklane: exit 0", f"the level did not start ({title!r}):\n{out}")
        rects = {m.group(1): tuple(int(v) for v in m.groups()[1:])
                 for m in re.finditer(r"^(\S+) (-?\d+) (-?\d+) (-?\d+) (-?\d+)$", out, re.M)}
        check("AccelerateButton" in rects and "SteerRightButton" in rects, f"no GAS or steering button drawn:\n{out}")

        def centre(r):
            return r[0] + r[2] / 2, r[1] + r[3] / 2

        _, before = b.run_lines("vehicle\nget @Car_0.rot\n")
        b.touches("touchStart", [centre(rects["AccelerateButton"]), centre(rects["SteerRightButton"])])
        time.sleep(2.5)
        _, held = b.run_lines("speed\n")
        b.touches("touchEnd", [])
        _, after = b.run_lines("get @Car_0.rot\nget @Car_0.pos\n")
        speed = float(re.search(r"(-?\d+(?:\.\d+)?)", held).group(1))
        check(speed > 2, f"the car did not move under GAS: speed {held.strip()!r}")
        check(before.strip().splitlines()[-1] != after.strip().splitlines()[0],
              f"the car did not turn: {before!r} then {after!r}")
        print(f"speed {speed:.1f} m/s while GAS and the right button were held; "
              f"{before.strip().splitlines()[-1]} then {after.strip().splitlines()[0]}")
    finally:
        b.close()


def race_picture(server, _):
    """A picture of a race is a real picture: many colours, grass, the road and the car."""
    b = Browser()
    try:
        b.open(server.url("?scenario=tests/web/scenarios/race_picture.sim"))
        title = b.title_when_done(90)
        check(title == "brisklane: exit 0", f"the race did not start ({title!r}):\n{b.console()}")
        time.sleep(1.0)  # a few frames of the game going on
        png = b.png()
        shots = os.environ.get("BRISKLANE_WEB_SHOTS")
        if shots:
            with open(os.path.join(shots, "race-1280x720.png"), "wb") as f:
                f.write(png)
        w, h, rows = decode_png(png)
        check((w, h) == (1280, 720), f"the screenshot is {w}x{h}")
        colours = set()
        for y in range(0, h, 8):
            for x in range(0, w, 8):
                r, g, bl = rows[y][x]
                colours.add((r >> 3, g >> 3, bl >> 3))
        check(len(colours) > 150, f"only {len(colours)} colours: not a rendered scene")

        # The course's pieces, each as it is drawn: grass beside the road, the
        # road's asphalt, the red player car ahead of the camera.
        share = {"grass": 0, "asphalt": 0, "car": 0}
        sampled = 0
        for y in range(0, h, 4):
            for x in range(0, w, 4):
                r, g, bl = rows[y][x]
                sampled += 1
                if g > r + 30 and g > bl + 30:
                    share["grass"] += 1
                elif max(r, g, bl) - min(r, g, bl) < 18 and 50 < r < 190:
                    share["asphalt"] += 1
                elif r > 170 and g < 90 and bl < 90:
                    share["car"] += 1
        share = {k: v / sampled for k, v in share.items()}
        check(share["grass"] > 0.05, f"too little grass: {share}")
        check(share["asphalt"] > 0.10, f"too little road: {share}")
        check(share["car"] > 0.005, f"no red car: {share}")
        centre = [rows[y][x] for y in range(h // 3, 2 * h // 3, 4) for x in range(w // 3, 2 * w // 3, 4)]
        check(len(set(centre)) > 50, "the middle of the picture is flat")
        print(f"{len(colours)} colours; grass {share['grass']:.0%}, road {share['asphalt']:.0%}, "
              f"car {share['car']:.1%} of the picture")
    finally:
        b.close()


def layout(server, size):
    """Nothing a player can press lies under the banner or off the page, menu and level alike."""
    w, h = (int(v) for v in size.split("x"))
    b = Browser(w, h, mobile=w < 1000 or h < 600)
    try:
        total = 0
        for scenario in ("tests/app/desktop/scenarios/layout_menu.sim",
                         "tests/app/desktop/scenarios/layout_level.sim"):
            b.open(server.url(f"?scenario={scenario}"))
            title = b.title_when_done(180)
            out = b.console()
            check(title == "brisklane: exit 0", f"{scenario} at {size} ended with {title!r}:\n{out}")
            screens = parse_rects(out)
            check(len(screens) >= 2, f"{scenario} at {size}: {len(screens)} screens in\n{out}")
            for n, screen in enumerate(screens):
                check(screen["banner"] is not None, f"{scenario} screen {n} at {size}: no banner shown")
                for name, x, y, rw, rh in screen["rects"]:
                    check(not overlaps((x, y, rw, rh), screen["banner"]),
                          f"{scenario} screen {n} at {size}: {name} {x} {y} {rw} {rh} lies under the banner "
                          f"{screen['banner']}")
                    check(x >= 0 and y >= 0 and x + rw <= w and y + rh <= h,
                          f"{scenario} screen {n} at {size}: {name} {x} {y} {rw} {rh} leaves the page")
                    total += 1
        print(f"{size}: {total} pressable rects, none under the banner or off the page")
    finally:
        b.close()


def tiny_png():
    """A 2x2 opaque PNG."""
    raw = b"".join(b"\x00" + bytes([200, 40, 40] * 2) for _ in range(2))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def downloads(server, _):
    """The promotion feed through the browser's fetch: a feed of this origin and its image
    arrive; one of another origin, which does not consent, is refused and is a failed feed;
    one past the size limit is refused too."""
    other = Server(os.devnull, os.devnull, root=False)  # another origin: no CORS headers
    b = Browser()
    try:
        feed = {"slots": [{"slotid": "m1a", "adurl": "market://details?id=com.quillfen.a",
                           "imgurl": server.origin() + "/gen/a.png"}]}
        server.generated["/gen/feed.json"] = ("application/json", json.dumps(feed).encode())
        server.generated["/gen/a.png"] = ("image/png", tiny_png())
        server.generated["/gen/large.json"] = ("application/json", b" " * (2 << 20))
        other.generated["/gen/feed.json"] = ("application/json", json.dumps(feed).encode())

        def scenario(main, backscreen):
            server.generated["/gen/feeds.sim"] = ("text/plain", (
                f'override IAS_Manager.IAS_AdURL "{main}"\n'
                f'override IAS_Manager.IAS_AdURL_Backscreen "{backscreen}"\n'
                "pref PolicyCheck 1\npref yesprivacy 1\nstart\nwindow frames 2\n").encode())
            b.open(server.url("?scenario=gen/feeds.sim"))
            title = b.title_when_done(60)
            check(title == "brisklane: exit 0", f"the menu did not start ({title!r}):\n{b.console()}")

        def held(status, out):
            # The console's status counts every failure of its run; these lines' own are in their output.
            return status != 2 and "FAIL" not in out

        def settled(lines, seconds=20):
            # The page's own frames run the transfers; the console asks between them.
            end = time.monotonic() + seconds
            while True:
                status, out = b.run_lines(lines)
                if held(status, out) or time.monotonic() > end:
                    return held(status, out), out
                time.sleep(0.5)

        refused = ("IAS feed (Backscreen): the feed could not be downloaded: the browser refused the request "
                   "or the network failed (TypeError: Failed to fetch)")
        scenario(server.origin() + "/gen/feed.json", other.origin() + "/gen/feed.json")
        ok, out = settled("expect get IAS_Manager.Main_IASReady == true\n"
                          "expect get IAS_Manager.Main_BannerTextures.count == 1\n"
                          f'expect log HAS "{refused}"\n')
        check(ok, f"this origin's feed and its image did not arrive, or the other origin's was not refused:\n{out}")
        scenario(server.origin() + "/gen/large.json", "ftp://127.0.0.1/feed.json")
        ok, out = settled('expect log HAS "IAS feed (Main): the feed could not be downloaded: '
                          'response is larger than the limit of 1048576 bytes"\n'
                          'expect log HAS "IAS feed (Backscreen): the feed could not be downloaded: '
                          'URL scheme \\"ftp\\" is not allowed (only http and https)"\n')
        check(ok, f"the large feed or the ftp URL was not refused:\n{out}")
        print("this origin's feed and image arrived; another origin's was refused; "
              "a feed past 1 MiB and an ftp URL were refused")
    finally:
        b.close()
        other.close()


CHECKS = {
    "downloads": (downloads, None),
    "gt1_finish": (gt1_finish, None),
    "prefs_reload": (prefs_reload, None),
    "touch_driving": (touch_driving, None),
    "race_picture": (race_picture, None),
    "layout_1280x720": (layout, "1280x720"),
    "layout_390x844": (layout, "390x844"),
    "layout_844x390": (layout, "844x390"),
}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CHECKS:
        print(__doc__.strip() + "\nchecks: " + " ".join(CHECKS), file=sys.stderr)
        return 2
    page_dir, source_dir, name = sys.argv[1:]
    if not os.path.isfile(os.path.join(page_dir, "index.html")):
        print(f"{page_dir} holds no page: run bash scripts/web.sh first", file=sys.stderr)
        return 2
    fn, arg = CHECKS[name]
    server = Server(page_dir, source_dir)
    try:
        fn(server, arg)
    except Failed as e:
        print(f"{name}: FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        server.close()
    print(f"{name}: held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
