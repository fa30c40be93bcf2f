#!/usr/bin/env python3
"""Compiles one type-library description (a subset of MIDL) into C++.

  yxidl.py FILE.idl --out DIR [--stem NAME]   writes NAME.h and NAME_i.cpp
  yxidl.py FILE.idl --dump                     lists types and members
  yxidl.py FILE.idl --constants OUT.h          writes the C clients' constants
  -I DIR                                       where imported files are looked for
                                               (after the importing file's folder)

The subset: library, importlib, typedef enum, dispinterface (properties and
methods), dual interface deriving from IDispatch, coclass with default and
source, the attributes uuid, version, helpstring, id, propget, propput,
propputref, in, out, retval, optional, defaultvalue, hidden, restricted,
readonly, enum parameters (by tag, or defined in the parameter list),
import "other.idl"; whose interfaces then serve as parameter and property
types (IOther*: VT_DISPATCH with the interface as user type; Invoke asks the
argument for it), and one extension: alias("Name") gives a member a second name at its DISPID. [lcid]
and [vararg] change the shape of a call and are refused. Output files are
never edited by hand.
"""
import argparse
import os
import re
import sys

VT = {'EMPTY': 0, 'NULL': 1, 'I2': 2, 'I4': 3, 'R4': 4, 'R8': 5, 'CY': 6, 'DATE': 7, 'BSTR': 8, 'DISPATCH': 9,
      'ERROR': 10, 'BOOL': 11, 'VARIANT': 12, 'UNKNOWN': 13, 'DECIMAL': 14, 'I1': 16, 'UI1': 17, 'UI2': 18,
      'UI4': 19, 'I8': 20, 'UI8': 21, 'INT': 22, 'UINT': 23, 'VOID': 24, 'HRESULT': 25}
VT_ARRAY, VT_BYREF = 0x2000, 0x4000

# IDL type -> (VARTYPE name, C++ type, utype name or None)
BASE_TYPES = {
    'short': ('I2', 'SHORT'), 'long': ('I4', 'LONG'), 'int': ('INT', 'INT'), 'unsigned int': ('UINT', 'UINT'),
    'char': ('I1', 'CHAR'), 'unsigned char': ('UI1', 'BYTE'), 'BYTE': ('UI1', 'BYTE'),
    'unsigned short': ('UI2', 'USHORT'), 'USHORT': ('UI2', 'USHORT'), 'unsigned long': ('UI4', 'ULONG'),
    'ULONG': ('UI4', 'ULONG'), 'hyper': ('I8', 'LONGLONG'), '__int64': ('I8', 'LONGLONG'),
    'LONGLONG': ('I8', 'LONGLONG'), 'unsigned hyper': ('UI8', 'ULONGLONG'), 'unsigned __int64': ('UI8', 'ULONGLONG'),
    'ULONGLONG': ('UI8', 'ULONGLONG'), 'float': ('R4', 'FLOAT'), 'double': ('R8', 'DOUBLE'),
    'CURRENCY': ('CY', 'CY'), 'CY': ('CY', 'CY'), 'DATE': ('DATE', 'DATE'), 'BSTR': ('BSTR', 'BSTR'),
    'SCODE': ('ERROR', 'SCODE'), 'VARIANT_BOOL': ('BOOL', 'VARIANT_BOOL'), 'VARIANT': ('VARIANT', 'VARIANT'),
    'DECIMAL': ('DECIMAL', 'DECIMAL'), 'HRESULT': ('HRESULT', 'HRESULT'), 'void': ('VOID', 'void'),
    'OLE_COLOR': ('I4', 'OLE_COLOR'), 'OLE_HANDLE': ('I4', 'OLE_HANDLE'),
    'IDispatch*': ('DISPATCH', 'IDispatch *'), 'IUnknown*': ('UNKNOWN', 'IUnknown *'),
    'IFontDisp*': ('DISPATCH', 'IDispatch *'), 'IPictureDisp*': ('DISPATCH', 'IDispatch *'),
}
IGNORED_ATTRS = {'oleautomation', 'nonextensible', 'bindable', 'requestedit', 'displaybind', 'defaultbind',
                 'nonbrowsable', 'control', 'helpcontext', 'helpfile', 'lcid', 'vararg', 'odl', 'appobject', 'licensed',
                 'defaultcollelem', 'uidefault', 'immediatebind', 'local', 'object'}
# attributes that change the shape of a call: refused rather than ignored
SHAPE_ATTRS = {
    'vararg': 'gathers the trailing arguments into a SAFEARRAY, which the dispatch here does not do',
    'lcid': "passes the caller's locale as an argument, which the dispatch here does not do",
}


class IdlError(Exception):
    pass


def tokenize(text, path):
    text = re.sub(r'uuid\s*\(\s*([0-9A-Fa-f-]+)\s*\)', r'uuid("\1")', text)
    toks = []
    line = 1
    i = 0
    pat = re.compile(r'''
        (?P<ws>[ \t\r]+) | (?P<nl>\n) | (?P<lc>//[^\n]*) | (?P<bc>/\*.*?\*/) |
        (?P<str>"(?:[^"\\]|\\.)*") |
        (?P<num>-?(?:0[xX][0-9A-Fa-f]+|\d+(?:\.\d+)?(?:[eE][-+]?\d+)?)) |
        (?P<id>[A-Za-z_][A-Za-z_0-9]*) |
        (?P<p>[\[\](){};,:*=.<>|-])''', re.S | re.X)
    while i < len(text):
        m = pat.match(text, i)
        if not m:
            raise IdlError(f'{path}:{line}: unexpected character {text[i]!r}')
        kind = m.lastgroup
        s = m.group(kind)
        if kind == 'nl':
            line += 1
        elif kind == 'bc':
            line += s.count('\n')
        elif kind not in ('ws', 'lc'):
            toks.append((kind, s, line))
        i = m.end()
    return toks


