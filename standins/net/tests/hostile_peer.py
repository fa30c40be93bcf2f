#!/usr/bin/python3
"""A peer that lies: hostile_peer.py PORT CASE connects to the net library's
server on loopback and sends one kind of broken stream (framing of yxnet.h)."""
import socket
import struct
import sys


def frame(kind, dtype, payload, length=None):
    n = len(payload) if length is None else length
    return b"YXNT" + struct.pack("<HHHHQ", 1, kind, dtype, 0, n) + payload


def sound(extra_size, extra, buffer_length, recorded, samples):
    fmt = struct.pack("<HHIIHHH", 2, 1, 8000, 16000, 2, 16, extra_size) + extra
    return frame(1, 2, fmt + struct.pack("<II", buffer_length, recorded) + samples)


def main():
    port, case = int(sys.argv[1]), sys.argv[2]
    s = socket.create_connection(("127.0.0.1", port))
    if case == "huge":
        s.sendall(frame(1, 3, b"", 1 << 40))
    elif case == "extra":
        s.sendall(sound(1000, b"\0" * 10, 0, 0, b""))
    elif case == "recorded":
        s.sendall(sound(0, b"", 4, 1000, b"abcd"))
    elif case == "truncated":
        s.sendall(frame(1, 3, b"0123456789", 100))
        s.shutdown(socket.SHUT_WR)
    elif case == "params":
        s.sendall(frame(2, 7, struct.pack("<HII", 1, 1, 0x10000000) + b"\0" * 12))
    elif case == "magic":
        s.sendall(b"XXNT" + b"\0" * 16)
    elif case == "empty":
        one = frame(1, 3, b"")
        block = one * 10000
        for _ in range(100):
            s.sendall(block)
        s.shutdown(socket.SHUT_WR)
    else:
        sys.exit("unknown case " + case)
    # wait for the library to close the connection (bounded)
    s.settimeout(20)
    try:
        while s.recv(65536):
            pass
    except OSError:
        pass
    s.close()


main()
