#!/usr/bin/env python3
"""The peers of the SVG pictures and the library page.

  svg_peer.py check PICTURE.svg ...
Each picture is parsed as XML and rendered with rsvg-convert (at 800 pixels wide); prints
"ok NAME" or "bad NAME: why" for each.

  svg_peer.py page INDEX.html TYPED [SCREENSHOT.png]
Loads the page in headless chromium through its DevTools protocol (on a pipe), waits for
its pictures, types TYPED into the focused filter field with Input.insertText and prints
"figures N", "images N", "broken SRC" for each picture that did not load, and "visible
NAME" for each macro still shown. With SCREENSHOT the page before typing is kept there.

  svg_peer.py iou PICTURE.svg EXPORT.dxf WIDTH [OUT_PREFIX]
Compares where a picture has ink with where a DXF reader draws ink for the DXF export of
the same drawing.
The picture is rendered with rsvg-convert, the DXF file with ezdxf's drawing add-on and
matplotlib, both into the picture's viewBox at WIDTH pixels. Ink is every pixel that is not
the background; each ink mask is dilated by a few pixels (line widths and fonts differ a
little between renderers) and the script prints "iou=<intersection over union>". With
OUT_PREFIX the two renderings and the masks are kept as PNG files. Exit status 3: a tool is
missing (the caller skips).
"""
import base64
import json
import logging
import os
import time
import xml.dom.minidom
import re
import shutil
import subprocess
import sys
import tempfile


def missing(what):
    print(f"missing: {what}")
    sys.exit(3)


def view_box(svg_path):
    with open(svg_path, encoding="utf-8") as f:
        head = f.read(4096)
    m = re.search(r'viewBox="([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)"', head)
    return tuple(float(v) for v in m.groups())


def dilate(mask, r):
    import numpy as np

    out = mask.copy()
    h, w = mask.shape
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            shifted = np.zeros_like(mask)
            ys, yd = (slice(max(0, dy), h), slice(0, h - max(0, dy))) if dy >= 0 else (
                slice(0, h + dy), slice(-dy, h))
            xs, xd = (slice(max(0, dx), w), slice(0, w - max(0, dx))) if dx >= 0 else (
                slice(0, w + dx), slice(-dx, w))
            shifted[ys, xs] = mask[yd, xd]
            out |= shifted
    return out


def check(paths):
    if shutil.which("rsvg-convert") is None:
        missing("rsvg-convert (librsvg2-bin)")
    bad = 0
    with tempfile.TemporaryDirectory(prefix="svg-check-") as tmp:
        for path in paths:
            name = os.path.basename(path)
            try:
                xml.dom.minidom.parse(path)
            except Exception as e:  # any parse failure is the finding
                print(f"bad {name}: not XML: {e}")
                bad += 1
                continue
            r = subprocess.run(["rsvg-convert", "-w", "800", path, "-o",
                                os.path.join(tmp, "out.png")], capture_output=True, text=True)
            if r.returncode != 0 or r.stderr.strip():
                print(f"bad {name}: rsvg-convert status {r.returncode}: {r.stderr.strip()}")
                bad += 1
            else:
                print(f"ok {name}")
    return 1 if bad else 0


