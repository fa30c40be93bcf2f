// PSD: recognising files and loading the merged image.
#include "packbits.h"
#include "psd_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace yx::psd {

using namespace yx::flt;

int Image::UsedChannels() const {
    if (nMode == kBitmap || nMode == kGray || nMode == kIndexed) return 1;
    return nChannels;
}

namespace {

// The resolution resource, read where the scan meets it.
int ScanResources(Reader &r, int64_t end, Image &img) {
    while (r.Tell() + 12 <= end) {
        uint8_t h[6];
        int status = r.Read(h, 6);
        if (status != YX_OK) return status;
        if (std::memcmp(h, "8BIM", 4) != 0) return YX_ERR_READ;
        const uint32_t id = Be16(h + 4);
        const int name = r.Byte();
        if (name < 0) return YX_ERR_READ;
        status = r.Skip(name + ((name + 1) & 1)); // length byte and name padded to even
        uint8_t sz[4];
        if (status == YX_OK) status = r.Read(sz, 4);
        if (status != YX_OK) return status;
        const uint32_t size = Be32(sz);
        const int64_t next = r.Tell() + size + (size & 1);
        if (next > end) return YX_ERR_READ;
        if (id == 1005 && size >= 16) {
            uint8_t d[16];
            status = r.Read(d, 16);
            if (status != YX_OK) return status;
            const auto dpi = [](const uint8_t *p) {
                const int32_t v = static_cast<int32_t>(Be32(p) >> 16);
                return Be16(p + 4) == 2 ? static_cast<int32_t>(v * 2.54) : v;
            };
            const uint32_t xu = Be16(d + 4), yu = Be16(d + 12);
            if ((xu == 1 || xu == 2) && (yu == 1 || yu == 2)) {
                img.bHasRes = true;
                img.nXRes = dpi(d);
                img.nYRes = dpi(d + 8);
            }
            return YX_OK;
        }
        status = r.Seek(next);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}

// Section length field at the reader's place, then the reader behind it.
int SkipSection(Reader &r, int64_t fileSize, int64_t *pStart = nullptr, uint32_t *pLength = nullptr) {
    uint8_t b[4];
    int status = r.Read(b, 4);
    if (status != YX_OK) return status;
    const uint32_t n = Be32(b);
    if (pStart) *pStart = r.Tell();
    if (pLength) *pLength = n;
    if (r.Tell() + int64_t{n} > fileSize) return YX_ERR_READ;
    return r.Skip(n);
}

} // namespace

int ReadImage(Reader &r, Image &img) {
    img = Image{};
    uint8_t h[26];
    if (r.Seek(0) != YX_OK || r.Read(h, 26) != YX_OK) return YX_ERR_READ;
    if (std::memcmp(h, "8BPS", 4) != 0 || Be16(h + 4) != 1) return YX_ERR_FORMAT;
    img.nFileChannels = Be16(h + 12);
    img.nHeight = Be32(h + 14);
    img.nWidth = Be32(h + 18);
    img.nDepth = Be16(h + 22);
    img.nMode = Be16(h + 24);
    const int mode = img.nMode, depth = img.nDepth;
    if (mode > kCmyk || (mode == kCmyk && (depth != 8 || img.nFileChannels < 4))) return kErrSubType;
    img.nChannels = std::min(img.nFileChannels, mode == kCmyk ? 5 : 4);
    // the layouts read: anything else is a sub-type this reader does not take
    const bool ok = (mode == kBitmap && depth == 1) || (mode == kGray && (depth == 8 || depth == 16)) ||
                    (mode == kIndexed && depth == 8) || (mode == kRgb && img.nChannels >= 3 && (depth == 8 || depth == 16)) ||
                    mode == kCmyk;
    if (!ok || img.nFileChannels < 1) return kErrSubType;
    switch (mode) {
    case kBitmap: img.nBits = 1; break;
    case kGray: img.nBits = depth; break;
    case kIndexed: img.nBits = 8; break;
    case kCmyk: img.nBits = 8 * (img.nChannels - 1); break;
    default: img.nBits = img.nChannels * depth; break;
    }
    int status = CheckImageSize(img.nWidth, img.nHeight, img.nBits);
    if (status != YX_OK) return status;
    const int64_t size = r.FileSize();
    img.nColourData = 26;
    uint32_t colourBytes = 0;
    status = SkipSection(r, size, nullptr, &colourBytes);
    if (status != YX_OK) return status;
    if (mode == kIndexed && colourBytes < 768) return YX_ERR_FORMAT;
    int64_t resStart = 0;
    uint32_t resLength = 0;
    status = SkipSection(r, size, &resStart, &resLength);
    if (status != YX_OK) return status;
    const int64_t layers = r.Tell();
    status = r.Seek(resStart);
    if (status == YX_OK) status = ScanResources(r, resStart + resLength, img);
    if (status == YX_OK) status = r.Seek(layers);
    if (status == YX_OK) status = SkipSection(r, size);
    uint8_t c[2];
    if (status == YX_OK) status = r.Read(c, 2);
    if (status != YX_OK) return status;
    img.nCompression = Be16(c);
    img.nImageData = r.Tell();
    if (img.nCompression > 1) return -15;
    // the data must be able to hold the image before it is allocated
    const uint64_t planes = img.RowBytes() * static_cast<uint64_t>(img.nHeight) * static_cast<uint64_t>(img.UsedChannels());
    const uint64_t least = img.nCompression == 0 ? planes
                                                 : uint64_t{2} * img.nFileChannels * static_cast<uint64_t>(img.nHeight) +
                                                       planes / 64;
    if (static_cast<uint64_t>(img.nImageData) + least > static_cast<uint64_t>(size)) return YX_ERR_READ;
    return YX_OK;
}

namespace {

// Channel bytes into the row at the channel's place with the pixel stride;
// 16-bit samples turn little-endian as the kernel keeps them.
void Scatter(const uint8_t *src, uint64_t n, uint8_t *row, int channel, int stride, int depth) {
    if (depth == 16) {
        for (uint64_t i = 0; i + 1 < n; i += 2) {
            uint8_t *d = row + (i / 2) * stride + channel * 2;
            d[0] = src[i + 1];
            d[1] = src[i];
        }
        return;
    }
    if (stride == 1) {
        std::memcpy(row, src, n);
        return;
    }
    for (uint64_t i = 0; i < n; ++i) row[i * stride + channel] = src[i];
}

// Inverted ink values to red, green and blue; a fifth channel stays as the
// fourth byte.
void CmykToRgb(uint8_t *row, uint64_t width, int channels) {
    const int in = channels, out = channels - 1;
    for (uint64_t x = 0; x < width; ++x) {
        const uint8_t *s = row + x * in;
        uint8_t px[4];
        const int k = s[3];
        for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::clamp(s[c] + k - 255, 0, 255));
        if (channels == 5) px[3] = s[4];
        std::memcpy(row + x * out, px, static_cast<size_t>(out));
    }
}

int Deliver(FLTLOADPARAMS *p, uint8_t *row, int64_t y, int64_t last) {
    uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
    if (y == 0) flags |= READ_FIRST_ROW;
    if (y == last) flags |= READ_LAST_ROW;
    return p->pfnReadCallback(p->pFileInfo, p->pBitmap, row, flags, static_cast<int>(y), 1, p->pUserData);
}

int LoadRows(FLTLOADPARAMS *p, Reader &r, const Image &img) {
    struct_YORL_Bitmap *rb = p->pBitmap;
    const uint64_t rowBytes = img.RowBytes();
    const int used = img.UsedChannels();
    const bool cmyk = img.nMode == kCmyk;
    const int stride = img.nDepth == 16 ? img.nBits / 8 : (img.nBits + 7) / 8 + (cmyk ? 1 : 0);
    const uint64_t bufBytes = std::max<uint64_t>(cmyk ? rowBytes * used : PaddedRowBytes(static_cast<uint64_t>(img.nWidth),
                                                                                         static_cast<uint64_t>(img.nBits)),
                                                 static_cast<uint64_t>(std::max(rb->nBytesPerLine, 0)));
    std::vector<uint8_t> row(bufBytes + 8), chan(rowBytes + 8), packed;
    std::vector<uint8_t> counts;
    std::vector<int64_t> at(static_cast<size_t>(used));
    const int64_t height = img.nHeight;
    if (img.nCompression == 1) {
        const uint64_t entries = static_cast<uint64_t>(img.nFileChannels) * static_cast<uint64_t>(height);
        counts.resize(entries * 2);
        int status = r.Seek(img.nImageData);
        if (status == YX_OK) status = r.Read(counts.data(), counts.size());
        if (status != YX_OK) return status;
        int64_t pos = img.nImageData + static_cast<int64_t>(counts.size());
        for (int c = 0; c < used; ++c) {
            at[static_cast<size_t>(c)] = pos;
            for (int64_t y = 0; y < height; ++y) pos += Be16(&counts[2 * (static_cast<uint64_t>(c) * height + y)]);
        }
        packed.resize(0x10000);
    } else {
        for (int c = 0; c < used; ++c)
            at[static_cast<size_t>(c)] = img.nImageData + static_cast<int64_t>(rowBytes) * height * c;
    }
    for (int64_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int c = 0; c < used && c < stride; ++c) {
            int status = r.Seek(at[static_cast<size_t>(c)]);
            if (status != YX_OK) return status;
            if (img.nCompression == 1) {
                const uint32_t n = Be16(&counts[2 * (static_cast<uint64_t>(c) * height + y)]);
                status = r.Read(packed.data(), n);
                if (status != YX_OK) return status;
                std::fill(chan.begin(), chan.end(), 0);
                size_t usedBytes = 0;
                PackBitsDecode(packed.data(), n, &usedBytes, chan.data(), rowBytes);
                at[static_cast<size_t>(c)] += n;
            } else {
                status = r.Read(chan.data(), rowBytes);
                if (status != YX_OK) return status;
                at[static_cast<size_t>(c)] += static_cast<int64_t>(rowBytes);
            }
            Scatter(chan.data(), rowBytes, row.data(), c, stride, img.nDepth);
        }
        if (cmyk) CmykToRgb(row.data(), static_cast<uint64_t>(img.nWidth), used);
        const int status = Deliver(p, row.data(), y, height - 1);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}

} // namespace
} // namespace yx::psd

