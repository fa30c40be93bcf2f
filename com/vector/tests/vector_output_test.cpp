// The vector control's drawing going out: metafiles read by libwmf and
// emf2svg, pictures, the clipboard between two controls, the default
// printer, rendering into a device context and into a Raster's bitmap.
#include "variants.h"
#include "vector_kit.h"
#include "yxcom_testing.h"
#include "yxplat_testing.h"

#include <yx/yxcomctl.h>
#include <yx/yxcomraster.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxveckernel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vecoutput {

// the Raster's event interface, as its type library has it
const IID DIID__YorlRasterEvents = {0x5790E5BA, 0x0553, 0x45DB, {0x9D, 0xC3, 0xA7, 0x29, 0xD4, 0xE5, 0x5B, 0x87}};

using namespace veckit;
constexpr int W = kViewW, H = kViewH;

void WriteFile(const std::string &path, const void *data, size_t n) {
    std::ofstream f(path, std::ios::binary);
    f.write(static_cast<const char *>(data), static_cast<std::streamsize>(n));
}

// A white 32-bit memory DC and its pixels as RGB.
struct Canvas {
    Canvas(int w, int h) : w(w), h(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
        std::memset(bits, 0xFF, static_cast<size_t>(w) * h * 4);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    }
    std::vector<BYTE> Rgb() const {
        std::vector<BYTE> out;
        const BYTE *p = static_cast<const BYTE *>(bits);
        for (int i = 0; i < w * h; ++i) {
            out.push_back(p[4 * i + 2]);
            out.push_back(p[4 * i + 1]);
            out.push_back(p[4 * i]);
        }
        return out;
    }
    LONG Handle() const { return static_cast<LONG>(reinterpret_cast<intptr_t>(dc)); }
    int w, h;
    HBITMAP bmp = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    void *bits = nullptr;
};

class VectorOutput : public VectorKit {
protected:
    std::vector<BYTE> Rendered(IYorlVector *v, int w = W, int h = H) {
        Canvas c(w, h);
        SHORT r = -1;
        EXPECT_EQ(v->Render(c.Handle(), 0, 0, w, h, &r), S_OK);
        EXPECT_EQ(r, 0);
        return c.Rgb();
    }
};

// libwmf draws one shape per object of the Windows metafile, the lines at
// the window points the control converts to; emf2svg's drawing of the
// enhanced metafile has its ink where Render puts it.
TEST_F(VectorOutput, MetafilesReadByLibwmfAndEmf2svg) {
    Load("flat.dxf");
    LONG h = 0;
    ASSERT_EQ(m_v->ConvertToWMFHandle(0, 0, 0, 0, &h), S_OK);
    ASSERT_NE(h, 0);
    HMETAFILE wmf = reinterpret_cast<HMETAFILE>(static_cast<intptr_t>(h));
    const UINT n = GetMetaFileBitsEx(wmf, 0, nullptr);
    ASSERT_GT(n, 18u);
    std::vector<BYTE> bits(n);
    ASSERT_EQ(GetMetaFileBitsEx(wmf, n, bits.data()), n);
    DeleteMetaFile(wmf);
    WriteFile(File("d.wmf"), bits.data(), n);
    const std::string shapes = Output(std::string(kFixtures) + " wmfshapes " + File("d.wmf"));
    std::istringstream in(shapes);
    std::string line;
    std::vector<std::vector<double>> found;
    int drawn = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        std::vector<double> nums;
        double x;
        while (words >> x) nums.push_back(x);
        if (tag == "rect") continue; // the picture's background
        ++drawn;
        found.push_back(nums);
    }
    EXPECT_EQ(drawn, 7) << shapes;
    // both ends of the line (10, 80)-(90, 80)
    for (double lx : {10.0, 90.0}) {
        SHORT r = -1;
        ASSERT_EQ(m_v->LogicalToPhysical(lx, 80, 0, &r), S_OK);
        DOUBLE px = 0, py = 0;
        m_v->get_PhysicalX(&px);
        m_v->get_PhysicalY(&py);
        bool near = false;
        for (const auto &nums : found)
            for (size_t i = 0; i + 1 < nums.size(); ++i)
                if (std::fabs(nums[i] - px) <= 1 && std::fabs(nums[i + 1] - py) <= 1) near = true;
        EXPECT_TRUE(near) << lx << " at " << px << "," << py << "\n" << shapes;
    }

    ASSERT_EQ(m_v->ConvertToEMFHandle(0, 0, 0, 0, &h), S_OK);
    ASSERT_NE(h, 0);
    HENHMETAFILE emf = reinterpret_cast<HENHMETAFILE>(static_cast<intptr_t>(h));
    const UINT en = GetEnhMetaFileBits(emf, 0, nullptr);
    ASSERT_GT(en, 88u);
    std::vector<BYTE> ebits(en);
    ASSERT_EQ(GetEnhMetaFileBits(emf, en, ebits.data()), en);
    DeleteEnhMetaFile(emf);
    WriteFile(File("d.emf"), ebits.data(), en);
    const std::vector<BYTE> ours = Rendered(m_v);
    WriteFile(File("ours.rgb"), ours.data(), ours.size());
    std::istringstream mask(Output(std::string(kFixtures) + " emfmask " + File("d.emf") + " " + std::to_string(W) +
                                   " " + std::to_string(H) + " " + File("ours.rgb")));
    std::string word;
    int inkOurs = 0, inkTheirs = 0, permille = 1000;
    mask >> word >> inkOurs >> inkTheirs >> word >> permille;
    EXPECT_GT(inkOurs, 200);
    EXPECT_GT(inkTheirs, 200);
    EXPECT_LE(permille, 50);
}

