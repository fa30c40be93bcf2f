// The Raster object through its dual interface and IDispatch, from a
// client that registered the server in a scratch registry: the list model,
// hand-over between Rasters, the values it refuses, the change-info record,
// regions in scale units, aggregation and events on two threads.
#include "yxcomraster.h"

#include <yx/yxcomctl.h>
#include <yx/yxcomraster.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include <gtest/gtest.h>
#include <yxcom_testkit.h>
#include <yxplat_testing.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr HRESULT Mapped(int status) { return static_cast<HRESULT>(0x800A0000u | static_cast<uint32_t>(20000 - status)); }

using Events = std::vector<std::pair<DISPID, std::vector<LONG>>>;
Events Change(LONG n, LONG r1 = 0, LONG r2 = 0) { return {{1, {n, r1, r2}}}; }

// The kit's recording sink, its events read as (DISPID, the LONG arguments).
struct Sink {
    Events Take() {
        Events out;
        for (const YxComRecordingSink::Event &e : rec.Events()) {
            std::vector<LONG> args;
            for (const VARIANT &v : e.args) args.push_back(v.lVal);
            out.emplace_back(e.id, args);
        }
        rec.Clear();
        return out;
    }
    size_t Size() const { return rec.Events().size(); }
    YxComRecordingSink rec;
};

class RasterTest : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        YxTestSetScreenDpi(96, 96);
        ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
        module = Module(YX_COMRASTER_SO);
    }
    void TearDown() override {
        for (Sink &s : sinks) s.rec.Disconnect();
        for (IYorlRaster *r : made) r->Release();
        made.clear();
        SetErrorInfo(0, nullptr); // the last mapped failure's record
        YxComKit::TearDown();
    }
    // A Raster by ProgID, its events heard by the sink (one object a sink).
    IYorlRaster *New(Sink *sink = nullptr) {
        IYorlRaster *r = nullptr;
        EXPECT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&r)), S_OK);
        if (sink && r) EXPECT_EQ(sink->rec.Connect(r, DIID__YorlRasterEvents), S_OK);
        if (r) made.push_back(r);
        return r;
    }
    // The current bitmap behind a Raster's Bitmap value.
    static struct_YORL_Bitmap *Current(IYorlRaster *r) {
        LONG v = 0;
        r->get_Bitmap(&v);
        if (!v) return nullptr;
        HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
        auto *b = static_cast<BITMAPHANDOVER *>(GlobalLock(h));
        struct_YORL_Bitmap *bm = b->pBitmap;
        GlobalUnlock(h);
        return bm;
    }
    // A w x h 24-bit bitmap whose pixel (0, 0) has the colour mark.
    static void Make(IYorlRaster *r, int w, int h, COLORREF mark) {
        SHORT ret = 0;
        ASSERT_EQ(r->CreateBitmap(static_cast<float>(w), static_cast<float>(h), 24, &ret), S_OK);
        ASSERT_EQ(r->put_Pixel(0, 0, mark), S_OK);
    }
    static COLORREF Mark(IYorlRaster *r) {
        OLE_COLOR c = 0;
        r->get_Pixel(0, 0, &c);
        return c;
    }
    static SHORT Count(IYorlRaster *r) {
        SHORT n = -1;
        r->get_BitmapListCount(&n);
        return n;
    }
    static SHORT Index(IYorlRaster *r) {
        SHORT n = -1;
        r->get_BitmapListIndex(&n);
        return n;
    }
    // Appends a copy of src's current bitmap to r's list.
    static void Append(IYorlRaster *r, IYorlRaster *src) {
        LONG v = 0;
        src->get_Bitmap(&v);
        SHORT ret = 0;
        ASSERT_EQ(r->InsertBitmapListItem(-1, v, &ret), S_OK);
    }
    void *module = nullptr;
    Sink sinks[4];
    std::vector<IYorlRaster *> made;
};

TEST_F(RasterTest, NewObjectDefaults) {
    IYorlRaster *r = New();
    LONG bitmap = -1;
    RasterScaleModeConstants mode{};
    VARIANT_BOOL eme = 0, ref = -1, refList = 0;
    EXPECT_EQ(r->get_Bitmap(&bitmap), S_OK);
    r->get_ScaleMode(&mode);
    r->get_EnableMethodErrors(&eme);
    r->get_RefBitmap(&ref);
    r->get_RefBitmapList(&refList);
    EXPECT_EQ(Count(r), 0);
    EXPECT_EQ(Index(r), 0);
    EXPECT_EQ(bitmap, 0);
    EXPECT_EQ(mode, SCALEMODE_PIXEL);
    EXPECT_EQ(eme, VARIANT_TRUE);
    EXPECT_EQ(ref, VARIANT_FALSE);
    EXPECT_EQ(refList, VARIANT_TRUE);
    FLOAT w = 5;
    EXPECT_EQ(r->get_BitmapWidth(&w), Mapped(-2));
    EXPECT_EQ(w, 0);
    // the scale settings: 8 is refused, a scale value switches to the user mode
    EXPECT_EQ(r->put_ScaleMode(SCALEMODE_MAX), Mapped(-13));
    EXPECT_EQ(r->put_ScaleWidth(50), S_OK);
    r->get_ScaleMode(&mode);
    EXPECT_EQ(mode, SCALEMODE_USER);
    ISupportErrorInfo *sei = nullptr;
    ASSERT_EQ(r->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void **>(&sei)), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IYorlRaster), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    sei->Release();
}

