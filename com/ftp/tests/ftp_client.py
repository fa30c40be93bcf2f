#!/usr/bin/env python3
"""The FTP server from a ctypes client, as a script author would use it:
the Raster and FTP servers registered in a temporary registry, both objects
by ProgID, every member called by name through IDispatch against pyftpdlib
on loopback (with MLSD, then as an older server with LIST only). Uploads
and downloads are byte-equal to what ftplib reads and writes; renames,
folders and deletes show in the server's folder; FtpBrowse reports each
entry with the name, size and time os.stat gives (to the second through
MLSD, the minute through LIST); a sink can stop the listing, a listing from
inside a handler is refused while the outer one goes on; the bitmap upload
stores exactly what the file engine saves into memory.

  ftp_client.py LIBYXPLATFORM LIBYXCOMRASTER LIBYXCOMFTP
"""
import ctypes as C
import datetime
import ftplib
import importlib.util
import io
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..')


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(ROOT, *path))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


cc = load('comclient', 'platform', 'tests', 'com', 'comclient.py')
rc = load('raster_client', 'com', 'raster', 'tests', 'raster_client.py')
rc.cc = cc  # one set of VARIANT types for both

DIID_FTPEvents = cc.GUID.parse('00120740-B1BA-11CE-ABC6-F5B2E79D9E3F')
FTP_BROWSE = 1
FILE_BMP = 6
USER, PASSWORD = 'yorl', 'secret'
EPOCH = datetime.datetime(1899, 12, 30)


def date_of(d):
    """A DATE as a naive datetime (what the server reported, no zone change)."""
    return EPOCH + datetime.timedelta(days=d)


class Browse(cc.Sink):
    """Records FtpBrowse (name, attributes, creation, access, write, size);
    stop_at clears bContinue on that event, nested runs a listing inside."""

    def __init__(self, client):
        super().__init__(client, DIID_FTPEvents)
        self.events = []
        self.stop_at = None
        self.nested = None
        self.nested_ret = []

    def invoke(self, this, dispid, riid, lcid, flags, dp, res, ei, argerr):
        p = dp[0]
        if dispid != FTP_BROWSE or p.cArgs != 7:
            self.events.append(('bad', dispid, p.cArgs))
            return cc.S_OK
        a = [p.rgvarg[k] for k in range(7)]
        kinds = [v.vt for v in a]
        if kinds != [cc.VT_BOOL | cc.VT_BYREF, cc.VT_I4, cc.VT_DATE, cc.VT_DATE, cc.VT_DATE, cc.VT_I4, cc.VT_BSTR]:
            self.events.append(('types', kinds))
            return cc.S_OK
        cont = C.c_int16.from_address(a[0].u.p)
        self.events.append((self.c.bstr_text(a[6].u.p), a[5].u.lVal, a[4].u.dblVal, a[3].u.dblVal, a[2].u.dblVal,
                            a[1].u.lVal, cont.value))
        if self.nested is not None and len(self.events) == 1:
            self.nested_ret.append(self.nested.call('InetFtpBrowseDir', '*'))
            self.nested_ret.append(self.nested.call('InetFtpDisconnect'))
        if self.stop_at is not None and len(self.events) == self.stop_at:
            cont.value = 0
        return cc.S_OK


def start_server(root, *opts):
    proc = subprocess.Popen(['/usr/bin/python3', os.path.join(ROOT, 'platform', 'tests', 'net', 'servers.py'), 'ftp', root,
                             USER, PASSWORD, *opts], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            env=cc.outside_env())
    line = proc.stdout.readline().decode()
    if not line.startswith('PORT '):
        proc.kill()
        proc.wait()
        raise RuntimeError('the FTP server did not start')
    return proc, int(line.split()[1])


def short(port):
    """A port as the 16-bit argument a script passes."""
    return port - 65536 if port > 32767 else port


