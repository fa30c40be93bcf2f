// The annotation object attached to a raster view in a test host, as a
// client that registered the Raster, view and annotation servers in a
// scratch registry: attaching and the container it builds for the view's
// bitmap, the engine's notifications turned into events, and the
// annotations following the processing of the view's bitmap.
#include "fixture.h"

namespace {

using namespace annfixture;

TEST_F(Annotate, UnattachedDefaultsAndErrors) {
    VARIANT_BOOL b = 0;
    ann->get_AnnAutoUpdate(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    ann->get_AutoSetTool(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    ann->get_AnnAutoDrawEnable(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    ann->get_EnableMethodErrors(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    ann->get_AnnShowLockedIcon(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    SHORT s = -1;
    ann->get_AnnUserMode(&s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(Container(), 0);
    EXPECT_EQ(Automation(), 0);
    // a stored boolean is any non-zero low word
    ann->put_AnnAutoUpdate(static_cast<VARIANT_BOOL>(0x0100));
    ann->get_AnnAutoUpdate(&b);
    EXPECT_EQ(b, VARIANT_TRUE);

    // outside a mouse event; then the same as a COM error
    SHORT ret = 0;
    EXPECT_EQ(ann->SetMousePos(1, 2, VARIANT_FALSE, &ret), S_OK);
    EXPECT_EQ(ret, 20016);
    EXPECT_EQ(ann->put_AnnTool(ANN_TOOL_VIDEO), S_OK);
    // an object that is not a view
    EXPECT_EQ(ann->put_AnnParentRasterView(ann), S_OK);
    ann->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(ann->put_AnnParentRasterView(ann), Mapped(-13));
    EXPECT_EQ(ann->SetMousePos(1, 2, VARIANT_FALSE, &ret), Mapped(-16));
    EXPECT_EQ(ann->put_AnnTool(ANN_TOOL_VIDEO), Mapped(-16));
    // without a container the engine is given no object
    LONG h = 0;
    EXPECT_EQ(ann->AnnCreate(ANN_OBJECT_RECT, VARIANT_TRUE, VARIANT_FALSE, &h, &ret), Mapped(-13));
    EXPECT_EQ(ann->put_AnnParentRasterView(nullptr), S_OK);
}

TEST_F(Annotate, ContainerFollowsTheViewsBitmap) {
    Attach(false);
    // no picture yet: no container (the changed step names none)
    EXPECT_EQ(Automation(), 0);
    for (const auto &f : sink.fired) EXPECT_EQ(f.args, std::vector<LONG>{0});
    sink.fired.clear();
    NewBitmap(100, 100);
    EXPECT_NE(Automation(), 0);
    ASSERT_FALSE(sink.fired.empty());
    EXPECT_EQ(sink.fired.back().id, kAnnChange);
    const LONG container = sink.fired.back().args.at(0);
    EXPECT_NE(container, 0);
    const LONG first = Rectangle(10, 20, 50, 40);
    EXPECT_EQ(Container(), container);
    EXPECT_EQ(Rect(first), (std::vector<float>{10, 20, 40, 20}));
    // a new picture drops the annotations
    sink.fired.clear();
    NewBitmap(60, 30);
    EXPECT_EQ(Container(), 0);
    EXPECT_NE(Automation(), 0);
    ASSERT_FALSE(sink.fired.empty());
    EXPECT_EQ(sink.fired.back().id, kAnnChange);
    // detaching destroys them
    EXPECT_EQ(ann->put_AnnParentRasterView(nullptr), S_OK);
    EXPECT_EQ(Automation(), 0);
    sink.fired.clear();
    NewBitmap(10, 10);
    EXPECT_TRUE(sink.fired.empty());
}

TEST_F(Annotate, EngineNotificationsBecomeEvents) {
    Attach();
    sink.fired.clear();
    HWND wnd = ViewWindow();
    ASSERT_NE(wnd, nullptr);
    SendMessageA(wnd, 1536, ANN_EVENT_INSERT, 1234);
    SendMessageA(wnd, 1536, 300, 0);
    SendMessageA(wnd, 1536, ANN_EVENT_MENU, 0); // no menu: no event
    ASSERT_EQ(sink.fired.size(), 2u);
    EXPECT_EQ(sink.fired[0].id, kAnnCreate);
    EXPECT_EQ(sink.fired[0].args, std::vector<LONG>{1234});
    EXPECT_EQ(sink.fired[1].id, kAnnUserMenu);
    EXPECT_EQ(sink.fired[1].args, std::vector<LONG>{300});

    // the mouse record is writable only while its event runs
    sink.fired.clear();
    SHORT inside = -1;
    sink.hook = [&](DISPID id) {
        if (id == kAnnMouseDown) ann->SetMousePos(7, 8, VARIANT_TRUE, &inside);
    };
    ANNMOUSEPOS pos{0, 30, 40, 1, 0};
    SendMessageA(wnd, 1536, ANN_EVENT_LBUTTONDOWN, static_cast<LPARAM>(reinterpret_cast<uintptr_t>(&pos)));
    sink.hook = nullptr;
    ASSERT_EQ(sink.fired.size(), 1u);
    EXPECT_EQ(sink.fired[0].id, kAnnMouseDown);
    EXPECT_EQ(sink.fired[0].args, (std::vector<LONG>{1, 0, 30, 40}));
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(pos.x, 7);
    EXPECT_EQ(pos.y, 8);
    EXPECT_EQ(pos.bChanged, 1);
    SHORT after = 0;
    ann->SetMousePos(1, 1, VARIANT_FALSE, &after);
    EXPECT_EQ(after, 20016);
}

// The view's bitmap processed elsewhere: the change record and notification
// a processing object gives, and where the rectangle (10, 20)-(50, 40) on a
// 100 x 100 bitmap ends up.
struct Processing {
    const char *name;
    LONG process;
    double cx, cy;
    int32_t hundredths;
    int32_t sizes[4];
    std::vector<float> expected; // left, top, width, height; empty: checked against the engine
};

TEST_F(Annotate, AnnotationsFollowProcessing) {
    const Processing cases[] = {
        {"resize", 2, 0, 0, 0, {100, 100, 200, 50}, {20, 10, 80, 10}},
        {"flip", 3, 0, 0, 0, {}, {10, 60, 40, 20}},
        {"reverse", 4, 0, 0, 0, {}, {50, 20, 40, 20}},
        {"rotate 90", 1, 50, 50, 9000, {}, {}},
        {"rotate 45.5", 1, 50, 50, 4550, {}, {}},
        {"deskew 45.5 off centre", 5, 40, 60, 4550, {}, {}},
    };
    Attach();
    for (const Processing &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool follow : {false, true}) {
            ann->put_AnnAutoUpdate(follow ? VARIANT_TRUE : VARIANT_FALSE);
            SHORT ret = 0;
            ann->AnnDestroy(Container(), ANN_FLAG_NOTTHIS, &ret);
            const LONG h = Rectangle(10, 20, 50, 40);
            uint8_t rec[44] = {};
            std::memcpy(rec + 8, &c.cx, 8);
            std::memcpy(rec + 16, &c.cy, 8);
            std::memcpy(rec + 24, &c.hundredths, 4);
            std::memcpy(rec + 28, c.sizes, 16);
            LONG ok = 0;
            ASSERT_EQ(raster->SetChangeInfo(c.process, reinterpret_cast<LONG *>(rec), &ok), S_OK);
            ASSERT_EQ(raster->NotifyChange(3, 2, c.process, 0), S_OK);
            if (!follow) {
                EXPECT_EQ(Rect(h), (std::vector<float>{10, 20, 40, 20}));
                continue;
            }
            std::vector<float> want = c.expected;
            if (want.empty()) {
                // the same turn and re-centring made on the engine itself, by the exact angle
                ANNHANDLE twin = nullptr;
                ASSERT_EQ(Y_AnnCreate(ANN_OBJECT_RECT, &twin), 1);
                ANNRECT rc{10, 20, 50, 40};
                Y_AnnSetRect(twin, &rc);
                ANNPOINT centre{c.cx, c.cy};
                Y_AnnRotate(twin, c.hundredths / 100.0, &centre, 0);
                Y_AnnMove(twin, 50 - c.cx, 50 - c.cy, 0);
                Y_AnnGetRect(twin, &rc);
                Y_AnnDestroy(twin, 0);
                want = {static_cast<float>(static_cast<LONG>(rc.left)), static_cast<float>(static_cast<LONG>(rc.top)),
                        static_cast<float>(static_cast<LONG>(rc.right - rc.left)),
                        static_cast<float>(static_cast<LONG>(rc.bottom - rc.top))};
                if (c.hundredths == 9000) {
                    EXPECT_EQ(want[2], 20);
                    EXPECT_EQ(want[3], 40);
                }
            }
            EXPECT_EQ(Rect(h), want);
        }
    }
}

// The process object's own operations on the view's Raster move the
// annotations as the change records above do.
TEST_F(Annotate, AnnotationsFollowTheProcessObject) {
    void *m = dlopen(YX_COMPROCESS_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m, nullptr) << dlerror();
    modules.push_back(m);
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"));
    ASSERT_TRUE(reg && reg() == S_OK);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"YorlRasterProcess.YorlRasterProcess", &clsid), S_OK);
    IDispatch *proc = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&proc)), S_OK);
    Attach();
    // a member by name with the Raster first; its pRet
    auto run = [&](const char16_t *name, std::vector<VARIANT> more) {
        DISPID id = 0;
        LPOLESTR n = const_cast<LPOLESTR>(name);
        EXPECT_EQ(proc->GetIDsOfNames(IID_NULL, &n, 1, 0, &id), S_OK) << std::string(name, name + 3);
        std::vector<VARIANT> args(more.rbegin(), more.rend());
        VARIANT r;
        r.vt = VT_DISPATCH;
        r.pdispVal = raster;
        args.push_back(r);
        DISPPARAMS dp{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        VARIANT ret;
        VariantInit(&ret);
        EXPECT_EQ(proc->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, &ret, nullptr, nullptr), S_OK);
        VariantChangeType(&ret, &ret, 0, VT_I4);
        return ret.lVal;
    };
    auto i4 = [](LONG v) {
        VARIANT x;
        x.vt = VT_I4;
        x.lVal = v;
        return x;
    };
    auto r4 = [](float v) {
        VARIANT x;
        x.vt = VT_R4;
        x.fltVal = v;
        return x;
    };
    struct Case {
        const char *name;
        std::function<LONG()> op;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"flip", [&] { return run(u"Flip", {}); }, {10, 60, 40, 20}},
        {"reverse", [&] { return run(u"Reverse", {}); }, {50, 20, 40, 20}},
        {"size to 200 x 50", [&] { return run(u"Size", {r4(200), r4(50), i4(0)}); }, {20, 10, 80, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NewBitmap(100, 100); // drops the annotations
        const LONG h = Rectangle(10, 20, 50, 40);
        ASSERT_EQ(c.op(), 0);
        EXPECT_EQ(Rect(h), c.expected);
    }
    // a quarter turn about the centre keeps it inside the square, turned
    NewBitmap(100, 100);
    const LONG h = Rectangle(10, 20, 50, 40);
    ASSERT_EQ(run(u"Rotate", {i4(9000), i4(0), i4(0)}), 0);
    const std::vector<float> turned = Rect(h);
    EXPECT_EQ(turned[2], 20);
    EXPECT_EQ(turned[3], 40);
    // (10, 20)-(50, 40) turned either way about (50, 50), give or take the truncation to whole pixels
    const bool clockwise = std::abs(turned[0] - 60) <= 1 && std::abs(turned[1] - 10) <= 1;
    const bool counter = std::abs(turned[0] - 20) <= 1 && std::abs(turned[1] - 50) <= 1;
    EXPECT_TRUE(clockwise || counter) << turned[0] << ", " << turned[1];
    proc->Release();
}

TEST_F(Annotate, PaintDrawsAndFiresAnnPaint) {
    Attach();
    ann->put_AnnUserMode(1);
    Rectangle(10, 20, 50, 40);
    sink.fired.clear();
    HWND wnd = ViewWindow();
    InvalidateRect(wnd, nullptr, TRUE);
    UpdateWindow(wnd);
    bool painted = false;
    for (const auto &f : sink.fired) painted = painted || f.id == kAnnPaint;
    EXPECT_TRUE(painted);
}

std::vector<BYTE> Bytes(const VARIANT &v) {
    std::vector<BYTE> out;
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return out;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    void *data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    out.assign(static_cast<BYTE *>(data), static_cast<BYTE *>(data) + (hi - lo + 1));
    SafeArrayUnaccessData(v.parray);
    return out;
}

std::string Capture(const std::string &cmd) {
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        size_t n = 0;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        pclose(p);
    }
    return out;
}

TEST_F(Annotate, ArraysAndMemoryRestoreTheTree) {
    Attach();
    const LONG h = Rectangle(10, 20, 50, 40);
    SHORT ret = -1;
    ann->AnnSetTag(h, 77, &ret);
    VARIANT saved;
    VariantInit(&saved);
    ASSERT_EQ(ann->AnnSaveArray(ANN_FMT_NATIVE, VARIANT_FALSE, &saved, &ret), S_OK);
    ASSERT_EQ(ret, 0);
    const std::vector<BYTE> first = Bytes(saved);
    ASSERT_FALSE(first.empty());

    // a load replaces what is there
    Rectangle(0, 0, 5, 5);
    EXPECT_EQ(ann->AnnLoadArray(saved, 0, &ret), S_OK);
    EXPECT_EQ(ret, 20013);
    EXPECT_EQ(ann->AnnLoadArray(saved, 1000000, &ret), S_OK); // more than the array holds
    EXPECT_EQ(ret, 0);
    VARIANT again;
    VariantInit(&again);
    ASSERT_EQ(ann->AnnSaveArray(ANN_FMT_NATIVE, VARIANT_FALSE, &again, &ret), S_OK);
    EXPECT_EQ(Bytes(again), first);
    LONG found = 0;
    ann->AnnGetObjectFromTag(0, 77, VARIANT_FALSE, &found, &ret);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(Rect(found), (std::vector<float>{10, 20, 40, 20}));
    // by reference, as a script passes it
    VARIANT byRef;
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &saved;
    EXPECT_EQ(ann->AnnLoadArray(byRef, static_cast<LONG>(first.size()), &ret), S_OK);
    EXPECT_EQ(ret, 0);
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = 5;
    EXPECT_EQ(ann->AnnLoadArray(number, 10, &ret), S_OK);
    EXPECT_EQ(ret, 20013);

    // memory: a size beyond the block is refused, the exact size loads
    LONG mem = 0, size = 0;
    ASSERT_EQ(ann->AnnSaveMemory(&mem, ANN_FMT_NATIVE, VARIANT_FALSE, &size, &ret), S_OK);
    ASSERT_EQ(ret, 0);
    HGLOBAL block = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(mem)));
    EXPECT_EQ(ann->AnnLoadMemory(mem, static_cast<LONG>(GlobalSize(block)) + 1, &ret), S_OK);
    EXPECT_EQ(ret, 20013);
    EXPECT_EQ(ann->AnnLoadMemory(mem, size, &ret), S_OK);
    EXPECT_EQ(ret, 0);
    GlobalFree(block);
    VariantClear(&saved);
    VariantClear(&again);
}

