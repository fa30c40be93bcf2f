// The bitmap object's whole-image operations against ImageMagick and
// against the kernel and display calls made directly on a copy, the
// conversions to and from DIBs, DDBs and the clipboard, palettes, device
// contexts and the paint settings of the object and of the thread.
#include "pictures.h"

#include <yxplat_testing.h>

#include <cstring>
#include <functional>
#include <utility>

namespace {

// Loads the kernel, file and display libraries once for all tests and sets a 32-bit screen, which
// the device contexts and device bitmaps below come from.
class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_DISPLAY;
        ASSERT_EQ(YBase::LoadLibraries(want), want);
        YxTestSetScreen(32, 1024, 768, nullptr, 0);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_FILE | YL_DISPLAY); }
};
// Added during static initialisation, before RUN_ALL_TESTS. gtest takes the object over and
// deletes it.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// Supplies the one picture the image tests share, and keeps its file so that ImageMagick can work
// on the same source.
class Ops : public Pictures {
protected:
    // A 17 x 11 picture shown top-down, held top-left.
    void Picture(YBitmapBase &b) {
        // The picture has no symmetry: the lime block sits at the upper left and the white point
        // near the lower right, so a wrong flip or turn cannot pass for the right one. The odd
        // width of 17 makes a row 51 bytes long, which is no multiple of four.
        const std::string file = Convert("-size 17x11 gradient:orange-navy -fill lime -draw 'rectangle 2,1 5,7' "
                                         "-fill white -draw 'point 15,9' -type TrueColor",
                                         "pic.bmp", "bmp3:");
        Load(file, b);
        // With the view at the top left, the coordinates given to the operations count from the
        // same corner as ImageMagick's.
        ASSERT_EQ(b.ChangeViewPerspective(TOP_LEFT), 1);
        ASSERT_EQ(b.GetViewPerspective(), TOP_LEFT);
        m_file = file;
    }
    std::string m_file;
};

