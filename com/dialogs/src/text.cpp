// The 3D text dialog: the sample text in a buffer of the record, the
// alignment as the dialog's flags, and a font of its own made from the
// stock font and written back to it after OK.
#include "dialogs.h"

#include <cstring>

namespace yxcomdlg {

namespace {

// TextAlign 0-8 (left, centre, right columns of top, centre, bottom)
const uint32_t kAlignFlags[9] = {0, 256, 512, 16, 272, 528, 32, 288, 544};

// A value outside 0 to 8 becomes top left, the same as 0. TextAlign 4 gives 272, which is 256 for
// the centre column plus 16 for the centre row.
uint32_t AlignFlags(SHORT align) { return align >= 0 && align <= 8 ? kAlignFlags[align] : 0; }
// The reverse needs an exact match: 272 gives 4, and a combination not in the table gives 0.
SHORT AlignIndex(uint32_t flags) {
    for (SHORT i = 0; i < 9; ++i)
        if (kAlignFlags[i] == flags) return i;
    return 0;
}

// The caller must release a non-null result.
IFont *FontOf(IDispatch *d) {
    IFont *f = nullptr;
    if (!d || FAILED(d->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f)))) return nullptr;
    return f;
}

// The dialog's font as the stock font's parts.
void WriteBack(IFont *f, HFONT font) {
    LOGFONTA lf{};
    // A result shorter than the whole structure means the handle gave no complete font
    // description, and the stock font is left unchanged.
    if (GetObjectA(reinterpret_cast<HGDIOBJ>(font), sizeof lf, &lf) != static_cast<int>(sizeof lf)) return;
    lf.lfFaceName[sizeof lf.lfFaceName - 1] = '\0';
    BSTR name = yxctl::Wide(lf.lfFaceName, sizeof lf.lfFaceName);
    f->put_Name(name);
    SysFreeString(name);
    LONG points = lf.lfHeight;
    // A negative height is the character height in pixels. At 96 dpi, -16 becomes 16 * 72 / 96 =
    // 12 points; the division drops fractions, so -13 gives 9.
    if (points < 0) {
        HDC screen = GetDC(nullptr);
        const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ReleaseDC(nullptr, screen);
        points = -points * 72 / (dpi > 0 ? dpi : 96);
    }
    CY size;
    // CY counts in ten-thousandths, so 12 points are stored as 120000.
    size.int64 = static_cast<int64_t>(points) * 10000;
    f->put_Size(size);
    f->put_Bold(lf.lfWeight > 700);
    f->put_Italic(lf.lfItalic != 0);
    f->put_Underline(lf.lfUnderline != 0);
    f->put_Strikethrough(lf.lfStrikeOut != 0);
    // Put after Bold, which sets a weight of its own on a standard font, so that the exact weight
    // is the one that remains.
    f->put_Weight(static_cast<SHORT>(lf.lfWeight));
    f->put_Charset(lf.lfCharSet);
}

} // namespace

HRESULT CYorlRasterDlg::Get3dText(LONG hWnd, SHORT *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = 0;
    BeginShow();
    char text[250] = {};
    const std::string sample = yxctl::Ansi(m_SampleText);
    // At most 249 bytes are copied into the zeroed buffer, so it stays terminated however long the
    // sample is.
    std::memcpy(text, sample.data(), std::min(sample.size(), sizeof text - 1));
    TEXTDLGPARM p{};
    p.uStructSize = sizeof p;
    p.pszSampleText = text;
    p.uSampleTextLen = sizeof text;
    p.nAngle = m_Angle;
    p.uStyle = static_cast<uint32_t>(static_cast<int32_t>(m_TextStyle));
    p.uAlign = AlignFlags(m_TextAlign);
    p.bWordWrap = m_TextWordWrap ? TRUE : FALSE;
    IFont *stock = FontOf(m_font);
    if (stock) {
        // The handle from get_hFont belongs to the font object. The dialog gets a copy built from
        // its description, so the DeleteObject at the end never touches the stock font's handle.
        HFONT own = nullptr;
        LOGFONTA lf{};
        if (SUCCEEDED(stock->get_hFont(&own)) && own &&
            GetObjectA(reinterpret_cast<HGDIOBJ>(own), sizeof lf, &lf) == static_cast<int>(sizeof lf))
            p.hFont = CreateFontIndirectA(&lf);
    }
    p.crText = yxctl::Translate(m_TextColor);
    p.crBorder = yxctl::Translate(m_TextHiliteColor);
    p.crShadow = yxctl::Translate(m_ShadowColor);
    p.nShadowX = m_ShadowXDepth;
    p.nShadowY = m_ShadowYDepth;
    p.bUseForeImage = m_TextUseForegroundImage ? TRUE : FALSE;
    Taken t, fore;
    Take(m_Raster, &t);
    Take(m_TextForegroundBitmap, &fore);
    ApplyDialogFont();
    const int status =
        Y_DlgGetText(Owner(hWnd), t.bitmap, fore.bitmap, &p, static_cast<uint32_t>(m_UIFlags), Help(), nullptr);
    HRESULT hr = S_OK;
    // Properties change only on this status; after any other the control keeps the values it had.
    if (status == 1) {
        // The result is held until the end, so a failed notification does not keep the dialog's
        // values from being stored.
        hr = NotifyRaster(m_TextForegroundBitmap, 258);
        text[sizeof text - 1] = '\0';
        BSTR copy = yxctl::Wide(text, sizeof text);
        // The old text is freed only once the copy exists; if the allocation fails the control
        // keeps its sample.
        if (copy) {
            SysFreeString(m_SampleText);
            m_SampleText = copy;
        }
        m_Angle = p.nAngle;
        m_TextStyle = static_cast<SHORT>(p.uStyle);
        m_TextAlign = AlignIndex(p.uAlign);
        m_TextWordWrap = p.bWordWrap ? VARIANT_TRUE : VARIANT_FALSE;
        // Has to come before the handle is deleted and the stock font released below.
        if (p.hFont && stock) WriteBack(stock, p.hFont);
        m_TextColor = p.crText;
        m_TextHiliteColor = p.crBorder;
        m_ShadowXDepth = static_cast<SHORT>(p.nShadowX);
        m_ShadowYDepth = static_cast<SHORT>(p.nShadowY);
        m_ShadowColor = p.crShadow;
        m_TextUseForegroundImage = p.bUseForeImage ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // the font in the record is ours whatever the status
    if (p.hFont) DeleteObject(reinterpret_cast<HGDIOBJ>(p.hFont));
    if (stock) stock->Release();
    if (status != 1) return Status(status, pRet);
    return FAILED(hr) ? hr : S_OK;
}

} // namespace yxcomdlg
