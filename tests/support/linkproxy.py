#!/usr/bin/env python3
"""A TCP proxy between a counter and its server, for cutting the link the ways a shop's link is cut.

Killed, the counter's connections are refused or reset; stopped (SIGSTOP), the link goes silent
while the kernel still holds both ends open; told "drop-commit-reply" on standard input, it
forwards the next client bytes holding COMMIT, throws the server's answer away and closes that
connection, so the server stored what the client never hears of. "pass" undoes it. The port it
listens on is printed as the first line of standard output.

With --delay-ms N every round trip takes N ms more, as over a slow link: each way holds its bytes
N/2 ms, in order. "round-trips" answers how many times a client spoke after its server had
answered (a round trip each, however many statements went together) since it was last asked.
"""
import argparse
import queue
import select
import socket
import sys
import threading
import time

drop_commit_reply = threading.Event()
delay = 0.0
round_trips = 0
count_lock = threading.Lock()


class Delayed:
    """Hands bytes on to a socket once the link's delay has passed, in the order they came."""

    def __init__(self, dst):
        self.dst = dst
        self.waiting = queue.Queue()
        threading.Thread(target=self.run, daemon=True).start()

    def send(self, data):
        self.waiting.put((time.monotonic() + delay, data))

    def run(self):
        while True:
            due, data = self.waiting.get()
            time.sleep(max(0.0, due - time.monotonic()))
            try:
                if data is None:
                    self.dst.shutdown(socket.SHUT_WR)
                    return
                self.dst.sendall(data)
            except OSError:
                return


def pump(src, dst, watch_commit, dropped, turn):
    global round_trips
    cut = True
    out = Delayed(dst) if delay else None
    try:
        while True:
            data = src.recv(65536)
            if not data:
                # An end said by one side reaches the other; the answer may still come back.
                if out:
                    out.send(None)
                else:
                    dst.shutdown(socket.SHUT_WR)
                cut = False
                break
            if dropped.is_set() and not watch_commit:
                # The server's answer after the COMMIT: never reaches the client.
                break
            if watch_commit and turn[0] != "client":
                with count_lock:
                    round_trips += 1
            turn[0] = "client" if watch_commit else "server"
            # Marked before the COMMIT goes on: a server quicker than this thread must not
            # have its answer through first.
            if watch_commit and drop_commit_reply.is_set() and b"commit" in data.lower():
                drop_commit_reply.clear()
                dropped.set()
            if out:
                out.send(data)
            else:
                dst.sendall(data)
    except OSError:
        pass
    if cut:
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client, target_port):
    try:
        server = socket.create_connection(("127.0.0.1", target_port))
    except OSError:
        client.close()
        return
    for s in (client, server):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    dropped = threading.Event()
    turn = ["server"]  # who spoke last on this connection
    threading.Thread(target=pump, args=(client, server, True, dropped, turn), daemon=True).start()
    threading.Thread(target=pump, args=(server, client, False, dropped, turn), daemon=True).start()


def commands():
    global round_trips
    for line in sys.stdin:
        word = line.strip()
        if word == "drop-commit-reply":
            drop_commit_reply.set()
        elif word == "pass":
            drop_commit_reply.clear()
        elif word == "round-trips":
            with count_lock:
                word += " %d" % round_trips
                round_trips = 0
        print("ok " + word, flush=True)


def main():
    global delay
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", type=int, required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--delay-ms", type=float, default=0)
    args = parser.parse_args()
    delay = args.delay_ms / 2000.0
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    threading.Thread(target=commands, daemon=True).start()
    while True:
        readable, _, _ = select.select([listener], [], [], 1.0)
        if readable:
            client, _ = listener.accept()
            serve(client, args.target)


if __name__ == "__main__":
    main()
