#!/usr/bin/env python3
"""The draw-effect object from a ctypes client, as a script author would use
it: both servers registered in a temporary registry, a Raster filled with
SetDIB from a BMP that `convert` wrote, figures drawn onto its bitmap with
DrawPersistence True, read back with GetDIB and compared with `convert -draw
+antialias` at the mapped coordinates (GDI's conventions applied: the right
and bottom edges and a line's last point are not drawn), in the identity
mapping and in one that doubles (destination 200 x 100 onto source 100 x 50).

  fxd_client.py LIBYXPLATFORM LIBYXCOMRASTER LIBYXCOMFXD
"""
import importlib.util
import os
import sys



HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, *path):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, *path))
    m = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(m)
    return m


# the process client's helpers, with the COM client module they were loaded with
proc = load('process_client', '..', '..', 'process', 'tests', 'process_client.py')
cc = proc.cc

W, H = 100, 50


def figures(o, r, f):
    blank = os.path.join(o.tmp, 'blank.bmp')
    proc.tool(f"convert -size {W}x{H} xc:white -type TrueColor BMP3:'{blank}'", o.tmp)
    f.put('DrawPersistence', True)
    f.put('DrawMode', 13)  # copy pen
    cases = [
        ('DrawRectangle', 1, (10.0, 5.0, 30.0, 20.0), 'rectangle 10,5 39,24'),
        ('DrawRectangle', 2, (20.0, 10.0, 60.0, 40.0), 'rectangle 10,5 39,24'),
        ('DrawLine', 1, (5.0, 7.0, 60.0, 7.0), 'line 5,7 59,7'),
        ('DrawLine', 1, (2.0, 2.0, 40.0, 40.0), 'line 2,2 39,39'),
        ('DrawLine', 2, (60.0, 80.0, 60.0, 4.0), 'line 30,40 30,3'),
    ]
    for member, scale, args, draw in cases:
        for name, v in (('DstLeft', 0), ('DstTop', 0), ('DstRight', W * scale), ('DstBottom', H * scale),
                        ('SrcLeft', 0), ('SrcTop', 0), ('SrcRight', W), ('SrcBottom', H)):
            f.put(name, v)
        o.set_bmp(r, blank)
        hr, ret, _ = f.call(member, o.arg(r.d), 0, *args)
        got = o.image(r)
        want = o.oracle(blank, f"+antialias -stroke black -strokewidth 1 -fill none -draw '{draw}'")
        cc.check(hr == cc.S_OK and ret == 0 and proc.same(got, want),
                 f'{member}{args} at scale {scale} equals convert -draw {draw!r} (pRet {ret})')


def settings(f):
    # refusals raise 20013 and keep the value; measures are stored truncated
    hr = f.d.put('GradientStyle', 1016)
    cc.check(hr == cc.DISP_E_EXCEPTION, f'GradientStyle 1016 raises ({hr:#x})')
    cc.check(f.get('GradientStyle') == 0, 'GradientStyle kept')
    cc.check(f.put('GradientStyle', 15) == cc.S_OK and f.get('GradientStyle') == 15, 'GradientStyle 15 accepted')
    cc.check(f.d.put('ShapeWidth', -1.0) == cc.DISP_E_EXCEPTION, 'ShapeWidth -1 raises')
    f.put('ShapeLeft', -1.7)
    cc.check(f.get('ShapeLeft') == -1, f'ShapeLeft -1.7 reads {f.get("ShapeLeft")}')
    f.put('EnableMethodErrors', False)
    cc.check(f.d.put('ShapeWidth', -1.0) == cc.S_OK, 'ShapeWidth -1 is quiet without method errors')
    f.put('EnableMethodErrors', True)


def main():
    libpath, raster_so, fxd_so = sys.argv[1:4]
    with cc.TempRegistry('yxfxdclient') as registry:
        c = cc.Client(libpath)
        lib = c.lib
        cc.global_memory(lib)
        for so in (raster_so, fxd_so):
            cc.check(c.register(so)[1] == cc.S_OK, f'DllRegisterServer of {os.path.basename(so)}')
        text = registry.text().decode('utf-8')
        cc.check('@="YorlRasterFXD.YorlRasterFXD.121"' in text, 'the ProgID is registered with its CurVer')
        cc.check(lib.CoInitializeEx(None, 0) == cc.S_OK, 'CoInitializeEx')
        hr, rd = c.create('YorlRaster.YorlRaster')
        cc.check(hr == cc.S_OK, 'a Raster by ProgID')
        hr, fd = c.create('YorlRasterFXD.YorlRasterFXD')
        cc.check(hr == cc.S_OK, 'the draw-effect object by ProgID')
        r, f = proc.Raster(rd), proc.Raster(fd)
        r.put('ScaleMode', 3)
        o = proc.Objects(c, registry.dir)
        settings(f)
        figures(o, r, f)
        fd.release()
        rd.release()
        lib.CoFreeUnusedLibraries()
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
