#!/usr/bin/python3
"""Writes a site table "xombsite.dbf" for the site table tests.

  site_table.py write DIR [--empty] [--no-end-mark]

The dBase III table is written with python3-dbf and read back with
python3-dbfread, which must find the same records, a 417-byte header and
112-byte records (fields C5, C40, N3, N2, N4.1, N2, N2, N4.1, C4, C1, C1,
C43).  --empty writes the header alone; --no-end-mark cuts the 0x1A end mark
off, so the last record ends the file.  The sites (code, longitude and
latitude as degrees, minutes, seconds and letters):

  00042  13 15  0.0 E   51 30  0.0 N
  00007  70 40 12.5 W   33 26 42.0 S
  00013   5  0  0.0 E   45  0  0.0 N   deleted ('*')
  12345   8 30  0.0 E   47 15  0.0 N
  00100   2 21  7.9 E   48 51 23.8 N   Paris (2.3522 E, 48.8566 N)
  00200   0  0  0.0 E    0  0  0.0 N   Greenwich on the equator
  99999  10  0  0.0 E   20  0  0.0 N   the last record
"""
import os
import sys

import dbf
import dbfread

FIELDS = ("code C(5); name C(40); londeg N(3,0); lonmin N(2,0); lonsec N(4,1); "
          "latdeg N(2,0); latmin N(2,0); latsec N(4,1); height C(4); ew C(1); ns C(1); "
          "remark C(43)")
NAMES = ["CODE", "NAME", "LONDEG", "LONMIN", "LONSEC", "LATDEG", "LATMIN", "LATSEC", "HEIGHT",
         "EW", "NS", "REMARK"]
SITES = [
    ("00042", "Forty-two", 13, 15, 0.0, 51, 30, 0.0, "120", "E", "N", ""),
    ("00007", "West and south", 70, 40, 12.5, 33, 26, 42.0, "550", "W", "S", ""),
    ("00013", "Deleted", 5, 0, 0.0, 45, 0, 0.0, "10", "E", "N", "marked deleted"),
    ("12345", "Five of six digits", 8, 30, 0.0, 47, 15, 0.0, "400", "E", "N", ""),
    ("00100", "Paris", 2, 21, 7.9, 48, 51, 23.8, "35", "E", "N", ""),
    ("00200", "Equator", 0, 0, 0.0, 0, 0, 0.0, "0", "E", "N", ""),
    ("99999", "Last", 10, 0, 0.0, 20, 0, 0.0, "1", "E", "N", ""),
]
DELETED = {"00013"}


def write(directory, empty, end_mark):
    path = os.path.join(directory, "xombsite.dbf")
    table = dbf.Table(path, FIELDS, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    sites = [] if empty else SITES
    for site in sites:
        table.append(site)
        if site[0] in DELETED:
            dbf.delete(table[-1])
    table.close()

    check = dbfread.DBF(path)
    assert check.header.headerlen == 417 and check.header.recordlen == 112, check.header
    assert [(f.name, f.type, f.length, f.decimal_count) for f in check.fields][4] == ("LONSEC", "N", 4, 1)
    found = [tuple(r[n] for n in NAMES) for r in check] + [tuple(r[n] for n in NAMES) for r in check.deleted]
    wanted = [s for s in sites if s[0] not in DELETED] + [s for s in sites if s[0] in DELETED]
    assert found == wanted, (found, wanted)

    if not end_mark:
        with open(path, "rb") as table_file:
            data = table_file.read()
        assert data[-1:] == b"\x1a"
        with open(path, "wb") as table_file:
            table_file.write(data[:-1])


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "write" and set(sys.argv[3:]) <= {"--empty", "--no-end-mark"}:
        write(sys.argv[2], "--empty" in sys.argv, "--no-end-mark" not in sys.argv)
    else:
        raise SystemExit(__doc__)
