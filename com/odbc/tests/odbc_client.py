#!/usr/bin/env python3
"""The ODBC server from a ctypes client, as a script author would use it: the
Raster and ODBC servers registered in a temporary registry, both objects by
ProgID, every member called by name through IDispatch, DSN-less connect
strings naming the SQLite driver of this run's own ODBC files. After each
move the Raster holds the pixels `convert` reads from the row's image, with
one ODBCChanged per load; the blobs dbUpdate writes are the same bytes to the
sqlite3 shell and to pyodbc, end with the bound-image record and hold an
image that identify reads; a blob with the record in front loads; a null row
empties the Raster and stays null when written back.

  odbc_client.py LIBYXPLATFORM LIBYXCOMRASTER LIBYXCOMODBC
"""
import ctypes as C
import importlib.util
import os
import sqlite3
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, '..', '..', '..', *path))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


cc = load('comclient', 'platform', 'tests', 'com', 'comclient.py')
pc = load('process_client', 'ocx', 'tests', 'process_client.py')
rc = load('raster_client', 'com', 'raster', 'tests', 'raster_client.py')

DIID_ODBCEvents = cc.GUID.parse('24EA15C3-02A5-4677-8ABD-EA2EC2456EFD')
ODBC_CHANGED = 1
FILE_BMP = 6
DRIVER = '/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so'


def sh(cmd, cwd):
    subprocess.run(cmd, shell=True, cwd=cwd, check=True, stderr=subprocess.DEVNULL)


def oracle(path, tmp):
    out = os.path.join(tmp, 'oracle.ppm')
    subprocess.run(['convert', path, '-depth', '8', 'ppm:' + out], check=True, stderr=subprocess.DEVNULL)
    a = pc.read_pnm(out)
    return a.shape[1], a.shape[0], [tuple(int(v) for v in p) for p in a.reshape(-1, 3)]


def max_diff(a, b):
    if a[:2] != b[:2]:
        return 1 << 20
    return max((abs(p - q) for x, y in zip(a[2], b[2]) for p, q in zip(x, y)), default=0)


class Object(cc.Dispatch):
    def value_of(self, name):
        return self.text(self.get(name))[1]

    def ret(self, name, *args):
        hr, value, text = self.call(name, *args)
        cc.check(hr == cc.S_OK, f'{name}{args}: HRESULT {hr:#x} {text or ""}')
        return value


class Events(cc.Sink):
    def __init__(self, client):
        super().__init__(client, DIID_ODBCEvents)

    def take(self):
        n = sum(1 for e in self.log if e[0] == ODBC_CHANGED)
        self.log.clear()
        return n


def error_text(lib):
    """The thread's error information's description, or None."""
    info = C.c_void_p()
    if lib.GetErrorInfo(0, C.byref(info)) != cc.S_OK or not info:
        return None
    b = C.c_void_p()
    cc.vcall(info.value, 5, cc.HRESULT, C.POINTER(C.c_void_p))(info.value, C.byref(b))
    text = cc.Client.bstr_text(b.value)
    lib.SysFreeString(b)
    cc.release(info.value)
    return text


def column(db_path, table, row):
    """The column as the sqlite3 shell writes it out, and as pyodbc fetches it."""
    out = os.path.join(os.path.dirname(db_path), f'{table}{row}.blob')
    subprocess.run(['sqlite3', db_path, f"SELECT writefile('{out}', img) FROM {table} WHERE id = {row}"],
                   check=True, stdout=subprocess.DEVNULL)
    shell = open(out, 'rb').read()
    import pyodbc
    con = pyodbc.connect(f'DRIVER=SQLite3;Database={db_path}')
    got = con.cursor().execute(f'SELECT img FROM {table} WHERE id = ?', row).fetchone()[0]
    con.close()
    return out, shell, bytes(got)


