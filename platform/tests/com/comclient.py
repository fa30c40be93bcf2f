#!/usr/bin/env python3
"""A COM client written from the published layouts alone: its own VARIANT,
SAFEARRAY, DISPPARAMS and EXCEPINFO, interfaces called through their
function-pointer tables, an event sink built from CFUNCTYPE tables. It
registers the test server in a temporary registry, creates it by ProgID and
drives it by name.

  comclient.py LIBYXPLATFORM YXCOMTEST_SO

Other clients import it for the same steps a script author takes:
TempRegistry (a registry folder of their own), Client.register (a server by
path), Client.create (an object by ProgID), Dispatch.call / get / put (members
by name) and Sink with connect / disconnect (events of any outgoing
interface, recorded in order).
"""
import ctypes as C
import os
import shutil
import sys
import tempfile

HRESULT = C.c_int32


def hr_of(x):
    return C.c_int32(x).value


S_OK = 0
DISP_E_EXCEPTION = hr_of(0x80020009)
DISP_E_TYPEMISMATCH = hr_of(0x80020005)
DISP_E_BADPARAMCOUNT = hr_of(0x8002000E)
DISP_E_MEMBERNOTFOUND = hr_of(0x80020003)
DISP_E_OVERFLOW = hr_of(0x8002000A)
VT_EMPTY, VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL, VT_VARIANT, \
    VT_UNKNOWN, VT_DECIMAL, VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_INT, VT_UINT = \
    0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23
VT_ARRAY, VT_BYREF = 0x2000, 0x4000
DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT = 1, 2, 4
DISPID_PROPERTYPUT = -3


class GUID(C.Structure):
    _fields_ = [('Data1', C.c_uint32), ('Data2', C.c_uint16), ('Data3', C.c_uint16), ('Data4', C.c_uint8 * 8)]

    @staticmethod
    def parse(s):
        s = s.strip('{}')
        a, b, c, d, e = s.split('-')
        g = GUID(int(a, 16), int(b, 16), int(c, 16))
        tail = bytes.fromhex(d + e)
        for i in range(8):
            g.Data4[i] = tail[i]
        return g

    def __eq__(self, o):
        return bytes(self) == bytes(o)


class _Rec(C.Structure):
    _fields_ = [('pvRecord', C.c_void_p), ('pRecInfo', C.c_void_p)]


class _Value(C.Union):
    _fields_ = [('llVal', C.c_int64), ('lVal', C.c_int32), ('bVal', C.c_uint8), ('iVal', C.c_int16),
                ('fltVal', C.c_float), ('dblVal', C.c_double), ('boolVal', C.c_int16), ('scode', C.c_int32),
                ('ullVal', C.c_uint64), ('ulVal', C.c_uint32), ('uiVal', C.c_uint16), ('cVal', C.c_int8),
                ('p', C.c_void_p), ('rec', _Rec)]


class VARIANT(C.Structure):
    _fields_ = [('vt', C.c_uint16), ('r1', C.c_uint16), ('r2', C.c_uint16), ('r3', C.c_uint16), ('u', _Value)]


class SAFEARRAYBOUND(C.Structure):
    _fields_ = [('cElements', C.c_uint32), ('lLbound', C.c_int32)]


class SAFEARRAY(C.Structure):
    _fields_ = [('cDims', C.c_uint16), ('fFeatures', C.c_uint16), ('cbElements', C.c_uint32),
                ('cLocks', C.c_uint32), ('pvData', C.c_void_p), ('rgsabound', SAFEARRAYBOUND * 1)]


class DISPPARAMS(C.Structure):
    _fields_ = [('rgvarg', C.POINTER(VARIANT)), ('rgdispidNamedArgs', C.POINTER(C.c_int32)),
                ('cArgs', C.c_uint32), ('cNamedArgs', C.c_uint32)]


class EXCEPINFO(C.Structure):
    _fields_ = [('wCode', C.c_uint16), ('wReserved', C.c_uint16), ('bstrSource', C.c_void_p),
                ('bstrDescription', C.c_void_p), ('bstrHelpFile', C.c_void_p), ('dwHelpContext', C.c_uint32),
                ('pvReserved', C.c_void_p), ('pfnDeferredFillIn', C.c_void_p), ('scode', C.c_int32)]


