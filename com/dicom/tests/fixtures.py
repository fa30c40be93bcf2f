#!/usr/bin/python3
"""Fixtures of the DICOM control's tests, made in the test run.

fixtures.py OUT writes into OUT:
  native16.dcm   three 16 x 12 16-bit frames and the value elements, by pydicom;
                 values then set by dcmodify
  frameK.raw     pydicom's pixel_array of frame K (little-endian words)
  rle.dcm        native16.dcm through dcmcrle
  jpegll.dcm     native16.dcm through dcmcjpeg +e1 (lossless, first order)
  values.txt     pydicom's values of some elements as text, "hex text"
  walk.txt       the tags pydicom's depth-first walk gives (meta first; an item
                 as FFFEE000), one hex tag a line
  faulty.dcm     a data set with two elements beyond their multiplicity
  names.txt      200 tags of the dictionary with pydicom's names, "hex name"

  implicit.dcm, big.dcm
                 native16.dcm through dcmconv +ti and +tb
  dump.dcm       nested sequences by dump2dcm, its walk in dumpwalk.txt
  gray.pgm       a 40 x 30 8-bit picture; bmp.dcm and jpeg.dcm made of it by
                 img2dcm (netpbm's ppmtobmp, cjpeg), jpeg.pgm dcmj2pnm's view

check FILE TAG VALUE: exits 0 when pydicom reads the element TAG (hex) of
FILE as VALUE (its text form, values joined with backslashes; numbers of
DS and IS by value).
frame FILE K OUT: pydicom's pixel_array of frame K of FILE into OUT.
"""
import os
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.datadict import DicomDictionary
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SC = '1.2.840.10008.5.1.4.1.1.7'