class Parser:
    def __init__(self, toks, path):
        self.t = toks
        self.i = 0
        self.path = path
        self.inline = []  # enums defined inside a parameter list, for the library
        self.tags = {}    # enum tag -> typedef name
        self.imports = []  # file names of import statements

    def err(self, msg):
        line = self.t[self.i][2] if self.i < len(self.t) else (self.t[-1][2] if self.t else 0)
        raise IdlError(f'{self.path}:{line}: {msg}')

    def peek(self, k=0):
        return self.t[self.i + k][1] if self.i + k < len(self.t) else None

    def kind(self):
        return self.t[self.i][0] if self.i < len(self.t) else None

    def next(self):
        if self.i >= len(self.t):
            self.err('unexpected end of file')
        s = self.t[self.i][1]
        self.i += 1
        return s

    def expect(self, s):
        got = self.next()
        if got != s:
            self.i -= 1
            self.err(f'expected {s!r}, found {got!r}')

    def ident(self):
        if self.kind() != 'id':
            self.err(f'expected a name, found {self.peek()!r}')
        return self.next()

    def attrs(self):
        a = {}
        if self.peek() != '[':
            return a
        self.next()
        while True:
            name = self.ident()
            args = None
            if self.peek() == '(':
                self.next()
                depth, parts = 1, []
                while True:
                    s = self.next()
                    if s == '(':
                        depth += 1
                    elif s == ')':
                        depth -= 1
                        if depth == 0:
                            break
                    parts.append(s)
                args = parts
            a[name] = args
            if self.peek() == ',':
                self.next()
                continue
            self.expect(']')
            return a

    def enum_body(self):
        self.expect('{')
        consts, value = [], -1
        while self.peek() != '}':
            self.attrs()
            n = self.ident()
            if self.peek() == '=':
                self.next()
                value = self.constexpr(consts)
            else:
                value += 1
            consts.append((n, value))
            if self.peek() == ',':
                self.next()
        self.expect('}')
        return consts

    def type(self):
        words = []
        if self.peek() == 'enum':
            # enum tagX, or an enum defined where it is used (as widl takes it)
            self.next()
            tag = self.ident()
            if self.peek() == '{':
                self.inline.append({'kind': 'enum', 'name': tag, 'attrs': {}, 'consts': self.enum_body()})
                self.tags[tag] = tag
            stars = 0
            while self.peek() == '*':
                self.next()
                stars += 1
            return {'name': self.tags.get(tag, tag), 'stars': stars}
        if self.peek() == 'SAFEARRAY':
            self.next()
            self.expect('(')
            inner = self.type()
            self.expect(')')
            stars = 0
            while self.peek() == '*':
                self.next()
                stars += 1
            return {'array': inner, 'stars': stars}
        if self.peek() in ('unsigned', 'signed'):
            words.append(self.next())
        words.append(self.ident())
        if words[0] == 'unsigned' and self.peek() in ('long', 'int', 'short', 'char') and words[-1] == 'long':
            pass
        name = ' '.join(w for w in words if w != 'signed')
        stars = 0
        while self.peek() == '*':
            self.next()
            stars += 1
        return {'name': name, 'stars': stars}

    def unit(self):
        lib = None
        while self.i < len(self.t):
            if self.peek() == 'import':
                self.next()
                if self.kind() != 'str':
                    self.err('import takes a quoted file name')
                self.imports.append(self.next()[1:-1])
                self.expect(';')
                continue
            a = self.attrs()
            if self.peek() == 'library':
                self.next()
                lib = {'name': self.ident(), 'attrs': a, 'types': []}
                self.expect('{')
                while self.peek() != '}':
                    self.item(lib)
                self.expect('}')
                if self.peek() == ';':
                    self.next()
            else:
                self.err(f'expected library, found {self.peek()!r}')
        if not lib:
            self.err('no library')
        lib['imports'] = self.imports
        return lib

    def item(self, lib):
        if self.peek() == 'importlib':
            self.next()
            self.expect('(')
            self.next()
            self.expect(')')
            self.expect(';')
            return
        if self.peek() == 'typedef':
            self.next()
            a = self.attrs()
            self.expect('enum')
            tag = self.next() if self.kind() == 'id' else None
            consts = self.enum_body()
            name = self.ident()
            if tag:
                self.tags[tag] = name
            self.expect(';')
            lib['types'].append({'kind': 'enum', 'name': name, 'attrs': a, 'consts': consts})
            return
        a = self.attrs()
        what = self.next()
        name = self.ident()
        if what == 'dispinterface':
            t = {'kind': 'dispatch', 'name': name, 'attrs': a, 'members': []}
            self.expect('{')
            section = None
            while self.peek() != '}':
                if self.peek() in ('properties', 'methods') and self.peek(1) == ':':
                    section = self.next()
                    self.next()
                    continue
                ma = self.attrs()
                if section == 'properties':
                    ty = self.type()
                    mn = self.ident()
                    self.expect(';')
                    t['members'].append({'prop': True, 'name': mn, 'attrs': ma, 'type': ty, 'params': []})
                elif section == 'methods':
                    t['members'].append(self.method(ma, dual=False))
                else:
                    self.err('a dispinterface member outside properties: or methods:')
            self.expect('}')
        elif what == 'interface':
            t = {'kind': 'interface', 'name': name, 'attrs': a, 'members': []}
            self.expect(':')
            base = self.ident()
            if base != 'IDispatch':
                self.err('interfaces here derive from IDispatch')
            self.expect('{')
            while self.peek() != '}':
                ma = self.attrs()
                t['members'].append(self.method(ma, dual=True))
            self.expect('}')
        elif what == 'coclass':
            t = {'kind': 'coclass', 'name': name, 'attrs': a, 'impl': []}
            self.expect('{')
            while self.peek() != '}':
                ia = self.attrs()
                self.next()  # interface or dispinterface
                t['impl'].append((self.ident(), ia))
                self.expect(';')
            self.expect('}')
        else:
            self.err(f'unknown declaration {what!r}')
        self.expect(';')
        lib['types'].extend(self.inline)
        self.inline = []
        lib['types'].append(t)

    def constexpr(self, consts):
        s = self.next()
        neg = False
        if s == '-':
            neg, s = True, self.next()
        known = dict(consts)
        v = known[s] if s in known else int(s, 0)
        return -v if neg else v

    def method(self, ma, dual):
        ret = self.type()
        name = self.ident()
        self.expect('(')
        params = []
        if self.peek() == 'void' and self.peek(1) == ')':
            self.next()
        while self.peek() != ')':
            pa = self.attrs()
            ty = self.type()
            pn = self.ident()
            params.append({'name': pn, 'attrs': pa, 'type': ty})
            if self.peek() == ',':
                self.next()
        self.expect(')')
        self.expect(';')
        return {'prop': False, 'name': name, 'attrs': ma, 'ret': ret, 'params': params, 'dual': dual}


