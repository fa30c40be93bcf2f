#!/usr/bin/python3
"""The DICOM network control from a ctypes client, as a script host drives it:
the servers registered in a temporary registry, the controls created by
ProgID and called by name, their events heard by a sink and answered inside
the event, the thread's messages pumped. On loopback: a provider for dcmtk's
echoscu (and a rejection it reports), a user of storescp (C-ECHO, and a
C-STORE of an img2dcm file loaded by a data-set control, which storescp writes
equal in dcmdump), and handles that are no tokens.

  dicomnet_client.py LIBYXPLATFORM LIBYXCOMDICOMNET LIBYXCOMDICOM
"""
import ctypes as C
import importlib.util
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, *path))
    m = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(m)
    return m


cc = load('comclient', '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py')

DIID_NetEvents = cc.GUID.parse('E6A17841-0A08-4170-99DB-09F32A5996E4')
VERIFICATION = '1.2.840.10008.1.1'
SECONDARY_CAPTURE = '1.2.840.10008.5.1.4.1.1.7'
IMPLICIT_LE = '1.2.840.10008.1.2'
EXPLICIT_LE = '1.2.840.10008.1.2.1'
(NET_CONNECT, NET_ACCEPT, NET_CLOSE, ASSOCIATE_REQUEST, ASSOCIATE_ACCEPT, ASSOCIATE_REJECT, RELEASE_REQUEST,
 RELEASE_RESPONSE, ABORT, CSTORE_RESPONSE, CECHO_REQUEST, CECHO_RESPONSE) = 1, 2, 3, 6, 7, 8, 10, 11, 12, 14, 22, 23


def raised(n):
    return cc.hr_of(0x800A0000 + n)


def free_port():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Handler(cc.Sink):
    """The sink with a handler called inside each event, as a script's."""

    def __init__(self, client):
        super().__init__(client, DIID_NetEvents)
        self.on = None

    def invoke(self, this, dispid, riid, lcid, flags, dp, res, ei, argerr):
        hr = super().invoke(this, dispid, riid, lcid, flags, dp, res, ei, argerr)
        if self.on:
            self.on(dispid, self.log[-1][1])
        return hr


class Pump:
    """The thread's message loop, run until a condition holds or time is up."""

    def __init__(self, lib):
        self.lib = lib
        lib.PeekMessageA.argtypes = [C.c_void_p, C.c_void_p, C.c_uint32, C.c_uint32, C.c_uint32]
        lib.DispatchMessageA.argtypes = [C.c_void_p]
        self.msg = C.create_string_buffer(64)

    def until(self, done, seconds=8.0):
        end = time.monotonic() + seconds
        while not done():
            if time.monotonic() > end:
                return False
            if self.lib.PeekMessageA(self.msg, None, 0, 0, 1):
                self.lib.DispatchMessageA(self.msg)
            else:
                time.sleep(0.001)
        return True


def dump(path):
    """dcmdump of a file without its meta group and group lengths."""
    out = subprocess.run(['dcmdump', '-q', '+L', path], capture_output=True, text=True).stdout
    keep = []
    for line in out.splitlines():
        s = line.strip()
        if not s or s.startswith('#') or s.startswith('(0002,') or s[6:11] == '0000)':
            continue
        if s.startswith('(7fe0,0010) O'):
            # native pixel data as bytes, whether OB or OW words
            words = s[15:s.index(' #')].split('\\')
            data = b''.join(bytes.fromhex(w)[::-1] for w in words)
            s = '(7fe0,0010) pixel bytes %d %s' % (len(data), data.hex()[:64])
        keep.append(s)
    return keep