// The enhanced-metafile picture draws what Render draws; pictures of the
// other kinds are refused by the EMF member; an EMF recorded by the
// platform becomes the drawing's objects.
TEST_F(VectorOutput, PicturesAndMetafilesComingIn) {
    Load("flat.dxf");
    IDispatch *pic = nullptr;
    ASSERT_EQ(m_v->ConvertToEMFPicture(0, 0, 0, 0, &pic), S_OK);
    ASSERT_NE(pic, nullptr);
    IPicture *ip = nullptr;
    ASSERT_EQ(pic->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&ip)), S_OK);
    SHORT type = 0;
    ip->get_Type(&type);
    EXPECT_EQ(type, PICTYPE_ENHMETAFILE);
    OLE_XSIZE_HIMETRIC hw = 0;
    OLE_YSIZE_HIMETRIC hh = 0;
    ip->get_Width(&hw);
    ip->get_Height(&hh);
    Canvas c(W, H);
    ASSERT_EQ(ip->Render(c.dc, 0, 0, W, H, 0, hh, hw, -hh, nullptr), S_OK);
    const std::vector<BYTE> viaPicture = c.Rgb();
    EXPECT_EQ(viaPicture, Rendered(m_v));
    EXPECT_GT(Ink(viaPicture), 200);
    ip->Release();

    IYorlVector *other = Fresh();
    ASSERT_NE(other, nullptr);
    SHORT r = -1;
    ASSERT_EQ(other->ConvertFromEMFPicture(pic, &r), S_OK);
    EXPECT_EQ(r, 0);
    pic->Release();

    // a Windows-metafile picture and a bitmap picture are no EMF
    IDispatch *wmfPic = nullptr;
    ASSERT_EQ(m_v->ConvertToWMFPicture(0, 0, 0, 0, &wmfPic), S_OK);
    ASSERT_NE(wmfPic, nullptr);
    EXPECT_EQ(other->ConvertFromEMFPicture(wmfPic, &r), Err(20013));
    EXPECT_EQ(other->ConvertFromWMFPicture(wmfPic, &r), S_OK);
    wmfPic->Release();
    PICTDESC pd{};
    pd.cbSizeofstruct = sizeof pd;
    pd.picType = PICTYPE_BITMAP;
    pd.bmp.hbitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    IDispatch *bmpPic = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&pd, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&bmpPic)), S_OK);
    EXPECT_EQ(other->ConvertFromEMFPicture(bmpPic, &r), Err(20013));
    EXPECT_EQ(other->ConvertFromEMFPicture(nullptr, &r), Err(20013));
    bmpPic->Release();
    other->Release();

    // a line, a rectangle and an ellipse recorded by the platform
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    MoveToEx(rec, 10, 10, nullptr);
    LineTo(rec, 100, 40);
    Rectangle(rec, 20, 50, 80, 90);
    Ellipse(rec, 120, 20, 180, 70);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    ASSERT_NE(emf, nullptr);
    IYorlVector *in = Fresh();
    ASSERT_EQ(in->ConvertFromEMFHandle(static_cast<LONG>(reinterpret_cast<intptr_t>(emf)), &r), S_OK);
    EXPECT_EQ(r, 0);
    DeleteEnhMetaFile(emf);
    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(in, DIID__YorlVectorEvents), S_OK);
    ASSERT_EQ(in->EnumObjects(0, &r), S_OK);
    std::multiset<int> kinds;
    for (const auto &e : sink.Events()) {
        IYorlVectorObject *o = nullptr;
        ASSERT_EQ(e.args[0].pdispVal->QueryInterface(IID_IYorlVectorObject, reinterpret_cast<void **>(&o)), S_OK);
        tagVectorObjectType t{};
        o->get_Type(&t);
        kinds.insert(static_cast<int>(t));
        o->Release();
    }
    sink.Disconnect();
    EXPECT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds.count(VECTOR_RECTANGLE), 1u);
    EXPECT_EQ(kinds.count(VECTOR_ELLIPSE), 1u);
    in->Release();
}