// The list model: which members keep, replace or move the current item,
// and the events they fire.
TEST_F(RasterTest, ListModel) {
    Sink &sink = sinks[0];
    IYorlRaster *r = New(&sink), *a = New(), *b = New(), *c = New();
    Make(a, 4, 3, RGB(10, 0, 0));
    Make(b, 4, 3, RGB(20, 0, 0));
    Make(c, 4, 3, RGB(30, 0, 0));
    SHORT ret = 0;
    // appending at -1 and after the current index fires nothing
    Append(r, a);
    EXPECT_EQ(sink.Take(), Change(271)); // the first item is the current one
    Append(r, b);
    Append(r, c);
    EXPECT_EQ(sink.Take(), Events{});
    EXPECT_EQ(Count(r), 3);
    EXPECT_EQ(Mark(r), RGB(10, 0, 0));
    // inserting at the current index makes the new item current
    LONG v = 0;
    c->get_Bitmap(&v);
    EXPECT_EQ(r->put_BitmapListIndex(1), S_OK);
    sink.Take();
    EXPECT_EQ(r->InsertBitmapListItem(1, v, &ret), S_OK);
    EXPECT_EQ(sink.Take(), Change(271));
    EXPECT_EQ(Mark(r), RGB(30, 0, 0));
    // inserting before it moves the index up: the same image stays current
    a->get_Bitmap(&v);
    EXPECT_EQ(r->InsertBitmapListItem(0, v, &ret), S_OK);
    EXPECT_EQ(sink.Take(), Events{});
    EXPECT_EQ(Index(r), 2);
    EXPECT_EQ(Mark(r), RGB(30, 0, 0));
    // a change to the current bitmap lands in its own slot, not another's
    EXPECT_EQ(r->put_Pixel(1, 1, RGB(1, 2, 3)), S_OK);
    sink.Take();
    for (SHORT i = 0; i < 5; ++i) {
        r->put_BitmapListIndex(i);
        OLE_COLOR p = 0;
        r->get_Pixel(1, 1, &p);
        EXPECT_EQ(p == RGB(1, 2, 3), i == 2) << i;
    }
    sink.Take();
    // deleting after the current index leaves it; deleting everything empties
    r->put_BitmapListIndex(0);
    sink.Take();
    EXPECT_EQ(r->DeleteBitmapListItems(3, 2, &ret), S_OK);
    EXPECT_EQ(sink.Take(), Events{});
    EXPECT_EQ(Count(r), 3);
    EXPECT_EQ(r->DeleteBitmapListItems(0, 3, &ret), S_OK);
    EXPECT_EQ(Count(r), 0);
    EXPECT_EQ(Index(r), 0);
    EXPECT_EQ(Current(r), nullptr);
    // CreateBitmap over three items leaves one, the new bitmap, at index 0
    Append(r, a);
    Append(r, b);
    Append(r, c);
    r->put_BitmapListIndex(2);
    sink.Take();
    EXPECT_EQ(r->CreateBitmap(8, 8, 8, &ret), S_OK);
    EXPECT_EQ(sink.Take(), Change(271));
    EXPECT_EQ(Count(r), 1);
    EXPECT_EQ(Index(r), 0);
    // Free keeps the slot, empty, and Bitmap reads 0 until a bitmap is set
    EXPECT_EQ(r->Free(&ret), S_OK);
    EXPECT_EQ(sink.Take(), Change(15));
    EXPECT_EQ(Count(r), 1);
    EXPECT_EQ(Current(r), nullptr);
    EXPECT_EQ(r->Free(&ret), Mapped(-2));
}

