// Pictures and fonts as OLE objects: HIMETRIC sizes, Render into a DC,
// saved forms read by outside tools (netpbm, Pillow) and loaded back, icons
// turned into cursors, fonts and their GDI fonts, data-object formats, and
// pictures in stored property sets and in a hosted control.
#include "yxcomtest.h"
#include "com_test_support.h"
#include "yxcom_testing.h"
#include "yxplat_testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Builds pictures, fonts and data objects through the OLE creation calls, checks what they report,
// and draws the pictures into memory DCs whose pixels are read back one at a time. Canvas supplies
// the drawing surface, while Saved and Load turn a picture into bytes and bytes into a picture, so
// a test can compare both sides of a round trip. The HostedPicture tests go further and pass
// pictures and fonts through a control in a test host. YxComLiveObjects() is a count shared by the
// whole process, so a reference left unreleased in a test makes its closing check for zero fail.
YX_COM_DEFINE_MODULE()

namespace {

// Reads the command's standard output to its end, then lets pclose wait for the exit status. rc
// becomes -1 when the command did not exit normally and stays untouched when popen fails, which is
// why callers start it at -1.
std::string Sh(const std::string &cmd, int *rc = nullptr) {
    std::string out;
    FILE *f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int st = pclose(f);
    if (rc) *rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// The GDI handle types are distinct, while SelectObject, DeleteObject and GetObjectType take an
// HGDIOBJ; this is the one cast between them.
template <class T> HGDIOBJ G(T h) { return reinterpret_cast<HGDIOBJ>(h); }

// A w x h bitmap, red on the left half and blue on the right, the top row green.
HBITMAP TwoColours(int w, int h) {
    HDC screen = GetDC(nullptr);
    // The bitmap is made to match the screen DC, because a new memory DC holds a monochrome bitmap
    // and one made to match that would have no colours.
    HBITMAP b = CreateCompatibleBitmap(screen, w, h);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, G(b));
    auto fill = [&](RECT r, COLORREF c) {
        HBRUSH br = CreateSolidBrush(c);
        FillRect(mem, &r, br);
        DeleteObject(G(br));
    };
    fill(RECT{0, 0, w / 2, h}, RGB(255, 0, 0));
    fill(RECT{w / 2, 0, w, h}, RGB(0, 0, 255));
    // Painted last so that it covers the top row of both halves. FillRect leaves out the right and
    // bottom edges: at 40 x 30, red takes columns 0 to 19, blue 20 to 39, and green row 0.
    fill(RECT{0, 0, w, 1}, RGB(0, 255, 0));
    // The bitmap has to leave the DC before it is handed out, since a bitmap can be selected into
    // only one DC at a time. The caller then owns it.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return b;
}

// A memory DC over a white w x h bitmap.
struct Canvas {
    Canvas(int w, int h) : w(w), h(h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bmp = CreateCompatibleBitmap(screen, w, h);
        old = SelectObject(dc, G(bmp));
        ReleaseDC(nullptr, screen);
        RECT all{0, 0, w, h};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &all, white);
        DeleteObject(G(white));
    }
    ~Canvas() {
        // The order matters: a bitmap still selected into a DC cannot be deleted, so the first one
        // goes back in before bmp and then dc are deleted.
        SelectObject(dc, old);
        DeleteObject(G(bmp));
        DeleteDC(dc);
    }
    // Returns the pixel as a vector so that EXPECT_EQ can compare it with the colour constants and
    // print both on a mismatch.
    std::vector<BYTE> At(int x, int y) {
        std::vector<BYTE> p(3);
        YxTestReadDc(dc, x, y, 1, 1, p.data());
        return p;
    }
    int w, h;
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
};

// The three bytes are in the order red, green, blue, as YxTestReadDc and the host's ReadPixels
// deliver them.
const std::vector<BYTE> kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kWhite{255, 255, 255};

// Copies as many bytes as SaveAsFile reports, because the memory block under a stream may be
// larger than what was written. The stream owns that block, so the copy is made before Release
// frees it.
std::string Saved(IPicture *p) {
    IStream *s = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    LONG size = 0;
    EXPECT_EQ(p->SaveAsFile(s, TRUE, &size), S_OK);
    HGLOBAL h = nullptr;
    GetHGlobalFromStream(s, &h);
    std::string out(static_cast<const char *>(GlobalLock(h)), static_cast<size_t>(size));
    GlobalUnlock(h);
    s->Release();
    return out;
}

// Returns a reference the caller must release, or null when the bytes are refused; hr, if given,
// receives the result of OleLoadPicture in both cases.
IPicture *Load(const std::string &bytes, HRESULT *hr = nullptr) {
    // A movable block of zero bytes cannot be locked, so empty input still gets one byte. The
    // length passed to OleLoadPicture remains the true one, 0.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    IStream *s = nullptr;
    // TRUE hands h to the stream, which frees it on its last release; freeing it here as well
    // would free it twice.
    CreateStreamOnHGlobal(h, TRUE, &s);
    IPicture *p = nullptr;
    const HRESULT r = OleLoadPicture(s, static_cast<LONG>(bytes.size()), FALSE, IID_IPicture, reinterpret_cast<void **>(&p));
    if (hr) *hr = r;
    s->Release();
    return p;
}

