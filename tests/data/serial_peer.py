#!/usr/bin/python3
"""The far end of a serial line for the serial tests, through python3-serial.

  serial_peer.py receive PORT BAUD COUNT SECONDS
      opens PORT, prints "ready", reads COUNT bytes or what comes within
      SECONDS, prints them as hexadecimal digits on one line and ends.
  serial_peer.py send PORT BAUD HEX
      opens PORT, prints "ready", waits for a line on its standard input,
      writes the bytes of HEX, waits until they are sent, prints "sent" and
      ends when its standard input ends (after 30 s at the latest).

Run with Debian's /usr/bin/python3 (python3-serial).
"""
import select
import sys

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
    else:
        sys.exit("unknown mode " + mode)


main()
