// yxconvert's DICOM side, over the DICOM engine's C interface: the stored
// values of deep gray pages, DICOM to DICOM conversions that keep the data
// set, and why a DICOM file does not convert. Included by yxconvert.cpp only.
#pragma once

#include <yx/yxdic.h>
#include <yx/yxfile.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ydcm {

constexpr uint32_t kTransferSyntax = 0x00020010, kPixelData = 0x7FE00010, kPhotometric = 0x00280004;
constexpr uint32_t kPixelRepresentation = 0x00280103, kSmallest = 0x00280106, kLargest = 0x00280107;
constexpr uint32_t kRescaleIntercept = 0x00281052, kRescaleSlope = 0x00281053;
constexpr uint32_t kLossy = 0x00282110, kLossyRatio = 0x00282112, kLossyMethod = 0x00282114;

inline bool IsDicomFormat(int f) {
    return f == FILE_DICOM_GRAY || f == FILE_DICOM_COLOR || (f >= FILE_DICOM_RLE_GRAY && f <= FILE_DICOM_JPEG_COLOR);
}
inline bool IsDicomGray(int f) { return f == FILE_DICOM_GRAY || f == FILE_DICOM_RLE_GRAY || f == FILE_DICOM_JPEG_GRAY; }
// The colour format of the same compression.
inline int ColourOf(int f) {
    return f == FILE_DICOM_GRAY ? FILE_DICOM_COLOR : IsDicomGray(f) ? f + 1 : f;
}

// A data set of the engine, freed at the end of its scope.
struct DataSet {
    HDICOMDS h = Y_DicomCreateDS(nullptr);
    DataSet() = default;
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;
    ~DataSet() {
        if (h) Y_DicomFreeDS(h);
    }
};

// Loads a named file, or bytes (standard input) through a temporary file;
// the values are copied into the data set, so the source may go.
inline bool Load(DataSet &ds, const std::string &name, const std::vector<uint8_t> &bytes, bool memory) {
    if (!ds.h) return false;
    if (!memory) return Y_DicomLoadDS(ds.h, name.c_str(), DS_LOAD_CLOSE) == DICOM_SUCCESS;
    const char *base = std::getenv("TMPDIR");
    std::string path = std::string(base && *base ? base : "/tmp") + "/yxconvert_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    ok = ok && Y_DicomLoadDS(ds.h, path.c_str(), DS_LOAD_CLOSE) == DICOM_SUCCESS;
    unlink(path.c_str());
    return ok;
}

inline DICOMELEMENT *Top(HDICOMDS h, uint32_t tag) { return Y_DicomFindFirstElement(h, nullptr, tag, 1); }