// A list changed through its handle behind the owner's back: the owner
// reads its list again before it uses the alias of its current item.
TEST_F(RasterTest, ListChangedThroughItsHandle) {
    Sink &sink = sinks[0];
    IYorlRaster *owner = New(&sink), *taker = New(), *a = New();
    Make(owner, 4, 4, RGB(1, 1, 1));
    Make(a, 3, 3, RGB(2, 2, 2));
    Append(owner, a);
    LONG list = 0;
    owner->get_BitmapList(&list);
    HBITMAPLIST h = reinterpret_cast<HBITMAPLIST>(static_cast<uintptr_t>(static_cast<uint32_t>(list)));
    // an item inserted in front through the handle
    struct_YORL_Bitmap extra;
    std::memset(&extra, 0, sizeof extra);
    ASSERT_EQ(Y_CreateBitmap(&extra, 1, 2, 2, 24, 1, nullptr, BOTTOM_LEFT, nullptr, 0), 1);
    ASSERT_EQ(Y_InsertBitmapListItem(h, 0, &extra), 1);
    sink.Take();
    EXPECT_EQ(Count(owner), 3);
    EXPECT_EQ(sink.Take(), Change(15));
    FLOAT w = 0;
    owner->get_BitmapWidth(&w);
    EXPECT_EQ(w, 2); // index 0 names the inserted item now
    // every item moved to another Raster
    ASSERT_EQ(taker->put_BitmapList(list), S_OK);
    EXPECT_EQ(Count(taker), 3);
    LONG v = 1;
    owner->get_Bitmap(&v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(Count(owner), 0);
    EXPECT_EQ(owner->put_BitmapXRes(10), Mapped(-2));
    EXPECT_EQ(sink.Take(), Change(15));
    taker->put_BitmapListIndex(2);
    EXPECT_EQ(Mark(taker), RGB(2, 2, 2));
}

TEST_F(RasterTest, ChangeEventsNest) {
    Sink &sink = sinks[0];
    IYorlRaster *r = New(&sink);
    Make(r, 2, 2, 0);
    sink.Take();
    SHORT ret = 0;
    r->EnableChangeEvents(VARIANT_FALSE, &ret);
    EXPECT_EQ(ret, -1);
    r->EnableChangeEvents(VARIANT_FALSE, &ret);
    EXPECT_EQ(ret, -2);
    r->EnableChangeEvents(VARIANT_TRUE, &ret);
    EXPECT_EQ(ret, -1);
    r->put_Pixel(0, 0, 1);
    EXPECT_EQ(sink.Take(), Events{});
    // notify code 4 fires RgnChange even while events are suppressed
    EXPECT_EQ(r->NotifyChange(4, 0, 0, 0), S_OK);
    EXPECT_EQ(sink.Take(), (Events{{2, {}}}));
    r->EnableChangeEvents(VARIANT_TRUE, &ret);
    EXPECT_EQ(ret, 0);
    r->put_Pixel(0, 0, 1);
    EXPECT_EQ(sink.Take(), Change(2));
    EXPECT_EQ(r->NotifyChange(3, 6, 7, 8), S_OK);
    EXPECT_EQ(sink.Take(), Change(6, 7, 8));
    EXPECT_EQ(r->NotifyChange(2, 0, 0, 0), Mapped(-16));
}

TEST_F(RasterTest, DeviceContextLocksTheBitmap) {
    IYorlRaster *r = New();
    Make(r, 4, 4, 0);
    LONG dc = 0, again = 0;
    SHORT ret = 0;
    EXPECT_EQ(r->GetBitmapDC(&dc), S_OK);
    EXPECT_NE(dc, 0);
    LONG v = 1;
    r->get_Bitmap(&v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(r->put_BitmapXRes(300), Mapped(-2));
    EXPECT_EQ(r->GetBitmapDC(&again), S_OK); // mapped, yet the same context
    EXPECT_EQ(again, dc);
    EXPECT_EQ(r->ReleaseBitmapDC(&ret), S_OK);
    EXPECT_EQ(r->put_BitmapXRes(300), S_OK);
    SHORT res = 0;
    r->get_BitmapXRes(&res);
    EXPECT_EQ(res, 300);
}

// Taking a Raster's bitmap by copy leaves the source alone; by reference
// the item leaves the source's list, which fires Change(15) then Change(271).
TEST_F(RasterTest, HandOverBetweenRasters) {
    for (bool byRef : {false, true}) {
        SCOPED_TRACE(byRef);
        Sink &from = sinks[1];
        IYorlRaster *src = New(&from), *dst = New(), *other = New();
        Make(src, 5, 4, RGB(9, 8, 7));
        Make(other, 3, 3, RGB(1, 1, 1));
        Append(src, other); // the source holds two items; the first is current
        from.Take();
        dst->put_RefBitmap(byRef ? VARIANT_TRUE : VARIANT_FALSE);
        LONG v = 0;
        src->get_Bitmap(&v);
        ASSERT_NE(v, 0);
        ASSERT_EQ(dst->put_Bitmap(v), S_OK);
        EXPECT_EQ(Mark(dst), RGB(9, 8, 7));
        FLOAT w = 0;
        dst->get_BitmapWidth(&w);
        EXPECT_EQ(w, 5);
        if (byRef) {
            Events want = Change(15);
            want.push_back({1, {271, 0, 0}});
            EXPECT_EQ(from.Take(), want);
            EXPECT_EQ(Count(src), 1);
            EXPECT_EQ(Mark(src), RGB(1, 1, 1)); // the next remaining item
        } else {
            EXPECT_EQ(from.Take(), Events{});
            EXPECT_EQ(Count(src), 2);
            EXPECT_EQ(Mark(src), RGB(9, 8, 7));
        }
        // by reference from a one-item list: empty, index 0, no bitmap
        if (byRef) {
            IYorlRaster *one = New(&from);
            Make(one, 2, 2, 5);
            from.Take();
            one->get_Bitmap(&v);
            SHORT ret = 0;
            ASSERT_EQ(dst->InsertBitmapListItem(-1, v, &ret), S_OK);
            EXPECT_EQ(Count(one), 0);
            EXPECT_EQ(Index(one), 0);
            EXPECT_EQ(Current(one), nullptr);
            Events want = Change(15);
            want.push_back({1, {271, 0, 0}});
            EXPECT_EQ(from.Take(), want);
        }
        // a Raster given its own value back keeps its bitmap
        dst->get_Bitmap(&v);
        EXPECT_EQ(dst->put_Bitmap(v), S_OK);
        EXPECT_EQ(Mark(dst), RGB(9, 8, 7));
        // 0 removes the current item
        const SHORT before = Count(dst);
        EXPECT_EQ(dst->put_Bitmap(0), S_OK);
        EXPECT_EQ(Count(dst), before - 1);
    }
}

// Values the hand-over table does not know are never opened: forged
// integers, a DIB from GetDIB, a freed block. Bitmap refuses them with -2
// even while method errors are off; InsertBitmapListItem with -13;
// BitmapList changes nothing.
TEST_F(RasterTest, RefusesValuesTheTableDoesNotKnow) {
    IYorlRaster *src = New(), *r = New();
    Make(src, 4, 4, RGB(3, 3, 3));
    Make(r, 2, 2, RGB(4, 4, 4));
    LONG dib = 0;
    ASSERT_EQ(src->GetDIB(&dib), S_OK);
    ASSERT_NE(dib, 0);
    HGLOBAL freed = GlobalAlloc(GHND, 200);
    auto *bytes = static_cast<uint8_t *>(GlobalLock(freed));
    std::memcpy(bytes, "yorl", 4);
    bytes[4] = 24;
    GlobalUnlock(freed);
    const LONG freedValue = static_cast<LONG>(reinterpret_cast<uintptr_t>(freed));
    const LONG values[] = {1, 12345, 0x7FFFFFF0, -1, dib, freedValue};
    r->put_EnableMethodErrors(VARIANT_FALSE);
    for (LONG v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(r->put_Bitmap(v), Mapped(-2));
        SHORT ret = 0;
        EXPECT_EQ(r->InsertBitmapListItem(-1, v, &ret), S_OK);
        EXPECT_EQ(ret, 20013);
        EXPECT_EQ(Mark(r), RGB(4, 4, 4));
        EXPECT_EQ(Count(r), 1);
        // only a list the kernel made is taken as a list
        EXPECT_NE(r->put_BitmapList(v), E_FAIL);
        EXPECT_EQ(Mark(r), RGB(4, 4, 4));
        EXPECT_EQ(Count(r), 1);
    }
    GlobalFree(freed);
    GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(dib)));
    // the bare record of BitmapAlpha is a value the table knows
    src->put_BitmapEnableTransparency(VARIANT_FALSE);
}

