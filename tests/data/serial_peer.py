#!/usr/bin/python3
"""The far end of a serial line for the serial tests, through python3-serial.

  serial_peer.py receive PORT BAUD COUNT SECONDS
      opens PORT, prints "ready", reads COUNT bytes or what comes within
      SECONDS, prints them as hexadecimal digits on one line and ends.
  serial_peer.py send PORT BAUD HEX
      opens PORT, prints "ready", waits for a line on its standard input,
      writes the bytes of HEX, waits until they are sent, prints "sent" and
      ends when its standard input ends (after 30 s at the latest).
  serial_peer.py clock PORT BAUD STATUS
      a DCF-77 clock: opens PORT, prints "ready", then at every whole second
      of the system clock writes the 16-byte record of that second (UTC):
      hour, minute and second as two digits each, eight bytes "DCF77 ok",
      the status byte STATUS (hexadecimal) and a carriage return; ends when
      its standard input ends (after 120 s at the latest).

Run with Debian's /usr/bin/python3 (python3-serial).
"""
import math
import select
import sys
import time

import serial


def main():
    mode, port, baud = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if mode == "receive":
        count, seconds = int(sys.argv[4]), float(sys.argv[5])
        line = serial.Serial(port, baud, timeout=seconds)
        print("ready", flush=True)
        print(line.read(count).hex(), flush=True)
    elif mode == "send":
        data = bytes.fromhex(sys.argv[4])
        line = serial.Serial(port, baud, timeout=1)
        print("ready", flush=True)
        sys.stdin.readline()
        line.write(data)
        line.flush()
        print("sent", flush=True)
        select.select([sys.stdin], [], [], 30)
    elif mode == "clock":
        status = int(sys.argv[4], 16)
        line = serial.Serial(port, baud, timeout=1)
        print("ready", flush=True)
        end = time.time() + 120
        while time.time() < end:
            now = time.time()
            second = math.floor(now) + 1
            if select.select([sys.stdin], [], [], second - now)[0]:
                if not sys.stdin.readline():
                    break
                continue
            stamp = time.gmtime(second)
            line.write(b"%02d%02d%02dDCF77 ok" % (stamp.tm_hour, stamp.tm_min, stamp.tm_sec)
                       + bytes([status]) + b"\r")
            line.flush()
    else:
        sys.exit("unknown mode " + mode)


main()