def retr(port, name):
    """A file's bytes as ftplib reads them, on a connection of its own."""
    f = ftplib.FTP()
    f.connect('127.0.0.1', port, timeout=20)
    f.login(USER, PASSWORD)
    got = io.BytesIO()
    f.retrbinary('RETR ' + name, got.write)
    f.quit()
    return got.getvalue()


def stor(port, name, data):
    f = ftplib.FTP()
    f.connect('127.0.0.1', port, timeout=20)
    f.login(USER, PASSWORD)
    f.storbinary('STOR ' + name, io.BytesIO(data))
    f.quit()


def listing_checks(c, ftp, ev, root, mlsd):
    how = 'MLSD' if mlsd else 'LIST'
    ev.events.clear()
    cc.check(ftp.call('InetFtpChangeDir', '/list') [1] == 0, f'{how}: change into /list')
    hr, ret, _ = ftp.call('InetFtpBrowseDir', '*')
    cc.check(hr == cc.S_OK and ret == 0, f'{how}: InetFtpBrowseDir ({hr:#x}, {ret})')
    names = sorted(os.listdir(os.path.join(root, 'list')))
    got = sorted(e[0] for e in ev.events)
    cc.check(got == names, f'{how}: the names listed {got}, on disk {names}')
    for e in ev.events:
        if len(e) != 7 or e[0] not in names:
            continue
        st = os.stat(os.path.join(root, 'list', e[0]))
        directory = os.path.isdir(os.path.join(root, 'list', e[0]))
        cc.check(bool(e[1] & 16) == directory, f'{how}: {e[0]} directory attribute {e[1]}')
        if not directory:
            cc.check(e[5] == st.st_size, f'{how}: {e[0]} size {e[5]}, on disk {st.st_size}')
        written = date_of(e[4])
        disk = datetime.datetime.utcfromtimestamp(int(st.st_mtime))
        if not mlsd:
            disk = disk.replace(second=0)
        cc.check(abs((written - disk).total_seconds()) < 0.5, f'{how}: {e[0]} written {written}, on disk {disk}')
        cc.check(e[6] == -1, f'{how}: bContinue starts True')

    # a sink that stops on the third entry gets three
    ev.events.clear()
    ev.stop_at = 3
    hr, ret, _ = ftp.call('InetFtpBrowseDir', '*')
    ev.stop_at = None
    cc.check(len(ev.events) == 3 and hr == cc.S_OK, f'{how}: stopped on the third entry: {len(ev.events)} events')

    # a listing from inside a handler is refused, and so is a disconnect; the outer one goes on
    ev.events.clear()
    ev.nested, ev.nested_ret = ftp, []
    hr, ret, _ = ftp.call('InetFtpBrowseDir', '*')
    ev.nested = None
    cc.check([r[1] for r in ev.nested_ret] == [20016, 20016], f'{how}: nested listing and disconnect {ev.nested_ret}')
    cc.check(len(ev.events) == len(names) and ret == 0, f'{how}: the outer listing went on ({len(ev.events)})')

    # an empty folder: no event, pRet 20000
    ev.events.clear()
    cc.check(ftp.call('InetFtpChangeDir', '/empty')[1] == 0, f'{how}: change into /empty')
    hr, ret, _ = ftp.call('InetFtpBrowseDir', '*')
    cc.check(not ev.events and ret == 20000 and hr == cc.S_OK, f'{how}: empty folder ({len(ev.events)}, {ret})')
    ftp.call('InetFtpChangeDir', '/')