// Render (hDC, 10, 20, 100, 50) draws into (10, 20, 110, 70) and nowhere else.
TEST_F(VectorOutput, RenderKeepsToItsRectangle) {
    Load("flat.dxf");
    Canvas c(W, H);
    SHORT r = -1;
    ASSERT_EQ(m_v->Render(c.Handle(), 10, 20, 100, 50, &r), S_OK);
    EXPECT_EQ(r, 0);
    const std::vector<BYTE> px = c.Rgb();
    int inside = 0, outside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const BYTE *p = &px[(static_cast<size_t>(y) * W + x) * 3];
            if (p[0] + p[1] + p[2] == 765) continue;
            (x >= 10 && x < 110 && y >= 20 && y < 70 ? inside : outside)++;
        }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // integers that name no device context or metafile: played into
    // nothing, refused by the kernel, left alone
    m_v->put_EnableMethodErrors(VARIANT_FALSE);
    for (LONG forged : {12345, -7}) {
        EXPECT_EQ(m_v->Render(forged, 0, 0, 10, 10, &r), S_OK);
        r = 0;
        EXPECT_EQ(m_v->ConvertFromEMFHandle(forged, &r), S_OK);
        EXPECT_NE(r, 0);
        r = 0;
        EXPECT_EQ(m_v->ConvertFromWMFHandle(forged, &r), S_OK);
        EXPECT_NE(r, 0);
        EXPECT_EQ(m_v->PrintEnd(forged), S_OK);
    }
}

