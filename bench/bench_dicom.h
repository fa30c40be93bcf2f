// Benchmark inputs shared by the DICOM benchmarks.
#pragma once

#include <cstdio>
#include <string>

// A CT-like series of 512 x 512 frames made by pydicom: a disc of tissue with
// structure and noise on air; 8 or 16 bits allocated, `stored` of them used.
inline bool MakeDicomSeries(const std::string &path, int bits, int stored, int frames) {
    // Inside the disc the values run from 700 to 1315, and the air is 24. That needs 11 bits, so
    // with 16 bits allocated, stored must be at least 11. For 8 bits everything is divided by 8,
    // giving 87 to 164 and 3, which fits a byte. The noise generator has a fixed seed, so the
    // pixels are the same in each run, while the UIDs are new.
    const std::string py =
        "import numpy as np, pydicom\n"
        "from pydicom.dataset import Dataset, FileMetaDataset\n"
        "from pydicom.uid import ExplicitVRLittleEndian, generate_uid\n"
        "n, f, bits = 512, " + std::to_string(frames) + ", " + std::to_string(bits) + "\n"
        "y, x = np.mgrid[0:n, 0:n]\n"
        "r = np.hypot(x - 256.0, y - 256.0)\n"
        "rng = np.random.default_rng(1)\n"
        "a = np.empty((f, n, n), np.uint16)\n"
        "for k in range(f):\n"
        "    v = 1000 + 300 * np.sin(x / 17.0 + k / 9.0) * np.cos(y / 23.0) + rng.integers(0, 16, (n, n))\n"
        "    a[k] = np.where(r < 200, v, 24)\n"
        "if bits == 8: a = (a // 8).astype(np.uint8)\n"
        "ds = Dataset(); ds.file_meta = FileMetaDataset()\n"
        "ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
        "ds.file_meta.MediaStorageSOPClassUID = ds.SOPClassUID = '1.2.840.10008.5.1.4.1.1.7'\n"
        "ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID = generate_uid()\n"
        "ds.is_little_endian = True; ds.is_implicit_VR = False\n"
        "ds.SamplesPerPixel = 1; ds.PhotometricInterpretation = 'MONOCHROME2'\n"
        "ds.Rows = ds.Columns = n; ds.NumberOfFrames = f\n"
        "ds.BitsAllocated = bits; ds.BitsStored = " + std::to_string(stored) + "; ds.HighBit = ds.BitsStored - 1\n"
        "ds.PixelRepresentation = 0; ds.PixelData = a.tobytes()\n"
        "ds['PixelData'].VR = 'OW' if bits == 16 else 'OB'\n"
        "ds.save_as('" + path + "', write_like_original=False)\n";
    // The lone dash makes Python read its program from standard input, which is the pipe written
    // below, so no script file is needed.
    FILE *p = popen("/usr/bin/python3 -", "w");
    if (!p) return false;
    std::fwrite(py.data(), 1, py.size(), p);
    // Closing the pipe ends the program text, and pclose then waits for the interpreter to finish.
    // Zero means the script ran to its end, so a missing pydicom or a failed save comes back as
    // false, and on true the file is ready to read.
    return pclose(p) == 0;
}

// 400 items of 4 elements under one sequence, with the header: 2,000
// elements and more, made by pydicom. The sequence is named by its keyword.
inline bool MakeDicomElements(const std::string &path, const std::string &sequence = "ContentSequence") {
    // Item 3, for example, holds 'C3', 'meaning 3', the two frame numbers 3 and 4, and the
    // thickness '3.5'. The sequence name is pasted in as an attribute of the data set, and pydicom
    // turns an attribute into an element when its name is a DICOM keyword.
    const std::string py =
        "import pydicom\n"
        "from pydicom.dataset import Dataset, FileMetaDataset\n"
        "from pydicom.sequence import Sequence\n"
        "from pydicom.uid import ExplicitVRLittleEndian, generate_uid\n"
        "ds = Dataset(); ds.file_meta = FileMetaDataset()\n"
        "ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
        "ds.file_meta.MediaStorageSOPClassUID = ds.SOPClassUID = '1.2.840.10008.5.1.4.1.1.7'\n"
        "ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID = generate_uid()\n"
        "ds.is_little_endian = True; ds.is_implicit_VR = False\n"
        "ds.PatientName = 'Bench^Mark'; ds.PatientID = '2000'; ds.Modality = 'OT'\n"
        "items = []\n"
        "for i in range(400):\n"
        "    it = Dataset(); it.CodeValue = 'C%d' % i; it.CodeMeaning = 'meaning %d' % i\n"
        "    it.ReferencedFrameNumber = [i, i + 1]; it.SliceThickness = '%d.5' % i\n"
        "    items.append(it)\n"
        "ds." + sequence + " = Sequence(items)\n"
        "ds.save_as('" + path + "', write_like_original=False)\n";
    FILE *p = popen("/usr/bin/python3 -", "w");
    if (!p) return false;
    std::fwrite(py.data(), 1, py.size(), p);
    // As above, the result is known once the interpreter has exited, and false covers any error
    // raised in the script.
    return pclose(p) == 0;
}