def member_checks(c, ftp, r, root, port, tmp):
    data = bytes((i * 7 + 3) & 0xFF for i in range(70001)) + b'\r\n\n\r'
    local = os.path.join(tmp, 'local.bin')
    open(local, 'wb').write(data)
    cc.check(ftp.call('InetFtpSendFile', local, 'up.bin', 1)[1] == 0, 'InetFtpSendFile')
    cc.check(retr(port, 'up.bin') == data, 'the upload is byte-equal through ftplib')

    stor(port, 'served.bin', data[::-1])
    back = os.path.join(tmp, 'back.bin')
    cc.check(ftp.call('InetFtpGetFile', 'served.bin', back, True, 1)[1] == 0, 'InetFtpGetFile')
    cc.check(open(back, 'rb').read() == data[::-1], 'the download is byte-equal to what ftplib stored')
    open(back, 'wb').write(b'kept')
    hr, ret, _ = ftp.call('InetFtpGetFile', 'served.bin', back, False, 1)
    cc.check(ret != 0 and open(back, 'rb').read() == b'kept', f'no overwrite keeps the local file ({ret})')

    cc.check(ftp.call('InetFtpRenameFile', 'up.bin', 'renamed.bin')[1] == 0, 'InetFtpRenameFile')
    cc.check(os.path.exists(os.path.join(root, 'renamed.bin')) and not os.path.exists(os.path.join(root, 'up.bin')),
             'renamed in the server folder')
    cc.check(ftp.call('InetFtpCreateDir', 'made')[1] == 0 and os.path.isdir(os.path.join(root, 'made')),
             'InetFtpCreateDir')
    cc.check(ftp.call('InetFtpChangeDir', 'made')[1] == 0, 'InetFtpChangeDir')
    hr, cwd, _ = ftp.call('InetFtpGetCurrentDir')
    cc.check(hr == cc.S_OK and cwd == '/made', f'InetFtpGetCurrentDir {cwd!r}')
    cc.check(ftp.call('InetFtpChangeDir', '..')[1] == 0, 'back up')
    cc.check(ftp.call('InetFtpDeleteDir', 'made')[1] == 0 and not os.path.exists(os.path.join(root, 'made')),
             'InetFtpDeleteDir')
    cc.check(ftp.call('InetFtpDeleteFile', 'renamed.bin')[1] == 0 and
             not os.path.exists(os.path.join(root, 'renamed.bin')), 'InetFtpDeleteFile')
    hr, ret, _ = ftp.call('InetFtpDeleteFile', 'nothing-here')
    cc.check(hr == cc.S_OK and ret >= 20000, f'a missing file: a status in pRet ({ret})')

    # the bitmap upload: the file engine's bytes, as ftplib reads them back
    r.call('CreateBitmap', 23.0, 9.0, 24)
    for x, y, colour in ((0, 0, 0x0000FF), (5, 3, 0x00FF00), (22, 8, 0xFF8040)):
        r.invoke('Pixel', cc.DISPATCH_PROPERTYPUT, float(x), float(y), colour, named=True)
    expected = rc.saved_in_memory(c, r, FILE_BMP, 24, 0)
    cc.check(expected is not None, 'Y_SaveBitmapMemory')
    cc.check(ftp.call('InetFtpSendBitmap', rc.dispatch_arg(r), FILE_BMP, 24, 0, 'image.bmp', 1)[1] == 0, 'InetFtpSendBitmap')
    got = retr(port, 'image.bmp')
    cc.check(got == expected and len(expected) > 23 * 9 * 3,
             f'the stored image is the memory save ({len(got)} / {len(expected)} bytes)')
    # a Raster without a bitmap: -2 forced even with method errors off, pRet untouched
    r.call('Free')
    ftp.put('EnableMethodErrors', False)
    hr, ret, text = ftp.call('InetFtpSendBitmap', rc.dispatch_arg(r), FILE_BMP, 24, 0, 'none.bmp', 1)
    cc.check(hr == cc.DISP_E_EXCEPTION and text and 'Yorl Error' in text, f'no bitmap: forced ({hr:#x}, {text})')


