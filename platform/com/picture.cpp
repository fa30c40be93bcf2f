// Pictures (bitmaps, icons, WMF, EMF) and fonts as OLE objects: IPicture
// and IPictureDisp, IFont and IFontDisp, their saved form, and icons turned
// into cursors.
#include <yx/yxcomctl.h>

#include "comutil.h"
#include "stdpic.h"

#include <cstring>
#include <string>
#include <vector>

using namespace yx::com;

#define YX_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    YX_EXTERN_C YX_EXPORT const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};
YX_GUID(IID_IPicture, 0x7BF80980, 0xBF32, 0x101A, 0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB)
YX_GUID(IID_IFont, 0xBEF6E002, 0xA874, 0x101A, 0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB)
YX_GUID(IID_IEnumFORMATETC, 0x00000103, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_EXTERN_C YX_EXPORT const GUID IID_IPictureDisp = {0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
YX_EXTERN_C YX_EXPORT const GUID IID_IFontDisp = {0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace {

// Falls back to 96 when there is no screen DC or it reports no resolution, so the result is always
// positive.
int ScreenDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

template <class T> HGDIOBJ G(T h) { return reinterpret_cast<HGDIOBJ>(h); }
// Handles go through intptr_t to an OLE_HANDLE, and back the same way in set_hPal and Render, so a
// handle's value has to fit in an OLE_HANDLE to survive the trip.
template <class T> OLE_HANDLE H(T h) { return static_cast<OLE_HANDLE>(reinterpret_cast<intptr_t>(h)); }

void Put16(std::string &o, uint16_t v) { o.append(reinterpret_cast<const char *>(&v), 2); }
void Put32(std::string &o, uint32_t v) { o.append(reinterpret_cast<const char *>(&v), 4); }
uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// 24-bit rows of a bitmap, bottom-up, as a DIB holds them.
bool DibBits(HBITMAP bmp, int w, int h, std::string *bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    // DIB rows are padded to four bytes: a width of 5 needs 15 bytes and gets (15 + 3) & ~3 = 16.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    bits->assign(stride * static_cast<size_t>(h), '\0');
    HDC dc = GetDC(nullptr);
    const int n = GetDIBits(dc, bmp, 0, static_cast<UINT>(h), bits->data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return n == h;
}

// A bitmap at the screen's depth from DIB bits (any depth SetDIBits reads).
HBITMAP BitmapFromDib(const BITMAPINFO *bi, const void *bits, int w, int h, bool mono) {
    HDC dc = GetDC(nullptr);
    // mono gives a one-bit bitmap, as an icon's mask must be; otherwise the bitmap takes the
    // screen's format. SetDIBits has to set all h rows or the bitmap is deleted and null returned.
    // h is the row count and so positive, even when the header's height is negative.
    HBITMAP b = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(dc, w, h);
    if (b && SetDIBits(dc, b, 0, static_cast<UINT>(h), bits, bi, DIB_RGB_COLORS) != h) {
        DeleteObject(G(b));
        b = nullptr;
    }
    ReleaseDC(nullptr, dc);
    return b;
}

// Holds one PICTDESC and its size, worked out by the constructor: m_px in pixels, for bitmaps and
// icons, and m_hm in HIMETRIC (0.01 mm), which the width and height properties and Render use.
// Metafiles have only m_hm.
class Picture final : public YxComObjectRoot, public IPicture, public YxComDispatchImpl<IPictureDisp> {
public:
    static constexpr bool kAggregatable = false;
    // The handles in d are not duplicated. With own set the destructor deletes them; without it
    // they stay the caller's and must outlive the picture.
    Picture(IUnknown *outer, const PICTDESC *d, bool own) : YxComObjectRoot(outer), m_own(own) {
        if (d) m_desc = *d;
        else m_desc.picType = PICTYPE_NONE;
        const int dpi = ScreenDpi();
        switch (m_desc.picType) {
        case PICTYPE_BITMAP: {
            BITMAP bm{};
            // If the handle cannot be read, both sizes stay 0 and Render later returns E_FAIL.
            if (GetObjectA(G(m_desc.bmp.hbitmap), sizeof bm, &bm)) {
                m_px = SIZE{bm.bmWidth, bm.bmHeight};
                m_hm = SIZE{YxHimetricFromPixels(bm.bmWidth, dpi), YxHimetricFromPixels(bm.bmHeight, dpi)};
            }
            break;
        }
        case PICTYPE_ICON: {
            ICONINFO ii{};
            if (GetIconInfo(m_desc.icon.hicon, &ii)) {
                BITMAP bm{};
                GetObjectA(G(ii.hbmMask), sizeof bm, &bm);
                // An icon without a colour bitmap keeps its two masks one above the other in
                // hbmMask, so the real height is half: a 32x64 mask is a 32x32 icon.
                m_px = SIZE{bm.bmWidth, ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
                m_hm = SIZE{YxHimetricFromPixels(m_px.cx, dpi), YxHimetricFromPixels(m_px.cy, dpi)};
                if (ii.hbmMask) DeleteObject(G(ii.hbmMask));
                if (ii.hbmColor) DeleteObject(G(ii.hbmColor));
            }
            break;
        }
        // A WMF handle carries no size of its own, so the extents in the descriptor are taken as
        // HIMETRIC.
        case PICTYPE_METAFILE: m_hm = SIZE{m_desc.wmf.xExt, m_desc.wmf.yExt}; break;
        case PICTYPE_ENHMETAFILE: {
            ENHMETAHEADER eh{};
            // rclFrame is in 0.01 mm already, so its width and height need no conversion.
            if (GetEnhMetaFileHeader(m_desc.emf.hemf, sizeof eh, &eh))
                m_hm = SIZE{eh.rclFrame.right - eh.rclFrame.left, eh.rclFrame.bottom - eh.rclFrame.top};
            break;
        }
        default: break;
        }
    }
    ~Picture() override {
        if (!m_own) return;
        switch (m_desc.picType) {
        case PICTYPE_BITMAP:
            DeleteObject(G(m_desc.bmp.hbitmap));
            if (m_desc.bmp.hpal) DeleteObject(G(m_desc.bmp.hpal));
            break;
        case PICTYPE_ICON: DestroyIcon(m_desc.icon.hicon); break;
        case PICTYPE_METAFILE: DeleteMetaFile(m_desc.wmf.hmeta); break;
        case PICTYPE_ENHMETAFILE: DeleteEnhMetaFile(m_desc.emf.hemf); break;
        default: break;
        }
    }
    YX_COM_IUNKNOWN

    HRESULT get_Handle(OLE_HANDLE *p) override {
        if (!p) return E_POINTER;
        switch (m_desc.picType) {
        case PICTYPE_BITMAP: *p = H(m_desc.bmp.hbitmap); break;
        case PICTYPE_ICON: *p = H(m_desc.icon.hicon); break;
        case PICTYPE_METAFILE: *p = H(m_desc.wmf.hmeta); break;
        case PICTYPE_ENHMETAFILE: *p = H(m_desc.emf.hemf); break;
        default: *p = 0; break;
        }
        return S_OK;
    }
    HRESULT get_hPal(OLE_HANDLE *p) override {
        if (!p) return E_POINTER;
        *p = m_desc.picType == PICTYPE_BITMAP ? H(m_desc.bmp.hpal) : 0;
        return S_OK;
    }
    HRESULT put_hPal(OLE_HANDLE h) override { return set_hPal(h); }
    HRESULT set_hPal(OLE_HANDLE h) override {
        if (m_desc.picType != PICTYPE_BITMAP) return E_FAIL;
        m_desc.bmp.hpal = reinterpret_cast<HPALETTE>(static_cast<intptr_t>(h));
        return S_OK;
    }
    HRESULT get_Type(SHORT *p) override { return p ? (*p = static_cast<SHORT>(m_desc.picType), S_OK) : E_POINTER; }
    HRESULT get_Width(LONG *p) override { return p ? (*p = m_hm.cx, S_OK) : E_POINTER; }
    HRESULT get_Height(LONG *p) override { return p ? (*p = m_hm.cy, S_OK) : E_POINTER; }

    // The source rectangle is in HIMETRIC with y upwards: (0, height,
    // width, -height) is the whole picture the right way up.
    HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc,
                   const RECT *) override {
        if (!dc) return E_INVALIDARG;
        if (cx == 0 || cy == 0) return S_OK;
        switch (static_cast<int>(m_desc.picType)) {
        case PICTYPE_NONE:
        case PICTYPE_UNINITIALIZED: return S_OK;
        case PICTYPE_BITMAP: {
            // m_hm is the divisor below, so a bitmap of unknown size must stop here.
            if (m_hm.cx <= 0 || m_hm.cy <= 0) return E_FAIL;
            // source edges from a caller span the 32-bit range: taken wide, clamped
            auto px = [](int64_t v, LONG pixels, LONG hm) {
                // Scales HIMETRIC to pixels and rounds by adding half the divisor with the sign of
                // v. For 96 pixels over 2540 units, v = 1270 gives (121920 + 1270) / 2540 = 48.
                // The 64-bit product cannot overflow before it is clamped.
                return YxSatLong((v * pixels + (v >= 0 ? hm / 2 : -hm / 2)) / hm);
            };
            // The source y counts up from the bottom edge and bitmap rows count down from the top,
            // so y is flipped and the height negated. With ySrc = height and cySrc = -height this
            // gives sy = 0 and sh = the full pixel height.
            const int sx = px(xSrc, m_px.cx, m_hm.cx), sy = px(int64_t(m_hm.cy) - ySrc, m_px.cy, m_hm.cy);
            const int sw = px(cxSrc, m_px.cx, m_hm.cx), sh = px(-int64_t(cySrc), m_px.cy, m_hm.cy);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, G(m_desc.bmp.hbitmap));
            HPALETTE oldPal = m_desc.bmp.hpal ? SelectPalette(dc, m_desc.bmp.hpal, TRUE) : nullptr;
            if (oldPal) RealizePalette(dc);
            const BOOL ok = StretchBlt(dc, x, y, cx, cy, mem, sx, sy, sw, sh, SRCCOPY);
            if (oldPal) SelectPalette(dc, oldPal, TRUE);
            // The bitmap must leave the memory DC before DeleteDC; a bitmap can be selected into
            // only one DC at a time, so the next Render needs it free.
            SelectObject(mem, old);
            DeleteDC(mem);
            return ok ? S_OK : E_FAIL;
        }
        case PICTYPE_ICON:
            // Drawn whole at the target size; the source rectangle plays no part for icons or for
            // either kind of metafile.
            return DrawIconEx(dc, x, y, m_desc.icon.hicon, cx, cy, 0, nullptr, DI_NORMAL) ? S_OK : E_FAIL;
        case PICTYPE_METAFILE: {
            // SaveDC and RestoreDC undo the mapping set here and also whatever state the
            // metafile's own records change.
            const int saved = SaveDC(dc);
            // The mode comes first because GDI ignores new window and viewport extents in the
            // fixed mapping modes. After it the HIMETRIC frame at (0, 0) maps onto the target
            // rectangle.
            SetMapMode(dc, MM_ANISOTROPIC);
            SetWindowOrgEx(dc, 0, 0, nullptr);
            SetWindowExtEx(dc, m_hm.cx, m_hm.cy, nullptr);
            SetViewportOrgEx(dc, x, y, nullptr);
            SetViewportExtEx(dc, cx, cy, nullptr);
            const BOOL ok = PlayMetaFile(dc, m_desc.wmf.hmeta);
            RestoreDC(dc, saved);
            return ok ? S_OK : E_FAIL;
        }
        case PICTYPE_ENHMETAFILE: {
            const RECT r{x, y, YxSatAdd(x, cx), YxSatAdd(y, cy)};
            return PlayEnhMetaFile(dc, m_desc.emf.hemf, &r) ? S_OK : E_FAIL;
        }
        default: return E_UNEXPECTED;
        }
    }
    HRESULT Render(OLE_HANDLE hdc, LONG x, LONG y, LONG cx, LONG cy, LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc,
                   VARIANT) override {
        return Render(reinterpret_cast<HDC>(static_cast<intptr_t>(hdc)), x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc,
                      nullptr);
    }
    HRESULT get_CurDC(HDC *p) override { return p ? (*p = nullptr, S_OK) : E_POINTER; }
    HRESULT SelectPicture(HDC, HDC *, OLE_HANDLE *) override { return E_NOTIMPL; }
    HRESULT get_KeepOriginalFormat(BOOL *p) override { return p ? (*p = m_keep, S_OK) : E_POINTER; }
    HRESULT put_KeepOriginalFormat(BOOL k) override { return m_keep = k, S_OK; }
    HRESULT PictureChanged() override { return S_OK; }
    HRESULT get_Attributes(DWORD *p) override {
        if (!p) return E_POINTER;
        *p = m_desc.picType == PICTYPE_METAFILE || m_desc.picType == PICTYPE_ENHMETAFILE
                 ? PICTURE_SCALABLE | PICTURE_TRANSPARENT
                 : m_desc.picType == PICTYPE_ICON ? PICTURE_TRANSPARENT : 0;
        return S_OK;
    }
    HRESULT SaveAsFile(IStream *stm, BOOL, LONG *size) override {
        if (!stm) return E_POINTER;
        std::string bytes;
        HRESULT hr = Bytes(&bytes);
        if (FAILED(hr)) return hr;
        if (bytes.size() > 0x7FFFFFFF) return E_OUTOFMEMORY;
        ULONG written = 0;
        hr = stm->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        if (FAILED(hr)) return hr;
        // A stream may take fewer bytes without failing; that is reported as a full medium and
        // size is left unset.
        if (written != bytes.size()) return STG_E_MEDIUMFULL;
        if (size) *size = static_cast<LONG>(bytes.size());
        return S_OK;
    }

    // The saved form of each kind, as files of that kind are.
    HRESULT Bytes(std::string *out) {
        out->clear();
        switch (m_desc.picType) {
        case PICTYPE_BITMAP: {
            std::string bits;
            if (!DibBits(m_desc.bmp.hbitmap, m_px.cx, m_px.cy, &bits)) return E_FAIL;
            out->append("BM");
            // File size and pixel offset count the 14-byte file header and the 40-byte info
            // header. A 2x2 bitmap has rows of 8 bytes, so 16 bytes of pixels, a file size of 70
            // and an offset of 54.
            Put32(*out, static_cast<uint32_t>(14 + 40 + bits.size()));
            Put32(*out, 0);
            Put32(*out, 14 + 40);
            AppendInfo(out, m_px.cx, m_px.cy, 24, static_cast<uint32_t>(bits.size()));
            out->append(bits);
            return S_OK;
        }
        case PICTYPE_ICON: {
            ICONINFO ii{};
            if (!GetIconInfo(m_desc.icon.hicon, &ii)) return E_FAIL;
            const int w = m_px.cx, h = m_px.cy;
            std::string color, mask;
            bool ok = true;
            if (ii.hbmColor) {
                ok = DibBits(ii.hbmColor, w, h, &color);
            } else {
                // monochrome: the XOR half sits under the AND half of the mask
                std::string both;
                ok = DibBits(ii.hbmMask, w, 2 * h, &both);
                // DibBits gives bottom-up rows, so the first half of the buffer is the lower half
                // of the bitmap, the XOR part.
                color = both.substr(0, both.size() / 2);
            }
            // the AND mask, one bit a pixel, from the mask's top half
            std::string m24;
            // The mask is read as 24-bit pixels too, where a set bit comes out white. The bitmaps
            // from GetIconInfo are deleted before ok is tested, so they go on the failing path as
            // well.
            if (ok) ok = DibBits(ii.hbmMask, w, ii.hbmColor ? h : 2 * h, &m24);
            if (ii.hbmMask) DeleteObject(G(ii.hbmMask));
            if (ii.hbmColor) DeleteObject(G(ii.hbmColor));
            if (!ok) return E_FAIL;
            const size_t s24 = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
            const size_t s1 = ((static_cast<size_t>(w) + 31) / 32) * 4;
            const size_t skip = ii.hbmColor ? 0 : static_cast<size_t>(h) * s24; // bottom-up: AND rows last
            mask.assign(s1 * static_cast<size_t>(h), '\0');
            // Packs the mask eight pixels to a byte, leftmost in the highest bit: pixel 10 goes to
            // byte 1 as 0x80 >> 2 = 0x20. One channel is enough, since the pixels are black or
            // white.
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx)
                    if (static_cast<uint8_t>(m24[skip + yy * s24 + xx * 3]) >= 128)
                        mask[yy * s1 + xx / 8] = static_cast<char>(mask[yy * s1 + xx / 8] | (0x80 >> (xx % 8)));
            const uint32_t dib = static_cast<uint32_t>(40 + color.size() + mask.size());
            Put16(*out, 0);
            Put16(*out, 1);
            Put16(*out, 1);
            // The entry has one byte for each side, and 0 stands for 256 in the ICO format; larger
            // sizes are written as 0 too.
            out->push_back(static_cast<char>(w >= 256 ? 0 : w));
            out->push_back(static_cast<char>(h >= 256 ? 0 : h));
            out->push_back(0);
            out->push_back(0);
            Put16(*out, 1);
            Put16(*out, 24);
            Put32(*out, dib);
            Put32(*out, 6 + 16);
            // The height in an icon's DIB header covers colour rows and mask rows together, hence
            // 2 * h. PictureFromBytes halves it again.
            AppendInfo(out, w, 2 * h, 24, static_cast<uint32_t>(color.size() + mask.size()));
            out->append(color);
            out->append(mask);
            return S_OK;
        }
        case PICTYPE_METAFILE: {
            const UINT n = GetMetaFileBitsEx(m_desc.wmf.hmeta, 0, nullptr);
            if (!n) return E_FAIL;
            std::string body(n, '\0');
            GetMetaFileBitsEx(m_desc.wmf.hmeta, n, body.data());
            // placeable header: the frame in HIMETRIC at 2540 units an inch
            std::string head;
            Put32(head, 0x9AC6CDD7u);
            Put16(head, 0);
            Put16(head, 0);
            Put16(head, 0);
            Put16(head, static_cast<uint16_t>(m_hm.cx));
            Put16(head, static_cast<uint16_t>(m_hm.cy));
            Put16(head, 2540);
            Put32(head, 0);
            uint16_t sum = 0;
            // The checksum is the XOR of the ten 16-bit words before it, so it can only be
            // appended once the loop is done. With it the header is 22 bytes, the length
            // PictureFromBytes skips.
            for (size_t i = 0; i < head.size(); i += 2) sum ^= Get16(reinterpret_cast<const uint8_t *>(head.data() + i));
            Put16(head, sum);
            *out = head + body;
            return S_OK;
        }
        case PICTYPE_ENHMETAFILE: {
            const UINT n = GetEnhMetaFileBits(m_desc.emf.hemf, 0, nullptr);
            if (!n) return E_FAIL;
            out->assign(n, '\0');
            GetEnhMetaFileBits(m_desc.emf.hemf, n, reinterpret_cast<BYTE *>(out->data()));
            return S_OK;
        }
        default: return E_FAIL; // an empty picture has no file
        }
    }

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IPicture) return static_cast<IPicture *>(this);
        if (iid == IID_IDispatch || iid == IID_IPictureDisp) return static_cast<IPictureDisp *>(this);
        return nullptr;
    }

private:
    // Writes the 40-byte BITMAPINFOHEADER field by field. bits is the colour depth and size the
    // pixel bytes in all; no palette is written, which suits the 24-bit data both callers pass.
    static void AppendInfo(std::string *out, int w, int h, int bits, uint32_t size) {
        Put32(*out, 40);
        Put32(*out, static_cast<uint32_t>(w));
        Put32(*out, static_cast<uint32_t>(h));
        Put16(*out, 1);
        Put16(*out, static_cast<uint16_t>(bits));
        Put32(*out, BI_RGB);
        Put32(*out, size);
        Put32(*out, 0);
        Put32(*out, 0);
        Put32(*out, 0);
        Put32(*out, 0);
    }
    PICTDESC m_desc{};
    bool m_own;
    BOOL m_keep = TRUE;
    SIZE m_px{0, 0}, m_hm{0, 0};
};

// A DIB header and its bits inside data: checked sizes, no overread.
bool ReadDib(const uint8_t *p, size_t n, int *w, int *h, int *bits, const BITMAPINFO **bi, const uint8_t **pixels,
             size_t *needed, bool icon) {
    if (n < 40 || Get32(p) < 40 || Get32(p) > n) return false;
    const int32_t ww = static_cast<int32_t>(Get32(p + 4)), hh = static_cast<int32_t>(Get32(p + 8));
    const int bc = Get16(p + 14);
    const uint32_t comp = Get32(p + 16), used = Get32(p + 32);
    // The limits keep every product below inside 64 bits. A negative height, meaning top-down
    // rows, is allowed here; the icon caller refuses it.
    if (ww <= 0 || ww > 65535 || hh == 0 || hh < -65535 || hh > 65535 || comp != BI_RGB) return false;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32) return false;
    // A colour count of 0 means the full palette for the depth: 16 entries for 4 bits, or 64 bytes
    // after the header. Above 8 bits no palette is counted.
    const uint64_t colors = bc <= 8 ? (used ? used : (1u << bc)) : 0;
    if (colors > 256) return false;
    const uint64_t head = Get32(p) + colors * 4;
    // Rows are rounded up to 32 bits: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
    // 12 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(ww) * bc + 31) / 32) * 4;
    // an icon's height counts its mask rows too, which the caller checks
    const uint64_t rows = static_cast<uint64_t>(hh < 0 ? -hh : hh) / (icon ? 2 : 1);
    const uint64_t size = stride * rows;
    // head is compared with n first, so that n - head cannot wrap around.
    if (head > n || size > n - head) return false;
    *w = ww;
    *h = hh;
    *bits = bc;
    *bi = reinterpret_cast<const BITMAPINFO *>(p);
    *pixels = p + head;
    *needed = static_cast<size_t>(head + size);
    return true;
}