// The temporary stream closes at the end of the statement, so the file is complete before an
// outside tool opens it.
void WriteFile(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(ComPicture, BitmapsRenderAndSaveAsBmp) {
    TempDir dir;
    HBITMAP b = TwoColours(40, 30);
    PICTDESC d{sizeof(PICTDESC), PICTYPE_BITMAP, {}};
    d.bmp.hbitmap = b;
    IPicture *p = nullptr;
    // TRUE makes the picture the owner of b, so the test never deletes the bitmap itself; the
    // GetObjectType check after the last release relies on this.
    ASSERT_EQ(OleCreatePictureIndirect(&d, IID_IPicture, TRUE, reinterpret_cast<void **>(&p)), S_OK);
    SHORT type = 0;
    LONG w = 0, h = 0;
    OLE_HANDLE handle = 0;
    // Starts at a value that is not expected, so a get_Attributes that wrote nothing would fail
    // the check for 0.
    DWORD attr = 9;
    p->get_Type(&type);
    p->get_Width(&w);
    p->get_Height(&h);
    p->get_Handle(&handle);
    p->get_Attributes(&attr);
    EXPECT_EQ(type, PICTYPE_BITMAP);
    EXPECT_EQ(w, 1058); // 40 px at 96 dpi in 0.01 mm
    // 30 * 2540 / 96 is 793.75, which shows that sizes round to the nearest unit; 40 px gives
    // 1058.33 and so 1058.
    EXPECT_EQ(h, 794);
    // An OLE_HANDLE is narrower than a 64-bit pointer, so the expected value is cut down in the
    // same way before comparing.
    EXPECT_EQ(handle, static_cast<OLE_HANDLE>(reinterpret_cast<intptr_t>(b)));
    EXPECT_EQ(attr, 0u);

    Canvas c(80, 60);
    // Source coordinates are HIMETRIC with y counted up from the bottom edge, so starting at h
    // with height -h draws the picture upright. The target is twice the bitmap's size: x 10 comes
    // from column 5, which is red, and x 70 from column 35, which is blue.
    ASSERT_EQ(p->Render(c.dc, 0, 0, 80, 60, 0, h, w, -h, nullptr), S_OK);
    EXPECT_EQ(c.At(10, 30), kRed);
    EXPECT_EQ(c.At(70, 30), kBlue);
    EXPECT_EQ(c.At(10, 0), kGreen); // upright: the top row stays on top
    // the right half of the source only
    Canvas half(20, 20);
    // w / 2 is 529, or 19.99 pixels, so the source begins where blue begins at column 20, and the
    // whole canvas turns blue.
    ASSERT_EQ(p->Render(half.dc, 0, 0, 20, 20, w / 2, h, w / 2, -h, nullptr), S_OK);
    EXPECT_EQ(half.At(10, 10), kBlue);
    EXPECT_EQ(p->Render(nullptr, 0, 0, 1, 1, 0, h, w, -h, nullptr), E_INVALIDARG);
    // source and destination edges at the 32-bit limits: answered, never wrapped
    const LONG lim[] = {INT_MIN, INT_MAX, -1};
    // Nine pairs of limits, each drawn twice: once with the limits on both sides and once with
    // only the source out of range. The results are not checked; what counts is that the calls
    // return and that the ordinary Render below still succeeds.
    for (LONG a : lim)
        for (LONG b2 : lim) {
            p->Render(half.dc, a, b2, a, b2, a, b2, a, b2, nullptr);
            p->Render(half.dc, 0, 0, 20, 20, a, b2, b2, a, nullptr);
        }
    ASSERT_EQ(p->Render(half.dc, 0, 0, 20, 20, w / 2, h, w / 2, -h, nullptr), S_OK);
    EXPECT_EQ(half.At(10, 10), kBlue) << "the picture draws as before";

    // the dispatch view names the same values
    IDispatch *disp = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_IPictureDisp, reinterpret_cast<void **>(&disp)), S_OK);
    // Written in lower case on purpose: the lookup has to ignore case to find Width.
    LPOLESTR name = const_cast<LPOLESTR>(u"width");
    DISPID id = 0;
    ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 4);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(disp->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v.lVal, 1058);
    disp->Release();

    // the saved form is a BMP file netpbm reads
    const std::string bmp = Saved(p);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    WriteFile(dir.path + "/p.bmp", bmp);
    int rc = -1;
    // The shell reports the status of the last command in the pipe. If bmptopnm fails, pnmnoraw
    // gets empty input and fails too, so rc covers both tools.
    const std::string ppm = Sh("bmptopnm '" + dir.path + "/p.bmp' 2>/dev/null | pnmnoraw", &rc);
    ASSERT_EQ(rc, 0) << "bmptopnm (netpbm) is needed";
    // Plain PPM is text: the magic P3, the width, the height and the largest sample, then three
    // numbers per pixel, row by row from the top.
    std::istringstream in(ppm);
    std::string magic;
    int pw, ph, maxval;
    in >> magic >> pw >> ph >> maxval;
    ASSERT_EQ(magic, "P3");
    ASSERT_EQ(pw, 40);
    ASSERT_EQ(ph, 30);
    std::vector<int> px(40 * 30 * 3);
    for (int &x : px) in >> x;
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{0, 255, 0}));
    // A pixel starts at (row * 40 + column) * 3. Row 15 with columns 5 and 35 gives 1815 and 1905,
    // one in each half and both well below the green row.
    const int mid = (15 * 40 + 5) * 3, right = (15 * 40 + 35) * 3;
    EXPECT_EQ((std::vector<int>{px[mid], px[mid + 1], px[mid + 2]}), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ((std::vector<int>{px[right], px[right + 1], px[right + 2]}), (std::vector<int>{0, 0, 255}));

    // and it loads back as the same picture
    IPicture *q = Load(bmp);
    ASSERT_NE(q, nullptr);
    LONG w2 = 0;
    q->get_Width(&w2);
    EXPECT_EQ(w2, w);
    Canvas c2(80, 60);
    q->Render(c2.dc, 0, 0, 80, 60, 0, h, w, -h, nullptr);
    EXPECT_EQ(c2.At(10, 30), kRed);
    EXPECT_EQ(c2.At(70, 30), kBlue);
    // Saving what was loaded must give the same bytes again, so a picture does not drift when it
    // is stored repeatedly.
    EXPECT_EQ(Saved(q), bmp);
    q->Release();
    p->Release();
    // GetObjectType answers 0 for a handle that no longer names an object. Both q and p are
    // released by now, so nothing can keep the bitmap.
    EXPECT_EQ(GetObjectType(G(b)), 0u); // an owned bitmap goes with its picture

    // damaged files are refused, at every cut
    for (size_t cut : {size_t{0}, size_t{2}, size_t{20}, size_t{60}, bmp.size() - 1}) {
        HRESULT hr = S_OK;
        EXPECT_EQ(Load(bmp.substr(0, cut), &hr), nullptr) << cut;
        EXPECT_TRUE(FAILED(hr));
    }
    std::string huge = bmp;
    // The width field is little-endian, so these four bytes read 0x7FFFFFFF. The file holds
    // nowhere near that many pixels, and a row size worked out from it would not fit in 32 bits.
    huge[18] = '\xFF', huge[19] = '\xFF', huge[20] = '\xFF', huge[21] = '\x7F'; // width 2^31-1
    EXPECT_EQ(Load(huge), nullptr);
    EXPECT_EQ(YxComLiveObjects(), 0);
}