TEST_F(Annotate, SaveTagGoesIntoTheTiff) {
    Attach();
    Rectangle(10, 20, 50, 40);
    SHORT ret = -1;
    ann->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(ann->AnnSaveTag(ann, VARIANT_FALSE, VARIANT_FALSE), Mapped(-13));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"YorlRasterIO.YorlRasterIO", &clsid), S_OK);
    IDispatch *io = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&io)), S_OK);
    for (bool wang : {false, true}) {
        SCOPED_TRACE(wang ? "wang" : "tiff tag");
        VARIANT expect;
        VariantInit(&expect);
        ASSERT_EQ(ann->AnnSaveArray(wang ? ANN_FMT_WANGTAG : ANN_FMT_TIFFTAG, VARIANT_FALSE, &expect, &ret), S_OK);
        const std::vector<BYTE> bytes = Bytes(expect);
        VariantClear(&expect);
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(ann->AnnSaveTag(io, wang ? VARIANT_TRUE : VARIANT_FALSE, VARIANT_FALSE), S_OK);
        // the I/O object's save writes the staged tag
        const std::string file = dir + (wang ? "/wang.tif" : "/tag.tif");
        VARIANT args[6];
        for (VARIANT &a : args) VariantInit(&a);
        args[5].vt = VT_DISPATCH;
        args[5].pdispVal = raster;
        args[4].vt = VT_BSTR;
        std::u16string wide(file.begin(), file.end());
        args[4].bstrVal = SysAllocString(wide.c_str());
        args[3].vt = VT_I4;
        args[3].lVal = 3; // TIFF
        args[2].vt = VT_I2;
        args[2].iVal = 24;
        args[1].vt = VT_I2;
        args[0].vt = VT_I2;
        DISPPARAMS dp = {args, nullptr, 6, 0};
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(io->Invoke(65, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr), S_OK);
        SysFreeString(args[4].bstrVal);
        EXPECT_EQ(result.iVal, 0);
        // every value listed, to compare the whole tag
        const std::string dump = Capture("tiffdump -m " + std::to_string(bytes.size()) + " '" + file + "'");
        char head[64];
        std::snprintf(head, sizeof head, "32932 (0x80a4) BYTE (1) %zu<", bytes.size());
        const size_t at = dump.find(head);
        ASSERT_NE(at, std::string::npos) << dump;
        // the values tiffdump lists are the saved bytes
        std::string listed = dump.substr(at + std::strlen(head));
        listed = listed.substr(0, listed.find('>'));
        std::string want;
        for (size_t i = 0; i < bytes.size(); ++i) {
            char b[8];
            std::snprintf(b, sizeof b, "%s%#02x", i ? " " : "", bytes[i]); // tiffdump's form
            want += b;
        }
        EXPECT_EQ(listed, want);
    }
    io->Release();
}