def guid_parts(s):
    m = re.fullmatch(r'([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})', s)
    if not m:
        raise IdlError(f'bad uuid {s}')
    d4 = m.group(4) + m.group(5)
    return (int(m.group(1), 16), int(m.group(2), 16), int(m.group(3), 16),
            [int(d4[i:i + 2], 16) for i in range(0, 16, 2)])


def attr_str(a, name):
    v = a.get(name)
    if not v:
        return None
    return bytes(v[0][1:-1], 'utf-8').decode('unicode_escape') if v[0].startswith('"') else v[0]


class Model:
    def __init__(self, lib, imported=None, imported_enums=None):
        self.lib = lib
        # enums of imported files: typed as the long they are (their names stay with their library)
        self.imported_enums = set(imported_enums or ())
        # interfaces usable as types: name -> (uuid, id constant, kind, library name or None when ours)
        self.itfs = dict(imported or {})
        self.name = lib['name']
        self.uuid = attr_str(lib['attrs'], 'uuid')
        if not self.uuid:
            raise IdlError('library without uuid')
        ver = ''.join(lib['attrs'].get('version') or ['1.0'])
        major, _, minor = ver.partition('.')
        self.major, self.minor = int(major), int(minor or 0)
        self.help = attr_str(lib['attrs'], 'helpstring')
        self.types = lib['types']
        self.enums = {t['name']: t for t in self.types if t['kind'] == 'enum'}
        self.index = {t['name']: i for i, t in enumerate(self.types)}
        for t in self.types:
            if t['kind'] in ('dispatch', 'interface'):
                self.itfs[t['name']] = (attr_str(t['attrs'], 'uuid'), id_name(t), t['kind'], None)
        for t in self.types:
            for k in t['attrs']:
                self.check_attr(k, t['name'])
            if t['kind'] in ('dispatch', 'interface'):
                t['flat'] = self.flatten(t)

    def check_shape(self, a, where, param):
        for k, why in SHAPE_ATTRS.items():
            # lcid(N) on a library or an interface only names a locale
            if k in a and (param or k == 'vararg') and not a[k]:
                raise IdlError(f'{where}: [{k}] {why}; declare the member without it')

    def check_attr(self, k, where):
        known = {'uuid', 'version', 'helpstring', 'hidden', 'restricted', 'dual', 'source', 'default', 'id',
                 'propget', 'propput', 'propputref', 'in', 'out', 'retval', 'optional', 'defaultvalue', 'alias',
                 'readonly'}
        if k not in known and k not in IGNORED_ATTRS:
            raise IdlError(f'{where}: attribute {k!r} is outside the subset')

    def vt_of(self, ty, where):
        """(vt number, C++ type of the value, utype) for a type without its BYREF star."""
        if 'array' in ty:
            inner = self.vt_of(ty['array'], where)
            return (inner[0] | VT_ARRAY, 'SAFEARRAY *', None)
        name = ty['name']
        stars = ty['stars']
        if name in ('IDispatch', 'IUnknown', 'IFontDisp', 'IPictureDisp'):
            name += '*'
            stars -= 1
        if name in BASE_TYPES:
            vtn, cpp = BASE_TYPES[name]
            utype = name if name in ('OLE_COLOR', 'OLE_HANDLE') else None
            return (VT[vtn], cpp, utype, stars)
        if name in self.itfs:
            if stars < 1:
                raise IdlError(f'{where}: an interface is passed as a pointer ({name}*)')
            return (VT['DISPATCH'], name + ' *', name, stars - 1)
        if name in self.enums:
            return (VT['I4'], name, name, stars)
        if name in self.imported_enums:
            return (VT['I4'], 'LONG', None, stars)
        raise IdlError(f'{where}: type {name!r} is outside the subset')

    def typed(self, ty, where):
        if 'array' in ty:
            vt, cpp, ut = self.vt_of(ty, where)
            stars = ty['stars']
        else:
            vt, cpp, ut, stars = self.vt_of(ty, where)
        if stars > 1:
            raise IdlError(f'{where}: pointers to pointers are outside the subset')
        return vt, cpp, ut, stars == 1

    def flatten(self, t):
        """Members as dispatch entries: name, alias, id, invkind, flags, ret, params, cpp method."""
        out = []
        slot = 7
        for m in t['members']:
            a = m['attrs']
            for k in a:
                self.check_attr(k, f"{t['name']}.{m['name']}")
            if 'id' not in a:
                raise IdlError(f"{t['name']}.{m['name']}: no id")
            self.check_shape(a, f"{t['name']}.{m['name']}", False)
            mid = int(''.join(a['id']), 0)
            alias = attr_str(a, 'alias')
            flags = (1 if 'hidden' in a else 0) | (2 if 'restricted' in a else 0)
            helps = attr_str(a, 'helpstring')
            where = f"{t['name']}.{m['name']}"
            if m['prop']:
                vt, cpp, ut, ptr = self.typed(m['type'], where)
                if ptr:
                    raise IdlError(f'{where}: a property of pointer type')
                base = dict(name=m['name'], alias=alias, id=mid, help=helps, ret=vt, retcpp=cpp, rettype=ut)
                out.append(dict(base, kind=2, flags=flags | 4 | (8 if 'readonly' in a else 0), params=[],
                                cpp='get_' + m['name'], slot=0))
                if 'readonly' not in a:
                    out.append(dict(base, kind=4, flags=flags | 4, ret=0, retcpp=None, rettype=None,
                                    params=[dict(name='rhs', vt=vt, cpp=cpp, utype=ut, flags=1, defval=None)],
                                    cpp='put_' + m['name'], slot=0))
                continue
            kind = 2 if 'propget' in a else 4 if 'propput' in a else 8 if 'propputref' in a else 1
            prefix = {1: '', 2: 'get_', 4: 'put_', 8: 'putref_'}[kind]
            params, retvt, retcpp, retut = [], 0, None, None
            for p in m['params']:
                pa = p['attrs']
                for k in pa:
                    self.check_attr(k, f"{where}({p['name']})")
                self.check_shape(pa, f"{where}({p['name']})", True)
                vt, cpp, ut, ptr = self.typed(p['type'], f"{where}({p['name']})")
                if 'retval' in pa:
                    if not ptr:
                        raise IdlError(f'{where}: retval must be a pointer')
                    retvt, retcpp, retut = vt, cpp, ut
                    continue
                pf = (1 if 'in' in pa or 'out' not in pa else 0) | (2 if 'out' in pa else 0)
                pf |= 0x10 if 'optional' in pa else 0
                defval = None
                if 'defaultvalue' in pa:
                    pf |= 0x20 | 0x10  # a default makes the argument optional, as MIDL marks it
                    dv = pa['defaultvalue']
                    txt = ''.join(dv)
                    if len(dv) == 1 and dv[0].startswith('"'):
                        txt = attr_str(pa, 'defaultvalue')
                    else:
                        for e in self.enums.values():
                            for cn, cv in e['consts']:
                                if cn == txt:
                                    txt = str(cv)
                    defval = txt
                params.append(dict(name=p['name'], vt=vt | (VT_BYREF if ptr else 0), cpp=cpp, utype=ut, flags=pf,
                                   defval=defval, byref=ptr))
            if m['dual']:
                if m['ret'].get('name') != 'HRESULT':
                    raise IdlError(f'{where}: dual interface members return HRESULT')
                sl = slot
                slot += 1
            else:
                sl = 0
                if m['ret'].get('name') != 'void' or m['ret'].get('stars'):
                    retvt, retcpp, retut, ptr = self.typed(m['ret'], where)
                    if ptr:
                        raise IdlError(f'{where}: a pointer result')
            out.append(dict(name=m['name'], alias=alias, id=mid, kind=kind, flags=flags, ret=retvt, retcpp=retcpp,
                            rettype=retut, params=params, cpp=prefix + m['name'], help=helps, slot=sl,
                            dual=m['dual'], retparam=m['dual'] and retcpp is not None))
        return out