assert C.sizeof(VARIANT) == 24 and VARIANT.u.offset == 8
assert SAFEARRAY.pvData.offset == 16 and SAFEARRAY.rgsabound.offset == 24
assert C.sizeof(DISPPARAMS) == 24 and C.sizeof(EXCEPINFO) == 64 and EXCEPINFO.scode.offset == 56

IID_NULL = GUID()
IID_IUnknown = GUID.parse('00000000-0000-0000-C000-000000000046')
IID_IDispatch = GUID.parse('00020400-0000-0000-C000-000000000046')
IID_IConnectionPointContainer = GUID.parse('B196B284-BAB4-101A-B69C-00AA00341D07')
DIID_Events = GUID.parse('75A59CB4-24D8-43F7-9FEC-5EE1DAB4672F')
CLSID_Test = GUID.parse('C4A1E9D2-5B7F-4E31-9A0C-3D8E6F2B1A47')

failures = []
passed = 0


def check(cond, what):
    global passed
    if cond:
        passed += 1
    else:
        failures.append(what)
        print('FAIL:', what)


def outside_env():
    """The environment for outside tools and servers a client starts: without
    the sanitizer runtime its own interpreter had preloaded."""
    return {k: v for k, v in os.environ.items() if k not in ('LD_PRELOAD', 'ASAN_OPTIONS')}


def utf16z(s):
    data = (s + '\0').encode('utf-16-le')
    return C.create_string_buffer(data, len(data))


class TempRegistry:
    """A registry folder of the client's own while the block runs."""

    def __init__(self, prefix='yxcomclient'):
        self.prefix = prefix

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix=self.prefix)
        self.old = os.environ.get('YX_REGISTRY_DIR')
        os.environ['YX_REGISTRY_DIR'] = self.dir
        return self

    def text(self):
        path = os.path.join(self.dir, 'registry.reg')
        return open(path, 'rb').read() if os.path.exists(path) else b''

    def __exit__(self, *exc):
        if self.old is None:
            os.environ.pop('YX_REGISTRY_DIR', None)
        else:
            os.environ['YX_REGISTRY_DIR'] = self.old
        shutil.rmtree(self.dir, ignore_errors=True)
        return False


