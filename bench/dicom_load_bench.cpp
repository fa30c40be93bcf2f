// DICOM data sets: load, a full walk and the text of every value under 256
// bytes, next to dcmdump -M (output discarded) and pydicom (dcmread, a walk
// and str() of the same values) in the same run, on
//  (a) an enhanced multi-frame file made with pydicom and numpy: 1,000 frames
//      of 64 x 64 16-bit pixels, a per-frame functional-group item for each
//      frame (frame content, plane position and orientation, pixel measures,
//      frame VOI LUT), and
//  (b) a folder of 2,000 files: pydicom's CT_small with new UIDs.
// The peers run as one process for the whole input, as a user would run
// them; rows report wall time and cpu_ms (this process for the engine, the
// child processes for the peers).
#include "dicom_classes.h"

#include <benchmark/benchmark.h>

#include "bench_files.h"

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The path is made once, on the first call, and kept for the whole process, so the generator, the
// lists, the engine and the peers all work in the same folder.
const std::string &Dir() {
    static const std::string d = BenchTmpfsDir("dicom_load");
    return d;
}

// Takes the target folder as its one argument and writes the small files first, enhanced.dcm last.
// Each per-frame item holds four sequences of one item each, so 1,000 frames give 5,000 nested
// items to parse. A frame has 64 x 64 = 4,096 samples and the ramp is taken modulo 4,096, so each
// frame runs from 0 to 4095 and fits the 12 stored bits. In the folder, the file meta UID is set
// along with the SOP Instance UID because the two must agree in a valid file.
const char kMake[] = R"PY(
import os, sys
sys.path.insert(0, '/usr/lib/python3/dist-packages')
import numpy as np, pydicom
from pydicom.dataset import Dataset, FileDataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import generate_uid, ExplicitVRLittleEndian
d = sys.argv[1]
os.makedirs(d + '/folder', exist_ok=True)
src = pydicom.dcmread(os.path.join(os.path.dirname(pydicom.__file__), 'data/test_files/CT_small.dcm'))
for i in range(2000):
    src.SOPInstanceUID = generate_uid()
    src.file_meta.MediaStorageSOPInstanceUID = src.SOPInstanceUID
    src.SeriesInstanceUID = generate_uid()
    src.InstanceNumber = i + 1
    src.save_as('%s/folder/ct%04d.dcm' % (d, i))
meta = FileMetaDataset()
meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.4.1'
meta.MediaStorageSOPInstanceUID = generate_uid()
meta.TransferSyntaxUID = ExplicitVRLittleEndian
ds = FileDataset(None, {}, file_meta=meta, preamble=b'\0' * 128)
ds.SOPClassUID = meta.MediaStorageSOPClassUID
ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
ds.PatientName = 'Bench^Enhanced'
ds.PatientID = 'E1000'
ds.StudyDate = '20240101'
ds.ContentTime = '120000.000'
ds.Modality = 'MR'
ds.Rows = ds.Columns = 64
ds.BitsAllocated = 16; ds.BitsStored = 12; ds.HighBit = 11; ds.PixelRepresentation = 0
ds.SamplesPerPixel = 1; ds.PhotometricInterpretation = 'MONOCHROME2'
ds.NumberOfFrames = 1000
shared = Dataset()
m = Dataset(); m.PixelSpacing = [0.5, 0.5]; m.SliceThickness = 1.0
shared.PixelMeasuresSequence = Sequence([m])
ds.SharedFunctionalGroupsSequence = Sequence([shared])
frames = []
for i in range(1000):
    g = Dataset()
    fc = Dataset(); fc.FrameAcquisitionNumber = i; fc.DimensionIndexValues = [1, i + 1]
    fc.FrameAcquisitionDateTime = '20240101120000.%06d' % i; fc.StackID = '1'; fc.InStackPositionNumber = i + 1
    g.FrameContentSequence = Sequence([fc])
    pp = Dataset(); pp.ImagePositionPatient = [-100.0, -100.0, i * 1.25]
    g.PlanePositionSequence = Sequence([pp])
    po = Dataset(); po.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    g.PlaneOrientationSequence = Sequence([po])
    voi = Dataset(); voi.WindowCenter = 2048; voi.WindowWidth = 4096
    g.FrameVOILUTSequence = Sequence([voi])
    frames.append(g)
