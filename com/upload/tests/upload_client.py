#!/usr/bin/env python3
"""The upload server as a server page uses it, through the stand-in page
host yxpagehost: bodies made by curl -F (captured on loopback), by
requests_toolbelt's MultipartEncoder and by Python's email package, each
also parsed by werkzeug and python-multipart; the Form values, file names,
sizes and saved bytes agree with both. Then the collections' rules, the
file-save rules, hostile bodies (each answered in bounded time), the
object before a page starts from a ctypes client, and lighttpd running the
host as a CGI program for a curl upload.

  upload_client.py LIBYXPLATFORM LIBYXCOMUPLOAD YXPAGEHOST
"""
import ctypes as C
import filecmp
import http.server
import importlib.util
import io
import os
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..', '..')


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(ROOT, *path))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


cc = load('comclient', 'platform', 'tests', 'com', 'comclient.py')
HOST = None
E_FAIL = '0x80004005'
NOT_YET = cc.hr_of(0x8000000A)


def page(body, *lines, ctype='multipart/form-data', env=None, length=None):
    """yxpagehost over body: (exit code, {line: value text}, [error lines], seconds)."""
    # the host is ours: under the sanitizers it runs with every check, leaks too
    e = cc.outside_env()
    e.update({'REQUEST_METHOD': 'POST', 'CONTENT_TYPE': ctype,
              'CONTENT_LENGTH': str(len(body) if length is None else length)})
    e.update(env or {})
    t = time.monotonic()
    p = subprocess.run([HOST, *lines], input=body, capture_output=True, env=e, timeout=60)
    took = time.monotonic() - t
    err = p.stderr.decode('utf-8', 'replace')
    cc.check('Sanitizer' not in err and 'runtime error' not in err, f'the host ran clean: {err[:2000]}')
    out = p.stdout.decode('utf-8', 'replace')
    head, _, rest = out.partition('\r\n\r\n')
    values, errors = {}, []
    for l in rest.splitlines():
        if l.startswith('error '):
            errors.append(l)
        elif ' = ' in l:
            k, _, v = l.rpartition(' = ')
            values[k] = v
    return p.returncode, values, errors, took, head


def unquote(v):
    return v[1:-1] if v.startswith('"') and v.endswith('"') else v


def werkzeug_parts(body, ctype):
    from werkzeug.formparser import parse_form_data
    environ = {'wsgi.input': io.BytesIO(body), 'CONTENT_LENGTH': str(len(body)), 'CONTENT_TYPE': ctype,
               'REQUEST_METHOD': 'POST'}
    _, form, files = parse_form_data(environ)
    fields = [(k, v) for k, v in form.items(multi=True)]
    got = [(k, f.filename, f.read()) for k, f in files.items(multi=True)]
    return fields, got


def multipart_parts(body, boundary):
    """(name, filename or None, bytes) per part, through python-multipart's parser."""
    from multipart.multipart import MultipartParser, parse_options_header
    parts, cur = [], {}

    def on_part_begin():
        cur.clear()
        cur.update(headers={}, data=b'', field=b'')

    def on_header_field(d, s, e):
        cur['field'] += d[s:e]

    def on_header_value(d, s, e):
        cur['headers'][cur['field'].lower()] = cur['headers'].get(cur['field'].lower(), b'') + d[s:e]

    def on_header_end():
        cur['field'] = b''

    def on_part_data(d, s, e):
        cur['data'] += d[s:e]

    def on_part_end():
        _, opts = parse_options_header(cur['headers'].get(b'content-disposition', b''))
        name = opts.get(b'name')
        fn = opts.get(b'filename')
        parts.append((name.decode() if name else None, fn.decode() if fn is not None else None, cur['data']))

    p = MultipartParser(boundary, {'on_part_begin': on_part_begin, 'on_header_field': on_header_field,
                                   'on_header_value': on_header_value, 'on_header_end': on_header_end,
                                   'on_part_data': on_part_data, 'on_part_end': on_part_end})
    p.write(body)
    p.finalize()
    return parts


