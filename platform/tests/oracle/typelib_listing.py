"""Lists a compiled type library (the MSFT form widl writes) as
`yxidl.py --dump` lists an IDL file: per type its kind, name and GUID, per
member its DISPID, invoke kind, name, return and argument types and
parameter flags. Read field by field from the documented layout (header,
segment directory, type-info records, name, GUID and type-description
tables, member records), every offset checked against the file."""
import struct, sys
VTN = {0:'EMPTY',1:'NULL',2:'I2',3:'I4',4:'R4',5:'R8',6:'CY',7:'DATE',8:'BSTR',9:'DISPATCH',10:'ERROR',11:'BOOL',12:'VARIANT',13:'UNKNOWN',14:'DECIMAL',16:'I1',17:'UI1',18:'UI2',19:'UI4',20:'I8',21:'UI8',22:'INT',23:'UINT',24:'void',25:'HRESULT',26:'PTR',27:'SAFEARRAY',29:'USERDEFINED'}
def parse(data):
    I = lambda o: struct.unpack_from('<i', data, o)[0]
    U = lambda o: struct.unpack_from('<I', data, o)[0]
    if len(data) < 0x54 or U(0) != 0x5446534D:
        raise ValueError('not an MSFT type library')
    varflags = U(20); ntypes = I(32)
    off = 0x54 + (4 if varflags & 0x100 else 0)
    tioffs = [I(off + 4*i) for i in range(ntypes)]
    seg = off + 4*ntypes
    segs = [struct.unpack_from('<iiii', data, seg + 16*i) for i in range(15)]
    tinfo, impinfo, impfiles, reftab, guidhash, guidtab, namehash, nametab, stringtab, typedesc = [s[0] for s in segs[:10]]
    def name(o):
        n = U(nametab + o + 8) & 0xff
        return data[nametab + o + 12: nametab + o + 12 + n].decode('latin-1')
    def guid(o):
        g = data[guidtab + o: guidtab + o + 16]
        a, b, c = struct.unpack_from('<IHH', g)
        return '{%08X-%04X-%04X-%s-%s}' % (a, b, c, g[8:10].hex().upper(), g[10:16].hex().upper())
    types = []
    for k, t in enumerate(tioffs):
        b = tinfo + t
        kind = U(b) & 0xf
        types.append(dict(kind=kind, mem=I(b+4), cel=U(b+24), guid=guid(I(b+44)) if I(b+44) >= 0 else None,
                          flags=U(b+48), name=name(I(b+52)), cimpl=struct.unpack_from('<h', data, b+76)[0],
                          dt1=I(b+84), dt2=I(b+88)))
    return data, types, locals()

# types imported from stdole2 by their GUIDs
IMPORTED = {'{00020400-0000-0000-C000-000000000046}': 'DISPATCH', '{00000000-0000-0000-C000-000000000046}': 'UNKNOWN',
            '{7BF80981-BF32-101A-8BBB-00AA00300CAB}': 'DISPATCH', '{BEF6E003-A874-101A-8BBA-00AA00300CAB}': 'DISPATCH'}
def listing(data):
    d, types, L = parse(data)
    I = lambda o: struct.unpack_from('<i', d, o)[0]
    U = lambda o: struct.unpack_from('<I', d, o)[0]
    H = lambda o: struct.unpack_from('<h', d, o)[0]
    name, guid, typedesc, impinfo = L['name'], L['guid'], L['typedesc'], L['impinfo']
    def user(href):
        if href & 1:
            oguid = I(impinfo + (href & ~3) + 8)
            g = guid(oguid)
            return IMPORTED.get(g, 'USERDEFINED' + g)
        t = types[href // 100]
        if t['kind'] == 0: return 'I4'
        if t['kind'] == 6: return decode(t['dt1'])
        # an interface of the library as a type: the interface named
        if t['kind'] in (3, 4): return '%s(%s)' % ({4: 'DISPATCH', 3: 'UNKNOWN'}[t['kind']], t['name'])
        return 'USERDEFINED'
    def decode(dt):
        if dt < 0:
            return VTN.get(dt & 0xffff, '?%d' % (dt & 0xffff))
        a, b = U(typedesc + dt), I(typedesc + dt + 4)
        vt = a & 0xffff
        if vt == 26:
            inner = decode(b)
            # a pointer to an interface is the interface, as the IDL writes it
            if inner.startswith(('DISPATCH', 'UNKNOWN')) and b >= 0 and (U(typedesc + b) & 0xffff) == 29:
                return inner
            return inner + '*'
        if vt == 27: return 'SAFEARRAY(%s)' % decode(b)
        if vt == 29: return user(b)
        return VTN.get(vt, '?%d' % vt)
    out = []
    for t in types:
        if t['kind'] not in (4, 3, 5) or t['name'].startswith('__'):
            continue
        kind = {4: 'dispatch', 3: 'interface', 5: 'coclass'}[t['kind']]
        out.append('%s %s %s' % (kind, t['name'], t['guid']))
        nf, nv = t['cel'] & 0xffff, t['cel'] >> 16
        n = nf + nv
        if not n:
            continue
        m = t['mem']
        total = I(m)
        ids = [I(m + 4 + total + 4 * i) for i in range(n)]
        names = [I(m + 4 + total + 4 * n + 4 * i) for i in range(n)]
        offs = [I(m + 4 + total + 8 * n + 4 * i) for i in range(n)]
        for i in range(n):
            rec = m + 4 + offs[i]
            reclen = U(rec) & 0xffff
            nm = name(names[i])
            if i < nf:
                ret = decode(I(rec + 4))
                fk = U(rec + 16)
                inv = (fk >> 3) & 0xf
                nargs = H(rec + 20)
                params = []
                base = rec + reclen - nargs * 12
                for k in range(nargs):
                    pdt, pname, pfl = I(base + 12 * k), I(base + 12 * k + 4), U(base + 12 * k + 8)
                    fl = []
                    if pfl & 1: fl.append('in')
                    if pfl & 2: fl.append('out')
                    if pfl & 8: fl.append('retval')
                    if pfl & 0x10: fl.append('opt')
                    if pfl & 0x20: fl.append('default')
                    params.append('%s %s [%s]' % (decode(pdt), name(pname) if pname >= 0 else 'rhs', ','.join(fl)))
                if ret == 'HRESULT':
                    rv = [p for p in params if p.endswith('retval]')]
                    params = [p for p in params if not p.endswith('retval]')]
                    ret = rv[0].split(' ')[0].rstrip('*') if rv else 'void'
                ik = {1: 'func', 2: 'propget', 4: 'propput', 8: 'propputref'}.get(inv, '?')
                out.append('  %d %s %s : %s (%s)' % (ids[i], ik, nm, 'void' if ret in ('void', 'EMPTY') else ret, ', '.join(params)))
            else:
                vt = decode(I(rec + 4))
                ro = U(rec + 8) & 1
                out.append('  %d propget %s : %s ()' % (ids[i], nm, vt))
                if not ro:
                    out.append('  %d propput %s : void (%s rhs [in])' % (ids[i], nm, vt))
    return out
