/*
 * Checks the data, encodes it with libzint and turns zint's bitmap into one dark or light byte per
 * pixel. Draw passes the length to Symbology, which picks the zint type, and sets the option
 * fields that type reads. Encoding must succeed before the bitmap is asked for, and only then is
 * the output written, so a refusal leaves it as it was.
 */
#include "draw.h"

#include <zint.h>

#include <memory>

namespace yxbar {

namespace {

// With check set, the length tells whether a check digit came along: 13 digits of EAN-13 take the
// _CHK type, which verifies the last one, while 12 take the plain type, which computes it.
int Symbology(Symbol s, bool check, size_t length) {
    switch (s) {
    case Symbol::Ean13: return check && length == 13 ? BARCODE_EANX_CHK : BARCODE_EANX;
    case Symbol::Ean8: return check && length == 8 ? BARCODE_EANX_CHK : BARCODE_EANX;
    case Symbol::UpcA: return check && length == 12 ? BARCODE_UPCA_CHK : BARCODE_UPCA;
    case Symbol::UpcE: return check && length == 8 ? BARCODE_UPCE_CHK : BARCODE_UPCE;
    case Symbol::Code39: return BARCODE_CODE39;
    case Symbol::Code128: return BARCODE_CODE128;
    case Symbol::Interleaved25: return BARCODE_C25INTER;
    case Symbol::Codabar: return BARCODE_CODABAR;
    case Symbol::Pdf417: return BARCODE_PDF417;
    case Symbol::CodeOne: return BARCODE_CODEONE;
    }
    return 0;
}

} // namespace

int Draw(Symbol s, const std::string &data, const DrawOptions &o, Modules *out) {
    // EAN and UPC take digits of fixed counts; zint would pad or pick another
    // size silently
    const size_t n = data.size();
    bool digits = true;
    for (char c : data) digits = digits && c >= '0' && c <= '9';
    switch (s) {
    case Symbol::Ean13: if (!digits || (n != 12 && n != 13)) return -416; break;
    case Symbol::Ean8: if (!digits || (n != 7 && n != 8)) return -416; break;
    case Symbol::UpcA: if (!digits || (n != 11 && n != 12)) return -416; break;
    case Symbol::UpcE: if (!digits || (n != 7 && n != 8)) return -416; break;
    case Symbol::Interleaved25: if (!digits) return -416; break;
    default: break;
    }
    // After the switch, so empty EAN or UPC data gives -416 and other empty data -415.
    if (n == 0) return -415;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) return -1;
    // These four verify a full-length check digit whatever the caller's option says.
    const bool fixed = s == Symbol::Ean13 || s == Symbol::Ean8 || s == Symbol::UpcA || s == Symbol::UpcE;
    sym->symbology = Symbology(s, o.checkDigit || fixed, n);
    sym->show_hrt = o.text ? 1 : 0;
    sym->scale = 0.5f; // one pixel a module
    sym->input_mode = DATA_MODE;
    if (s == Symbol::Code39 && o.checkDigit) sym->option_2 = 1;
    if (s == Symbol::Pdf417) {
        sym->option_1 = o.pdfEccLevel;
        sym->option_2 = o.pdfColumns;
        sym->option_3 = o.pdfRows;
    }
    if (s == Symbol::CodeOne) sym->option_2 = o.codeOneVersion;
    const int e = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char *>(data.data()), int(n));
    // Lower nonzero codes are warnings; the symbol is still encoded.
    if (e >= ZINT_ERROR) {
        switch (e) {
        case ZINT_ERROR_TOO_LONG: return -424;
        case ZINT_ERROR_INVALID_CHECK: return -410;
        case ZINT_ERROR_INVALID_OPTION: return -411;
        case ZINT_ERROR_MEMORY: return -1;
        default: return -416;
        }
    }
    if (ZBarcode_Buffer(sym.get(), 0) >= ZINT_ERROR || !sym->bitmap) return -416;
    out->width = sym->bitmap_width;
    out->height = sym->bitmap_height;
    out->dark.assign(size_t(out->width) * size_t(out->height), 0);
    const unsigned char *p = sym->bitmap;
    // Three bytes make a pixel, and 384 is 3 x 128: a sum of 383 is dark, 384 light.
    for (size_t i = 0; i < out->dark.size(); ++i, p += 3) out->dark[i] = (p[0] + p[1] + p[2]) < 384 ? 1 : 0;
    return 1;
}

std::string DrawVersion() {
    const int v = ZBarcode_Version();
    return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
}

} // namespace yxbar