// Tells the format from the first bytes, trying BMP, ICO, placeable WMF and EMF in turn, and
// builds the GDI handle for it. On success the handle in d belongs to the caller; on failure none
// is left behind.
HRESULT PictureFromBytes(const std::string &data, PICTDESC *d) {
    const auto *p = reinterpret_cast<const uint8_t *>(data.data());
    const size_t n = data.size();
    std::memset(d, 0, sizeof *d);
    d->cbSizeofstruct = sizeof *d;
    if (n >= 14 + 40 && p[0] == 'B' && p[1] == 'M') {
        int w, h, bits;
        const BITMAPINFO *bi;
        const uint8_t *px;
        size_t need;
        if (!ReadDib(p + 14, n - 14, &w, &h, &bits, &bi, &px, &need, false)) return CTL_E_INVALIDPICTURE;
        // the BITMAPINFO may sit unaligned in the data: copy it
        std::vector<uint8_t> info(reinterpret_cast<const uint8_t *>(bi), px);
        // A negative height stays in the header, where it tells SetDIBits the rows are top-down,
        // while the row count is passed as positive.
        HBITMAP b = BitmapFromDib(reinterpret_cast<const BITMAPINFO *>(info.data()), px, w, h < 0 ? -h : h, false);
        if (!b) return E_OUTOFMEMORY;
        d->picType = PICTYPE_BITMAP;
        d->bmp.hbitmap = b;
        return S_OK;
    }
    // Only the first image of the directory is read, however many there are.
    if (n >= 6 + 16 && Get16(p) == 0 && Get16(p + 2) == 1 && Get16(p + 4) >= 1) {
        const uint32_t size = Get32(p + 6 + 8), off = Get32(p + 6 + 12);
        if (off > n || size > n - off) return CTL_E_INVALIDPICTURE;
        int w, h2, bits;
        const BITMAPINFO *bi;
        const uint8_t *px;
        size_t need;
        // The height covers two stacked images, colour and mask, so it must be positive and even;
        // 32 rows mean a 16-row icon.
        if (!ReadDib(p + off, size, &w, &h2, &bits, &bi, &px, &need, true) || h2 <= 0 || h2 % 2) return CTL_E_INVALIDPICTURE;
        const int h = h2 / 2;
        const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4, s1 = ((static_cast<size_t>(w) + 31) / 32) * 4;
        const size_t colorBytes = stride * static_cast<size_t>(h);
        // ReadDib has checked the colour rows only, so the mask is added here. For 16x16 at 24
        // bits with a 40-byte header, 40 + 768 + 64 = 872 bytes must be there.
        if (static_cast<size_t>(px - (p + off)) + colorBytes + s1 * static_cast<size_t>(h) > size) return CTL_E_INVALIDPICTURE;
        std::vector<uint8_t> info(reinterpret_cast<const uint8_t *>(bi), px);
        auto *hdr = reinterpret_cast<BITMAPINFO *>(info.data());
        // The copied header still has the doubled height; with h, SetDIBits takes the colour rows
        // alone.
        hdr->bmiHeader.biHeight = h;
        HBITMAP color = BitmapFromDib(hdr, px, w, h, false);
        // the mask: a one-bit DIB with black and white
        std::vector<uint8_t> minfo(sizeof(BITMAPINFOHEADER) + 8, 0);
        auto *mh = reinterpret_cast<BITMAPINFO *>(minfo.data());
        mh->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        mh->bmiHeader.biWidth = w;
        mh->bmiHeader.biHeight = h;
        mh->bmiHeader.biPlanes = 1;
        mh->bmiHeader.biBitCount = 1;
        mh->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
        // bmiColors is declared with one element, but the 8 bytes added to minfo hold two. Black
        // for 0 and white for 1 carry the mask's bits over unchanged.
        reinterpret_cast<RGBQUAD *>(&mh->bmiColors[0])[1] = RGBQUAD{255, 255, 255, 0};
        HBITMAP mask = BitmapFromDib(mh, px + colorBytes, w, h, true);
        HICON icon = nullptr;
        if (color && mask) {
            ICONINFO ii{TRUE, 0, 0, mask, color};
            icon = CreateIconIndirect(&ii);
        }
        // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded.
        if (color) DeleteObject(G(color));
        if (mask) DeleteObject(G(mask));
        if (!icon) return CTL_E_INVALIDPICTURE;
        d->picType = PICTYPE_ICON;
        d->icon.hicon = icon;
        return S_OK;
    }
    if (n >= 22 && Get32(p) == 0x9AC6CDD7u) {
        HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(n - 22), p + 22);
        if (!mf) return CTL_E_INVALIDPICTURE;
        // 0 units an inch would divide by zero below, so 2540 is used, which leaves the frame's
        // units as HIMETRIC.
        const int unitsPerInch = Get16(p + 14) ? Get16(p + 14) : 2540;
        d->picType = PICTYPE_METAFILE;
        d->wmf.hmeta = mf;
        // Right minus left of the signed frame, turned into HIMETRIC: 1440 units at 1440 an inch
        // become 1440 * 2540 / 1440 = 2540, one inch.
        d->wmf.xExt = static_cast<int>(static_cast<int64_t>(static_cast<int16_t>(Get16(p + 10)) - static_cast<int16_t>(Get16(p + 6))) * 2540 / unitsPerInch);
        d->wmf.yExt = static_cast<int>(static_cast<int64_t>(static_cast<int16_t>(Get16(p + 12)) - static_cast<int16_t>(Get16(p + 8))) * 2540 / unitsPerInch);
        return S_OK;
    }
    if (n >= 44 && Get32(p) == 1 && Get32(p + 40) == 0x464D4520u) {
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(n), p);
        if (!emf) return CTL_E_INVALIDPICTURE;
        d->picType = PICTYPE_ENHMETAFILE;
        d->emf.hemf = emf;
        return S_OK;
    }
    return CTL_E_INVALIDPICTURE;
}

