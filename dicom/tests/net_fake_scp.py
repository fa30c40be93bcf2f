#!/usr/bin/env python3
"""A DICOM provider that misbehaves on purpose, for one association.

    net_fake_scp.py PORTFILE MODE

Listens on a free loopback port, writes the port into PORTFILE, takes one
connection and acts by MODE (see MODES). Answers are built by hand so that
each can be broken in one place.
"""
import socket
import struct
import sys
import time


def item(kind, body):
    return bytes([kind, 0]) + struct.pack('>H', len(body)) + body


def pdu(kind, body):
    return bytes([kind, 0]) + struct.pack('>I', len(body)) + body


def read_pdu(conn):
    head = b''
    while len(head) < 6:
        chunk = conn.recv(6 - len(head))
        if not chunk:
            return None, b''
        head += chunk
    n = struct.unpack('>I', head[2:6])[0]
    body = b''
    while len(body) < n:
        chunk = conn.recv(n - len(body))
        if not chunk:
            return None, b''
        body += chunk
    return head[0], body


def contexts(rq):
    """(id, abstract, first transfer syntax) of each proposed context."""
    out, at = [], 68
    while at + 4 <= len(rq):
        kind, n = rq[at], struct.unpack('>H', rq[at + 2:at + 4])[0]
        if kind == 0x20:
            body, s, abstract, transfer = rq[at + 4:at + 4 + n], 4, b'', None
            while s + 4 <= len(body):
                sk, sn = body[s], struct.unpack('>H', body[s + 2:s + 4])[0]
                if sk == 0x30:
                    abstract = body[s + 4:s + 4 + sn]
                elif sk == 0x40 and transfer is None:
                    transfer = body[s + 4:s + 4 + sn]
                s += 4 + sn
            out.append((body[0], abstract, transfer))
        at += 4 + n
    return out


def accept(rq):
    body = struct.pack('>HH', 1, 0) + rq[4:36] + bytes(32) + item(0x10, b'1.2.840.10008.3.1.1.1')
    for cid, _, transfer in contexts(rq):
        body += item(0x21, bytes([cid, 0, 0, 0]) + item(0x40, transfer))
    body += item(0x50, item(0x51, struct.pack('>I', 16384)))
    return pdu(2, body)


def element(tag, value):
    return struct.pack('<HHI', tag >> 16, tag & 0xFFFF, len(value)) + value


def command(fields):
    """An implicit little endian command set of (tag, value) pairs, group length first."""
    body = b''.join(element(t, v) for t, v in sorted(fields))
    return element(0x00000000, struct.pack('<I', len(body))) + body


def us(v):
    return struct.pack('<H', v)


def uid(s):
    b = s.encode()
    return b + (b'\0' if len(b) % 2 else b'')


def pdata(cid, cmd):
    return pdu(4, struct.pack('>I', len(cmd) + 2) + bytes([cid, 3]) + cmd)


def request_of(body):
    """Command field, message id, context id and affected class of a one-PDV command."""
    cid, cmd = body[4], body[6:]
    fields, at = {}, 0
    while at + 8 <= len(cmd):
        g, e, n = struct.unpack('<HHI', cmd[at:at + 8])
        fields[(g << 16) | e] = cmd[at + 8:at + 8 + n]
        at += 8 + n
    field = struct.unpack('<H', fields.get(0x00000100, b'\0\0'))[0]
    message = struct.unpack('<H', fields.get(0x00000110, b'\0\0'))[0]
    return field, message, cid, fields.get(0x00000002, b'').rstrip(b'\0').decode()


def answer(conn, mode):
    """Reads the request (and its data set, if any) and answers it by mode."""
    while True:
        kind, body = read_pdu(conn)
        if kind is None:
            return False
        if kind == 5:
            if mode != 'no-release':
                conn.sendall(pdu(6, bytes(4)))
            return mode != 'no-release'
        if kind == 4 and body[5] & 1:
            break
    field, message, cid, cls = request_of(body)
    if field == 0x0001:
        while True:  # the data set
            kind, body = read_pdu(conn)
            if kind != 4 or body[5] & 2:
                break
    reply = {
        'no-status': [(0x00000100, us(field | 0x8000)), (0x00000120, us(message)), (0x00000800, us(0x0101))],
        'wrong-id': [(0x00000100, us(field | 0x8000)), (0x00000120, us(message + 7)), (0x00000800, us(0x0101)),
                     (0x00000900, us(0))],
        'wrong-command': [(0x00000100, us(0x8030)), (0x00000120, us(message)), (0x00000800, us(0x0101)),
                          (0x00000900, us(0))],
    }.get(mode, [(0x00000100, us(field | 0x8000)), (0x00000120, us(message)), (0x00000800, us(0x0101)),
                 (0x00000900, us(0))])
    reply.append((0x00000002, uid(cls)))
    conn.sendall(pdata(cid + 2 if mode == 'wrong-context' else cid, command(reply)))
    return True


MODES = {
    'silent': 'takes the connection and never answers',
    'garbage': 'sends bytes that are no PDU, then closes',
    'huge': 'sends the head of a 4 GiB PDU, then closes',
    'close': 'closes at once',
    'ac-garbage': 'accepts, then sends garbage and closes',
    'ac-silent': 'accepts and never answers the request',
    'no-status': 'answers without a Status element',
    'wrong-id': 'answers another message ID',
    'wrong-context': 'answers on a context that was not negotiated',
    'wrong-command': 'answers with a C-ECHO-RSP whatever was asked',
    'no-release': 'answers well and never answers the release',
    'good': 'answers well',
}


def main():
    port_file, mode = sys.argv[1], sys.argv[2]
    if mode not in MODES:
        sys.exit('unknown mode ' + mode)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(('127.0.0.1', 0))
    server.listen(1)
    with open(port_file + '.tmp', 'w') as f:
        f.write(str(server.getsockname()[1]))
    import os
    os.rename(port_file + '.tmp', port_file)
    server.settimeout(20)
    conn, _ = server.accept()
    conn.settimeout(20)
    try:
        if mode == 'close':
            return
        if mode == 'garbage':
            conn.sendall(b'\x42\x00GARBAGE-GARBAGE-GARBAGE')
            return
        if mode == 'huge':
            conn.sendall(b'\x04\x00\xff\xff\xff\xff\x00\x00')
            return
        kind, rq = read_pdu(conn)
        if kind != 1 or mode == 'silent':
            time.sleep(10)
            return
        conn.sendall(accept(rq))
        if mode == 'ac-garbage':
            conn.sendall(b'\x09\x00\x00\x00\x00\x02zz')
            return
        if mode == 'ac-silent':
            time.sleep(10)
            return
        while answer(conn, mode):
            pass
        if mode == 'no-release':
            time.sleep(10)
    finally:
        conn.close()
        server.close()


if __name__ == '__main__':
    main()
