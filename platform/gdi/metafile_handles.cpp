// Metafile handles: the bytes of a WMF (without placeable header) or an EMF,
// made from bytes, files or recordings, handed back, copied and deleted.
#include "metafile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace yx::plat {

// Every read relies on the length tests before it: 12 bytes cover the core header, and the range
// 40 to 124 covers the info header and its larger successors. The result is also the offset of the
// pixels in a packed DIB, so a colour table running past n gives 0 rather than a shortened size.
size_t DibHeaderBytes(const uint8_t *p, size_t n) {
    if (!p || n < 12) return 0;
    const uint32_t size = Rd32(p);
    if (size == 12) {
        const int bpp = Rd16(p + 10);
        // The 12-byte header has no count of used colours, so the table is always full, with three
        // bytes an entry: 8 bits per pixel gives 12 + 3 * 256 = 780 bytes.
        const size_t colours = bpp <= 8 ? (size_t{1} << bpp) : 0;
        const size_t need = 12 + 3 * colours;
        return need <= n ? need : 0;
    }
    if (size < 40 || size > 124 || n < size) return 0;
    const int bpp = Rd16(p + 14);
    const uint32_t comp = Rd32(p + 16);
    uint32_t used = Rd32(p + 32);
    size_t colours = used;
    if (bpp <= 8) {
        // Zero means a full table, and a count too large for the depth is treated the same way: at
        // 4 bits per pixel both 0 and 500 give 16 entries, so a 40-byte header yields 104.
        if (used == 0 || used > (1u << bpp)) colours = size_t{1} << bpp;
    } else {
        colours = used > 256 ? 256 : used; // optional table of deep DIBs
    }
    // With a 40-byte header the three colour masks follow it as separate DWORDs, so they are
    // counted as three more entries; longer headers hold the masks inside their own size.
    if (size == 40 && comp == BI_BITFIELDS && (bpp == 16 || bpp == 32)) colours += 3;
    const size_t need = size + 4 * colours;
    return need <= n ? need : 0;
}

size_t DibBitsBytes(const uint8_t *p, size_t n) {
    const size_t hdr = DibHeaderBytes(p, n);
    if (!hdr) return 0;
    int64_t w, h;
    int bpp;
    uint32_t comp = BI_RGB;
    if (Rd32(p) == 12) {
        w = Rd16(p + 4), h = static_cast<int16_t>(Rd16(p + 6)), bpp = Rd16(p + 10);
    } else {
        w = static_cast<int32_t>(Rd32(p + 4)), h = static_cast<int32_t>(Rd32(p + 8)), bpp = Rd16(p + 14);
        comp = Rd32(p + 16);
    }
    // A negative height marks a top-down DIB and is valid. The limits on both sides also keep the
    // 64-bit products below from overflowing.
    if (w <= 0 || h == 0 || w > (1 << 20) || h > (1 << 20) || h < -(1 << 20)) return 0;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    if (comp == 1 || comp == 2) return Rd32(p + 20); // RLE: the stored size
    if (comp != BI_RGB && comp != BI_BITFIELDS) return 0;
    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, which round up to 4
    // units, or 16 bytes.
    const int64_t stride = (w * bpp + 31) / 32 * 4;
    const int64_t total = stride * (h < 0 ? -h : h);
    return total > (int64_t{1} << 31) ? 0 : static_cast<size_t>(total);
}

bool ValidWmf(const uint8_t *p, size_t n) {
    // 18 bytes is the whole WMF header, which states its own length as 9 words. A placeable header
    // fails the type test, since the low word of its key is 0xCDD7, neither 1 nor 2.
    if (!p || n < 18) return false;
    const uint16_t type = Rd16(p), hdr = Rd16(p + 2), version = Rd16(p + 4);
    return (type == 1 || type == 2) && hdr == 9 && (version == 0x100 || version == 0x300);
}

bool ValidEmf(const uint8_t *p, size_t n) {
    // 88 bytes is the smallest EMF header, so the fixed offsets read here and by the callers, the
    // last at 68, lie inside it.
    if (!p || n < 88) return false;
    const uint32_t size = Rd32(p + 4);
    return Rd32(p) == kEmrHeader && Rd32(p + 40) == ENHMETA_SIGNATURE && size >= 88 && size <= n && size % 4 == 0;
}

HMETAFILE NewWmfHandle(std::vector<uint8_t> bytes) {
    auto mf = std::make_shared<MetaFileData>(GdiKind::MetaFile);
    mf->bytes = std::move(bytes);
    return reinterpret_cast<HMETAFILE>(InsertGdiObject(mf));
}

// The bytes are stored unchecked. GetEnhMetaFileHeader later reads the header size at offset 4
// without testing the length, so callers must pass a complete EMF.
HENHMETAFILE NewEmfHandle(std::vector<uint8_t> bytes) {
    auto mf = std::make_shared<MetaFileData>(GdiKind::EnhMetaFile);
    mf->bytes = std::move(bytes);
    return reinterpret_cast<HENHMETAFILE>(InsertGdiObject(mf));
}