// ---- fonts ------------------------------------------------------------------------------------------
class Font final : public YxComObjectRoot,
                   public IFont,
                   public YxComDispatchImpl<IFontDisp>,
                   public YxComPointContainer {
public:
    static constexpr bool kAggregatable = false;
    // The name is copied into m_name, so the descriptor's string need not outlive the call. No
    // HFONT is made yet; get_hFont does that on first use.
    Font(IUnknown *outer, const FONTDESC &d) : YxComObjectRoot(outer), m_notify(this, IID_IPropertyNotifySink) {
        SetPoints({&m_notify});
        m_name = d.lpstrName ? d.lpstrName : u"";
        m_size = d.cySize;
        m_weight = d.sWeight;
        m_charset = d.sCharset;
        m_italic = d.fItalic != 0;
        m_underline = d.fUnderline != 0;
        m_strike = d.fStrikethrough != 0;
    }
    ~Font() override {
        m_notify.UnadviseAll();
        Drop();
    }
    YX_COM_IUNKNOWN

    HRESULT get_Name(BSTR *p) override { return p ? (*p = AllocBstr(m_name)) ? S_OK : E_OUTOFMEMORY : E_POINTER; }
    HRESULT put_Name(BSTR v) override {
        if (!v) return CTL_E_INVALIDPROPERTYVALUE;
        return Change(0, [&] { m_name.assign(v, SysStringLen(v)); });
    }
    HRESULT get_Size(CY *p) override { return p ? (*p = m_size, S_OK) : E_POINTER; }
    HRESULT put_Size(CY v) override {
        // CY counts in 1/10000, so 8 points are 80000; zero and negative sizes are refused.
        if (v.int64 <= 0) return CTL_E_INVALIDPROPERTYVALUE;
        return Change(2, [&] { m_size = v; });
    }
    // Bold is a view of the weight, not a field: 600 reads as bold and 500 does not, and setting
    // it overwrites the weight with 700 or 400.
    HRESULT get_Bold(BOOL *p) override { return p ? (*p = m_weight > 550, S_OK) : E_POINTER; }
    HRESULT put_Bold(BOOL v) override { return Change(3, [&] { m_weight = v ? 700 : 400; }); }
    // The VARIANT_BOOL forms serve IFontDisp, where true is -1. The setters turn it into a BOOL
    // and go on to the BOOL form, so Change is reached by one path.
    HRESULT get_Bold(VARIANT_BOOL *p) override { return p ? (*p = m_weight > 550 ? VARIANT_TRUE : VARIANT_FALSE, S_OK) : E_POINTER; }
    HRESULT put_Bold(VARIANT_BOOL v) override { return put_Bold(static_cast<BOOL>(v != VARIANT_FALSE)); }
    HRESULT get_Italic(BOOL *p) override { return p ? (*p = m_italic, S_OK) : E_POINTER; }
    HRESULT put_Italic(BOOL v) override { return Change(4, [&] { m_italic = v != 0; }); }
    HRESULT get_Italic(VARIANT_BOOL *p) override { return p ? (*p = m_italic ? VARIANT_TRUE : VARIANT_FALSE, S_OK) : E_POINTER; }
    HRESULT put_Italic(VARIANT_BOOL v) override { return put_Italic(static_cast<BOOL>(v != VARIANT_FALSE)); }
    HRESULT get_Underline(BOOL *p) override { return p ? (*p = m_underline, S_OK) : E_POINTER; }
    HRESULT put_Underline(BOOL v) override { return Change(5, [&] { m_underline = v != 0; }); }
    HRESULT get_Underline(VARIANT_BOOL *p) override { return p ? (*p = m_underline ? VARIANT_TRUE : VARIANT_FALSE, S_OK) : E_POINTER; }
    HRESULT put_Underline(VARIANT_BOOL v) override { return put_Underline(static_cast<BOOL>(v != VARIANT_FALSE)); }
    HRESULT get_Strikethrough(BOOL *p) override { return p ? (*p = m_strike, S_OK) : E_POINTER; }
    HRESULT put_Strikethrough(BOOL v) override { return Change(6, [&] { m_strike = v != 0; }); }
    HRESULT get_Strikethrough(VARIANT_BOOL *p) override { return p ? (*p = m_strike ? VARIANT_TRUE : VARIANT_FALSE, S_OK) : E_POINTER; }
    HRESULT put_Strikethrough(VARIANT_BOOL v) override { return put_Strikethrough(static_cast<BOOL>(v != VARIANT_FALSE)); }
    HRESULT get_Weight(SHORT *p) override { return p ? (*p = m_weight, S_OK) : E_POINTER; }
    HRESULT put_Weight(SHORT v) override {
        if (v < 0 || v > 1000) return CTL_E_INVALIDPROPERTYVALUE;
        return Change(7, [&] { m_weight = v; });
    }
    HRESULT get_Charset(SHORT *p) override { return p ? (*p = m_charset, S_OK) : E_POINTER; }
    HRESULT put_Charset(SHORT v) override { return Change(8, [&] { m_charset = v; }); }
    // The HFONT is cached and stays the font's own: the caller must not delete it. Change deletes
    // it, and so does SetRatio when the ratio differs.
    HRESULT get_hFont(HFONT *p) override {
        if (!p) return E_POINTER;
        if (!m_font) {
            LOGFONTA lf{};
            // points to logical units through the ratio (72 : 2540 by default)
            // (a script's size: the product is taken wide and the height clamped)
            const __int128 wide =
                static_cast<__int128>(m_size.int64) * m_cyLogical * 635 / (static_cast<__int128>(m_cyHimetric) * 18);
            // 635 / 18 is 2540 / 72 reduced, so the default ratio leaves the size alone: 80000
            // stays 80000. With 96 : 2540 it becomes 106666.
            const long long h = wide > INT64_MAX ? INT64_MAX : wide < INT64_MIN ? INT64_MIN : static_cast<long long>(wide);
            // h is in 1/10000 of a logical unit and is rounded here: 106666 has a remainder of
            // 6666, over 5000, so the height is -11; 80000 gives -8. The minus sign makes GDI
            // match the character height rather than the cell height.
            lf.lfHeight = YxSatLong(h % 10000 > 5000 ? -(h / 10000) - 1 : -(h / 10000));
            lf.lfWeight = m_weight;
            lf.lfItalic = m_italic;
            lf.lfUnderline = m_underline;
            lf.lfStrikeOut = m_strike;
            lf.lfCharSet = static_cast<BYTE>(m_charset);
            const std::string face = Utf8(m_name.c_str());
            std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
            m_font = CreateFontIndirectA(&lf);
            if (!m_font) return E_FAIL;
        }
        *p = m_font;
        return S_OK;
    }
    HRESULT Clone(IFont **pp) override {
        if (!pp) return E_POINTER;
        FONTDESC d = Desc();
        // The clone gets the properties and the ratio but neither the sinks nor the HFONT, which
        // it makes for itself.
        Font *f = new (std::nothrow) Font(nullptr, d);
        if (!f) return E_OUTOFMEMORY;
        f->m_cyLogical = m_cyLogical;
        f->m_cyHimetric = m_cyHimetric;
        *pp = static_cast<IFont *>(f); // the creator's reference
        return S_OK;
    }
    HRESULT IsEqual(IFont *other) override {
        if (!other) return E_POINTER;
        YxComFontParts o;
        if (!YxComReadFont(other, &o)) return S_FALSE;
        const bool same = o.name == m_name && o.size.int64 == m_size.int64 && o.weight == m_weight &&
                          o.charset == m_charset && o.italic == m_italic && o.underline == m_underline &&
                          o.strike == m_strike;
        return same ? S_OK : S_FALSE;
    }
    HRESULT SetRatio(LONG cyLogical, LONG cyHimetric) override {
        if (cyLogical == 0 || cyHimetric == 0) return E_FAIL;
        // The cached HFONT was sized with the old ratio, so it goes only when the ratio really
        // changes.
        if (cyLogical != m_cyLogical || cyHimetric != m_cyHimetric) Drop();
        m_cyLogical = cyLogical;
        m_cyHimetric = cyHimetric;
        return S_OK;
    }
    HRESULT QueryTextMetrics(TEXTMETRICA *tm) override {
        if (!tm) return E_POINTER;
        HFONT f;
        HRESULT hr = get_hFont(&f);
        if (FAILED(hr)) return hr;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, G(f));
        const BOOL ok = GetTextMetricsA(dc, tm);
        SelectObject(dc, old);
        DeleteDC(dc);
        return ok ? S_OK : E_FAIL;
    }
    // No count is kept for the handle: both calls only say whether f is the one cached now, and a
    // handle from before a change gets S_FALSE.
    HRESULT AddRefHfont(HFONT f) override { return f && f == m_font ? S_OK : S_FALSE; }
    HRESULT ReleaseHfont(HFONT f) override { return f && f == m_font ? S_OK : S_FALSE; }
    HRESULT SetHdc(HDC) override { return S_OK; }

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IFont) return static_cast<IFont *>(this);
        if (iid == IID_IDispatch || iid == IID_IFontDisp) return static_cast<IFontDisp *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        return nullptr;
    }

