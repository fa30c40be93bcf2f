/*
 * Wraps Windows GDI fonts, pens, brushes, bitmaps, icons and image lists as streamable objects.
 * The plain C++ fields are the master copy. Font, pen, brush, icon and image list handles are
 * built from them on the first Handle() call, cached, and dropped when a field the handle depends
 * on changes, so setters free the handle, store the value, then call Changed(). A bitmap instead
 * keeps its pixels in a DIB section that GDI and the code share. Loaders decode into a temporary
 * array of 0xAARRGGBB words before touching the object, so bad data leaves the old picture in
 * place.
 */
#include <yx/vcl/formfile.h>
#include <yx/vcl/graphics.h>
#include <yx/vcl/typinfo.h>

#include <algorithm>
#include <cstring>

namespace vcl {

const TEnumInfo FontStyleInfo{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
const TEnumInfo FontPitchInfo{"TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}};
const TEnumInfo PenStyleInfo{"TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
const TEnumInfo PenModeInfo{"TPenMode",
                            {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
                             "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor",
                             "pmNotXor"}};
const TEnumInfo BrushStyleInfo{
    "TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};

namespace {
// Pairs each charset number with the identifier that the Charset property of TFont uses through
// CharsetIdents.
const TIdentMapEntry kCharsets[] = {
    {0, "ANSI_CHARSET"},       {1, "DEFAULT_CHARSET"},   {2, "SYMBOL_CHARSET"},      {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"}, {130, "JOHAB_CHARSET"},     {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"}, {162, "TURKISH_CHARSET"},  {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},   {178, "ARABIC_CHARSET"},  {186, "BALTIC_CHARSET"},    {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};
}  // namespace
const TIdentMap CharsetIdents{kCharsets, sizeof kCharsets / sizeof kCharsets[0]};

// Size is marked as not stored because it is computed from Height; Height alone carries the font's
// size in a form file.
VCL_IMPLEMENT_CLASS(TGraphicsObject)
VCL_IMPLEMENT_CLASS(TFont, {
    IntegerProp<&TFont::Charset, &TFont::SetCharset>("Charset").Idents(CharsetIdents),
    ColorProp<&TFont::Color, &TFont::SetColor>("Color"),
    IntegerProp<&TFont::Height, &TFont::SetHeight>("Height"),
    StringProp<&TFont::Name, &TFont::SetName>("Name"),
    EnumProp<&TFont::Pitch, &TFont::SetPitch>("Pitch", FontPitchInfo).Default(fpDefault),
    IntegerProp<&TFont::Size, &TFont::SetSize>("Size").Stored(false),
    SetProp<&TFont::Style, &TFont::SetStyle>("Style", FontStyleInfo),
})
VCL_IMPLEMENT_CLASS(TPen, {
    ColorProp<&TPen::Color, &TPen::SetColor>("Color").Default(clBlack),
    EnumProp<&TPen::Mode, &TPen::SetMode>("Mode", PenModeInfo).Default(pmCopy),
    EnumProp<&TPen::Style, &TPen::SetStyle>("Style", PenStyleInfo).Default(psSolid),
    IntegerProp<&TPen::Width, &TPen::SetWidth>("Width").Default(1),
})
VCL_IMPLEMENT_CLASS(TBrush, {
    ColorProp<&TBrush::Color, &TBrush::SetColor>("Color").Default(clWhite),
    EnumProp<&TBrush::Style, &TBrush::SetStyle>("Style", BrushStyleInfo).Default(bsSolid),
})
VCL_IMPLEMENT_CLASS(TGraphic)
VCL_IMPLEMENT_CLASS(TBitmap)
VCL_IMPLEMENT_CLASS(TIcon)
VCL_IMPLEMENT_CLASS(TImageList, {
    IntegerProp<&TImageList::Height, &TImageList::SetHeight>("Height").Default(16),
    IntegerProp<&TImageList::Width, &TImageList::SetWidth>("Width").Default(16),
    EventProp<&TImageList::OnChange>("OnChange"),
})

static const TClassRegistration kGraphicsClasses{&TFont::StaticClass, &TPen::StaticClass,    &TBrush::StaticClass,
                                                 &TBitmap::StaticClass, &TIcon::StaticClass, &TImageList::StaticClass};

// Each setter calls this last, once the new value is in place, so a handler that asks for Handle()
// gets an object built from the new state.
void TGraphicsObject::Changed() { OnChange(this); }

/* ---- fonts --------------------------------------------------------------- */

TFont::TFont() = default;
// The font owns its cached handle, including one adopted through SetHandle, so it is deleted here.
TFont::~TFont() { FreeHandle(); }

// Clearing the pointer after the delete is what makes Handle() build a new object next time, and
// it makes a second call harmless.
void TFont::FreeHandle() {
  if (handle_) DeleteObject(reinterpret_cast<HGDIOBJ>(handle_));
  handle_ = nullptr;
}

// Translates the fields into the structure CreateFontIndirectA takes. Colour has no place in it.
// The shift binds tighter than the &, so each test reads as style_ & (1u << flag).
LOGFONTA TFont::LogFont() const {
  LOGFONTA lf{};
  lf.lfHeight = height_;
  lf.lfWeight = (style_ & 1u << fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style_ & 1u << fsItalic) ? 1 : 0;
  lf.lfUnderline = (style_ & 1u << fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (style_ & 1u << fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(charset_);
  // The low two bits of lfPitchAndFamily hold the pitch: 1 is fixed, 2 is variable, 0 leaves it to
  // the font mapper.
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch_ == fpFixed ? 1 : pitch_ == fpVariable ? 2 : 0);
  // Copies at most 31 characters; the structure was zeroed above, so the last byte stays a
  // terminator.
  std::strncpy(lf.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
  return lf;
}

// The reverse of LogFont. Weight collapses to bold or not: 700 and up sets fsBold, while 600 reads
// as normal and would be written back as FW_NORMAL. The colour is left alone.
void TFont::SetLogFont(const LOGFONTA &lf) {
  FreeHandle();
  height_ = lf.lfHeight;
  style_ = (lf.lfWeight >= FW_BOLD ? 1u << fsBold : 0) | (lf.lfItalic ? 1u << fsItalic : 0) |
           (lf.lfUnderline ? 1u << fsUnderline : 0) | (lf.lfStrikeOut ? 1u << fsStrikeOut : 0);
  charset_ = lf.lfCharSet;
  int pitch = lf.lfPitchAndFamily & 3;
  pitch_ = pitch == 1 ? fpFixed : pitch == 2 ? fpVariable : fpDefault;
  // The length is bounded because a face name that fills the whole array may have no terminator.
  name_.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  Changed();
}

// Creates the GDI font on first use and keeps it. The font retains ownership, and the handle is
// valid only until the next setter, SetLogFont or Assign that frees it.
HFONT TFont::Handle() {
  if (!handle_) {
    LOGFONTA lf = LogFont();
    handle_ = CreateFontIndirectA(&lf);
  }
  return handle_;
}

// Adopts an existing GDI font: its description is read into the fields and the object becomes its
// owner, so the caller must not delete Value afterwards.
void TFont::SetHandle(HFONT Value) {
  LOGFONTA lf{};
  // GetObjectA returns the number of bytes it filled in; a count other than a full LOGFONTA means
  // the handle is not a usable font, and nothing has been changed yet.
  if (!Value || GetObjectA(reinterpret_cast<HGDIOBJ>(Value), sizeof lf, &lf) != static_cast<int>(sizeof lf))
    throw EInvalidGraphic("Invalid font handle");
  SetLogFont(lf);
  // SetLogFont calls Changed(), and a handler there may have asked for Handle() and so created a
  // font. That one is released before Value takes its place.
  FreeHandle();
  handle_ = Value;
}

// An empty name is ignored, not stored. Names are cut to 31 characters, the most that fits in
// lfFaceName with its terminator.
void TFont::SetName(const std::string &v) {
  if (v.empty() || v == name_) return;
  FreeHandle();
  name_ = v.substr(0, LF_FACESIZE - 1);
  Changed();
}

void TFont::SetHeight(int v) {
  if (v == height_) return;
  FreeHandle();
  height_ = v;
  Changed();
}

// Points are 1/72 inch. A negative height means character height in pixels, so it gives a positive
// size: at 96 pixels per inch, height -13 gives 13 * 72 / 96 = 9.75, rounded to 10. A positive
// height, which GDI takes as cell height, shows up as a negative size.
int TFont::Size() const { return MulDiv(-height_, 72, PixelsPerInch); }

// Goes through SetHeight, which frees the handle and notifies. At 96 pixels per inch, size 10
// becomes 13.33, rounded to height -13. Rounding to whole pixels means that nearby sizes can share
// a height.
void TFont::SetSize(int v) { SetHeight(-MulDiv(v, PixelsPerInch, 72)); }

void TFont::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;  // the handle does not hold the colour
  Changed();
}

void TFont::SetStyle(TFontStyles v) {
  // Keeps the four style bits and drops the rest before comparing, so stray high bits neither
  // count as a change nor get stored.
  v &= 15;
  if (v == style_) return;
  FreeHandle();
  style_ = v;
  Changed();
}

void TFont::SetPitch(TFontPitch v) {
  if (v == pitch_) return;
  FreeHandle();
  pitch_ = v;
  Changed();
}

// The range matches lfCharSet, which is a single byte; a larger number would be cut short in
// LogFont.
void TFont::SetCharset(int v) {
  if (v < 0 || v > 255) throw ERangeError::CreateFmt("Charset %d out of range", {v});
  if (v == charset_) return;
  FreeHandle();
  charset_ = v;
  Changed();
}

// Copies the description, not the handle: two objects holding one GDI handle would both delete it.
// Each font creates its own when needed. A source of another type goes to the base class.
void TFont::Assign(TPersistent *Source) {
  if (auto *f = dynamic_cast<TFont *>(Source)) {
    FreeHandle();
    name_ = f->name_, height_ = f->height_, color_ = f->color_, style_ = f->style_, pitch_ = f->pitch_;
    charset_ = f->charset_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

/* ---- pens and brushes ---------------------------------------------------- */

int PenModeToRop2(TPenMode Mode) {
  // R2_BLACK is 1, R2_WHITE 16, in the order of the modes below
  static const int rop[] = {1, 16, 11, 6, 13, 4, 14, 5, 12, 3, 15, 2, 9, 8, 7, 10};
  // The table is indexed by the mode's position: pmCopy is 4 and gives 13 (R2_COPYPEN), pmXor is
  // 14 and gives 7 (R2_XORPEN). The & 15 keeps the index inside the sixteen entries. Reordering
  // TPenMode requires reordering this table.
  return rop[static_cast<int>(Mode) & 15];
}

TPen::~TPen() { FreeHandle(); }

void TPen::FreeHandle() {
  if (handle_) DeleteObject(reinterpret_cast<HGDIOBJ>(handle_));
  handle_ = nullptr;
}

// The cached pen depends on style, width and colour. The style table is indexed by TPenStyle, so
// its order must follow the enum.
HPEN TPen::Handle() {
  if (!handle_) {
    static const int style[] = {PS_SOLID, 1, 2, 3, 4, PS_NULL, PS_INSIDEFRAME};
    handle_ = CreatePen(style[style_], width_, ColorToRGB(color_));
  }
  return handle_;
}

void TPen::SetColor(TColor v) {
  if (v == color_) return;
  FreeHandle();
  color_ = v;
  Changed();
}

void TPen::SetStyle(TPenStyle v) {
  if (v == style_) return;
  FreeHandle();
  style_ = v;
  Changed();
}

// The handle is kept, since an HPEN does not record the drawing mode; PenModeToRop2 gives the
// matching ROP2 code.
void TPen::SetMode(TPenMode v) {
  if (v == mode_) return;
  mode_ = v;
  Changed();
}

void TPen::SetWidth(int v) {
  // Negative widths become 0, which GDI draws as a one-pixel line. Clamping comes before the
  // comparison, so -5 on a pen of width 0 is no change.
  if (v < 0) v = 0;
  if (v == width_) return;
  FreeHandle();
  width_ = v;
  Changed();
}

void TPen::Assign(TPersistent *Source) {
  if (auto *p = dynamic_cast<TPen *>(Source)) {
    FreeHandle();
    color_ = p->color_, style_ = p->style_, mode_ = p->mode_, width_ = p->width_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

TBrush::~TBrush() { FreeHandle(); }

void TBrush::FreeHandle() {
  if (handle_) DeleteObject(reinterpret_cast<HGDIOBJ>(handle_));
  handle_ = nullptr;
}

// Chooses among three GDI calls by style: a solid brush, a null brush that paints nothing, or a
// hatch.
HBRUSH TBrush::Handle() {
  if (!handle_) {
    if (style_ == bsSolid) {
      handle_ = CreateSolidBrush(ColorToRGB(color_));
    } else if (style_ == bsClear) {
      LOGBRUSH lb{};
      lb.lbStyle = BS_NULL;
      handle_ = CreateBrushIndirect(&lb);
    } else {
      // Relies on the hatch styles standing in the same order as the HS_ constants: bsFDiagonal is
      // two after bsHorizontal, giving 0 + 2 = HS_FDIAGONAL.
      handle_ = CreateHatchBrush(HS_HORIZONTAL + (style_ - bsHorizontal), ColorToRGB(color_));
    }
  }
  return handle_;
}

void TBrush::SetColor(TColor v) {
  if (v == color_) return;
  FreeHandle();
  color_ = v;
  // A clear brush shows no colour, so giving it a new one turns it solid. To end up with a
  // coloured but clear brush, set Color first and Style second. Setting the colour it already has
  // returns early and leaves it clear.
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle v) {
  if (v == style_) return;
  FreeHandle();
  style_ = v;
  Changed();
}

void TBrush::Assign(TPersistent *Source) {
  if (auto *b = dynamic_cast<TBrush *>(Source)) {
    FreeHandle();
    color_ = b->color_, style_ = b->style_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

/* ---- pictures ------------------------------------------------------------ */

void TGraphic::LoadFromFile(const std::string &FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(f);
}

// The picture is encoded in memory first, so the file is not touched if SaveToStream throws.
void TGraphic::SaveToFile(const std::string &FileName) {
  TMemoryStream m;
  SaveToStream(m);
  m.SaveToFile(FileName);
}

// Stores the picture in the form file as a binary "Data" property in the same format as the file
// on disk. The last argument leaves the property out for an empty picture.
void TGraphic::DefineProperties(TFiler &Filer) {
  Filer.DefineBinaryProperty(
      "Data", [this](TStream &s) { LoadFromStream(s); }, [this](TStream &s) { SaveToStream(s); }, !Empty());
}

namespace {

// These four helpers read and write little-endian values byte by byte, so they work at any
// alignment, as file offsets need not be multiples of four.
uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void Put16(std::vector<uint8_t> &v, uint32_t x) { v.push_back(x & 0xFF), v.push_back(x >> 8 & 0xFF); }
void Put32(std::vector<uint8_t> &v, uint32_t x) { Put16(v, x & 0xFFFF), Put16(v, x >> 16); }

constexpr int kMaxSide = 32768;

// Takes everything from the current position to the end of the stream, so a picture has to be the
// last thing in its stream. A position past the end counts as empty; more than 2 GB is refused
// before any memory is allocated.
std::vector<uint8_t> ReadRest(TStream &s) {
  int64_t n = s.Size() - s.Position();
  if (n < 0) n = 0;
  if (n > (int64_t{1} << 31)) throw EInvalidGraphic("Bitmap image is not valid");
  std::vector<uint8_t> v(static_cast<size_t>(n));
  s.ReadBuffer(v.data(), n);
  return v;
}

/* A device-independent bitmap (header, palette, bits) as 0xAARRGGBB rows
 * from the top; an AND mask that may follow sets alpha. false when bad. */
bool DecodeDib(const uint8_t *p, size_t n, int &w, int &h, std::vector<uint32_t> &out, bool icon) {
  // 40 bytes is the size of the basic info header; the fixed offsets below are read only once that
  // much is known to be present.
  if (n < 40) return false;
  uint32_t hs = U32(p);
  if (hs < 40 || hs > n) return false;
  int32_t bw = static_cast<int32_t>(U32(p + 4)), bh = static_cast<int32_t>(U32(p + 8));
  uint16_t bits = U16(p + 14);
  uint32_t comp = U32(p + 16), used = U32(p + 32);
  if (comp != BI_RGB && !(comp == 3 && bits == 32)) return false;
  // A negative height marks rows stored from the top down; otherwise the bottom row comes first.
  bool top_down = bh < 0;
  if (bh < 0) bh = -bh;
  // In an icon the header counts the colour rows and the mask rows together, so a 32-pixel icon
  // says 64.
  if (icon) bh /= 2;
  if (bw <= 0 || bh <= 0 || bw > kMaxSide || bh > kMaxSide) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  // A palette exists only up to 8 bits per pixel. A count of 0 means the full set: 16 entries for
  // 4 bits, 256 for 8.
  size_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
  if (colours > 256) return false;
  // With a 40-byte header and bit fields, three 4-byte masks follow the header; longer headers
  // hold them inside.
  size_t off = hs + (comp == 3 && hs == 40 ? 12 : 0);
  if (off + colours * 4 > n) return false;
  const uint8_t *pal = p + off;
  off += colours * 4;
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits make 120 bits, which rounds up to 4
  // words or 16 bytes. Checking the total size against n before the loops is what lets them index
  // px without further tests.
  size_t stride = ((static_cast<size_t>(bw) * bits + 31) / 32) * 4;
  if (off + stride * bh > n) return false;
  const uint8_t *px = p + off;
  w = bw, h = bh;
  out.assign(static_cast<size_t>(bw) * bh, 0);
  bool any_alpha = false;
  for (int y = 0; y < bh; ++y) {
    const uint8_t *row = px + stride * (top_down ? y : bh - 1 - y);
    for (int x = 0; x < bw; ++x) {
      uint32_t v;
      if (bits == 32) {
        v = U32(row + 4 * x);
        // Many 32-bit images leave the top byte at zero. Alpha is believed only if at least one
        // pixel has it set; otherwise the whole image would come out invisible.
        if (v >> 24) any_alpha = true;
      } else if (bits == 24) {
        v = row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
      } else {
        // The leftmost pixel sits in the highest bits. At 4 bits, an even x takes the upper half
        // of the byte; at 1 bit, x = 10 reads byte 1, bit 7 - 2 = 5.
        unsigned idx = bits == 8 ? row[x] : bits == 4 ? (row[x / 2] >> (x & 1 ? 0 : 4)) & 15 : (row[x / 8] >> (7 - x % 8)) & 1;
        // An index beyond a shortened palette falls back to entry 0, so the read stays inside the
        // palette.
        if (idx >= colours) idx = 0;
        v = U32(pal + 4 * idx) & 0xFFFFFF;
      }
      out[static_cast<size_t>(y) * bw + x] = v;
    }
  }
  if (bits != 32 || !any_alpha)
    for (uint32_t &v : out) v |= 0xFF000000u;
  if (icon) {
    size_t mstride = ((static_cast<size_t>(bw) + 31) / 32) * 4;
    size_t moff = off + stride * bh;
    // The mask is optional and applies only where the pixels carry no alpha of their own. A set
    // bit clears the alpha and keeps the colour. Mask rows are 1 bit per pixel with the same
    // 32-bit padding: a width of 33 takes 8 bytes.
    if (moff + mstride * bh <= n && (bits != 32 || !any_alpha)) {
      for (int y = 0; y < bh; ++y) {
        const uint8_t *row = p + moff + mstride * (top_down ? y : bh - 1 - y);
        for (int x = 0; x < bw; ++x)
          if ((row[x / 8] >> (7 - x % 8)) & 1) out[static_cast<size_t>(y) * bw + x] &= 0x00FFFFFF;
      }
    }
  }
  return true;
}

// Creates a 32-bit DIB section whose pixels can be written through *bits. The memory belongs to
// the bitmap and goes away with it. On failure the result and *bits are both null.
HBITMAP MakeDib(int w, int h, uint32_t **bits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes row 0 the top row, which is why pixels are addressed as y * width + x
  // throughout.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void *p = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  *bits = static_cast<uint32_t *>(p);
  return b;
}

}  // namespace

TBitmap::~TBitmap() { Free(); }

// Leaves width_ and height_ as they were, so a caller that goes on to SetSize must zero them
// first.
void TBitmap::Free() {
  if (dc_) {
    // GDI does not delete a bitmap while it is selected into a DC, so the original one is put back
    // before the DC and then the bitmap are deleted.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  if (handle_) DeleteObject(reinterpret_cast<HGDIOBJ>(handle_));
  dc_ = nullptr, old_ = nullptr, handle_ = nullptr, bits_ = nullptr;
}

// Resizes and keeps the overlapping top-left part: going from 10x10 to 20x5 keeps the first 5 rows
// of 10 pixels and fills the rest with white. If either side is 0 there is no handle and no pixel
// memory. Pointers from ScanLine and handles taken earlier are dead after a change of size.
void TBitmap::SetSize(int w, int h) {
  if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide) throw EInvalidGraphic("Bitmap size out of range");
  if (w == width_ && h == height_) return;
  uint32_t *bits = nullptr;
  // The new section is made before the old one is freed, so running out of resources leaves the
  // bitmap unchanged.
  HBITMAP b = (w && h) ? MakeDib(w, h, &bits) : nullptr;
  if (w && h && !b) throw EOutOfResources("Out of system resources");
  if (bits) {
    std::fill(bits, bits + static_cast<size_t>(w) * h, 0xFFFFFFu);
    for (int y = 0; y < std::min(h, height_); ++y)
      std::memcpy(bits + static_cast<size_t>(y) * w, bits_ + static_cast<size_t>(y) * width_,
                  4 * static_cast<size_t>(std::min(w, width_)));
  }
  Free();
  handle_ = b, bits_ = bits, width_ = w, height_ = h;
  Changed();
}

HBITMAP TBitmap::Handle() { return handle_; }

// The memory DC is created once and kept with the bitmap selected. old_ remembers what was
// selected before, for Free. An empty bitmap gives null.
HDC TBitmap::DCHandle() {
  if (!dc_ && handle_) {
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, reinterpret_cast<HGDIOBJ>(handle_));
  }
  return dc_;
}

uint32_t *TBitmap::ScanLine(int Row) {
  if (Row < 0 || Row >= height_) throw EInvalidGraphic::CreateFmt("Scan line index out of range (%d)", {Row});
  // GDI may batch drawing calls; flushing makes sure that earlier drawing has reached the memory
  // before it is read or written directly.
  GdiFlush();
  return bits_ + static_cast<size_t>(Row) * width_;
}

// A position outside the bitmap reads as 0 instead of failing; TImageList::Add depends on this
// when the mask is smaller than the image.
uint32_t TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  GdiFlush();
  return bits_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF;
}

void TBitmap::SetPixel(int x, int y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  bits_[static_cast<size_t>(y) * width_ + x] = rgb & 0xFFFFFF;
}

void TBitmap::LoadFromStream(TStream &Stream) {
  std::vector<uint8_t> v = ReadRest(Stream);
  if (v.size() < 14 || v[0] != 'B' || v[1] != 'M') throw EInvalidGraphic("Bitmap image is not valid");
  int w, h;
  std::vector<uint32_t> px;
  // the bits start where the file header says, the palette right after the info header
  uint32_t bits_at = U32(v.data() + 10);
  if (bits_at > v.size() || !DecodeDib(v.data() + 14, v.size() - 14, w, h, px, false))
    throw EInvalidGraphic("Bitmap image is not valid");
  Free();
  // With the size at zero, SetSize neither returns early for an image of equal size nor tries to
  // copy rows from the memory just freed.
  width_ = height_ = 0;
  SetSize(w, h);
  for (size_t i = 0; i < px.size(); ++i) bits_[i] = px[i] & 0xFFFFFF;
  Changed();
}

// Writes a 24-bit BMP whatever the source was: a 14-byte file header, a 40-byte info header, then
// the rows, hence the offset 54.
void TBitmap::SaveToStream(TStream &Stream) {
  std::vector<uint8_t> v;
  size_t stride = ((static_cast<size_t>(width_) * 24 + 31) / 32) * 4;
  uint32_t size = static_cast<uint32_t>(54 + stride * height_);
  v.push_back('B'), v.push_back('M');
  Put32(v, size), Put32(v, 0), Put32(v, 54);
  Put32(v, 40), Put32(v, static_cast<uint32_t>(width_)), Put32(v, static_cast<uint32_t>(height_));
  Put16(v, 1), Put16(v, 24), Put32(v, BI_RGB), Put32(v, static_cast<uint32_t>(stride * height_));
  Put32(v, 3780), Put32(v, 3780), Put32(v, 0), Put32(v, 0);
  GdiFlush();
  // The height is written as positive, so the rows go out from the bottom up, each as blue, green,
  // red and padded with zeros to the stride.
  for (int y = height_ - 1; y >= 0; --y) {
    size_t start = v.size();
    for (int x = 0; x < width_; ++x) {
      uint32_t p = bits_[static_cast<size_t>(y) * width_ + x];
      v.push_back(p & 0xFF), v.push_back(p >> 8 & 0xFF), v.push_back(p >> 16 & 0xFF);
    }
    while (v.size() - start < stride) v.push_back(0);
  }
  Stream.WriteBuffer(v.data(), static_cast<int64_t>(v.size()));
}

void TBitmap::Assign(TPersistent *Source) {
  if (auto *b = dynamic_cast<TBitmap *>(Source)) {
    if (b == this) return;
    Free();
    // Zeroed for the same reason as when loading: SetSize must allocate anew and copy nothing.
    width_ = height_ = 0;
    SetSize(b->width_, b->height_);
    if (bits_) {
      GdiFlush();
      std::memcpy(bits_, b->bits_, 4 * static_cast<size_t>(width_) * height_);
    }
    Transparent = b->Transparent;
    Changed();
    return;
  }
  if (auto *ic = dynamic_cast<TIcon *>(Source)) {
    Free();
    width_ = height_ = 0;
    SetSize(ic->Width(), ic->Height());
    // Bitmaps hold no alpha, so transparent icon pixels show whatever colour lies beneath them.
    for (size_t i = 0; i < ic->Pixels().size(); ++i) bits_[i] = ic->Pixels()[i] & 0xFFFFFF;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

/* ---- icons --------------------------------------------------------------- */

TIcon::~TIcon() { FreeHandle(); }

void TIcon::FreeHandle() {
  if (handle_) DestroyIcon(handle_);
  handle_ = nullptr;
}

// All changes to the icon's pixels come through here. Everything is checked before the old image
// is touched: sides of at most 256 and exactly w * h words. The array is taken by value so callers
// can move it in.
void TIcon::SetImage(int w, int h, std::vector<uint32_t> argb) {
  if (w < 0 || h < 0 || w > 256 || h > 256 || argb.size() != static_cast<size_t>(w) * h)
    throw EInvalidGraphic("Icon image is not valid");
  FreeHandle();
  width_ = w, height_ = h, pixels_ = std::move(argb);
  Changed();
}

// Builds the HICON from a colour bitmap and a mask. An empty icon gives null, as does a failed
// creation, which is then tried again on the next call.
HICON TIcon::Handle() {
  if (!handle_ && width_) {
    uint32_t *color = nullptr, *mask = nullptr;
    HBITMAP hc = MakeDib(width_, height_, &color), hm = MakeDib(width_, height_, &mask);
    if (hc && hm) {
      for (size_t i = 0; i < pixels_.size(); ++i) {
        // The mask knows only on and off, so alpha below 128 becomes fully transparent and the
        // rest opaque. Transparent pixels need black colour as well as a white mask, since the
        // colour is XORed onto the screen where the mask keeps it.
        bool clear = (pixels_[i] >> 24) < 128;
        color[i] = clear ? 0 : pixels_[i] & 0xFFFFFF;
        mask[i] = clear ? 0xFFFFFF : 0;
      }
      ICONINFO ii{TRUE, 0, 0, hm, hc};
      handle_ = CreateIconIndirect(&ii);
    }
    // CreateIconIndirect copies both bitmaps, so these are deleted whether or not it succeeded.
    if (hc) DeleteObject(reinterpret_cast<HGDIOBJ>(hc));
    if (hm) DeleteObject(reinterpret_cast<HGDIOBJ>(hm));
  }
  return handle_;
}

// Reads the pixels out of an existing icon and then takes the handle over. Icons without a colour
// bitmap or larger than 256 on a side are refused.
void TIcon::SetHandle(HICON Value) {
  ICONINFO ii{};
  if (!Value || !GetIconInfo(Value, &ii)) throw EInvalidGraphic("Invalid icon handle");
  BITMAP bm{};
  GetObjectA(reinterpret_cast<HGDIOBJ>(ii.hbmColor ? ii.hbmColor : ii.hbmMask), sizeof bm, &bm);
  int w = bm.bmWidth, h = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  std::vector<uint32_t> px(static_cast<size_t>(std::max(0, w)) * std::max(0, h));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = -h, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<uint32_t> m(px.size());
  bool ok = w > 0 && h > 0 && w <= 256 && h <= 256 && ii.hbmColor &&
            GetDIBits(dc, ii.hbmColor, 0, static_cast<UINT>(h), px.data(), &bi, DIB_RGB_COLORS) &&
            GetDIBits(dc, ii.hbmMask, 0, static_cast<UINT>(h), m.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // GetIconInfo hands out fresh bitmaps that the caller must delete; this comes before the throw
  // so the failure path frees them too.
  if (ii.hbmColor) DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmColor));
  if (ii.hbmMask) DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmMask));
  if (!ok) throw EInvalidGraphic("Invalid icon handle");
  // Alpha is rebuilt from the mask alone: black in the mask means opaque, anything else
  // transparent.
  for (size_t i = 0; i < px.size(); ++i) px[i] = (px[i] & 0xFFFFFF) | ((m[i] & 0xFFFFFF) ? 0 : 0xFF000000u);
  SetImage(w, h, std::move(px));
  handle_ = Value;
}

// Passes ownership to the caller, who must destroy the icon. The pixels stay, so a later Handle()
// builds a separate one.
HICON TIcon::ReleaseHandle() {
  HICON h = Handle();
  handle_ = nullptr;
  return h;
}

void TIcon::LoadFromStream(TStream &Stream) {
  std::vector<uint8_t> v = ReadRest(Stream);
  // ICONDIR, then one 16-byte entry per image; the first image is used
  if (v.size() < 22 || U16(v.data()) != 0 || U16(v.data() + 2) != 1 || U16(v.data() + 4) == 0)
    throw EInvalidGraphic("Icon image is not valid");
  // The directory takes 6 bytes, so the entry's data size is at 6 + 8 = 14 and its offset at 6 +
  // 12 = 18.
  uint32_t size = U32(v.data() + 14), at = U32(v.data() + 18);
  // Written as a subtraction because at + size could wrap around in 32 bits.
  if (at > v.size() || size > v.size() - at) throw EInvalidGraphic("Icon image is not valid");
  int w, h;
  std::vector<uint32_t> px;
  if (!DecodeDib(v.data() + at, size, w, h, px, true) || w > 256 || h > 256) throw EInvalidGraphic("Icon image is not valid");
  SetImage(w, h, std::move(px));
}

// Writes a single 32-bit image with its AND mask. The image part is built first because the
// directory entry must state its length.
void TIcon::SaveToStream(TStream &Stream) {
  std::vector<uint8_t> img;
  size_t mstride = ((static_cast<size_t>(width_) + 31) / 32) * 4;
  // The height is doubled to count the mask rows, which DecodeDib halves again on loading.
  Put32(img, 40), Put32(img, static_cast<uint32_t>(width_)), Put32(img, static_cast<uint32_t>(height_ * 2));
  Put16(img, 1), Put16(img, 32), Put32(img, BI_RGB), Put32(img, 0), Put32(img, 0), Put32(img, 0), Put32(img, 0),
      Put32(img, 0);
  for (int y = height_ - 1; y >= 0; --y)
    for (int x = 0; x < width_; ++x) Put32(img, pixels_[static_cast<size_t>(y) * width_ + x]);
  for (int y = height_ - 1; y >= 0; --y) {
    std::vector<uint8_t> row(mstride, 0);
    // Uses the same threshold of 128 as Handle(). The leftmost pixel goes into the top bit: x = 10
    // sets 0x20 in byte 1.
    for (int x = 0; x < width_; ++x)
      if ((pixels_[static_cast<size_t>(y) * width_ + x] >> 24) < 128) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    img.insert(img.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> v;
  Put16(v, 0), Put16(v, 1), Put16(v, 1);
  // A side of 256 does not fit in a byte and is written as 0, which the format defines as 256.
  v.push_back(static_cast<uint8_t>(width_ & 0xFF)), v.push_back(static_cast<uint8_t>(height_ & 0xFF));
  v.push_back(0), v.push_back(0);
  // The image data starts at 6 + 16 = 22, right after the directory and its one entry.
  Put16(v, 1), Put16(v, 32), Put32(v, static_cast<uint32_t>(img.size())), Put32(v, 22);
  v.insert(v.end(), img.begin(), img.end());
  Stream.WriteBuffer(v.data(), static_cast<int64_t>(v.size()));
}

void TIcon::Assign(TPersistent *Source) {
  if (auto *i = dynamic_cast<TIcon *>(Source)) {
    if (i != this) SetImage(i->width_, i->height_, i->pixels_);
    return;
  }
  TGraphic::Assign(Source);
}

/* ---- image lists --------------------------------------------------------- */

TImageList::TImageList(TComponent *AOwner) : TComponent(AOwner) {}
TImageList::~TImageList() { FreeHandle(); }

void TImageList::FreeHandle() {
  if (handle_) ImageList_Destroy(handle_);
  handle_ = nullptr;
}

// The native list is a copy of images_, so any change discards it first. The event is held back
// while the component is loading or being destroyed.
void TImageList::Changed() {
  FreeHandle();
  if (!Has(csLoading) && !Has(csDestroying)) OnChange(this);
}

// Each stored image has exactly width_ * height_ words, so the old ones cannot be kept under a new
// size.
void TImageList::SetWidth(int v) {
  if (v < 1 || v > 1024) throw EInvalidOperation("Invalid image size");
  if (v == width_) return;
  width_ = v;
  images_.clear();  // a new size empties the list, as the system's does
  Changed();
}

void TImageList::SetHeight(int v) {
  if (v < 1 || v > 1024) throw EInvalidOperation("Invalid image size");
  if (v == height_) return;
  height_ = v;
  images_.clear();
  Changed();
}

// Cuts a strip into cells of width_ pixels and returns the index of the first one added. With
// 16-pixel cells, a 50-pixel strip gives 3 images and its last 2 columns are dropped; a 10-pixel
// one gives a single image whose missing pixels stay transparent. Any mask pixel that is not black
// marks a transparent one.
int TImageList::Add(TBitmap *Image, TBitmap *Mask) {
  if (!Image || Image->Empty()) throw EInvalidOperation("Invalid image");
  int first = Count();
  int n = std::max(1, Image->Width() / width_);
  for (int k = 0; k < n; ++k) {
    std::vector<uint32_t> img(static_cast<size_t>(width_) * height_, 0);
    for (int y = 0; y < std::min(height_, Image->Height()); ++y)
      for (int x = 0; x < width_ && k * width_ + x < Image->Width(); ++x) {
        uint32_t p = Image->Pixel(k * width_ + x, y);
        bool clear = Mask && (Mask->Pixel(k * width_ + x, y) & 0xFFFFFF) != 0;
        img[static_cast<size_t>(y) * width_ + x] = clear ? 0 : (p | 0xFF000000u);
      }
    images_.push_back(std::move(img));
  }
  Changed();
  return first;
}

// Copies the icon without scaling, alpha included. A larger icon is cropped at the right and
// bottom, a smaller one leaves transparent space.
int TImageList::AddIcon(TIcon *Image) {
  if (!Image || Image->Empty()) throw EInvalidOperation("Invalid image");
  std::vector<uint32_t> img(static_cast<size_t>(width_) * height_, 0);
  for (int y = 0; y < std::min(height_, Image->Height()); ++y)
    for (int x = 0; x < std::min(width_, Image->Width()); ++x)
      img[static_cast<size_t>(y) * width_ + x] = Image->Pixels()[static_cast<size_t>(y) * Image->Width() + x];
  images_.push_back(std::move(img));
  Changed();
  return Count() - 1;
}

void TImageList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw ERangeError::CreateFmt("List index out of bounds (%d)", {Index});
  images_.erase(images_.begin() + Index);
  Changed();
}

void TImageList::Clear() {
  images_.clear();
  Changed();
}

const std::vector<uint32_t> &TImageList::Image(int Index) const {
  if (Index < 0 || Index >= Count()) throw ERangeError::CreateFmt("List index out of bounds (%d)", {Index});
  return images_[static_cast<size_t>(Index)];
}

// Transparency is lost here: pixels that Add masked out were stored as 0 and come back black.
void TImageList::GetBitmap(int Index, TBitmap *Image) {
  const std::vector<uint32_t> &img = this->Image(Index);
  Image->SetSize(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) Image->SetPixel(x, y, img[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF);
}

// Builds the native list from images_ on first use, with the same alpha threshold as icons. It
// belongs to this object and is destroyed at the next change.
HIMAGELIST TImageList::Handle() {
  if (!handle_) {
    handle_ = ImageList_Create(width_, height_, ILC_COLOR32 | ILC_MASK, Count(), 4);
    for (const auto &img : images_) {
      uint32_t *c = nullptr, *m = nullptr;
      HBITMAP hc = MakeDib(width_, height_, &c), hm = MakeDib(width_, height_, &m);
      if (hc && hm) {
        for (size_t i = 0; i < img.size(); ++i) {
          bool clear = (img[i] >> 24) < 128;
          c[i] = clear ? 0 : img[i] & 0xFFFFFF;
          m[i] = clear ? 0xFFFFFF : 0;
        }
        ImageList_Add(handle_, hc, hm);
      }
      // ImageList_Add copies the pixels, so the temporary bitmaps are released on each pass.
      if (hc) DeleteObject(reinterpret_cast<HGDIOBJ>(hc));
      if (hm) DeleteObject(reinterpret_cast<HGDIOBJ>(hm));
    }
  }
  return handle_;
}

void TImageList::Draw(HDC DC, int X, int Y, int Index) {
  Image(Index);  // the range check
  ImageList_Draw(Handle(), Index, DC, X, Y, ILD_NORMAL);
}

void TImageList::DefineProperties(TFiler &Filer) {
  TComponent::DefineProperties(Filer);
  // "YXIL", width, height, count, then each image's 0xAARRGGBB words
  Filer.DefineBinaryProperty(
      "Bitmap",
      [this](TStream &s) {
        uint8_t head[16];
        s.ReadBuffer(head, 16);
        uint32_t w = U32(head + 4), h = U32(head + 8), n = U32(head + 12);
        if (std::memcmp(head, "YXIL", 4) != 0 || w < 1 || h < 1 || w > 1024 || h > 1024)
          throw EReadError("Invalid image list data");
        // Computed in 64 bits, where it cannot overflow: 4 * 1024 * 1024 * 2^32 is 2^54. Three
        // 16x16 images need 3072 bytes. Demanding an exact match with the remaining data stops a
        // false count from causing a huge allocation.
        uint64_t need = uint64_t{4} * w * h * n;
        if (need != static_cast<uint64_t>(s.Size() - s.Position())) throw EReadError("Invalid image list data");
        // The fields are set directly because SetWidth and SetHeight would clear the list and
        // notify once each; a single Changed() follows when all is read.
        width_ = static_cast<int>(w), height_ = static_cast<int>(h);
        images_.assign(n, std::vector<uint32_t>(static_cast<size_t>(w) * h));
        for (auto &img : images_) {
          std::vector<uint8_t> b(img.size() * 4);
          s.ReadBuffer(b.data(), static_cast<int64_t>(b.size()));
          for (size_t i = 0; i < img.size(); ++i) img[i] = U32(b.data() + 4 * i);
        }
        Changed();
      },
      [this](TStream &s) {
        std::vector<uint8_t> v = {'Y', 'X', 'I', 'L'};
        Put32(v, static_cast<uint32_t>(width_)), Put32(v, static_cast<uint32_t>(height_));
        Put32(v, static_cast<uint32_t>(Count()));
        for (const auto &img : images_)
          for (uint32_t p : img) Put32(v, p);
        s.WriteBuffer(v.data(), static_cast<int64_t>(v.size()));
      },
      Count() > 0);
}

}  // namespace vcl