ds.PerFrameFunctionalGroupsSequence = Sequence(frames)
ds.PixelData = (np.arange(1000 * 64 * 64, dtype=np.uint16) % 4096).tobytes()
ds.is_little_endian = True; ds.is_implicit_VR = False
ds.save_as(d + '/enhanced.dcm', write_like_original=False)
)PY";

// Reads the list file named by its argument and handles every path in one interpreter, so Python's
// start and the import are paid once per run and not once per data set. Sequences are walked item
// by item by recursion; str() makes pydicom produce the text, which is then dropped.
const char kPydicomWalk[] = R"PY(
import sys
sys.path.insert(0, '/usr/lib/python3/dist-packages')
import pydicom
def walk(ds):
    for e in ds:
        if e.VR == 'SQ':
            for item in e.value:
                walk(item)
        elif e.VR not in ('OB', 'OW', 'UN') or len(e.value or b'') < 256:
            str(e.value)
for p in open(sys.argv[1]).read().split():
    walk(pydicom.dcmread(p))
)PY";

// Makes the input files at most once per process; later calls return the stored result, a failure
// included. Every row calls this before its clock or CPU reading starts, so making the files is
// not measured.
bool Prepare() {
    static const bool ok = [] {
        const std::string d = Dir();
        // ct1999.dcm is the last of the 2,000 folder files and enhanced.dcm is written after all
        // of them, so finding both non-empty stands for a finished earlier run and the slow
        // generation is skipped.
        if (BenchRun("test -s '" + d + "/enhanced.dcm' && test -s '" + d + "/folder/ct1999.dcm'")) return true;
        FILE *f = std::fopen((d + "/make.py").c_str(), "w");
        if (!f) return false;
        std::fputs(kMake, f);
        // Closing flushes the script to disk; Python, started on the next line, would otherwise
        // read an incomplete file.
        std::fclose(f);
        return BenchRun("/usr/bin/python3 '" + d + "/make.py' '" + d + "'");
    }();
    return ok;
}

// Gives the paths of one input: a single path for the enhanced file, or the folder's entries. An
// unreadable folder gives an empty list.
std::vector<std::string> Files(bool folder) {
    std::vector<std::string> v;
    if (!folder) return {Dir() + "/enhanced.dcm"};
    DIR *dir = opendir((Dir() + "/folder").c_str());
    if (!dir) return v;
    while (dirent *e = readdir(dir))
        if (e->d_name[0] != '.') v.push_back(Dir() + "/folder/" + e->d_name);
    closedir(dir);
    // readdir returns names in no fixed order. The numbers are padded to four digits, so a plain
    // text sort is also the numeric one: ct0002 comes before ct0010.
    std::sort(v.begin(), v.end());
    return v;
}

// Writes one path per line, anew on each call, and returns the list's name. Both readers split at
// white space, xargs as well as the Python script, so the paths must contain none.
std::string ListFile(bool folder) {
    const std::string path = Dir() + (folder ? "/folder.txt" : "/enhanced.txt");
    FILE *f = std::fopen(path.c_str(), "w");
    if (f) {
        for (const std::string &p : Files(folder)) std::fprintf(f, "%s\n", p.c_str());
        std::fclose(f);
    }
    return path;
}