// Through the generic Invoke a script passes one LONG where the record
// belongs: nothing is read or written. Vtable callers pass the record.
TEST_F(RasterTest, ChangeInfoOnlyThroughTheVtable) {
    IYorlRaster *r = New();
    LONG rec[11] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    LONG ret = -5;
    EXPECT_EQ(r->SetChangeInfo(1, rec, &ret), S_OK);
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(r->SetChangeInfo(2, rec, &ret), S_OK);
    EXPECT_EQ(r->SetChangeInfo(9, rec, &ret), S_OK);
    EXPECT_EQ(ret, 0);
    LONG back[11] = {};
    EXPECT_EQ(r->GetChangeInfo(1, back, &ret), S_OK);
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(std::vector<LONG>(back + 2, back + 7), std::vector<LONG>(rec + 2, rec + 7));
    EXPECT_EQ(r->GetChangeInfo(2, back, &ret), S_OK);
    EXPECT_EQ(std::vector<LONG>(back + 7, back + 11), std::vector<LONG>(rec + 7, rec + 11));
    EXPECT_EQ(r->GetChangeInfo(3, nullptr, &ret), S_OK);
    EXPECT_EQ(ret, 0);

    for (DISPID id : {86, 87}) {
        LONG one = 77;
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = VT_I4 | VT_BYREF;
        args[0].plVal = &one;
        args[1].vt = VT_I4;
        args[1].lVal = 1;
        DISPPARAMS dp{args, nullptr, 2, 0};
        VARIANT res;
        VariantInit(&res);
        EXCEPINFO ei{};
        UINT bad = 0;
        EXPECT_EQ(r->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, &res, &ei, &bad), DISP_E_EXCEPTION);
        EXPECT_EQ(ei.scode, Mapped(-13));
        EXPECT_EQ(one, 77);
        SysFreeString(ei.bstrDescription);
        SysFreeString(ei.bstrSource);
        SysFreeString(ei.bstrHelpFile);
        r->put_EnableMethodErrors(VARIANT_FALSE);
        EXPECT_EQ(r->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, &res, &ei, &bad), S_OK);
        EXPECT_EQ(res.vt, VT_I4);
        EXPECT_EQ(res.lVal, 0);
        EXPECT_EQ(one, 77);
        r->put_EnableMethodErrors(VARIANT_TRUE);
    }
    // the vtable record is still what was stored
    EXPECT_EQ(r->GetChangeInfo(1, back, &ret), S_OK);
    EXPECT_EQ(back[2], 1);
}

TEST_F(RasterTest, DeleteRgnHandleDeletesRegionsOnly) {
    IYorlRaster *r = New();
    HGDIOBJ brush = reinterpret_cast<HGDIOBJ>(CreateSolidBrush(RGB(1, 2, 3)));
    HGDIOBJ region = reinterpret_cast<HGDIOBJ>(CreateRectRgn(0, 0, 4, 4));
    auto asLong = [](HGDIOBJ h) { return static_cast<LONG>(reinterpret_cast<uintptr_t>(h)); };
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(r->DeleteRgnHandle(asLong(brush), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(r->DeleteRgnHandle(12345, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(r->DeleteRgnHandle(asLong(region), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(GetObjectType(region), 0u);
    DeleteObject(brush);
}

// Regions given in twips at 96 dpi and in a user scale equal the same
// calls in pixels, on every view perspective.
TEST_F(RasterTest, RegionsInScaleUnitsEqualPixels) {
    IYorlRaster *px = New(), *sc = New();
    for (int vp : {BOTTOM_LEFT, TOP_LEFT, RIGHT_TOP, LEFT_BOTTOM}) {
        SCOPED_TRACE(vp);
        Make(px, 40, 30, 0);
        Make(sc, 40, 30, 0);
        Y_ChangeBitmapViewPerspective(nullptr, Current(px), vp);
        Y_ChangeBitmapViewPerspective(nullptr, Current(sc), vp);
        SHORT ret = 0;
        px->put_ScaleMode(SCALEMODE_PIXEL);
        ASSERT_EQ(px->SetRgnRect(3, 4, 10, 6, RgnCombineModeConstants(1), &ret), S_OK);
        ASSERT_EQ(px->OffsetRgn(2, 1, &ret), S_OK);
        sc->put_ScaleMode(SCALEMODE_TWIP);
        ASSERT_EQ(sc->SetRgnRect(45, 60, 150, 90, RgnCombineModeConstants(1), &ret), S_OK);
        ASSERT_EQ(sc->OffsetRgn(30, 15, &ret), S_OK);
        auto bounds = [](IYorlRaster *r) {
            r->put_ScaleMode(SCALEMODE_PIXEL);
            std::vector<float> v(4);
            r->get_RgnLeft(&v[0]);
            r->get_RgnTop(&v[1]);
            r->get_RgnWidth(&v[2]);
            r->get_RgnHeight(&v[3]);
            LONG area = 0;
            r->GetRgnArea(&area);
            v.push_back(static_cast<float>(area));
            return v;
        };
        const std::vector<float> want = bounds(px);
        EXPECT_EQ(want[4], 60);
        EXPECT_EQ(bounds(sc), want);
        // a user scale: 50 units over ClientX 100 (a unit is 2 pixels) from
        // -0.5 on x; the ceilings of the far edges are taken in units
        sc->put_ScaleLeft(-0.5f);
        sc->put_ScaleTop(0);
        sc->put_ScaleWidth(50);
        sc->put_ScaleHeight(50);
        ASSERT_EQ(sc->SetRgnRect(1, 2, 5, 3, RgnCombineModeConstants(1), &ret), S_OK);
        ASSERT_EQ(sc->OffsetRgn(1, 0.5f, &ret), S_OK);
        EXPECT_EQ(bounds(sc), want);
        sc->put_ScaleLeft(-0.5f);
        sc->put_ScaleWidth(50);
        sc->put_ScaleHeight(50);
        for (auto [x, y, in] : {std::tuple{6, 6, true}, std::tuple{4, 6, false}, std::tuple{14, 10, true},
                                std::tuple{15, 10, false}}) {
            VARIANT_BOOL a = 1, b = 1;
            px->IsPtInRgn(static_cast<float>(x), static_cast<float>(y), &a);
            sc->IsPtInRgn(x / 2.0f - 0.5f, y / 2.0f, &b);
            EXPECT_EQ(a, in ? VARIANT_TRUE : VARIANT_FALSE) << x << "," << y;
            EXPECT_EQ(b, a) << x << "," << y;
        }
    }
}

// A 12-bit gray bitmap without a table: 4096 entries of a gray ramp; a put
// makes the table, and a new bit range reworks it.
TEST_F(RasterTest, TwelveBitLevelTable) {
    Sink &sink = sinks[0];
    IYorlRaster *r = New(&sink);
    SHORT ret = 0;
    ASSERT_EQ(r->CreateBitmap(4, 4, 12, &ret), S_OK);
    struct_YORL_Bitmap *bm = Current(r);
    ASSERT_NE(bm, nullptr);
    bm->nOrder = ORDER_GRAY;
    bm->nDataLowBit = 0;
    bm->nDataHighBit = 11;
    r->PutInList(&ret);
    LONG n = 0;
    EXPECT_EQ(r->get_LevelLUTLength(&n), S_OK);
    EXPECT_EQ(n, 4096);
    OLE_COLOR c = 1;
    EXPECT_EQ(r->get_LevelLUT(4095, &c), S_OK);
    EXPECT_EQ(c, 0xFFFFFFu);
    EXPECT_EQ(r->get_LevelLUT(0, &c), S_OK);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(r->get_LevelLUT(4096, &c), static_cast<HRESULT>(0x80000000u));
    sink.Take();
    EXPECT_EQ(r->put_LevelLUT(100, RGB(1, 2, 3)), S_OK);
    EXPECT_EQ(sink.Take(), Change(6));
    EXPECT_EQ(r->get_LevelLUT(100, &c), S_OK);
    EXPECT_EQ(c, RGB(1, 2, 3));
    EXPECT_EQ(r->get_LevelLUT(4095, &c), S_OK);
    EXPECT_EQ(c, 0xFFFFFFu); // level 255 repeated 16 times
    EXPECT_EQ(r->get_LevelLUT(16, &c), S_OK);
    EXPECT_EQ(c, 0x010101u);
    IYorlRaster *color = New();
    Make(color, 2, 2, 0);
    EXPECT_EQ(color->get_LevelLUTLength(&n), Mapped(-16));
}

// A test outer object aggregates a Raster: interfaces answer for the
// outer, references count on the outer, the inner goes with it.
TEST_F(RasterTest, Aggregation) {
    struct Outer final : IUnknown {
        HRESULT QueryInterface(const IID &iid, void **ppv) override {
            if (iid == IID_IUnknown) {
                *ppv = this;
                AddRef();
                return S_OK;
            }
            return inner->QueryInterface(iid, ppv);
        }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
        IUnknown *inner = nullptr;
        ULONG refs = 1;
    } outer;
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"YorlRaster.YorlRaster.121", &clsid), S_OK);
    EXPECT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IYorlRaster,
                               reinterpret_cast<void **>(&outer.inner)),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void **>(&outer.inner)),
              S_OK);
    IYorlRaster *r = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&r)), S_OK);
    EXPECT_EQ(outer.refs, 2u);
    IUnknown *back = nullptr;
    r->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&back));
    EXPECT_EQ(back, static_cast<IUnknown *>(&outer));
    back->Release();
    Make(r, 3, 3, RGB(5, 5, 5));
    EXPECT_EQ(Mark(r), RGB(5, 5, 5));
    r->Release();
    EXPECT_EQ(outer.refs, 1u);
    outer.inner->Release();
}

