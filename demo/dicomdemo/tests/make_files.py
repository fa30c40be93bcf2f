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


def image(frames, name):
    ds = base("1.2.840.10008.5.1.4.1.1.7")
    ds.PatientName = "Frames^%d" % frames
    ds.Modality = "OT"
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.Rows = 48
    ds.Columns = 64
    ds.BitsAllocated = 8
    ds.BitsStored = 8
    ds.HighBit = 7
    ds.PixelRepresentation = 0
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
