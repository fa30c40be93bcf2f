// DICOM saves of a 150 MB multi-frame file (1,200 frames of 256 x 256 16-bit
// pixels, explicit VR little endian, made with pydicom and numpy), in one run:
//  - explicit VR little endian -> big endian: the engine (load + save, as a
//    converter does) next to `dcmconv +tb`;
//  - the same byte order (load + save) next to memcpy of the same number of
//    bytes, which bounds any copy.
// Files live in tmpfs; rows report wall time, cpu_ms (this process for the
// engine, the child for dcmconv) and bytes per second of the file.
#include "dicom_classes.h"

#include <benchmark/benchmark.h>

#include "bench_files.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

const std::string &Dir() {
    static const std::string d = BenchTmpfsDir("dicom_save");
    return d;
}

const char kMake[] = R"PY(
import sys
sys.path.insert(0, '/usr/lib/python3/dist-packages')
import numpy as np
from pydicom.dataset import FileDataset, FileMetaDataset
from pydicom.uid import generate_uid, ExplicitVRLittleEndian
meta = FileMetaDataset()
meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7.3'
meta.MediaStorageSOPInstanceUID = generate_uid()
meta.TransferSyntaxUID = ExplicitVRLittleEndian
ds = FileDataset(None, {}, file_meta=meta, preamble=b'\0' * 128)
ds.SOPClassUID = meta.MediaStorageSOPClassUID
ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
ds.PatientName = 'Bench^Frames'
ds.PatientID = 'F1200'
ds.Modality = 'OT'
ds.Rows = ds.Columns = 256
ds.BitsAllocated = 16; ds.BitsStored = 16; ds.HighBit = 15; ds.PixelRepresentation = 0
ds.SamplesPerPixel = 1; ds.PhotometricInterpretation = 'MONOCHROME2'
ds.NumberOfFrames = 1200
ds.PixelData = (np.arange(1200 * 256 * 256, dtype=np.uint32) * 2654435761 >> 16).astype(np.uint16).tobytes()
ds.is_little_endian = True; ds.is_implicit_VR = False
ds.save_as(sys.argv[1], write_like_original=False)
)PY";

std::string Source() { return Dir() + "/frames.dcm"; }

bool Prepare() {
    static const bool ok = [] {
        if (BenchRun("test -s '" + Source() + "'")) return true;
        const std::string script = Dir() + "/make.py";
        FILE *f = std::fopen(script.c_str(), "w");
        if (!f) return false;
        std::fputs(kMake, f);
        std::fclose(f);
        return BenchRun("/usr/bin/python3 '" + script + "' '" + Source() + "'");
    }();
    return ok;
}

int64_t SourceSize() {
    struct stat st{};
    return stat(Source().c_str(), &st) == 0 ? st.st_size : 0;
}

void Engine(benchmark::State &state, uint16_t flags) {
    if (!Prepare()) return state.SkipWithError("prepare (python3-pydicom, numpy)");
    const std::string out = Dir() + "/engine_out.dcm";
    const double cpu0 = BenchCpuMs(RUSAGE_SELF);
    for (auto _ : state) {
        YDicomDS ds;
        if (ds.LoadDS(Source().c_str(), 0) != DICOM_SUCCESS) return state.SkipWithError("load");
        if (ds.SaveDS(out.c_str(), flags) != DICOM_SUCCESS) return state.SkipWithError("save");
    }
    state.counters["cpu_ms"] = (BenchCpuMs(RUSAGE_SELF) - cpu0) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * SourceSize());
    std::remove(out.c_str());
}

void BM_Engine_LittleToBig(benchmark::State &s) {
    Engine(s, DS_METAHEADER_PRESENT | DS_BIG_ENDIAN | DS_EXPLICIT_VR);
}

void BM_Dcmconv_LittleToBig(benchmark::State &state) {
    if (!Prepare()) return state.SkipWithError("prepare");
    const std::string out = Dir() + "/dcmconv_out.dcm";
    const std::string cmd = "dcmconv +tb '" + Source() + "' '" + out + "'";
    const double cpu0 = BenchCpuMs(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (!BenchRun(cmd)) state.SkipWithError("dcmconv");
    state.counters["cpu_ms"] = (BenchCpuMs(RUSAGE_CHILDREN) - cpu0) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * SourceSize());
    std::remove(out.c_str());
}

void BM_Engine_SameOrder(benchmark::State &s) {
    Engine(s, DS_METAHEADER_PRESENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR);
}

void BM_Memcpy_SameBytes(benchmark::State &state) {
    if (!Prepare()) return state.SkipWithError("prepare");
    const size_t n = static_cast<size_t>(SourceSize());
    std::unique_ptr<char[]> a(new char[n]), b(new char[n]);
    std::memset(a.get(), 1, n);
    std::memset(b.get(), 2, n);
    for (auto _ : state) {
        std::memcpy(b.get(), a.get(), n);
        benchmark::DoNotOptimize(b.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n));
}

BENCHMARK(BM_Engine_LittleToBig)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Dcmconv_LittleToBig)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Engine_SameOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Memcpy_SameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