# ---- output ------------------------------------------------------------------------------
def u(s):
    if s is None:
        return 'nullptr'
    return 'u"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def guid_init(s):
    l, w1, w2, d4 = guid_parts(s)
    return '{0x%08X, 0x%04X, 0x%04X, {%s}}' % (l, w1, w2, ', '.join('0x%02X' % b for b in d4))


def id_name(t):
    return {'dispatch': 'DIID_', 'interface': 'IID_', 'coclass': 'CLSID_'}[t['kind']] + t['name']


def used_imports(md):
    """Names of the imported interfaces the library's members name."""
    used = set()
    for t in md.types:
        for e in t.get('flat', []):
            for ut in [e['rettype']] + [p['utype'] for p in e['params']]:
                if ut in md.itfs and md.itfs[ut][3]:
                    used.add(ut)
    return used


def iid_ref(md, utype):
    """The identifier Invoke asks an interface argument for, or nullptr."""
    if utype not in md.itfs:
        return 'nullptr'
    uu, idn, kind, lib = md.itfs[utype]
    return f'&YxImported_{idn}' if lib else f'&{idn}'


def value_field(vt):
    if vt & VT_ARRAY:
        return 'parray'
    return {2: 'iVal', 3: 'lVal', 4: 'fltVal', 5: 'dblVal', 6: 'cyVal', 7: 'date', 8: 'bstrVal', 9: 'pdispVal',
            10: 'scode', 11: 'boolVal', 13: 'punkVal', 14: 'decVal', 16: 'cVal', 17: 'bVal', 18: 'uiVal',
            19: 'ulVal', 20: 'llVal', 21: 'ullVal', 22: 'intVal', 23: 'uintVal'}[vt]


