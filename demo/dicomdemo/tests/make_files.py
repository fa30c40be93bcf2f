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
