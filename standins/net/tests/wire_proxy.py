#!/usr/bin/python3
"""wire_proxy.py PORT OUT: sits between two peers of the net library. Prints
the port it listens on, relays one connection to 127.0.0.1:PORT recording
both directions, then reads each stream with the framing of yxnet.h, which
must account for every byte. The image payload is written to OUT.tif and
read by identify."""
import select
import socket
import struct
import subprocess
import sys

KINDS = {0: "hello", 1: "data", 2: "command", 3: "response"}


def relay(a, b):
    streams = {a: bytearray(), b: bytearray()}
    other = {a: b, b: a}
    open_ = {a, b}
    while open_:
        ready, _, _ = select.select(list(open_), [], [], 30)
        if not ready:
            sys.exit("proxy: no traffic for 30 s")
        for s in ready:
            try:
                data = s.recv(65536)
            except OSError:
                data = b""
            if not data:
                open_.discard(s)
                try:
                    other[s].shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                continue
            streams[s] += data
            try:
                other[s].sendall(data)
            except OSError:
                pass
    return bytes(streams[a]), bytes(streams[b])


def frames(stream, out):
    pos, names, notes = 0, [], []
    while pos < len(stream):
        if len(stream) - pos < 20:
            sys.exit("proxy: %d bytes left over, not a header" % (len(stream) - pos))
        magic = stream[pos:pos + 4]
        version, kind, dtype, flags, length = struct.unpack_from("<HHHHQ", stream, pos + 4)
        if magic != b"YXNT" or version != 1 or flags != 0 or kind not in KINDS:
            sys.exit("proxy: bad header at %d" % pos)
        body = stream[pos + 20:pos + 20 + length]
        if len(body) != length:
            sys.exit("proxy: frame at %d cut short" % pos)
        pos += 20 + length
        name = KINDS[kind]
        if kind == 1:
            name += ":%d" % dtype
            if dtype == 0:
                with open(out + ".tif", "wb") as f:
                    f.write(body)
                r = subprocess.run(["identify", "-format", "%m %wx%h", out + ".tif"],
                                   capture_output=True, text=True)
                notes.append("identify: " + r.stdout.strip())
            elif dtype == 2:
                tag, ch, rate, avg, align, bits, cb = struct.unpack_from("<HHIIHHH", body)
                buflen, recorded = struct.unpack_from("<II", body, 18 + cb)
                if 18 + cb + 8 + buflen != len(body):
                    sys.exit("proxy: sound lengths do not add up")
                notes.append("sound tag=%d channels=%d rate=%d recorded=%d" % (tag, ch, rate, recorded))
        elif kind in (2, 3):
            cmd, cid = struct.unpack_from("<HI", body)
            p = 6 + (4 if kind == 3 else 0)
            count, = struct.unpack_from("<I", body, p)
            p += 4
            for _ in range(count):
                ptype, plen = struct.unpack_from("<II", body, p)
                p += 8 + (plen if ptype in (4, 8) else 4)
            extra, = struct.unpack_from("<I", body, p)
            if p + 4 + extra != len(body):
                sys.exit("proxy: packet lengths do not add up")
            name += ":%d" % cmd
        names.append(name)
    return names, notes


def main():
    port, out = int(sys.argv[1]), sys.argv[2]
    lst = socket.socket()
    lst.bind(("127.0.0.1", 0))
    lst.listen(1)
    print(lst.getsockname()[1], flush=True)
    lst.settimeout(30)
    a, _ = lst.accept()
    b = socket.create_connection(("127.0.0.1", port))
    ab, ba = relay(a, b)
    for label, stream in (("a->b", ab), ("b->a", ba)):
        names, notes = frames(stream, out)
        print(label, " ".join(names))
        for n in notes:
            print(n)


main()