class Client:
    def __init__(self, libpath):
        self.lib = lib = C.CDLL(libpath)
        lib.SysAllocStringLen.restype = C.c_void_p
        lib.SysAllocStringLen.argtypes = [C.c_void_p, C.c_uint32]
        lib.SysFreeString.argtypes = [C.c_void_p]
        lib.VariantClear.argtypes = [C.POINTER(VARIANT)]
        lib.CLSIDFromProgID.argtypes = [C.c_void_p, C.POINTER(GUID)]
        lib.CoCreateInstance.argtypes = [C.POINTER(GUID), C.c_void_p, C.c_uint32, C.POINTER(GUID),
                                         C.POINTER(C.c_void_p)]
        lib.SafeArrayCreateVector.restype = C.POINTER(SAFEARRAY)
        lib.SafeArrayCreateVector.argtypes = [C.c_uint16, C.c_int32, C.c_uint32]
        lib.SafeArrayDestroy.argtypes = [C.POINTER(SAFEARRAY)]
        lib.YxComLiveObjects.restype = C.c_int32

    def register(self, path, unregister=False):
        """The server at path loaded and (un)registered: (module, HRESULT)."""
        srv = C.CDLL(path)
        entry = srv.DllUnregisterServer if unregister else srv.DllRegisterServer
        entry.restype = HRESULT
        return srv, entry()

    def create(self, progid, iid=None):
        """A new object by ProgID: (HRESULT, Dispatch or None); a ProgID that
        does not resolve answers CLSIDFromProgID's HRESULT."""
        clsid = GUID()
        hr = hr_of(self.lib.CLSIDFromProgID(utf16z(progid), C.byref(clsid)))
        if hr != S_OK:
            return hr, None
        obj = C.c_void_p()
        hr = hr_of(self.lib.CoCreateInstance(C.byref(clsid), None, 1, C.byref(iid or IID_IDispatch), C.byref(obj)))
        return hr, Dispatch(self, obj.value) if hr == S_OK else None

    # BSTR: a 32-bit byte count before the characters
    def bstr(self, s):
        data = s.encode('utf-16-le')
        buf = C.create_string_buffer(data, len(data) + 2)
        return self.lib.SysAllocStringLen(buf, len(data) // 2)

    @staticmethod
    def bstr_text(p):
        if not p:
            return ''
        n = C.c_uint32.from_address(p - 4).value
        return C.string_at(p, n).decode('utf-16-le')


def global_memory(lib):
    """Prototypes of the global-memory calls the clients exchange blocks with."""
    lib.GlobalAlloc.restype = C.c_void_p
    lib.GlobalAlloc.argtypes = [C.c_uint32, C.c_size_t]
    lib.GlobalLock.restype = C.c_void_p
    lib.GlobalSize.restype = C.c_size_t


def block_of(lib, data):
    """A moveable global block holding data: its handle."""
    h = lib.GlobalAlloc(0x42, len(data))
    p = lib.GlobalLock(C.c_void_p(h))
    C.memmove(p, data, len(data))
    lib.GlobalUnlock(C.c_void_p(h))
    return h


def bytes_of(lib, h):
    """Every byte of a global block."""
    n = lib.GlobalSize(C.c_void_p(h))
    p = lib.GlobalLock(C.c_void_p(h))
    data = C.string_at(p, n)
    lib.GlobalUnlock(C.c_void_p(h))
    return data


def vcall(obj, slot, restype, *argtypes):
    """The function at slot of obj's table, this first."""
    vtbl = C.cast(C.c_void_p.from_address(obj).value, C.POINTER(C.c_void_p))
    return C.CFUNCTYPE(restype, C.c_void_p, *argtypes)(vtbl[slot])


def release(obj):
    return vcall(obj, 2, C.c_uint32)(obj)


def qi(obj, iid):
    out = C.c_void_p()
    hr = vcall(obj, 0, HRESULT, C.POINTER(GUID), C.POINTER(C.c_void_p))(obj, C.byref(iid), C.byref(out))
    return hr, out.value


class Dispatch:
    def __init__(self, client, obj):
        self.c, self.obj = client, obj

    def ids(self, *names):
        bufs = [utf16z(n) for n in names]
        arr = (C.c_void_p * len(names))(*[C.addressof(b) for b in bufs])
        ids = (C.c_int32 * len(names))()
        f = vcall(self.obj, 5, HRESULT, C.POINTER(GUID), C.c_void_p, C.c_uint32, C.c_uint32, C.POINTER(C.c_int32))
        hr = f(self.obj, C.byref(IID_NULL), arr, len(names), 0x409, ids)
        return hr, list(ids)

    def value(self, py):
        v = VARIANT()
        if py is None:
            v.vt = VT_EMPTY
        elif isinstance(py, bool):
            v.vt, v.u.boolVal = VT_BOOL, -1 if py else 0
        elif isinstance(py, int):
            v.vt, v.u.lVal = VT_I4, py
        elif isinstance(py, float):
            v.vt, v.u.dblVal = VT_R8, py
        elif isinstance(py, str):
            v.vt, v.u.p = VT_BSTR, self.c.bstr(py)
        elif isinstance(py, VARIANT):
            return py
        else:
            raise TypeError(py)
        return v

    def invoke(self, name, flags, *args, named=None):
        hr, ids = self.ids(name)
        assert hr == S_OK, name
        vs = [self.value(a) for a in args]
        rev = (VARIANT * max(1, len(vs)))(*reversed(vs))
        nd = (C.c_int32 * 1)(DISPID_PROPERTYPUT)
        dp = DISPPARAMS(C.cast(rev, C.POINTER(VARIANT)), nd if named else None, len(vs), 1 if named else 0)
        res, ei, argerr = VARIANT(), EXCEPINFO(), C.c_uint32(0xFFFF)
        f = vcall(self.obj, 6, HRESULT, C.c_int32, C.POINTER(GUID), C.c_uint32, C.c_uint16, C.POINTER(DISPPARAMS),
                  C.POINTER(VARIANT), C.POINTER(EXCEPINFO), C.POINTER(C.c_uint32))
        hr = f(self.obj, ids[0], C.byref(IID_NULL), 0x409, flags, C.byref(dp), C.byref(res), C.byref(ei),
               C.byref(argerr))
        for k in range(len(vs)):
            if not rev[k].vt & VT_BYREF:
                self.c.lib.VariantClear(C.byref(rev[k]))
        return hr, res, ei, argerr.value

    def get(self, name, *args):
        hr, res, ei, _ = self.invoke(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, *args)
        assert hr == S_OK, (name, hex(hr & 0xFFFFFFFF))
        return res

    def put(self, name, value):
        hr, res, ei, _ = self.invoke(name, DISPATCH_PROPERTYPUT, value, named=True)
        return hr

    def call(self, name, *args):
        """A method by name: (HRESULT, its result as Python, the error text or None)."""
        hr, res, ei, _ = self.invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, *args)
        text = None
        if hr == DISP_E_EXCEPTION:
            text = self.c.bstr_text(ei.bstrDescription)
            for p in (ei.bstrSource, ei.bstrDescription, ei.bstrHelpFile):
                self.c.lib.SysFreeString(p)
        return hr, self.text(res)[1], text

    def release(self):
        n = release(self.obj)
        self.obj = None
        return n

    def text(self, v):
        """A returned VARIANT as Python, freeing it."""
        vt = v.vt
        out = {VT_EMPTY: lambda: None, VT_I2: lambda: v.u.iVal, VT_I4: lambda: v.u.lVal, VT_R4: lambda: v.u.fltVal,
               VT_R8: lambda: v.u.dblVal, VT_DATE: lambda: v.u.dblVal, VT_BOOL: lambda: v.u.boolVal,
               VT_CY: lambda: v.u.llVal / 10000, VT_BSTR: lambda: self.c.bstr_text(v.u.p), VT_I1: lambda: v.u.cVal,
               VT_UI1: lambda: v.u.bVal, VT_UI2: lambda: v.u.uiVal, VT_UI4: lambda: v.u.ulVal,
               VT_I8: lambda: v.u.llVal, VT_UI8: lambda: v.u.ullVal, VT_INT: lambda: v.u.lVal,
               VT_UINT: lambda: v.u.ulVal, VT_ERROR: lambda: v.u.scode,
               VT_DECIMAL: lambda: decimal_of(v)}.get(vt, lambda: ('vt', vt))()
        self.c.lib.VariantClear(C.byref(v))
        return vt, out