def cpp_params(e):
    ps = []
    for p in e['params']:
        ps.append(f"{p['cpp']} {'*' if p.get('byref') else ''}{p['name']}")
    if e['retcpp'] is not None and e['kind'] != 4:
        ps.append(f"{e['retcpp']} *pResult")
    return ', '.join(ps)


def c_params(e):
    ps = []
    for p in e['params']:
        cpp = p['cpp']
        ps.append(f"{cpp} {'*' if p.get('byref') else ''}{p['name']}")
    if e['retcpp'] is not None and e['kind'] != 4:
        ps.append(f"{e['retcpp']} *pResult")
    return ''.join(', ' + p for p in ps)


def emit_constants(md, stem):
    """A C header of the library's own constants for C clients: its enums,
    its identifiers as GUID values and the DISPIDs of its members."""
    g = f'YX_{re.sub(r"[^A-Za-z0-9]", "_", stem).upper()}_H'
    o = [f'/* Generated by yxidl.py from the {md.name} type library: do not edit. */',
         '/* Constants for C clients: the enums, the identifiers and the DISPIDs. */',
         f'#ifndef {g}\n#define {g}\n\n#include <yx/yxplatform.h>\n',
         '/* a client that names only some of the identifiers gets no warning for the rest */',
         '#if defined(__GNUC__)\n#define YX_CONSTANT_GUID static const GUID __attribute__((unused))',
         '#else\n#define YX_CONSTANT_GUID static const GUID\n#endif']
    o.append(f'YX_CONSTANT_GUID LIBID_{md.name} = {guid_init(md.uuid)};')
    for t in md.types:
        if t['kind'] != 'enum':
            o.append(f"YX_CONSTANT_GUID {id_name(t)} = {guid_init(attr_str(t['attrs'], 'uuid'))};")
    o.append('')
    for t in md.types:
        if t['kind'] == 'enum':
            o.append(f"typedef enum {t['name']} {{")
            for n, v in t['consts']:
                o.append(f'    {n} = {v},')
            o.append(f"}} {t['name']};\n")
    for t in md.types:
        if t['kind'] not in ('dispatch', 'interface'):
            continue
        seen = []
        for e in t['flat']:
            if e['name'] not in [n for n, _ in seen]:
                seen.append((e['name'], e['id']))
        if seen:
            o.append(f"enum {{ /* {t['name']} */")
            for n, i in seen:
                o.append(f"    DISPID_{t['name']}_{n} = {i},")
            o.append('};\n')
    o.append(f'#endif /* {g} */')
    return '\n'.join(o) + '\n'