// Copy in one control, paste in another: the same drawing.
TEST_F(VectorOutput, ClipboardBetweenTwoControls) {
    Load("flat.dxf");
    IYorlVector *other = Fresh();
    ASSERT_NE(other, nullptr);
    SHORT r = -1;
    ASSERT_EQ(m_v->Copy(0, &r), S_OK);
    EXPECT_EQ(r, 0);
    VARIANT_BOOL ready = VARIANT_FALSE;
    ASSERT_EQ(other->ClipboardReady(&ready), S_OK);
    EXPECT_EQ(ready, VARIANT_TRUE);
    ASSERT_EQ(other->Paste(0, &r), S_OK);
    EXPECT_EQ(r, 0);
    // the same objects on the same layers: the DXF each writes (the dumps
    // differ in the origin, which loading a file sets and pasting leaves)
    std::string dxf[2];
    IYorlVector *both[2] = {m_v, other};
    for (int i = 0; i < 2; ++i) {
        const std::string path = File(i ? "pasted.dxf" : "copied.dxf");
        BSTR b = Text(path);
        ASSERT_EQ(both[i]->Save(b, 58, &r), S_OK);
        SysFreeString(b);
        std::ifstream f(path, std::ios::binary);
        dxf[i].assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    EXPECT_GT(dxf[0].size(), 500u);
    EXPECT_TRUE(dxf[0] == dxf[1]);
    other->Release();
}

// One page "YORL VECTOR" on the profile's default printer drawn as Render
// draws into a memory DC of the page's size; a DC PrintStart did not hand
// out is left alone.
TEST_F(VectorOutput, PrintsOnePageOnTheDefaultPrinter) {
    Load("flat.dxf");
    YxTestClearPrinters();
    // at the screen's resolution, so that text takes the same font
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    const YxTestPrinter printer{"Mono 300", nullptr, 24, dpi, 320, 240};
    ASSERT_TRUE(YxTestAddPrinter(&printer));
    LONG dc = 5;
    // no default printer yet: no document
    setenv("YX_PROFILE_DIR", RegistryDir().c_str(), 1);
    EXPECT_EQ(m_v->PrintStart(&dc), Err(20000));
    EXPECT_EQ(dc, 0);
    ASSERT_TRUE(WriteProfileStringA("windows", "device", "Mono 300,winspool,LPT1:"));
    ASSERT_EQ(m_v->PrintStart(&dc), S_OK);
    ASSERT_NE(dc, 0);
    SHORT r = -1;
    ASSERT_EQ(m_v->Render(dc, 0, 0, 320, 240, &r), S_OK);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(m_v->PrintEnd(dc), S_OK);
    ASSERT_EQ(YxTestPrintJobCount(), 1);
    YxTestPrintJob job{};
    ASSERT_TRUE(YxTestGetPrintJob(0, &job));
    EXPECT_STREQ(job.szDocument, "YORL VECTOR");
    EXPECT_EQ(job.nPages, 1);
    EXPECT_EQ(job.nState, YX_JOB_DONE);
    std::vector<BYTE> page(320 * 240 * 3);
    ASSERT_TRUE(YxTestReadPrintPage(0, 0, 0, 0, 320, 240, page.data()));
    const std::vector<BYTE> memory = Rendered(m_v, 320, 240);
    // the metafile is made for each device's own millimetres: the text may
    // end a column earlier on the page, nothing else moves
    int differ = 0;
    for (size_t i = 0; i < page.size(); i += 3)
        differ += page[i] != memory[i] || page[i + 1] != memory[i + 1] || page[i + 2] != memory[i + 2];
    EXPECT_LE(differ, Ink(memory) / 100) << Ink(page) << " " << Ink(memory);

    EXPECT_GT(Ink(page), 100);
    // ended once only, and a DC of the screen is nobody's to delete here
    EXPECT_EQ(m_v->PrintEnd(dc), Err(20013));
    EXPECT_EQ(m_v->PrintEnd(static_cast<LONG>(reinterpret_cast<intptr_t>(screen))), Err(20013));
    EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);
    ReleaseDC(nullptr, screen);

    // no document: 0 and 20000
    ASSERT_TRUE(YxTestFailPrinterCalls("Mono 300", YX_PRINTFAIL_STARTDOC));
    dc = 5;
    EXPECT_EQ(m_v->PrintStart(&dc), Err(20000));
    EXPECT_EQ(dc, 0);
    YxTestClearPrinters();
    unsetenv("YX_PROFILE_DIR");
    EXPECT_EQ(m_v->Render(0, 0, 0, 10, 10, &r), Err(20013));
}