def decimal_of(v):
    raw = bytes(v)[:16]
    scale, sign = raw[2], raw[3]
    hi = int.from_bytes(raw[4:8], 'little')
    lo = int.from_bytes(raw[8:16], 'little')
    m = (hi << 64) | lo
    s = str(m).rjust(scale + 1, '0')
    if scale:
        s = s[:-scale] + '.' + s[-scale:]
    return ('-' if sign & 0x80 else '') + s


# ---- an event sink from CFUNCTYPE tables -------------------------------------------------
QI_T = C.CFUNCTYPE(HRESULT, C.c_void_p, C.POINTER(GUID), C.POINTER(C.c_void_p))
REF_T = C.CFUNCTYPE(C.c_uint32, C.c_void_p)
COUNT_T = C.CFUNCTYPE(HRESULT, C.c_void_p, C.POINTER(C.c_uint32))
TI_T = C.CFUNCTYPE(HRESULT, C.c_void_p, C.c_uint32, C.c_uint32, C.c_void_p)
IDS_T = C.CFUNCTYPE(HRESULT, C.c_void_p, C.c_void_p, C.c_void_p, C.c_uint32, C.c_uint32, C.c_void_p)
INVOKE_T = C.CFUNCTYPE(HRESULT, C.c_void_p, C.c_int32, C.c_void_p, C.c_uint32, C.c_uint16, C.POINTER(DISPPARAMS),
                       C.c_void_p, C.c_void_p, C.c_void_p)


