#!/usr/bin/env python3
"""The internet peer control from a ctypes client, as a script drives it by
name, against a second process that runs a control of its own and echoes
what it receives: the send-list rules, the packet object, pictures made by
convert (TIFF, JPEG), a DIB with a short colour table, bytes and texts, a
numpy sine as sound, every parameter type in commands and responses, the
remote-display commands, queue size, events frozen and replayed one per
thaw, host names against the Python socket's own address, lying peers, and
the control's own checks of what it is handed.

  net_client.py LIBYXPLATFORM LIBYXCOMNET YXNET_SO YXFILE_SO
  net_client.py --peer LIBYXPLATFORM LIBYXCOMNET PORT     (the echoing peer)
"""
import ctypes as C
import importlib.util
import os
import resource
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..')
spec = importlib.util.spec_from_file_location('comclient', os.path.join(ROOT, 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)

DIID_EVENTS = cc.GUID.parse('19DDA890-9112-4765-A913-4F29E96C97F2')
IID_PACKET = cc.GUID.parse('F715737F-160B-43BC-A89F-10F3570401DB')
IID_IOleControl = cc.GUID.parse('B196B288-BAB4-101A-B69C-00AA00341D07')
EV = {1: 'InetReceiveBitmap', 2: 'InetReceiveData', 3: 'InetConnected', 4: 'InetDisconnected', 5: 'InetAccept',
      6: 'InetError', 7: 'InetReceiveStart', 8: 'InetReceiving', 9: 'InetDataSent', 10: 'InetSending',
      11: 'InetReceiveSound', 12: 'InetReceiveCmd', 13: 'InetReceiveRsp'}
FILE_TIF, FILE_JFIF = 3, 10
INETCMD_USER_CUSTOM = 20000
RECORD = 200  # the bitmap record in this process (pointers are 64-bit)


def array_of(c, data):
    """A plain one-byte-element array VARIANT holding data (owned by the call it goes to)."""
    sa = c.lib.SafeArrayCreateVector(cc.VT_UI1, 0, len(data))
    if data:
        C.memmove(sa[0].pvData, bytes(data), len(data))
    v = cc.VARIANT()
    v.vt, v.u.p = cc.VT_ARRAY | cc.VT_UI1, C.cast(sa, C.c_void_p).value
    return v


class Keep:
    """Variants that a VARIANT* argument points at, kept alive for the call."""

    def __init__(self):
        self.cells = []

    def ref(self, v):
        self.cells.append(v)
        r = cc.VARIANT()
        r.vt, r.u.p = cc.VT_VARIANT | cc.VT_BYREF, C.addressof(v)
        return r

    def short(self, value=0):
        cell = C.c_int16(value)
        self.cells.append(cell)
        v = cc.VARIANT()
        v.vt, v.u.p = cc.VT_I2 | cc.VT_BYREF, C.addressof(cell)
        return v, cell


def variant(vt, field, value):
    v = cc.VARIANT()
    v.vt = vt
    setattr(v.u, field, value)
    return v


def dispatch_arg(ptr):
    """A VT_DISPATCH argument; AddRef'd, since the call releases it."""
    cc.vcall(ptr, 1, C.c_uint32)(ptr)
    return variant(cc.VT_DISPATCH, 'p', ptr)


def array_bytes(v):
    """The bytes of an event's array VARIANT (None for an empty one)."""
    if v.vt == cc.VT_EMPTY:
        return None
    if v.vt & cc.VT_BYREF:
        v = cc.VARIANT.from_address(v.u.p)
    if v.vt != cc.VT_ARRAY | cc.VT_UI1:
        return ('vt', v.vt)
    sa = C.cast(C.c_void_p(v.u.p), C.POINTER(cc.SAFEARRAY))[0]
    return C.string_at(sa.pvData, sa.rgsabound[0].cElements)


class Events(cc.Sink):
    """Records (name, arguments) of the control's events; handlers run inside them."""

    def __init__(self, client, keep=True):
        super().__init__(client, DIID_EVENTS)
        self.events, self.handlers, self.keep, self.count = [], {}, keep, 0

    def invoke(self, this, dispid, riid, lcid, flags, dp, res, ei, argerr):
        self.count += 1
        if not self.keep and EV.get(dispid) not in self.handlers:
            return cc.S_OK
        p = dp[0]
        raw = [p.rgvarg[k] for k in reversed(range(p.cArgs))]
        args = []
        for v in raw:
            if v.vt == cc.VT_I2:
                args.append(v.u.iVal)
            elif v.vt == cc.VT_I4:
                args.append(v.u.lVal)
            elif v.vt == cc.VT_DISPATCH:
                args.append(('packet', v.u.p))
            else:
                args.append(array_bytes(v))
        name = EV.get(dispid, dispid)
        self.events.append((name, args))
        h = self.handlers.get(name)
        if h:
            try:
                h(args, raw)
            except Exception as e:  # a failing handler is a failing test, not a crash
                cc.check(False, f'handler of {name}: {e!r}')
        return cc.S_OK

    def of(self, name):
        return [a for n, a in self.events if n == name]


def short_port(port):
    """A port as the control's short argument (above 32767 negative)."""
    return port - 65536 if port > 32767 else port


def get_data(d):
    """InetGetData as bytes (None when empty)."""
    hr, res, _, _ = d.invoke('InetGetData', cc.DISPATCH_METHOD)
    out = array_bytes(res)
    d.c.lib.VariantClear(C.byref(res))
    return out


def pump(c, until, seconds=5.0):
    end = time.time() + seconds
    while not until() and time.time() < end:
        c.lib.YxTestPump()
        time.sleep(0.002)
    return until()


def packet_values(c, ptr):
    """(type, value) of each parameter of a packet."""
    d = cc.Dispatch(c, ptr)
    n = d.get('ParamCount').u.lVal
    out = []
    for i in range(n):
        t = d.get('ParamType', i).u.lVal
        v = d.get('ParamValue', i)
        if v.vt & cc.VT_ARRAY:
            out.append((t, array_bytes(v)))
            c.lib.VariantClear(C.byref(v))
        else:
            out.append((t, d.text(v)[1]))
    return out


# ---- the echoing peer ---------------------------------------------------------------------

def peer(libpath, server, port):
    c = cc.Client(libpath)
    c.lib.YxTestPump.restype = C.c_int
    cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'peer: CoInitializeEx')
    hr, d = c.create('YorlNet.YorlNetCtrl.121')
    cc.check(hr == cc.S_OK, 'peer: created')
    ev = Events(c)
    ev.connect(d.obj)
    d.put('EnableMethodErrors', 0)
    done = []

    def connected(args, raw):
        d.invoke('SendList', cc.DISPATCH_PROPERTYPUT, d.get('SendListNum').u.iVal, args[0], named=True)

    def data(args, raw):
        if args[3] == 6 and args[1] == b'quit\0':
            d.call('InetDisconnect', args[0])
            done.append(1)
            return
        k = Keep()
        d.call('InetSendData', k.ref(array_of(c, args[1])), 0, args[3])

    def bitmap(args, raw):
        d.call('InetSendBitmap', args[1], FILE_TIF, 0, 0)

    def sound(args, raw):
        k = Keep()
        extra = args[8] or b''
        d.call('InetSendSound', *args[1:8], k.ref(array_of(c, extra)), k.ref(array_of(c, args[9])), args[10])

    def command(args, raw):
        k = Keep()
        packet = dispatch_arg(args[4][1])
        extra = k.ref(array_of(c, args[6] or b''))
        if args[2] >= 1000:
            d.call('InetSendCmd', args[1], args[2], packet, args[5], extra)
        else:
            d.call('InetSendRsp', args[1], args[2], packet, args[5], extra, 5)

    def response(args, raw):
        k = Keep()
        d.call('InetSendRsp', args[1], args[2], dispatch_arg(args[5][1]), args[6], k.ref(array_of(c, args[7] or b'')),
               args[4])

    ev.handlers.update(InetConnected=connected, InetReceiveData=data, InetReceiveBitmap=bitmap,
                       InetReceiveSound=sound, InetReceiveCmd=command, InetReceiveRsp=response)
    got = d.call('InetConnect', '', short_port(int(port)))
    cc.check(got[:2] == (cc.S_OK, 0), f'peer: InetConnect {got}')
    pump(c, lambda: done, 60)
    pump(c, lambda: False, 0.2)
    ev.disconnect()
    d.release()
    return 0 if not cc.failures else 1


