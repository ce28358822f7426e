#!/usr/bin/python3
"""BMP files written by PIL and ImageMagick for the station file tests.

  station_bmp.py write DIR NAME...   writes DIR/NAME.bmp for each NAME below.
  station_bmp.py describe FILE       prints PIL's mode, width and height of
                                     FILE, as "L 384 288".

The pixels of a file, as PIL reads them, come from independent_bmp.py read.

  mask_pil, mask_im3, mask_imv   384 x 288 input masks, 1 bit: PIL mode "1";
                                 ImageMagick -type bilevel BMP3: (40-byte
                                 header) and BMP: (108-byte header).  Black
                                 (masked): the top 30 rows, the left 50
                                 columns and the rectangle x 150-199,
                                 y 100-129; white elsewhere.
  grey384, grey320, grey400, grey10, grey768, grey640
                                 PIL mode "L" frames of 384 x 288, 320 x 240,
                                 400 x 300, 10 x 7, 768 x 576 and 640 x 480.
  dark384                        grey384 with bytes 6 and 7 (the first
                                 reserved word) set to 0x4B, 0xD7.
  colour384, colour768           PIL mode "RGB" (24 bits).
  palette48                      PIL mode "P" of 48 colours, 384 x 288:
                                 pixels at byte 246.
  magick8                        ImageMagick -type Palette -compress none
                                 BMP: of 384 x 288: 124-byte header, 256
                                 colours, pixels at byte 1162.
  magick8v4                      as magick8, with -intent undefined, so
                                 that ImageMagick writes the 108-byte
                                 header (version 4): pixels at 1146.
  magick8core                    ImageMagick -type Palette BMP2: of
                                 384 x 288: the 12-byte header of the
                                 oldest files (16-bit width and height,
                                 3-byte colours), pixels at 794.
  magick4, magick4full           ImageMagick 4-bit palette files (16 greys)
                                 of 384 x 288 and 768 x 576.
  rle8                           ImageMagick -type Palette -compress RLE
                                 BMP3: of 384 x 288.

Run with Debian's /usr/bin/python3 (python3-pil); ImageMagick's convert must
be on the path.  Pixel values are pseudo-random with a fixed seed per file.
"""
import os
import random
import subprocess
import sys

from PIL import Image


def noise(name, count, limit=256):
    generator = random.Random(name)
    if limit == 256:
        return generator.randbytes(count)
    return bytes(generator.randrange(limit) for _ in range(count))


def grey(path, name, width, height):
    Image.frombytes("L", (width, height), noise(name, width * height)).save(path)


def colour(path, name, width, height):
    Image.frombytes("RGB", (width, height), noise(name, 3 * width * height)).save(path)


def mask_image():
    width, height = 384, 288
    image = Image.new("L", (width, height), 255)
    image.paste(0, (0, 0, width, 30))
    image.paste(0, (0, 0, 50, height))
    image.paste(0, (150, 100, 200, 130))
    return image


def magick(path, name, width, height, levels, options, kind):
    raw = path + ".raw"
    step = 255 // (levels - 1)
    with open(raw, "wb") as out:
        out.write(bytes(step * v for v in noise(name, width * height, levels)))
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8", "gray:" + raw]
                   + options + [kind + path], check=True)
    os.remove(raw)


def write(directory, name):
    path = directory + "/" + name + ".bmp"
    sizes = {"grey384": (384, 288), "grey320": (320, 240), "grey400": (400, 300), "grey10": (10, 7),
             "grey768": (768, 576), "grey640": (640, 480)}
    if name in sizes:
        grey(path, name, *sizes[name])
    elif name == "dark384":
        grey(path, name, 384, 288)
        with open(path, "r+b") as out:
            out.seek(6)
            out.write(b"\x4b\xd7")
    elif name == "colour384":
        colour(path, name, 384, 288)
    elif name == "colour768":
        colour(path, name, 768, 576)
    elif name == "palette48":
        image = Image.frombytes("P", (384, 288), noise(name, 384 * 288, 48))
        image.putpalette([v for i in range(48) for v in (5 * i, 3 * i, 255 - 5 * i)])
        image.save(path)
    elif name == "mask_pil":
        mask_image().convert("1").save(path)
    elif name in ("mask_im3", "mask_imv"):
        png = path + ".png"
        mask_image().save(png)
        kind = "BMP3:" if name == "mask_im3" else "BMP:"
        subprocess.run(["convert", png, "-type", "bilevel", kind + path], check=True)
        os.remove(png)
    elif name == "magick8":
        magick(path, name, 384, 288, 256, ["-type", "Palette", "-compress", "none"], "BMP:")
    elif name == "magick8v4":
        magick(path, name, 384, 288, 256, ["-type", "Palette", "-compress", "none", "-intent", "undefined"],
               "BMP:")
    elif name == "magick8core":
        magick(path, name, 384, 288, 256, ["-type", "Palette"], "BMP2:")
    elif name == "magick4":
        magick(path, name, 384, 288, 16, ["-type", "Palette"], "BMP3:")
    elif name == "magick4full":
        magick(path, name, 768, 576, 16, ["-type", "Palette"], "BMP3:")
    elif name == "rle8":
        magick(path, name, 384, 288, 256, ["-type", "Palette", "-compress", "RLE"], "BMP3:")
    else:
        raise SystemExit("unknown file " + name)


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "write":
        for file_name in sys.argv[3:]:
            write(sys.argv[2], file_name)
    elif len(sys.argv) == 3 and sys.argv[1] == "describe":
        with Image.open(sys.argv[2]) as image:
            print(image.mode, *image.size)
    else:
        raise SystemExit(__doc__)