// Two Rasters used on two threads: each sink hears only its own object.
TEST_F(RasterTest, TwoThreadsSeeTheirOwnEvents) {
    Sink &s1 = sinks[2], &s2 = sinks[3];
    IYorlRaster *r1 = New(&s1), *r2 = New(&s2);
    auto work = [](IYorlRaster *r, int n, COLORREF c) {
        SHORT ret = 0;
        r->CreateBitmap(8, 8, 24, &ret);
        for (int i = 0; i < n; ++i) r->put_Pixel(static_cast<float>(i % 8), 0, c);
    };
    std::thread t1(work, r1, 300, RGB(1, 0, 0)), t2(work, r2, 200, RGB(0, 1, 0));
    t1.join();
    t2.join();
    EXPECT_EQ(s1.Size(), 301u);
    EXPECT_EQ(s2.Size(), 201u);
    EXPECT_EQ(Mark(r1), RGB(1, 0, 0));
    EXPECT_EQ(Mark(r2), RGB(0, 1, 0));
}

TEST_F(RasterTest, FactoryCreatesByProgID) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"YorlRasterFactory.YorlRasterFactory", &clsid), S_OK);
    IYorlRasterFactory *f = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRasterFactory,
                               reinterpret_cast<void **>(&f)),
              S_OK);
    BSTR id = SysAllocString(u"YorlRaster.YorlRaster"), none = SysAllocString(u"No.Such.Class");
    IUnknown *made = nullptr;
    ASSERT_EQ(f->CreateObject(id, nullptr, &made), S_OK);
    IYorlRaster *r = nullptr;
    EXPECT_EQ(made->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&r)), S_OK);
    r->Release();
    made->Release();
    CLSID dummy;
    const HRESULT want = CLSIDFromProgID(none, &dummy);
    EXPECT_TRUE(FAILED(want));
    EXPECT_EQ(f->CreateObject(none, nullptr, &made), want);
    EXPECT_EQ(made, nullptr);
    SysFreeString(id);
    SysFreeString(none);
    f->Release();
}

// Pixels of a Raster as COLORREFs, row by row.
std::vector<COLORREF> PixelsOf(IYorlRaster *r) {
    FLOAT w = 0, h = 0;
    r->get_BitmapWidth(&w);
    r->get_BitmapHeight(&h);
    std::vector<COLORREF> px;
    for (int y = 0; y < static_cast<int>(h); ++y)
        for (int x = 0; x < static_cast<int>(w); ++x) {
            OLE_COLOR c = 0;
            r->get_Pixel(static_cast<float>(x), static_cast<float>(y), &c);
            px.push_back(c & 0xFFFFFF);
        }
    return px;
}

void Paint(IYorlRaster *r, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r->put_Pixel(static_cast<float>(x), static_cast<float>(y), RGB(x * 30, y * 40, (x * y * 7) & 0xFF));
}