def main():
    libplat, netserver, dsserver = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix='yxdicomnetclient')
    try:
        with cc.TempRegistry('yxdicomnetreg'):
            run(libplat, netserver, dsserver, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print('%d checks passed, %d failed' % (cc.passed, len(cc.failures)))
    return 1 if cc.failures else 0


def run(libplat, netserver, dsserver, work):
    c = cc.Client(libplat)
    lib = c.lib
    check = cc.check
    for path in (netserver, dsserver):
        _, hr = c.register(path)
        check(hr == cc.S_OK, 'DllRegisterServer ' + os.path.basename(path))
    check(lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
    pump = Pump(lib)
    hr, provider = c.create('YorlDICOMNet.YorlDICOMNet')
    check(hr == cc.S_OK, 'the control by its version-independent ProgID')
    hr, user = c.create('YorlDICOMNet.YorlDICOMNetCtrl.121')
    check(hr == cc.S_OK, 'the control by its versioned ProgID')
    hr, ds = c.create('YorlDICOM.YorlDICOMCtrl.121')
    check(hr == cc.S_OK, 'a data-set control')

    # before StartUp there is no network object
    hr, _, text = user.call('Connect', '', 0, '127.0.0.1', 104)
    check(hr == cc.DISP_E_EXCEPTION and text == 'Yorl Error: The system was not initialized',
          'Connect before StartUp: %x %r' % (hr & 0xFFFFFFFF, text))

    # ---- the provider: echoscu's C-ECHO answered, then a rejection ------------------------
    ps = Handler(c)
    check(ps.connect(provider.obj) == cc.S_OK, 'provider sink')
    check(provider.call('StartUp')[0] == cc.S_OK, 'StartUp')
    port = free_port()
    check(provider.call('Listen', '127.0.0.1', port, 4)[0] == cc.S_OK, 'Listen')
    state = {'reject': False, 'echoes': 0}

    def serve(dispid, args):
        if dispid == NET_ACCEPT:
            provider.call('Accept')
        elif dispid == ASSOCIATE_REQUEST:
            net, req = args
            if state['reject']:
                provider.call('SendAssociateReject', net, 1, 1, 7)  # permanent, by the user: called title
                return
            provider.call('CreateAssociate', False)
            ac = provider.text(provider.get('hPDU'))[1]
            n = provider.call('GetPresentationCount', req)[1]
            for i in range(n):
                pid = provider.call('GetPresentationID', req, i)[1]
                abstract = provider.call('GetPresentationAbstract', req, pid)[1]
                transfer = provider.call('GetTransferSyntax', req, pid, 0)[1]
                provider.call('AddPresentation', ac, pid, 0, abstract)
                provider.call('AddTransferSyntax', ac, pid, transfer)
            provider.call('SendAssociateAccept', net)
        elif dispid == CECHO_REQUEST:
            net, pid, msg, cls = args
            state['echoes'] += 1
            provider.call('SendCEchoResponse', net, pid, msg, cls, 0)
        elif dispid == RELEASE_REQUEST:
            provider.call('SendReleaseResponse', args[0])

    ps.on = serve
    echo = subprocess.Popen(['echoscu', '-aec', 'CONTROL', '127.0.0.1', str(port)], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    check(pump.until(lambda: echo.poll() is not None, 15), 'echoscu ended')
    out = echo.communicate()[0]
    check(echo.returncode == 0 and state['echoes'] == 1, 'echoscu answered: %s' % out)
    # the peer's end reaches the control through the message loop, maybe after echoscu is gone
    pump.until(lambda: any(d == NET_CLOSE for d, _ in ps.log), 5)
    closes = [a for d, a in ps.log if d == NET_CLOSE]
    check(len(closes) == 1 and closes[0][0] == provider.text(provider.get('hNet'))[1] and closes[0][2] != closes[0][0],
          'NetClose of the accepted client: %r' % closes)
    hr, _, text = provider.call('IsConnected', closes[0][2] if closes else 0)
    check(hr == cc.DISP_E_EXCEPTION and 'Invalid parmameter passed' in (text or ''), 'the client is freed: %r' % text)

    state['reject'] = True
    echo = subprocess.Popen(['echoscu', '-aec', 'CONTROL', '127.0.0.1', str(port)], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    pump.until(lambda: echo.poll() is not None, 15)
    out = echo.communicate()[0]
    check(echo.returncode != 0 and 'Rejected Permanent' in out and 'Called AE Title Not Recognized' in out,
          'the rejection as echoscu reports it: %s' % out)

    # ---- the user: C-ECHO and C-STORE into storescp ------------------------------------
    received = os.path.join(work, 'received')
    os.mkdir(received)
    sport = free_port()
    scp = subprocess.Popen(['storescp', '-od', received, '-aet', 'SCP', str(sport)], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    try:
        for _ in range(250):
            with socket.socket() as probe:
                if probe.connect_ex(('127.0.0.1', sport)) == 0:
                    break
            time.sleep(0.02)
        pgm, bmp, dcm = (os.path.join(work, 'img.' + e) for e in ('pgm', 'bmp', 'dcm'))
        with open(pgm, 'wb') as f:
            f.write(b'P5 32 24 255\n' + bytes((x * 3 + y * 11) & 0xFF for y in range(24) for x in range(32)))
        with open(bmp, 'wb') as f:
            f.write(subprocess.run(['ppmtobmp', pgm], capture_output=True, check=True).stdout)
        subprocess.run(['img2dcm', '-q', '-i', 'BMP', bmp, dcm], check=True)
        instance = subprocess.run(['dcmdump', '-q', '-s', '+P', '0008,0018', dcm], capture_output=True,
                                  text=True).stdout
        instance = instance[instance.index('[') + 1:instance.index(']')]

        us = Handler(c)
        check(us.connect(user.obj) == cc.S_OK, 'user sink')
        user.call('StartUp')
        user.call('CreateAssociate', True)
        rq = user.text(user.get('hPDU'))[1]
        user.call('SetCalled', rq, 'SCP')
        user.call('SetCalling', rq, 'SCRIPT')
        user.call('AddPresentation', rq, 1, 0, VERIFICATION)
        user.call('AddTransferSyntax', rq, 1, IMPLICIT_LE)
        user.call('AddPresentation', rq, 3, 0, SECONDARY_CAPTURE)
        user.call('AddTransferSyntax', rq, 3, EXPLICIT_LE)
        got = {}

        def answer(dispid, args):
            if dispid == NET_CONNECT and args[1] == 0:
                user.call('SendAssociateRequest', args[0])
            elif dispid in (ASSOCIATE_ACCEPT, ASSOCIATE_REJECT, ABORT, RELEASE_RESPONSE):
                got[dispid] = args
            elif dispid == CECHO_RESPONSE:
                got[dispid] = args
            elif dispid == CSTORE_RESPONSE:
                got[dispid] = args

        us.on = answer
        check(user.call('Connect', '', 0, '127.0.0.1', sport)[0] == cc.S_OK, 'Connect')
        check(pump.until(lambda: ASSOCIATE_ACCEPT in got or ASSOCIATE_REJECT in got or ABORT in got),
              'storescp answered the association')
        net = user.text(user.get('hNet'))[1]
        hr, ret, _ = user.call('SendCEchoRequest', net, 1, 9, VERIFICATION)
        check(hr == cc.S_OK, 'SendCEchoRequest')
        check(pump.until(lambda: CECHO_RESPONSE in got), 'the echo response')
        if CECHO_RESPONSE in got:
            _, pid, msg, cls, status = got[CECHO_RESPONSE]
            check((pid, msg, cls, status) == (1, 9, VERIFICATION, 0), 'C-ECHO response %r' % (got[CECHO_RESPONSE],))
        ids = [d for d, _ in us.log]
        check(ids.index(9) < ids.index(CECHO_RESPONSE), 'NetReceiveData first')

        hr, _, _ = ds.call('LoadDS', dcm, 0)
        check(hr == cc.S_OK, 'LoadDS')
        token = ds.text(ds.get('hDicomDS'))[1]
        hr, _, _ = user.call('SendCStoreRequest', net, 3, 10, SECONDARY_CAPTURE, instance, 0, '', 0, token)
        check(hr == cc.S_OK, 'SendCStoreRequest')
        check(pump.until(lambda: CSTORE_RESPONSE in got), 'the store response')
        if CSTORE_RESPONSE in got:
            check(got[CSTORE_RESPONSE][2] == 10 and got[CSTORE_RESPONSE][5] == 0,
                  'C-STORE response %r' % (got[CSTORE_RESPONSE],))

        # a number that is no token
        hr, _, text = user.call('SendCEchoRequest', net + 1, 1, 11, VERIFICATION)
        check(hr == cc.DISP_E_EXCEPTION and text == 'Yorl Error: Invalid parmameter passed', 'a forged hNet')
        user.call('SendReleaseRequest', net)
        check(pump.until(lambda: RELEASE_RESPONSE in got), 'the release response')
        user.call('Close', net)
        scp.terminate()
        scp.wait(5)
        files = os.listdir(received)
        check(len(files) == 1, 'storescp wrote one file: %r' % files)
        if files:
            check(dump(os.path.join(received, files[0])) == dump(dcm), 'the stored file equals the sent one')
        us.disconnect()
    finally:
        if scp.poll() is None:
            scp.kill()
            scp.wait()
    ps.disconnect()
    for d in (provider, user, ds):
        d.release()
    lib.CoUninitialize()


if __name__ == '__main__':
    sys.exit(main())