def checks(c, db, r, ev, tmp):
    lib = c.lib
    sh("convert -size 31x17 gradient:'#ff2000-#0040ff' -depth 8 a.ppm && convert a.ppm -negate b.bmp && "
       "convert -size 20x12 gradient:white-black -depth 8 c.pgm && convert a.ppm -quality 90 d.jpg", tmp)
    path = os.path.join(tmp, 't.db')
    con = sqlite3.connect(path)
    con.execute('CREATE TABLE images(id INTEGER PRIMARY KEY, img BLOB)')
    for f in ('a.ppm', 'b.bmp', 'c.pgm'):
        con.execute('INSERT INTO images(img) VALUES (?)', (open(os.path.join(tmp, f), 'rb').read(),))
    con.commit()
    connect = f'DRIVER=SQLite3;Database={path}'
    rows = [oracle(os.path.join(tmp, f), tmp) for f in ('a.ppm', 'b.bmp', 'c.pgm')]
    pixels = lambda: rc.raster_pixels(rc.Raster(r))

    # a table name: the first row at once, then each move, one event per load
    cc.check(db.ret('dbOpen', connect, 'images', 'img', 0) == -1, 'dbOpen with a table name')
    cc.check(ev.take() == 1, 'one ODBCChanged for the open')
    cc.check(max_diff(pixels(), rows[0]) == 0, 'the first row is in the Raster')
    for i in (1, 2):
        db.ret('dbMoveNext')
        cc.check(ev.take() == 1 and max_diff(pixels(), rows[i]) == 0, f'dbMoveNext to row {i + 1}')
    cc.check(db.value_of('dbRecordCount') == 3 and db.value_of('dbCanAppend') == -1, 'three rows, appendable')
    cc.check(db.ret('dbRequery') == -1 and ev.take() == 1 and max_diff(pixels(), rows[0]) == 0,
             'dbRequery is True and reloads the first row')
    cc.check(db.value_of('AnnContainer') == 0, 'AnnContainer is 0 with nothing drawn')
    # dbEdit twice: the second cancels the first and reloads
    db.ret('dbEdit')
    cc.check(ev.take() == 0, 'the first dbEdit loads nothing')
    db.ret('dbEdit')
    cc.check(ev.take() == 1 and db.value_of('dbEditMode') == 1, 'the second dbEdit reloads the record')

    # the caller's statement
    db.ret('dbClose')
    cc.check(db.value_of('dbIsOpen') == 0 and ev.take() == 0, 'dbClose: closed, no event')
    db.ret('dbMoveNext')
    cc.check(ev.take() == 0, 'a move on a closed record set does nothing')
    cc.check(db.ret('dbOpen', connect, 'SELECT id, img FROM images WHERE id >= 2 ORDER BY id', 'img', 0) == -1,
             'dbOpen with a statement')
    cc.check(max_diff(pixels(), rows[1]) == 0, 'its first row is row 2')

    # written back: the record trails the image, the same bytes to both readers
    db.ret('dbEdit')
    cc.check(db.ret('dbUpdate', FILE_BMP, 24, 0) == 0, 'dbUpdate as BMP')
    out, shell, odbc = column(path, 'images', 2)
    cc.check(shell == odbc, 'the sqlite3 shell and pyodbc read the same bytes')
    tag, off, size, aoff, alen = struct.unpack('<8sIIII', shell[-24:])
    cc.check(tag == b'DoDODOVA' and off == 0 and aoff == size and len(shell) == size + alen + 24,
             f'the trailing record (0, I, I, A): {tag}, {off}, {size}, {aoff}, {alen} in {len(shell)} bytes')
    ident = subprocess.run(f"head -c {size} '{out}' | identify -format '%w %h' -", shell=True, capture_output=True,
                           text=True).stdout
    cc.check(ident == '31 17', f'identify reads the image part ({ident})')
    db.ret('dbMoveNext')
    db.ret('dbMovePrev')
    cc.check(max_diff(pixels(), rows[1]) == 0, 'and the row loads back to its pixels')

    # the other writer's layout: the record first, then the image
    gray = open(os.path.join(tmp, 'c.pgm'), 'rb').read()
    con.execute('CREATE TABLE other(id INTEGER PRIMARY KEY, img BLOB)')
    con.execute('INSERT INTO other(img) VALUES (?)', (struct.pack('<8sIIII', b'DoDODOVA', 24, len(gray), 0, 0) + gray,))
    # a JPEG, then a row with nothing in it
    con.execute('INSERT INTO other(img) VALUES (?)', (open(os.path.join(tmp, 'd.jpg'), 'rb').read(),))
    con.execute('INSERT INTO other(img) VALUES (NULL)')
    con.commit()
    db.ret('dbClose')
    cc.check(db.ret('dbOpen', connect, 'other', 'img', 0) == -1, 'dbOpen of the other table')
    cc.check(max_diff(pixels(), rows[2]) == 0, 'a front-record blob loads from offset 24')
    db.ret('dbMoveNext')
    cc.check(max_diff(pixels(), oracle(os.path.join(tmp, 'd.jpg'), tmp)) <= 3, 'the JPEG row')
    ev.take()
    db.ret('dbMoveNext')
    cc.check(ev.take() == 1 and r.value_of('Bitmap') == 0, 'a null row leaves the Raster without a bitmap')
    db.ret('dbEdit')
    cc.check(db.ret('dbUpdate', FILE_BMP, 24, 0) == 0, 'dbUpdate of the empty Raster')
    kind = subprocess.run(['sqlite3', path, 'SELECT typeof(img) FROM other WHERE id = 3'], capture_output=True,
                          text=True).stdout.strip()
    cc.check(kind == 'null', f'keeps the column null ({kind})')

    # a connect string naming no driver
    db.ret('dbClose')
    hr, value, _ = db.call('dbOpen', 'DRIVER=NoSuchDriver;Database=' + path, 'images', 'img', 0)
    # the member's S_FALSE is a success to a script: no exception, pRet False
    cc.check(hr == cc.S_OK and value == 0, f'a bad connect string: no exception and False ({hr:#x}, {value})')
    text = error_text(lib)
    cc.check(text == 'Yorl Error: Error reading file', f'with the error information ({text})')
    con.close()