// GetPicture rendered by IPicture::Render equals the bitmap; SetPicture
// takes a bitmap picture and an icon picture back.
TEST_F(RasterTest, Pictures) {
    IYorlRaster *r = New(), *back = New();
    Make(r, 6, 4, 0);
    Paint(r, 6, 4);
    const std::vector<COLORREF> want = PixelsOf(r);
    IDispatch *pd = nullptr;
    ASSERT_EQ(r->GetPicture(&pd), S_OK);
    ASSERT_NE(pd, nullptr);
    IPicture *pic = nullptr;
    ASSERT_EQ(pd->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)), S_OK);
    LONG hmW = 0, hmH = 0;
    pic->get_Width(&hmW);
    pic->get_Height(&hmH);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 6, 4);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(target));
    ASSERT_EQ(pic->Render(mem, 0, 0, 6, 4, 0, hmH, hmW, -hmH, nullptr), S_OK);
    std::vector<COLORREF> rendered;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) rendered.push_back(GetPixel(mem, x, y));
    EXPECT_EQ(rendered, want);
    SHORT ret = 0;
    ASSERT_EQ(back->SetPicture(pd, &ret), S_OK);
    EXPECT_EQ(PixelsOf(back), want);
    pic->Release();
    pd->Release();

    // an icon picture is drawn on black at its size
    HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4), mask = CreateBitmap(4, 4, 1, 1, nullptr);
    SelectObject(mem, reinterpret_cast<HGDIOBJ>(colour));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(mem, x, y, RGB(200, 10 * x, 10 * y));
    SelectObject(mem, old);
    ICONINFO ii{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof desc;
    desc.picType = PICTYPE_ICON;
    desc.icon.hicon = icon;
    ASSERT_EQ(OleCreatePictureIndirect(&desc, IID_IPictureDisp, TRUE, reinterpret_cast<void **>(&pd)), S_OK);
    ASSERT_EQ(back->SetPicture(pd, &ret), S_OK);
    const std::vector<COLORREF> got = PixelsOf(back);
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got[5], RGB(200, 10, 10));
    pd->Release();
    EXPECT_EQ(back->SetPicture(nullptr, &ret), Mapped(-13));
    DeleteObject(reinterpret_cast<HGDIOBJ>(colour));
    DeleteObject(reinterpret_cast<HGDIOBJ>(mask));
    DeleteObject(reinterpret_cast<HGDIOBJ>(target));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST_F(RasterTest, CopyPasteAndCapture) {
    IYorlRaster *r = New(), *back = New();
    Make(r, 5, 3, 0);
    Paint(r, 5, 3);
    SHORT ret = 0;
    ASSERT_EQ(r->Copy(static_cast<RasterCopyConstants>(COPY_EMPTY | COPY_DIB), &ret), S_OK);
    ASSERT_EQ(back->Paste(PASTE_ISREADY, &ret), S_OK);
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(Count(back), 0); // readiness only
    ASSERT_EQ(back->Paste(static_cast<RasterPasteConstants>(0), &ret), S_OK);
    EXPECT_EQ(PixelsOf(back), PixelsOf(r));

    // a rectangle of the virtual screen, given in twips
    HDC screen = GetDC(nullptr);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(screen, 20 + x, 30 + y, RGB(x * 20, 255 - y * 30, 77));
    std::vector<COLORREF> want;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) want.push_back(GetPixel(screen, 20 + x, 30 + y));
    ReleaseDC(nullptr, screen);
    back->put_ScaleMode(SCALEMODE_TWIP);
    ASSERT_EQ(back->Capture(0, 300, 450, 120, 90, &ret), S_OK);
    back->put_ScaleMode(SCALEMODE_PIXEL);
    EXPECT_EQ(Count(back), 1);
    EXPECT_EQ(PixelsOf(back), want);
}

// The alpha plane as a bare record: given out by BitmapAlpha, accepted by
// BitmapAlpha, Bitmap and InsertBitmapListItem; moved by reference with
// no callback.
TEST_F(RasterTest, AlphaIsABareRecord) {
    IYorlRaster *r = New(), *other = New();
    SHORT ret = 0;
    ASSERT_EQ(r->CreateBitmap(4, 3, 32, &ret), S_OK);
    LONG alpha = 0;
    ASSERT_EQ(r->get_BitmapAlpha(&alpha), S_OK);
    ASSERT_NE(alpha, 0);
    EXPECT_EQ(r->put_BitmapAlpha(alpha), S_OK);
    ASSERT_EQ(r->get_BitmapAlpha(&alpha), S_OK);
    ASSERT_EQ(other->InsertBitmapListItem(-1, alpha, &ret), S_OK);
    SHORT bits = 0;
    other->get_BitmapBits(&bits);
    EXPECT_EQ(bits, 8);
    other->put_RefBitmap(VARIANT_TRUE);
    ASSERT_EQ(other->put_Bitmap(alpha), S_OK);
    EXPECT_EQ(Count(other), 1);
    // moved: the record behind the value is zeroed
    auto *rec = static_cast<struct_YORL_Bitmap *>(
        GlobalLock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(alpha)))));
    EXPECT_EQ(rec->uFlags & BITMAP_ALLOCATED, 0u);
    GlobalUnlock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(alpha))));
    FLOAT w = 0;
    other->get_BitmapWidth(&w);
    EXPECT_EQ(w, 4);
}