// Realize into a Raster's bitmap: the Raster hears one change with flags
// 7 and holds what Y_VecRealize draws; a bare record has nobody to tell.
TEST_F(VectorOutput, RealizeTellsTheRasterOnce) {
    ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
    Load("flat.dxf");
    IDispatch *raster = nullptr;
    ASSERT_EQ(Create(u"YorlRaster.YorlRaster", &raster), S_OK);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(YxComCallByName(raster, u"CreateBitmap", DISPATCH_METHOD, {R4(200), R4(150), I2(24)}, &out), S_OK);
    ASSERT_EQ(out.iVal, 0);
    ASSERT_EQ(YxComCallByName(raster, u"Bitmap", DISPATCH_PROPERTYGET, {}, &out), S_OK);
    const LONG value = out.lVal;
    ASSERT_NE(value, 0);
    HGLOBAL hv = reinterpret_cast<HGLOBAL>(static_cast<intptr_t>(value));
    auto *block = static_cast<BITMAPHANDOVER *>(GlobalLock(hv));
    ASSERT_NE(block, nullptr);
    struct_YORL_Bitmap *bmp = block->pBitmap;
    GlobalUnlock(hv);
    struct_YORL_Bitmap direct{};
    ASSERT_EQ(Y_CopyBitmap(&direct, bmp), 1);
    ASSERT_EQ(Y_VecRealize(&direct, Drawing(), 1), 1);

    YxComRecordingSink sink;
    ASSERT_EQ(sink.Connect(raster, DIID__YorlRasterEvents), S_OK);
    SHORT r = -1;
    ASSERT_EQ(m_v->Realize(value, VARIANT_TRUE, &r), S_OK);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(sink.Events().size(), 1u);
    EXPECT_EQ(sink.Events()[0].id, 1);
    EXPECT_EQ(sink.Events()[0].args[0].lVal, 7);
    std::vector<BYTE> a(static_cast<size_t>(direct.nBytesPerLine)), b(a.size());
    int differ = 0, ink = 0;
    for (int row = 0; row < direct.nHeight; ++row) {
        Y_GetBitmapRow(&direct, a.data(), row, static_cast<uint32_t>(a.size()));
        Y_GetBitmapRow(bmp, b.data(), row, static_cast<uint32_t>(b.size()));
        differ += a != b;
        for (int x = 0; x < 200 * 3; ++x) ink += a[static_cast<size_t>(x)] != 0xFF;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(ink, 100);
    sink.Clear();

    // a bare record: drawn, nobody told
    HGLOBAL bare = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(struct_YORL_Bitmap));
    auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(bare));
    ASSERT_EQ(Y_CopyBitmap(rec, &direct), 1);
    GlobalUnlock(bare);
    YxHandOverRecord(bare, YXHANDOVER_RECORD);
    ASSERT_EQ(m_v->Realize(static_cast<LONG>(reinterpret_cast<intptr_t>(bare)), VARIANT_FALSE, &r), S_OK);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(sink.Events().empty());
    YxHandOverForget(bare);
    rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(bare));
    Y_FreeBitmap(rec);
    GlobalUnlock(bare);
    GlobalFree(bare);
    Y_FreeBitmap(&direct);

    // forged values and none
    EXPECT_EQ(m_v->Realize(0, VARIANT_TRUE, &r), Err(20013));
    EXPECT_EQ(m_v->Realize(12345, VARIANT_TRUE, &r), Err(20002));
    sink.Disconnect();
    raster->Release();
}

// Hiding a layer through its wrapper takes its ink out of the window.
TEST_F(VectorOutput, HiddenLayerLeavesTheWindow) {
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "YxVectorHost", 240, 180), S_OK);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = Text(File("flat.dxf"));
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"Load", {name}, &r), S_OK);
    VariantClear(&name);
    host.PumpUntil([] { return false; }, 50);
    HWND w = host.ControlWindow();
    ASSERT_NE(w, nullptr);
    RECT client;
    GetClientRect(w, &client);
    std::vector<BYTE> before(static_cast<size_t>(client.right) * client.bottom * 3), after(before.size());
    ASSERT_TRUE(host.ReadPixels(0, 0, client.right, client.bottom, before.data()));
    IYorlVector *v = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IYorlVector, reinterpret_cast<void **>(&v)), S_OK);
    IYorlVectorLayer *walls = nullptr;
    BSTR n = Text("walls");
    ASSERT_EQ(v->GetLayerByName(n, &walls), S_OK);
    SysFreeString(n);
    ASSERT_NE(walls, nullptr);
    ASSERT_EQ(walls->put_Locked(VARIANT_TRUE), S_OK);
    ASSERT_TRUE(host.ReadPixels(0, 0, client.right, client.bottom, after.data()));
    EXPECT_EQ(after, before);
    ASSERT_EQ(walls->put_Visible(VARIANT_FALSE), S_OK);
    ASSERT_TRUE(host.ReadPixels(0, 0, client.right, client.bottom, after.data()));
    EXPECT_LT(Ink(after), Ink(before));
    EXPECT_GT(Ink(after), 0);
    // what is left is the other layers' ink: the same drawing without walls
    VARIANT_BOOL vis = VARIANT_TRUE;
    walls->get_Visible(&vis);
    EXPECT_EQ(vis, VARIANT_FALSE);
    walls->Release();
    v->Release();
    host.Destroy();
}

} // namespace vecoutput