# ---- the client -----------------------------------------------------------------------------

def main():
    libpath, server, netso, fileso = sys.argv[1:5]
    with cc.TempRegistry('yxnetclient') as registry, tempfile.TemporaryDirectory(prefix='yxnetclient-') as work:
        c = cc.Client(libpath)
        cc.global_memory(c.lib)
        lib = c.lib
        lib.YxTestPump.restype = C.c_int
        lib.GlobalFree.argtypes = [C.c_void_p]
        lib.YxHandOverRecord.argtypes = [C.c_void_p, C.c_int]
        lib.YxHandOverForget.argtypes = [C.c_void_p]
        net = C.CDLL(netso)
        yxfile = C.CDLL(fileso)
        srv_mod, hr = c.register(server)
        cc.check(hr == cc.S_OK, 'DllRegisterServer')
        text = registry.text().decode('utf-8')
        for want in ('[HKEY_CLASSES_ROOT\\YorlNet.YorlNetCtrl\\CurVer]\n@="YorlNet.YorlNetCtrl.121"',
                     '[HKEY_CLASSES_ROOT\\YxInetPacket.YxInetPacket\\CurVer]\n@="YxInetPacket.YxInetPacket.121"',
                     '[HKEY_CLASSES_ROOT\\YorlNet.YorlNetCtrl.121\\Insertable]'):
            cc.check(want in text, 'registered: ' + want.split('\n')[0])
        cc.check(lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
        hr, d = c.create('YorlNet.YorlNetCtrl.121')
        cc.check(hr == cc.S_OK and d is not None, 'control created')
        ev = Events(c)
        cc.check(ev.connect(d.obj) == cc.S_OK, 'events connected')
        k = Keep()

        # ---- before any peer: lists, refusals, the packet --------------------------------
        cc.check(d.call('EnableMethodErrors')[1] == -1, 'EnableMethodErrors starts on')
        cc.check(d.call('InetSendData', k.ref(array_of(c, b'x')), 0, 3)[0] == cc.DISP_E_EXCEPTION,
                 'an empty send list raises while errors are on')
        d.put('EnableMethodErrors', 0)
        cc.check(d.call('InetSendData', k.ref(array_of(c, b'x')), 0, 3)[:2] == (cc.S_OK, 20013),
                 'InetSendData to an empty send list: 20013')
        hr, _, ei, _ = d.invoke('SendList', cc.DISPATCH_PROPERTYPUT, 0, 0, named=True)
        cc.check(hr == cc.DISP_E_EXCEPTION, '0 put on an empty send list is refused, forced')
        steps = [  # (index, value, HRESULT, list after)
            (0, 5, cc.S_OK, [5]), (0, 0, cc.S_OK, []), (0, 5, cc.S_OK, [5]), (2, 7, cc.DISP_E_EXCEPTION, [5]),
            (1, 9, cc.S_OK, [5, 9]), (0, 4, cc.S_OK, [4, 9]), (2, 0, cc.S_OK, [4]), (-1, 3, cc.DISP_E_EXCEPTION, [4]),
            (0, 0, cc.S_OK, [])]
        for i, v, want, after in steps:
            hr, _, _, _ = d.invoke('SendList', cc.DISPATCH_PROPERTYPUT, i, v, named=True)
            n = d.get('SendListNum').u.iVal
            got = [d.get('SendList', j).u.iVal for j in range(n)]
            cc.check(hr == want and got == after, f'SendList({i}) = {v}: {hr:#x} {got}, want {after}')
        cc.check(d.invoke('SendList', cc.DISPATCH_PROPERTYGET, 0)[0] == cc.DISP_E_EXCEPTION,
                 'SendList get outside the list is forced')
        cc.check(d.invoke('ConnectList', cc.DISPATCH_PROPERTYGET, 0)[0] == cc.DISP_E_EXCEPTION,
                 'ConnectList get outside the list is forced')
        name = C.c_void_p()
        bstr = variant(cc.VT_BSTR | cc.VT_BYREF, 'p', C.addressof(name))
        cc.check(d.call('InetGetHostName', 1, 2, bstr)[:2] == (cc.S_OK, 20013), 'InetGetHostName type 2: 20013')
        got = d.call('Dummy')
        cc.check(got[0] == cc.DISP_E_EXCEPTION and got[2] == 'Unsupported Hidden Method', f'Dummy: {got}')
        cc.check(d.invoke('InetQueueSize', cc.DISPATCH_PROPERTYGET, 77)[0] == cc.DISP_E_EXCEPTION,
                 'InetQueueSize of no computer is forced')

        hr, pk = c.create('YxInetPacket.YxInetPacket.121')
        cc.check(hr == cc.S_OK, 'packet created by ProgID')
        cc.check(pk.invoke('ParamValue', cc.DISPATCH_PROPERTYGET, 0)[0] == cc.DISP_E_EXCEPTION,
                 'ParamValue of a packet without parameters raises (-1)')
        pk.put('EnableMethodErrors', False)
        got = [pk.put('ParamCount', n) for n in (3, 4)]
        cc.check(got == [cc.S_OK, cc.S_OK] and pk.get('ParamCount').u.lVal == 3,
                 'ParamCount 3 then 4: the 4 is refused (quietly with errors off)')
        got = [pk.put('ParamCount', n) for n in (0, 4)]
        cc.check(got == [cc.S_OK, cc.S_OK] and pk.get('ParamCount').u.lVal == 4, 'ParamCount 0 then 4')
        pk.put('EnableMethodErrors', True)
        cc.check(pk.put('ParamCount', 5) == cc.DISP_E_EXCEPTION, 'ParamCount 4 then 5 raises -13')
        pk.put('ParamCount', 0)
        pk.put('ParamCount', 10)
        # every VARIANT type the put knows, and the type it stores
        puts = [(variant(cc.VT_I4, 'lVal', -5), 0, -5), (variant(cc.VT_UI4, 'ulVal', 0xFFFFFFF0), 1, 0xFFFFFFF0),
                (variant(cc.VT_I1, 'cVal', -3), 2, -3), (variant(cc.VT_UI1, 'bVal', 200), 3, 200),
                ('text one', 4, 'text one'), (variant(cc.VT_I4, 'lVal', 123456), 5, None),
                (variant(cc.VT_UI2, 'uiVal', 60000), 6, 60000), (variant(cc.VT_I2, 'iVal', -300), 7, -300),
                (array_of(c, b'\x00\xffbytes'), 8, b'\x00\xffbytes'), (variant(cc.VT_R8, 'dblVal', 2.5), 0, 0)]
        for i, (value, typ, back) in enumerate(puts):
            hr = pk.invoke('ParamValue', cc.DISPATCH_PROPERTYPUT, i, value, named=True)[0]
            if typ == 5:  # a long only by a type change on a number
                hr = hr or pk.invoke('ParamType', cc.DISPATCH_PROPERTYPUT, i, 5, named=True)[0]
            cc.check(hr == cc.S_OK and pk.get('ParamType', i).u.lVal == typ, f'ParamValue put {i}: type {typ}')
        vals = packet_values(c, pk.obj)
        cc.check(vals[9][1] == 0, f'a double stores its first 32 bits: {vals[9]}')
        want_params = [(t, b) for _, t, b in puts[:9]]
        cc.check(vals[:9] == want_params, f'ParamValue get: {vals[:9]}')
        refusals = [('ParamType', 4, 0), ('ParamType', 8, 0), ('ParamType', 0, 4), ('ParamType', 0, 8),
                    ('ParamValue', 4, 1), ('ParamValue', 8, 1), ('ParamType', 10, 0), ('ParamValue', -1, 1)]
        for member, i, v in refusals:
            hr = pk.invoke(member, cc.DISPATCH_PROPERTYPUT, i, v, named=True)[0]
            cc.check(hr == cc.DISP_E_EXCEPTION, f'{member}({i}) = {v} refused')
        cc.check(pk.get('ParamValue', 0).u.lVal == -5 and pk.get('ParamType', 1).u.lVal == 1,
                 'refused puts change nothing')

        # ---- a server, and the echoing peer in a second process ---------------------------
        srv_cell = Keep()
        sv, server_no = srv_cell.short()
        cc.check(d.call('InetServerInit', sv, 0)[:2] == (cc.S_OK, 0) and server_no.value > 0, 'InetServerInit')
        buf, n = C.create_string_buffer(16), C.c_uint32(16)
        cc.check(net.Y_InetGetHostName(server_no.value, buf, 2, C.byref(n)) == 1, 'the server\'s port')
        port = int(buf.value)
        accepted = []

        def accept(args, raw):
            cell = Keep()
            v, comp = cell.short()
            if d.call('InetAcceptConnect', args[0], v)[:2] == (cc.S_OK, 0):
                accepted.append(comp.value)

        ev.handlers['InetAccept'] = accept
        env = dict(cc.outside_env()) if 'LD_PRELOAD' not in os.environ else dict(os.environ)
        # the peer reaches us through a proxy that records both directions
        proxy = subprocess.Popen([sys.executable, os.path.join(ROOT, 'standins', 'net', 'tests', 'wire_proxy.py'),
                                  str(port), os.path.join(work, 'wire')], stdout=subprocess.PIPE, text=True,
                                 env=cc.outside_env())
        proxy_port = int(proxy.stdout.readline())
        proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), '--peer', libpath, server,
                                 str(proxy_port)], env=env)
        try:
            cc.check(pump(c, lambda: accepted, 10), 'the peer was accepted')
            comp = accepted[0]
            cc.check(ev.of('InetAccept') == [[server_no.value]], 'InetAccept names the server')
            cc.check(d.get('ConnectListNum').u.iVal == 1 and d.get('ConnectList', 0).u.iVal == comp,
                     'the accepted computer is in the connect list')
            d.invoke('SendList', cc.DISPATCH_PROPERTYPUT, 0, comp, named=True)
            pump(c, lambda: False, 0.3)  # the peer's hello and its own connect

            name = C.c_void_p()
            got = d.call('InetGetHostName', comp, 0, variant(cc.VT_BSTR | cc.VT_BYREF, 'p', C.addressof(name)))
            cc.check(got[:2] == (cc.S_OK, 0) and c.bstr_text(name.value) == socket.gethostname(),
                     f'the peer\'s description is its host name: {c.bstr_text(name.value)!r}')

            def roundtrip(what, send, event, seconds=5):
                before = len(ev.of(event))
                r = send()
                cc.check(r[:2] == (cc.S_OK, 0), f'{what}: sent {r}')
                ok = pump(c, lambda: len(ev.of(event)) > before, seconds)
                cc.check(ok, f'{what}: {event} came back')
                return ev.of(event)[-1] if ok else None

            # bytes and texts
            seen_in_event = []
            ev.handlers['InetReceiveData'] = lambda a, r: seen_in_event.append(get_data(d))
            payload = bytes(range(256)) * 3
            got = roundtrip('byte array', lambda: d.call('InetSendData', k.ref(array_of(c, payload)), 0, 3),
                            'InetReceiveData')
            cc.check(got and got[1:] == [payload, len(payload), 3], 'a byte array comes back with its own count')
            cc.check(get_data(d) is None, 'InetGetData is empty outside the event')
            got = roundtrip('text', lambda: d.call('InetSendData', k.ref(variant(cc.VT_BSTR, 'p', c.bstr('peer text'))),
                                                   10, 5), 'InetReceiveData')
            cc.check(got and got[1:] == [b'peer text\0', 10, 5], f'a text comes back with its zero: {got}')
            got = roundtrip('short text size', lambda: d.call('InetSendData', k.ref(variant(cc.VT_BSTR, 'p', c.bstr('abc'))),
                                                              1000, 6), 'InetReceiveData')
            cc.check(got and got[1] == b'abc\0', 'a text never goes beyond its own block')
            cc.check(d.call('InetSendData', k.ref(variant(cc.VT_I4, 'lVal', 3)), 0, 3)[:2] == (cc.S_OK, 20013),
                     'a number is not data: 20013')

            # the combined status over the send list: one taker is success, else the last refusal
            def with_list(entries, call):
                for i in reversed(range(d.get('SendListNum').u.iVal)):
                    d.invoke('SendList', cc.DISPATCH_PROPERTYPUT, i, 0, named=True)
                for i, e in enumerate(entries):
                    d.invoke('SendList', cc.DISPATCH_PROPERTYPUT, i, e, named=True)
                r = call()
                for i in reversed(range(d.get('SendListNum').u.iVal)):
                    d.invoke('SendList', cc.DISPATCH_PROPERTYPUT, i, 0, named=True)
                d.invoke('SendList', cc.DISPATCH_PROPERTYPUT, 0, comp, named=True)
                return r[:2]
            combined = [([comp, 999], 'InetSendData', (cc.S_OK, 0)), ([999, comp], 'InetSendData', (cc.S_OK, 0)),
                        ([999, 998], 'InetSendData', (cc.S_OK, 20013)),
                        ([999, 998], 'InetSendCloseWinCmd', (cc.S_OK, 20013)),
                        ([999, comp], 'InetSendCloseWinCmd', (cc.S_OK, 0)),
                        ([999, 998], 'InetSendRsp', (cc.S_OK, 0)), ([999], 'InetSendSound', (cc.S_OK, 0))]
            calls = {'InetSendData': lambda: d.call('InetSendData', k.ref(array_of(c, b'both')), 0, 3),
                     'InetSendCloseWinCmd': lambda: d.call('InetSendCloseWinCmd', 500, 1),
                     'InetSendRsp': lambda: d.call('InetSendRsp', 9, 501, None, 0, None, 1),
                     'InetSendSound': lambda: d.call('InetSendSound', 1, 1, 8000, 8000, 1, 8, 0, k.ref(array_of(c, b'')),
                                                     k.ref(array_of(c, b'\x80' * 8)), 0)}
            for entries, member, want_ret in combined:
                got = with_list(entries, calls[member])
                cc.check(got == want_ret, f'{member} to {entries}: {got}, want {want_ret}')
            pump(c, lambda: False, 0.3)  # the echoes of what the peer took

            # pictures made by convert, as TIFF and as JPEG
            src = os.path.join(work, 'src.tif')
            subprocess.run(['convert', '-size', '37x23', 'gradient:red-blue', '-fill', 'yellow', '-draw',
                            'rectangle 5,4 20,12', '-depth', '8', '-type', 'TrueColor', src], check=True)
            want = subprocess.run(['convert', src, '-depth', '8', 'rgb:-'], check=True, capture_output=True).stdout
            record = lib.GlobalAlloc(0x42, RECORD)
            cc.check(yxfile.Y_LoadBitmap(src.encode(), C.c_void_p(lib.GlobalLock(C.c_void_p(record))), 24, 0, None,
                                         None) == 1, 'the source image loaded')
            lib.GlobalUnlock(C.c_void_p(record))
            lib.YxHandOverRecord(C.c_void_p(record), 2)
            arrived = []

            def keep_image(args, raw):
                rec = lib.GlobalLock(C.c_void_p(args[1]))
                path = os.path.join(work, 'got%d.tif' % len(arrived))
                cc.check(yxfile.Y_SaveBitmap(path.encode(), C.c_void_p(rec), FILE_TIF, 24, 0, None) == 1, 'saved')
                lib.GlobalUnlock(C.c_void_p(args[1]))
                arrived.append(subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], capture_output=True).stdout)

            ev.handlers['InetReceiveBitmap'] = keep_image
            roundtrip('TIFF', lambda: d.call('InetSendBitmap', record, FILE_TIF, 24, 0), 'InetReceiveBitmap')
            cc.check(arrived and arrived[-1] == want, 'a TIFF arrives with the pixels convert gives')
            # the toolkit's quality factor: lower is finer (10 is about convert's 90)
            roundtrip('JPEG', lambda: d.call('InetSendBitmap', record, FILE_JFIF, 24, 10), 'InetReceiveBitmap')
            if arrived and len(arrived[-1]) == len(want):
                import numpy as np

                def psnr(x, y):
                    a = np.frombuffer(x, np.uint8).astype(float)
                    b = np.frombuffer(y, np.uint8).astype(float)
                    return 10 * np.log10(255 ** 2 / max(np.mean((a - b) ** 2), 1e-9))
                theirs = subprocess.run(f'convert {src} -quality 90 jpg:- | convert - -depth 8 rgb:-', shell=True,
                                        check=True, capture_output=True).stdout
                ours, ref = psnr(arrived[-1], want), psnr(theirs, want)
                cc.check(ours > ref - 3, f'the JPEG arrives within 3 dB of convert\'s own encode: {ours:.1f} / {ref:.1f}')
            else:
                cc.check(False, 'the JPEG arrived at its size')

            # an owner's hand-over block: its bitmap is sent, its callback never called
            told = []
            owner_cb = C.CFUNCTYPE(C.c_int, C.c_int, C.c_void_p, C.c_void_p)(lambda n, b, o: told.append(n) or 1)
            rec_ptr = lib.GlobalLock(C.c_void_p(record))
            block = cc.block_of(lib, struct.pack('<IIQQQI4x', 0x6C726F79, 24, rec_ptr,
                                                 C.cast(owner_cb, C.c_void_p).value, 0, 0))
            lib.YxHandOverRecord(C.c_void_p(block), 1)
            roundtrip('hand-over block', lambda: d.call('InetSendBitmap', block, FILE_TIF, 24, 0), 'InetReceiveBitmap')
            cc.check(arrived and arrived[-1] == want and not told, 'a hand-over block sends its bitmap, untouched')
            lib.YxHandOverForget(C.c_void_p(block))
            lib.GlobalFree(C.c_void_p(block))
            lib.GlobalUnlock(C.c_void_p(record))

            # the hand-over table decides what is a bitmap
            bare = lib.GlobalAlloc(0x42, RECORD)
            p = lib.GlobalLock(C.c_void_p(bare))
            C.memmove(p, C.string_at(lib.GlobalLock(C.c_void_p(record)), RECORD), RECORD)
            lib.GlobalUnlock(C.c_void_p(record))
            lib.GlobalUnlock(C.c_void_p(bare))
            for value, what in ((0, '0'), (bare, 'a block the table does not know'), (123457, 'a made-up number')):
                cc.check(d.call('InetSendBitmap', value, FILE_TIF, 24, 0)[:2] == (cc.S_OK, 20013),
                         f'InetSendBitmap with {what}: 20013')
            lib.GlobalFree(C.c_void_p(bare))

            # a DIB at 8 bits with a colour table of 16 entries
            w, h = 13, 7
            palette = [(i * 16, 255 - i * 16, (i * 37) % 256) for i in range(16)]
            stride = (w + 3) // 4 * 4
            rows = [bytes((x + y) % 16 for x in range(w)) + b'\0' * (stride - w) for y in range(h)]
            header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, stride * h, 2835, 2835, 16, 0)
            table = b''.join(struct.pack('<BBBB', b_, g, r, 0) for r, g, b_ in palette)
            dib = cc.block_of(lib, header + table + b''.join(rows))
            want_dib = b''.join(bytes(palette[(x + y) % 16]) for y in reversed(range(h)) for x in range(w))
            roundtrip('DIB', lambda: d.call('InetSendDIB', dib, FILE_TIF, 24, 0), 'InetReceiveBitmap')
            cc.check(arrived and arrived[-1] == want_dib, 'a DIB with biClrUsed 16 arrives with its colours')
            short = cc.block_of(lib, header[:32] + struct.pack('<II', 0, 0) + table + b''.join(rows))
            cc.check(d.call('InetSendDIB', short, FILE_TIF, 24, 0)[:2] == (cc.S_OK, 20013),
                     'a DIB whose 256 entries would leave the block: 20013')
            cut = cc.block_of(lib, header + table + b''.join(rows)[:-1])
            cc.check(d.call('InetSendDIB', cut, FILE_TIF, 24, 0)[:2] == (cc.S_OK, 20013),
                     'a DIB one byte short of its bits: 20013')
            cc.check(d.call('InetSendDIB', 98765, FILE_TIF, 24, 0)[:2] == (cc.S_OK, 20013), 'no DIB block: 20013')

            # a numpy sine as sound, PCM and with extra format bytes
            import numpy as np
            sine = (np.sin(np.arange(4000) * 2 * np.pi * 440 / 8000) * 12000).astype('<i2').tobytes()
            for tag, extra in ((1, b''), (2, b'\x07\x08\x09\x0a')):
                got = roundtrip(f'sound {tag}', lambda: d.call('InetSendSound', tag, 1, 8000, 16000, 2, 16, len(extra),
                                                               k.ref(array_of(c, extra)), k.ref(array_of(c, sine)), 0),
                                'InetReceiveSound')
                cc.check(got and got[1:8] == [tag, 1, 8000, 16000, 2, 16, len(extra)] and got[9] == sine and
                         got[10] == len(sine) and got[8] == (extra or None), f'sound {tag} arrives with equal samples')

            # every parameter type in a command and its response
            pk_arg = lambda: dispatch_arg(pk.obj)
            echoed = []
            ev.handlers['InetReceiveRsp'] = lambda a, r: echoed.append((packet_values(c, a[5][1]), get_data(d)))
            ev.handlers['InetReceiveCmd'] = lambda a, r: echoed.append((packet_values(c, a[4][1]), get_data(d)))
            sent = [(0 if t == 5 else t, b) for t, b in want_params] + [(0, 0)]
            sent[5] = (0, 123456)
            got = roundtrip('command', lambda: d.call('InetSendCmd', INETCMD_USER_CUSTOM, 42, pk_arg(), 3,
                                                      k.ref(array_of(c, b'xyz'))), 'InetReceiveRsp')
            cc.check(got and got[1:5] == [INETCMD_USER_CUSTOM, 42, 0, 5] and got[6:] == [3, b'xyz'],
                     f'the response to a command: {got}')
            cc.check(echoed and echoed[-1] == (sent, b'xyz'), f'every parameter type there and back: {echoed[-1:]}')
            got = roundtrip('command echoed as a command', lambda: d.call('InetSendCmd', 7, 1001, pk_arg(), 0, None),
                            'InetReceiveCmd')
            cc.check(got and got[1:4] == [7, 1001, 0] and got[5:] == [0, None] and echoed[-1][0] == sent,
                     f'a command arrives with its parameters: {got}')
            got = roundtrip('response', lambda: d.call('InetSendRsp', 9, 43, pk_arg(), 0, None, -4), 'InetReceiveRsp')
            cc.check(got and got[1:5] == [9, 43, 0, -4], f'a response arrives with its status: {got}')
            got = roundtrip('response without a packet', lambda: d.call('InetSendRsp', 9, 44, None, 0, None, 2),
                            'InetReceiveRsp')
            cc.check(got and got[2] == 44 and echoed[-1][0] == [], 'InetSendRsp without a packet')
            cc.check(d.call('InetSendCmd', 7, 45, None, 0, None)[:2] == (cc.S_OK, 20013), 'InetSendCmd needs a packet')
            # an object that answers for the packet interface is not a packet of ours
            impostor = cc.Sink(c, IID_PACKET)
            cc.check(d.call('InetSendCmd', 7, 46, variant(cc.VT_DISPATCH, 'p', impostor.ptr), 0, None)[:2] ==
                     (cc.S_OK, 20013), 'InetSendCmd with an impostor packet: 20013')
            cc.check(d.call('InetSendRsp', 7, 46, variant(cc.VT_DISPATCH, 'p', impostor.ptr), 0, None, 1)[:2] ==
                     (cc.S_OK, 20013), 'InetSendRsp with an impostor packet: 20013')
            cc.check(d.call('InetSendCmd', 7, 47, pk_arg(), 4, None)[:2] == (cc.S_OK, 20013),
                     'extra data promised but missing: 20013')

            # the remote-display commands, each with its arguments as parameters
            cmds = [('InetSendLoadCmd', (101, 'pic.tif', 8, 1), 0, [(4, 'pic.tif'), (0, 8), (0, 1), (0, 3)]),
                    ('InetSendSaveCmd', (102, 7, 'out.tif', 3, 24, 80, True), 1,
                     [(4, 'out.tif'), (0, 7), (0, 3), (0, 24), (0, 80), (0, 4)]),
                    ('InetSendCreateWinCmd', (103, 'Cls', 'Win', 5, 1, 2, 30, 40, 9), 2,
                     [(4, 'Cls'), (4, 'Win'), (0, 5), (0, 1), (0, 2), (0, 30), (0, 40), (0, 9)]),
                    ('InetSendSizeWinCmd', (104, 3, 1, 2, 3, 4), 3, [(0, 3), (0, 1), (0, 2), (0, 3), (0, 4)]),
                    ('InetSendCloseWinCmd', (105, 3), 4, [(0, 3)]),
                    ('InetSendShowWinCmd', (106, 3, 5), 5, [(0, 3), (0, 5)]),
                    ('InetSendSetRectCmd', (107, 3, 2, -1, -2, 50, 60), 6,
                     [(0, 3), (0, 2), (0, -1), (0, -2), (0, 50), (0, 60)]),
                    ('InetSendAttachBitmapCmd', (108, 6, 3), 8, [(0, 6), (0, 3)]),
                    ('InetSendFreeBitmapCmd', (109, 6), 9, [(0, 6)])]
            for member, args, number, params in cmds:
                got = roundtrip(member, lambda: d.call(member, *args), 'InetReceiveRsp')
                cc.check(got and got[1:3] == [number, args[0]] and echoed[-1][0] == params,
                         f'{member}: {got and got[1:3]} {echoed[-1][0]}')
            rsps = [('InetSendLoadRsp', (111, 6), 0, [(0, 6)]), ('InetSendSaveRsp', (112,), 1, []),
                    ('InetSendCreateWinRsp', (113, 3), 2, [(0, 3)]), ('InetSendSizeWinRsp', (114,), 3, []),
                    ('InetSendCloseWinRsp', (115,), 4, []), ('InetSendShowWinRsp', (116,), 5, []),
                    ('InetSendSetRectRsp', (117,), 6, []), ('InetSendAttachBitmapRsp', (118,), 8, []),
                    ('InetSendFreeBitmapRsp', (119,), 9, [])]
            for member, args, number, params in rsps:
                got = roundtrip(member, lambda: d.call(member, *args, 2, k.ref(array_of(c, b'ok')), -7),
                                'InetReceiveRsp')
                cc.check(got and got[1:5] == [number, args[0], 0, -7] and got[6:] == [2, b'ok'] and
                         echoed[-1][0] == params, f'{member}: {got} {echoed[-1][0]}')
            mask = bytes([0b10100000, 0b01000000, 0, 0, 0])
            got = roundtrip('magnifier request', lambda: d.call('InetSendGetMagGlassDataCmd', 120, 6, array_of(c, mask),
                                                                0, 0), 'InetReceiveRsp')
            cc.check(got and got[1:3] == [10, 120] and (0, 6) in echoed[-1][0] and (8, mask) in echoed[-1][0],
                     f'the magnifier request: {echoed[-1][0]}')
            colours = C.c_void_p()
            out = cc.VARIANT()
            got = d.call('InetGetMagGlassData', record, k.ref(out), array_of(c, mask), 0, 0)
            pixels = array_bytes(out)
            row0 = [want[i * 3:i * 3 + 3] for i in (0, 2, 9)]
            cc.check(got[:2] == (cc.S_OK, 0) and pixels and len(pixels) == 12 and
                     [bytes(reversed(pixels[i * 4:i * 4 + 3])) for i in range(3)] ==
                     [bytes(reversed(p)) for p in row0] or
                     [pixels[i * 4:i * 4 + 3] for i in range(3)] == row0, f'InetGetMagGlassData: {got} {pixels!r}')
            got = roundtrip('magnifier response', lambda: d.call('InetSendGetMagGlassDataRsp', 121, array_of(c, pixels or b''),
                                                                 array_of(c, mask), 0, 0, 0, None, 1), 'InetReceiveRsp')
            cc.check(got and got[1:3] == [10, 121] and (8, pixels) in echoed[-1][0], 'the magnifier response')
            cc.check(d.call('InetGetMagGlassData', 4242, k.ref(cc.VARIANT()), array_of(c, mask), 0, 0)[:2] ==
                     (cc.S_OK, 20002), 'InetGetMagGlassData of no bitmap: 20002')

            # queue size: a large send waits in the queue until the loop runs
            big = b'\x5a' * (8 << 20)
            cc.check(d.call('InetSendData', k.ref(array_of(c, big)), 0, 4)[:2] == (cc.S_OK, 0), 'a large send')
            cc.check(d.call('InetSendData', k.ref(array_of(c, big)), 0, 4)[:2] == (cc.S_OK, 0), 'another')
            queued = d.get('InetQueueSize', comp).u.lVal
            cc.check(queued >= len(big), f'InetQueueSize with two sends waiting: {queued}')
            cc.check(d.call('InetClearQueue', comp)[:2] == (cc.S_OK, 0), 'InetClearQueue')
            cc.check(d.get('InetQueueSize', comp).u.lVal < queued, 'the queue is smaller after InetClearQueue')
            cc.check(pump(c, lambda: d.get('InetQueueSize', comp).u.lVal == 0, 10), 'the queue drains')
            pump(c, lambda: False, 0.3)
            ev.handlers.pop('InetReceiveData')

            # events frozen: held, then replayed one record per thaw
            hr, ctl = cc.qi(d.obj, IID_IOleControl)
            freeze = cc.vcall(ctl, 6, cc.HRESULT, C.c_int32)
            freeze(ctl, 1)
            mark = len(ev.events)
            for i in range(2):
                d.call('InetSendData', k.ref(array_of(c, b'held %d' % i)), 0, 3)
            pump(c, lambda: False, 0.5)
            cc.check(len(ev.events) == mark, 'nothing fires while frozen')
            fired = []  # events fired by each thaw
            while len(fired) < 40 and len([a for a in ev.of('InetReceiveData') if a[1].startswith(b'held')]) < 2:
                before = len(ev.events)
                freeze(ctl, 1)
                freeze(ctl, 0)
                fired.append(len(ev.events) - before)
            held = [a[1] for a in ev.of('InetReceiveData')[-2:]]
            cc.check(held == [b'held 0', b'held 1'], f'the held data replays in order: {held}')
            cc.check(len(fired) >= 2 and set(fired) == {1}, f'one record per thaw: {fired}')
            freeze(ctl, 0)
            freeze(ctl, 1)  # a connect to our own server, held
            before_num = d.get('ConnectListNum').u.iVal
            cc.check(d.call('InetConnect', '', short_port(port))[:2] == (cc.S_OK, 0), 'a connect to the own server')
            accepted.clear()
            pump(c, lambda: False, 0.5)
            cc.check(d.get('ConnectListNum').u.iVal == before_num and not accepted,
                     'a connect held while frozen adds nothing')
            count = 0
            while count < 10 and d.get('ConnectListNum').u.iVal < before_num + 2:
                freeze(ctl, 0)
                count += 1
                pump(c, lambda: False, 0.05)
            cc.check(d.get('ConnectListNum').u.iVal == before_num + 2,
                     f'thawing replays the connect and the accept: {count} thaws')
            while d.get('ConnectListNum').u.iVal > before_num:
                own = d.get('ConnectList', d.get('ConnectListNum').u.iVal - 1).u.iVal
                d.call('InetDisconnect', own)
            # an error reported while frozen: held with its code
            freeze(ctl, 1)
            cb = C.CFUNCTYPE(C.c_int, C.c_uint16, C.c_int, C.c_int, C.c_void_p, C.c_uint32, C.c_void_p)
            user = C.c_void_p()
            pfn = C.c_void_p()
            cc.check(net.Y_InetGetCallback(comp, C.byref(pfn), C.byref(user)) == 1, 'the control\'s callback')
            srv = C.CDLL(server)
            call = cb(C.cast(srv.InternetCallback, C.c_void_p).value)
            call(comp, 4, -13, None, 0, user)
            freeze(ctl, 0)
            cc.check(ev.events[-1] == ('InetError', [comp, 4, 20013]), f'a held error: {ev.events[-1]}')
            freeze(ctl, 0)

            # the sound buffer the library hands over is checked against its size
            def sound_buffer(tag, extra_size, extra, length, recorded, samples):
                hdr = struct.pack('<QIIQIIQQ', 0, length, recorded, 0, 0, 0, 0, 0)
                return struct.pack('<HHIIHHH', tag, 1, 8000, 8000, 1, 8, extra_size) + extra + hdr + samples

            lies = [('extra size beyond the buffer', sound_buffer(2, 60000, b'\1\2', 4, 4, b'abcd')),
                    ('bytes recorded beyond the buffer', sound_buffer(1, 0, b'', 4, 100000, b'abcd')),
                    ('no room for the header', sound_buffer(2, 2, b'\1\2', 0, 0, b'')[:40])]
            for what, data in lies:
                before = len(ev.of('InetReceiveSound'))
                bufp = C.create_string_buffer(data, len(data))
                call(comp, 10, 1, C.cast(bufp, C.c_void_p), len(data), user)
                cc.check(len(ev.of('InetReceiveSound')) == before and ev.events[-1] == ('InetError', [comp, 10, 20013]),
                         f'{what}: no sound event, an error')
            data = sound_buffer(2, 2, b'\1\2', 4, 3, b'abcd')
            bufp = C.create_string_buffer(data, len(data))
            call(comp, 10, 1, C.cast(bufp, C.c_void_p), len(data), user)
            cc.check(ev.events[-1][0] == 'InetReceiveSound' and ev.events[-1][1][8:] == [b'\1\2', b'abc', 3],
                     f'a buffer that holds its lengths: {ev.events[-1]}')

            # a library error in a command or response: 2000 apart, and never held
            cmd_cb = C.CFUNCTYPE(C.c_int, C.c_uint16, C.c_int, C.c_uint32, C.c_int, C.c_uint32, C.c_void_p, C.c_uint32,
                                 C.c_void_p, C.c_void_p)(C.cast(srv.InetCommandCallback, C.c_void_p).value)
            rsp_cb = C.CFUNCTYPE(C.c_int, C.c_uint16, C.c_int, C.c_uint32, C.c_int, C.c_int, C.c_uint32, C.c_void_p,
                                 C.c_uint32, C.c_void_p, C.c_void_p)(C.cast(srv.InetResponseCallback, C.c_void_p).value)
            freeze(ctl, 1)
            cmd_cb(comp, 7, 61, -13, 0, None, 0, None, user)
            rsp_cb(comp, 7, 62, 1, 3, 0, None, 0, None, user)
            freeze(ctl, 0)
            cmds = [a for n, a in ev.events[-2:]]
            cc.check(ev.events[-2][0] == 'InetReceiveCmd' and cmds[0][1:4] == [7, 61, 2013] and
                     ev.events[-1][0] == 'InetReceiveRsp' and cmds[1][1:5] == [7, 62, 0, 3],
                     f'command errors as 2000 minus the status, fired while frozen: {ev.events[-2:]}')

            # the peer leaves: both lists drop it
            d.call('InetSendData', k.ref(array_of(c, b'quit\0')), 0, 6)
            cc.check(pump(c, lambda: [comp] in ev.of('InetDisconnected'), 10), 'the peer\'s close fires InetDisconnected')
            cc.check(ev.of('InetDisconnected')[-1] == [comp] and d.get('SendListNum').u.iVal == 0 and
                     d.get('ConnectListNum').u.iVal == 0, 'a closed peer is pruned from both lists')
            cc.check(proc.wait(20) == 0, 'the peer process passed')
            wire = proxy.communicate(timeout=30)[0]
            cc.check(proxy.returncode == 0, f'the framing accounts for every byte of both directions: {wire[-300:]}')
            for note in ('identify: TIFF 37x23', 'identify: JPEG 37x23', 'identify: TIFF 13x7',
                         'sound tag=1 channels=1 rate=8000 recorded=8000', 'command:20000', 'response:20000'):
                cc.check(note in wire, f'the recorded stream holds {note}')
        finally:
            for p in (proc, proxy):
                if p.poll() is None:
                    p.kill()
                    p.wait()

        # ---- host names against the Python socket's own address ---------------------------
        accepted.clear()
        s = socket.socket()
        s.bind(('127.0.0.5', 0))
        s.connect(('127.0.0.1', port))
        cc.check(pump(c, lambda: accepted, 5), 'a raw socket accepted')
        name = C.c_void_p()
        got = d.call('InetGetHostName', accepted[0], 1, variant(cc.VT_BSTR | cc.VT_BYREF, 'p', C.addressof(name)))
        cc.check(got[:2] == (cc.S_OK, 0) and c.bstr_text(name.value) == s.getsockname()[0],
                 f'InetGetHostName address: {c.bstr_text(name.value)} against {s.getsockname()[0]}')
        lst = socket.socket()
        lst.bind(('127.0.0.6', 0))
        lst.listen(1)
        connects = len(ev.of('InetConnected'))
        cc.check(d.call('InetConnect', '127.0.0.6', short_port(lst.getsockname()[1]))[:2] == (cc.S_OK, 0), 'InetConnect by address')
        conn, _ = lst.accept()
        cc.check(pump(c, lambda: len(ev.of('InetConnected')) > connects, 5), 'InetConnected')
        mine = ev.of('InetConnected')[-1][0]
        got = d.call('InetGetHostName', mine, 1, variant(cc.VT_BSTR | cc.VT_BYREF, 'p', C.addressof(name)))
        cc.check(c.bstr_text(name.value) == conn.getsockname()[0] and conn.getpeername()[0] == '127.0.0.1',
                 f'the connecting side names its peer: {c.bstr_text(name.value)}')
        d.call('InetDisconnect', mine)
        d.call('InetDisconnect', accepted[0])
        for x in (s, conn, lst):
            x.close()
        pump(c, lambda: False, 0.2)

        # ---- lying peers against the control -------------------------------------------------
        hostile = os.path.join(ROOT, 'standins', 'net', 'tests', 'hostile_peer.py')
        for case in ('huge', 'extra', 'recorded', 'truncated', 'params', 'magic'):
            accepted.clear()
            mark = len(ev.events)
            p = subprocess.Popen([sys.executable, hostile, str(port), case], env=cc.outside_env())
            t0 = time.time()
            ok = pump(c, lambda: any(n in ('InetError', 'InetDisconnected') for n, _ in ev.events[mark:]), 5)
            took = time.time() - t0
            cc.check(ok and took < 1.5, f'{case}: an error or a close within a second ({took:.2f} s)')
            pump(c, lambda: any(n == 'InetDisconnected' for n, _ in ev.events[mark:]), 3)
            p.wait(10)
            cc.check(d.get('ConnectListNum').u.iVal == 0, f'{case}: the liar is gone from the connect list')
        ev.disconnect()  # a million events to no sink once accepted
        quiet = Events(c, keep=False)

        def accept_and_leave(a, r):
            accept(a, r)
            quiet.disconnect()
        quiet.handlers['InetAccept'] = accept_and_leave
        rss = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        accepted.clear()
        quiet.connect(d.obj)
        p = subprocess.Popen([sys.executable, hostile, str(port), 'empty'], env=cc.outside_env())
        cc.check(pump(c, lambda: accepted, 5), 'the flood was accepted')
        pump(c, lambda: p.poll() is not None, 60)
        cc.check(p.poll() is not None, 'the flood ran out and closed')
        pump(c, lambda: d.get('ConnectListNum').u.iVal == 0, 5)
        grown = (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - rss) / 1024
        # the sanitizer keeps up to 256 MiB of freed blocks in quarantine
        limit = 64 + (256 if 'asan' in os.environ.get('LD_PRELOAD', '') else 0)
        cc.check(grown < limit, f'10^6 empty frames: memory grew {grown:.1f} MiB')
        cc.check(d.get('ConnectListNum').u.iVal == 0, 'the flood\'s connection closed')

        d.call('InetServerClose', server_no.value)
        pk.release()
        d.release()
        lib.GlobalFree(C.c_void_p(dib))
        lib.GlobalFree(C.c_void_p(short))
        lib.GlobalFree(C.c_void_p(cut))
        cc.check(c.register(server, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    if sys.argv[1] == '--peer':
        sys.exit(peer(*sys.argv[2:5]))
    sys.exit(main())