def main():
    libpath, raster_so, odbc_so = sys.argv[1], sys.argv[2], sys.argv[3]
    with cc.TempRegistry('yxodbcclient') as registry:
        tmp = registry.dir
        with open(os.path.join(tmp, 'odbcinst.ini'), 'w') as f:
            f.write(f'[SQLite3]\nDescription=SQLite 3\nDriver={DRIVER}\n')
        open(os.path.join(tmp, 'odbc.ini'), 'w').close()
        os.environ['ODBCSYSINI'] = tmp
        os.environ['ODBCINI'] = os.path.join(tmp, 'odbc.ini')
        c = cc.Client(libpath)
        lib = c.lib
        for so in (raster_so, odbc_so):
            cc.check(c.register(so)[1] == cc.S_OK, f'DllRegisterServer of {os.path.basename(so)}')
        cc.check('"ThreadingModel"="Both"' in registry.text().decode('utf-8'), 'registered as Both')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')
        hr, rd = c.create('YorlRaster.YorlRaster')
        cc.check(hr == cc.S_OK, 'a Raster by ProgID')
        hr, od = c.create('YorlRasterODBC.YorlRasterODBC')
        cc.check(hr == cc.S_OK, 'an ODBC object by ProgID')
        r, db = Object(c, rd.obj), Object(c, od.obj)
        r.put('ScaleMode', 3)
        # the Raster goes in as a script passes it: the put's clean-up releases the reference
        cc.vcall(r.obj, 1, C.c_uint32)(r.obj)
        v = cc.VARIANT()
        v.vt, v.u.p = 9, r.obj  # VT_DISPATCH
        cc.check(db.put('Raster', v) == cc.S_OK, 'Raster put')
        db.put('EnableMethodErrors', False)
        ev = Events(c)
        cc.check(ev.connect(db.obj) == cc.S_OK, 'Advise on the ODBC object')
        checks(c, db, r, ev, tmp)
        ev.disconnect()
        db.release()
        r.release()
        lib.CoFreeUnusedLibraries()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
