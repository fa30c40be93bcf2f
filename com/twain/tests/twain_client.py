#!/usr/bin/env python3
"""The TWAIN object from a ctypes client, as a script author would use it:
the raster and TWAIN servers registered in a temporary registry, the
stand-in source manager in a scratch Windows folder with libsane's test
device, the properties and their refusals through IDispatch, the source
list, a colour page scanned into a Raster and read back with GetDIB against
`scanimage -d test`, and a two-page feeder scan heard as TwainPage events.

  twain_client.py LIBYXPLATFORM LIBYXCOMRASTER LIBYXCOMTWAIN TWAIN_32.DLL
"""
import importlib.util
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, *path))
    m = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(m)
    return m


# the process client's helpers, with the COM client module they were loaded with
proc = load('process_client', '..', '..', 'process', 'tests', 'process_client.py')
cc = proc.cc

DIID_TwainEvents = cc.GUID.parse('00120719-B1BA-11CE-ABC6-F5B2E79D9E3F')
TWAIN_PAGE = 1


def install_manager(tmp, dsm):
    win, sane = os.path.join(tmp, 'windows'), os.path.join(tmp, 'sane')
    os.makedirs(win)
    os.makedirs(sane)
    os.symlink(dsm, os.path.join(win, 'TWAIN_32.DLL'))
    with open(os.path.join(sane, 'dll.conf'), 'w') as f:
        f.write('test\n')
    os.environ['YX_WINDOWS_DIR'] = win
    os.environ['SANE_CONFIG_DIR'] = sane


def scanimage(tmp, args):
    out = os.path.join(tmp, 'want.pnm')
    with open(out, 'wb') as f:
        subprocess.run(f"timeout -k 5 60 scanimage -d test --test-picture 'Color pattern' {args} --format=pnm",
                       shell=True, stdout=f, check=True, env=dict(os.environ, HOME=tmp))
    return proc.pc.read_pnm(out)


def properties(t):
    cc.check(t.get('TwainFlags') == 3 and t.get('TwainFileFormatStatus') == 2, 'the flags and format answer at first')
    cc.check(t.get('TwainIntensity') == 2000 and t.get('EnableTwainFeeder') == 2 and t.get('TwainPixelType') == -1,
             'the library defaults')
    hr = t.d.put('TwainIntensity', 1001)
    cc.check(hr == cc.DISP_E_EXCEPTION and t.get('TwainIntensity') == 2000, f'TwainIntensity 1001 raises ({hr:#x})')
    cc.check(t.put('TwainIntensity', -1000) == cc.S_OK and t.get('TwainIntensity') == -1000, 'TwainIntensity -1000')
    t.put('EnableTwainFeeder', True)
    cc.check(t.get('EnableTwainFeeder') == -1, 'EnableTwainFeeder True reads -1')
    cc.check(t.d.put('EnableTwainFeeder', 3) == cc.DISP_E_EXCEPTION, 'EnableTwainFeeder 3 raises')
    t.put('EnableTwainFeeder', 2)
    forty = 'A script author with a long name indeed'
    t.put('TwainAppName', forty + '!')
    cc.check(t.get('TwainAppName') == (forty + '!')[:33], f'TwainAppName keeps 33 characters ({t.get("TwainAppName")!r})')


def sources(t):
    hr, ret, _ = t.call('TwainEnumSources', 0)
    names = [t.get('TwainSourceList', i) for i in range(t.get('TwainSourceCount'))]
    cc.check(ret == 0 and names == ['Test Source', 'SANE test'], f'TwainEnumSources lists {names}')
    hr, v, _ = t.call('TwainSourceList', 5)
    cc.check(hr == cc.S_OK and not v, f'TwainSourceList(5) gives no string ({v!r})')


class Pages(cc.Sink):
    """Counts TwainPage and reads the Raster's list in each event."""

    def __init__(self, client, raster):
        super().__init__(client, DIID_TwainEvents)
        self.raster = raster
        self.counts = []

    def invoke(self, this, dispid, riid, lcid, flags, dp, res, ei, argerr):
        if dispid == TWAIN_PAGE:
            self.counts.append(self.raster.get('BitmapListCount'))
        return cc.S_OK


def scans(c, o, r, t):
    t.put('TwainSourceName', 'SANE test')
    t.put('TwainFlags', 0)  # the SANE source has no dialog of its own
    t.put('TwainPixelType', 2)
    t.put('TwainBits', 8)
    t.put('TwainRes', 50)
    hr, ret, _ = t.call('TwainAcquire', o.arg(r.d), 0)
    got = o.image(r)
    want = scanimage(o.tmp, '--mode Color --depth 8 --resolution 50')
    cc.check(hr == cc.S_OK and ret == 0 and proc.same(got, want),
             f'a colour page equals scanimage (pRet {ret}, {None if got is None else got.shape} vs {want.shape})')

    ev = Pages(c, r)
    cc.check(ev.connect(t.d.obj) == cc.S_OK, 'Advise on the TWAIN object')
    t.put('TwainPixelType', 1)
    t.put('TwainRes', 20)
    t.put('EnableTwainFeeder', True)
    t.put('TwainMaxPages', 2)
    t.put('EnableTwainEvent', True)
    hr, ret, _ = t.call('TwainAcquire', o.arg(r.d), 0)
    cc.check(ret == 0 and ev.counts == [1, 1], f'two feeder pages, one at a time in the Raster ({ret}, {ev.counts})')
    ev.disconnect()


def main():
    libpath, raster_so, twain_so, dsm = sys.argv[1:5]
    with cc.TempRegistry('yxtwainclient') as registry:
        install_manager(registry.dir, dsm)
        c = cc.Client(libpath)
        lib = c.lib
        cc.global_memory(lib)
        for so in (raster_so, twain_so):
            cc.check(c.register(so)[1] == cc.S_OK, f'DllRegisterServer of {os.path.basename(so)}')
        text = registry.text().decode('utf-8')
        cc.check('@="YorlRasterTwain.YorlRasterTwain.121"' in text, 'the ProgID is registered with its CurVer')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')
        hr, rd = c.create('YorlRaster.YorlRaster')
        cc.check(hr == cc.S_OK, 'a Raster by ProgID')
        hr, td = c.create('YorlRasterTwain.YorlRasterTwain')
        cc.check(hr == cc.S_OK, 'the TWAIN object by ProgID')
        r, t = proc.Raster(rd), proc.Raster(td)
        o = proc.Objects(c, registry.dir)
        properties(t)
        sources(t)
        scans(c, o, r, t)
        t.call('TwainCloseSession', 0)
        td.release()
        rd.release()
        lib.CoFreeUnusedLibraries()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
