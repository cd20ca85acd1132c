#!/usr/bin/python3
"""A counter scale on a serial line, for the tests.

Writes to (and, for the poll protocol, reads from) one end of a pseudo-terminal pair. What
it weighs is set by lines on standard input:
  weight KG stable|moving|overload   the load on the scale
  raw HEX                            bytes sent once as they are (garbage, half frames)
  quiet / talk                       stop / resume sending
"""
import argparse
import os
import select
import sys
import termios
import time
import tty

STX, ETX, CR = b"\x02", b"\x03", b"\r"


def continuous_frame(kg, state, tick):
    status = {"stable": "ST", "moving": "US", "overload": "OL"}[state]
    sign = "-" if kg < 0 else "+"
    return f"{status},GS,{sign}{abs(kg):8.3f}kg\r\n".encode()


def indicator_frame(kg, state, tick):
    if state == "moving":  # a load that settles never repeats the same figure
        kg += 0.001 * (tick % 2)
    body = ("-" if kg < 0 else "+") + f"{round(abs(kg) * 1000):06d}"[-6:] + "3"
    check = 0
    for c in body.encode():
        check ^= c
    return STX + body.encode() + f"{check:02X}".encode() + ETX


def poll_answer(request, kg, state):
    motion = 0x01 if state == "moving" else 0
    over = 0x02 if state == "overload" else 0
    status = bytes([0x30 | motion | over])
    if request == b"W" and not over:
        return STX + f"{abs(kg):06.3f}".encode() + CR
    if request in (b"W", b"S"):
        return STX + b"?" + status + CR
    return b""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", required=True)
    parser.add_argument("--protocol", choices=["continuous", "poll", "indicator"], required=True)
    args = parser.parse_args()

    fd = os.open(args.port, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)

    kg, state, talking, tick = 0.0, "stable", True, 0
    frame = {"continuous": continuous_frame, "indicator": indicator_frame}.get(args.protocol)
    next_frame = time.monotonic()
    stdin = sys.stdin.fileno()
    while True:
        ready, _, _ = select.select([stdin, fd], [], [], 0.02)
        if stdin in ready:
            line = os.read(stdin, 4096)
            if not line:
                return
            for command in line.decode().splitlines():
                words = command.split()
                if not words:
                    continue
                if words[0] == "weight":
                    kg, state = float(words[1]), words[2]
                elif words[0] == "raw":
                    os.write(fd, bytes.fromhex(words[1]))
                elif words[0] == "quiet":
                    talking = False
                elif words[0] == "talk":
                    talking = True
        if fd in ready:
            for request in os.read(fd, 256):
                if talking and frame is None:
                    os.write(fd, poll_answer(bytes([request]), kg, state))
        if frame is not None and talking and time.monotonic() >= next_frame:
            os.write(fd, frame(kg, state, tick))
            tick += 1
            next_frame = time.monotonic() + 0.1


if __name__ == "__main__":
    main()