// Orientation and trimming are ImageMagick's, pixel for pixel.
TEST_F(Ops, OrientationAndTrimAreImageMagicks) {
    // Angles are hundredths of a degree, so 9000 is a quarter turn. Trim with four numbers takes
    // left, top, width and height, hence 5x4+3+2 for 3, 2, 5, 4. The RECT form takes corners: 0,
    // 10, 17, 11 is 17 wide and 1 high, the bottom row.
    struct Case {
        const char *ops;
        std::function<int(YBitmapBase &)> call;
    } cases[] = {
        {"-flip", [](YBitmapBase &b) { return b.Flip(); }},
        {"-flop", [](YBitmapBase &b) { return b.Reverse(); }},
        {"-rotate 90", [](YBitmapBase &b) { return b.Rotate(9000, ROTATE_RESIZE, 0); }},
        {"-rotate 180", [](YBitmapBase &b) { return b.Rotate(18000, ROTATE_RESIZE, 0); }},
        {"-rotate 270", [](YBitmapBase &b) { return b.Rotate(27000, ROTATE_RESIZE, 0); }},
        {"-crop 5x4+3+2 +repage", [](YBitmapBase &b) { return b.Trim(3, 2, 5, 4); }},
        {"-crop 17x1+0+10 +repage", [](YBitmapBase &b) { RECT r{0, 10, 17, 11}; return b.Trim(&r); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ops);
        YBitmapBase b;
        Picture(b);
        const std::vector<uint8_t> shown = ShownRgb(b);
        // Checked before the operation, so that a difference afterwards must come from the
        // operation and not from loading.
        ASSERT_EQ(shown, Rgb(m_file)) << "the shown picture is ImageMagick's";
        ASSERT_EQ(c.call(b), 1);
        EXPECT_EQ(ShownRgb(b), Rgb(m_file, c.ops));
    }
}

// The rest are the kernel's or display library's calls, made directly on a copy.
TEST_F(Ops, OtherOperationsAreTheDirectCalls) {
    YBitmapBase under;
    Picture(under);
    // The second image is the mirrored picture, so that combining or underlaying it really changes
    // pixels.
    ASSERT_EQ(under.Reverse(), 1);
    // The functions in a row do the same thing by two routes. Note the order in combine: the class
    // takes 6, 4 before 2, 3, while the kernel call takes 2, 3 first.
    struct Case {
        const char *what;
        std::function<int(YBitmapBase &)> ours;
        std::function<int(struct_YORL_Bitmap *)> direct;
    } cases[] = {
        {"grey scale", [](YBitmapBase &b) { return b.GrayScale(8); },
         [](struct_YORL_Bitmap *h) { return _pY_GrayScaleBitmap(h, 8); }},
        {"size", [](YBitmapBase &b) { return b.Size(9, 5, 0); },
         [](struct_YORL_Bitmap *h) { return _pY_SizeBitmap(h, 9, 5, 0); }},
        {"shear", [](YBitmapBase &b) { return b.Shear(2000, 1, 0x123456); },
         [](struct_YORL_Bitmap *h) { return _pY_ShearBitmap(h, 2000, 1, 0x123456); }},
        {"combine", [&](YBitmapBase &b) { return b.Combine(&under, 6, 4, 2, 3, 1, 1, 0); },
         [&](struct_YORL_Bitmap *h) { return _pY_CombineBitmap(h, 2, 3, 6, 4, under.GetHandle(), 1, 1, 0); }},
        {"underlay", [&](YBitmapBase &b) { return b.Underlay(under, 0); },
         [&](struct_YORL_Bitmap *h) { return _pY_UnderlayBitmap(h, under.GetHandle(), 0); }},
        {"rotate 30 degrees", [](YBitmapBase &b) { return b.Rotate(3000, ROTATE_RESIZE, 0xFF); },
         [](struct_YORL_Bitmap *h) { return _pY_RotateBitmap(h, 3000, ROTATE_RESIZE, 0xFF); }},
        {"view perspective turn", [](YBitmapBase &b) { return b.RotateViewPerspective(90); },
         [](struct_YORL_Bitmap *h) { return _pY_RotateBitmapViewPerspective(h, 90); }},
        {"view perspective", [](YBitmapBase &b) { return b.ChangeViewPerspective(RIGHT_BOTTOM); },
         [](struct_YORL_Bitmap *h) { return _pY_ChangeBitmapViewPerspective(nullptr, h, RIGHT_BOTTOM); }},
        {"clear", [](YBitmapBase &b) { return b.Clear(); }, [](struct_YORL_Bitmap *h) { return _pY_ClearBitmap(h); }},
        {"paint contrast", [](YBitmapBase &b) { return b.SetPaintContrast(300); },
         [](struct_YORL_Bitmap *h) { return _pY_SetPaintContrast(h, 300); }},
        {"paint gamma", [](YBitmapBase &b) { return b.SetPaintGamma(150); },
         [](struct_YORL_Bitmap *h) { return _pY_SetPaintGamma(h, 150); }},
        {"paint intensity", [](YBitmapBase &b) { return b.SetPaintIntensity(-200); },
         [](struct_YORL_Bitmap *h) { return _pY_SetPaintIntensity(h, -200); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        YBitmapBase b;
        Picture(b);
        struct_YORL_Bitmap copy{};
        // The copy is taken before either call, so both start from equal pixels and settings.
        ASSERT_EQ(_pY_CopyBitmap(&copy, b.GetHandle()), 1);
        ASSERT_EQ(c.ours(b), 1);
        ASSERT_EQ(c.direct(&copy), 1);
        EXPECT_EQ(Stored(b.GetHandle()), Stored(&copy));
        // The paint rows set values that belong to the handle, so these are read back as well; in
        // the other rows they must simply have stayed equal.
        EXPECT_EQ(b.GetPaintContrast(), _pY_GetPaintContrast(&copy));
        EXPECT_EQ(b.GetPaintGamma(), _pY_GetPaintGamma(&copy));
        EXPECT_EQ(b.GetPaintIntensity(), _pY_GetPaintIntensity(&copy));
        _pY_FreeBitmap(&copy);
    }
}

// Rotate records its angle, flags and centre in the object, and the centre follows the image as it
// is viewed: 100 x 50 has it at 50, 25, and a view from LEFT_TOP, which swaps the sides, at 25,
// 50.
TEST(Rotation, CentreOfTheView) {
    for (auto [view, cx, cy] : {std::tuple{TOP_RIGHT, 50.0, 25.0}, {LEFT_TOP, 25.0, 50.0}, {TOP_LEFT, 50.0, 25.0}}) {
        SCOPED_TRACE(view);
        YBitmapBase b(100, 50, 8, ORDER_RGB, nullptr, UINT(view), 0, 1, nullptr, 0);
        ASSERT_EQ(b.Rotate(1000, 0, 0), 1);
        long angle = 0;
        // Starts at 9 so that the expected 0 can only come from GetRotateParams writing it.
        UINT flags = 9;
        ANNPOINT c{};
        b.GetRotateParams(&angle, &flags, &c);
        EXPECT_EQ(angle, 1000);
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(c.x, cx);
        EXPECT_EQ(c.y, cy);
        YBitmapBase odd(7, 5, 8, ORDER_RGB, nullptr, UINT(view), 0, 1, nullptr, 0);
        ASSERT_EQ(odd.RotateViewPerspective(90), 1);
        odd.GetRotateParams(&angle, &flags, &c);
        // Odd sides are halved to whole numbers: 7 gives 3 and 5 gives 2. The centre is that of
        // the view before the turn, so only LEFT_TOP has the two swapped.
        EXPECT_EQ(std::pair(c.x, c.y), view == LEFT_TOP ? std::pair(2.0, 3.0) : std::pair(3.0, 2.0));
    }
}

TEST_F(Ops, ResizeIntoADestination) {
    YBitmapBase b, empty;
    Picture(b);
    const std::vector<uint8_t> before = Stored(b.GetHandle());
    // The destination decides the new size, so one without an image is refused and not allocated.
    EXPECT_EQ(b.Resize(&empty), -1002);
    EXPECT_EQ(empty.IsAllocated(), 0u);
    EXPECT_EQ(b.Resize(nullptr), -1002);
    EXPECT_EQ(Stored(b.GetHandle()), before);

    YBitmapBase dest(8, 6, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    ASSERT_EQ(b.Resize(&dest), 1);
    // The result goes into dest alone; the source keeps its pixels.
    EXPECT_EQ(Stored(b.GetHandle()), before);
    struct_YORL_Bitmap direct{};
    // The comparison bitmap is made in two steps, the description first and then the memory for
    // it. Its view is set by hand to match dest.
    ASSERT_EQ(_pY_InitBitmap(&direct, 8, 6, 24), 1);
    ASSERT_EQ(_pY_AllocateBitmap(&direct, 1), 1);
    direct.nViewPerspective = TOP_LEFT;
    ASSERT_EQ(_pY_ResizeBitmap(b.GetHandle(), &direct), 1);
    EXPECT_EQ(Stored(dest.GetHandle()), Stored(&direct));
    _pY_FreeBitmap(&direct);
}

// A DIB with a file header in front is a BMP file that netpbm reads.
TEST_F(Ops, ConversionsRoundTrip) {
    // Declared before the other locals and so destroyed after them, when the objects of this test
    // are already gone.
    LiveCheck live;
    YBitmapBase b;
    Picture(b);
    HGLOBAL dib = b.ConvertToDIB();
    ASSERT_NE(dib, nullptr);
    const size_t size = GlobalSize(dib);
    auto *info = static_cast<BITMAPINFO *>(GlobalLock(dib));
    // The pixels follow the info header and the colour table of four bytes an entry. A 40-byte
    // header without colours gives 40, which puts the pixels at 54 in the file.
    const size_t header = info->bmiHeader.biSize + 4 * info->bmiHeader.biClrUsed;
    // The vector starts zeroed, so after the signature only the total size at byte 2 and the pixel
    // offset at byte 10 need filling in.
    std::vector<uint8_t> file(14);
    const uint32_t total = uint32_t(14 + size), offset = uint32_t(14 + header);
    file[0] = 'B';
    file[1] = 'M';
    memcpy(&file[2], &total, 4);
    memcpy(&file[10], &offset, 4);
    file.insert(file.end(), reinterpret_cast<uint8_t *>(info), reinterpret_cast<uint8_t *>(info) + size);
    const std::string path = m_dir + "/dib.bmp";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before bmptopnm opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
    int rc = 0;
    Shell("bmptopnm '" + path + "' > '" + m_dir + "/dib.ppm' 2>/dev/null", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Rgb(m_dir + "/dib.ppm"), Rgb(m_file));

    YBitmapBase fromDib;
    ASSERT_EQ(fromDib.ConvertFromDIB(info, reinterpret_cast<BYTE *>(info) + header), 1);
    EXPECT_EQ(ShownRgb(fromDib), ShownRgb(b));
    EXPECT_EQ(fromDib.ConvertFromDIB(nullptr, nullptr), -1002);
    YBitmapBase constructed(info, reinterpret_cast<BYTE *>(info) + header);
    EXPECT_EQ(ShownRgb(constructed), ShownRgb(b));
    // info points into the locked block, so both the converting call and the constructor had to
    // come before this.
    GlobalUnlock(dib);
    // ConvertToDIB hands the block to its caller, and ConvertFromDIB only reads it, so the test
    // frees it.
    GlobalFree(dib);

    HDC dc = GetDC(nullptr); // the 32-bit screen's
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(b.ConvertToDDB(nullptr), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
    HBITMAP ddb = b.ConvertToDDB(dc);
    ASSERT_NE(ddb, nullptr);
    YBitmapBase fromDdb;
    ASSERT_EQ(fromDdb.ConvertFromDDB(dc, ddb, nullptr), 1);
    EXPECT_EQ(ShownRgb(fromDdb), ShownRgb(b));
    YBitmapBase constructedDdb(dc, ddb, nullptr);
    EXPECT_EQ(ShownRgb(constructedDdb), ShownRgb(b));
    EXPECT_EQ(fromDdb.ConvertFromDDB(dc, nullptr, nullptr), -1002);
    // Neither conversion from the device bitmap took it over, so it is still the test's to delete.
    DeleteObject(reinterpret_cast<HGDIOBJ>(ddb));

    // the change forms take the image over; a refused start makes nothing
    Logged c;
    // The image is copied in before notification is switched on, so the copying leaves nothing in
    // the log.
    ASSERT_EQ(c.Copy(b), 1);
    c.EnableChangeNotification(1);
    c.refuse = -5;
    EXPECT_EQ(YChange::ChangeToDIB(&c), nullptr);
    // The last number tells the phase: 0 before the change and 2 after it. The refused attempt
    // logs just the first, the successful one below logs both.
    EXPECT_EQ(c.log, (ChangeLog{{20, 3, 0}}));
    c.refuse = 0;
    c.log.clear();
    HGLOBAL changed = YChange::ChangeToDIB(&c);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(c.log, (ChangeLog{{20, 3, 0}, {20, 3, 2}}));
    YBitmapBase back;
    // The block passes to the new object, so there is no GlobalFree for changed, nor a
    // DeleteObject for changedDdb further on.
    EXPECT_EQ(YChange::ChangeFromDIB(&back, changed), 1);
    EXPECT_EQ(ShownRgb(back), ShownRgb(b));
    Logged d;
    ASSERT_EQ(d.Copy(b), 1);
    HBITMAP changedDdb = YChange::ChangeToDDB(dc, &d);
    ASSERT_NE(changedDdb, nullptr);
    YBitmapBase backDdb;
    EXPECT_EQ(YChange::ChangeFromDDB(dc, &backDdb, changedDdb, nullptr), 1);
    EXPECT_EQ(ShownRgb(backDdb), ShownRgb(b));
    // The address handed over is that of a device context variable and not of a bitmap object, and
    // has to be answered with null and -1000.
    EXPECT_EQ(YChange::ChangeToDIB(reinterpret_cast<YBitmapBase *>(&dc)), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1000);
    delete YChange::Yorl_CreateYChange();

    // device contexts and palettes
    HDC ydc = b.CreateYorlDC();
    ASSERT_NE(ydc, nullptr);
    EXPECT_NE(b.DeleteYorlDC(ydc), 0);
    YBitmapBase none;
    EXPECT_EQ(none.CreateYorlDC(), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1000);
    // A missing device context on a real image records -1002; a good context on an object without
    // an image records -1000.
    EXPECT_EQ(b.CreatePaintPalette(nullptr), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1002);
    EXPECT_EQ(none.CreatePaintPalette(dc), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1000);
    RGBQUAD ours[16], direct[16];
    // Four bits mean 16 colours, which fill both arrays, so memcmp may compare them whole.
    EXPECT_EQ(b.GetFixedPalette(ours, 4), _pY_GetFixedPalette(direct, 4));
    EXPECT_EQ(memcmp(ours, direct, sizeof ours), 0);
    EXPECT_EQ(b.GetFixedPalette(ours, 0), -1002);
    EXPECT_EQ(b.DupPalette(nullptr), nullptr);
    HPALETTE made = _pY_DupPalette(b.GetHandle()->hPalette ? b.GetHandle()->hPalette : nullptr);
    RGBQUAD grey[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    YBitmapBase p8(4, 4, 1, ORDER_RGB, grey, TOP_LEFT, 0, 1, nullptr, 0);
    // A duplicate is taken because p8 keeps its own palette, while SetPalette below gives the
    // handle to b.
    HPALETTE dup = _pY_DupPalette(p8.GetHandle()->hPalette);
    if (made) DeleteObject(reinterpret_cast<HGDIOBJ>(made));
    ASSERT_NE(dup, nullptr);
    b.SetPalette(dup);
    EXPECT_EQ(b.GetPalette(), dup);
    HPALETTE again = b.DupPalette(nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, dup);
    b.SetPalette(again); // the first is the object's to delete
    EXPECT_EQ(b.GetPalette(), again);
    // Released last, since the conversions and palette calls above use it.
    ReleaseDC(nullptr, dc);
}

// What the library's own copy puts on the clipboard is the measure for the class's copy. The
// clipboard is reset between the two, so formats from one cannot be counted for the other.
TEST(Clipboard, AllFormatsAndBack) {
    YxTestClipboardReset();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "YxClassLibClip";
    RegisterClassA(&wc);
    HWND wnd = CreateWindowExA(0, "YxClassLibClip", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    auto formats = [] {
        std::vector<UINT> f;
        if (!OpenClipboard(nullptr)) return f;
        // EnumClipboardFormats starts from 0, continues from the format it gave last and ends with
        // 0. It works only while the clipboard is open.
        for (UINT x = EnumClipboardFormats(0); x; x = EnumClipboardFormats(x)) f.push_back(x);
        CloseClipboard();
        return f;
    };
    // a palette and a region: every format has something to carry
    YBitmapBase b(6, 4, 8, ORDER_RGB, nullptr, TOP_LEFT, 0x00FF00, 1, nullptr, 0);
    ASSERT_EQ(b.PutPixelColor(1, 2, 0x0000FF), 1);
    RECT r{1, 1, 4, 3};
    ASSERT_EQ(_pY_SetBitmapRgnRect(b.GetHandle(), nullptr, &r, 1), 1);
    // A null window is refused although the image is good; with a good window and no image the
    // answer is -1000.
    EXPECT_EQ(b.CopyToClipboard(nullptr, 15), -1002);
    YBitmapBase none;
    EXPECT_EQ(none.CopyToClipboard(wnd, 15), -1000);
    ASSERT_EQ(_pY_CopyToClipboard(wnd, b.GetHandle()), 1);
    const std::vector<UINT> all = formats();
    YxTestClipboardReset();
    ASSERT_EQ(b.CopyToClipboard(wnd, 15), 1);
    // The lists are compared as they stand, so the formats must also come in the same order.
    EXPECT_EQ(formats(), all);
    YxTestClipboardReset();
    ASSERT_EQ(b.CopyToClipboard(wnd, COPY_EMPTY | COPY_DIB), 1);
    // With only the DIB asked for there are fewer formats, and this form alone must be enough for
    // the picture to come back below.
    EXPECT_LT(formats().size(), all.size());
    EXPECT_EQ(b.IsClipboardReady(), 1);
    YBitmapBase back;
    EXPECT_EQ(back.CopyFromClipboard(nullptr), -1002);
    ASSERT_EQ(back.CopyFromClipboard(wnd), 1);
    EXPECT_EQ(ShownRgb(back), ShownRgb(b));
    YxTestClipboardReset();
    DestroyWindow(wnd);
    UnregisterClassA("YxClassLibClip", nullptr);
}

// The object's display mode, and the thread's settings around a paint.
TEST(Settings, LocalDisplayModeAndDithering) {
    YBitmapBase b(4, 4, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, 1, nullptr, 0);
    const unsigned long start = b.GetDisplayMode();
    // Only the nine bits of 0x1FF can be changed. Mask 3 with value 2 sets bit 1 and clears bit 0;
    // the last pair has no mask bit within 0x1FF, so even a value of all ones changes nothing.
    for (auto [mask, value] : {std::pair{0x3ul, 0x2ul}, {0x100ul, 0x100ul}, {0xFFFFFE00ul, 0xFFFFFFFFul}}) {
        const unsigned long before = b.GetDisplayMode();
        EXPECT_EQ(b.SetDisplayMode(mask, value), 1);
        const unsigned long m = mask & 0x1FF;
        EXPECT_EQ(b.GetDisplayMode(), (before & ~m) | (value & m)) << std::hex << mask;
    }
    EXPECT_EQ(b.GetDisplayMode() & ~0x1FFul, start & ~0x1FFul);

    // Reads the thread's dithering method indirectly: a newly initialised bitmap takes it over in
    // nDitheringMethod. The probe gets no image memory, so there is nothing to free.
    auto threadDithering = [] {
        struct_YORL_Bitmap probe{};
        EXPECT_EQ(_pY_InitBitmap(&probe, 1, 1, 8), 1);
        return probe.nDitheringMethod;
    };
    const uint32_t mode = _pY_GetDisplayMode();
    ASSERT_EQ(threadDithering(), 7);
    b.SetDefaultDithering(2);
    EXPECT_EQ(b.GetDefaultDithering(), 2u);
    // Flipping bits 0 and 2 of the thread's mode gives a value sure to differ from it, so the
    // switch and the way back can both be seen.
    ASSERT_EQ(b.SetDisplayMode(0x1FF, mode ^ 0x5), 1);
    EXPECT_EQ(b.IsLocalSettingsEnabled(), 1u);
    // From here to RestoreGlobalSettings the thread works with the object's method and mode. The
    // two calls form a pair, and a paint belongs between them.
    b.SetLocalSettings();
    EXPECT_EQ(threadDithering(), 2);
    EXPECT_EQ(_pY_GetDisplayMode() & 0x1FF, (mode ^ 0x5) & 0x1FF);
    b.RestoreGlobalSettings();
    EXPECT_EQ(threadDithering(), 7) << "the thread's previous method, not 0";
    EXPECT_EQ(_pY_GetDisplayMode(), mode);

    // another method set by the class library is the one put back
    ASSERT_EQ(YBitmapSettings::DefaultDithering(4), 1);
    b.SetLocalSettings();
    b.RestoreGlobalSettings();
    EXPECT_EQ(threadDithering(), 4);
    EXPECT_EQ(YBitmapSettings::DefaultDithering(9), -13);
    // Back to the method the test started with, which the last check and anything later on this
    // thread expect.
    ASSERT_EQ(YBitmapSettings::DefaultDithering(7), 1);

    // switched off, nothing changes
    EXPECT_EQ(b.EnableLocalSettings(0), 1u);
    b.SetLocalSettings();
    EXPECT_EQ(threadDithering(), 7);
    EXPECT_EQ(_pY_GetDisplayMode(), mode);
}

// The change codes of the whole-image family; a refusal cancels.
TEST(OpsCodes, ChangeCodes) {
    YBitmapBase other(4, 4, 24, ORDER_RGB, nullptr, TOP_LEFT, 0xFF, 1, nullptr, 0);
    // op and cls are the two numbers logged for the change, the same in the entry before it and
    // the entry after it.
    struct Op {
        const char *what;
        std::function<int(Logged &)> call;
        UINT op, cls;
    } ops[] = {
        {"Combine", [&](Logged &b) { return b.Combine(&other, 2, 2, 0, 0, 0, 0, 0); }, 25, 6},
        {"Underlay", [&](Logged &b) { return b.Underlay(other, 0); }, 37, 6},
        {"GrayScale", [](Logged &b) { return b.GrayScale(8); }, 31, 6},
        {"ClearNegativePixels", [](Logged &b) { return b.ClearNegativePixels(); }, 41, 6},
        {"Rotate", [](Logged &b) { return b.Rotate(9000, 0, 0); }, 50, 7},
        {"Shear", [](Logged &b) { return b.Shear(1000, 1, 0); }, 51, 7},
        {"RotateViewPerspective", [](Logged &b) { return b.RotateViewPerspective(90); }, 46, 7},
        {"ChangeViewPerspective", [](Logged &b) { return b.ChangeViewPerspective(BOTTOM_LEFT); }, 47, 7},
        {"Size", [](Logged &b) { return b.Size(2, 2, 0); }, 56, 5},
        {"Trim", [](Logged &b) { return b.Trim(0, 0, 2, 2); }, 55, 5},
        {"SetPaintContrast", [](Logged &b) { return b.SetPaintContrast(10); }, 43, 6},
        {"SetPaintGamma", [](Logged &b) { return b.SetPaintGamma(120); }, 45, 6},
        {"SetPaintIntensity", [](Logged &b) { return b.SetPaintIntensity(10); }, 44, 6},
    };
    for (const Op &o : ops) {
        SCOPED_TRACE(o.what);
        // Mode 0 runs without notification, mode 1 with it and mode 2 with a refusal, each on a
        // fresh object.
        for (int mode : {0, 1, 2}) {
            Logged b;
            // Created before notification is enabled, so the log holds only the operation being
            // tested.
            ASSERT_EQ(b.Create(4, 4, 24, ORDER_RGB, nullptr, TOP_LEFT, 1, nullptr, 0), 1);
            b.EnableChangeNotification(mode != 0);
            b.refuse = mode == 2 ? -77 : 0;
            const int status = o.call(b);
            if (mode == 2) {
                EXPECT_EQ(status, -77);
                EXPECT_EQ(b.log, (ChangeLog{{o.op, o.cls, 0}}));
                // A refused Size or Trim would have made the width 2, so 4 shows that nothing was
                // done.
                EXPECT_EQ(b.GetWidth(), 4);
            } else {
                EXPECT_EQ(status, 1);
                EXPECT_EQ(b.log, mode ? (ChangeLog{{o.op, o.cls, 0}, {o.op, o.cls, 2}}) : ChangeLog{});
            }
        }
    }
    // the checks before the protocol
    YBitmapBase none;
    EXPECT_EQ(none.GrayScale(8), -1000);
    // Without an image this one answers -1002, where GrayScale above answers -1000.
    EXPECT_EQ(none.ChangeViewPerspective(TOP_LEFT), -1002);
    EXPECT_EQ(other.Size(-1, 2, 0), -1002);
    EXPECT_EQ(other.Trim(0, 0, 0, 2), -1002);
    EXPECT_EQ(other.Trim(nullptr), -1002);
    // The missing image is here in the source, an argument, and so gives -1002 and not -1000.
    EXPECT_EQ(other.Combine(&none, 1, 1, 0, 0, 0, 0, 0), -1002);
    // The pointer goes one past none, where the test has made no bitmap object, and must be
    // refused in the same way.
    EXPECT_EQ(other.Combine(reinterpret_cast<YBitmapBase *>(&none + 1), 1, 1, 0, 0, 0, 0, 0), -1002);
    EXPECT_EQ(other.Underlay(none, 0), -1002);
    EXPECT_EQ(none.GetPaintGamma(), -1000);
    EXPECT_EQ(none.HasRgn(), 0);
    // The 0 from HasRgn means no region as well as no image; only the error list shows which it
    // was.
    EXPECT_EQ(YBase::GetErrorFromList(0), -1000);
    EXPECT_EQ(other.HasRgn(), 0);
    RECT r{0, 0, 2, 2};
    ASSERT_EQ(_pY_SetBitmapRgnRect(other.GetHandle(), nullptr, &r, 1), 1);
    EXPECT_EQ(other.HasRgn(), 1);
}

} // namespace