def emit_header(md, stem):
    o = []
    g = f'YX_IDL_{re.sub(r"[^A-Za-z0-9]", "_", stem).upper()}_H'
    o.append(f'/* Generated by yxidl.py from the {md.name} type library: do not edit. */')
    o.append(f'#ifndef {g}\n#define {g}\n\n#include <yx/yxcom.h>\n')
    o.append(f'YX_DEFINE_GUID_EXTERN(LIBID_{md.name})')
    for t in md.types:
        if t['kind'] != 'enum':
            o.append(f'YX_DEFINE_GUID_EXTERN({id_name(t)})')
    o.append('')
    for t in md.types:
        if t['kind'] == 'enum':
            # a script may pass any 32-bit value for an enumeration: in C++
            # the type holds every one of them, not only the named ones
            o.append(f"#ifdef __cplusplus\ntypedef enum {t['name']} : int32_t {{\n#else\ntypedef enum {t['name']} {{\n#endif")
            for n, v in t['consts']:
                o.append(f'    {n} = {v},')
            o.append(f"}} {t['name']};\n")
    o.append('#ifdef __cplusplus')
    # the tables are hidden: each library binds its own, whatever else the
    # process has loaded (another server, or the platform's own library)
    o.append('#ifndef YX_IDL_LOCAL\n#define YX_IDL_LOCAL __attribute__((visibility("hidden")))\n#endif')
    o.append(f'extern YX_IDL_LOCAL const YxComTypeLibData YxComLib_{md.name};')
    o.append('YX_IDL_LOCAL const YxComTypeLibData *YxComTypeLibInfo();')
    for t in md.types:
        if t['kind'] == 'coclass':
            o.append(f"extern YX_IDL_LOCAL const YxComTypeData &YxComCoClass_{t['name']};")
    # interfaces name each other (and imported ones) as types
    for n in sorted(md.itfs):
        o.append(f'struct {n};')
    for t in md.types:
        if t['kind'] not in ('dispatch', 'interface'):
            continue
        o.append(f"struct {t['name']} : IDispatch {{")
        o.append('    YX_IDL_LOCAL static const YxComTypeData &TypeData;')
        for e in t['flat']:
            o.append(f"    virtual HRESULT {e['cpp']}({cpp_params(e)}) = 0;")
        o.append(f"\nprotected:\n    ~{t['name']}() = default;\n}};")
        if any('source' in dict(ia) for c in md.types if c['kind'] == 'coclass' for n, ia in c['impl'] if n == t['name']):
            o.append(f"struct {t['name']}Fire {{")
            for e in t['flat']:
                if e['kind'] == 1:
                    o.append(f"    static HRESULT {e['name']}(YxComConnectionPoint &cp{c_params(e)});")
            o.append('};')
    o.append('#else')
    for n, (uu, idn, kind, lib) in sorted(md.itfs.items()):
        if lib:
            o.append(f'typedef struct {"IDispatch" if kind == "dispatch" else n} {n}; /* from {lib} */')
    for t in md.types:
        if t['kind'] == 'dispatch':
            o.append(f"typedef struct IDispatch {t['name']};")
        elif t['kind'] == 'interface':
            n = t['name']
            o.append(f'typedef struct {n} {n};\ntypedef struct {n}Vtbl {{')
            o.append(f'    HRESULT (*QueryInterface)({n} *This, const IID *riid, void **ppv);')
            o.append(f'    ULONG (*AddRef)({n} *This);\n    ULONG (*Release)({n} *This);')
            o.append(f'    HRESULT (*GetTypeInfoCount)({n} *This, UINT *pctinfo);')
            o.append(f'    HRESULT (*GetTypeInfo)({n} *This, UINT iTInfo, LCID lcid, void **ppTInfo);')
            o.append(f'    HRESULT (*GetIDsOfNames)({n} *This, const IID *riid, LPOLESTR *rgszNames, UINT cNames, '
                     f'LCID lcid, DISPID *rgDispId);')
            o.append(f'    HRESULT (*Invoke)({n} *This, DISPID dispIdMember, const IID *riid, LCID lcid, WORD wFlags, '
                     f'DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr);')
            for e in t['flat']:
                o.append(f"    HRESULT (*{e['cpp']})({n} *This{c_params(e)});")
            o.append(f'}} {n}Vtbl;\nstruct {n} {{\n    const {n}Vtbl *lpVtbl;\n}};')
    o.append('#endif\n\n#endif')
    return '\n'.join(o) + '\n'


