#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the project's own fixtures and the cases of its tests, small:
the example camera (examples/pal-camera.ref) and its variants, the BMP shapes
and damages of the imaging tests, the key scripts of the README and the
escape sequences of the keyboard tests, and pieces of the bright-star
catalogue (tests/data/bright_stars.tyc).  Run it from anywhere with Debian's
python3; it replaces the files it writes and leaves others (inputs added by
hand or from a fuzz run) alone.
"""

import math
import os
import struct

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(TOP, "fuzz", "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- reference star files -------------------------------------------------

def refstars():
    example = open(os.path.join(TOP, "examples", "pal-camera.ref")).read()
    header, stars = example.split("RefStar1 ", 1)
    stars = "RefStar1 " + stars
    lines = example.splitlines(keepends=True)

    def replace(old, new, text=example):
        assert old in text, old
        return text.replace(old, new, 1)

    def star_lines(n):
        return [l for l in lines if l.startswith("RefStar")][:n]

    write("refstars", "example.ref", example)
    write("refstars", "degenerate-row.ref", open(os.path.join(TOP, "tests", "data", "degenerate-row.ref")).read())
    write("refstars", "guided.ref",
          replace("OperationMode unguided\nReferenceDate 2021 8 12\nReferenceTime 22 0 0\n", "OperationMode guided\n"))
    write("refstars", "drifting.ref",
          replace("OperationMode unguided\n", "OperationMode drifting\n",
                  replace("ReferenceTime 22 0 0\n", "ReferenceTime 22 0 0\nDriftCorrection 10.000 20.000 1.500\n")))
    write("refstars", "no-detection-group.ref",
          replace("NoiseLevel 10.0\nMaxStarDiameter 5.0\nMinStarDiameter 1.0\n", ""))
    write("refstars", "noise-twice.ref", replace("NoiseLevel 10.0\n", "NoiseLevel 12\nNoiseLevel 20\n"))
    write("refstars", "noise-clamped.ref", replace("NoiseLevel 10.0\n", "MinStarDiameter 2.5\nNoiseLevel 2.5\n"))
    write("refstars", "no-gamma.ref", replace("GammaCorrection 1.00\n", ""))
    write("refstars", "counted-list.ref",
          replace("NumOfRefStars -1\n", "NumOfRefStars 30\n") + "tokens after the list are not read\n")
    write("refstars", "one-line.ref", " ".join(example.split()))
    write("refstars", "crlf.ref", example.replace("\n", "\r\n"))
    write("refstars", "end-of-file-mark.ref", example + "\x1aRefStar31 1.0 0.0 100 1.0 50.0 10.0 10.0\n")
    write("refstars", "octal-time.ref", replace("ReferenceTime 22 0 0", "ReferenceTime 08 09 00"))
    write("refstars", "prefixed-integers.ref",
          replace("Altitude 120", "Altitude 0x78", replace("VideoContrast 128", "VideoContrast 0200")))
    write("refstars", "order-capped-8.ref", header.replace("NumOfRefStars -1", "NumOfRefStars 8") + "".join(star_lines(8)))
    write("refstars", "order-capped-6.ref", header.replace("NumOfRefStars -1", "NumOfRefStars 6") + "".join(star_lines(6)))
    write("refstars", "order-1.ref", replace("OrderOfPlateConstants 3", "OrderOfPlateConstants 1"))
    write("refstars", "order-2.ref", replace("OrderOfPlateConstants 3", "OrderOfPlateConstants 2"))
    write("refstars", "four-stars.ref", header + "".join(star_lines(4)))
    write("refstars", "unmeasured.ref",
          header + "".join(l.replace(l.split()[3], "---", 1) if i % 3 == 0 else l
                           for i, l in enumerate(star_lines(30))))
    write("refstars", "star-names.ref",
          header + stars.replace("RefStar2 ", "RefStarX ", 1).replace("RefStar3 ", "RefStar007 ", 1))
    write("refstars", "duplicate-pixels.ref",
          header + "".join(" ".join(l.split()[:6]) + " 100.000 100.000\n" for l in star_lines(12)))
    # One error of each header item, and of the star list.
    errors = {
        "bad-site-code.ref": ("SiteCode 4711", "SiteCode -1"),
        "bad-longitude.ref": ("Longitude 13.250000", "Longitude 200"),
        "bad-mode.ref": ("OperationMode unguided", "OperationMode Guided"),
        "bad-date.ref": ("ReferenceDate 2021 8 12", "ReferenceDate 2021 13 12"),
        "bad-noise.ref": ("NoiseLevel 10.0", "NoiseLevel 60"),
        "bad-group-keyword.ref": ("MaxStarDiameter 5.0", "VideoContrast 5.0"),
        "bad-brightness.ref": ("VideoBrightness 128", "VideoBrightness 300"),
        "bad-contrast.ref": ("VideoContrast 128", "VideoContrast 256"),
        "bad-gamma.ref": ("GammaCorrection 1.00", "GammaCorrection 3.0"),
        "bad-centre.ref": ("CenterOfPlate  192  144", "CenterOfPlate 384 144"),
        "bad-order.ref": ("OrderOfPlateConstants 3", "OrderOfPlateConstants 4"),
        "bad-star-count.ref": ("NumOfRefStars -1", "NumOfRefStars 3"),
        "missing-star.ref": ("NumOfRefStars -1", "NumOfRefStars 31"),
        "bad-star-ra.ref": ("RefStar2  0.8  0.0      4786   0.138494", "RefStar2  0.8  0.0      4786  24.000000"),
        "nan-magnitude.ref": ("RefStar5  1.2", "RefStar5  nan"),
        "value-not-a-number.ref": ("Altitude 120", "Altitude OperationMode"),
    }
    for name, (old, new) in errors.items():
        write("refstars", name, replace(old, new))
    write("refstars", "empty.ref", "")
    # 301 stars, one more than the leave-one-out residuals cover: the example's
    # stars again and again, each round shifted by half a pixel.
    many = []
    for k in range(301):
        f = star_lines(30)[k % 30].split()
        x, y = float(f[6]) + 0.5 * (k // 30), float(f[7]) + 0.25 * (k // 30)
        many.append("RefStar%d %s %s %s %s %s %.2f %.2f\n" % (k + 1, f[1], f[2], f[3], f[4], f[5], x, y))
    write("refstars", "301-stars.ref", header + "".join(many))
    write("refstars", "drifting-without-date.ref",
          replace("OperationMode unguided\nReferenceDate 2021 8 12\nReferenceTime 22 0 0\n",
                  "OperationMode drifting\nDriftCorrection 10 20 1\n"))

    # The boundaries of the reader's unit tests: an entry on the frame's edge
    # or with a negative pixel sum (the second entry, which makes the list
    # invalid), an entry just inside (the last one, still valid), and noise
    # levels that are valid but clamped to 5 to 40.
    def with_star_field(number, field, value):
        out = []
        for l in lines:
            f = l.split()
            if f and f[0] == "RefStar%d" % number:
                f[field] = value
                l = " ".join(f) + "\n"
            out.append(l)
        return "".join(out)

    write("refstars", "star-x-at-width.ref", with_star_field(2, 6, "384"))
    write("refstars", "star-y-at-height.ref", with_star_field(2, 7, "288"))
    write("refstars", "star-pixel-sum-negative.ref", with_star_field(2, 3, "-5"))
    write("refstars", "star-x-0.ref", with_star_field(30, 6, "0"))
    write("refstars", "star-y-just-inside.ref", with_star_field(30, 7, "287.99"))
    write("refstars", "star-pixel-sum-0.ref", with_star_field(30, 3, "0"))
    for level in ("1", "42", "45", "50"):
        write("refstars", "noise-%s.ref" % level, replace("NoiseLevel 10.0\n", "NoiseLevel %s\n" % level))


# --- BMP files ------------------------------------------------------------

def bmp(width, height, bits, pixels=None, top_down=False, info_size=40, colours=None, palette_grey=True):
    entries = colours if colours is not None else (0 if bits == 24 else 1 << bits)
    row_bytes = (width * bits + 31) // 32 * 4
    offset = 14 + info_size + 4 * entries
    size = offset + row_bytes * height
    out = bytearray(size)
    out[0:2] = b"BM"
    struct.pack_into("<IHHI", out, 2, size, 0, 0, offset)
    struct.pack_into("<IiiHHIIiiII", out, 14, info_size, width, -height if top_down else height, 1, bits, 0,
                     row_bytes * height, 2835, 2835, colours or 0, 0)
    for i in range(entries):
        grey = i * 255 // (entries - 1) if entries > 1 and palette_grey else i & 255
        out[14 + info_size + 4 * i: 14 + info_size + 4 * i + 3] = bytes([grey, grey, grey])
    if pixels is None:
        pixels = [(x * 7 + y * 13) % (256 if bits >= 8 else 1 << bits) for y in range(height) for x in range(width)]
    for y in range(height):
        row = offset + (y if top_down else height - 1 - y) * row_bytes
        for x in range(width):
            v = pixels[y * width + x]
            if bits == 1:
                out[row + x // 8] |= (v & 1) << (7 - x % 8)
            elif bits == 4:
                out[row + x // 2] |= (v & 15) << (4 if x % 2 == 0 else 0)
            elif bits == 8:
                out[row + x] = v
            else:
                out[row + 3 * x: row + 3 * x + 3] = bytes([v, (v * 3) & 255, (v * 5) & 255])
    return bytes(out)


def bmps():
    shapes = {
        "1bit-9x3.bmp": dict(width=9, height=3, bits=1),
        "1bit-13x4-top-down.bmp": dict(width=13, height=4, bits=1, top_down=True),
        "1bit-32x2.bmp": dict(width=32, height=2, bits=1),
        "4bit-5x3.bmp": dict(width=5, height=3, bits=4),
        "4bit-7x2-top-down.bmp": dict(width=7, height=2, bits=4, top_down=True),
        "8bit-5x3.bmp": dict(width=5, height=3, bits=8),
        "8bit-5x3-top-down.bmp": dict(width=5, height=3, bits=8, top_down=True),
        "8bit-24x16.bmp": dict(width=24, height=16, bits=8),
        "24bit-5x4.bmp": dict(width=5, height=4, bits=24),
        "24bit-5x4-top-down.bmp": dict(width=5, height=4, bits=24, top_down=True),
        "24bit-4x2.bmp": dict(width=4, height=2, bits=24),
        "24bit-with-palette.bmp": dict(width=3, height=2, bits=24, colours=4),
        "8bit-header-52.bmp": dict(width=6, height=2, bits=8, info_size=52),
        "8bit-header-56.bmp": dict(width=6, height=2, bits=8, info_size=56),
        "8bit-header-108.bmp": dict(width=6, height=2, bits=8, info_size=108),
        "8bit-header-124.bmp": dict(width=6, height=2, bits=8, info_size=124),
        "8bit-16-colours.bmp": dict(width=6, height=2, bits=8, colours=16),
        "4bit-3-colours-124.bmp": dict(width=6, height=2, bits=4, top_down=True, info_size=124, colours=3),
        "1bit-1x1.bmp": dict(width=1, height=1, bits=1),
    }
    for name, shape in shapes.items():
        write("bmp_import", name, bmp(**shape))
    good = bytearray(bmp(5, 3, 8))
    damages = {
        "signature": (0, "<H", 0x4142),
        "file-size-beyond-end": (2, "<I", len(good) + 1),
        "file-size-zero": (2, "<I", 0),
        "offset-beyond-end": (10, "<I", 2000),
        "offset-inside-table": (10, "<I", 1000),
        "core-header": (14, "<I", 12),
        "width-zero": (18, "<i", 0),
        "width-negative": (18, "<i", -8),
        "width-beyond-data": (18, "<i", 9),
        "height-most-negative": (22, "<I", 0x80000000),
        "planes": (26, "<H", 2),
        "bits-16": (28, "<H", 16),
        "run-length": (30, "<I", 1),
        "image-size-too-small": (34, "<I", 31),
        "image-size-zero": (34, "<I", 0),
        "too-many-colours": (46, "<I", 257),
    }
    for name, (at, fmt, value) in damages.items():
        damaged = bytearray(good)
        struct.pack_into(fmt, damaged, at, value)
        write("bmp_import", "damaged-" + name + ".bmp", bytes(damaged))
    write("bmp_import", "truncated-row.bmp", bytes(good[:-3]))
    write("bmp_import", "truncated-header.bmp", bytes(good[:30]))
    write("bmp_import", "empty.bmp", b"")


# --- key streams ----------------------------------------------------------
# Byte 0: bit 0 a terminal, bit 1 a camera-name line first, bits 2-3 the
# reader (ReadKey, GetKeyWithDump, PollKeyWithDump, ReadKey after a look for
# waiting keys), bits 4-5 the line buffer (256, 1, 2, 8 bytes); byte 1: the
# burst length (0: no pauses).

def keys():
    def key_input(name, flags, burst, data):
        write("keys", name, bytes([flags, burst]) + data)

    pipe, terminal, line = 0, 1, 2
    read_key, get_dump, poll_dump, after_waiting = 0, 4, 8, 12
    key_input("readme-dialog", pipe | line, 0, b"CAM1\np p\x00\x50\r")
    key_input("readme-marking", pipe | line | get_dump, 0, b"CAM1\npp\r\r\x00\x4d\r\x00\x1f\x1b")
    key_input("colours-wrap", pipe | line, 0, b"CAM1\npp\x00\x48\x00\x50\x00\x50x\x00\x48\x00\x48\r")
    key_input("ignored-keys", pipe | line | poll_dump, 0, b"CAM1\n\r9x\x00\x48n\r1\x00\x50qt\r")
    key_input("crlf-line", pipe | line, 0, b"CAM1\r\npp\r")
    key_input("long-line", pipe | line | 0x30, 0, b"Roof, east camera\npp\r")
    key_input("cut-line-before-cr", pipe | line | 0x20, 0, b"AB\r\npp")
    key_input("pair-cut-at-end", pipe, 0, b"p\x00")
    key_input("every-extended", pipe | after_waiting, 0, b"".join(b"\x00" + bytes([c]) for c in range(0, 140, 3)))
    key_input("control-keys", pipe, 0, b"\x08\r\x0f\x12\x15\x18\x1b+-Ss")
    sequences = {
        "up": b"\x1b[A", "up-ss3": b"\x1bOA", "shift-up": b"\x1b[1;2A", "page-down": b"\x1b[6~",
        "shift-end": b"\x1b[1;2F", "f2-ss3": b"\x1bOQ", "linux-f3": b"\x1b[[C", "alt-s": b"\x1bs",
        "f11": b"\x1b[23~", "shift-f5": b"\x1b[15;2~", "insert": b"\x1b[2~", "keypad-5": b"\x1b[E",
        "rxvt-home": b"\x1b[7~", "ctrl-up": b"\x1b[1;5A", "unknown-keys": b"\x1b[Z\x1b[200~q",
        "esc-esc-down": b"\x1b\x1b\x1b[B", "long-csi": b"\x1b[" + b"1;" * 10 + b"A",
        "alt-letter": b"\x1bx", "ctrl-at": b"\x00H",
    }
    for name, data in sequences.items():
        key_input("terminal-" + name, terminal, 0, data + b"z")
    key_input("terminal-lone-esc", terminal, 1, b"\x1bz")
    key_input("terminal-split-sequence", terminal, 2, b"\x1b[5~")
    key_input("terminal-dialog-dumps", terminal | line | get_dump, 4, b"CAM1\npp\x1bs\x1b[B\r\x1b")
    key_input("terminal-type-ahead", terminal | after_waiting, 3, b"\x1b[Cx\x1b[1;2Dy")
    key_input("terminal-poll-dump", terminal | poll_dump, 0, b"\x1bs\x1bS+-")
    # The camera name edited in a terminal: Left, Left, X, Backspace, é;
    # control bytes and other keys dropped; a letter that does not fit.
    key_input("terminal-line-edited", terminal | line, 0, b"CAM\x1b[D\x1b[DX\x7f\xc3\xa9\rp")
    key_input("terminal-line-controls", terminal | line, 0, b"a\x01\tb\x1b[A\x00c\x08d\r\n")
    key_input("terminal-line-full", terminal | line | 0x30, 0, b"abcdef\xc3\xa9g\rz")


# --- star catalogues ------------------------------------------------------
# The Reserved bytes of the first record choose the calls' settings: byte 0
# bit 0 LocalScaleMode 2, bit 1 a mask, bit 2 a marked line, bits 3-5 the
# first limit; byte 1 bits 0-2 the later limit, from
# -1.5, 1.0, 2.5, 4.0, 5.5, 7.0, 9.0, 12.0.

def catalogues():
    data = open(os.path.join(TOP, "tests", "data", "bright_stars.tyc"), "rb").read()
    records = [bytearray(data[i:i + 20]) for i in range(0, len(data), 20)]

    def field(r, at):
        return struct.unpack_from("<f", r, at)[0]

    # The stars of the fuzz target's camera, a wide field on Orion.
    orion = [r for r in records if abs(field(r, 8) - 5.5) < 2.5 and abs(field(r, 12) - 5.0) < 25.0]

    def catalogue(rs, settings=(0, 0)):
        rs = [bytearray(r) for r in rs]
        if rs:
            rs[0][0:2] = bytes(settings)
        return b"".join(bytes(r) for r in rs)

    def star(magnitude, ra, de, colour=0.0):
        return bytearray(struct.pack("<4sffff", b"\0\0\0\0", magnitude, ra, de, colour))

    limit = {-1.5: 0, 1.0: 1, 2.5: 2, 4.0: 3, 5.5: 4, 7.0: 5, 9.0: 6, 12.0: 7}
    write("star_catalog", "orion-40-list", catalogue(orion[:40], (limit[5.5] << 3, limit[4.0])))
    write("star_catalog", "orion-40-local-scale", catalogue(orion[:40], (1 | limit[7.0] << 3, limit[2.5])))
    write("star_catalog", "orion-40-masked-line", catalogue(orion[:40], (2 | 4 | limit[9.0] << 3, limit[9.0])))
    write("star_catalog", "orion-120-brighter-later", catalogue(orion[:120], (limit[12.0] << 3, limit[-1.5])))
    write("star_catalog", "orion-120-fainter-later", catalogue(orion[:120], (5 | limit[2.5] << 3, limit[12.0])))
    write("star_catalog", "brightest-50", catalogue(records[:50], (limit[4.0] << 3, limit[4.0])))
    write("star_catalog", "first-fainter-than-limit", catalogue(orion[:10], (limit[-1.5] << 3, limit[-1.5])))
    write("star_catalog", "partial-last-record", catalogue(orion[:20], (limit[12.0] << 3, 7)) + bytes(orion[20][:13]))
    write("star_catalog", "out-of-order", catalogue([orion[5]] + orion[:5] + orion[6:30], (limit[5.5] << 3, 3)))
    write("star_catalog", "empty", b"")
    write("star_catalog", "one-record", catalogue(orion[:1], (4 | limit[12.0] << 3, 7)))
    # A hugely bright record: its ring would be a million pixels wide.
    write("star_catalog", "huge-negative-magnitude",
          catalogue([star(-1.0e30, 5.5, 5.0)] + orion[:20] + [star(-3.0e38, 5.6, 6.0)], (4 | limit[12.0] << 3, 7)))
    nan = float("nan")
    inf = float("inf")
    write("star_catalog", "not-numbers",
          catalogue([star(0.1, nan, 5.0), star(0.2, 5.5, nan), star(0.3, inf, 0.0), star(nan, 5.5, 5.0),
                     star(0.4, -inf, 0.0), star(0.5, 5.4, 4.0, nan)] + orion[:10], (1 | limit[12.0] << 3, 7)))
    write("star_catalog", "edges-of-the-sky",
          catalogue([star(0.0, 0.0, 90.0), star(0.1, 23.999, -90.0), star(0.2, 24.0, 0.0), star(0.3, -0.0, 0.0),
                     star(0.4, 5.5, -90.0), star(0.5, 30.0, 5.0), star(0.6, -5.0, 5.0)] + orion[:5],
                    (limit[12.0] << 3, 7)))
    # Close pairs: the first, brighter star of each keeps the place.
    pairs = []
    for k in range(12):
        ra, de = 4.5 + 0.15 * k, -10.0 + 3.0 * k
        pairs += [star(1.0 + 0.1 * k, ra, de), star(1.05 + 0.1 * k, ra + 0.01, de + 0.3)]
    write("star_catalog", "close-pairs", catalogue(pairs, (limit[5.5] << 3, limit[5.5])))
    # More stars in the frame than the list holds (999 entries).
    grid = [star(2.0 + 0.004 * i, 4.1 + 0.1 * (i % 30), -12.0 + 1.0 * (i // 30)) for i in range(1100)]
    write("star_catalog", "more-than-the-list", catalogue(grid, (limit[12.0] << 3, limit[12.0])))


# --- shower lists ---------------------------------------------------------
# Five bytes of settings before the list: byte 0 the year (bits 4-5: 2021,
# 2024, 1900, 2023) and the month (bits 0-3), byte 1 the evening flag
# (bits 5-6: 0, 1, NotSet, 1) and the day (bits 0-4), byte 2 the hour
# (bits 3-7) and the minute / 8 (bits 0-2), byte 3 the latitude
# (-90 + 180 b / 255), byte 4 the longitude (-180 + 360 b / 255).

def shower_settings(year=2021, month=8, day=12, hour=0, minute=0, evening=0, latitude=50.0, longitude=10.0):
    years = {2021: 0, 2024: 1, 1900: 2, 2023: 3}
    flags = {0: 0, 1: 1, "not set": 2}
    return bytes([years[year] << 4 | month, flags[evening] << 5 | day, hour << 3 | minute // 8,
                  round((latitude + 90.0) * 255.0 / 180.0), round((longitude + 180.0) * 255.0 / 360.0)])


def shower_lists():
    example = open(os.path.join(TOP, "examples", "zelvar.shw"), "rb").read()
    example_lines = example.splitlines(keepends=True)
    comments = b"".join(l for l in example_lines if l.startswith(b"!"))
    showers = [l for l in example_lines if not l.startswith(b"!")]

    def shower(name, text, **settings):
        write("shower_list", name, shower_settings(**settings) + (text if isinstance(text, bytes) else text.encode()))

    def line_at(code, ra, dec, velocity=40):
        return "%s Test 1/1 12/31 8/12 %.2f %.2f 0 0 5 %d 3.0\n" % (code, ra, dec, velocity)

    # The example list (cut to its comments and a dozen showers) on dates of
    # the showers' seasons and at sites from pole to pole.
    short = comments + b"".join(showers[:12])
    shower("example-perseids", example)
    shower("example-geminids-equator", short, month=12, day=14, latitude=0.0, longitude=-70.0)
    shower("example-quadrantids-evening", short, month=12, day=31, hour=20, evening=1)
    shower("example-south-pole", short, month=10, day=21, latitude=-90.0, longitude=180.0)
    shower("example-north-pole", short, month=8, day=12, hour=23, minute=56, latitude=90.0, longitude=-180.0)
    shower("example-southern-site", b"".join(showers[:8]), month=7, day=30, latitude=-35.0, longitude=150.0)
    shower("example-leap-day", b"".join(showers[:8]), year=2024, month=2, day=29, hour=13, evening="not set")
    shower("example-common-year-february-29", b"".join(showers[:8]), year=2023, month=2, day=29, hour=18,
           evening=1)
    shower("example-april-31", b"".join(showers[:4]), month=4, day=31)
    shower("example-month-13", b"".join(showers[:4]), month=13, day=1)
    shower("example-day-0", b"".join(showers[:4]), month=1, day=0)
    # The cases of the shower list tests.
    shower("perseids", "PER Perseids 7/17 8/24 8/12 48 58 1.35 0.12 5 59 2.2\n")
    shower("geminids-rise-and-set", "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 35 2.6\n", month=12, day=14)
    shower("zenith-attraction", line_at("LOW", 0.0, -41.0, 20) + line_at("OUT", 0.0, -60.0, 60))
    shower("equatorial-radiant", line_at("EQU", 90.0, 0.0, 60))
    shower("period-over-year-end", "QUA Quadrantids 12/28 1/12 1/3 230 49 0.8 -0.2 5 41 2.1\n", month=12, day=30)
    # The ends of the activity window on the date used: a shower that ends or
    # begins on it is active, one that ended the day before or begins the day
    # after is not; the same over the end of the year, and for an evening
    # date moved onto a window's last day.
    edges = ("ENT EndsToday 7/17 8/12 8/1 48 58 0 0 5 59 2.2\n"
             "BGT BeginsToday 8/12 8/24 8/20 48 58 0 0 5 59 2.2\n"
             "ENY EndedYesterday 7/17 8/11 8/1 48 58 0 0 5 59 2.2\n"
             "BGM BeginsTomorrow 8/13 8/24 8/20 48 58 0 0 5 59 2.2\n")
    shower("window-ends", edges)
    shower("window-ends-evening", edges, day=11, hour=20, evening=1)
    shower("window-ends-over-year-end",
           "QEN Quadrantids 12/28 1/12 1/3 230 49 0.8 -0.2 5 41 2.1\n"
           "QEY Quadrantids 12/28 1/11 1/3 230 49 0.8 -0.2 5 41 2.1\n"
           "QBG Quadrantids 1/12 1/11 1/3 230 49 0.8 -0.2 5 41 2.1\n", month=1, day=12)
    shower("drift-over-north-pole", "NPO Pole 1/1 12/31 8/10 10 88 0 2.5 5 40 3.0\n")
    shower("drift-three-folds", "FAR Far 1/1 12/31 2/8 350 85 0 -2.5 5 40 3.0\n")
    shower("drift-over-south-pole", "SOU South 1/1 12/31 8/2 100 -85 0 -1 5 40 3.0\n", latitude=-50.0)
    shower("ra-below-zero", "NEG Neg 1/1 12/31 8/22 1 60 1.5 0 5 40 3.0\n")
    shower("ra-beyond-whole-turn", "POS Pos 1/1 12/31 8/2 359 60 6 0 5 40 3.0\n")
    shower("duplicate-codes", line_at("DUP", 10.0, 20.0) + line_at("DUP", 30.0, 40.0) + line_at("dup", 50.0, 60.0))
    shower("more-than-24", "".join(line_at("S%d" % (10 + k), 10.0 * k, 40.0) for k in range(30)))
    shower("empty", "")
    shower("comments-only", "! only\r\n   \t\r\n!a comment\n")
    shower("long-lines", "!" + "x" * 600 + "\nGEM Geminids 1/1 12/31 8/12 112 33 1.0" + " " * 400 + "-0.15 5 35 2.6\n")
    shower("field-forms", "ABC A-name-of-twenty-five-ch 1/1 12/31 0x8/014 10.5 +20 0 0 012 0x3B 2.5 extra\r\n")
    shower("zero-byte-in-line", b"GEM Geminids 1/1 12/31 8/12 112 33 1.0 -0.15 5 35 2.6\0 ignored\n")
    bad = {
        "code-of-four": "GEMS Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 80 2.6",
        "octal-08": "GEM Geminids 12/4 12/17 08/12 112 33 1.0 -0.15 5 35 2.6",
        "february-30": "GEM Geminids 2/30 12/17 12/14 112 33 1.0 -0.15 5 35 2.6",
        "ra-360": "GEM Geminids 12/4 12/17 12/14 360 33 1.0 -0.15 5 35 2.6",
        "ra-nan": "GEM Geminids 12/4 12/17 12/14 nan 33 1.0 -0.15 5 35 2.6",
        "drift-inf": "GEM Geminids 12/4 12/17 12/14 112 33 inf -0.15 5 35 2.6",
        "diameter-real": "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5.0 35 2.6",
        "velocity-wraps": "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 4294967331 2.6",
        "index-hexadecimal": "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 35 0x1p1",
        "eleven-fields": "GEM Geminids 12/4 12/17 12/14 112 33 1.0 -0.15 5 35",
        "code-alone": "GEM",
    }
    for name, text in bad.items():
        shower("bad-" + name, line_at("GOD", 10.0, 20.0) + "! comment\n\n" + text + "\n" + line_at("AFT", 0, 0))


# --- planetary series files ------------------------------------------------
# Four bytes of settings, then the two files: bytes 0-1 the length of
# planets.ndx, byte 2 the time (signed, quarter centuries), byte 3 the first
# body to load (bits 0-3) and a load before the buffer exists (bit 7).

def earth_series():
    series = {(c, p): [] for c in "LBR" for p in range(6)}
    with open(os.path.join(TOP, "data", "vsop87d-earth.csv")) as table:
        next(table)
        for row in table:
            c, p, amplitude, phase, frequency = row.strip().split(",")
            series[(c, int(p))].append((float(amplitude), float(phase), float(frequency)))
    return [series[(c, p)] for c in "LBR" for p in range(6)]


def planet_files(bodies, start=0):
    """bodies: {number: 18 lists of terms}; the terms of each body follow one
    another from record `start` on, the entries of empty bodies carry the
    running record number."""
    index = b""
    terms = []
    for body in range(9):
        refs = []
        for s in bodies.get(body, [[]] * 18):
            refs.append((start + len(terms), len(s)))
            terms.extend(s)
        index += b"".join(struct.pack("<hh", f, n) for f, n in refs)
    data = b"\0" * (24 * start) + b"".join(struct.pack("<ddd", *t) for t in terms)
    return index, data


def planet_input(index, data, t=0, first=0, without_buffer=False):
    settings = struct.pack("<Hbb", len(index), t, first | (-128 if without_buffer else 0))
    return settings + index + data


def planet_series():
    earth = earth_series()
    cut = lambda n: [s[:n] for s in earth]
    index, data = planet_files({3: cut(3)})

    def planet(name, index, data, **settings):
        write("planet_series", name, planet_input(index, data, **settings))

    planet("earth-3-terms", index, data, first=3)
    planet("earth-3-terms-all-bodies-loaded", index, data, t=-20, first=0)
    planet("earth-20-terms-in-1000-years", *planet_files({3: cut(20)}), t=40, first=3)
    planet("earth-60-terms", *planet_files({3: cut(60)}), t=1, first=3)
    planet("two-bodies", *planet_files({1: cut(2), 4: [s[2:4] for s in earth]}), t=4, first=4)
    planet("nine-bodies", *planet_files({b: [s[b:b + 1] for s in earth] for b in range(9)}), t=-4, first=5)
    planet("records-from-5", *planet_files({3: cut(2)}, start=5), t=8, first=3)
    planet("load-before-buffer", index, data, first=3, without_buffer=True)
    # Hand-made terms of the series tests, exact at tau = 0.5 (T = 5).
    exact = [[] for _ in range(18)]
    exact[0] = [(1.5, 0.0, 0.0), (0.25, -1.0, 2.0)]
    exact[1] = [(0.5, 0.0, 0.0)]
    exact[6] = [(0.125, 0.0, 0.0)]
    exact[8] = [(1.0, 0.5, -1.0)]
    exact[12] = [(0.5, 0.0, 0.0)]
    exact[17] = [(32.0, 0.0, 0.0)]
    planet("exact-terms", *planet_files({1: exact}), t=20, first=1)
    wide = [[] for _ in range(18)]
    wide[0] = [(-0.5, 0.0, 0.0), (8.0 * math.pi, 0.0, 0.0)]
    planet("longitude-of-many-turns", *planet_files({0: wide}))
    # 1e18 radians: whole turns subtracted in double lose the turn itself.
    huge = [[] for _ in range(18)]
    huge[0] = [(1e18, 0.0, 0.0)]
    planet("longitude-of-1e18-radians", *planet_files({6: huge}), first=6)
    odd = [[] for _ in range(18)]
    odd[0] = [(float("nan"), 0.0, 0.0), (1.0, float("inf"), 0.0)]
    odd[12] = [(1.0, 0.0, 1e300), (1e250, 1e6, 2.0)]
    planet("not-finite-and-huge-terms", *planet_files({2: odd}), t=127, first=2)

    def damaged(name, edit, **settings):
        entries = [list(struct.unpack_from("<36h", index, 72 * b)) for b in range(9)]
        edit(entries[3])
        planet(name, b"".join(struct.pack("<36h", *e) for e in entries), data, first=3, **settings)

    def set_field(at, value):
        def edit(entry):
            entry[at] = value
        return edit

    damaged("negative-count", set_field(2 * 9 + 1, -1))
    damaged("negative-first", lambda e: e.__setitem__(slice(0, 36, 2), [v - 100 for v in e[0:36:2]]))
    damaged("gap-between-series", lambda e: e.__setitem__(24, e[24] + 1))
    damaged("overlapping-series", set_field(2 * 1, 2))
    damaged("more-terms-than-slots", set_field(2 * 17 + 1, 2637))
    damaged("count-of-32767", set_field(2 * 17 + 1, 32767))
    damaged("first-of-32767", lambda e: e.__setitem__(slice(0, 36, 2), [32767] * 18))
    planet("index-cut-in-the-entry", index[:72 * 4 - 1], data, first=3)
    planet("data-one-byte-short", index, data[:-1], first=3)
    planet("data-empty", index, b"", first=3)
    planet("index-empty", b"", data)
    planet("nothing", b"", b"")


# --- station files of tests/data/station_bmp.py ---------------------------

def station_bmps(*names):
    """{name: bytes} of the files that tests/data/station_bmp.py writes (PIL
    and ImageMagick)."""
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["/usr/bin/python3", os.path.join(TOP, "tests", "data", "station_bmp.py"), "write", folder]
                       + list(names), check=True)
        return {name: open(os.path.join(folder, name + ".bmp"), "rb").read() for name in names}


# --- input masks ----------------------------------------------------------
# One byte before the file chooses the frame (bits 0-1): 32 x 4, 64 x 16,
# 96 x 8 or 384 x 288 pixels.

MASK_FRAMES = {(32, 4): 0, (64, 16): 1, (96, 8): 2, (384, 288): 3}


def mask_bmp(width, height, masked, colours=((0, 0, 0), (255, 255, 255)), info_size=40, gap=0, bits=1,
             compression=0, planes=1, top_down=False):
    """A 1-bit BMP: `masked(x, y)` (y from the top) is true for the pixels of
    colour 0; `gap` bytes between the colour table and the pixels."""
    row_bytes = (width * bits + 31) // 32 * 4
    offset = 14 + info_size + 4 * len(colours) + gap
    out = bytearray(offset + row_bytes * height)
    out[0:2] = b"BM"
    struct.pack_into("<IHHI", out, 2, len(out), 0, 0, offset)
    struct.pack_into("<IiiHHIIiiII", out, 14, info_size, width, -height if top_down else height, planes, bits,
                     compression, row_bytes * height, 2835, 2835, len(colours), 0)
    for i, (r, g, b) in enumerate(colours):
        out[14 + info_size + 4 * i: 14 + info_size + 4 * i + 3] = bytes([b, g, r])
    for y in range(height):
        row = offset + (y if top_down else height - 1 - y) * row_bytes
        for x in range(width):
            if not masked(x, y):
                out[row + x // 8] |= 0x80 >> (x % 8)
    return bytes(out)


def input_masks():
    def mask(name, frame, data):
        write("input_mask", name, bytes([MASK_FRAMES[frame]]) + data)

    # The top row and the left eighth masked, as a station's mask would.
    edge = lambda w, h: (lambda x, y: y == 0 or x < w // 8)
    for frame in [(32, 4), (64, 16), (96, 8)]:
        mask("edges-%dx%d" % frame, frame, mask_bmp(*frame, edge(*frame)))
    w, h = 64, 16
    mask("white-first", (w, h), mask_bmp(w, h, edge(w, h), colours=((255, 255, 255), (0, 0, 0))))
    mask("equal-colours", (w, h), mask_bmp(w, h, edge(w, h), colours=((90, 90, 90), (90, 90, 90))))
    mask("colours-by-sum", (w, h), mask_bmp(w, h, edge(w, h), colours=((200, 0, 0), (0, 100, 90))))
    mask("centre-masked", (w, h), mask_bmp(w, h, lambda x, y: 12 <= x < 52 and 3 <= y < 13))
    mask("centre-half-used", (w, h), mask_bmp(w, h, lambda x, y: 16 <= x < 32 and 4 <= y < 12))
    mask("all-masked", (w, h), mask_bmp(w, h, lambda x, y: True))
    for info_size in (52, 108, 124):
        mask("header-%d" % info_size, (w, h), mask_bmp(w, h, edge(w, h), info_size=info_size))
    mask("pixels-far-behind-header", (w, h), mask_bmp(w, h, edge(w, h), gap=1200))
    mask("pixels-just-behind-read", (w, h), mask_bmp(w, h, edge(w, h), gap=1100 - 48))
    mask("four-colours", (w, h), mask_bmp(w, h, edge(w, h), colours=((0, 0, 0), (255, 255, 255), (9, 9, 9), (1, 1, 1))))
    good = mask_bmp(w, h, edge(w, h))
    mask("wrong-frame", (32, 4), good)
    mask("top-down", (w, h), mask_bmp(w, h, edge(w, h), top_down=True))
    mask("four-bits", (w, h), mask_bmp(w, h, edge(w, h), bits=4))
    mask("compressed", (w, h), mask_bmp(w, h, edge(w, h), compression=3))
    mask("two-planes", (w, h), mask_bmp(w, h, edge(w, h), planes=2))
    mask("one-byte-short", (w, h), good[:-1])
    mask("header-only", (w, h), good[:62])
    mask("no-signature", (w, h), b"MB" + good[2:])
    damaged = bytearray(good)
    struct.pack_into("<I", damaged, 10, 40)
    mask("offset-inside-header", (w, h), bytes(damaged))
    struct.pack_into("<II", damaged, 10, 62, 56)
    mask("info-size-beyond-table", (w, h), bytes(damaged))
    mask("empty", (w, h), b"")
    # The masks of PIL and ImageMagick of the input mask tests.
    for name, data in station_bmps("mask_pil", "mask_im3", "mask_imv").items():
        mask(name, (384, 288), data)


# --- dark fields ----------------------------------------------------------
# One byte before the file chooses the frame (bits 0-1): 10 x 7, 5 x 3,
# 24 x 16 or 384 x 288 pixels.

DARK_FRAMES = {(10, 7): 0, (5, 3): 1, (24, 16): 2, (384, 288): 3}


def with_reserved(data, first, second):
    return data[:6] + bytes([first, second]) + data[8:]


def dark_fields():
    def dark(name, frame, data):
        write("dark_field", name, bytes([DARK_FRAMES[frame]]) + data)

    for frame in [(10, 7), (5, 3), (24, 16)]:
        dark("grey-%dx%d" % frame, frame, bmp(*frame, 8))
    dark("reserved-bytes", (5, 3), with_reserved(bmp(5, 3, 8), 0x4B, 0xD7))
    dark("top-down", (5, 3), bmp(5, 3, 8, top_down=True))
    dark("colour", (5, 3), bmp(5, 3, 24))
    dark("colour-top-down", (10, 7), bmp(10, 7, 24, top_down=True))
    dark("four-bits", (10, 7), bmp(10, 7, 4))
    dark("one-bit", (24, 16), bmp(24, 16, 1))
    dark("header-124", (10, 7), bmp(10, 7, 8, info_size=124))
    dark("wrong-size", (10, 7), bmp(7, 10, 8))
    dark("truncated", (10, 7), bmp(10, 7, 8)[:-5])
    dark("header-only", (10, 7), bmp(10, 7, 8)[:54])
    dark("six-bytes", (10, 7), b"BM\x10\0\0\0")
    dark("seven-bytes", (10, 7), b"BM\x10\0\0\0\x4b")
    dark("empty", (10, 7), b"")
    # The files of PIL of the dark field tests.
    files = station_bmps("grey10", "dark384")
    dark("pil-grey-10x7", (10, 7), files["grey10"])
    dark("pil-dark-384x288", (384, 288), files["dark384"])


# --- 8-bit frames ---------------------------------------------------------
# The file as it stands; the fuzz target lengthens it with zero bytes to the
# length of its file-size field (at most 1 MiB), so that a frame to be halved
# is a header and a few rows.

def frame_header(width, height, rows=4):
    """The layout of WriteBmp8 for a width x height frame: header, grey
    table and the first `rows` stored rows, the file-size field the whole
    length."""
    stride = (width + 3) // 4 * 4
    data = bytearray(bmp(width, height, 8))
    return bytes(data[:1078 + rows * stride])


def bmp8s():
    for width, height in [(5, 3), (6, 2), (7, 1), (8, 2), (1, 1), (13, 4)]:
        write("bmp8", "grey-%dx%d.bmp" % (width, height), bmp(width, height, 8))
    write("bmp8", "grey-5x3-header-40-only.bmp", bmp(5, 3, 8, colours=0))
    for width, height in [(768, 576), (640, 480), (384, 288), (320, 240)]:
        write("bmp8", "frame-%dx%d.bmp" % (width, height), frame_header(width, height))
    top_down = bytearray(frame_header(768, 576))
    struct.pack_into("<i", top_down, 22, -576)
    write("bmp8", "frame-768x576-top-down.bmp", bytes(top_down))
    good = bmp(6, 2, 8)
    write("bmp8", "last-row-without-padding.bmp", good[:-2])
    write("bmp8", "last-row-cut.bmp", good[:-3])
    write("bmp8", "header-cut.bmp", good[:40])
    write("bmp8", "empty.bmp", b"")

    def damaged(name, data, fmt, at, value):
        out = bytearray(data)
        struct.pack_into(fmt, out, at, value)
        write("bmp8", name + ".bmp", bytes(out))

    damaged("offset-33", good, "<I", 10, 33)
    damaged("offset-34", good[:34] + good[-16:], "<I", 10, 34)
    damaged("pixels-far-behind", good + bytes(1200) + good[-16:], "<I", 10, len(good) + 1200)
    damaged("height-negative", good, "<i", 22, -2)
    damaged("width-65536", good, "<i", 18, 65536)
    gigapixel = bytearray(good)
    struct.pack_into("<ii", gigapixel, 18, 65535, 16385)
    write("bmp8", "over-a-gibipixel.bmp", bytes(gigapixel))
    frame = frame_header(640, 480)
    damaged("frame-two-planes", frame, "<H", 26, 2)
    damaged("frame-four-bits", frame, "<H", 28, 4)
    damaged("frame-compressed", frame, "<I", 30, 1)
    damaged("frame-beyond-a-mebibyte", frame, "<I", 2, (1 << 20) + 1)
    # Files of PIL and ImageMagick of the frame tests, cut after their
    # first rows where they are large.
    files = station_bmps("grey10", "grey768", "grey640", "grey400", "colour768", "magick4full", "palette48",
                         "magick8", "rle8")
    for name, data in files.items():
        write("bmp8", "independent-%s.bmp" % name, data[:4096])


# --- segment files --------------------------------------------------------

def segment(frame_count, record_length, run_count, scale, runs, records):
    out = struct.pack("<hHhh", frame_count, record_length, run_count, scale)
    out += b"".join(struct.pack("<hh", start, length) for start, length in runs)
    return out + b"".join(records)


def counting(first, length):
    return bytes((first + i) & 255 for i in range(length))


def segment_files():
    import subprocess
    import tempfile

    def seg(name, data):
        write("segment_file", name + ".seg", data)

    # The hand-worked files of the segment tests.
    valid = segment(-2, 26, 3, 288, [(0, 10), (0, 10), (4, 6)], [counting(100, 26), counting(0, 26)])
    seg("three-descriptors", valid)
    seg("odd-values", segment(-1, 9, 3, -5, [(5, 7), (100, 0), (-5, 2)], [counting(10, 9)]))
    seg("zero-frames", segment(0, 4, 1, 288, [(6, 4)], []))
    seg("halved", segment(3, 2, 1, 144, [(3, 2)], [b"\1\2", b"\3\4", b"\5\6"]))
    many = lambda n: segment(-1, 600, n, 0, [(0, 1)] * n, [counting(0, 600)])
    seg("576-descriptors", many(576))
    seg("577-descriptors", many(577))
    seg("run-count-negative", segment(-1, 4, -1, 0, [], [counting(0, 4)]))
    seg("run-length-negative", segment(-1, 4, 2, 0, [(0, 6), (0, -2)], [counting(0, 4)]))
    seg("lengths-past-the-record", segment(-1, 10, 2, 0, [(0, 6), (0, 5)], [counting(0, 10)]))
    seg("frame-count-minus-32768", segment(-32768, 0, 0, 0, [], []))
    seg("frame-count-minus-32767-empty-records", segment(-32767, 0, 0, 7, [], []))
    seg("record-length-65535", segment(-1, 65535, 1, 0, [(0, 3)], [counting(0, 300)]))
    seg("cut-in-the-header", valid[:7])
    seg("cut-in-the-descriptors", valid[:18])
    seg("cut-in-the-last-record", valid[:-1])
    seg("one-byte", b"\xfe")
    seg("empty", b"")
    # Valid files of the struct reference of the segment tests.
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["/usr/bin/python3", os.path.join(TOP, "tests", "data", "segment_reference.py"), "random",
                        folder, "16", "12"], check=True)
        for i in range(12):
            seg("random%d" % i, open(os.path.join(folder, "random%d.seg" % i), "rb").read())


# --- site tables ----------------------------------------------------------

def site_record(code, longitude, latitude, east_west="E", north_south="N", deleted=b" "):
    """A 112-byte record: deletion flag, code (5), name (40), longitude
    degrees, minutes, seconds (3, 2, 4), latitude (2, 2, 4), height (4), the
    letters, remark (43).  longitude, latitude: the three fields' texts,
    right-aligned in their widths."""
    fields = [f.rjust(w)[:w] for f, w in zip(longitude + latitude, (3, 2, 4, 2, 2, 4))]
    record = (deleted + code.encode().ljust(5)[:5] + b"Seed site".ljust(40) + "".join(fields).encode()
              + b"  10" + east_west.encode() + north_south.encode())
    assert len(record) == 69, record
    return record + b" " * 43


def site_table(records, header_length=33, end_mark=True):
    """The records behind a header whose length field is `header_length`
    (the header itself at least 12 bytes)."""
    header = bytearray(max(header_length, 12))
    header[0] = 3
    struct.pack_into("<IHH", header, 4, len(records), header_length, 112)
    header[-1] = 0x0D
    return bytes(header) + b"".join(records) + (b"\x1a" if end_mark else b"")


def site_tables():
    import subprocess
    import tempfile

    def table(name, data):
        write("site_table", name + ".dbf", data)

    # The tables of python3-dbf of the site table tests.
    script = os.path.join(TOP, "tests", "data", "site_table.py")
    for name, options in [("dbf-sites", []), ("dbf-no-end-mark", ["--no-end-mark"]), ("dbf-empty", ["--empty"])]:
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["/usr/bin/python3", script, "write", folder] + options, check=True)
            data = bytearray(open(os.path.join(folder, "xombsite.dbf"), "rb").read())
            data[1:4] = bytes([121, 8, 12])  # the date of the last update, fixed: 2021-08-12
            table(name, bytes(data))
    full = open(os.path.join(CORPUS, "site_table", "dbf-no-end-mark.dbf"), "rb").read()
    table("dbf-last-record-cut-before-its-letter", full[:417 + 6 * 112 + 68])
    negative = bytearray(full)
    negative[8:10] = b"\xff\xff"
    table("dbf-negative-header-length", bytes(negative))
    # Small tables of field forms.
    table("field-forms", site_table([
        site_record("00042", ("13", "15", "0.0"), ("51", "30", "0.0")),
        site_record("00007", ("70", "40", "12.5"), ("33", "26", "42.0"), "W", "S"),
        site_record("00001", ("+1", "+1", "+1.5"), ("-1", "-1", "-1.5")),
        site_record("00002", ("1", "1.", ".5"), ("1", "1", "."), "E", "S"),
        site_record("00003", ("x", "y", "zzzz"), ("ab", "cd", ".e.f")),
        site_record("00004", ("999", "99", "9999"), ("99", "99", "9999"), "W", "S"),
        site_record("00005", ("1e2", "1", "1e1"), ("1e", "1", "1e-1")),
        site_record("00006", ("1 2", "- ", "+-3"), ("+ ", "-0", "  -0")),
    ]))
    one = lambda code: site_record(code, ("1", "1", "1"), ("1", "1", "1"))
    table("short-code", site_table([one("0004"), one("\0")]))
    table("header-length-0", site_table([one("00042")], header_length=0))
    table("header-length-beyond-end", site_table([one("00042")], header_length=4000)[:600])
    table("antipodes", site_table([site_record("00100", ("0", "0", "0"), ("0", "0", "0")),
                                   site_record("00200", ("180", "0", "0"), ("0", "0", "0"), "W")]))
    # Words that are numbers to std::from_chars but not decimal text.
    table("infinity-and-not-a-number", site_table([site_record("00042", ("inf", "0", "nan"), ("-in", "f", "NAN")),
                                                   site_record("00043", ("1", "1", "1"), ("1", "1", "1"))]))
    table("nine-bytes", b"\3" * 9)
    table("empty", b"")

if __name__ == "__main__":
    refstars()
    bmps()
    keys()
    catalogues()
    shower_lists()
    planet_series()
    input_masks()
    dark_fields()
    bmp8s()
    segment_files()
    site_tables()