// GetMinMaxVal takes the pair a gray bitmap stores unless it is the
// default (0 and 0, or 0 and the full range), else it computes and stores it.
// The animation fields and the window-level members, by name as a script
// calls them: each needs a bitmap (20002 without one), each value is kept in
// the bitmap's own fields.
TEST_F(RasterTest, AnimationFieldsAndWindowLevelByName) {
    IYorlRaster *r = New();
    IDispatch *d = r;
    // an argument of the type the member declares
    auto As = [](VARTYPE vt, double v) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_R8;
        x.dblVal = v;
        VariantChangeType(&x, &x, 0, vt);
        return x;
    };
    auto I2 = [&](SHORT v) { return As(VT_I2, v); };
    auto R4 = [&](float v) { return As(VT_R4, v); };
    auto raised = [&](const OLECHAR *name, WORD flags, std::initializer_list<VARIANT> args) {
        EXCEPINFO ei{};
        VARIANT out;
        VariantInit(&out);
        const HRESULT hr = YxComCallByName(d, name, flags, args, &out, &ei);
        SysFreeString(ei.bstrSource);
        SysFreeString(ei.bstrDescription);
        SysFreeString(ei.bstrHelpFile);
        VariantClear(&out);
        return hr == DISP_E_EXCEPTION ? ei.scode : hr;
    };
    auto get = [&](const OLECHAR *name) {
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(YxComCallByName(d, name, DISPATCH_PROPERTYGET, {}, &out), S_OK);
        VariantChangeType(&out, &out, 0, VT_R8);
        return out.dblVal;
    };
    const OLECHAR *const needing[] = {u"BitmapLeft", u"BitmapTop", u"BitmapDelay", u"BitmapDisposalMethod",
                                      u"BitmapTransparentColor", u"LevelLowBit", u"LevelHighBit"};
    for (const OLECHAR *name : needing) EXPECT_EQ(raised(name, DISPATCH_PROPERTYGET, {}), Mapped(-2));
    EXPECT_EQ(raised(u"WindowLevelFillLUT",
                     DISPATCH_METHOD, {YxComLongArg(0), YxComLongArg(0xFFFFFF), YxComLongArg(0), YxComLongArg(255),
                                       I2(0), I2(7), YxComLongArg(0), YxComLongArg(255), I2(0)}),
              Mapped(-2));

    SHORT ret = 0;
    ASSERT_EQ(r->CreateBitmap(8, 6, 8, &ret), S_OK);
    ASSERT_EQ(YxComCallByName(d, u"ScaleMode", DISPATCH_PROPERTYPUT, {YxComLongArg(SCALEMODE_PIXEL)}), S_OK);
    struct Row {
        const OLECHAR *name;
        VARIANT value;
        double back;
    } rows[] = {{u"BitmapLeft", R4(3), 3},
                {u"BitmapTop", R4(4), 4},
                {u"BitmapDelay", YxComLongArg(120), 120},
                {u"BitmapDisposalMethod", YxComLongArg(2), 2},
                {u"BitmapTransparentColor", YxComLongArg(0x00102030), double(0x00102030)}};
    for (Row &row : rows) {
        ASSERT_EQ(YxComCallByName(d, row.name, DISPATCH_PROPERTYPUT, {row.value}), S_OK)
            << std::string(row.name, row.name + 10);
        EXPECT_EQ(get(row.name), row.back) << std::string(row.name, row.name + 10);
    }
    const struct_YORL_Bitmap *bm = Current(r);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->nLeft, 3);
    EXPECT_EQ(bm->nTop, 4);
    EXPECT_EQ(bm->nDelay, 120);
    EXPECT_EQ(bm->nDisposalMethod, 2);

    // an 8-bit gray bitmap: its level bits, a filled table, the bits found
    struct_YORL_Bitmap *gray = Current(r);
    gray->nOrder = ORDER_GRAY;
    r->PutInList(&ret);
    ASSERT_EQ(r->put_Pixel(1, 1, RGB(200, 200, 200)), S_OK);
    EXPECT_EQ(get(u"LevelLowBit"), double(Current(r)->nLowBit));
    EXPECT_EQ(get(u"LevelHighBit"), double(Current(r)->nHighBit));
    // without a table the fill has nothing to fill
    const HRESULT tableless = raised(u"WindowLevelFillLUT", DISPATCH_METHOD,
                                     {YxComLongArg(0), YxComLongArg(0xFFFFFF), YxComLongArg(0), YxComLongArg(255),
                                      I2(0), I2(7), YxComLongArg(0), YxComLongArg(255), I2(0)});
    EXPECT_EQ(tableless, Mapped(-13));
    // a table made by its first entry, then filled from black to white
    ASSERT_EQ(YxComCallByName(d, u"LevelLUT", DISPATCH_PROPERTYPUT, {YxComLongArg(0), YxComLongArg(0x123456)}), S_OK);
    VARIANT out, inside;
    VariantInit(&out);
    VariantInit(&inside);
    inside.vt = VT_BOOL;
    inside.boolVal = VARIANT_TRUE;
    ASSERT_EQ(YxComCallByName(d, u"WindowLevelFillLUT", DISPATCH_METHOD,
                              {YxComLongArg(0), YxComLongArg(0xFFFFFF), YxComLongArg(0), YxComLongArg(255), I2(0),
                               I2(7), YxComLongArg(0), YxComLongArg(255), inside},
                              &out),
              S_OK);
    EXPECT_EQ(out.iVal, 0);
    OLE_COLOR c = 1;
    EXPECT_EQ(r->get_LevelLUT(0, &c), S_OK);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(r->get_LevelLUT(128, &c), S_OK);
    EXPECT_EQ(c, 0x808080u);
    EXPECT_EQ(r->get_LevelLUT(255, &c), S_OK);
    EXPECT_EQ(c, 0xFFFFFFu);
    EXPECT_EQ(get(u"MaxBit"), 0.0) << "none found yet";
    VariantInit(&out);
    ASSERT_EQ(YxComCallByName(d, u"GetMinMaxBits", DISPATCH_METHOD, {}, &out), S_OK);
    EXPECT_EQ(out.iVal, 0);
    EXPECT_GT(get(u"MaxBit"), 0.0);
    EXPECT_GE(get(u"MaxBit"), get(u"MinBit"));
}

TEST_F(RasterTest, ValueRangesOfGrayBitmaps) {
    IYorlRaster *r = New();
    SHORT ret = 0;
    ASSERT_EQ(r->CreateBitmap(3, 2, 12, &ret), S_OK);
    struct_YORL_Bitmap *bm = Current(r);
    bm->nOrder = ORDER_GRAY;
    bm->nMinVal = 5;
    bm->nMaxVal = 77;
    r->PutInList(&ret);
    LONG lo = -1, hi = -1;
    ASSERT_EQ(r->GetMinMaxVal(&ret), S_OK);
    r->get_MinVal(&lo);
    r->get_MaxVal(&hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(LONG{5}, LONG{77}));
    Current(r)->nMinVal = 0;
    Current(r)->nMaxVal = 4095;
    r->PutInList(&ret);
    ASSERT_EQ(r->GetMinMaxVal(&ret), S_OK); // computed over the zeroed pixels
    r->get_MinVal(&lo);
    r->get_MaxVal(&hi);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(LONG{0}, LONG{0}));
    EXPECT_EQ(Current(r)->nMaxVal, 0);
    EXPECT_EQ(r->GetMinMaxBits(&ret), S_OK);
    IYorlRaster *none = New();
    EXPECT_EQ(none->GetMinMaxVal(&ret), Mapped(-2));
}