TEST_F(Annotate, HyperlinksPointsAndSelections) {
    Attach();
    const LONG h = Rectangle(10, 20, 50, 40);
    SHORT ret = -1;
    ann->AnnSetHyperlinkString(h, 2, nullptr, &ret);
    EXPECT_EQ(ret, 20013);
    BSTR page = SysAllocString(u"http://127.0.0.1/x");
    ann->AnnSetHyperlinkString(h, 4, page, &ret);
    EXPECT_EQ(ret, 0);
    SysFreeString(page);
    BSTR back = nullptr;
    ann->AnnGetHyperlinkString(h, &back, &ret);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(std::u16string(back ? back : u""), u"http://127.0.0.1/x");
    SysFreeString(back);

    ann->AnnSetHyperlinkMsg(h, 2, 11, 12, 13, 14, 15, &ret);
    EXPECT_EQ(ret, 0);
    SHORT type = -1;
    ann->AnnGetHyperlinkType(h, &type, &ret);
    EXPECT_EQ(type, 2);
    LONG value = 0;
    ann->AnnGetHyperlinkParam(h, 0, &value, &ret);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(value, 11);
    ann->AnnGetHyperlinkParam(h, 4, &value, &ret);
    EXPECT_EQ(value, 15);
    ann->AnnGetHyperlinkParam(h, 5, &value, &ret);
    EXPECT_EQ(ret, 20013);
    ann->AnnGetHyperlinkString(h, &back, &ret);
    EXPECT_EQ(ret, 20013);
    // the engine's hyperlink message names the block: the event carries its values
    uint32_t ltype = 0, lmsg = 0, block = 0;
    ASSERT_EQ(Y_AnnGetHyperlink(reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(h))), &ltype,
                                &lmsg, &block, nullptr),
              1);
    EXPECT_EQ(lmsg, 1537u);
    sink.fired.clear();
    SendMessageA(ViewWindow(), lmsg, block, static_cast<LPARAM>(static_cast<uint32_t>(h)));
    ASSERT_EQ(sink.fired.size(), 1u);
    EXPECT_EQ(sink.fired[0].id, 14);
    EXPECT_EQ(sink.fired[0].args, (std::vector<LONG>{h, 5, 11, 12, 13, 14, 15}));

    // a line's points in pixel scale mode, truncated
    LONG line = 0;
    ann->AnnCreate(ANN_OBJECT_LINE, VARIANT_TRUE, VARIANT_TRUE, &line, &ret);
    ASSERT_EQ(ret, 0);
    const ANNPOINT pts[2] = {{10.7, 5}, {20.2, 8}};
    ASSERT_EQ(Y_AnnSetPoints(reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(line))), pts, 2), 1);
    VARIANT xs;
    VariantInit(&xs);
    ASSERT_EQ(ann->AnnGetPointX(line, &xs, &ret), S_OK);
    ASSERT_EQ(xs.vt, VT_ARRAY | VT_R4);
    float *f = nullptr;
    SafeArrayAccessData(xs.parray, reinterpret_cast<void **>(&f));
    EXPECT_EQ(f[0], 10);
    EXPECT_EQ(f[1], 20);
    SafeArrayUnaccessData(xs.parray);
    VariantClear(&xs);

    // the select list: empty, then the one selected object
    VARIANT list;
    VariantInit(&list);
    ann->AnnGetSelectList(&list, &ret);
    EXPECT_EQ(list.vt, VT_EMPTY);
    ann->AnnSetSelected(h, VARIANT_TRUE, VARIANT_FALSE, &ret);
    ann->AnnGetSelectList(&list, &ret);
    ASSERT_EQ(list.vt, VT_ARRAY | VT_I4);
    LONG at = 0, first = 0;
    SafeArrayGetElement(list.parray, &at, &first);
    LONG hi = -1;
    SafeArrayGetUBound(list.parray, 1, &hi);
    VariantClear(&list);
    ann->AnnSetSelected(line, VARIANT_FALSE, VARIANT_FALSE, &ret);
    SHORT count = 0;
    ann->AnnGetSelectCount(&count, &ret);
    EXPECT_EQ(hi + 1, count);
    EXPECT_TRUE(first == h || first == line);

    // enumerate visits each object once, the container too
    sink.fired.clear();
    ann->AnnEnumerate(0, 8, nullptr, &ret);
    EXPECT_EQ(ret, 0);
    size_t visits = 0;
    for (const auto &e : sink.fired) visits += e.id == 2;
    EXPECT_EQ(visits, 3u);
}