private:
    FONTDESC Desc() {
        FONTDESC d{sizeof(FONTDESC), m_name.data(), m_size, m_weight, m_charset, m_italic, m_underline, m_strike};
        return d;
    }
    // Every property setter comes through here. The sinks are asked first and one S_FALSE leaves
    // the font untouched. Then the value is set and the old HFONT deleted before OnChanged, so a
    // sink that reads back gets the new value and a fresh handle. Sinks are told even when the
    // value was the same.
    template <class F> HRESULT Change(DISPID id, F set) {
        if (m_notify.FireOnRequestEdit(id) == S_FALSE) return CTL_E_SETNOTPERMITTED;
        set();
        Drop();
        m_notify.FireOnChanged(id);
        return S_OK;
    }
    void Drop() {
        if (m_font) DeleteObject(G(m_font));
        m_font = nullptr;
    }
    YxComConnectionPoint m_notify;
    std::u16string m_name;
    CY m_size{};
    SHORT m_weight = 400, m_charset = 0;
    bool m_italic = false, m_underline = false, m_strike = false;
    LONG m_cyLogical = 72, m_cyHimetric = 2540;
    HFONT m_font = nullptr;
};

} // namespace

// Reads each property through the interface and stops at the first failure. out may then be partly
// filled, so it counts only when true is returned.
bool YxComReadFont(IFont *f, YxComFontParts *out) {
    BSTR name = nullptr;
    BOOL italic = FALSE, underline = FALSE, strike = FALSE;
    if (!f || FAILED(f->get_Name(&name)) || FAILED(f->get_Size(&out->size)) || FAILED(f->get_Weight(&out->weight)) ||
        FAILED(f->get_Charset(&out->charset)) || FAILED(f->get_Italic(&italic)) ||
        FAILED(f->get_Underline(&underline)) || FAILED(f->get_Strikethrough(&strike))) {
        SysFreeString(name);
        return false;
    }
    out->name.assign(name ? name : u"", SysStringLen(name));
    SysFreeString(name);
    out->italic = italic != FALSE;
    out->underline = underline != FALSE;
    out->strike = strike != FALSE;
    return true;
}