class DevTools:
    """Chromium's DevTools protocol on --remote-debugging-pipe: JSON messages ended by NUL,
    read by the browser from its fd 3 and written to its fd 4."""

    def __init__(self, chromium, profile):
        to_child_r, self.to_child = os.pipe()
        self.from_child, from_child_w = os.pipe()

        def wire():
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)

        args = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", f"--user-data-dir={profile}", "--remote-debugging-pipe",
                "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, preexec_fn=wire, pass_fds=(3, 4),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_child_r)
        os.close(from_child_w)
        self.next_id = 0
        self.pending = b""

    def call(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_child, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while time.time() < deadline:
            while b"\0" in self.pending:
                raw, self.pending = self.pending.split(b"\0", 1)
                reply = json.loads(raw)
                if reply.get("id") == self.next_id:
                    if "error" in reply:
                        raise RuntimeError(f"{method}: {reply['error']}")
                    return reply.get("result", {})
            chunk = os.read(self.from_child, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium ended")
            self.pending += chunk
        raise RuntimeError(f"{method}: no answer")

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except RuntimeError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def page(index, typed, screenshot):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if chromium is None:
        missing("chromium")
    with tempfile.TemporaryDirectory(prefix="svg-page-") as profile:
        browser = DevTools(chromium, profile)
        try:
            target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = browser.call("Target.attachToTarget",
                                   {"targetId": target, "flatten": True})["sessionId"]

            def value(expression):
                r = browser.call("Runtime.evaluate",
                                 {"expression": expression, "returnByValue": True}, session)
                return r["result"].get("value")

            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": 1200, "height": 900, "deviceScaleFactor": 1,
                          "mobile": False}, session)
            browser.call("Page.navigate", {"url": "file://" + os.path.abspath(index)}, session)
            deadline = time.time() + 30
            while not value("document.readyState === 'complete' && "
                            "Array.from(document.images).every(i => i.complete)"):
                if time.time() > deadline:
                    print("page did not load")
                    return 1
                time.sleep(0.1)
            figures = value("document.querySelectorAll('figure').length")
            print(f"figures {figures}")
            print(f"images {value('document.images.length')}")
            for src in value("Array.from(document.images).filter(i => !(i.naturalWidth > 0))"
                             ".map(i => i.getAttribute('src'))"):
                print(f"broken {src}")
            if screenshot:
                shot = browser.call("Page.captureScreenshot", {"format": "png"}, session)
                with open(screenshot, "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
            value("document.getElementById('filter').focus()")
            browser.call("Input.insertText", {"text": typed}, session)
            for name in value("Array.from(document.querySelectorAll('figure'))"
                              ".filter(e => e.offsetParent !== null).map(e => e.dataset.name)"):
                print(f"visible {name}")
            return 0
        finally:
            browser.close()


def main(argv):
    if len(argv) >= 3 and argv[1] == "check":
        return check(argv[2:])
    if len(argv) >= 4 and argv[1] == "page":
        return page(argv[2], argv[3], argv[4] if len(argv) > 4 else None)
    if len(argv) < 5 or argv[1] != "iou":
        print(__doc__)
        return 2
    svg, dxf, width = argv[2], argv[3], int(argv[4])
    prefix = argv[5] if len(argv) > 5 else None
    if shutil.which("rsvg-convert") is None:
        missing("rsvg-convert (librsvg2-bin)")
    try:
        import numpy as np
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        import matplotlib.image as mpimg
        import ezdxf
        from ezdxf.addons.drawing import Frontend, RenderContext
        from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
        from ezdxf.addons.drawing.properties import LayoutProperties
    except ImportError as e:
        missing(f"python module: {e.name} (python3-ezdxf, python3-matplotlib)")

    vx, vy, vw, vh = view_box(svg)
    height = max(1, round(width * vh / vw))
    tmp = tempfile.mkdtemp(prefix="svg-peer-")
    try:
        picture_png = os.path.join(tmp, "picture.png")
        r = subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), svg, "-o",
                            picture_png], capture_output=True, text=True)
        if r.returncode != 0 or r.stderr.strip():
            print(f"rsvg-convert: status {r.returncode}: {r.stderr.strip()}")
            return 1
        picture = mpimg.imread(picture_png)
        if picture.shape[2] == 4:  # transparent pixels count as the white sheet
            alpha = picture[:, :, 3:4]
            picture = picture[:, :, :3] * alpha + (1 - alpha)
        picture_ink = np.any(picture[:, :, :3] < 0.9, axis=2)

        # The DXF fonts are not installed: matplotlib's default font stands in.
        logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
        doc = ezdxf.readfile(dxf)
        dpi = 100
        fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
        ax = fig.add_axes([0, 0, 1, 1])
        ax.set_axis_off()
        ctx = RenderContext(doc)
        # The white sheet: colour 7 is drawn black.
        sheet = LayoutProperties.from_layout(doc.modelspace())
        sheet.set_colors("#ffffff")
        Frontend(ctx, MatplotlibBackend(ax)).draw_layout(
            doc.modelspace(), finalize=True, layout_properties=sheet)
        # The picture's viewBox, y upwards.
        ax.set_aspect("auto")
        ax.set_xlim(vx, vx + vw)
        ax.set_ylim(-(vy + vh), -vy)
        fig.set_size_inches(width / dpi, height / dpi)
        peer_png = os.path.join(tmp, "peer.png")
        fig.savefig(peer_png, dpi=dpi)
        plt.close(fig)
        peer = mpimg.imread(peer_png)[:, :, :3]
        background = peer[0, 0, :3]  # the layout's background; the corner is margin
        peer_ink = np.any(np.abs(peer - background) > 0.1, axis=2)
        if peer_ink.shape != picture_ink.shape:
            print(f"sizes differ: {peer_ink.shape} {picture_ink.shape}")
            return 1

        radius = max(2, width // 400)
        a, b = dilate(picture_ink, radius), dilate(peer_ink, radius)
        union = np.count_nonzero(a | b)
        iou = np.count_nonzero(a & b) / union if union else 1.0
        if prefix:
            shutil.copy(picture_png, prefix + "-picture.png")
            shutil.copy(peer_png, prefix + "-peer.png")
            diff = np.ones(a.shape + (3,))
            diff[a & b] = (0, 0, 0)
            diff[a & ~b] = (1, 0, 0)
            diff[b & ~a] = (0, 0, 1)
            mpimg.imsave(prefix + "-diff.png", diff)
        print(f"iou={iou:.4f} picture_ink={np.count_nonzero(picture_ink)} "
              f"peer_ink={np.count_nonzero(peer_ink)}")
        return 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
