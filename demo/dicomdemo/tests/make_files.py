# Files for the demo's tests, made by pydicom: argv[1] is the folder.
import sys
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

out = sys.argv[1]


def base(cls):
    ds = Dataset()
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = cls
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta = meta
    ds.SOPClassUID = cls
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    return ds


# many items in one sequence, each with one element
ds = base("1.2.840.10008.5.1.4.1.1.7")
ds.PatientName = "Many^Items"
items = []
for i in range(20000):
    it = Dataset()
    it.ReferencedSOPInstanceUID = "1.2.3.%d" % i
    items.append(it)
ds.ReferencedImageSequence = Sequence(items)
ds.save_as(out + "/many.dcm", write_like_original=False)

# a small nested tree with a private tag and a tag of no name
ds = base("1.2.840.10008.5.1.4.1.1.7")
ds.PatientName = "Nested^Tree"
ds.PatientID = "42"
ds.StudyDate = "20240102"
inner = Dataset()
inner.CodeValue = "A1"
inner.CodingSchemeDesignator = "DCM"
item = Dataset()
item.ReferencedSOPInstanceUID = "1.2.3"
item.PurposeOfReferenceCodeSequence = Sequence([inner])
ds.ReferencedImageSequence = Sequence([item, Dataset()])
ds.add_new(0x00291010, "OB", b"\x01\x02\x03\x04")
ds.Modality = "OT"
ds.save_as(out + "/nested.dcm", write_like_original=False)

# no class: no modules
ds = Dataset()
meta = FileMetaDataset()
meta.MediaStorageSOPClassUID = "1.2.3.4.5"
meta.MediaStorageSOPInstanceUID = generate_uid()
meta.TransferSyntaxUID = ExplicitVRLittleEndian
ds.file_meta = meta
ds.PatientName = "No^Modules"
ds.PatientID = "7"
ds.save_as(out + "/nomodules.dcm", write_like_original=False)


def grey(ds, rows, columns, bits):
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = rows
    ds.Columns = columns
    ds.BitsAllocated = bits
    ds.BitsStored = bits
    ds.HighBit = bits - 1
    ds.PixelRepresentation = 0


def image(frames, name):
    ds = base("1.2.840.10008.5.1.4.1.1.7")
    ds.PatientName = "Frames^%d" % frames
    ds.Modality = "OT"
    grey(ds, 48, 64, 8)
    if frames > 1:
        ds.NumberOfFrames = frames
    data = bytearray()
    for f in range(frames):
        frame = bytearray((x * 4 + y * 2 + f * 20) & 0xFF for y in range(48) for x in range(64))
        # each frame spans the whole range: 0 and 255 both appear
        frame[0], frame[-1] = 0, 255
        data += frame
    ds.PixelData = bytes(data)
    ds.save_as(out + "/" + name, write_like_original=False)


image(1, "gray8.dcm")
image(10, "frames10.dcm")

# one frame of 1024 x 1024, larger than the value panel, every 8 x 8 block
# a level of its own
ds = base("1.2.840.10008.5.1.4.1.1.7")
ds.PatientName = "Large^Frame"
ds.Modality = "OT"
grey(ds, 1024, 1024, 8)
row = lambda y: bytes((((x >> 3) * 7 + (y >> 3) * 13) & 0xFF) for x in range(1024))
ds.PixelData = b"".join(row(y) for y in range(1024))
ds.save_as(out + "/large1024.dcm", write_like_original=False)

# a 16-bit CT slice
ds = base("1.2.840.10008.5.1.4.1.1.2")
ds.PatientName = "CT^Slice"
ds.Modality = "CT"
grey(ds, 64, 64, 16)
ds.RescaleIntercept = "-1024"
ds.RescaleSlope = "1"
ds.PixelData = b"".join(((((x - 32) ** 2 + (y - 32) ** 2) * 3 + 200) & 0xFFFF).to_bytes(2, "little")
                        for y in range(64) for x in range(64))
ds.save_as(out + "/ct16.dcm", write_like_original=False)

# a colour picture through img2dcm
import subprocess
with open(out + "/colour.ppm", "wb") as f:
    f.write(b"P6 40 30 255\n" + bytes(((x * 6) & 0xFF, (y * 8) & 0xFF, ((x + y) * 3) & 0xFF)[c]
                                      for y in range(30) for x in range(40) for c in range(3)))
subprocess.run("ppmtobmp %s/colour.ppm > %s/colour.bmp 2>/dev/null" % (out, out), shell=True, check=True)
subprocess.run(["img2dcm", "-q", "-i", "BMP", out + "/colour.bmp", out + "/colour.dcm"], check=True)

# planted faults for the conformance test: a wrong VR, too few values, a tag of
# no name, and one element with two findings at once
with open(out + "/faults.dump", "w") as f:
    f.write("""(0002,0001) OB 00\\01
(0002,0002) UI =SecondaryCaptureImageStorage
(0002,0003) UI [1.2.3.4.5.6]
(0002,0010) UI =LittleEndianExplicit
(0008,0008) CS [ORIGINAL]
(0008,0016) UI =SecondaryCaptureImageStorage
(0008,0018) UI [1.2.3.4.5.6]
(0009,1001) LO [two findings at once]
(0010,0010) PN [Faulty^Set]
(0010,0020) SH [42]
(0019,1001) UN 01\\02
""")
subprocess.run(["dump2dcm", "-q", out + "/faults.dump", out + "/faults.dcm"], check=True)

# the same data written by dcmtk with other valid choices: implicit VR, big
# endian, group lengths; sequences and items of undefined length
for opts, name in ((["+ti"], "gray8_implicit"), (["+tb"], "gray8_big"), (["+g"], "gray8_glen")):
    subprocess.run(["dcmconv", "-q"] + opts + [out + "/gray8.dcm", out + "/" + name + ".dcm"], check=True)
subprocess.run(["dcmconv", "-q", "-e", out + "/nested.dcm", out + "/nested_ul.dcm"], check=True)