inline std::string Text(HDICOMDS h, uint32_t tag) {
    DICOMELEMENT *e = Top(h, tag);
    if (!e || e->nLength == 0 || e->nLength == 0xFFFFFFFFu) return {};
    std::string s(e->nLength, '\0');
    if (!Y_DicomGetBinaryValue(h, e, s.data(), e->nLength)) return {};
    s.resize(std::strlen(s.c_str()));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline bool Number(HDICOMDS h, uint32_t tag, double &v) {
    const std::string t = Text(h, tag);
    if (t.empty()) return false;
    char *end = nullptr;
    v = std::strtod(t.c_str(), &end);
    return end != t.c_str() && std::isfinite(v);
}

// Replaces a top-level value by its text (the engine pads it).
inline void SetText(HDICOMDS h, uint32_t tag, uint16_t vr, const std::string &t) {
    DICOMELEMENT *e = Top(h, tag);
    if (!e) e = Y_DicomInsertElement(h, nullptr, 0, tag, vr, 0, 0xFFFFFFFFu);
    if (e) Y_DicomSetBinaryValue(h, e, t.data(), static_cast<uint32_t>(t.size()));
}

inline void Delete(HDICOMDS h, uint32_t tag) {
    if (DICOMELEMENT *e = Top(h, tag)) Y_DicomDeleteElement(h, e);
}

// ---- deep gray pages -------------------------------------------------------------------------

// How a page's stored values sit in the 16-bit words the engine decodes
// them to: the raw sample, with its sign bit flipped for signed pixels and
// every stored bit flipped for MONOCHROME1.
struct Deep {
    bool isSigned = false, monochrome1 = false, rescale = false;
    uint32_t bitsStored = 16, highBit = 15;
    double slope = 1, intercept = 0;
    uint16_t Flips() const {
        const uint32_t low = highBit + 1 - bitsStored, mask = (bitsStored >= 16 ? 0xFFFFu : (1u << bitsStored) - 1);
        return static_cast<uint16_t>((isSigned ? 1u << highBit : 0u) ^ (monochrome1 ? mask << low : 0u));
    }
};

inline bool Describe(HDICOMDS h, int page, Deep &d) {
    DICOMIMAGE info{};
    if (Y_DicomGetInfoImage(h, nullptr, &info, static_cast<uint32_t>(page > 0 ? page - 1 : 0)) != DICOM_SUCCESS)
        return false;
    if (info.BitsStored == 0 || info.BitsStored > 16 || info.HighBit >= 16 || info.HighBit + 1 < info.BitsStored)
        return false;
    d.isSigned = info.PixelRepresentation == 1;
    d.monochrome1 = info.Photometric == 0;
    d.bitsStored = info.BitsStored;
    d.highBit = info.HighBit;
    d.rescale = Number(h, kRescaleSlope, d.slope) && Number(h, kRescaleIntercept, d.intercept) && d.slope != 0;
    return true;
}

inline void DropWindow(struct_YORL_Bitmap &b) {
    if (b.pLUT) Y_OsFree(b.pLUT);
    b.pLUT = nullptr;
    b.nLUTLength = 0;
    b.uFlags &= ~BITMAP_USELUT;
}

// Puts the stored values of a decoded deep gray page into its words, for an
// output of unsigned 16-bit (or 12-bit) samples. Signed values below 0 do not
// fit: the modality rescale is taken when it brings them into 0..65535, else
// they are shifted by half their range. Answers which values the words now hold.
inline std::string ToStoredValues(struct_YORL_Bitmap &b, const Deep &d, int nOutBits = 16) {
    const uint16_t flips = d.Flips();
    const uint32_t low = d.highBit + 1 - d.bitsStored;
    const uint32_t mask = d.bitsStored >= 16 ? 0xFFFFu : (1u << d.bitsStored) - 1;
    const uint32_t line = static_cast<uint32_t>(b.nBytesPerLine);
    std::vector<uint8_t> row(line);
    std::vector<int32_t> values(static_cast<size_t>(b.nWidth) * static_cast<size_t>(b.nHeight));
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    size_t k = 0;
    for (int y = 0; y < b.nHeight; ++y) {
        Y_GetBitmapRow(&b, row.data(), y, line);
        for (int x = 0; x < b.nWidth; ++x, ++k) {
            const uint32_t raw = static_cast<uint16_t>((row[2 * x] | row[2 * x + 1] << 8) ^ flips);
            int32_t v = static_cast<int32_t>((raw >> low) & mask);
            if (d.isSigned && d.bitsStored < 32 && (v >> (d.bitsStored - 1)) & 1) v -= static_cast<int32_t>(mask) + 1;
            values[k] = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    std::string said = "the stored values";
    int32_t shift = 0;
    bool rescaled = false;
    if (lo < 0 && d.rescale) {
        const double a = lo * d.slope + d.intercept, c = hi * d.slope + d.intercept;
        rescaled = std::min(a, c) >= 0 && std::max(a, c) <= 65535;
    }
    if (rescaled) {
        char t[128];
        std::snprintf(t, sizeof t, "the rescaled values (stored x %g + %g; the stored values are negative)", d.slope,
                      d.intercept);
        said = t;
    } else if (lo < 0) {
        shift = static_cast<int32_t>(mask / 2 + 1);
        said = "the stored values + " + std::to_string(shift) + " (they are signed, the output holds none below 0)";
    }
    int32_t outLo = INT32_MAX, outHi = 0;
    k = 0;
    for (int y = 0; y < b.nHeight; ++y) {
        for (int x = 0; x < b.nWidth; ++x, ++k) {
            int32_t v = rescaled ? static_cast<int32_t>(std::lround(values[k] * d.slope + d.intercept)) : values[k] + shift;
            v = std::clamp(v, 0, 65535);
            outLo = std::min(outLo, v);
            outHi = std::max(outHi, v);
            row[2 * x] = static_cast<uint8_t>(v);
            row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
        Y_PutBitmapRow(&b, row.data(), y, line);
    }
    DropWindow(b);
    // unsigned words of their full 16 bits: no output rescales them
    b.nLowBit = b.nDataLowBit = 0;
    b.nHighBit = b.nDataHighBit = 15;
    b.nMinVal = outLo;
    b.nMaxVal = outHi;
    if (nOutBits == 12) {
        // a 12-bit output takes the low 12 bits as they are when the values fit
        if (outHi <= 4095) b.nHighBit = b.nDataHighBit = 11;
        else said += ", reduced to their top 12 bits";
    }
    return said;
}

// A PGM of a maxval between 255 and 65535 loads scaled to 16 bits: its own
// values again, and their depth, for a DICOM file to keep.
inline void UnscalePgm(struct_YORL_Bitmap &b, const std::vector<uint8_t> &head) {
    if (head.size() < 3 || head[0] != 'P' || (head[1] != '5' && head[1] != '2')) return;
    size_t i = 2;
    long fields[3] = {0, 0, 0};
    for (int f = 0; f < 3; ++f) {
        while (i < head.size() && (std::isspace(head[i]) || head[i] == '#')) {
            if (head[i] == '#')
                while (i < head.size() && head[i] != '\n') ++i;
            else
                ++i;
        }
        while (i < head.size() && std::isdigit(head[i])) fields[f] = fields[f] * 10 + (head[i++] - '0');
    }
    const long maxval = fields[2];
    if (maxval <= 255 || maxval >= 65535 || b.nBitsPerPixel != 16) return;
    const uint32_t line = static_cast<uint32_t>(b.nBytesPerLine);
    std::vector<uint8_t> row(line);
    for (int y = 0; y < b.nHeight; ++y) {
        Y_GetBitmapRow(&b, row.data(), y, line);
        for (int x = 0; x < b.nWidth; ++x) {
            const uint32_t w = row[2 * x] | row[2 * x + 1] << 8;
            const uint32_t v = static_cast<uint32_t>((uint64_t(w) * static_cast<uint64_t>(maxval) + 32767) / 65535);
            row[2 * x] = static_cast<uint8_t>(v);
            row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
        Y_PutBitmapRow(&b, row.data(), y, line);
    }
    int bits = 1;
    while ((1L << bits) <= maxval) ++bits;
    DropWindow(b);
    b.nLowBit = b.nDataLowBit = 0;
    b.nHighBit = b.nDataHighBit = bits - 1;
    b.nMinVal = 0;
    b.nMaxVal = static_cast<int32_t>(maxval);
}

// ---- DICOM to DICOM --------------------------------------------------------------------------

// The elements a conversion writes anew: the image pixel module, the frame
// count and the pixel data (and the transfer syntax, set apart).
constexpr uint32_t kPixelModule[] = {0x00280002, 0x00280004, 0x00280006, 0x00280008, 0x00280010, 0x00280011,
                                     0x00280100, 0x00280101, 0x00280102, 0x00280103, 0x00280106, 0x00280107,
                                     0x00281101, 0x00281102, 0x00281103, 0x00281199, 0x00281201, 0x00281202,
                                     0x00281203, 0x00281221, 0x00281222, 0x00281223, kPixelData};
// What the values mean; written anew only when the values change.
constexpr uint32_t kValueMeaning[] = {0x00281050, 0x00281051, 0x00281052, 0x00281053, 0x00281054, 0x00281055,
                                      0x00283000, 0x00283010};

struct Frames {
    int compression = 0;  // DICOM_IMAGE_COMPRESSION_
    int bits = 0;         // bits per pixel asked for (0: the source's)
    int quality = 0;
};

// Takes every frame from first to last (1-based) of src into a fresh data
// set: the words of deep gray and 8-bit samples as stored. `kept` says
// whether the stored values (and so what gives them meaning) are the same.
inline uint16_t EncodeFrames(HDICOMDS src, HDICOMDS pix, int first, int last, const Frames &f, bool &kept) {
    DICOMIMAGE info{};
    if (Y_DicomGetInfoImage(src, nullptr, &info, static_cast<uint32_t>(first - 1)) != DICOM_SUCCESS)
        return DICOM_ERROR_IMAGE;
    Deep d;
    const bool deep = info.Gray && info.BitsPerPixel == 16 && Describe(src, first, d);
    // 8-bit unsigned samples come out as they are only over the full range
    const bool bytes = info.BitsAllocated == 8 && info.BitsStored == 8 && info.HighBit == 7 &&
                       info.PixelRepresentation == 0 && (info.Gray || info.Photometric == 3);
    std::string smallest, largest;
    if (bytes) {
        smallest = Text(src, kSmallest), largest = Text(src, kLargest);
        const uint16_t zero = 0, full = 255;
        SetText(src, kSmallest, VR_US, std::string(reinterpret_cast<const char *>(&zero), 2));
        SetText(src, kLargest, VR_US, std::string(reinterpret_cast<const char *>(&full), 2));
    }
    kept = (deep && f.bits != 8) || (bytes && (f.bits == 0 || f.bits == static_cast<int>(info.BitsPerPixel)));
    uint16_t status = DICOM_SUCCESS;
    for (int page = first; page <= last && status == DICOM_SUCCESS; ++page) {
        struct_YORL_Bitmap b;
        std::memset(&b, 0, sizeof b);
        status = Y_DicomGetImage(src, nullptr, &b, static_cast<uint32_t>(page - 1), 0, 0, nullptr, nullptr);
        if (status != DICOM_SUCCESS) break;
        const bool gray = b.nBitsPerPixel == 16 || (b.nBitsPerPixel == 8 && Y_IsGrayScaleBitmap(&b) != GRAY_NO);
        if (deep && b.nBitsPerPixel == 16) {
            const uint16_t flips = d.Flips();
            const uint32_t line = static_cast<uint32_t>(b.nBytesPerLine);
            std::vector<uint8_t> row(line);
            for (int y = 0; y < b.nHeight; ++y) {
                Y_GetBitmapRow(&b, row.data(), y, line);
                for (int x = 0; x < b.nWidth; ++x) {
                    row[2 * x] ^= static_cast<uint8_t>(flips);
                    row[2 * x + 1] ^= static_cast<uint8_t>(flips >> 8);
                }
                Y_PutBitmapRow(&b, row.data(), y, line);
            }
            DropWindow(b);
            b.nLowBit = b.nDataLowBit = static_cast<int32_t>(d.highBit + 1 - d.bitsStored);
            b.nHighBit = b.nDataHighBit = static_cast<int32_t>(d.highBit);
            b.nMinVal = b.nMaxVal = 0;
        } else if (bytes && info.Photometric == 0 && b.nBitsPerPixel == 8) {
            // MONOCHROME1 bytes came inverted
            const uint32_t line = static_cast<uint32_t>(b.nBytesPerLine);
            std::vector<uint8_t> row(line);
            for (int y = 0; y < b.nHeight; ++y) {
                Y_GetBitmapRow(&b, row.data(), y, line);
                for (auto &v : row) v = static_cast<uint8_t>(v ^ 255);
                Y_PutBitmapRow(&b, row.data(), y, line);
            }
        }
        const uint16_t photometric = gray ? 1 : b.nBitsPerPixel == 8 && f.compression < 2 ? 2 : 3;
        status = page == first ? Y_DicomSetImage(pix, nullptr, &b, static_cast<uint16_t>(f.compression), photometric,
                                                 f.bits, f.quality, nullptr, nullptr)
                               : Y_DicomInsertImage(pix, nullptr, &b, 0xFFFFFFFFu, static_cast<uint16_t>(f.compression),
                                                    photometric, f.bits, f.quality, nullptr, nullptr);
        Y_FreeBitmap(&b);
    }
    if (bytes) {
        if (smallest.empty()) Delete(src, kSmallest);
        else SetText(src, kSmallest, VR_US, smallest);
        if (largest.empty()) Delete(src, kLargest);
        else SetText(src, kLargest, VR_US, largest);
    }
    return status;
}

// The source's data set with the new frames: its pixel module, pixel data
// and transfer syntax replaced, every other element kept. Lossy frames add
// their ratio and method to the source's lossy history.
inline void Merge(HDICOMDS src, HDICOMDS pix, bool kept) {
    const bool lossy = Text(pix, kLossy) == "01";
    const bool wasLossy = Text(src, kLossy) == "01";
    const std::string ratio = Text(src, kLossyRatio), method = Text(src, kLossyMethod);
    const std::string photometric = Text(src, kPhotometric);
    const bool frameCount = Top(src, 0x00280008) != nullptr;
    const bool keepGray = kept && (photometric == "MONOCHROME1" || photometric == "MONOCHROME2");
    std::vector<uint32_t> take(std::begin(kPixelModule), std::end(kPixelModule));
    take.push_back(kTransferSyntax);
    if (keepGray) // the stored values keep their sign, display range and polarity
        take.erase(std::remove_if(take.begin(), take.end(),
                                  [](uint32_t t) { return t == kPixelRepresentation || t == kSmallest || t == kLargest ||
                                                          t == kPhotometric; }),
                   take.end());
    if (!kept) take.insert(take.end(), std::begin(kValueMeaning), std::end(kValueMeaning));
    if (lossy) take.insert(take.end(), {kLossy, kLossyRatio, kLossyMethod});
    for (uint32_t t : take) Delete(src, t);
    if (!kept)
        for (uint32_t t : {0x00281052u, 0x00281053u, 0x00281054u}) Delete(src, t);
    // the new data set keeps only what it gives
    std::vector<DICOMELEMENT *> drop;
    for (DICOMELEMENT *e = Y_DicomGetFirstElement(pix, nullptr, 1, 1); e; e = Y_DicomGetNextElement(pix, e, 1, 1))
        if (std::find(take.begin(), take.end(), e->nTag) == take.end()) drop.push_back(e);
    for (DICOMELEMENT *e : drop) Y_DicomDeleteElement(pix, e);
    Y_DicomCopyDS(src, nullptr, pix, nullptr);
    if (lossy && wasLossy) { // the earlier steps first
        if (!ratio.empty()) SetText(src, kLossyRatio, VR_DS, ratio + "\\" + Text(src, kLossyRatio));
        if (!method.empty()) SetText(src, kLossyMethod, VR_CS, method + "\\" + Text(src, kLossyMethod));
    }
    // one frame where the source named no count: none named
    if (!frameCount && Text(src, 0x00280008) == "1") Delete(src, 0x00280008);
    // a bare data set gains the meta information a file carries
    if (Text(src, 0x00020002).empty()) SetText(src, 0x00020002, VR_UI, Text(src, 0x00080016));
    if (Text(src, 0x00020003).empty()) SetText(src, 0x00020003, VR_UI, Text(src, 0x00080018));
}

// Saves through a temporary file beside the target that takes its name once
// it is whole.
inline uint16_t SaveReplacing(HDICOMDS h, const std::string &out) {
    const size_t slash = out.rfind('/');
    std::string tmp = (slash == std::string::npos ? std::string() : out.substr(0, slash + 1)) + ".yxconvert_XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return DICOM_ERROR_OPEN;
    close(fd);
    uint16_t r = Y_DicomSaveDS(h, tmp.c_str(), DS_METAHEADER_PRESENT | DS_GROUP_LENGTHS | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR);
    if (r == DICOM_SUCCESS && std::rename(tmp.c_str(), out.c_str()) != 0) r = DICOM_ERROR_WRITE;
    if (r != DICOM_SUCCESS) unlink(tmp.c_str());
    return r;
}

// ---- why a DICOM file does not convert -------------------------------------------------------

inline bool LooksDicom(const std::vector<uint8_t> &head) {
    return (head.size() >= 132 && std::memcmp(head.data() + 128, "DICM", 4) == 0) ||
           (head.size() >= 4 && std::memcmp(head.data(), "DICM", 4) == 0);
}

// The transfer syntax named in a file's meta information, read from its head.
inline std::string SyntaxOf(const std::vector<uint8_t> &head) {
    const std::string s(head.begin(), head.end());
    const size_t at = s.find(std::string("\x02\x00\x10\x00UI", 6));
    if (at == std::string::npos || at + 8 > s.size()) return {};
    const size_t n = static_cast<uint8_t>(s[at + 6]) | static_cast<uint8_t>(s[at + 7]) << 8;
    std::string uid = s.substr(at + 8, std::min(n, s.size() - at - 8));
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' ')) uid.pop_back();
    return uid;
}

inline std::string CodingOf(const std::string &ts) {
    static const struct {
        const char *uid, *name;
    } kCodings[] = {
        {"1.2.840.10008.1.2.4.80", "JPEG-LS"}, {"1.2.840.10008.1.2.4.81", "JPEG-LS"},
        {"1.2.840.10008.1.2.4.90", "JPEG 2000"}, {"1.2.840.10008.1.2.4.91", "JPEG 2000"},
        {"1.2.840.10008.1.2.4.92", "JPEG 2000"}, {"1.2.840.10008.1.2.4.93", "JPEG 2000"},
        {"1.2.840.10008.1.2.4.201", "HTJ2K"}, {"1.2.840.10008.1.2.4.202", "HTJ2K"},
        {"1.2.840.10008.1.2.4.203", "HTJ2K"}, {"1.2.840.10008.1.2.4.100", "MPEG-2"},
        {"1.2.840.10008.1.2.4.101", "MPEG-2"}, {"1.2.840.10008.1.2.4.102", "MPEG-4"},
        {"1.2.840.10008.1.2.4.103", "MPEG-4"}, {"1.2.840.10008.1.2.4.104", "MPEG-4"},
        {"1.2.840.10008.1.2.4.105", "MPEG-4"}, {"1.2.840.10008.1.2.4.106", "MPEG-4"},
        {"1.2.840.10008.1.2.4.107", "HEVC"}, {"1.2.840.10008.1.2.4.108", "HEVC"},
    };
    for (const auto &c : kCodings)
        if (ts == c.uid) return c.name;
    return {};
}

// Transfer syntaxes whose frames the engine decodes.
inline bool Decoded(const std::string &ts) {
    static const std::string jpeg = "1.2.840.10008.1.2.4.";
    if (ts == "1.2.840.10008.1.2" || ts == "1.2.840.10008.1.2.1" || ts == "1.2.840.10008.1.2.2" ||
        ts == "1.2.840.10008.1.2.5" || ts == "1.2.840.10008.1.20")
        return true;
    if (ts.compare(0, jpeg.size(), jpeg) != 0 || ts.size() != jpeg.size() + 2) return false;
    const int n = std::atoi(ts.c_str() + jpeg.size());
    return n >= 50 && n <= 70;
}

// The reason, or empty when the file says nothing more than the status.
inline std::string WhyNot(const std::string &name, const std::vector<uint8_t> &bytes, bool memory,
                          const std::vector<uint8_t> &head) {
    if (!LooksDicom(head)) return {};
    const std::string ts = SyntaxOf(head);
    if (ts == "1.2.840.10008.1.2.1.99")
        return "DICOM file of the deflated transfer syntax: deflated data sets are not read";
    DataSet ds;
    if (!Load(ds, name, bytes, memory)) return "DICOM file that does not read as a data set (damaged?)";
    if (!Y_DicomFindFirstElement(ds.h, nullptr, kPixelData, 0))
        return "DICOM object without pixel data: no pixel data in this object (" +
               (Text(ds.h, 0x00080016).empty() ? std::string("no SOP class") : "SOP class " + Text(ds.h, 0x00080016)) +
               ")";
    const std::string coding = CodingOf(ts);
    if (!coding.empty()) return "DICOM file of " + coding + " frames: frames described but not decoded";
    if (!ts.empty() && !Decoded(ts)) return "DICOM file of transfer syntax " + ts + ": frames described but not decoded";
    return {};
}

} // namespace ydcm
