// Decoding every frame of a multi-frame file: 300 frames of 512 x 512 16-bit
// samples, native and run-length (made by dcmcrle), and 100 frames of 8-bit
// baseline JPEG (made by dcmcjpeg +eb); next to dcmdrle, dcmdjpeg and
// pydicom decoding the same files as whole processes; and 300 frames
// appended one by one, to show the value file stays in proportion.
#include "bench_dicom.h"
#include "dicom_classes.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns a scratch folder with the four input files. The constructor makes the native series first
// and derives the compressed ones from them; ok becomes true only when every step has worked, and
// users must check it before touching the files.
struct Files {
    std::string dir, native, rle, gray8, jpeg;
    bool ok = false;
    Files() {
        char t[] = "/tmp/yxdicbenchXXXXXX";
        if (!mkdtemp(t)) return;
        dir = t;
        native = dir + "/native16.dcm";
        rle = dir + "/rle16.dcm";
        gray8 = dir + "/native8.dcm";
        jpeg = dir + "/jpeg8.dcm";
        const bool made = Make(native, 16, 300) && Make(gray8, 8, 100);
        if (!made) std::fprintf(stderr, "making the native series failed\n");
        // The && order matters: the converters run only if their native sources exist, and a
        // non-zero exit of either leaves ok false.
        ok = made && std::system(("dcmcrle '" + native + "' '" + rle + "'").c_str()) == 0 &&
             std::system(("dcmcjpeg +eb '" + gray8 + "' '" + jpeg + "'").c_str()) == 0;
    }
    ~Files() {
        // An empty dir means mkdtemp failed and nothing was created, so there is nothing to
        // remove.
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    static bool Make(const std::string &path, int bits, int frames) {
        return MakeDicomSeries(path, bits, bits == 16 ? 12 : 8, frames);
    }
};

// Built on the first call and shared by all rows, then destroyed at normal process exit, which
// removes the folder.
Files &Inputs() {
    static Files f;
    return f;
}

// The member pointer lets a wrapper name its file before the fixtures exist; it is resolved
// against the shared object here. Each iteration loads the file again and decodes all its frames
// one after another.
void Ours(benchmark::State &st, const std::string Files::*which) {
    Files &f = Inputs();
    if (!f.ok) return st.SkipWithError("fixtures failed (dcmtk)");
    for (auto _ : st) {
        YDicomDS ds;
        if (ds.LoadDS((f.*which).c_str(), 0) != DICOM_SUCCESS) return st.SkipWithError("load failed");
        const uint32_t n = ds.GetCountImage(nullptr);
        for (uint32_t k = 0; k < n; ++k) {
            struct_YORL_Bitmap b;
            // The descriptor starts zeroed for each frame and its pixels are freed before the next
            // one, so at most one decoded frame is held here: 512 KB for 16-bit samples, against
            // 150 MB for all 300.
            std::memset(&b, 0, sizeof b);
            if (ds.GetImage(nullptr, &b, k, 0, 0, nullptr, nullptr) != DICOM_SUCCESS) return st.SkipWithError("decode");
            benchmark::DoNotOptimize(b.pData);
            Y_FreeBitmap(&b);
        }
    }
}

// Times a complete shell command, process start and file reading included. A non-zero exit ends
// the row with the command itself as the message.
void Peer(benchmark::State &st, const std::string &cmd) {
    if (!Inputs().ok) return st.SkipWithError("fixtures failed (dcmtk)");
    for (auto _ : st)
        if (std::system(cmd.c_str()) != 0) return st.SkipWithError(cmd.c_str());
}

// pixel_array decodes all frames in one go, and shape[0] is the frame count. The path sits in
// single quotes inside a double-quoted shell argument, so it must contain neither kind of quote.
std::string Pydicom(const std::string &path) {
    return "/usr/bin/python3 -c \"import pydicom; d = pydicom.dcmread('" + path +
           "'); a = d.pixel_array; print(a.shape[0])\" > /dev/null";
}

// 300 frames of 512 x 512 16-bit samples appended one by one to a new data
// set (each append also rewrites Number of Frames), then saved.
void BM_Append16_Ours(benchmark::State &st) {
    struct_YORL_Bitmap b;
    std::memset(&b, 0, sizeof b);
    if (Y_CreateBitmap(&b, ALLOC_MAPPED, 512, 512, 16, ORDER_GRAY, nullptr, 0, nullptr, 0) != YX_OK)
        return st.SkipWithError("bitmap");
    std::vector<uint8_t> row(b.nBytesPerLine);
    for (int y = 0; y < 512; ++y) {
        // Even bytes are the low half of a sample, odd bytes the high half, limited to 4 bits so
        // that values stay within 12 bits. In row 100, bytes 2 and 3 are 114 (0x72) and 3, which
        // makes sample 1 equal 0x0372, or 882.
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i % 2 ? (y >> 5) & 0x0F : i * 7 + y);
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    // Bits 0 to 11 match the 12-bit pattern written above.
    b.nLowBit = 0;
    b.nHighBit = 11;
    char t[] = "/tmp/yxdicappendXXXXXX";
    // Only the unique name is wanted, so the descriptor is closed at once; every iteration saves
    // over this same file.
    const int fd = mkstemp(t);
    if (fd >= 0) close(fd);
    double valueFile = 0;
    for (auto _ : st) {
        YDicomDS ds;
        for (uint32_t k = 0; k < 300; ++k)
            if (ds.InsertImage(nullptr, &b, k, 0, 1, 16, 0, nullptr, nullptr) != DICOM_SUCCESS) {
                st.SkipWithError(("append failed at frame " + std::to_string(k)).c_str());
                break;
            }
        // Must be read while the data set still exists. The raw pixels are 300 x 512 x 512 x 2
        // bytes = 150 MB, the figure to compare the counter with; the last iteration's value is
        // the one reported.
        valueFile = ds.GetValueFile()->GetSize() / 1048576.0;
        if (ds.SaveDS(t, DS_METAHEADER_PRESENT) != DICOM_SUCCESS) st.SkipWithError("save failed");
    }
    st.counters["value_file_MB"] = valueFile;
    unlink(t);
    Y_FreeBitmap(&b);
}

void BM_Native16_Ours(benchmark::State &st) { Ours(st, &Files::native); }
// Building the command calls Inputs(), so the fixtures are made before Peer starts timing.
void BM_Native16_Pydicom(benchmark::State &st) { Peer(st, Pydicom(Inputs().native)); }
void BM_Rle16_Ours(benchmark::State &st) { Ours(st, &Files::rle); }
void BM_Rle16_Dcmdrle(benchmark::State &st) {
    // The decoded copy goes into the scratch folder, is overwritten on each run and disappears
    // with the folder.
    Peer(st, "dcmdrle '" + Inputs().rle + "' '" + Inputs().dir + "/out.dcm'");
}
void BM_Rle16_Pydicom(benchmark::State &st) { Peer(st, Pydicom(Inputs().rle)); }
void BM_Jpeg8_Ours(benchmark::State &st) { Ours(st, &Files::jpeg); }
void BM_Jpeg8_Dcmdjpeg(benchmark::State &st) {
    Peer(st, "dcmdjpeg '" + Inputs().jpeg + "' '" + Inputs().dir + "/out.dcm'");
}
void BM_Jpeg8_Pydicom(benchmark::State &st) { Peer(st, Pydicom(Inputs().jpeg)); }

BENCHMARK(BM_Append16_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Native16_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Native16_Pydicom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Rle16_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Rle16_Dcmdrle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Rle16_Pydicom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Jpeg8_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Jpeg8_Dcmdjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Jpeg8_Pydicom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