YXPLAT_API HRESULT OleCreatePictureIndirect(PICTDESC *desc, const IID &riid, BOOL own, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (desc) {
        if (desc->cbSizeofstruct < sizeof(UINT) * 2) return E_INVALIDARG;
        const int t = static_cast<int>(desc->picType);
        if (t < PICTYPE_UNINITIALIZED || t > PICTYPE_ENHMETAFILE) return E_INVALIDARG;
        // A bitmap handle is tested with GDI, the other kinds only for null. A null desc skips all
        // this and gives an empty picture.
        if ((t == PICTYPE_BITMAP && GetObjectType(G(desc->bmp.hbitmap)) != OBJ_BITMAP) ||
            (t == PICTYPE_ICON && !desc->icon.hicon) || (t == PICTYPE_METAFILE && !desc->wmf.hmeta) ||
            (t == PICTYPE_ENHMETAFILE && !desc->emf.hemf))
            return E_INVALIDARG;
    }
    Picture *p = new (std::nothrow) Picture(nullptr, desc, own != FALSE);
    if (!p) return E_OUTOFMEMORY;
    // InnerQueryInterface takes the caller's reference and InnerRelease gives up the one the
    // object was created with. OleCreateFontIndirect ends the same way.
    const HRESULT hr = p->InnerQueryInterface(riid, ppv);
    p->InnerRelease();
    return hr;
}

