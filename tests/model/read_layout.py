"""Reads a layout or template file (.qlt, .qts) of version 12 on its own, from its byte layout,
and prints it as JSON; every image it refers to is opened with Pillow.

    read_layout.py FILE

Output: {"name", "imageFolder", "page": [w, h, int1, int2], "areas": [{"name", "imageMode",
"path", "resolved", "text", ...}], "printer", "paperCode", "paper", "images": {path: {"size",
"mode", "centre"}}}. An image Pillow cannot decode is reported as {"error": text}.
"""
import json
import os
import struct
import sys

from PIL import Image

SIGNATURE = b"Lumenquiltworks 97 Template\0"


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("file ends early at byte %d" % self.pos)
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def tag(self):
        return self.take(1)[0]

    def integer(self):
        t = self.tag()
        if t == 2:
            return struct.unpack("<b", self.take(1))[0]
        if t == 3:
            return struct.unpack("<h", self.take(2))[0]
        if t == 4:
            return struct.unpack("<i", self.take(4))[0]
        raise ValueError("tag %d where an integer belongs (byte %d)" % (t, self.pos - 1))

    def real(self):
        t = self.tag()
        if t in (2, 3, 4):
            self.pos -= 1
            return float(self.integer())
        if t != 5:
            raise ValueError("tag %d where a real belongs" % t)
        mantissa, exponent = struct.unpack("<QH", self.take(10))
        sign = -1.0 if exponent & 0x8000 else 1.0
        exponent &= 0x7FFF
        if exponent == 0 and mantissa == 0:
            return 0.0 * sign
        return sign * mantissa * 2.0 ** (exponent - 16383 - 63)

    def string(self):
        t = self.tag()
        if t in (6, 7):
            n = self.take(1)[0]
        elif t == 12:
            n = struct.unpack("<I", self.take(4))[0]
        else:
            raise ValueError("tag %d where a string belongs" % t)
        return self.take(n).decode("cp1252")

    def boolean(self):
        return self.tag() == 9

    def text_block(self):
        n = self.integer()
        text = self.take(n).decode("cp1252")
        if self.take(1) != b"\0":
            raise ValueError("text block without its closing NUL")
        return text


def read_area(r):
    a = {"name": r.string()}
    for key in ("left", "top", "width", "height", "gapX", "gapY"):
        a[key] = r.real()
    a["storedText"] = r.string()
    a["cellWidth"] = r.real()
    a["cellHeight"] = r.real()
    a["rows"] = r.integer()
    a["cols"] = r.integer()
    a["imageMode"] = r.integer()
    a["path"] = r.string()
    a["crop"] = [r.integer() for _ in range(4)]
    if r.boolean():
        a["textName"] = r.string()
        a["text"] = r.text_block()
        a["font"] = [r.string(), r.integer()] + [r.boolean() for _ in range(4)] + [r.integer()]
        a["alignment"] = r.integer()
        a["backColor"] = r.integer()
    a["stored1"] = r.integer()
    a["number"] = r.integer()
    a["angle"] = r.integer()
    a["kind"] = r.integer()
    a["lineWidth"] = r.real()
    a["lineColor"] = r.integer()
    a["fillColor"] = r.integer()
    a["fillStyle"] = r.integer()
    return a


def resolve(stored, folder):
    if stored.startswith("$::"):
        return os.path.join(folder, stored[3:].replace("\\", "/"))
    return stored


def describe(path):
    try:
        with Image.open(path) as im:
            im.load()
            rgb = im.convert("RGB")
            return {"size": list(im.size), "mode": im.mode,
                    "centre": list(rgb.getpixel((im.size[0] // 2, im.size[1] // 2)))}
    except Exception as e:  # noqa: BLE001 - any failure to decode is the answer
        return {"error": str(e)}


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise SystemExit("not a template file")
    r = Reader(data)
    r.pos = len(SIGNATURE)
    out = {"version": r.integer()}
    if out["version"] != 12:
        raise SystemExit("version %d: only version 12 is read here" % out["version"])
    out["name"] = r.string()
    out["imageFolder"] = r.string()
    out["page"] = [r.real(), r.real(), r.integer(), r.integer()]
    count = r.integer()
    out["areas"] = [read_area(r) for _ in range(count)]
    out["printer"] = r.string()
    out["paperCode"] = r.integer()
    out["paper"] = r.string()
    out["rest"] = len(data) - r.pos
    folder = os.path.dirname(os.path.abspath(path))
    images = {}
    for a in out["areas"]:
        if a["path"]:
            a["resolved"] = resolve(a["path"], folder)
            images[a["resolved"]] = describe(a["resolved"])
    out["images"] = images
    print(json.dumps(out))


main()