// Render of the view on a virtual printer: the annotations land at the
// rendered bitmap's place, scaled with it.
TEST_F(Annotate, RenderPrintsAtTheBitmapsPlace) {
    Attach();
    auto page = [&](std::vector<BYTE> *px) {
        YxTestDevice dev{};
        dev.nBitsPerPixel = 24, dev.nWidth = 200, dev.nHeight = 200, dev.nTechnology = DT_RASPRINTER, dev.nDpiX = 192;
        HDC printer = YxTestCreateDevice(&dev);
        ASSERT_NE(printer, nullptr);
        VARIANT a[5];
        a[0].vt = VT_I4;
        a[0].lVal = static_cast<LONG>(reinterpret_cast<uintptr_t>(printer));
        for (int i = 1; i < 5; ++i) {
            a[i].vt = VT_R4;
            a[i].fltVal = i < 3 ? 0.0f : 200.0f;
        }
        VARIANT r;
        VariantInit(&r);
        ASSERT_EQ(host->Call(u"Render", {a[0], a[1], a[2], a[3], a[4]}, &r), S_OK);
        EXPECT_EQ(r.iVal, 0);
        px->assign(200 * 200 * 3, 0);
        ASSERT_TRUE(YxTestReadDc(printer, 0, 0, 200, 200, px->data()));
        DeleteDC(printer);
    };
    std::vector<BYTE> bare, marked;
    ASSERT_NO_FATAL_FAILURE(page(&bare));
    const LONG h = Rectangle(10, 20, 50, 40);
    ANNHANDLE rect = reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(h)));
    Y_AnnSetForeColor(rect, RGB(255, 0, 0), 0);
    Y_AnnSetLineWidth(rect, 2, 0);
    ann->put_AnnUserMode(1);
    ASSERT_NO_FATAL_FAILURE(page(&marked));
    size_t changed = 0, outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const size_t at = (static_cast<size_t>(y) * 200 + x) * 3;
            if (std::memcmp(&bare[at], &marked[at], 3) == 0) continue;
            ++changed;
            // the rectangle (10, 20)-(50, 40) at twice the size, give or take its pen
            if (x < 16 || x > 104 || y < 36 || y > 84) ++outside;
        }
    EXPECT_GT(changed, 100u);
    EXPECT_EQ(outside, 0u);
}

