#!/usr/bin/python3
"""Independent BMP writer and reader for the imaging layer's tests.

  independent_bmp.py write DIR   writes BMP files with PIL and ImageMagick into
                                 DIR, and for each NAME.bmp the pixels that a
                                 reader must find as NAME.expect: palette
                                 indices (or grey levels) row by row, for
                                 colour files the red, then the green, then
                                 the blue plane.
  independent_bmp.py read FILE OUT
                                 reads FILE with PIL and writes its pixels to
                                 OUT in the same order.

Run with Debian's /usr/bin/python3 (python3-pil); ImageMagick's convert must
be on the path.
"""
import subprocess
import sys

from PIL import Image


def pattern(count, limit):
    return [(i * 37 + i // 7) % limit for i in range(count)]


def pixels_of(image):
    """Pixel values of a PIL image in the layer's order."""
    if image.mode == "1":
        # PIL's 1-bit files hold black as colour 0 and white as colour 1.
        return bytes(1 if v else 0 for v in image.getdata())
    if image.mode in ("L", "P"):
        return bytes(image.getdata())
    if image.mode == "RGB":
        return b"".join(image.getchannel(band).tobytes() for band in "RGB")
    raise SystemExit("unexpected PIL mode " + image.mode)


def write(directory):
    width, height = 13, 5
    count = width * height

    one = Image.new("1", (width, height))
    one.putdata([255 * v for v in pattern(count, 2)])
    one.save(directory + "/pil1.bmp")

    grey = Image.new("L", (width, height))
    grey.putdata(pattern(count, 256))
    grey.save(directory + "/pil8.bmp")

    colour = Image.new("RGB", (width, height))
    values = pattern(3 * count, 256)
    colour.putdata([tuple(values[3 * i:3 * i + 3]) for i in range(count)])
    colour.save(directory + "/pil24.bmp")

    # ImageMagick picks 4 bits for a palette of at most 16 colours; its
    # default BMP flavour has the 124-byte header.
    sixteen = bytes(17 * v for v in pattern(count, 16))
    with open(directory + "/grey16.raw", "wb") as raw:
        raw.write(sixteen)
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8",
                    "gray:" + directory + "/grey16.raw", "-type", "Palette",
                    "BMP3:" + directory + "/im4.bmp"], check=True)
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8",
                    "gray:" + directory + "/grey16.raw", "-type", "Palette",
                    "BMP:" + directory + "/im4v5.bmp"], check=True)
    with open(directory + "/grey256.raw", "wb") as raw:
        raw.write(bytes(pattern(count, 256)))
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8",
                    "gray:" + directory + "/grey256.raw", "-type", "TrueColor",
                    "BMP3:" + directory + "/im24.bmp"], check=True)

    for name in ("pil1", "pil8", "pil24", "im4", "im4v5", "im24"):
        with Image.open(directory + "/" + name + ".bmp") as image:
            with open(directory + "/" + name + ".expect", "wb") as out:
                out.write(pixels_of(image))


def read(path, out_path):
    with Image.open(path) as image:
        with open(out_path, "wb") as out:
            out.write(pixels_of(image))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        write(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "read":
        read(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit(__doc__)
