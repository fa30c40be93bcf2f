// Decoding every frame of a multi-frame file: 300 frames of 512 x 512 16-bit
// samples, native and run-length (made by dcmcrle), and 100 frames of 8-bit
// baseline JPEG (made by dcmcjpeg +eb); next to dcmdrle, dcmdjpeg and
// pydicom decoding the same files as whole processes.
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
        ok = made && std::system(("dcmcrle '" + native + "' '" + rle + "'").c_str()) == 0 &&
             std::system(("dcmcjpeg +eb '" + gray8 + "' '" + jpeg + "'").c_str()) == 0;
    }
    ~Files() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    // A CT-like series: a disc of tissue with structure and noise on air.
    static bool Make(const std::string &path, int bits, int frames) {
        const int n = 512;
        YDicomDS ds;
        ds.FindSetValue(nullptr, 0x00080016, "1.2.840.10008.5.1.4.1.1.7", 25, VALUE_KIND_CHAR);
        struct_YORL_Bitmap b;
        std::memset(&b, 0, sizeof b);
        if (Y_CreateBitmap(&b, ALLOC_MAPPED, n, n, bits, bits == 16 ? ORDER_GRAY : ORDER_RGB, nullptr, 0, nullptr, 0) !=
            YX_OK)
            return false;
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        if (bits == 8) Y_PutBitmapColors(&b, 0, 256, pal);
        std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
        uint32_t s = 1;
        bool ok = true;
        for (int f = 0; f < frames && ok; ++f) {
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    const double r = std::hypot(x - 256.0, y - 256.0);
                    s = s * 1103515245u + 12345u;
                    int v = r < 200 ? 1000 + int(300 * std::sin(x / 17.0 + f / 9.0) * std::cos(y / 23.0)) + int(s >> 28) : 24;
                    if (bits == 16) {
                        row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8);
                    } else {
                        row[x] = uint8_t(v / 8);
                    }
                }
                Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
            }
            b.nLowBit = 0;
            b.nHighBit = 11;
            const uint16_t st = f == 0 ? ds.SetImage(nullptr, &b, 0, 1, bits, 0, nullptr, nullptr)
                                       : ds.InsertImage(nullptr, &b, ELEMENT_INDEX_MAX, 0, 1, bits, 0, nullptr, nullptr);
            if (st != DICOM_SUCCESS) std::fprintf(stderr, "frame %d: status %u\n", f, st);
            ok = st == DICOM_SUCCESS;
        }
        Y_FreeBitmap(&b);
        if (!ok) std::fprintf(stderr, "storing a frame failed\n");
        const uint16_t saved = ok ? ds.SaveDS(path.c_str(), DS_METAHEADER_PRESENT) : 0;
        if (saved != DICOM_SUCCESS) std::fprintf(stderr, "saving %s: %u\n", path.c_str(), saved);
        return ok && saved == DICOM_SUCCESS;
    }
};

Files &Inputs() {
    static Files f;
    return f;
}

void Ours(benchmark::State &st, const std::string Files::*which) {
    Files &f = Inputs();
    if (!f.ok) return st.SkipWithError("fixtures failed (dcmtk)");
    for (auto _ : st) {
        YDicomDS ds;
        if (ds.LoadDS((f.*which).c_str(), 0) != DICOM_SUCCESS) return st.SkipWithError("load failed");
        const uint32_t n = ds.GetCountImage(nullptr);
        for (uint32_t k = 0; k < n; ++k) {
            struct_YORL_Bitmap b;
            std::memset(&b, 0, sizeof b);
            if (ds.GetImage(nullptr, &b, k, 0, 0, nullptr, nullptr) != DICOM_SUCCESS) return st.SkipWithError("decode");
            benchmark::DoNotOptimize(b.pData);
            Y_FreeBitmap(&b);
        }
    }
}

void Peer(benchmark::State &st, const std::string &cmd) {
    if (!Inputs().ok) return st.SkipWithError("fixtures failed (dcmtk)");
    for (auto _ : st)
        if (std::system(cmd.c_str()) != 0) return st.SkipWithError(cmd.c_str());
}

std::string Pydicom(const std::string &path) {
    return "/usr/bin/python3 -c \"import pydicom; d = pydicom.dcmread('" + path +
           "'); a = d.pixel_array; print(a.shape[0])\" > /dev/null";
}

void BM_Native16_Ours(benchmark::State &st) { Ours(st, &Files::native); }
void BM_Native16_Pydicom(benchmark::State &st) { Peer(st, Pydicom(Inputs().native)); }
void BM_Rle16_Ours(benchmark::State &st) { Ours(st, &Files::rle); }
void BM_Rle16_Dcmdrle(benchmark::State &st) {
    Peer(st, "dcmdrle '" + Inputs().rle + "' '" + Inputs().dir + "/out.dcm'");
}
void BM_Rle16_Pydicom(benchmark::State &st) { Peer(st, Pydicom(Inputs().rle)); }
void BM_Jpeg8_Ours(benchmark::State &st) { Ours(st, &Files::jpeg); }
void BM_Jpeg8_Dcmdjpeg(benchmark::State &st) {
    Peer(st, "dcmdjpeg '" + Inputs().jpeg + "' '" + Inputs().dir + "/out.dcm'");
}
void BM_Jpeg8_Pydicom(benchmark::State &st) { Peer(st, Pydicom(Inputs().jpeg)); }

BENCHMARK(BM_Native16_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Native16_Pydicom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Rle16_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Rle16_Dcmdrle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Rle16_Pydicom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Jpeg8_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Jpeg8_Dcmdjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Jpeg8_Pydicom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