def emit_source(md, stem):
    o = []
    o.append(f'// Generated by yxidl.py from the {md.name} type library: do not edit.')
    o.append(f'#include "{stem}.h"\n')
    o.append(f'YX_EXTERN_C YX_EXPORT const GUID LIBID_{md.name} = {guid_init(md.uuid)};')
    for t in md.types:
        if t['kind'] != 'enum':
            uu = attr_str(t['attrs'], 'uuid')
            if not uu:
                raise IdlError(f"{t['name']}: no uuid")
            o.append(f'YX_EXTERN_C YX_EXPORT const GUID {id_name(t)} = {guid_init(uu)};')
    o.append(f'extern YX_IDL_LOCAL const YxComTypeData YxComTypes_{md.name}[];\n\nnamespace {{')
    for n in sorted(used_imports(md)):
        uu, idn, kind, lib = md.itfs[n]
        o.append(f'const GUID YxImported_{idn} = {guid_init(uu)}; // {lib}')
    for ti, t in enumerate(md.types):
        n = t['name']
        if t['kind'] == 'enum':
            o.append(f'const YxComConst consts_{n}[] = {{')
            for cn, cv in t['consts']:
                o.append(f'    {{{u(cn)}, {cv}}},')
            o.append('};')
            continue
        if t['kind'] == 'coclass':
            o.append(f'const YxComImplRef impl_{n}[] = {{')
            for iname, ia in t['impl']:
                if iname not in md.index:
                    raise IdlError(f'{n}: unknown interface {iname}')
                fl = (1 if 'default' in ia else 0) | (2 if 'source' in ia else 0) | (4 if 'restricted' in ia else 0)
                o.append(f'    {{{md.index[iname]}, {fl}}},')
            o.append('};')
            continue
        for ei, e in enumerate(t['flat']):
            if e['params']:
                o.append(f'const YxComParam params_{n}_{ei}[] = {{')
                for p in e['params']:
                    o.append(f"    {{{u(p['name'])}, {p['vt']}, {p['flags']}, {u(p['defval'])}, {u(p['utype'])}, "
                             f"{iid_ref(md, p['utype'])}}},")
                o.append('};')
            # trampoline
            args = []
            for k, p in enumerate(e['params']):
                base = p['vt'] & ~VT_BYREF
                if p.get('byref') or p['vt'] & VT_BYREF:
                    args.append(f"static_cast<{p['cpp']} *>(a[{k}].byref)")
                elif base == VT['VARIANT']:
                    args.append(f'a[{k}]')
                elif p['utype'] in md.itfs:
                    args.append(f"reinterpret_cast<{p['cpp']}>(a[{k}].pdispVal)")
                elif p['cpp'] in ('OLE_COLOR', 'OLE_HANDLE') or p['utype'] in md.enums:
                    args.append(f"static_cast<{p['cpp']}>(a[{k}].{value_field(base)})")
                else:
                    args.append(f'a[{k}].{value_field(base)}')
            if e['retcpp'] is not None and e['kind'] != 4:
                if e['ret'] == VT['VARIANT']:
                    args.append('r')
                elif e['ret'] == VT['DECIMAL']:
                    args.append('&r->decVal')
                else:
                    args.append(f"reinterpret_cast<{e['retcpp']} *>(&r->llVal)")
            o.append(f'HRESULT call_{n}_{ei}(void *self, VARIANT *a, VARIANT *r) {{')
            o.append('    (void)a, (void)r;')
            o.append(f"    return static_cast<{n} *>(static_cast<IDispatch *>(self))->{e['cpp']}({', '.join(args)});")
            o.append('}')
        o.append(f'const YxComMember members_{n}[] = {{')
        for ei, e in enumerate(t['flat']):
            pp = f'params_{n}_{ei}' if e['params'] else 'nullptr'
            o.append(f"    {{{u(e['name'])}, {u(e['alias'])}, {e['id']}, {e['kind']}, {e['flags']}, {e['ret']}, "
                     f"{u(e['rettype'])}, {len(e['params'])}, {pp}, {u(e['help'])}, call_{n}_{ei}, {e['slot']}}},")
        o.append('};')
    o.append('} // namespace\n')
    o.append(f'const YxComTypeData YxComTypes_{md.name}[] = {{')
    for ti, t in enumerate(md.types):
        n, a = t['name'], t['attrs']
        gid = f'&{id_name(t)}' if t['kind'] != 'enum' else 'nullptr'
        kind = {'enum': 'TKIND_ENUM', 'dispatch': 'TKIND_DISPATCH', 'interface': 'TKIND_DISPATCH',
                'coclass': 'TKIND_COCLASS'}[t['kind']]
        fl = (0x10 if 'hidden' in a else 0) | (0x200 if 'restricted' in a else 0)
        if t['kind'] in ('dispatch', 'interface'):
            fl |= 0x1000
        if t['kind'] == 'interface':
            fl |= 0x40 | 0x100
        if t['kind'] == 'coclass':
            fl |= 0x2
        mem = f"{len(t['flat'])}, members_{n}" if 'flat' in t else '0, nullptr'
        con = f"{len(t['consts'])}, consts_{n}" if t['kind'] == 'enum' else '0, nullptr'
        imp = f"{len(t['impl'])}, impl_{n}" if t['kind'] == 'coclass' else '0, nullptr'
        o.append(f"    {{{kind}, {gid}, {u(n)}, {u(attr_str(a, 'helpstring'))}, {fl}, {mem}, {con}, {imp}, "
                 f"&YxComLib_{md.name}, {ti}}},")
    o.append('};')
    o.append(f'const YxComTypeLibData YxComLib_{md.name} = {{&LIBID_{md.name}, {u(md.name)}, {u(md.help)}, '
             f'{md.major}, {md.minor}, {len(md.types)}, YxComTypes_{md.name}}};\n')
    for ti, t in enumerate(md.types):
        if t['kind'] in ('dispatch', 'interface'):
            o.append(f"const YxComTypeData &{t['name']}::TypeData = YxComTypes_{md.name}[{ti}];")
        if t['kind'] == 'coclass':
            o.append(f"const YxComTypeData &YxComCoClass_{t['name']} = YxComTypes_{md.name}[{ti}];")
    o.append('')
    # event firing
    for t in md.types:
        if t['kind'] != 'dispatch':
            continue
        if not any('source' in ia for c in md.types if c['kind'] == 'coclass' for nm, ia in c['impl']
                   if nm == t['name']):
            continue
        for e in t['flat']:
            if e['kind'] != 1:
                continue
            np = len(e['params'])
            o.append(f"HRESULT {t['name']}Fire::{e['name']}(YxComConnectionPoint &cp{c_params(e)}) {{")
            if e['retcpp'] is not None:
                o.append('    (void)pResult;')
            if np:
                o.append(f'    VARIANT yx_args[{np}] = {{}};')
                for k, p in enumerate(e['params']):
                    slot = np - 1 - k
                    base = p['vt'] & ~VT_BYREF
                    o.append(f"    yx_args[{slot}].vt = {p['vt']};")
                    if p['vt'] & VT_BYREF:
                        o.append(f"    yx_args[{slot}].byref = {p['name']};")
                    elif base == VT['VARIANT']:
                        o.append(f"    yx_args[{slot}] = {p['name']};")
                    elif base == VT['DECIMAL']:
                        o.append(f"    yx_args[{slot}].decVal = {p['name']};\n    yx_args[{slot}].vt = {p['vt']};")
                    elif p['utype'] in md.itfs:
                        o.append(f"    yx_args[{slot}].pdispVal = reinterpret_cast<IDispatch *>({p['name']});")
                    else:
                        o.append(f"    yx_args[{slot}].{value_field(base)} = {p['name']};")
                o.append(f'    DISPPARAMS yx_dp = {{yx_args, nullptr, {np}, 0}};')
            else:
                o.append('    DISPPARAMS yx_dp = {nullptr, nullptr, 0, 0};')
            o.append(f"    return cp.FireDispatch({e['id']}, &yx_dp);\n}}")
    o.append(f'\nconst YxComTypeLibData *YxComTypeLibInfo() {{ return &YxComLib_{md.name}; }}')
    # the entry LoadTypeLib looks for in a type-library file (it checks that
    # the one it finds is the file's own)
    o.append(f'YX_EXTERN_C YX_EXPORT const YxComTypeLibData *YxComTypeLibOfFile() {{ return &YxComLib_{md.name}; }}')
    return '\n'.join(o) + '\n'