YXPLAT_API HRESULT OleLoadPicture(IStream *stm, LONG size, BOOL, const IID &riid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!stm || size < 0) return E_INVALIDARG;
    std::string data;
    char buf[65536];
    for (;;) {
        ULONG want = sizeof buf;
        // size 0 means read until the stream ends. Otherwise only the bytes still wanted are asked
        // for, so nothing behind the picture is consumed: 100000 is read as 65536 and then 34464
        // when the reads are full.
        if (size) {
            if (data.size() >= static_cast<size_t>(size)) break;
            want = static_cast<ULONG>(std::min<size_t>(sizeof buf, static_cast<size_t>(size) - data.size()));
        }
        ULONG got = 0;
        if (FAILED(stm->Read(buf, want, &got))) return STG_E_READFAULT;
        if (!got) break;
        data.append(buf, got);
        if (data.size() > (size_t{1} << 30)) return E_OUTOFMEMORY;
    }
    if (size && data.size() < static_cast<size_t>(size)) return CTL_E_INVALIDPICTURE;
    PICTDESC d;
    HRESULT hr = PictureFromBytes(data, &d);
    if (FAILED(hr)) return hr;
    hr = OleCreatePictureIndirect(&d, riid, TRUE, ppv);
    if (FAILED(hr)) {
        // the handles were not taken
        if (d.picType == PICTYPE_BITMAP) DeleteObject(G(d.bmp.hbitmap));
        else if (d.picType == PICTYPE_ICON) DestroyIcon(d.icon.hicon);
        else if (d.picType == PICTYPE_METAFILE) DeleteMetaFile(d.wmf.hmeta);
        else if (d.picType == PICTYPE_ENHMETAFILE) DeleteEnhMetaFile(d.emf.hemf);
    }
    return hr;
}