class Sink:
    """Records the events of the outgoing interface iid (the test server's
    when none is given): (DISPID, arguments) in order."""

    def __init__(self, client, iid=None):
        self.c = client
        self.iid = iid or DIID_Events
        self.point = None
        self.refs = 1
        self.log = []
        self.funcs = [QI_T(self.qi), REF_T(self.addref), REF_T(self.release), COUNT_T(lambda t, p: hr_of(0x80004001)),
                      TI_T(lambda t, i, l, p: hr_of(0x80004001)), IDS_T(lambda *a: hr_of(0x80004001)),
                      INVOKE_T(self.invoke)]
        self.vtbl = (C.c_void_p * 7)(*[C.cast(f, C.c_void_p) for f in self.funcs])
        self.obj = (C.c_void_p * 1)(C.addressof(self.vtbl))
        self.ptr = C.addressof(self.obj)

    def qi(self, this, riid, ppv):
        if riid[0] in (IID_IUnknown, IID_IDispatch, self.iid):
            ppv[0] = self.ptr
            self.refs += 1
            return S_OK
        ppv[0] = None
        return hr_of(0x80004002)

    def addref(self, this):
        self.refs += 1
        return self.refs

    def release(self, this):
        self.refs -= 1
        return self.refs

    def connect(self, obj):
        """Advises obj's connection point for the sink's interface: HRESULT."""
        hr, cpc = qi(obj, IID_IConnectionPointContainer)
        if hr != S_OK:
            return hr
        cp = C.c_void_p()
        hr = vcall(cpc, 4, HRESULT, C.POINTER(GUID), C.POINTER(C.c_void_p))(cpc, C.byref(self.iid), C.byref(cp))
        release(cpc)
        if hr != S_OK:
            return hr
        self.cookie = C.c_uint32()
        hr = vcall(cp.value, 5, HRESULT, C.c_void_p, C.POINTER(C.c_uint32))(cp.value, self.ptr, C.byref(self.cookie))
        if hr == S_OK:
            self.point = cp.value
        else:
            release(cp.value)
        return hr

    def disconnect(self):
        if not self.point:
            return S_OK
        hr = vcall(self.point, 6, HRESULT, C.c_uint32)(self.point, self.cookie.value)
        release(self.point)
        self.point = None
        return hr

    def invoke(self, this, dispid, riid, lcid, flags, dp, res, ei, argerr):
        args = []
        p = dp[0]
        for k in reversed(range(p.cArgs)):
            v = p.rgvarg[k]
            if v.vt == VT_I4:
                args.append(v.u.lVal)
            elif v.vt == VT_BSTR:
                args.append(self.c.bstr_text(v.u.p))
            elif v.vt == VT_R8:
                args.append(v.u.dblVal)
            elif v.vt == VT_I2:
                args.append(v.u.iVal)
            elif v.vt == VT_I2 | VT_BYREF:
                ref = C.c_int16.from_address(v.u.p)
                args.append(ref.value)
                ref.value += 1000
            else:
                args.append(('vt', v.vt))
        self.log.append((dispid, args))
        return S_OK