// The other region members, in twips and in pixels, give the same region.
TEST_F(RasterTest, RegionMembersInTwipsEqualPixels) {
    IYorlRaster *px = New(), *sc = New();
    Make(px, 40, 30, 0);
    Make(sc, 40, 30, 0);
    sc->put_ScaleMode(SCALEMODE_TWIP);
    const RgnCombineModeConstants set = RgnCombineModeConstants(1);
    SHORT ret = 0;
    auto area = [](IYorlRaster *r) {
        LONG a = -1;
        r->GetRgnArea(&a);
        return a;
    };
    // (pixels, twips) of each call
    px->SetRgnEllipse(2, 3, 20, 10, set, &ret);
    sc->SetRgnEllipse(30, 45, 300, 150, set, &ret);
    EXPECT_EQ(area(sc), area(px));
    EXPECT_GT(area(px), 0);
    px->SetRgnRoundRect(2, 3, 20, 10, 4, 4, set, &ret);
    sc->SetRgnRoundRect(30, 45, 300, 150, 60, 60, set, &ret);
    EXPECT_EQ(area(sc), area(px));
    for (IYorlRaster *r : {px, sc}) {
        const float k = r == px ? 1.0f : 15.0f;
        r->put_PolygonSize(3);
        r->put_PolygonX(0, 1 * k);
        r->put_PolygonY(0, 1 * k);
        r->put_PolygonX(1, 20 * k);
        r->put_PolygonY(1, 2 * k);
        r->put_PolygonX(2, 5 * k);
        r->put_PolygonY(2, 25 * k);
        FLOAT back = 0;
        r->get_PolygonX(1, &back);
        EXPECT_EQ(back, 20 * k);
        EXPECT_EQ(r->put_PolygonX(3, 0), Mapped(-13));
        ASSERT_EQ(r->SetRgnPolygon(RgnPolygonFillModeConstants(0), set, &ret), S_OK);
    }
    EXPECT_EQ(area(sc), area(px));
    HRGN h = CreateRectRgn(0, 0, 5, 4);
    const LONG hv = static_cast<LONG>(reinterpret_cast<uintptr_t>(h));
    px->SetRgnHandle(hv, 3, 2, set, &ret);
    sc->SetRgnHandle(hv, 45, 30, set, &ret);
    EXPECT_EQ(area(sc), area(px));
    VARIANT_BOOL in = 0;
    px->IsPtInRgn(3, 2, &in);
    EXPECT_EQ(in, VARIANT_TRUE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    LONG handle = 0;
    ASSERT_EQ(px->GetRgnHandle(&handle), S_OK);
    VARIANT_BOOL deleted = 0;
    px->DeleteRgnHandle(handle, &deleted);
    EXPECT_EQ(deleted, VARIANT_TRUE);
}

TEST_F(RasterTest, DeviceBitmapsRoundTrip) {
    IYorlRaster *r = New(), *back = New();
    Make(r, 5, 4, 0);
    Paint(r, 5, 4);
    HDC screen = GetDC(nullptr);
    const LONG dc = static_cast<LONG>(reinterpret_cast<uintptr_t>(screen));
    LONG ddb = 0;
    SHORT ret = 0;
    ASSERT_EQ(r->GetDDB(dc, &ddb), S_OK);
    ASSERT_NE(ddb, 0);
    ASSERT_EQ(back->SetDDB(dc, ddb, 0, &ret), S_OK);
    EXPECT_EQ(PixelsOf(back), PixelsOf(r));
    DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(ddb)));
    ReleaseDC(nullptr, screen);
}

// SetDIB checks the header, the colour table and the rows against the
// block's size, in 64-bit sums: whatever the block cannot hold gives -2.
TEST_F(RasterTest, SetDibRefusesWhatTheBlockCannotHold) {
    IYorlRaster *r = New();
    r->put_EnableMethodErrors(VARIANT_FALSE);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    auto info = [](uint32_t size, int32_t w, int32_t h, uint16_t bpp, uint32_t comp, uint32_t used, size_t extra) {
        std::vector<uint8_t> b(size + extra, 0);
        auto put32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
        put32(0, size);
        put32(4, static_cast<uint32_t>(w));
        put32(8, static_cast<uint32_t>(h));
        b[12] = 1;
        std::memcpy(b.data() + 14, &bpp, 2);
        put32(16, comp);
        put32(32, used);
        return b;
    };
    std::vector<uint8_t> core(12 + 3 * 256 + 4 * 2, 0);
    core[0] = 12, core[4] = 4, core[6] = 2, core[8] = 1, core[10] = 8;
    std::vector<uint8_t> coreShort(core.begin(), core.end() - 1);
    const Case cases[] = {
        {"three bytes", {40, 0, 0}},
        {"a 64-byte header", info(64, 2, 2, 24, 0, 0, 16)},
        {"rows past 2^64", info(40, 0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 0, 64)},
        {"a table past the block", info(40, 2, 2, 8, 0, 0x40000000, 64)},
        {"masks missing", info(40, 2, 1, 32, 3, 0, 8)},
        {"a core header one byte short", coreShort},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL h = GlobalAlloc(GHND, c.bytes.size());
        std::memcpy(GlobalLock(h), c.bytes.data(), c.bytes.size());
        GlobalUnlock(h);
        SHORT ret = 0;
        EXPECT_EQ(r->SetDIB(static_cast<LONG>(reinterpret_cast<uintptr_t>(h)), &ret), S_OK);
        EXPECT_EQ(ret, 20002);
        GlobalFree(h);
    }
    HGLOBAL h = GlobalAlloc(GHND, core.size());
    std::memcpy(GlobalLock(h), core.data(), core.size());
    GlobalUnlock(h);
    SHORT ret = 0;
    EXPECT_EQ(r->SetDIB(static_cast<LONG>(reinterpret_cast<uintptr_t>(h)), &ret), S_OK);
    EXPECT_EQ(ret, 0); // the whole core-header DIB reads
    GlobalFree(h);
}

// SetDisplayDispatch gives the kernel the display's region table again
// when it has none, and leaves a table it has alone.
TEST_F(RasterTest, SetDisplayDispatchRestoresTheRegionTable) {
    auto set = reinterpret_cast<int (*)()>(dlsym(module, "SetDisplayDispatch"));
    ASSERT_NE(set, nullptr);
    YorlDispatchTable saved{}, now{};
    ASSERT_EQ(Y_GetDisDispatch(&saved), 1);
    const YorlDispatchTable none{};
    Y_SetDisDispatch(&none);
    EXPECT_EQ(Y_GetDisDispatch(&now), YX_ERR_NO_TABLE);
    EXPECT_EQ(set(), 1);
    ASSERT_EQ(Y_GetDisDispatch(&now), 1);
    EXPECT_EQ(std::memcmp(&now, &saved, sizeof now), 0);
    EXPECT_EQ(set(), 1);
    // a Raster made now finds its regions working
    IYorlRaster *r = New();
    Make(r, 8, 8, 0);
    SHORT ret = 0;
    EXPECT_EQ(r->SetRgnRect(1, 1, 4, 4, RgnCombineModeConstants(1), &ret), S_OK);
    LONG area = 0;
    r->GetRgnArea(&area);
    EXPECT_EQ(area, 16);
}

} // namespace