TEST(ComPicture, IconsAndCursors) {
    TempDir dir;
    // 16 x 16: red with a transparent 4 x 4 corner (mask set, colour black)
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateCompatibleBitmap(screen, 16, 16);
    // In the one-bit mask white means transparent and black means opaque. A transparent pixel also
    // needs a black colour pixel, or it would change the background instead of leaving it alone.
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, G(color));
    RECT all{0, 0, 16, 16}, corner{0, 0, 4, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), black = CreateSolidBrush(0), white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(mem, &all, red);
    FillRect(mem, &corner, black);
    // Selecting the mask takes the colour bitmap out of the DC, so one DC serves for painting
    // both.
    SelectObject(mem, G(mask));
    FillRect(mem, &all, black);
    FillRect(mem, &corner, white);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    ICONINFO ii{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    // CreateIconIndirect copies the bitmaps it is given, so they and the brushes can go while the
    // icon lives on.
    for (HBRUSH br : {red, black, white}) DeleteObject(G(br));
    DeleteObject(G(color));
    DeleteObject(G(mask));

    // a cursor with the hot spot in the middle
    HCURSOR cur = OleIconToCursor(nullptr, icon);
    ASSERT_NE(cur, nullptr);
    ICONINFO ci{};
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(cur), &ci));
    EXPECT_FALSE(ci.fIcon);
    // Half of 16 in each direction; the icon itself was described with its hot spot at 0, 0.
    EXPECT_EQ(ci.xHotspot, 8u);
    EXPECT_EQ(ci.yHotspot, 8u);
    // GetIconInfo makes new bitmaps for the caller, who has to delete them. The colour bitmap is
    // null for a monochrome cursor, hence the test on the next line.
    DeleteObject(G(ci.hbmMask));
    if (ci.hbmColor) DeleteObject(G(ci.hbmColor));
    DestroyCursor(cur);
    EXPECT_EQ(OleIconToCursor(nullptr, nullptr), nullptr);

    PICTDESC d{sizeof(PICTDESC), PICTYPE_ICON, {}};
    d.icon.hicon = icon;
    IPicture *p = nullptr;
    // The icon passes to the picture here, after OleIconToCursor has used it, so the test has no
    // DestroyIcon of its own.
    ASSERT_EQ(OleCreatePictureIndirect(&d, IID_IPicture, TRUE, reinterpret_cast<void **>(&p)), S_OK);
    SHORT type = 0;
    DWORD attr = 0;
    LONG w = 0, h = 0;
    p->get_Type(&type);
    p->get_Attributes(&attr);
    p->get_Width(&w);
    p->get_Height(&h);
    EXPECT_EQ(type, PICTYPE_ICON);
    EXPECT_EQ(attr, static_cast<DWORD>(PICTURE_TRANSPARENT));
    // 16 * 2540 / 96 is 423.33.
    EXPECT_EQ(w, 423);
    Canvas c(32, 32);
    // Drawn at twice its size, the 4 x 4 corner covers canvas pixels 0 to 7, so 2, 2 lies inside
    // it and 20, 20 in the red part.
    ASSERT_EQ(p->Render(c.dc, 0, 0, 32, 32, 0, h, w, -h, nullptr), S_OK);
    EXPECT_EQ(c.At(2, 2), kWhite); // the transparent corner shows the canvas
    EXPECT_EQ(c.At(20, 20), kRed);

    // the saved form is an icon file Pillow reads, corner transparent
    const std::string ico = Saved(p);
    WriteFile(dir.path + "/p.ico", ico);
    int rc = -1;
    // Prints the image size, the alpha value inside the corner and the full colour outside it. The
    // expected text therefore needs alpha 0 at 1, 1 and opaque red at 10, 10.
    const std::string got = Sh("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + dir.path +
                                   "/p.ico').convert('RGBA'); print(im.size, im.getpixel((1, 1))[3], "
                                   "im.getpixel((10, 10)))\"",
                               &rc);
    ASSERT_EQ(rc, 0) << got;
    EXPECT_EQ(got, "(16, 16) 0 (255, 0, 0, 255)\n");
    IPicture *q = Load(ico);
    ASSERT_NE(q, nullptr);
    Canvas c2(16, 16);
    q->Render(c2.dc, 0, 0, 16, 16, 0, h, w, -h, nullptr);
    EXPECT_EQ(c2.At(1, 1), kWhite);
    EXPECT_EQ(c2.At(10, 10), kRed);
    q->Release();
    p->Release();
    EXPECT_EQ(YxComLiveObjects(), 0);
}