def run(*a):
    subprocess.run(a, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def base(path, frames, extra=True):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = SC
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.SOPClassUID = SC
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.Modality = 'OT'
    ds.PatientName = 'Doe^Jane'
    ds.PatientID = '117'
    if extra:
        inner = Dataset()
        inner.CodeValue = 'A1'
        inner.CodeMeaning = 'inner'
        item1 = Dataset()
        item1.CodeValue = 'I1'
        item1.ConceptNameCodeSequence = Sequence([inner])
        item2 = Dataset()
        item2.CodeValue = 'I2'
        ds.ContentSequence = Sequence([item1, item2])
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = 'MONOCHROME2'
    ds.Rows = 12
    ds.Columns = 16
    ds.BitsAllocated = 16
    ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 0
    ds.NumberOfFrames = len(frames)
    ds.PixelData = b''.join(f.astype('<u2').tobytes() for f in frames)
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(path, write_like_original=False)


def walk(ds, out):
    for el in ds:
        if el.tag.element == 0:
            continue  # group lengths are made when a file is written
        out.append(f'{int(el.tag):08X}')
        if el.VR == 'SQ':
            for item in el.value:
                out.append('FFFEE000')
                walk(item, out)


def make(out):
    rng = np.random.default_rng(117)
    frames = [rng.integers(0, 65536, size=(12, 16), dtype=np.uint32).astype(np.uint16) for _ in range(3)]
    frames[0][0, 0] = 0xF0F0
    native = os.path.join(out, 'native16.dcm')
    base(native, frames)
    # values as a person would set them with dcmtk
    run('dcmodify', '-nb', '-i', '(0018,0050)=1.5\\2.5\\3', '-i', '(0020,0013)=', '-i', '(0010,1010)=012Y',
        '-i', '(0008,0020)=20261219', '-i', '(0008,0030)=223015.25', '-i', '(0008,002A)=20261219223015.5+0100',
        '-i', '(0008,0090)=Smith^John', native)
    ds = pydicom.dcmread(native)
    with open(os.path.join(out, 'values.txt'), 'w') as f:
        # texts kept as texts (dates, times and ages the engine writes in a reading form of its own)
        for tag in (0x00100010, 0x00080090, 0x00180050, 0x00100020, 0x00080060, 0x00080016, 0x00280004):
            v = ds[tag].value
            text = '\\'.join(str(x) for x in v) if isinstance(v, pydicom.multival.MultiValue) else str(v)
            f.write(f'{tag:08X} {text}\n')
    for k, f in enumerate(ds.pixel_array):
        f.astype('<u2').tofile(os.path.join(out, f'frame{k}.raw'))
    tags = []
    walk(ds.file_meta, tags)
    walk(ds, tags)
    with open(os.path.join(out, 'walk.txt'), 'w') as f:
        f.write('\n'.join(tags) + '\n')
    run('dcmcrle', native, os.path.join(out, 'rle.dcm'))
    run('dcmcjpeg', '+e1', native, os.path.join(out, 'jpegll.dcm'))
    # two elements of multiplicity 1 holding two values
    faulty = os.path.join(out, 'faulty.dcm')
    base(faulty, frames[:1], extra=False)
    run('dcmodify', '-nb', '-i', '(0010,0040)=M\\F', '-i', '(0020,0010)=A\\B', faulty)
    run('dcmconv', '+ti', native, os.path.join(out, 'implicit.dcm'))
    run('dcmconv', '+tb', native, os.path.join(out, 'big.dcm'))
    dump = os.path.join(out, 'dump.txt')
    with open(dump, 'w') as f:
        f.write("""(0002,0010) UI =LittleEndianExplicit
(0008,0016) UI =SecondaryCaptureImageStorage
(0008,0018) UI [1.2.3.117]
(0010,0010) PN [Nested^Three]
(0040,a730) SQ (Sequence with undefined length)
  (fffe,e000) na (Item with undefined length)
    (0008,0100) SH [L1]
    (0040,a730) SQ (Sequence with undefined length)
      (fffe,e000) na (Item with undefined length)
        (0008,0100) SH [L2]
        (0040,a730) SQ (Sequence with undefined length)
          (fffe,e000) na (Item with undefined length)
            (0008,0100) SH [L3]
          (fffe,e00d) na (ItemDelimitationItem)
        (fffe,e0dd) na (SequenceDelimitationItem)
      (fffe,e00d) na (ItemDelimitationItem)
    (fffe,e0dd) na (SequenceDelimitationItem)
  (fffe,e00d) na (ItemDelimitationItem)
  (fffe,e000) na (Item with undefined length)
    (0008,0100) SH [M1]
  (fffe,e00d) na (ItemDelimitationItem)
(fffe,e0dd) na (SequenceDelimitationItem)
(0020,0010) SH [after]
""")
    run('dump2dcm', '+te', dump, os.path.join(out, 'dump.dcm'))
    nested = pydicom.dcmread(os.path.join(out, 'dump.dcm'))
    tags = []
    walk(nested.file_meta, tags)
    walk(nested, tags)
    with open(os.path.join(out, 'dumpwalk.txt'), 'w') as f:
        f.write('\n'.join(tags) + '\n')
    gray = (np.add.outer(np.arange(30) * 7, np.arange(40) * 5) % 256).astype(np.uint8)
    pgm = os.path.join(out, 'gray.pgm')
    with open(pgm, 'wb') as f:
        f.write(b'P5 40 30 255\n' + gray.tobytes())
    with open(os.path.join(out, 'gray.bmp'), 'wb') as f:
        f.write(subprocess.run(['ppmtobmp', pgm], check=True, capture_output=True).stdout)
    with open(os.path.join(out, 'gray.jpg'), 'wb') as f:
        f.write(subprocess.run(['cjpeg', '-grayscale', '-quality', '90', pgm], check=True,
                               capture_output=True).stdout)
    run('img2dcm', '-i', 'BMP', os.path.join(out, 'gray.bmp'), os.path.join(out, 'bmp.dcm'))
    run('img2dcm', '-i', 'JPEG', os.path.join(out, 'gray.jpg'), os.path.join(out, 'jpeg.dcm'))
    run('dcmj2pnm', '+op', os.path.join(out, 'jpeg.dcm'), os.path.join(out, 'jpeg.pgm'))
    names = []
    for tag in sorted(DicomDictionary):
        if tag >> 16 in (0, 2) or tag & 0xFFFF == 0 or 'Retired' in DicomDictionary[tag][4]:
            continue
        names.append(f'{tag:08X} {DicomDictionary[tag][2]}')
    step = max(1, len(names) // 200)
    with open(os.path.join(out, 'names.txt'), 'w') as f:
        f.write('\n'.join(names[::step][:200]) + '\n')


def check(path, tag, value):
    ds = pydicom.dcmread(path)
    el = ds[int(tag, 16)]
    v = el.value
    text = '\\'.join(str(x) for x in v) if isinstance(v, (list, pydicom.multival.MultiValue)) else str(v)
    if el.VR in ('DS', 'IS'):
        same = [float(x) for x in text.split('\\')] == [float(x) for x in value.split('\\')]
    else:
        same = text == value
    if not same:
        sys.stderr.write(f'{tag}: pydicom reads {text!r}, not {value!r}\n')
        return 1
    return 0


def frame(path, k, out):
    a = pydicom.dcmread(path).pixel_array
    if a.ndim == 3 and int(pydicom.dcmread(path).get('NumberOfFrames', 1)) > 1:
        a = a[int(k)]
    a.astype('<u2' if a.dtype.itemsize == 2 else 'u1').tofile(out)
    return 0


if __name__ == '__main__':
    if sys.argv[1] == 'check':
        sys.exit(check(*sys.argv[2:5]))
    if sys.argv[1] == 'frame':
        sys.exit(frame(*sys.argv[2:5]))
    make(sys.argv[1])