YXPLAT_API HRESULT OleCreateFontIndirect(FONTDESC *desc, const IID &riid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // These defaults apply only when desc is null; a given descriptor replaces them all, and Font
    // copies the name it points to.
    FONTDESC d{sizeof(FONTDESC), const_cast<LPOLESTR>(u"MS Sans Serif"), CY{}, 400, 0, FALSE, FALSE, FALSE};
    d.cySize.int64 = 80000; // 8 points
    if (desc) {
        if (desc->cbSizeofstruct != sizeof(FONTDESC)) return E_INVALIDARG;
        d = *desc;
    }
    Font *f = new (std::nothrow) Font(nullptr, d);
    if (!f) return E_OUTOFMEMORY;
    const HRESULT hr = f->InnerQueryInterface(riid, ppv);
    f->InnerRelease();
    return hr;
}

YXPLAT_API HCURSOR OleIconToCursor(HINSTANCE, HICON icon) {
    ICONINFO ii{};
    if (!icon || !GetIconInfo(icon, &ii)) return nullptr;
    BITMAP bm{};
    GetObjectA(G(ii.hbmMask), sizeof bm, &bm);
    // The same bitmaps are reused; fIcon = FALSE makes CreateIconIndirect build a cursor and take
    // the hotspot, which it ignores for icons.
    ii.fIcon = FALSE;
    ii.xHotspot = static_cast<DWORD>(bm.bmWidth / 2);
    // The hotspot is the centre. For a monochrome icon the mask holds two stacked halves, so a
    // 32x64 mask gives 64 / 2 / 2 = 16.
    ii.yHotspot = static_cast<DWORD>((ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2) / 2);
    HICON c = CreateIconIndirect(&ii);
    if (ii.hbmMask) DeleteObject(G(ii.hbmMask));
    if (ii.hbmColor) DeleteObject(G(ii.hbmColor));
    return reinterpret_cast<HCURSOR>(c);
}

