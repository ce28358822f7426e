#!/usr/bin/python3
"""Reference for the segment frame file tests, written with struct alone.

  segment_reference.py random DIR SEED COUNT
      writes COUNT valid full-resolution segment files DIR/random<i>.seg:
      0 to 5 frames, 0 to 21 run descriptors (odd and even counts), starts
      and ScaleValue of either sign, lengths 0 to 40 summing to at most the
      record length.
  segment_reference.py halve SOURCE DEST
      writes the half-resolution form of SOURCE to DEST.

The halving, from the file layout: keep descriptors 0, 2, 4, ...; halve
starts, lengths and ScaleValue truncating toward zero (int(v / 2), not
v // 2); run i's bytes begin at the sum of the lengths of the runs before it
and each kept run keeps its bytes 0, 2, 4, ... (half its length of them).
"""
import random
import struct
import sys

HEADER = "<hHhh"
RUN = "<hh"


def half(value):
    return int(value / 2)


def halve(data):
    count, record_length, run_count, scale = struct.unpack_from(HEADER, data, 0)
    assert count <= 0 and 0 <= run_count <= 576
    frames = -count
    runs = [struct.unpack_from(RUN, data, 8 + 4 * i) for i in range(run_count)]
    kept = runs[0::2]
    new_length = sum(half(length) for _, length in kept)
    out = bytearray(struct.pack(HEADER, frames, new_length, len(kept), half(scale)))
    for start, length in kept:
        out += struct.pack(RUN, half(start), half(length))
    first = 8 + 4 * run_count
    for frame in range(frames):
        record = data[first + frame * record_length:first + (frame + 1) * record_length]
        assert len(record) == record_length
        position = 0
        for index, (_, length) in enumerate(runs):
            if index % 2 == 0:
                out += record[position:position + length][0:2 * half(length):2]
            position += length
    return bytes(out)


def random_file(generator):
    run_count = generator.randrange(22)
    runs = [(generator.randrange(-700, 700), generator.randrange(41)) for _ in range(run_count)]
    record_length = sum(length for _, length in runs) + generator.randrange(11)
    frames = generator.randrange(6)
    data = bytearray(struct.pack(HEADER, -frames, record_length, run_count,
                                 generator.randrange(-1000, 1000)))
    for run in runs:
        data += struct.pack(RUN, *run)
    data += generator.randbytes(frames * record_length)
    return bytes(data)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "random":
        generator = random.Random(int(sys.argv[3]))
        for i in range(int(sys.argv[4])):
            with open("%s/random%d.seg" % (sys.argv[2], i), "wb") as out:
                out.write(random_file(generator))
    elif len(sys.argv) == 4 and sys.argv[1] == "halve":
        with open(sys.argv[2], "rb") as source:
            result = halve(source.read())
        with open(sys.argv[3], "wb") as out:
            out.write(result)
    else:
        raise SystemExit(__doc__)
