#!/usr/bin/env python3
"""The HTTP server from a ctypes client, as a script author would use it:
the Raster and HTTP servers registered in a temporary registry, the objects
by ProgID, every member called by name through IDispatch, against nginx
(static files, basic authentication from an htpasswd file, PUT) and a
Python capture server on loopback. Form posts come back through
urllib.parse.parse_qsl in order; the bitmap and data posts through
werkzeug's form parser (field name, file name, content type, bytes); the
byte arrays take exactly size + 1 elements; a form item of a reset list or
of a released object reads null and ignores writes.

  http_client.py LIBYXPLATFORM LIBYXCOMRASTER LIBYXCOMHTTP
"""
import base64
import ctypes as C
import importlib.util
import json
import os
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..')
PY = '/usr/bin/python3'


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(ROOT, *path))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


cc = load('comclient', 'platform', 'tests', 'com', 'comclient.py')
rc = load('raster_client', 'com', 'raster', 'tests', 'raster_client.py')
rc.cc = cc  # one set of VARIANT types for both
USER, PASSWORD = 'yorl', 'secret'
FILE_BMP = 6
GET, PUT, POST = 0, 1, 2
BAD_PARAMETER = 'Yorl Error: Invalid parmameter passed'


def free_port():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_port(port, proc):
    for _ in range(200):
        if proc.poll() is not None:
            return False
        try:
            socket.create_connection(('127.0.0.1', port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def start_nginx(d):
    for sub in ('www', 'www/dav', 'tmp'):
        os.makedirs(os.path.join(d, sub), exist_ok=True)
    subprocess.run(['/usr/bin/htpasswd', '-b', '-c', os.path.join(d, 'htpasswd'), USER, PASSWORD], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=cc.outside_env())
    port = free_port()
    conf = ('user root root;\n' if os.geteuid() == 0 else '') + f'''daemon off;
worker_processes 1;
pid {d}/nginx.pid;
error_log {d}/error.log;
events {{ worker_connections 64; }}
http {{
  access_log off;
  client_body_temp_path {d}/tmp/body; proxy_temp_path {d}/tmp/proxy; fastcgi_temp_path {d}/tmp/fcgi;
  uwsgi_temp_path {d}/tmp/uwsgi; scgi_temp_path {d}/tmp/scgi;
  server {{
    listen 127.0.0.1:{port};
    root {d}/www;
    location /dav/ {{ auth_basic "dav"; auth_basic_user_file {d}/htpasswd; dav_methods PUT; client_max_body_size 0; }}
  }}
}}
'''
    open(os.path.join(d, 'nginx.conf'), 'w').write(conf)
    proc = subprocess.Popen(['/usr/sbin/nginx', '-p', d, '-c', os.path.join(d, 'nginx.conf'), '-e',
                             os.path.join(d, 'error.log')], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=cc.outside_env())
    if not wait_port(port, proc):
        proc.kill()
        proc.wait()
        raise RuntimeError('nginx did not start')
    return proc, port


def start_server(kind, *args):
    """One of the platform's test servers on loopback: (process, port)."""
    proc = subprocess.Popen([PY, os.path.join(ROOT, 'platform', 'tests', 'net', 'servers.py'), kind, *args],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=cc.outside_env())
    line = proc.stdout.readline().decode()
    if not line.startswith('PORT '):
        proc.kill()
        proc.wait()
        raise RuntimeError(f'the {kind} server did not start')
    return proc, int(line.split()[1])


def start_capture(log):
    return start_server('capture', log)


def captured(log):
    if not os.path.exists(log):
        return []
    return [json.loads(l) for l in open(log)]


def byte_array(c, data, elements):
    """A VARIANT of VT_ARRAY | VT_UI1 with that many elements, data in front."""
    sa = c.lib.SafeArrayCreateVector(cc.VT_UI1, 0, elements)
    C.memmove(sa.contents.pvData, data, min(len(data), elements))
    v = cc.VARIANT()
    v.vt, v.u.p = cc.VT_ARRAY | cc.VT_UI1, C.cast(sa, C.c_void_p).value
    return v


def item(c, http, index):
    hr, res, _, _ = http.invoke('InetHttpFormValues', cc.DISPATCH_PROPERTYGET, index)
    if hr != cc.S_OK:
        return hr, None
    if res.vt != cc.VT_DISPATCH or not res.u.p:
        return hr, None
    return hr, cc.Dispatch(c, res.u.p)


def text_of(d, name):
    return d.text(d.get(name))[1]


def form_checks(c, http, cport, log):
    cc.check(http.call('InetHttpConnect', '127.0.0.1', cport, '', '')[1] == 0, 'connect to the capture server')
    pairs = [('title', 'a b&c=d'), ('empty', ''), ('naïve', 'x+y%z'), ('title', 'again')]
    http.put('InetHttpFormValueCount', len(pairs))
    cc.check(text_of(http, 'InetHttpFormValueCount') == len(pairs), 'the count as set')
    hr, none = item(c, http, len(pairs) + 1)
    cc.check(hr == cc.S_OK and none is None, 'an index past the list: no item, S_OK')
    hr, none = item(c, http, -1)
    cc.check(hr == cc.S_OK and none is None, 'a negative index: no item, S_OK')
    items = []
    for k, (n, v) in enumerate(pairs):
        hr, it = item(c, http, k)
        cc.check(hr == cc.S_OK and it is not None, f'item {k}')
        cc.check(text_of(it, 'pszName') == '', f'item {k} starts empty')
        it.put('pszName', n)
        it.put('pszValue', v)
        items.append(it)
    # a second item of the same entry sees what the first wrote
    hr, again = item(c, http, 0)
    cc.check(text_of(again, 'pszValue') == 'a b&c=d', 'an item refers to the entry itself')
    again.release()
    cc.check(http.call('InetHttpOpenRequest', POST, '/form', '', '')[1] == 0, 'open a POST')
    cc.check(http.call('InetHttpSendForm')[1] == 0, 'InetHttpSendForm')
    got = captured(log)[-1]
    cc.check([tuple(p) for p in got.get('form', [])] == pairs, f'the pairs in order: {got.get("form")}')
    http.call('InetHttpCloseRequest')

    # a new count: the old items reach nothing, their writes change nothing
    http.put('InetHttpFormValueCount', 1)
    cc.check(items[0].text(items[0].get('pszName'))[0] == cc.VT_EMPTY or text_of(items[0], 'pszName') == '',
             'an item of the old list reads null')
    hr, res, _, _ = items[0].invoke('pszName', cc.DISPATCH_PROPERTYGET)
    cc.check(hr == cc.S_OK and (res.vt == cc.VT_EMPTY or (res.vt == cc.VT_BSTR and not res.u.p)),
             f'a null BSTR (vt {res.vt})')
    items[0].put('pszName', 'stale')
    hr, fresh = item(c, http, 0)
    cc.check(text_of(fresh, 'pszName') == '', 'the stale write did not reach the new list')
    fresh.put('pszName', 'only')
    fresh.put('pszValue', '1')
    http.call('InetHttpOpenRequest', POST, '/form2', '', '')
    http.call('InetHttpSendForm')
    got = captured(log)[-1]
    cc.check([tuple(p) for p in got.get('form', [])] == [('only', '1')], f'the new list posted: {got.get("form")}')
    http.call('InetHttpCloseRequest')
    for it in items:
        it.release()

    # no list longer than a form can post: 1042 pairs of empty names make the
    # longest form text (2083 characters), one more is the memory failure,
    # forced, with nothing allocated and the list gone
    http.put('EnableMethodErrors', False)
    for n in (1043, 0x7FFFFFFF):
        hr, _, ei, _ = http.invoke('InetHttpFormValueCount', cc.DISPATCH_PROPERTYPUT, n, named=True)
        text = c.bstr_text(ei.bstrDescription)
        for p in (ei.bstrSource, ei.bstrDescription, ei.bstrHelpFile):
            c.lib.SysFreeString(p)
        cc.check(hr == cc.DISP_E_EXCEPTION and 'memory' in text, f'a count of {n}: -1, forced ({hr:#x}, {text})')
        cc.check(text_of(http, 'InetHttpFormValueCount') == 0, f'a count of {n}: no list')
    http.put('InetHttpFormValueCount', 1042)
    for k in range(1042):
        hr, it = item(c, http, k)
        it.put('pszName', '')
        it.release()
    http.call('InetHttpOpenRequest', POST, '/longest', '', '')
    cc.check(http.call('InetHttpSendForm')[1] == 0, 'the longest form of the most pairs is posted')
    got = captured(log)[-1]
    cc.check(len(got.get('form', [])) == 1042 or got.get('length') == 2083, f'1042 pairs arrived ({str(got)[:200]})')
    http.call('InetHttpCloseRequest')
    http.put('EnableMethodErrors', True)
    fresh.release()
    http.put('InetHttpFormValueCount', 1)
    hr, fresh = item(c, http, 0)
    return fresh


def post_checks(c, http, r, log):
    # raw bytes as one multipart field: 10 elements with size 10 are refused, with size 9 nine go
    http.put('InetHttpFormValueCount', 1)
    hr, field = item(c, http, 0)
    field.put('pszName', 'upload')
    field.put('pszValue', 'data.bin')
    data = bytes(range(10))
    http.call('InetHttpOpenRequest', POST, '/data', '', '')
    http.put('EnableMethodErrors', False)
    hr, ret, text = http.call('InetHttpSendData', byte_array(c, data, 10), 10, 'application/x-test',
                              rc.dispatch_arg(field))
    cc.check(hr == cc.DISP_E_EXCEPTION and text == BAD_PARAMETER, f'10 elements for 10 bytes: forced ({hr:#x}, {text})')
    n_before = len(captured(log))
    hr, ret, text = http.call('InetHttpSendData', byte_array(c, data, 10), 9, 'application/x-test', rc.dispatch_arg(field))
    cc.check(hr == cc.S_OK and ret == 0, f'10 elements for 9 bytes ({hr:#x}, {ret}, {text})')
    got = captured(log)
    cc.check(len(got) == n_before + 1, 'one request')
    files = got[-1].get('files', []) if got else []
    cc.check(len(files) == 1 and files[0]['field'] == 'upload' and files[0]['filename'] == 'data.bin' and
             files[0]['type'] == 'application/x-test' and base64.b64decode(files[0]['data']) == data[:9],
             f'werkzeug reads the nine bytes: {files}')
    # a string is no byte array
    hr, ret, text = http.call('InetHttpSendData', 'abc', 3, 'text/plain', rc.dispatch_arg(field))
    cc.check(hr == cc.DISP_E_EXCEPTION and text == BAD_PARAMETER, f'a BSTR for bytes: forced ({hr:#x})')
    http.call('InetHttpCloseRequest')

    # the bitmap as the file engine saves it
    r.call('CreateBitmap', 17.0, 11.0, 24)
    for x, y, colour in ((0, 0, 0x0000FF), (16, 10, 0x00FF00), (8, 5, 0x4080FF)):
        r.invoke('Pixel', cc.DISPATCH_PROPERTYPUT, float(x), float(y), colour, named=True)
    expected = rc.saved_in_memory(c, r, FILE_BMP, 24, 0)
    cc.check(expected is not None, 'Y_SaveBitmapMemory')
    field.put('pszName', 'picture')
    field.put('pszValue', 'shot.bmp')
    http.call('InetHttpOpenRequest', POST, '/bitmap', '', '')
    hr, ret, text = http.call('InetHttpSendBitmap', rc.dispatch_arg(r), FILE_BMP, 24, 0, 'image/bmp', rc.dispatch_arg(field))
    cc.check(hr == cc.S_OK and ret == 0, f'InetHttpSendBitmap ({hr:#x}, {ret}, {text})')
    files = captured(log)[-1].get('files', [])
    cc.check(len(files) == 1 and files[0]['field'] == 'picture' and files[0]['filename'] == 'shot.bmp' and
             files[0]['type'] == 'image/bmp' and base64.b64decode(files[0]['data']) == expected,
             f'werkzeug reads the saved image ({len(expected)} bytes)')
    # no bitmap: -2 forced, even with method errors off
    r.call('Free')
    hr, ret, text = http.call('InetHttpSendBitmap', rc.dispatch_arg(r), FILE_BMP, 24, 0, 'image/bmp', rc.dispatch_arg(field))
    cc.check(hr == cc.DISP_E_EXCEPTION and text == 'Yorl Error: Invalid bitmap handle', f'no bitmap: forced ({text})')
    http.call('InetHttpCloseRequest')
    field.release()


def nginx_checks(c, http, nport, www):
    body = bytes((i * 31 + 7) & 0x7F for i in range(200000)).replace(b'\0', b'.')
    open(os.path.join(www, 'page.txt'), 'wb').write(body)
    open(os.path.join(www, 'empty.txt'), 'wb').close()
    cc.check(http.call('InetHttpConnect', '127.0.0.1', nport, USER, PASSWORD)[1] == 0, 'connect to nginx')
    cc.check(http.call('InetHttpOpenRequest', GET, '/page.txt', '', '')[1] == 0, 'open a GET')
    cc.check(http.call('InetHttpSendRequest', None, 0, None, 0)[1] == 0, 'send it')
    st = C.c_int32(0)
    v = cc.VARIANT()
    v.vt, v.u.p = cc.VT_I4 | cc.VT_BYREF, C.addressof(st)
    hr, ret, _ = http.call('InetHttpGetServerStatus', v)
    cc.check(hr == cc.S_OK and ret == 0 and st.value == 200, f'status 200 ({st.value})')
    hr, got, _ = http.call('InetHttpGetResponse')
    cc.check(hr == cc.S_OK and got == body.decode('ascii'), f'the body through the growing buffer ({len(got or "")})')
    http.call('InetHttpCloseRequest')

    http.call('InetHttpOpenRequest', GET, '/empty.txt', '', '')
    http.call('InetHttpSendRequest', None, 0, None, 0)
    hr, res, _, _ = http.invoke('InetHttpGetResponse', cc.DISPATCH_METHOD)
    cc.check(hr == cc.S_OK and res.vt == cc.VT_BSTR and not res.u.p, 'an empty body: a null BSTR and S_OK')
    http.call('InetHttpCloseRequest')

    http.call('InetHttpOpenRequest', GET, '/missing.txt', '', '')
    http.call('InetHttpSendRequest', None, 0, None, 0)
    http.call('InetHttpGetServerStatus', v)
    cc.check(st.value == 404, f'a missing file: 404 ({st.value})')
    http.call('InetHttpCloseRequest')

    # a PUT behind basic authentication, headers and body from byte arrays of size + 1
    put = b'put through the object\r\n\x00\x01\x02'
    header = b'Content-Type: application/octet-stream\r\n'
    http.call('InetHttpOpenRequest', PUT, '/dav/put.bin', '', 'HTTP/1.1')
    hr, ret, text = http.call('InetHttpSendRequest', byte_array(c, header, len(header) + 1), len(header),
                              byte_array(c, put, len(put) + 1), len(put))
    cc.check(hr == cc.S_OK and ret == 0, f'the PUT ({hr:#x}, {ret}, {text})')
    http.call('InetHttpGetServerStatus', v)
    cc.check(st.value in (201, 204), f'created ({st.value})')
    path = os.path.join(www, 'dav', 'put.bin')
    cc.check(os.path.exists(path) and open(path, 'rb').read() == put, 'nginx stored the body')
    http.call('InetHttpCloseRequest')
    cc.check(http.call('InetHttpDisconnect')[1] == 0, 'disconnect')

    # a wrong password: 401
    http.call('InetHttpConnect', '127.0.0.1', nport, USER, 'nope')
    http.call('InetHttpOpenRequest', PUT, '/dav/denied.bin', '', '')
    http.call('InetHttpSendRequest', None, 0, byte_array(c, b'x', 2), 1)
    http.call('InetHttpGetServerStatus', v)
    cc.check(st.value == 401 and not os.path.exists(os.path.join(www, 'dav', 'denied.bin')), f'refused ({st.value})')
    http.call('InetHttpCloseRequest')
    http.call('InetHttpDisconnect')


def cut_checks(http):
    """An answer cut inside its headers is no answer (12152), as a body cut
    short is a failed read (12030); neither is 200 with what came."""
    for mode, send_fails in (('http-cut-headers', True), ('http-short-body', False)):
        proc, port = start_server('hostile', mode)
        try:
            cc.check(http.call('InetHttpConnect', '127.0.0.1', port, '', '')[1] == 0, f'{mode}: connect')
            http.call('InetHttpOpenRequest', GET, '/x', '', '')
            ret = http.call('InetHttpSendRequest', None, 0, None, 0)[1]
            if send_fails:
                cc.check(ret == 20488, f'{mode}: the send fails with no answer ({ret})')
            else:
                cc.check(ret == 0, f'{mode}: the headers came ({ret})')
                hr, got, _ = http.call('InetHttpGetResponse')
                cc.check(not got, f'{mode}: no body taken as whole ({len(got or "")})')
            http.call('InetHttpCloseRequest')
            http.call('InetHttpDisconnect')
        finally:
            proc.kill()
            proc.wait()


def main():
    libpath, raster_so, http_so = sys.argv[1], sys.argv[2], sys.argv[3]
    with cc.TempRegistry('yxhttpclient') as registry:
        tmp = registry.dir
        c = cc.Client(libpath)
        lib = c.lib
        for so in (raster_so, http_so):
            cc.check(c.register(so)[1] == cc.S_OK, f'DllRegisterServer of {os.path.basename(so)}')
        text = registry.text().decode('utf-8')
        cc.check('"ThreadingModel"="Both"' in text and '"ThreadingModel"="Apartment"' in text,
                 'the object Both, the item Apartment')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')
        hr, r = c.create('YorlRaster.YorlRaster')
        cc.check(hr == cc.S_OK, 'a Raster by ProgID')
        r.put('ScaleMode', 3)
        hr, http = c.create('YorlRasterHTTP.YorlRasterHTTP.121')
        cc.check(hr == cc.S_OK, 'an HTTP object by ProgID')
        cc.check(text_of(http, 'EnableMethodErrors') == 1, 'EnableMethodErrors is 1 at construction')

        # an item of its own reads null and ignores writes
        hr, alone = c.create('NameValueItem.NameValueItem')
        cc.check(hr == cc.S_OK, 'a form item by its version-independent ProgID')
        alone.put('pszName', 'x')
        hr, res, _, _ = alone.invoke('pszName', cc.DISPATCH_PROPERTYGET)
        cc.check(hr == cc.S_OK and res.vt == cc.VT_BSTR and not res.u.p, 'a lone item reads null after a write')
        alone.release()

        # no connection
        http.put('EnableMethodErrors', False)
        for name, args in (('InetHttpDisconnect', ()), ('InetHttpSendForm', ()), ('InetHttpCloseRequest', ()),
                           ('InetHttpOpenRequest', (GET, '/', '', ''))):
            hr, ret, _ = http.call(name, *args)
            cc.check(hr == cc.S_OK and ret == 20272, f'{name} without a connection: {ret}')
        hr, got, _ = http.call('InetHttpGetResponse')
        cc.check(hr == cc.S_OK and not got, 'InetHttpGetResponse without a connection: null')
        http.put('EnableMethodErrors', True)
        hr, ret, text = http.call('InetHttpDisconnect')
        cc.check(hr == cc.DISP_E_EXCEPTION and text == 'Yorl Error: Connection is invalid', f'raised: {text}')
        http.put('EnableMethodErrors', False)

        log = os.path.join(tmp, 'capture.log')
        cap, cport = start_capture(log)
        ng, nport = None, None
        try:
            fresh = form_checks(c, http, cport, log)
            post_checks(c, http, r, log)
            http.call('InetHttpDisconnect')
            cut_checks(http)
            ng, nport = start_nginx(os.path.join(tmp, 'nginx'))
            nginx_checks(c, http, nport, os.path.join(tmp, 'nginx', 'www'))
        finally:
            cap.kill()
            cap.wait()
            if ng:
                ng.kill()
                ng.wait()
        # the object goes: its items read null and ignore writes
        http.release()
        hr, res, _, _ = fresh.invoke('pszName', cc.DISPATCH_PROPERTYGET)
        cc.check(hr == cc.S_OK and res.vt == cc.VT_BSTR and not res.u.p, 'an item of a released object reads null')
        fresh.put('pszValue', 'after')
        fresh.release()
        r.release()
        lib.CoFreeUnusedLibraries()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
