// The fax plug-in (code "FAX"): raw CCITT data and LaserData fax files.
#include "fax_lib.h"

#include <flt_io.h>

#include <atomic>
#include <cstring>

namespace yx::fax {
namespace {

// Answers the engine's information, load and save calls for fax files, leaving the coding to
// Y_LoadRawFax and Y_SaveRawFax. fltInfo tells files with the LaserData signature from raw data:
// the first are described from their header, the second by running the detection. What detection
// finds goes into the caller's RawInfo when load parameters are given, and fltLoad later decodes
// by that description. For LaserData, fltLoad builds RawInfo itself from the file information and
// two header bytes.
constexpr uint8_t kLaserDataSignature[4] = {0xDC, 0xDC, 0x00, 0x00};
constexpr int32_t kLaserDataOffset = 512;

// Library attach count (constructor/destructor stand for process attach and detach).
std::atomic<int> g_attached{0};
__attribute__((constructor)) void Attach() { ++g_attached; }
__attribute__((destructor)) void Detach() { --g_attached; }

// Fills exactly 20 bytes, so dst must have that room; longer text is cut to 19 characters and
// stays terminated.
void SetText(char *dst, const char *s) {
    std::memset(dst, 0, 20);
    std::strncpy(dst, s, 19);
}

int32_t ImageSize(int32_t w, int32_t h, int32_t bpp) { return flt::ImageBytes32(w, h, bpp); }

} // namespace
} // namespace yx::fax

using namespace yx::fax;
using namespace yx;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    struct_file_information *fi = p->pFileInfo;
    YFILE h = Y_RedirectedOpen(p->pszFile, flt::kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    flt::FileCloser closer{h};
    uint8_t hd[20];
    // Files shorter than 20 bytes end here with a read error, raw ones included, since the header
    // is read before the kind is known.
    if (Y_RedirectedRead(h, hd, 20) != 20) return YX_ERR_READ;

    if (std::memcmp(hd, kLaserDataSignature, 4) == 0) {
        fi->Format = FILE_LASERDATA;
        SetText(fi->Compression, "CCITT Group 4 Fax");
        fi->Height = flt::Le16(hd + 6);
        fi->Width = flt::Le16(hd + 8);
        // the codec's limit, before the engine sizes anything from the header
        if (fi->Width == 0 || static_cast<uint32_t>(fi->Width) > kMaxWidth || fi->Height == 0) return YX_ERR_RANGE;
        fi->BitsPerPixel = 1;
        fi->ViewPerspective = TOP_LEFT;
        fi->Order = ORDER_RGB;
        fi->SizeMem = ImageSize(fi->Width, fi->Height, 1);
        fi->XResolution = flt::Le16(hd + 18);
        fi->YResolution = flt::Le16(hd + 16);
        // Load() passes its rows on as READ_COMPRESSED batches; flags already set by the caller
        // are kept.
        fi->Flags |= FILEINFO_COMPRESSED_ROWS;
        return YX_OK;
    }

    if (Y_RedirectedSeek(h, 0, 0) != 0) return YX_ERR_SEEK;
    // Stands in when the caller gives no load parameters; the findings then reach only the file
    // information.
    LOADINFOHEAD local{-1, -1, -1, 0, 0, 0, 0, 0};
    LOADINFOHEAD *info = &local;
    if (p->pLoadParams) {
        p->pLoadParams->bRawInfo = 1;
        info = &p->pLoadParams->RawInfo;
    }
    // The null first argument selects detection instead of loading. Its 0 for nothing found goes
    // back to the caller unchanged.
    const int s = Y_LoadRawFax(nullptr, h, reinterpret_cast<_LOADINFO *>(info), fi, nullptr, nullptr, 1, nullptr);
    if (s != YX_OK) return s;
    switch (info->Format) {
    case FILE_FAX_G3_1D:
    case FILE_FAX_G3_2D: SetText(fi->Compression, "CCITT Group 3 Fax"); break;
    case FILE_FAX_G4: SetText(fi->Compression, "CCITT Group 4 Fax"); break;
    default: return 0;
    }
    fi->Format = info->Format;
    fi->Width = info->Width;
    fi->Height = info->Height;
    fi->BitsPerPixel = info->BitsPerPixel;
    fi->ViewPerspective = PerspectiveFromFlags(info->Flags);
    fi->Order = ORDER_RGB;
    fi->SizeMem = ImageSize(info->Width, info->Height, info->BitsPerPixel);
    fi->XResolution = info->XResolution;
    fi->YResolution = info->YResolution;
    fi->Flags |= FILEINFO_COMPRESSED_ROWS;
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    YFILE h = Y_RedirectedOpen(p->pszFile, flt::kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    flt::FileCloser closer{h};
    LOADINFOHEAD &info = p->RawInfo;
    if (p->pFileInfo && p->pFileInfo->Format == FILE_LASERDATA) {
        const struct_file_information *fi = p->pFileInfo;
        // The size comes from the file information, so fltInfo's range check on the header is not
        // repeated here; Load() tests the width again.
        info.Width = fi->Width;
        info.Height = fi->Height;
        info.BitsPerPixel = fi->BitsPerPixel;
        info.XResolution = fi->XResolution;
        info.YResolution = fi->YResolution;
        info.Offset = kLaserDataOffset;
        info.Flags = LOADINFO_TOPLEFT;
        uint8_t coding[2];
        if (flt::ReadAt(h, 12, coding, 2) != YX_OK) return YX_ERR_READ;
        // Header bytes 12 and 13 choose the coding and the bit order: 2, 0 means one-dimensional
        // Group 3 with the least significant bit first, while any other first byte means Group 4.
        info.Format = coding[0] == 2 ? FILE_FAX_G3_1D : FILE_FAX_G4;
        if (coding[1] == 0) info.Flags |= LOADINFO_LSB;
    }
    return Y_LoadRawFax(p, h, reinterpret_cast<_LOADINFO *>(&info), p->pFileInfo, p->pBitmap, p->pfnReadCallback,
                        p->pBitmap->nBitsPerPixel, p->pUserData);
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    // Tested before the open, so a refused depth leaves an existing file untouched.
    if (p->nBitsPerPixel != 1) return YX_ERR_BPP;
    YFILE h = Y_RedirectedOpen(p->pszFile, flt::kOpenCreate, Y_S_IREAD | Y_S_IWRITE);
    if (h < 0) return -14;
    flt::FileCloser closer{h};
    // Other save options are masked off, because Y_SaveRawFax takes bit 0 of this value as the bit
    // order.
    const uint32_t options = p->SaveOptions.Flags & SAVEFILEOPTION_LSB;
    return Y_SaveRawFax(p, h, p->pBitmap, p->nBitsPerPixel, p->nFormat, p->uFlags, p->pfnSaveCallback,
                        p->pUserData, nullptr, options, nullptr, nullptr);
}