TEST_F(Annotate, DrawingARectangleWithTheMouse) {
    Attach();
    ann->put_AnnUserMode(1);
    ann->put_AnnTool(2);
    sink.fired.clear();
    HWND w = ViewWindow();
    YxTestMouse(w, WM_LBUTTONDOWN, 20, 30, MK_LBUTTON);
    for (int i = 1; i <= 3; ++i) YxTestMouse(w, WM_MOUSEMOVE, 20 + 20 * i, 30 + 10 * i, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 80, 60, 0);
    YxTestPump();
    // down (the engine inserts the new object there), moves, up, the end of drawing
    std::vector<DISPID> seen;
    for (DISPID id : sink.Ids())
        if (id == kAnnMouseDown || id == kAnnMouseMove || id == kAnnMouseUp || id == kAnnCreate || id == kAnnDrawn)
            if (seen.empty() || seen.back() != id) seen.push_back(id);
    EXPECT_EQ(seen, (std::vector<DISPID>{kAnnMouseDown, kAnnCreate, kAnnMouseMove, kAnnMouseUp, kAnnDrawn}));
    for (const auto &f : sink.fired)
        if (f.id == kAnnMouseDown) EXPECT_EQ(f.args, (std::vector<LONG>{1, 0, 20, 30}));
    LONG made = 0;
    for (const auto &f : sink.fired)
        if (f.id == kAnnCreate) made = f.args.at(0);
    ASSERT_NE(made, 0);
    EXPECT_EQ(Rect(made), (std::vector<float>{20, 30, 60, 30}));
}