def main():
    libpath, server = sys.argv[1], sys.argv[2]
    with TempRegistry() as registry:
        c = Client(libpath)
        lib = c.lib
        srv, hr = c.register(server)
        check(hr == S_OK, 'DllRegisterServer')
        reg = registry.text().decode('utf-8')
        check(reg.startswith('REGEDIT4\n') and '"ThreadingModel"="Apartment"' in reg, 'registry file')
        check(lib.CoInitializeEx(None, 2) == S_OK, 'CoInitializeEx')
        clsid = GUID()
        check(lib.CLSIDFromProgID(utf16z('YxCom.Test'), C.byref(clsid)) == S_OK and clsid == CLSID_Test, 'ProgID')
        hr, none = c.create('YxCom.NoSuchThing')
        check(hr == hr_of(0x800401F3) and none is None, f'a ProgID not registered: {hr:#x}')
        hr, d = c.create('YxCom.Test')
        check(hr == S_OK, 'created by ProgID')

        # every type, by name, without regard to case
        cases = [('ShortValue', '-12', VT_I2, -12), ('longvalue', 7.5, VT_I4, 8), ('FloatValue', 0.5, VT_R4, 0.5),
                 ('DoubleValue', '2.25', VT_R8, 2.25), ('CurrencyValue', 1.23456, VT_CY, 1.2346),
                 ('DateValue', '1/2/2000', VT_DATE, 36527.0), ('Text', 'ünïcode', VT_BSTR, 'ünïcode'),
                 ('Flag', True, VT_BOOL, -1), ('DecimalValue', '12.50', VT_DECIMAL, '12.5'),
                 ('CharValue', -3, VT_I1, -3), ('ByteValue', 250, VT_UI1, 250), ('UShortValue', 60000, VT_UI2, 60000),
                 ('ULongValue', '3000000000', VT_UI4, 3000000000), ('HyperValue', '-5000000000', VT_I8, -5000000000),
                 ('UHyperValue', '10000000000000000000', VT_UI8, 10000000000000000000),
                 ('IntValue', -9, VT_INT, -9), ('UIntValue', 9, VT_UINT, 9), ('Color', 0x00FF00, VT_I4, 0x00FF00),
                 ('Shape', 6, VT_I4, 6), ('Any', 'text', VT_BSTR, 'text')]
        for name, value, vt, expect in cases:
            hr = d.put(name, value)
            got = d.text(d.get(name)) if hr == S_OK else None
            check(hr == S_OK and got == (vt, expect), f'{name}: {hr} {got}')
        check(d.put('ShortValue', 99999) == DISP_E_OVERFLOW, 'overflow')
        check(d.text(d.get('AnnAutoEnable')) == (VT_BOOL, 0), 'alias')

        # optional, default and missing arguments
        check(d.text(d.get('Add', 1)) == (VT_I4, 11), 'Add(1)')
        check(d.text(d.get('Add', 1, '2', 3)) == (VT_I4, 6), 'Add(1, "2", 3)')
        hr, _, _, _ = d.invoke('Add', DISPATCH_METHOD)
        check(hr == DISP_E_BADPARAMCOUNT, 'Add()')
        hr, _, _, argerr = d.invoke('Add', DISPATCH_METHOD, 'nope')
        check(hr == DISP_E_TYPEMISMATCH and argerr == 0, 'type mismatch')
        check(d.text(d.get('Concat', 'x')) == (VT_BSTR, 'x-end'), 'defaults')

        # BYREF: the server writes through our pointers
        s = C.c_int16(5)
        b = C.c_void_p(c.bstr('abc'))
        inner = VARIANT()
        inner.vt, inner.u.lVal = VT_I4, 4
        refs = [VARIANT(), VARIANT(), VARIANT()]
        refs[0].vt, refs[0].u.p = VT_I2 | VT_BYREF, C.addressof(s)
        refs[1].vt, refs[1].u.p = VT_BSTR | VT_BYREF, C.addressof(b)
        refs[2].vt, refs[2].u.p = VT_VARIANT | VT_BYREF, C.addressof(inner)
        hr, _, _, _ = d.invoke('Swap', DISPATCH_METHOD, *refs)
        check(hr == S_OK and s.value == -5 and c.bstr_text(b.value) == 'cba' and inner.vt == VT_R8 and
              inner.u.dblVal == 8.0, 'Swap byref')
        lib.SysFreeString(b)

        # indexed properties and raised errors in EXCEPINFO
        nd = (C.c_int32 * 1)(DISPID_PROPERTYPUT)
        vals = (VARIANT * 3)(d.value(31), d.value(3), d.value(0))
        dp = DISPPARAMS(C.cast(vals, C.POINTER(VARIANT)), nd, 3, 1)
        _, ids = d.ids('Cell')
        f = vcall(d.obj, 6, HRESULT, C.c_int32, C.POINTER(GUID), C.c_uint32, C.c_uint16, C.POINTER(DISPPARAMS),
                  C.c_void_p, C.c_void_p, C.c_void_p)
        check(f(d.obj, ids[0], C.byref(IID_NULL), 0, DISPATCH_PROPERTYPUT, C.byref(dp), None, None, None) == S_OK,
              'Cell put')
        check(d.text(d.get('Cell', 0, 3)) == (VT_I4, 31), 'Cell get')
        hr, res, ei, _ = d.invoke('Item', DISPATCH_PROPERTYGET, 99)
        check(hr == DISP_E_EXCEPTION and ei.scode == hr_of(0x800A017D) and
              c.bstr_text(ei.bstrDescription) == 'Invalid property array index' and
              c.bstr_text(ei.bstrSource) == 'YxCom.Test', 'EXCEPINFO')
        for p in (ei.bstrSource, ei.bstrDescription, ei.bstrHelpFile):
            lib.SysFreeString(p)
        hr, _, ei, _ = d.invoke('ReadOnlyValue', DISPATCH_PROPERTYPUT, 1, named=True)
        check(hr == DISP_E_EXCEPTION and ei.scode == hr_of(0x800A017F) and
              c.bstr_text(ei.bstrDescription) == 'Property is read-only', 'read-only')
        for p in (ei.bstrSource, ei.bstrDescription, ei.bstrHelpFile):
            lib.SysFreeString(p)

        # arrays: read a SAFEARRAY through our own layout
        vt, _ = None, None
        res = d.get('MakeArray', 4)
        check(res.vt == VT_ARRAY | VT_VARIANT, 'array type')
        sa = C.cast(res.u.p, C.POINTER(SAFEARRAY))[0]
        check(sa.cDims == 1 and sa.cbElements == 24 and sa.rgsabound[0].cElements == 4 and
              sa.rgsabound[0].lLbound == 1, 'array descriptor')
        elems = (VARIANT * 4).from_address(sa.pvData)
        check(elems[2].vt == VT_I4 and elems[2].u.lVal == 2 and c.bstr_text(elems[1].u.p) == 'odd', 'array elements')
        lib.VariantClear(C.byref(res))
        vec = lib.SafeArrayCreateVector(VT_I4, 0, 3)
        data = (C.c_int32 * 3).from_address(vec[0].pvData)
        data[0], data[1], data[2] = 10, 20, 12
        av = VARIANT()
        av.vt, av.u.p = VT_ARRAY | VT_I4, C.cast(vec, C.c_void_p).value
        check(d.text(d.get('SumArray', av)) == (VT_I4, 42), 'SumArray')

        # events through a CFUNCTYPE sink
        sink = Sink(c)
        check(sink.connect(d.obj) == S_OK, 'Advise')
        d.get('FireEvents', 1)
        check(sink.log == [(1, []), (2, [0, 'changed']), (3, [65, 1]), (4, [0, 0.0])], f'events {sink.log}')
        srv.YxComTestLastKey.argtypes = [C.c_void_p]
        check(srv.YxComTestLastKey(d.obj) == 1065, 'event byref written back')
        check(sink.disconnect() == S_OK, 'Unadvise')
        check(sink.refs == 1, 'sink released')
        check(d.call('Add', 1, 2) == (S_OK, 13, None), 'called by name')
        hr, _, text = d.call('Item', 99)
        check(hr == DISP_E_EXCEPTION and text == 'Invalid property array index', 'an error by name')
        check(d.release() == 0, 'last release')
        lib.CoFreeUnusedLibraries()
        check(lib.YxComLiveObjects() == 0, 'live objects back to 0')
        check(c.register(server, unregister=True)[1] == S_OK, 'DllUnregisterServer')
        check(b'YxCom.Test' not in registry.text(), 'unregistered')
        lib.CoUninitialize()
    print(f'{passed} passed, {len(failures)} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