namespace {

std::shared_ptr<MetaFileData> Wmf(HMETAFILE h) { return GetGdiObject<MetaFileData>(h, GdiKind::MetaFile); }
std::shared_ptr<MetaFileData> Emf(HENHMETAFILE h) { return GetGdiObject<MetaFileData>(h, GdiKind::EnhMetaFile); }

bool ReadFileBytes(const char *path, std::vector<uint8_t> &out) {
    if (!path) return false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFileBytes(const char *path, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the close result counts because buffered
    // data may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// The EMF's bytes as its header counts them.
std::vector<uint8_t> EmfBytes(const uint8_t *p, size_t n) {
    // Bytes after the counted total are dropped. A count smaller than the header or larger than
    // the buffer is ignored and the whole buffer kept.
    uint32_t total = Rd32(p + 48);
    if (total < Rd32(p + 4) || total > n) total = static_cast<uint32_t>(n);
    return std::vector<uint8_t>(p, p + total);
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HMETAFILE SetMetaFileBitsEx(UINT cbBuffer, const BYTE *pData) {
    if (!ValidWmf(pData, cbBuffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<uint8_t> b(pData, pData + cbBuffer);
    Set16(b, 0, 1); // in memory now
    return NewWmfHandle(std::move(b));
}

YXPLAT_API UINT GetMetaFileBitsEx(HMETAFILE hMF, UINT cbBuffer, void *pvData) {
    std::shared_ptr<MetaFileData> mf = Wmf(hMF);
    if (!mf) return 0;
    const UINT size = static_cast<UINT>(mf->bytes.size());
    if (!pvData) return size;
    // A buffer that is too small receives nothing, unlike GetEnhMetaFileHeader, which may copy a
    // part.
    if (cbBuffer < size) return 0;
    std::memcpy(pvData, mf->bytes.data(), size);
    return size;
}

YXPLAT_API HENHMETAFILE SetEnhMetaFileBits(UINT cbBuffer, const BYTE *pData) {
    if (!ValidEmf(pData, cbBuffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewEmfHandle(EmfBytes(pData, cbBuffer));
}

YXPLAT_API UINT GetEnhMetaFileBits(HENHMETAFILE hEMF, UINT cbBuffer, BYTE *pbBuffer) {
    std::shared_ptr<MetaFileData> mf = Emf(hEMF);
    if (!mf) return 0;
    const UINT size = static_cast<UINT>(mf->bytes.size());
    if (!pbBuffer) return size;
    if (cbBuffer < size) return 0;
    std::memcpy(pbBuffer, mf->bytes.data(), size);
    return size;
}

YXPLAT_API UINT GetEnhMetaFileHeader(HENHMETAFILE hEMF, UINT cbBuffer, ENHMETAHEADER *pHeader) {
    std::shared_ptr<MetaFileData> mf = Emf(hEMF);
    if (!mf) return 0;
    // The copy stops at 108 bytes, the full ENHMETAHEADER, even if the file's header is longer, as
    // when a description follows it.
    const UINT size = Rd32(mf->bytes.data() + 4) < 108 ? Rd32(mf->bytes.data() + 4) : 108;
    if (!pHeader) return size;
    const UINT n = cbBuffer < size ? cbBuffer : size;
    // A caller with an older, shorter structure gets a truncated header, but never less than the
    // 88-byte base.
    if (n < 88) return 0;
    std::memcpy(pHeader, mf->bytes.data(), n);
    return n;
}

YXPLAT_API HMETAFILE GetMetaFileA(LPCSTR pszFile) {
    std::vector<uint8_t> b;
    if (!ReadFileBytes(pszFile, b)) return nullptr;
    return SetMetaFileBitsEx(static_cast<UINT>(b.size()), b.data());
}

YXPLAT_API HENHMETAFILE GetEnhMetaFileA(LPCSTR pszFile) {
    std::vector<uint8_t> b;
    if (!ReadFileBytes(pszFile, b)) return nullptr;
    return SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data());
}

YXPLAT_API HMETAFILE CopyMetaFileA(HMETAFILE hMF, LPCSTR pszFile) {
    std::shared_ptr<MetaFileData> mf = Wmf(hMF);
    if (!mf) return nullptr;
    std::vector<uint8_t> b = mf->bytes;
    if (pszFile) {
        // The type word is 2 in the file and 1 in memory, so it is switched on a private copy and
        // set back below; the source handle's bytes stay unchanged.
        Set16(b, 0, 2);
        if (!WriteFileBytes(pszFile, b)) return nullptr;
    }
    Set16(b, 0, 1);
    return NewWmfHandle(std::move(b));
}

YXPLAT_API HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE hEMF, LPCSTR pszFile) {
    std::shared_ptr<MetaFileData> mf = Emf(hEMF);
    if (!mf) return nullptr;
    if (pszFile && !WriteFileBytes(pszFile, mf->bytes)) return nullptr;
    return NewEmfHandle(mf->bytes);
}

YXPLAT_API BOOL DeleteMetaFile(HMETAFILE hMF) {
    // Looking the handle up by kind first keeps this call from removing some other GDI object.
    if (!Wmf(hMF)) return FALSE;
    return RemoveGdiObject(FromHandle(hMF)) != nullptr;
}

YXPLAT_API BOOL DeleteEnhMetaFile(HENHMETAFILE hEMF) {
    if (!Emf(hEMF)) return FALSE;
    return RemoveGdiObject(FromHandle(hEMF)) != nullptr;
}

// The count is the header's; the entries come from the end record, never
// more than it holds nor than the caller's room, when the two counts differ.
YXPLAT_API UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE hEMF, UINT nEntries, PALETTEENTRY *pEntries) {
    std::shared_ptr<MetaFileData> mf = GetGdiObject<MetaFileData>(hEMF, GdiKind::EnhMetaFile);
    if (!mf) return GDI_ERROR;
    const std::vector<uint8_t> &b = mf->bytes;
    if (!ValidEmf(b.data(), b.size())) return 0;
    const uint32_t declared = Rd32(b.data() + 68);
    if (declared == 0) return 0;
    if (!pEntries) return declared;
    // The walk starts after the header record and needs 20 bytes left, the smallest end record.
    for (size_t pos = Rd32(b.data() + 4); pos + 20 <= b.size();) {
        const uint32_t type = Rd32(&b[pos]), size = Rd32(&b[pos + 4]);
        // A size under 8 could stop the walk from advancing, and one past the end would leave the
        // buffer; either ends the search with 0.
        if (size < 8 || size > b.size() - pos) break;
        if (type == kEmrEof) {
            const uint32_t count = Rd32(&b[pos + 8]), off = Rd32(&b[pos + 12]);
            // Dividing the room avoids overflow in count * 4: a 28-byte record with offset 16 has
            // room for 3 entries.
            if (off > size || count > (size - off) / 4) return GDI_ERROR;
            const UINT n = std::min<UINT>(nEntries, count);
            std::memcpy(pEntries, &b[pos + off], 4 * static_cast<size_t>(n));
            return n;
        }
        pos += size;
    }
    return 0;
}

// Converts by playing a temporary WMF handle into an enhanced recording DC. That handle and any
// screen DC obtained here are released even if recording could not start.
YXPLAT_API HENHMETAFILE SetWinMetaFileBits(UINT cbBuffer, const BYTE *pData, HDC hdcRef, const METAFILEPICT *pMfp) {
    if (!pData || !ValidWmf(pData, cbBuffer)) return nullptr;
    HMETAFILE wmf = SetMetaFileBitsEx(cbBuffer, pData);
    if (!wmf) return nullptr;
    HDC screen = hdcRef ? nullptr : GetDC(nullptr);
    HDC dev = hdcRef ? hdcRef : screen;
    const int pxX = GetDeviceCaps(dev, HORZRES), pxY = GetDeviceCaps(dev, VERTRES);
    // At least 1, because both sizes become divisors in the viewport scaling.
    const int mmX = std::max(1, GetDeviceCaps(dev, HORZSIZE)), mmY = std::max(1, GetDeviceCaps(dev, VERTSIZE));
    const LONG mode = pMfp ? pMfp->mm : MM_ANISOTROPIC;
    const bool scaled = mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC;
    // a scalable picture fills its frame: the given size, else the device
    RECT frame{0, 0, mmX * 100, mmY * 100};
    if (scaled && pMfp && pMfp->xExt > 0 && pMfp->yExt > 0) frame.right = pMfp->xExt, frame.bottom = pMfp->yExt;
    HDC rec = CreateEnhMetaFileA(hdcRef, nullptr, scaled ? &frame : nullptr, nullptr);
    HENHMETAFILE out = nullptr;
    if (rec) {
        // The mapping mode comes first because viewport extents take effect only in the two
        // scalable modes.
        if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC) SetMapMode(rec, static_cast<int>(mode));
        // The frame is in hundredths of a millimetre: 10000 wide on a device of 1920 pixels over
        // 480 mm gives 10000 * 1920 / 48000 = 400 pixels.
        if (scaled)
            SetViewportExtEx(rec, std::max(1, MulDiv(frame.right, pxX, mmX * 100)), std::max(1, MulDiv(frame.bottom, pxY, mmY * 100)),
                             nullptr);
        PlayMetaFile(rec, wmf);
        out = CloseEnhMetaFile(rec);
    }
    if (screen) ReleaseDC(nullptr, screen);
    DeleteMetaFile(wmf);
    return out;
}