VT_NAMES = {v: k for k, v in VT.items()}


def vt_text(vt):
    s = VT_NAMES.get(vt & 0xFFF, str(vt & 0xFFF))
    if vt & VT_ARRAY:
        s = 'SAFEARRAY(' + s + ')'
    if vt & VT_BYREF:
        s += '*'
    return s


def dump(md):
    kinds = {1: 'func', 2: 'propget', 4: 'propput', 8: 'propputref'}
    o = [f'library {md.name} {{{md.uuid.upper()}}} {md.major}.{md.minor}']
    # the other libraries' interfaces this one names as types
    for n in sorted(used_imports(md)):
        uu, idn, kind, lib = md.itfs[n]
        o.append(f'import {n} {{{uu.upper()}}} from {lib}')

    def typ(vt, utype):
        if utype in md.itfs:
            return vt_text(vt).replace('DISPATCH', f'DISPATCH({utype})', 1)
        return vt_text(vt)
    for t in md.types:
        uu = attr_str(t['attrs'], 'uuid')
        o.append(f"{t['kind']} {t['name']}" + (f' {{{uu.upper()}}}' if uu else ''))
        if t['kind'] == 'enum':
            for n, v in t['consts']:
                o.append(f'  const {n} = {v}')
        elif t['kind'] == 'coclass':
            for n, ia in t['impl']:
                fl = [k for k in ('default', 'source') if k in ia]
                o.append(f"  impl {n}" + (' [' + ', '.join(fl) + ']' if fl else ''))
        else:
            for e in t['flat']:
                ps = []
                for p in e['params']:
                    fl = [k for b, k in ((1, 'in'), (2, 'out'), (0x10, 'opt'), (0x20, 'default')) if p['flags'] & b]
                    ps.append(f"{typ(p['vt'], p['utype'])} {p['name']} [{','.join(fl)}]")
                ret = typ(e['ret'], e['rettype']) if e['ret'] else 'void'
                alias = f" alias {e['alias']}" if e['alias'] else ''
                o.append(f"  {e['id']} {kinds[e['kind']]} {e['name']}{alias} : {ret} ({', '.join(ps)})")
    return '\n'.join(o) + '\n'


def find_import(name, importer, dirs):
    for d in [os.path.dirname(os.path.abspath(importer))] + dirs:
        path = os.path.join(d, name)
        if os.path.isfile(path):
            return path
    raise IdlError(f'{importer}: cannot find imported {name}')


def load(path, dirs, stack):
    """The model of one file, with the interfaces of the files it imports
    (and of theirs) as types."""
    real = os.path.realpath(path)
    if real in stack:
        raise IdlError(f'{path}: imports itself')
    with open(path, encoding='utf-8') as f:
        lib = Parser(tokenize(f.read(), path), path).unit()
    imported = {}
    enums = set()
    for name in lib['imports']:
        other = load(find_import(name, path, dirs), dirs, stack + [real])
        for n, (uu, idn, kind, owner) in other.itfs.items():
            imported[n] = (uu, idn, kind, owner or other.name)
        enums |= set(other.enums) | other.imported_enums
    return Model(lib, imported, enums)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('idl')
    ap.add_argument('--out')
    ap.add_argument('--stem')
    ap.add_argument('--dump', action='store_true')
    ap.add_argument('--constants', metavar='FILE.h', help='writes the C constants header instead')
    ap.add_argument('-I', action='append', metavar='DIR')
    a = ap.parse_args()
    try:
        md = load(a.idl, a.I or [], [])
        if a.dump:
            sys.stdout.write(dump(md))
            return 0
        if a.constants:
            stem = a.stem or os.path.splitext(os.path.basename(a.idl))[0]
            os.makedirs(os.path.dirname(os.path.abspath(a.constants)), exist_ok=True)
            tmp = a.constants + '.tmp'
            with open(tmp, 'w', encoding='utf-8') as f:
                f.write(emit_constants(md, stem))
            os.replace(tmp, a.constants)
            return 0
        if not a.out:
            ap.error('--out or --dump')
        stem = a.stem or os.path.splitext(os.path.basename(a.idl))[0]
        os.makedirs(a.out, exist_ok=True)
        for name, text in ((stem + '.h', emit_header(md, stem)), (stem + '_i.cpp', emit_source(md, stem))):
            path = os.path.join(a.out, name)
            tmp = path + '.tmp'
            with open(tmp, 'w', encoding='utf-8') as f:
                f.write(text)
            os.replace(tmp, path)
    except IdlError as e:
        print(f'yxidl: {e}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
