#!/usr/bin/python3
"""Pixel-data fixtures and what they must decode to.

decode OUT: makes files with pydicom and dcmtk (dcmcjpeg, dcmcrle, dcmodify),
gathers pydicom's own test files, and writes OUT/manifest.txt with one line per
frame: "file frame tolerance kind expected.raw [display.pgm]". expected.raw holds
the rows the bitmap must get (no padding): 16-bit gray words (compared under
the stored bits), 8-bit gray or palette indices, or B,G,R bytes. display.pgm,
when present, is dcm2pnm's rendering of a 16-bit gray frame.

check DIR: reads DIR/list.txt ("file source.raw rows cols samples bits lossy")
written by the encoding test and prints "name ok ..." or "name FAIL ..." after
decoding each file with pydicom, and with dcmdrle / dcmdjpeg first for
compressed ones.
"""
import os
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.pixel_data_handlers.util import convert_color_space
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

T = '/usr/lib/python3/dist-packages/pydicom/data/test_files/'


def run(*a):
    subprocess.run(a, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def native(path, arr, photometric, bits_alloc, bits_stored, signed=0, frames=1, extra=None, planar=0):
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'
    ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
    ds.SOPClassUID = '1.2.840.10008.5.1.4.1.1.7'
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.Modality = 'OT'
    ds.PatientName = 'Pixel^Test'
    ds.PatientID = '42'
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    samples = 1 if arr.ndim == 2 + (frames > 1) else 3
    ds.SamplesPerPixel = samples
    if samples > 1:
        ds.PlanarConfiguration = planar
    ds.PhotometricInterpretation = photometric
    ds.Rows, ds.Columns = (arr.shape[1], arr.shape[2]) if frames > 1 else (arr.shape[0], arr.shape[1])
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.BitsAllocated = bits_alloc
    ds.BitsStored = bits_stored
    ds.HighBit = bits_stored - 1
    ds.PixelRepresentation = signed
    for k, v in (extra or {}).items():
        setattr(ds, k, v)
    a = arr
    if samples > 1 and planar:
        a = np.moveaxis(arr, -1, -3 if frames == 1 else -3).copy()
    dt = {8: np.uint8, 16: np.uint16}[bits_alloc] if not signed else {8: np.int8, 16: np.int16}[bits_alloc]
    ds.PixelData = a.astype(dt).tobytes()
    ds['PixelData'].VR = 'OB' if bits_alloc == 8 else 'OW'
    ds.save_as(path, write_like_original=False)


def make_fixtures(out):
    rng = np.random.default_rng(7)
    f = {}
    y, x = np.mgrid[0:48, 0:64]
    g8 = ((x * 4 + y * 2) % 256).astype(np.uint8)
    g8[5, 5], g8[6, 6] = 0, 255
    f['g8'] = native(f'{out}/g8.dcm', g8, 'MONOCHROME2', 8, 8)
    # an odd pixel count, its last pixel the only one at the top of the range:
    # under big endian the pad byte shares that pixel's word
    yo, xo = np.mgrid[0:61, 0:97]
    g8odd = ((xo * 3 + yo * 2) % 180 + 30).astype(np.uint8)
    g8odd[-1, -1] = 250
    native(f'{out}/g8odd.dcm', g8odd, 'MONOCHROME2', 8, 8)
    native(f'{out}/g8n.dcm', (g8 // 2 + 40).astype(np.uint8), 'MONOCHROME2', 8, 8)
    g12 = np.stack([((x * 61 + y * 37 + k * 500) % 4096) for k in range(3)]).astype(np.uint16)
    g12[:, 10:20, 10:20] = rng.integers(0, 4096, (3, 10, 10))
    native(f'{out}/g12.dcm', g12, 'MONOCHROME2', 16, 12, frames=3)
    native(f'{out}/g12one.dcm', g12[0], 'MONOCHROME2', 16, 12)
    s16 = (g12[0].astype(np.int32) - 2048).astype(np.int16)
    native(f'{out}/s16.dcm', s16, 'MONOCHROME2', 16, 16, signed=1)
    rgb = np.stack([x * 4, 255 - y * 5, (x + y) * 2], axis=-1).astype(np.uint8)
    rgb[0, 0], rgb[1, 1] = (0, 0, 0), (255, 255, 255)
    native(f'{out}/rgb.dcm', rgb, 'RGB', 8, 8)
    native(f'{out}/rgbp.dcm', rgb, 'RGB', 8, 8, planar=1)
    native(f'{out}/rgb2.dcm', np.stack([rgb, rgb[::-1].copy()]), 'RGB', 8, 8, frames=2)
    # palette colour: 8-bit indices, 256-entry 16-bit tables
    lut = (np.arange(256) * 257).astype(np.uint16)
    pal = {'RedPaletteColorLookupTableDescriptor': [256, 0, 16],
           'GreenPaletteColorLookupTableDescriptor': [256, 0, 16],
           'BluePaletteColorLookupTableDescriptor': [256, 0, 16],
           'RedPaletteColorLookupTableData': lut.tobytes(),
           'GreenPaletteColorLookupTableData': lut[::-1].copy().tobytes(),
           'BluePaletteColorLookupTableData': ((np.arange(256) * 3 % 256) * 257).astype(np.uint16).tobytes()}
    native(f'{out}/pal.dcm', g8, 'PALETTE COLOR', 8, 8, extra=pal)
    # packed 12-bit samples (Bits Allocated 12): pydicom cannot, so by hand
    v = g12[0].ravel().astype(np.uint32)
    packed = bytearray()
    for i in range(0, v.size, 2):
        a, b = int(v[i]), int(v[i + 1])
        packed += bytes([a & 255, (a >> 8) | ((b & 15) << 4), b >> 4])
    native(f'{out}/p12.dcm', g12[0], 'MONOCHROME2', 16, 12)
    d = pydicom.dcmread(f'{out}/p12.dcm')
    d.BitsAllocated = 12
    d.PixelData = bytes(packed)
    d['PixelData'].VR = 'OB'
    d.save_as(f'{out}/p12.dcm')
    # dcmtk: MONOCHROME1, window and rescale values
    run('cp', f'{out}/g12one.dcm', f'{out}/m1.dcm')
    run('dcmodify', '-nb', '-m', '(0028,0004)=MONOCHROME1', f'{out}/m1.dcm')
    run('cp', f'{out}/s16.dcm', f'{out}/win.dcm')
    run('dcmodify', '-nb', '-i', '(0028,1050)=-300', '-i', '(0028,1051)=1500', '-i', '(0028,1052)=-1024',
        '-i', '(0028,1053)=1', f'{out}/win.dcm')
    run('cp', f'{out}/m1.dcm', f'{out}/m1win.dcm')
    run('dcmodify', '-nb', '-i', '(0028,1050)=1500', '-i', '(0028,1051)=1000', f'{out}/m1win.dcm')
    # dcmtk: JPEG processes and RLE
    for src, opt in (('g12', '+e1'), ('g12', '+el'), ('g12', '+ee'), ('g12one', '+ep'), ('g8', '+eb'),
                     ('g8', '+ep'), ('rgb', '+eb'), ('rgb', '+e1'), ('rgb2', '+eb'), ('s16', '+e1')):
        run('dcmcjpeg', opt, f'{out}/{src}.dcm', f'{out}/{src}_j{opt[2:]}.dcm')
    for src in ('g12', 'g8', 'rgb', 'rgb2', 's16', 'rgbp'):
        run('dcmcrle', f'{out}/{src}.dcm', f'{out}/{src}_rle.dcm')
    # RGB components as they are (no colour transform) in every process
    for opt in ('+eb', '+ee', '+ep', '+es'):
        run('dcmcjpeg', opt, '+cr', f'{out}/rgb.dcm', f'{out}/rgb_j{opt[2:]}cr.dcm')
    run('cp', f'{out}/rgb_j1.dcm', f'{out}/rgb_j1ybr.dcm')
    run('dcmodify', '-nb', '-m', '(0028,0004)=YBR_FULL', f'{out}/rgb_j1ybr.dcm')
    # big endian from implicit VR: 8-bit pixels go out as OW words
    for src in ('g8', 'rgb', 'g8odd'):
        run('dcmconv', '+ti', f'{out}/{src}.dcm', f'{out}/{src}_i.dcm')
        run('dcmconv', '+tb', f'{out}/{src}_i.dcm', f'{out}/{src}_be.dcm')


def stored_params(d):
    ba, bs, hb = int(d.BitsAllocated), int(d.BitsStored), int(d.HighBit)
    signed = int(d.get('PixelRepresentation', 0)) == 1
    m = 255 if ba <= 8 else 65535
    offset = (1 << hb) if signed else 0
    low = hb - bs + 1
    mask = (1 << bs) - 1
    return m, offset, low, mask


def display_range(d, st, offset, mask):
    lo = d.get('SmallestImagePixelValue')
    hi = d.get('LargestImagePixelValue')
    a = min(int(lo) + offset, mask) if lo is not None else int(st.min())
    b = min(int(hi) + offset, mask) if hi is not None else int(st.max())
    return a, b


def scale8(v, low, high):
    v = v.astype(np.int64)
    out = np.where(v <= low, 0, np.where(v >= high, 255, (v * 255 - low * 255) // max(high - low, 1)))
    return out.astype(np.uint8)


def expected(d, arr, colour_from_jpeg):
    """The rows of our bitmap for one frame of pixel_array (already RGB when
    colour_from_jpeg): kind, bytes, tolerance."""
    ph = d.PhotometricInterpretation
    m, offset, low, mask = stored_params(d)
    a = arr.astype(np.int64)
    st = (((a & m) + offset) >> low) & mask
    if ph in ('MONOCHROME1', 'MONOCHROME2') and int(d.BitsAllocated) > 8:
        inv = (mask << low) if ph == 'MONOCHROME1' else 0
        return 'gray16', (((a & m) ^ offset ^ inv) & 0xFFFF).astype('<u2').tobytes()
    if ph in ('MONOCHROME1', 'MONOCHROME2'):
        lo, hi = display_range(d, st, offset, mask)
        if low == 0 and lo == 0 and hi == 255 and offset == 0 and mask == 255:
            out = (a & 255).astype(np.uint8)
        else:
            out = scale8(st, lo, hi)
        if ph == 'MONOCHROME1':
            out = out ^ 255
        return 'gray8', out.tobytes()
    if ph == 'PALETTE COLOR':
        first = int(d.RedPaletteColorLookupTableDescriptor[1])
        n = int(d.RedPaletteColorLookupTableDescriptor[0]) or 65536
        return 'index', (np.clip(st, first, first + n - 1) - first).astype(np.uint8).tobytes()
    if colour_from_jpeg or ph.startswith('YBR'):
        rgb = a.astype(np.uint8)
        return 'bgr', rgb[..., ::-1].copy().tobytes()
    lo, hi = display_range(d, st, offset, mask)
    if int(d.BitsAllocated) == 8 and low == 0 and lo == 0 and hi == 255 and offset == 0:
        out = a.astype(np.uint8)
    else:
        out = scale8(st, lo, hi)
    return 'bgr', out[..., ::-1].copy().tobytes()


def frames_of(d):
    arr = d.pixel_array
    n = int(d.get('NumberOfFrames', 1) or 1)
    spp = int(d.SamplesPerPixel)
    if n == 1:
        arr = arr[np.newaxis]
    if spp > 1 and int(d.get('PlanarConfiguration', 0)) == 1 and arr.shape[-1] != spp:
        arr = np.moveaxis(arr, 1, -1)
    return arr


def decode(out):
    make_fixtures(out)
    files = []
    for n in ('g8', 'g8n', 'g12', 'g12one', 's16', 'rgb', 'rgbp', 'rgb2', 'pal', 'm1', 'win', 'm1win',
              'g12_j1', 'g12_jl', 'g12_je', 'g12one_jp', 'g8_jb', 'g8_jp', 'rgb_jb', 'rgb_j1', 'rgb2_jb', 's16_j1',
              'g12_rle', 'g8_rle', 'rgb_rle', 'rgb2_rle', 's16_rle', 'rgbp_rle', 'rgb_jbcr', 'rgb_jecr', 'rgb_jpcr',
              'rgb_jscr', 'rgb_j1ybr', 'g8_be', 'rgb_be', 'g8odd', 'g8odd_be'):
        files.append(f'{out}/{n}.dcm')
    for n in ('MR_small', 'MR_small_RLE', 'MR_small_bigendian', 'MR_small_implicit', 'MR_small_expb', 'CT_small',
              'SC_rgb_rle', 'SC_rgb_rle_2frame', 'SC_rgb_rle_16bit', 'SC_rgb_rle_16bit_2frame', 'SC_rgb_small_odd',
              'SC_rgb_small_odd_jpeg', 'SC_rgb_jpeg_dcmtk', 'SC_rgb_dcmtk_+eb+cr', 'SC_rgb_dcmtk_+eb+cy+n1',
              'SC_rgb_dcmtk_+eb+cy+s2', 'SC_ybr_full_422_uncompressed',
              'JPEG-lossy', 'JPGExtended', 'rtdose_rle', 'emri_small_jpeg_2k_lossless', 'SC_jpeg_no_color_transform',
              'SC_jpeg_no_color_transform_2', 'SC_rgb_jpeg_app14_dcmd', 'SC_rgb_jpeg_dcmd', 'SC_rgb_jpeg_gdcm',
              'SC_rgb_jpeg_lossy_gdcm'):
        if os.path.exists(T + n + '.dcm'):
            files.append(T + n + '.dcm')
    lines = []
    for i, path in enumerate(files):
        d = pydicom.dcmread(path)
        ts = str(d.file_meta.TransferSyntaxUID)
        jpeg = ts.startswith('1.2.840.10008.1.2.4.5') or ts.startswith('1.2.840.10008.1.2.4.6') or ts.endswith('.70')
        if int(d.BitsAllocated) not in (8, 12, 16):
            continue  # refused (DICOM_ERROR_BITSPERPIXEL); the unit tests cover it
        tol = 0
        src = d
        if ts == '1.2.840.10008.1.2.2':
            # pydicom swaps the bytes of 8-bit pixels held as big-endian OW; dcmconv does not
            plain = f'{out}/plain{i}.dcm'
            run('dcmconv', '+te', path, plain)
            src = pydicom.dcmread(plain)
        if jpeg:
            plain = f'{out}/plain{i}.dcm'
            run('dcmdjpeg', path, plain)
            src = pydicom.dcmread(plain)
            lossy = ts not in ('1.2.840.10008.1.2.4.57', '1.2.840.10008.1.2.4.70')
            # lossy frames: the two decoders differ in rounding and upsampling
            # (the test bounds the mean difference by tolerance / 10)
            tol = 30 if lossy else 0
            if str(d.PhotometricInterpretation).startswith('YBR'):
                tol = max(tol, 10)  # a lossless YBR frame: the two conversions to RGB round apart
        if int(src.BitsAllocated) == 12:
            raw = np.frombuffer(src.PixelData, np.uint8)
            b = raw.reshape(-1, 3).astype(np.uint16)
            v = np.stack([b[:, 0] | ((b[:, 1] & 15) << 8), (b[:, 1] >> 4) | (b[:, 2] << 4)], 1).ravel()
            arr = v[:int(src.Rows) * int(src.Columns)].reshape(1, int(src.Rows), int(src.Columns))
            src = pydicom.dcmread(plain if jpeg else path)
            src.BitsAllocated = 16
        else:
            arr = frames_of(src)
        ph = str(src.PhotometricInterpretation)
        if ph.startswith('YBR') and not jpeg:
            arr = convert_color_space(arr, ph, 'RGB')
            tol = max(tol, 10)
        elif ph.startswith('YBR') and jpeg:
            arr = convert_color_space(arr, ph, 'RGB')
        for k in range(arr.shape[0]):
            kind, data = expected(src, arr[k], jpeg and int(src.SamplesPerPixel) == 3)
            exp = f'{out}/exp{i}_{k}.raw'
            with open(exp, 'wb') as fh:
                fh.write(data)
            disp = '-'
            if kind == 'gray16':
                disp = f'{out}/disp{i}_{k}.pgm'
                win = ['+Wi', '1'] if 'WindowCenter' in src else ['+Wm']
                if 'WindowCenter' not in src and 'SmallestImagePixelValue' in src and 'LargestImagePixelValue' in src:
                    # the engine ramps over the stored range: the same window
                    m, offset, low, mask = stored_params(src)
                    lo, hi = display_range(src, np.zeros(1, np.int64), offset, mask)
                    lo, hi = lo - offset, hi - offset
                    win = ['+Ww', str((lo + hi) / 2 + 0.5), str(hi - lo + 1)]
                run('dcmj2pnm', '+F', str(k + 1), *win, '+op', path, disp)
            lines.append(f'{path} {k} {tol} {kind} {exp} {disp}')
    with open(f'{out}/manifest.txt', 'w') as fh:
        fh.write('\n'.join(lines) + '\n')


def check(folder):
    for line in open(f'{folder}/list.txt'):
        name, raw, rows, cols, spp, bits, lossy = line.split()
        rows, cols, spp, bits, lossy = int(rows), int(cols), int(spp), int(bits), int(lossy)
        path = f'{folder}/{name}'
        dt = np.uint16 if bits == 16 else np.uint8
        want = np.frombuffer(open(f'{folder}/{raw}', 'rb').read(), dt)
        results = []
        try:
            d = pydicom.dcmread(path)
            ts = str(d.file_meta.TransferSyntaxUID)
            nframes = int(d.get('NumberOfFrames', 1) or 1)
            table = None
            if 'PixelData' in d and d['PixelData'].is_undefined_length:
                from pydicom.encaps import get_frame_offsets
                fp = pydicom.filebase.DicomBytesIO(d.PixelData)
                fp.is_little_endian = True
                _, offs = get_frame_offsets(fp)
                table = ','.join(str(o) for o in offs)
            outs = []
            if ts == '1.2.840.10008.1.2.5':
                run('dcmdrle', path, path + '.plain')
                outs.append(('dcmdrle', pydicom.dcmread(path + '.plain')))
                outs.append(('pydicom', d))
            elif ts.startswith('1.2.840.10008.1.2.4'):
                run('dcmdjpeg', path, path + '.plain')
                outs.append(('dcmdjpeg', pydicom.dcmread(path + '.plain')))
            else:
                outs.append(('pydicom', d))
            for who, x in outs:
                got = x.pixel_array.reshape(-1)
                if str(x.PhotometricInterpretation).startswith('YBR'):
                    got = convert_color_space(x.pixel_array, str(x.PhotometricInterpretation), 'RGB').reshape(-1)
                if got.size != want.size:
                    results.append(f'{who}:size {got.size}/{want.size}')
                    continue
                diff = np.abs(got.astype(np.int64) - want.astype(np.int64))
                if lossy:
                    mse = float(np.mean(diff.astype(np.float64) ** 2))
                    peak = 65535.0 if bits == 16 else 255.0
                    psnr = 99.0 if mse == 0 else 10 * np.log10(peak * peak / mse)
                    results.append(f'{who}:psnr={psnr:.1f}')
                else:
                    results.append(f'{who}:maxdiff={int(diff.max())}')
            results.append(f'frames={nframes}')
            if table is not None:
                results.append(f'table={table}')
            results.append(f'photometric={d.PhotometricInterpretation}')
            results.append(f'ts={ts}')
            ratio = d.get('LossyImageCompressionRatio')
            results.append(f"lossy={d.get('LossyImageCompression', '-')}/{d.get('LossyImageCompressionMethod', '-')}/"
                           f"{float(ratio) if ratio is not None else '-'}")
            run('dcmdump', path)
            results.append('dcmdump=ok')
        except Exception as ex:  # noqa: BLE001 - reported to the test
            results.append(f'error={type(ex).__name__}:{ex}'.replace(' ', '_'))
        print(name, ' '.join(results))


if __name__ == '__main__':
    if sys.argv[1] == 'decode':
        decode(sys.argv[2])
    else:
        check(sys.argv[2])