IYorlRasterAnnMenu *NewMenuObject() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"YorlRasterAnnMenu.YorlRasterAnnMenu.121", &clsid), S_OK);
    IYorlRasterAnnMenu *m = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRasterAnnMenu, reinterpret_cast<void **>(&m)),
              S_OK);
    return m;
}

TEST_F(Annotate, ContextMenuItemComesBackAsAnnUserMenu) {
    Attach();
    ann->put_AnnUserMode(1);
    ann->put_AnnTool(2);
    HWND w = ViewWindow();
    YxTestMouse(w, WM_LBUTTONDOWN, 20, 30, MK_LBUTTON);
    YxTestMouse(w, WM_MOUSEMOVE, 60, 50, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 80, 60, 0);
    YxTestPump();
    ann->put_AnnTool(0);
    int menus = 0;
    sink.hook = [&](DISPID id) {
        if (id != kAnnMenu) return;
        ++menus;
        IYorlRasterAnnMenu *m = NewMenuObject();
        ASSERT_NE(m, nullptr);
        SHORT ret = -1, count = 0;
        EXPECT_EQ(m->SetAnnMenu(sink.fired.back().args.at(0), &ret), S_OK);
        EXPECT_EQ(ret, 0);
        m->get_Count(&count);
        BSTR text = SysAllocString(u"Mine");
        m->AddItem(text, 0, 300, count, &ret);
        SysFreeString(text);
        EXPECT_EQ(ret, 0);
        m->Release();
    };
    YxTestSetMenuScript(
        [](HMENU menu, HWND, int, int, void *) -> UINT {
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                if (GetMenuItemID(menu, i) == 300) return 300;
            return 0;
        },
        nullptr);
    sink.fired.clear();
    YxTestMouse(w, WM_RBUTTONDOWN, 50, 45, MK_RBUTTON);
    YxTestMouse(w, WM_RBUTTONUP, 50, 45, 0);
    YxTestPump();
    YxTestSetMenuScript(nullptr, nullptr);
    sink.hook = nullptr;
    EXPECT_EQ(menus, 1);
    int user = 0;
    for (const auto &f : sink.fired)
        if (f.id == kAnnUserMenu) {
            ++user;
            EXPECT_EQ(f.args, std::vector<LONG>{300});
        }
    EXPECT_EQ(user, 1);
}