def curl_body(tmp, *forms):
    """The body and content type curl -F sends, captured on loopback."""
    got = {}

    class H(http.server.BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def do_POST(self):
            n = int(self.headers['Content-Length'])
            got['body'] = self.rfile.read(n)
            got['type'] = self.headers['Content-Type']
            self.send_response(200)
            self.send_header('Content-Length', '0')
            self.end_headers()

    srv = http.server.HTTPServer(('127.0.0.1', 0), H)
    th = threading.Thread(target=srv.handle_request, daemon=True)
    th.start()
    args = ['curl', '-s', '-o', '/dev/null', '-H', 'Expect:']
    for f in forms:
        args += ['-F', f]
    subprocess.run(args + [f'http://127.0.0.1:{srv.server_address[1]}/'], check=True, cwd=tmp, timeout=30,
                   env=cc.outside_env())
    th.join(30)
    srv.server_close()
    return got['body'], got['type']


def agree(tmp, what, body, ctype, fields, files):
    """The host's Form, Upload and Save beside werkzeug and python-multipart:
    fields [(name, value)] in order of first occurrence (repeats joined), files
    [(field, client file name, bytes)]."""
    boundary = ctype.split('boundary=')[1].strip('"').encode()
    wf, wfiles = werkzeug_parts(body, ctype)
    mp = multipart_parts(body, boundary)
    cc.check([(n, fn, d) for n, fn, d in wfiles] == files, f'{what}: werkzeug reads the files {[(a, b) for a, b, _ in wfiles]}')
    # python-multipart keeps only the last component of a file name
    last = lambda fn: fn.replace('\\', '/').rsplit('/', 1)[-1]
    cc.check([(n, last(fn), d) for n, fn, d in mp if fn] == [(n, last(fn), d) for n, fn, d in files],
             f'{what}: python-multipart reads the files')
    out = os.path.join(tmp, what.replace(' ', '_'))
    os.makedirs(out)
    lines = ['Form . Count', 'Upload . Count', 'Upload . TotalBytes', f'Save "{out}"']
    names = []
    for n, v in fields:
        if n not in names:
            names.append(n)
    lines += [f'Form . Item "{n}"' for n in names]
    lines += [f'Upload . Item "{n}" . FileName' for n, _, _ in files]
    lines += [f'Upload . Item "{n}" . Size' for n, _, _ in files]
    rc, values, errors, _, _ = page(body, *lines, ctype=ctype)
    cc.check(rc == 0 and not errors, f'{what}: the page ran ({errors})')
    cc.check(values.get('Form . Count') == str(len(names)), f'{what}: {values.get("Form . Count")} fields')
    for n in names:
        want = ', '.join(v for k, v in fields if k == n)
        cc.check(unquote(values.get(f'Form . Item "{n}"', '')) == want,
                 f'{what}: Form {n} = {values.get(f"Form . Item {chr(34)}{n}{chr(34)}")}, want {want!r}')
    cc.check(values.get('Upload . Count') == str(len(files)), f'{what}: {values.get("Upload . Count")} files')
    cc.check(values.get('Upload . TotalBytes') == str(sum(len(d) for _, _, d in files)), f'{what}: TotalBytes')
    for n, fn, d in files:
        base = fn.replace('\\', '/').rsplit('/', 1)[-1]
        cc.check(unquote(values.get(f'Upload . Item "{n}" . FileName', '')) == '\\' + base, f'{what}: {n} FileName')
        cc.check(values.get(f'Upload . Item "{n}" . Size') == str(len(d)), f'{what}: {n} Size')
        ref = os.path.join(out, base + '.ref')
        open(ref, 'wb').write(d)
        cc.check(filecmp.cmp(os.path.join(out, base), ref, shallow=False), f'{what}: Save wrote {base} as sent')


def producers(tmp):
    jpeg = bytes((i * 37 + 11) & 0xFF for i in range(30011)) + b'\r\n--\r\n'
    open(os.path.join(tmp, 'a.jpg'), 'wb').write(jpeg)
    text = b'line one\r\nline two\n'
    open(os.path.join(tmp, 'notes.txt'), 'wb').write(text)

    body, ctype = curl_body(tmp, 'title=abc', 'photo=@a.jpg;filename=C:\\pics\\a.jpg', 'tag=x', 'tag=y',
                            'notes=@notes.txt;filename=../../notes.txt', 'q"uote=1')
    agree(tmp, 'curl', body, ctype, [('title', 'abc'), ('photo', 'C:\\pics\\a.jpg'), ('tag', 'x'), ('tag', 'y'),
                                     ('notes', '../../notes.txt'), ('q%22uote', '1')],
          [('photo', 'C:\\pics\\a.jpg', jpeg), ('notes', '../../notes.txt', text)])

    from requests_toolbelt.multipart.encoder import MultipartEncoder
    enc = MultipartEncoder(fields=[('name', 'Ann Example'), ('scan', ('page 1.bin', jpeg[:9999], 'application/x-raw')),
                                   ('empty', ''), ('scan2', ('x/y/z.dat', b'', 'application/octet-stream'))])
    agree(tmp, 'toolbelt', enc.to_string(), enc.content_type,
          [('name', 'Ann Example'), ('scan', 'page 1.bin'), ('empty', ''), ('scan2', 'x/y/z.dat')],
          [('scan', 'page 1.bin', jpeg[:9999]), ('scan2', 'x/y/z.dat', b'')])

    import email.generator
    import email.policy
    from email.mime.application import MIMEApplication
    from email.mime.multipart import MIMEMultipart
    from email.mime.text import MIMEText
    msg = MIMEMultipart('form-data', boundary='----yxmime0123')
    t = MIMEText('hello', 'plain')
    t.add_header('Content-Disposition', 'form-data', name='greeting')
    msg.attach(t)
    # no line breaks in the part: the HTTP policy would rewrite them
    plain = bytes(range(32, 127)) * 3
    a = MIMEApplication(plain, 'octet-stream', _encoder=lambda p: None)
    a.add_header('Content-Disposition', 'form-data', name='doc', filename='notes.txt')
    msg.attach(a)
    out = io.BytesIO()
    email.generator.BytesGenerator(out, policy=email.policy.HTTP).flatten(msg)
    raw = out.getvalue()
    body = raw.split(b'\r\n\r\n', 1)[1]  # the message headers are the request's
    agree(tmp, 'email', body, 'multipart/form-data; boundary=----yxmime0123', [('greeting', 'hello'),
                                                                               ('doc', 'notes.txt')],
          [('doc', 'notes.txt', plain)])


def B(*parts, closing=True):
    out = b''
    for disp, content in parts:
        out += b'--XyZ\r\nContent-Disposition: ' + disp + b'\r\n\r\n' + content + b'\r\n'
    return out + (b'--XyZ--\r\n' if closing else b'')


def rules(tmp):
    ct = 'multipart/form-data; boundary=XyZ'
    # name order, 1-based indexes, exact names
    body = B((b'form-data; name="b"; filename="b.txt"', b'bee'), (b'form-data; name="a"; filename="a.txt"', b'a'),
             (b'form-data; name="Title"', b'T'), (b'form-data; name="nofile"; filename=""', b''),
             (b'form-data; name="zero"; filename="zero.bin"', b''))
    rc, v, errors, _, _ = page(body, 'Upload . Item 1 . Name', 'Upload . Item 0', 'Upload . Item 4', 'Upload . Item "A"',
                               'Upload . Item "a" . Size', 'Upload . Count', 'Form . Item "TITLE"', 'Form . Item "title"',
                               'Form . Item "missing"', 'Form . Item "nofile"', 'Upload . Item "zero" . Data',
                               'Upload . Item 2.5', ctype=ct)
    cc.check(v.get('Upload . Item 1 . Name') == '"a"', f'index 1 is the first name in order ({v})')
    cc.check(sum('0x80070057' in e for e in errors) == 3 and len(errors) == 3,
             f'indexes 0 and 4 and the name A: E_INVALIDARG ({errors})')
    cc.check(v.get('Upload . Item 2.5') == 'Nothing', f'an index of another type: no file ({v.get("Upload . Item 2.5")})')
    cc.check(v.get('Upload . Count') == '3' and v.get('Upload . Item "a" . Size') == '1', 'three files, a of 1 byte')
    cc.check(v.get('Form . Item "TITLE"') == '"T"' and v.get('Form . Item "title"') == '"T"', 'Form Item is case-blind')
    cc.check(v.get('Form . Item "missing"') == 'Empty', 'a name not sent: Empty')
    cc.check(v.get('Form . Item "nofile"') == '""', 'no file chosen: the empty content')
    cc.check(v.get('Upload . Item "zero" . Data') == 'Bytes(0)', 'a file of size 0: an empty byte array')

    # Save: trailing slash, overwrite, climbing names, names that cannot be files
    d = os.path.join(tmp, 'saved')
    os.makedirs(d)
    open(os.path.join(d, 'a.txt'), 'wb').write(b'old')
    body = B((b'form-data; name="a"; filename="..\\..\\a.txt"', b'new a'),
             (b'form-data; name="c"; filename="/etc/c.txt"', b'c'),
             (b'form-data; name="dots"; filename="x/.."', b'never'), (b'form-data; name="ctl"; filename="bad\x01"', b'no'),
             (b'form-data; filename="nameless.txt"', b'kept'))
    rc, v, errors, _, _ = page(body, f'Save "{d}/"', 'Upload . Item "a" . FileName', ctype=ct)
    cc.check(rc == 0 and not errors, f'Save with a trailing slash ({errors})')
    cc.check(sorted(os.listdir(d)) == ['a.txt', 'c.txt', 'nameless.txt'], f'what Save wrote: {sorted(os.listdir(d))}')
    cc.check(open(os.path.join(d, 'a.txt'), 'rb').read() == b'new a', 'an existing file is overwritten')
    cc.check(v.get('Upload . Item "a" . FileName') == '"\\a.txt"', 'FileName is the last component')
    rc, v, errors, _, _ = page(body, f'Save "{d}"', 'Save ""', f'Save "{d}/missing/folder"', ctype=ct)
    cc.check(any('Save ""' in e and '0x80070057' in e for e in errors), f'an empty folder: E_INVALIDARG ({errors})')
    cc.check(any('missing/folder' in e and ': 0x8007000' in e for e in errors), f'a missing folder: its error ({errors})')
    cc.check(sorted(os.listdir(d)) == ['a.txt', 'c.txt', 'nameless.txt'], 'no temporary file stays behind')

    # File.Save: without overwrite an existing file fails with the file-exists error
    target = os.path.join(d, 'c.txt')
    rc, v, errors, _, _ = page(body, f'Upload . Item "c" . Save "{target}" false', ctype=ct)
    cc.check(any('0x80070050' in e for e in errors), f'File.Save without overwrite: 0x80070050 ({errors})')
    open(target, 'wb').write(b'replace me')
    rc, v, errors, _, _ = page(body, f'Upload . Item "a" . Save "{target}" true', ctype=ct)
    cc.check(not errors and open(target, 'rb').read() == b'new a', 'File.Save with overwrite replaces the file')


def init_bounds():
    """File.Init from a page: the bytes come from the array the script gives,
    no more than its bounds; a one-value holder gives one byte at most (each
    line has its own upload, so the lines answer alone)."""
    ct = 'multipart/form-data; boundary=XyZ'
    body = B((b'form-data; name="a"; filename="a.txt"', b'old'))
    f = 'Upload . Item "a" . Init "n" "x"'
    refused = [f'{f} 4096 7', f'{f} 2 255', f'{f} 4 bytes:616263', f'{f} -1 bytes:61', f'{f} 1 bytes:']
    taken = [f'{f} 1 65', f'{f} 3 bytes:616263', f'{f} 2 bytes:6162636465', f'{f} 0 bytes:', f'{f} 0 0']
    rc, v, errors, _, _ = page(body, *refused, *taken, ctype=ct)
    cc.check(len(errors) == len(refused) and all('0x80070057' in e for e in errors) and
             all(any(r + ':' in e for e in errors) for r in refused),
             f'a size past the holder or the array, or below 0: E_INVALIDARG ({errors})')
    cc.check(all(v.get(t) == 'Empty' for t in taken), f'sizes within them are taken ({v})')


def hostile(tmp):
    ct = 'multipart/form-data; boundary=XyZ'
    field = b'--XyZ\r\nContent-Disposition: form-data; name="a"\r\n\r\nv\r\n--XyZ--\r\n'
    cases = [
        ('CRLF first', b'\r\n' + field, E_FAIL),
        ('no CRLF', b'--XyZ Content-Disposition: form-data; name="a"', E_FAIL),
        ('a boundary alone', b'--XyZ\r\n', None),
        ('a part without a header end', b'--XyZ\r\nContent-Disposition: form-data; name="a"\r\nv', None),
        ('100000 empty parts', b'--XyZ\r\n\r\n\r\n' * 100000, None),
        ('a header end touching the next delimiter', b'--XyZ\r\nContent-Disposition: form-data; name="a"\r\n\r\n--XyZ',
         None),
        ('binary noise', bytes((i * 7919) & 0xFF for i in range(200000)), E_FAIL),
    ]
    for what, body, want in cases:
        rc, v, errors, took, _ = page(body, 'Form . Count', 'Upload . Count', f'Save "{tmp}/hostile"', ctype=ct)
        if want:
            cc.check(len(errors) == 3 and all(want in e for e in errors), f'{what}: {want} from each ({errors})')
            cc.check(all('Unspecified error' in e for e in errors), f'{what}: with the system text')
        else:
            cc.check(not any('Form' in e or 'Upload' in e for e in errors), f'{what}: no failure ({errors})')
        cc.check(took < 20, f'{what}: answered in {took:.1f} s')
    # a claimed size above the limit: refused before the page starts
    rc, v, errors, took, head = page(field, 'Form . Count', env={'YX_PAGEHOST_MAX_BODY': '16'})
    cc.check(head.startswith('Status: 413') and not v, f'a body above the limit: 413 ({head!r})')
    # a length that claims more than the body holds: what came is read
    rc, v, errors, _, _ = page(field, 'Form . Item "a"', length=len(field) + 5000)
    cc.check(v.get('Form . Item "a"') == '"v"', f'a lying length: the body that came ({v}, {errors})')
    # a length that claims less: the body is cut there, the cut part is skipped
    rc, v, errors, _, _ = page(field, 'Form . Count', length=20)
    cc.check(v.get('Form . Count') == '0', f'a short length: nothing parsed past it ({v}, {errors})')


def before_start(libpath, so):
    """The object from a ctypes client before any page: 0x8000000A with the
    system's text; no connection point; error information for IYorlUpload."""
    c = cc.Client(libpath)
    lib = c.lib
    cc.check(c.register(so)[1] == cc.S_OK, 'DllRegisterServer')
    lib.CoInitializeEx(None, 0)
    hr, up = c.create('Yorl.Upload')
    cc.check(hr == cc.S_OK, 'Yorl.Upload by ProgID')
    for name, args in (('Form', ()), ('Upload', ()), ('Save', ('/tmp',))):
        hr, _, text = up.call(name, *args)
        cc.check(hr == cc.DISP_E_EXCEPTION and text and 'not yet available' in text, f'{name} before the page: {text}')
    for progid in ('yxcomupload.Form.1', 'yxcomupload.File', 'yxcomupload.FilesCollection.1'):
        cc.check(c.create(progid)[0] != cc.S_OK, f'{progid} is not registered')
    hr, cpc = cc.qi(up.obj, cc.IID_IConnectionPointContainer)
    cc.check(hr == cc.S_OK, 'a connection-point container')
    if hr == cc.S_OK:
        cp = C.c_void_p()
        events = cc.GUID.parse('E7BF3170-5CD6-11D3-B584-FB380CFD026F')
        hr = cc.vcall(cpc, 4, cc.HRESULT, C.POINTER(cc.GUID), C.POINTER(C.c_void_p))(cpc, C.byref(events), C.byref(cp))
        cc.check(cc.hr_of(hr) == cc.hr_of(0x80040200), f'no connection point ({cc.hr_of(hr):#x})')
        cc.release(cpc)
    sei = cc.GUID.parse('DF0B3D60-548F-101B-8E65-08002B2BD119')
    hr, s = cc.qi(up.obj, sei)
    cc.check(hr == cc.S_OK, 'ISupportErrorInfo')
    if hr == cc.S_OK:
        f = cc.vcall(s, 3, cc.HRESULT, C.POINTER(cc.GUID))
        own = cc.GUID.parse('E7BF316E-5CD6-11D3-B584-FB380CFD026F')
        cc.check(f(s, C.byref(own)) == cc.S_OK and f(s, C.byref(cc.IID_IDispatch)) == 1, 'for IYorlUpload only')
        cc.release(s)
    up.release()


def lighttpd(tmp):
    """lighttpd runs the host as a CGI program for a curl upload."""
    d = os.path.join(tmp, 'lighttpd')
    www, landed = os.path.join(d, 'www'), os.path.join(d, 'landed')
    os.makedirs(www)
    os.makedirs(landed)
    script = os.path.join(www, 'upload.cgi')
    open(script, 'w').write(f'#!/bin/sh\nexec "{HOST}" \'Save "{landed}"\' \'Form . Item title\' \'Upload . Count\'\n')
    os.chmod(script, 0o755)
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    env = f'"YX_REGISTRY_DIR" => "{os.environ["YX_REGISTRY_DIR"]}"'

    conf = f'''server.document-root = "{www}"
server.bind = "127.0.0.1"
server.port = {port}
server.modules = ("mod_cgi", "mod_setenv")
server.errorlog = "{d}/error.log"
server.upload-dirs = ("{d}")
cgi.assign = (".cgi" => "")
setenv.add-environment = ({env})
'''
    open(os.path.join(d, 'lighttpd.conf'), 'w').write(conf)
    proc = subprocess.Popen(['/usr/sbin/lighttpd', '-D', '-f', os.path.join(d, 'lighttpd.conf')],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=cc.outside_env())
    try:
        for _ in range(200):
            try:
                socket.create_connection(('127.0.0.1', port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        data = bytes((i * 13) & 0xFF for i in range(123457))
        open(os.path.join(tmp, 'big.bin'), 'wb').write(data)
        out = subprocess.run(['curl', '-s', '-F', 'title=over cgi', '-F', 'file=@big.bin;filename=C:\\up\\big.bin',
                              f'http://127.0.0.1:{port}/upload.cgi'], capture_output=True, cwd=tmp, timeout=60,
                             env=cc.outside_env())
        text = out.stdout.decode('utf-8', 'replace')
        cc.check('Form . Item title = "over cgi"' in text and 'Upload . Count = 1' in text, f'the page answered: {text!r}')
        got = os.path.join(landed, 'big.bin')
        cc.check(os.path.exists(got) and open(got, 'rb').read() == data, 'the file landed in the folder')
    finally:
        proc.kill()
        proc.wait()


def main():
    global HOST
    libpath, so, HOST = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    with cc.TempRegistry('yxuploadclient') as registry:
        tmp = registry.dir
        before_start(libpath, so)
        text = registry.text().decode('utf-8')
        cc.check('"ThreadingModel"="Apartment"' in text and '@="Yorl.Upload.1"' in text, 'registered as Apartment')
        cc.check('CurVer' in text, 'the version-independent ProgID names its current version')
        producers(tmp)
        rules(tmp)
        hostile(tmp)
        init_bounds()
        lighttpd(tmp)
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