using namespace yx::psd;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    Reader r(p->hFile);
    Image img;
    const int status = ReadImage(r, img);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_PSD;
    fi->Width = static_cast<int32_t>(img.nWidth);
    fi->Height = static_cast<int32_t>(img.nHeight);
    fi->BitsPerPixel = img.nBits;
    fi->SizeMem = ImageBytes32(img.nWidth, img.nHeight, img.nBits);
    fi->ViewPerspective = TOP_LEFT;
    fi->Order = img.nBits == 16 ? ORDER_GRAY : ORDER_RGB;
    if (img.bHasRes) {
        fi->XResolution = img.nXRes;
        fi->YResolution = img.nYRes;
    }
    if (img.nCompression != 0) {
        std::memset(fi->Compression, 0, sizeof(fi->Compression));
        std::strcpy(fi->Compression, "Run Length");
    }
    fi->PageNumber = 1;
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *rb = p->pBitmap;
    const int target = rb->nBitsPerPixel;
    if (target != 1 && target != 4 && target != 8 && target != 16 && target != 24 && target != 32 && target != 48 &&
        target != 64)
        return YX_ERR_BPP;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    Image img;
    int status = ReadImage(r, img);
    if (status != YX_OK) return status;
    if (img.nBits != target || img.nWidth != rb->nWidth || img.nHeight != rb->nHeight) return YX_ERR_FORMAT;
    rb->nViewPerspective = TOP_LEFT;
    rb->nOrder = ORDER_RGB;
    rb->nColors = 0;
    if (img.bHasRes) {
        rb->nXResolution = img.nXRes;
        rb->nYResolution = img.nYRes;
    }
    if (img.nMode == kIndexed) {
        uint8_t map[768];
        if (r.Seek(30) != YX_OK) return YX_ERR_SEEK;
        status = r.Read(map, 768);
        if (status != YX_OK) return status;
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i) pal[i] = {map[512 + i], map[256 + i], map[i], 0};
        status = SetBitmapPalette(rb, pal, 256);
    } else if (img.nMode == kBitmap) {
        const RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
        status = SetBitmapPalette(rb, wb, 2);
    } else if (img.nBits == 8 && img.nMode == kGray) {
        RGBQUAD gray[256];
        for (int i = 0; i < 256; ++i) gray[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
        status = SetBitmapPalette(rb, gray, 256);
    } else if (img.nBits == 16) {
        rb->nOrder = ORDER_GRAY;
        Y_InitGrayParams(rb);
    }
    if (status != YX_OK) return status;
    return LoadRows(p, r, img);
}