// Loads each file into a fresh data set, so building and destroying it is part of the measured
// time, then visits the elements and converts the short values to text. The file list is read
// before the loop and is not timed.
void Engine(benchmark::State &state, bool folder) {
    if (!Prepare()) return state.SkipWithError("prepare (python3-pydicom, numpy)");
    const std::vector<std::string> files = Files(folder);
    std::vector<char> text(1024);
    int64_t elements = 0;
    const double cpu0 = BenchCpuMs(RUSAGE_SELF);
    for (auto _ : state) {
        for (const std::string &p : files) {
            YDicomDS ds;
            if (ds.LoadDS(p.c_str(), 0) != DICOM_SUCCESS) return state.SkipWithError("load");
            for (DICOMELEMENT *e = ds.GetFirstElement(nullptr, 0, 1); e; e = ds.GetNextElement(e, 0, 1)) {
                ++elements;
                if (e->nLength >= 256) continue;
                // Two calls per value: with a null buffer the call gives the size needed, and the
                // second one fills the buffer. The buffer only ever grows and is shared by all
                // values, so allocation soon stops playing a part; a size of 0 means there is
                // nothing to fetch.
                uint32_t n = ds.GetConvertValue(e, nullptr);
                if (n > text.size()) text.resize(n);
                if (n) ds.GetConvertValue(e, text.data());
                benchmark::DoNotOptimize(text.data());
            }
        }
    }
    // Both totals run over all iterations and are divided by their number: 15,000 elements seen in
    // 3 iterations are reported as 5,000, the count for one pass over the input.
    state.counters["cpu_ms"] = (BenchCpuMs(RUSAGE_SELF) - cpu0) / static_cast<double>(state.iterations());
    state.counters["elements"] = static_cast<double>(elements) / static_cast<double>(state.iterations());
}

void Dcmdump(benchmark::State &state, bool folder) {
    if (!Prepare()) return state.SkipWithError("prepare");
    // The paths go in through standard input, and the list is written while this string is built,
    // before the CPU reading and the timed loop.
    const std::string cmd = "xargs dcmdump -q -M < '" + ListFile(folder) + "' > /dev/null";
    // RUSAGE_CHILDREN adds up every child waited for so far, the generator and earlier peers too.
    // Only the difference from this starting value belongs to this row.
    const double cpu0 = BenchCpuMs(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (!BenchRun(cmd)) state.SkipWithError("dcmdump");
    state.counters["cpu_ms"] = (BenchCpuMs(RUSAGE_CHILDREN) - cpu0) / static_cast<double>(state.iterations());
}

void Pydicom(benchmark::State &state, bool folder) {
    if (!Prepare()) return state.SkipWithError("prepare");
    const std::string script = Dir() + "/walk.py";
    if (FILE *f = std::fopen(script.c_str(), "w")) {
        std::fputs(kPydicomWalk, f);
        std::fclose(f);
    }
    const std::string cmd = "/usr/bin/python3 '" + script + "' '" + ListFile(folder) + "'";
    const double cpu0 = BenchCpuMs(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (!BenchRun(cmd)) state.SkipWithError("pydicom");
    state.counters["cpu_ms"] = (BenchCpuMs(RUSAGE_CHILDREN) - cpu0) / static_cast<double>(state.iterations());
}

// BENCHMARK registers functions that take just the state, so these wrappers fix the input: false
// is the one enhanced file, true the folder. Their names become the row labels.
void BM_Engine_Enhanced1000Frames(benchmark::State &s) { Engine(s, false); }
void BM_Dcmdump_Enhanced1000Frames(benchmark::State &s) { Dcmdump(s, false); }
void BM_Pydicom_Enhanced1000Frames(benchmark::State &s) { Pydicom(s, false); }
void BM_Engine_Folder2000(benchmark::State &s) { Engine(s, true); }
void BM_Dcmdump_Folder2000(benchmark::State &s) { Dcmdump(s, true); }
void BM_Pydicom_Folder2000(benchmark::State &s) { Pydicom(s, true); }

// Wall time is needed for the peers, whose work happens in child processes that this process's own
// CPU clock does not count; the engine uses it too so the rows compare. The pydicom rows run
// exactly 2 iterations, while the others let the library choose.
BENCHMARK(BM_Engine_Enhanced1000Frames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dcmdump_Enhanced1000Frames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pydicom_Enhanced1000Frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Engine_Folder2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dcmdump_Folder2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pydicom_Folder2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