TEST(ComPicture, MetafilesScaleToTheirFrames) {
    // an EMF: a blue square in the right half of its frame
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    RECT r{50, 0, 100, 50};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(rec, &r, blue);
    RECT l{0, 0, 50, 50};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(rec, &l, red);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    PICTDESC d{sizeof(PICTDESC), PICTYPE_ENHMETAFILE, {}};
    d.emf.hemf = emf;
    IPicture *p = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&d, IID_IPicture, TRUE, reinterpret_cast<void **>(&p)), S_OK);
    DWORD attr = 0;
    p->get_Attributes(&attr);
    EXPECT_EQ(attr, static_cast<DWORD>(PICTURE_SCALABLE | PICTURE_TRANSPARENT));
    LONG w = 0, h = 0;
    p->get_Width(&w);
    p->get_Height(&h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    Canvas c(40, 20);
    ASSERT_EQ(p->Render(c.dc, 0, 0, 40, 20, 0, h, w, -h, nullptr), S_OK);
    EXPECT_EQ(c.At(5, 10), kRed);
    EXPECT_EQ(c.At(35, 10), kBlue);
    // Position and size are both at a limit, so their sum, the far edge of the target, does not
    // fit in 32 bits: INT_MIN + INT_MIN, for example.
    for (LONG a : {INT_MIN, INT_MAX}) p->Render(c.dc, a, a, a, a, 0, h, w, -h, nullptr); // no wrapped frame
    const std::string saved = Saved(p);
    IPicture *q = Load(saved);
    ASSERT_NE(q, nullptr);
    SHORT type = 0;
    q->get_Type(&type);
    EXPECT_EQ(type, PICTYPE_ENHMETAFILE);
    q->Release();
    p->Release();

    // a WMF carries its size in the description
    HDC wrec = CreateMetaFileA(nullptr);
    HGDIOBJ oldBrush = SelectObject(wrec, G(blue));
    Rectangle(wrec, 0, 0, 100, 100);
    // Takes the brush out of the recording DC before the metafile is closed; blue is deleted only
    // at the end, since this second recording uses it too.
    SelectObject(wrec, oldBrush);
    HMETAFILE wmf = CloseMetaFile(wrec);
    PICTDESC wd{sizeof(PICTDESC), PICTYPE_METAFILE, {}};
    wd.wmf.hmeta = wmf;
    // A plain WMF has no size of its own, so the extents come from the caller in HIMETRIC: 2540 is
    // one inch and 1270 half an inch.
    wd.wmf.xExt = 2540;
    wd.wmf.yExt = 1270;
    ASSERT_EQ(OleCreatePictureIndirect(&wd, IID_IPicture, TRUE, reinterpret_cast<void **>(&p)), S_OK);
    p->get_Width(&w);
    p->get_Height(&h);
    EXPECT_EQ(w, 2540);
    EXPECT_EQ(h, 1270);
    const std::string placeable = Saved(p);
    // The saved file must begin with the placeable header. It carries the extents, and without it
    // Load could not give 2540 x 1270 back.
    EXPECT_EQ(placeable.substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));
    q = Load(placeable);
    ASSERT_NE(q, nullptr);
    LONG w2 = 0, h2 = 0;
    q->get_Width(&w2);
    q->get_Height(&h2);
    EXPECT_EQ(w2, 2540);
    EXPECT_EQ(h2, 1270);
    q->Release();
    p->Release();
    DeleteObject(G(blue));
    DeleteObject(G(red));

    // an empty picture, and descriptions that are not pictures
    ASSERT_EQ(OleCreatePictureIndirect(nullptr, IID_IPicture, TRUE, reinterpret_cast<void **>(&p)), S_OK);
    SHORT t = 9;
    p->get_Type(&t);
    EXPECT_EQ(t, PICTYPE_NONE);
    Canvas none(4, 4);
    EXPECT_EQ(p->Render(none.dc, 0, 0, 4, 4, 0, 0, 0, 0, nullptr), S_OK);
    p->Release();
    PICTDESC bad{sizeof(PICTDESC), PICTYPE_BITMAP, {}};
    // A made-up value that no GDI call returned, so creation must look at the handle and not
    // merely at the type.
    bad.bmp.hbitmap = reinterpret_cast<HBITMAP>(uintptr_t{0x1234});
    EXPECT_EQ(OleCreatePictureIndirect(&bad, IID_IPicture, TRUE, reinterpret_cast<void **>(&p)), E_INVALIDARG);
    // Only the type changes, to one that names no kind of picture, and the answer is the same
    // E_INVALIDARG.
    bad.picType = 9;
    EXPECT_EQ(OleCreatePictureIndirect(&bad, IID_IPicture, TRUE, reinterpret_cast<void **>(&p)), E_INVALIDARG);
    EXPECT_EQ(YxComLiveObjects(), 0);
}