TEST_F(Annotate, MenuObjectEditsItsMenuByPosition) {
    IYorlRasterAnnMenu *m = NewMenuObject();
    ASSERT_NE(m, nullptr);
    // without a menu every member answers 20013
    m->put_EnableMethodErrors(VARIANT_TRUE);
    SHORT s = 0, ret = 0;
    LONG id = 0;
    VARIANT_BOOL b = 0;
    BSTR text = nullptr;
    IDispatch *sub = nullptr;
    EXPECT_EQ(m->get_Count(&s), Mapped(-13));
    EXPECT_EQ(m->get_ItemString(0, &text), Mapped(-13));
    SysFreeString(text);
    EXPECT_EQ(m->put_ItemString(0, nullptr), Mapped(-13));
    EXPECT_EQ(m->get_ItemID(0, &id), Mapped(-13));
    EXPECT_EQ(m->put_ItemID(0, 5), Mapped(-13));
    EXPECT_EQ(m->get_ItemType(0, &s), Mapped(-13));
    EXPECT_EQ(m->get_ItemChecked(0, &b), Mapped(-13));
    EXPECT_EQ(m->put_ItemChecked(0, VARIANT_TRUE), Mapped(-13));
    EXPECT_EQ(m->get_ItemEnabled(0, &b), Mapped(-13));
    EXPECT_EQ(m->put_ItemEnabled(0, VARIANT_TRUE), Mapped(-13));
    EXPECT_EQ(m->DeleteItem(0, &ret), Mapped(-13));
    EXPECT_EQ(m->AddItem(nullptr, 0, 1, 0, &ret), Mapped(-13));
    EXPECT_EQ(m->GetSubMenu(0, &sub, &ret), Mapped(-13));
    EXPECT_EQ(m->SetAnnMenu(12345, &ret), Mapped(-13));
    m->put_EnableMethodErrors(VARIANT_FALSE);

    HMENU menu = CreatePopupMenu();
    ASSERT_EQ(m->SetAnnMenu(static_cast<LONG>(reinterpret_cast<uintptr_t>(menu)), &ret), S_OK);
    EXPECT_EQ(ret, 0);
    BSTR first = SysAllocString(u"First"), more = SysAllocString(u"More");
    m->AddItem(first, 0, 301, 0, &ret);
    m->AddItem(first, 1, 0, 5, &ret); // a separator at the end, its text unused
    m->AddItem(more, 2, 0, 5, &ret);
    SysFreeString(first);
    SysFreeString(more);
    m->get_Count(&s);
    EXPECT_EQ(s, 3);
    const SHORT types[3] = {0, 1, 2};
    for (SHORT i = 0; i < 3; ++i) {
        m->get_ItemType(i, &s);
        EXPECT_EQ(s, types[i]) << i;
    }
    m->put_ItemChecked(0, VARIANT_TRUE);
    m->get_ItemChecked(0, &b);
    EXPECT_EQ(b, VARIANT_TRUE);
    m->put_ItemEnabled(0, VARIANT_FALSE);
    m->get_ItemEnabled(0, &b);
    EXPECT_EQ(b, VARIANT_FALSE);
    m->get_ItemString(0, &text);
    EXPECT_EQ(std::u16string(text), u"First");
    SysFreeString(text);
    m->get_ItemID(0, &id);
    EXPECT_EQ(id, 301);
    EXPECT_EQ(m->get_ItemID(2, &id), S_OK); // a submenu has none: 20013 only as an error
    EXPECT_EQ(id, -1);
    // the submenu as a new, empty menu object; none on a plain item
    ASSERT_EQ(m->GetSubMenu(2, &sub, &ret), S_OK);
    EXPECT_EQ(ret, 0);
    ASSERT_NE(sub, nullptr);
    IYorlRasterAnnMenu *child = nullptr;
    ASSERT_EQ(sub->QueryInterface(IID_IYorlRasterAnnMenu, reinterpret_cast<void **>(&child)), S_OK);
    child->get_Count(&s);
    EXPECT_EQ(s, 0);
    child->Release();
    sub->Release();
    sub = reinterpret_cast<IDispatch *>(1);
    m->GetSubMenu(0, &sub, &ret);
    EXPECT_EQ(ret, 20013);
    EXPECT_EQ(sub, nullptr);
    m->DeleteItem(2, &ret);
    EXPECT_EQ(ret, 0);
    m->get_Count(&s);
    EXPECT_EQ(s, 2);
    m->Release();
    DestroyMenu(menu);
}

} // namespace