// The saved form of a picture and a picture from it (property sets).
HRESULT YxComPictureBytes(IUnknown *pic, std::string *out) {
    IPicture *p = nullptr;
    if (!pic || FAILED(pic->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&p)))) return DISP_E_BADVARTYPE;
    out->clear();
    SHORT type = PICTYPE_NONE;
    p->get_Type(&type);
    HRESULT hr = S_OK;
    // An empty picture cannot be saved, as Bytes fails for it, so it becomes an empty string;
    // YxComPictureFromBytes turns that back into an empty picture.
    if (type != PICTYPE_NONE && type != PICTYPE_UNINITIALIZED) {
        IStream *stm = nullptr;
        // TRUE makes the stream free its memory on the last Release, so the bytes are copied out
        // before that and h is not freed here.
        hr = CreateStreamOnHGlobal(nullptr, TRUE, &stm);
        LONG size = 0;
        if (SUCCEEDED(hr)) hr = p->SaveAsFile(stm, TRUE, &size);
        HGLOBAL h = nullptr;
        if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stm, &h);
        if (SUCCEEDED(hr)) {
            const char *b = static_cast<const char *>(GlobalLock(h));
            // The size comes from SaveAsFile because the global block may be larger than what was
            // written.
            out->assign(b, static_cast<size_t>(size));
            GlobalUnlock(h);
        }
        if (stm) stm->Release();
    }
    p->Release();
    return hr;
}

HRESULT YxComPictureFromBytes(const std::string &bytes, IDispatch **out) {
    if (bytes.empty()) {
        // an empty picture
        return OleCreatePictureIndirect(nullptr, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(out));
    }
    PICTDESC d;
    HRESULT hr = PictureFromBytes(bytes, &d);
    if (FAILED(hr)) return hr;
    return OleCreatePictureIndirect(&d, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(out));
}