// Records the DISPIDs a font says changed.
struct Notes final : IPropertyNotifySink {
    HRESULT QueryInterface(const IID &iid, void **pp) override {
        // Hands out this without counting, because the object lives on the test's stack and no
        // reference keeps it alive.
        if (iid == IID_IUnknown || iid == IID_IPropertyNotifySink) return *pp = this, S_OK;
        return *pp = nullptr, E_NOINTERFACE;
    }
    // Fixed counts: Release never reaches 0 and deletes nothing. The sink must therefore outlive
    // its connection.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT OnChanged(DISPID id) override { return ids.push_back(id), S_OK; }
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }
    std::vector<DISPID> ids;
};

// A script's font size or ratio at the limits asks for the largest height
// there is, not a wrapped one: GDI refuses a height of INT_MIN, so no font
// is made, and an ordinary size still makes its font.
TEST(ComFont, SizesAtTheLimitsClampTheHeight) {
    // size is in ten-thousandths of a point, and logical and himetric go to SetRatio. The height
    // is -(points * logical / 72) * 2540 / himetric: in the last row 12 * 72 / 72 gives -12. In
    // the first two rows the result passes the negative limit; himetric -1 turns the sign, so the
    // third is held at 2147483647.
    struct Case {
        LONGLONG size;
        LONG logical, himetric;
        HRESULT made;
        LONG height;
    } cases[] = {
        {9223372036854775807LL, 72, 2540, E_FAIL, 0},
        {120000, 2147483647, 1, E_FAIL, 0},
        {120000, 2147483647, -1, S_OK, 2147483647},
        {120000, 72, 2540, S_OK, -12},
    };
    for (const Case &c : cases) {
        FONTDESC d{sizeof(FONTDESC), const_cast<LPOLESTR>(u"Liberation Sans"), CY{}, 400, 0, FALSE, FALSE, FALSE};
        d.cySize.int64 = c.size;
        IFont *f = nullptr;
        ASSERT_EQ(OleCreateFontIndirect(&d, IID_IFont, reinterpret_cast<void **>(&f)), S_OK);
        EXPECT_EQ(f->SetRatio(c.logical, c.himetric), S_OK);
        HFONT h = nullptr;
        EXPECT_EQ(f->get_hFont(&h), c.made) << c.size << " at " << c.logical << ":" << c.himetric;
        LOGFONTA lf{};
        // GetObjectA returns the number of bytes it filled in. The rows that expect no font leave
        // h null and skip the height check.
        if (h && GetObjectA(G(h), sizeof lf, &lf) == static_cast<int>(sizeof lf)) EXPECT_EQ(lf.lfHeight, c.height);
        f->Release();
    }
}