def main():
    libpath, raster_so, ftp_so = sys.argv[1], sys.argv[2], sys.argv[3]
    with cc.TempRegistry('yxftpclient') as registry:
        tmp = registry.dir
        c = cc.Client(libpath)
        lib = c.lib
        for so in (raster_so, ftp_so):
            cc.check(c.register(so)[1] == cc.S_OK, f'DllRegisterServer of {os.path.basename(so)}')
        cc.check('"ThreadingModel"="Both"' in registry.text().decode('utf-8'), 'registered as Both')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')
        hr, r = c.create('YorlRaster.YorlRaster')
        cc.check(hr == cc.S_OK, 'a Raster by ProgID')
        hr, ftp = c.create('YorlRasterFTP.YorlRasterFTP.121')
        cc.check(hr == cc.S_OK, 'an FTP object by ProgID')
        r.put('ScaleMode', 3)
        cc.check(ftp.text(ftp.get('EnableMethodErrors'))[1] == 1, 'EnableMethodErrors is 1 at construction')
        ftp.put('EnableMethodErrors', False)
        # no connection: 20272 from every member that needs one
        for name, args in (('InetFtpChangeDir', ('/',)), ('InetFtpDisconnect', ()), ('InetFtpBrowseDir', ('*',)),
                           ('InetFtpDeleteFile', ('x',))):
            hr, ret, _ = ftp.call(name, *args)
            cc.check(hr == cc.S_OK and ret == 20272, f'{name} before InetFtpConnect: {ret}')
        hr, cwd, _ = ftp.call('InetFtpGetCurrentDir')
        cc.check(hr == cc.S_OK and cwd is None or cwd == '', f'InetFtpGetCurrentDir without a connection ({cwd!r})')
        ftp.put('EnableMethodErrors', True)
        hr, ret, text = ftp.call('InetFtpChangeDir', '/')
        cc.check(hr == cc.DISP_E_EXCEPTION and text == 'Yorl Error: Connection is invalid',
                 f'with method errors: the exception ({hr:#x}, {text})')
        ftp.put('EnableMethodErrors', False)

        ev = Browse(c)
        cc.check(ev.connect(ftp.obj) == cc.S_OK, 'Advise on the FTP object')
        for mlsd in (True, False):
            root = os.path.join(tmp, 'mlsd' if mlsd else 'list')
            os.makedirs(os.path.join(root, 'list', 'sub'))
            os.makedirs(os.path.join(root, 'empty'))
            base = int(datetime.datetime.now().timestamp()) - 5 * 3600
            for k, (name, size) in enumerate((('a.txt', 0), ('b.bin', 12345), ('c d.dat', 70000), ('e.bmp', 3))):
                path = os.path.join(root, 'list', name)
                open(path, 'wb').write(b'z' * size)
                os.utime(path, (base + k * 3671, base + k * 3671))
            proc, port = start_server(root, *([] if mlsd else ['--no-mlsd']))
            try:
                hr, ret, _ = ftp.call('InetFtpConnect', '127.0.0.1', short(port), USER, PASSWORD)
                cc.check(hr == cc.S_OK and ret == 0, f'InetFtpConnect ({hr:#x}, {ret})')
                # a second connect closes the first and opens anew
                hr, ret, _ = ftp.call('InetFtpConnect', '127.0.0.1', short(port), USER, PASSWORD)
                cc.check(ret == 0, f'InetFtpConnect again ({ret})')
                listing_checks(c, ftp, ev, root, mlsd)
                if mlsd:
                    member_checks(c, ftp, r, root, port, tmp)
                cc.check(ftp.call('InetFtpDisconnect')[1] == 0, 'InetFtpDisconnect')
                cc.check(ftp.call('InetFtpDisconnect')[1] == 20272, 'a second disconnect: 20272')
            finally:
                proc.kill()
                proc.wait()
        # a refused connection is a status, not a crash
        hr, ret, _ = ftp.call('InetFtpConnect', '127.0.0.1', short(port), USER, PASSWORD)
        cc.check(hr == cc.S_OK and ret >= 20000, f'a closed port: {ret}')
        ev.disconnect()
        ftp.release()
        r.release()
        lib.CoFreeUnusedLibraries()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
