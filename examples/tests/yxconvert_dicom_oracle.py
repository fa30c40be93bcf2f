#!/usr/bin/python3
"""Fixtures and checks of yxconvert's DICOM conversions, by pydicom and dcmtk.

make DIR: writes the DICOM and PNM sources into DIR.
check DIR KIND OUT SOURCE...: prints "ok", or what differs.
  pgm OUT DCM [values]   the samples of a 16-bit PGM (or a 16- or 12-bit TIFF,
                         read by ImageMagick) equal pydicom's stored values of
                         DCM (values: "stored", "rescaled", "shifted", "top12":
                         their top 12 bits)
  dcm OUT PNM BITS       a DICOM file whose Bits Stored is BITS and whose
                         pixels equal the PNM's samples (dcmdjpeg first for JPEG)
  kept OUT DCM TS        DICOM to DICOM: every element of DCM but the pixel
                         module is in OUT with its value, the pixels are
                         equal (dcmdjpeg / dcmdrle first) and the transfer
                         syntax is TS
  lossy OUT TS           lossy JPEG: the transfer syntax, Lossy Image Compression
                         "01", its ratio and method
"""
import os
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

T = '/usr/lib/python3/dist-packages/pydicom/data/test_files/'


def run(*a):
    subprocess.run(a, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def native(path, arr, photometric, bits_stored, signed=0, extra=None, bits_alloc=16):
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.4'
    ds.file_meta.MediaStorageSOPInstanceUID = generate_uid()
    ds.SOPClassUID = '1.2.840.10008.5.1.4.1.1.4'
    ds.SOPInstanceUID = ds.file_meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID, ds.SeriesInstanceUID = generate_uid(), generate_uid()
    ds.Modality, ds.PatientName, ds.PatientID = 'MR', 'Deep^Gray', '7'
    ds.is_little_endian, ds.is_implicit_VR = True, False
    frames = arr.shape[0] if arr.ndim == 3 else 1
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, photometric
    ds.Rows, ds.Columns = arr.shape[-2], arr.shape[-1]
    ds.BitsAllocated, ds.BitsStored, ds.HighBit = bits_alloc, bits_stored, bits_stored - 1
    ds.PixelRepresentation = signed
    for k, v in (extra or {}).items():
        setattr(ds, k, v)
    dt = {(16, 0): np.uint16, (16, 1): np.int16, (8, 0): np.uint8}[(bits_alloc, signed)]
    ds.PixelData = arr.astype(dt).tobytes()
    ds['PixelData'].VR = 'OW' if bits_alloc == 16 else 'OB'
    ds.save_as(path, write_like_original=False)


def pnm(path, arr, maxval):
    magic = b'P5' if arr.ndim == 2 else b'P6'
    data = arr.astype('>u2' if maxval > 255 else np.uint8).tobytes()
    with open(path, 'wb') as f:
        f.write(b'%s\n%d %d\n%d\n' % (magic, arr.shape[1], arr.shape[0], maxval) + data)


def make(d):
    y, x = np.mgrid[0:40, 0:56]
    g12 = (x * 61 + y * 37) % 4096
    g12[3, 3], g12[4, 4] = 0, 4095
    pnm(f'{d}/g12.pgm', g12, 4095)
    pnm(f'{d}/g16.pgm', (x * 1171 + y * 997) % 65536, 65535)
    pnm(f'{d}/rgb.ppm', np.stack([x * 4, 255 - y * 5, (x + y) * 2], axis=-1) % 256, 255)
    native(f'{d}/m1.dcm', g12, 'MONOCHROME1', 12)
    neg = g12.astype(np.int32) - 2048
    native(f'{d}/neg_rescale.dcm', neg, 'MONOCHROME2', 16, 1,
           {'RescaleIntercept': '2048', 'RescaleSlope': '1', 'WindowCenter': '0', 'WindowWidth': '4000'})
    native(f'{d}/neg.dcm', neg, 'MONOCHROME2', 16, 1, {'RescaleIntercept': '-1024', 'RescaleSlope': '1'})
    native(f'{d}/frames.dcm', np.stack([g12, 4095 - g12, g12 // 2]), 'MONOCHROME2', 12)
    native(f'{d}/g8n.dcm', (x * 2 + y + 40) % 200 + 20, 'MONOCHROME2', 8, bits_alloc=8)
    # a window far from the full range: its display levels are not the values
    win = g12.copy()
    win[0, :5] = [0, 1, 2048, 3823, 4095]
    native(f'{d}/win12.dcm', win, 'MONOCHROME2', 12, extra={'WindowCenter': '2000', 'WindowWidth': '3000'})
    native(f'{d}/g16n.dcm', (x * 1171 + y * 997) % 65536, 'MONOCHROME2', 16)


def read_pnm(path):
    b = open(path, 'rb').read()
    fields, i = [], 2
    while len(fields) < 3:
        while b[i:i + 1].isspace() or b[i:i + 1] == b'#':
            if b[i:i + 1] == b'#':
                i = b.index(b'\n', i)
            i += 1
        j = i
        while b[j:j + 1].isdigit():
            j += 1
        fields.append(int(b[i:j]))
        i = j
    i += 1
    w, h, maxval = fields
    ch = 1 if b[:2] == b'P5' else 3
    a = np.frombuffer(b[i:], '>u2' if maxval > 255 else np.uint8)[:w * h * ch]
    return a.reshape(h, w, ch).squeeze() if ch > 1 else a.reshape(h, w), maxval, b[:2]


def plain(path, out):
    ts = str(pydicom.dcmread(path).file_meta.TransferSyntaxUID)
    if ts.startswith('1.2.840.10008.1.2.4.'):
        run('dcmdjpeg', path, out)
        return pydicom.dcmread(out)
    if ts == '1.2.840.10008.1.2.5':
        run('dcmdrle', path, out)
        return pydicom.dcmread(out)
    return pydicom.dcmread(path)


def same(a, b):
    """Two elements hold the same value; group lengths the writer adds in items aside."""
    if a.VR != 'SQ':
        return a.value == b.value
    if len(a.value) != len(b.value):
        return False
    for x, y in zip(a.value, b.value):
        tx = [t for t in x.keys() if t.element != 0]
        ty = [t for t in y.keys() if t.element != 0]
        if tx != ty or not all(same(x[t], y[t]) for t in tx):
            return False
    return True


def check(d, kind, out, args):
    if kind == 'pgm':
        src = pydicom.dcmread(args[0])
        want = src.pixel_array.astype(np.int64)
        if len(args) > 1 and args[1] == 'rescaled':
            want = want * int(src.RescaleSlope) + int(src.RescaleIntercept)
        elif len(args) > 1 and args[1] == 'shifted':
            want = want + (1 << (int(src.BitsStored) - 1))
        elif len(args) > 1 and args[1] == 'top12':
            want = want >> 4
        bits = 16
        if out.endswith('.tif'):
            bits = int(subprocess.run(['identify', '-format', '%z', out], check=True, capture_output=True).stdout)
            run('convert', out, '-depth', '16', f'{out}.pgm')
            out = f'{out}.pgm'
        got, maxval, magic = read_pnm(out)
        if magic != b'P5' or maxval != 65535:
            return f'{magic} maxval {maxval}, not a 16-bit PGM'
        if bits == 12:
            # ImageMagick widens 12-bit samples by 65535 / 4095
            got = (got.astype(np.int64) * 4095 + 32767) // 65535
        diff = np.abs(got.astype(np.int64) - want)
        return 'ok' if diff.max() == 0 else f'differs by up to {diff.max()} ({got.min()}..{got.max()})'
    if kind == 'dcm':
        x = plain(out, out + '.plain')
        want, _, _ = read_pnm(args[0])
        if int(x.BitsStored) != int(args[1]):
            return f'Bits Stored {x.BitsStored}'
        got = x.pixel_array.astype(np.int64)
        tol = int(args[2]) if len(args) > 2 else 0
        diff = np.abs(got - want.astype(np.int64))
        return 'ok' if diff.max() <= tol else f'differs by up to {diff.max()}'
    if kind == 'kept':
        src, dst = pydicom.dcmread(args[0]), pydicom.dcmread(out)
        if str(dst.file_meta.TransferSyntaxUID) != args[1]:
            return f'transfer syntax {dst.file_meta.TransferSyntaxUID}'
        pixel = {0x00280002, 0x00280004, 0x00280006, 0x00280008, 0x00280010, 0x00280011, 0x00280100,
                 0x00280101, 0x00280102, 0x00280103, 0x00280106, 0x00280107, 0x7FE00010, 0xFFFCFFFC,
                 0x00282110, 0x00282112, 0x00282114}
        for e in src:
            if e.tag in pixel:
                continue
            if e.tag not in dst:
                return f'{e.tag} {e.keyword} lost'
            if not same(dst[e.tag], e):
                return f'{e.tag} {e.keyword} changed'
        a = plain(args[0], out + '.src').pixel_array
        b = plain(out, out + '.plain').pixel_array
        if a.shape != b.shape:
            return f'shape {b.shape} vs {a.shape}'
        tol = int(args[2]) if len(args) > 2 else 0
        diff = np.abs(a.astype(np.int64) - b.astype(np.int64)).max()
        return 'ok' if diff <= tol else f'pixels differ by up to {diff}'
    if kind == 'lossy':
        x = pydicom.dcmread(out)
        if str(x.file_meta.TransferSyntaxUID) != args[0]:
            return f'transfer syntax {x.file_meta.TransferSyntaxUID}'
        if x.get('LossyImageCompression') != '01':
            return 'no Lossy Image Compression 01'
        method = x.get('LossyImageCompressionMethod')
        methods = list(method) if isinstance(method, pydicom.multival.MultiValue) else [method]
        ratios = x.get('LossyImageCompressionRatio')
        ratios = list(ratios) if isinstance(ratios, pydicom.multival.MultiValue) else [ratios]
        if methods[-1] != 'ISO_10918_1' or ratios[-1] is None or float(ratios[-1]) <= 0:
            return f'method {method} ratio {ratios}'
        if len(args) > 1 and len(methods) != int(args[1]):
            return f'{len(methods)} lossy steps named'
        run('dcmdump', '-q', out)
        return 'ok'
    return 'unknown check ' + kind


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    else:
        try:
            print(check(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]))
        except Exception as ex:  # noqa: BLE001 - reported to the test
            print(f'error {type(ex).__name__}: {ex}')