TEST(ComFont, FontsMakeGdiFontsAndTellChanges) {
    FONTDESC d{sizeof(FONTDESC), const_cast<LPOLESTR>(u"Liberation Sans"), CY{}, 700, 0, TRUE, FALSE, FALSE};
    d.cySize.int64 = 120000; // 12 points
    IFont *f = nullptr;
    ASSERT_EQ(OleCreateFontIndirect(&d, IID_IFont, reinterpret_cast<void **>(&f)), S_OK);
    HFONT h = nullptr;
    ASSERT_EQ(f->get_hFont(&h), S_OK);
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(G(h), sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -12); // points at the default ratio
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Sans");
    ASSERT_EQ(f->SetRatio(96, 2540), S_OK);
    // A new ratio means asking for the handle again. The font object owns each HFONT it gives out,
    // so the test deletes none of them.
    ASSERT_EQ(f->get_hFont(&h), S_OK);
    GetObjectA(G(h), sizeof lf, &lf);
    // 12 * 96 / 72 is 16; the minus sign asks for character height rather than cell height.
    EXPECT_EQ(lf.lfHeight, -16); // 12 points at 96 dpi
    TEXTMETRICA tm{};
    ASSERT_EQ(f->QueryTextMetrics(&tm), S_OK);
    EXPECT_GT(tm.tmHeight, 12);

    IConnectionPointContainer *cpc = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)), S_OK);
    IConnectionPoint *cp = nullptr;
    ASSERT_EQ(cpc->FindConnectionPoint(IID_IPropertyNotifySink, &cp), S_OK);
    Notes notes;
    DWORD cookie = 0;
    ASSERT_EQ(cp->Advise(&notes, &cookie), S_OK);
    // Bold and weight are two views of one value: clearing bold sets the weight to 400, and a
    // weight of 800 reads back as bold.
    ASSERT_EQ(f->put_Bold(FALSE), S_OK);
    SHORT weight = 0;
    f->get_Weight(&weight);
    EXPECT_EQ(weight, 400);
    ASSERT_EQ(f->put_Weight(800), S_OK);
    BOOL bold = FALSE;
    f->get_Bold(&bold);
    EXPECT_TRUE(bold);
    CY size{};
    size.int64 = -1;
    EXPECT_EQ(f->put_Size(size), CTL_E_INVALIDPROPERTYVALUE);
    // Each successful put reports its own DISPID once, 3 for bold and then 7 for weight. The
    // refused size adds nothing.
    EXPECT_EQ(notes.ids, (std::vector<DISPID>{3, 7}));
    cp->Unadvise(cookie);
    cp->Release();
    cpc->Release();

    // the dispatch view, by name
    IDispatch *disp = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IFontDisp, reinterpret_cast<void **>(&disp)), S_OK);
    LPOLESTR name = const_cast<LPOLESTR>(u"Name");
    // Starts at -1 because the expected DISPID is 0, which an untouched variable could otherwise
    // match.
    DISPID id = -1;
    ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 0);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(disp->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(v.bstrVal), u"Liberation Sans");
    VariantClear(&v);
    disp->Release();

    IFont *g = nullptr;
    ASSERT_EQ(f->Clone(&g), S_OK);
    EXPECT_EQ(f->IsEqual(g), S_OK);
    // Changing the clone must leave f as it was, which the S_FALSE that follows confirms.
    g->put_Italic(FALSE);
    EXPECT_EQ(f->IsEqual(g), S_FALSE);
    g->Release();
    f->Release();
    // A size field that does not match FONTDESC is refused before a font is made.
    d.cbSizeofstruct = 3;
    EXPECT_EQ(OleCreateFontIndirect(&d, IID_IFont, reinterpret_cast<void **>(&f)), E_INVALIDARG);
    EXPECT_EQ(YxComLiveObjects(), 0);
}

TEST(ComData, FormatsAreEnumerated) {
    IDataObject *d = nullptr;
    ASSERT_EQ(YxComCreateDataObject(&d), S_OK);
    // CF_HDROP is stored first but comes out second below, so the enumeration does not follow the
    // order of storing.
    for (CLIPFORMAT cf : {CLIPFORMAT{CF_HDROP}, CLIPFORMAT{1}}) {
        FORMATETC fe{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        m.tymed = TYMED_HGLOBAL;
        m.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 4);
        // TRUE passes the memory to the data object, which frees it, so the test keeps no claim on
        // m.
        ASSERT_EQ(d->SetData(&fe, &m, TRUE), S_OK);
    }
    IEnumFORMATETC *e = nullptr;
    EXPECT_EQ(d->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
    ASSERT_EQ(d->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    FORMATETC got[4];
    ULONG n = 0;
    // Asking for four when two exist gives S_FALSE, with n telling how many entries of got were
    // filled.
    EXPECT_EQ(e->Next(4, got, &n), S_FALSE);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(got[0].cfFormat, 1);
    EXPECT_EQ(got[1].cfFormat, CF_HDROP);
    EXPECT_EQ(got[1].tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(1), S_OK);
    IEnumFORMATETC *c = nullptr;
    // The clone takes over the position as well: after Skip(1) its first entry is the second
    // format. One entry is then left behind it at most, so Skip(5) runs past the end.
    ASSERT_EQ(e->Clone(&c), S_OK);
    EXPECT_EQ(c->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].cfFormat, CF_HDROP);
    EXPECT_EQ(c->Skip(5), S_FALSE);
    c->Release();
    e->Release();
    d->Release();
    EXPECT_EQ(YxComLiveObjects(), 0);
}

TEST(ComPicture, PicturesInPropertySets) {
    HBITMAP b = TwoColours(8, 6);
    PICTDESC d{sizeof(PICTDESC), PICTYPE_BITMAP, {}};
    d.bmp.hbitmap = b;
    IDispatch *pic = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&d, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&pic)), S_OK);
    std::string bytes;
    {
        YxPropSet set;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        // v only lends the pointer and is never cleared; the test's own reference to pic is
        // released at the end.
        v.pdispVal = pic;
        set.Set(u"Picture", v);
        // An object variant holding null is stored too, and reads back as a picture of type
        // PICTYPE_NONE.
        v.pdispVal = nullptr;
        set.Set(u"None", v);
        IStream *s = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &s);
        ASSERT_EQ(YxPropSetWrite(s, set), S_OK);
        // The length comes from Stat, because the memory block may be larger than the stream's
        // contents.
        STATSTG st;
        s->Stat(&st, STATFLAG_NONAME);
        HGLOBAL h;
        GetHGlobalFromStream(s, &h);
        bytes.assign(static_cast<const char *>(GlobalLock(h)), st.cbSize.QuadPart);
        GlobalUnlock(h);
        s->Release();
    }
    YxPropSet back;
    size_t used = 0;
    ASSERT_EQ(YxPropSetReadBytes(bytes.data(), bytes.size(), back, &used), S_OK);
    // The reader must use up the whole record; a smaller count would mean that the writer and the
    // reader disagree on its length.
    EXPECT_EQ(used, bytes.size());
    // Stored as Picture and looked up as picture, so names are found whatever their case.
    const VARIANT *got = back.Find(u"picture");
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->vt, VT_DISPATCH);
    IPicture *a = nullptr, *p2 = nullptr;
    pic->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&a));
    got->pdispVal->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&p2));
    EXPECT_EQ(Saved(p2), Saved(a));
    SHORT t = -5;
    const VARIANT *none = back.Find(u"None");
    ASSERT_NE(none, nullptr);
    IPicture *np = nullptr;
    none->pdispVal->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&np));
    np->get_Type(&t);
    EXPECT_EQ(t, PICTYPE_NONE);
    np->Release();
    a->Release();
    p2->Release();
    // back lives until the test ends, so its pictures have to be let go here for the count of live
    // objects to reach 0.
    back.Clear();
    // every cut of the record is refused
    for (size_t cut = 12; cut < bytes.size(); cut += 7) {
        YxPropSet s;
        EXPECT_TRUE(FAILED(YxPropSetReadBytes(bytes.data(), cut, s, nullptr))) << cut;
    }
    pic->Release();
    EXPECT_EQ(YxComLiveObjects(), 0);
}

// Adds nothing to RegisteredServer except a suite name. The base registers the test server before
// each test and checks for live objects afterwards, so the host and its control must be gone when
// the test body ends.
class HostedPicture : public RegisteredServer {
protected:
};

TEST_F(HostedPicture, APictureSurvivesStreamStorageAndBag) {
    YxComTestHost h;
    // The control is 120 x 80, so the pixels read at x 30 and x 110 lie on either side of its
    // middle, in the red and the blue half.
    const RECT pos{10, 20, 130, 100};
    ASSERT_EQ(h.Create(u"YxCom.TestCtl.1", "ThunderRT6FormDC", 200, 150, &pos), S_OK);
    PICTDESC d{sizeof(PICTDESC), PICTYPE_BITMAP, {}};
    d.bmp.hbitmap = TwoColours(40, 30);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    ASSERT_EQ(OleCreatePictureIndirect(&d, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&v.pdispVal)), S_OK);
    ASSERT_EQ(h.Put(u"Picture", v), S_OK);
    // Drops the test's reference. The pixels read next show that the control holds on to the
    // picture itself.
    VariantClear(&v);
    std::vector<BYTE> px(3);
    ASSERT_TRUE(h.ReadPixels(30, 60, 1, 1, px.data()));
    EXPECT_EQ(px, kRed);
    ASSERT_TRUE(h.ReadPixels(110, 60, 1, 1, px.data()));
    EXPECT_EQ(px, kBlue);
    // something that is not a picture is refused
    IDataObject *notPic = nullptr;
    YxComCreateDataObject(&notPic);
    v.vt = VT_UNKNOWN;
    v.punkVal = notPic;
    EXPECT_EQ(h.Put(u"Picture", v), DISP_E_TYPEMISMATCH);
    notPic->Release();
    // Resets v without releasing, because notPic was already released above; VariantClear would
    // release it a second time.
    VariantInit(&v);

    ASSERT_EQ(h.SaveStream(), S_OK);
    ASSERT_EQ(h.SaveStorage(), S_OK);
    ASSERT_EQ(h.SaveBag(), S_OK);
    const std::string stream = h.StreamBytes();
    h.Destroy();
    // Each round builds a new control from one saved form. It has to show the same pixels and save
    // the same stream bytes, so the three forms are held to one result.
    for (auto from : {YxComTestHost::Saved::Stream, YxComTestHost::Saved::Storage, YxComTestHost::Saved::Bag}) {
        SCOPED_TRACE(static_cast<int>(from));
        ASSERT_EQ(h.Create(u"YxCom.TestCtl.1", "ThunderRT6FormDC", 200, 150, &pos, from), S_OK);
        ASSERT_TRUE(h.ReadPixels(30, 60, 1, 1, px.data()));
        EXPECT_EQ(px, kRed);
        ASSERT_TRUE(h.ReadPixels(110, 60, 1, 1, px.data()));
        EXPECT_EQ(px, kBlue);
        ASSERT_EQ(h.SaveStream(), S_OK);
        EXPECT_EQ(h.StreamBytes(), stream);
        h.Destroy();
    }
}

} // namespace

namespace {

// Gives "?" for null or for an object without IFont, so a wrong value shows up as a failed
// comparison. The name belongs to the caller and is freed after copying.
std::u16string FontName(IDispatch *font) {
    IFont *f = nullptr;
    if (!font || FAILED(font->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f)))) return u"?";
    BSTR b = nullptr;
    f->get_Name(&b);
    std::u16string s(b, SysStringLen(b));
    SysFreeString(b);
    f->Release();
    return s;
}

// The size is in ten-thousandths of a point, so 140000 makes a 14 point font. The caller owns the
// returned reference.
IDispatch *MakeFont(const char16_t *name, LONGLONG tenThousandths, SHORT weight) {
    FONTDESC d{sizeof(FONTDESC), const_cast<LPOLESTR>(name), CY{}, weight, 0, FALSE, FALSE, FALSE};
    d.cySize.int64 = tenThousandths;
    IDispatch *f = nullptr;
    EXPECT_EQ(OleCreateFontIndirect(&d, IID_IFontDisp, reinterpret_cast<void **>(&f)), S_OK);
    return f;
}

TEST_F(HostedPicture, TheStockFontIsTheControlsOwnCopy) {
    YxComTestHost h;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = MakeFont(u"Liberation Serif", 140000, 400);
    // Set before Create, so that the control can already find the ambient font while it is being
    // made.
    h.SetAmbient(DISPID_AMBIENT_FONT, v);
    VariantClear(&v);
    ASSERT_EQ(h.Create(u"YxCom.TestCtl.1", "ThunderRT6FormDC", 200, 150), S_OK);
    ASSERT_EQ(h.Get(u"Font", &v), S_OK);
    ASSERT_EQ(v.vt, VT_DISPATCH);
    EXPECT_EQ(FontName(v.pdispVal), u"Liberation Serif"); // from the ambient font
    VariantClear(&v);

    IDispatch *mono = MakeFont(u"Liberation Mono", 100000, 700);
    v.vt = VT_DISPATCH;
    v.pdispVal = mono;
    // Forgets the notifications from creation, so that Changed() holds only what the Put below
    // causes.
    h.ClearEvents();
    ASSERT_EQ(h.Put(u"Font", v), S_OK);
    EXPECT_EQ(h.Changed(), (std::vector<DISPID>{DISPID_FONT}));
    IFont *mf = nullptr;
    mono->QueryInterface(IID_IFont, reinterpret_cast<void **>(&mf));
    BSTR other = SysAllocString(u"Liberation Sans");
    mf->put_Name(other); // the control keeps its own copy
    SysFreeString(other);
    mf->Release();
    mono->Release();
    // mono was released by hand, so v is reset rather than cleared before Get fills it again.
    VariantInit(&v);
    ASSERT_EQ(h.Get(u"Font", &v), S_OK);
    EXPECT_EQ(FontName(v.pdispVal), u"Liberation Mono");
    VariantClear(&v);

    ASSERT_EQ(h.SaveStream(), S_OK);
    ASSERT_EQ(h.SaveBag(), S_OK);
    const std::string stream = h.StreamBytes();
    h.Destroy();
    for (auto from : {YxComTestHost::Saved::Stream, YxComTestHost::Saved::Bag}) {
        ASSERT_EQ(h.Create(u"YxCom.TestCtl.1", "ThunderRT6FormDC", 200, 150, nullptr, from), S_OK);
        ASSERT_EQ(h.Get(u"Font", &v), S_OK);
        EXPECT_EQ(FontName(v.pdispVal), u"Liberation Mono");
        IFont *f = nullptr;
        v.pdispVal->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f));
        BOOL bold = FALSE;
        CY size{};
        f->get_Bold(&bold);
        f->get_Size(&size);
        // Weight 700 comes back as bold, and the size as exactly 100000, so neither is rounded by
        // the stream or the bag.
        EXPECT_TRUE(bold);
        EXPECT_EQ(size.int64, 100000);
        f->Release();
        VariantClear(&v);
        ASSERT_EQ(h.SaveStream(), S_OK);
        EXPECT_EQ(h.StreamBytes(), stream);
        h.Destroy();
    }
    // something that is not a font is refused
    ASSERT_EQ(h.Create(u"YxCom.TestCtl.1", "ThunderRT6FormDC", 200, 150), S_OK);
    IDataObject *notFont = nullptr;
    YxComCreateDataObject(&notFont);
    v.vt = VT_UNKNOWN;
    v.punkVal = notFont;
    EXPECT_NE(h.Put(u"Font", v), S_OK);
    notFont->Release();
    h.Destroy();
}

} // namespace
