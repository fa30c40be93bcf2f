// The process object from a client that registered the raster and process
// servers in a scratch registry: defaults and tables, what every member
// tells the Raster (its Change events), the change information, the edge
// cases of the geometry members, progress with cancellation and undo, one
// operation at a time, two objects on two threads, document clean-up on
// 1-bit pages drawn by ImageMagick, and picturizing through a view.
#include "yxcomraster.h" // the generated headers before the kernel headers, whose macros share their enumerators
#include "yxcomproc.h"

#include <yx/yxcomraster.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include "viewlink.h"
#include "tests/raster_pixels.h"

#include <gtest/gtest.h>
#include <yxcom_testkit.h>

// The library headers' macros of the same names would hide the type library's
// enumerators, which the members take.
#undef ROTATE_RESIZE
#undef RESIZE_NORMAL
#undef RESIZE_MAX
#undef CRP_OPTIMIZEDPALETTE
#undef CRD_NODITHERING
#undef CRP_USERPALETTE
#undef CRP_BYTEORDERBGR
#undef BORDER_CALLBACK_REGION
#undef CRD_FLOYDSTEINDITHERING
#undef CB_OP_AND
#undef CB_OP_XOR
#undef LINE_USE_GAP
#undef LINEREMOVE_HORIZONTAL
#undef SMOOTH_FAVOR_LONG
#undef FLT_SOBEL_HORZ
#undef EMBOSS_NE
#undef CHANNEL_MASTER
#undef HALFTONE_PRINT
#undef COLORSEP_RGB
#undef UNDERLAY_TILE
#undef CONTOUR_THIN
#undef LINE_CALLBACK_REGION
#undef LINE_SINGLE_REGION
#undef DOT_SINGLE_REGION
#undef DOT_YORL_REGION
#undef BORDER_ALL
#undef HOLEPUNCH_LEFT
#undef SUCCESS_NOREMOVE
#undef SUCCESS_REMOVE
#undef DOCCLEAN_FAILURE
#undef PICTURIZE_LOADALL

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace raster_pixels;

// Builds the HRESULT a member raises while method errors are on: the status is subtracted from
// 20000 and put under the 0x800A facility bits. Status -13 gives 20013, which is 0x4E2D, so the
// result is 0x800A4E2D. With method errors off the same 20013 comes back only in the member's
// SHORT result.
constexpr HRESULT Raised(int status) { return static_cast<HRESULT>(0x800A0000u | static_cast<uint16_t>(20000 - status)); }

// The LONG goes through uint32_t first, so a handle value with its top bit set is zero-extended to
// pointer width and not sign-extended into another address.
template <class T> T HandleOf(LONG v) { return reinterpret_cast<T>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }

// True only when the shell ran and the command ended with exit status 0, so a tool that isn't
// installed shows up as a false return here.
bool Shell(const std::string &c) { return std::system(c.c_str()) == 0; }



// The DIB the Raster gives out, as bytes.
std::string Dib(IYorlRaster *r) {
    LONG v = 0;
    // GetDIB hands over a global memory handle that belongs to the caller, so the bytes are copied
    // out before the handle is freed. Tests compare the strings as whole snapshots: headers,
    // colours and rows together.
    r->GetDIB(&v);
    // No handle gives an empty string, and GlobalLock is never reached with zero.
    if (!v) return {};
    HGLOBAL h = HandleOf<HGLOBAL>(v);
    const size_t n = GlobalSize(h);
    std::string out(static_cast<const char *>(GlobalLock(h)), n);
    GlobalUnlock(h);
    GlobalFree(h);
    return out;
}



// One Change event as the Raster's sink received it. The equality lets whole event sequences be
// compared as vectors, and the stream operator lets gtest print a mismatch as numbers.
struct Change {
    LONG flags, kind, value;
    bool operator==(const Change &o) const { return flags == o.flags && kind == o.kind && value == o.value; }
};
std::ostream &operator<<(std::ostream &o, const Change &c) {
    return o << "(" << c.flags << ", " << c.kind << ", " << c.value << ")";
}

// Gives each test a registered pair of servers, one Raster and one process object, with a
// recording sink on each: `changes` hears the Raster, `events` hears the process object. Helpers
// that create more objects file them in `extra` and `extraSinks`, so a test releases by hand only
// what it created without them.
class ProcessTest : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
        ASSERT_EQ(RegisterServer(YX_COMPROC_SO), S_OK);
        Module(YX_COMRASTER_SO);
        Module(YX_COMPROC_SO);
        // `raster` is still null while this call runs, which is how NewRaster knows not to put
        // this one into `extra`. TearDown releases it by its own member instead.
        raster = NewRaster(&changes);
        ASSERT_EQ(Create(u"YorlRasterProcess.YorlRasterProcess", IID_IYorlRasterProcess,
                         reinterpret_cast<void **>(&proc)),
                  S_OK);
        ASSERT_EQ(events.Connect(proc, DIID__YorlRasterProcessEvents), S_OK);
        // With method errors off, members return S_OK and put their status in the out parameter,
        // which is what most tests read. Tests about raised errors switch this back on themselves.
        proc->put_EnableMethodErrors(VARIANT_FALSE);
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char t[] = "/tmp/yxcomprocXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override {
        // Sinks come off before any object is released. OneOperationAtATime, for one, leaves a
        // handler set that refers to locals of the finished test body, so no event may reach it
        // from here on.
        events.Disconnect();
        events.Clear();
        for (auto &s : extraSinks) s->Disconnect();
        extraSinks.clear();
        changes.Disconnect();
        changes.Clear();
        for (IUnknown *u : extra) u->Release();
        // gtest runs TearDown even after a fatal failure in SetUp, so either pointer may still be
        // null here.
        if (proc) proc->Release();
        if (raster) raster->Release();
        // Error information belongs to the thread and not to the object, so what a raised error
        // left behind is cleared before the next test.
        SetErrorInfo(0, nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
        YxComKit::TearDown();
    }
    // Returns a Raster in pixel scale, so that the coordinates passed to members and reported by
    // events are plain pixel numbers. The fixture keeps the reference: callers must not release
    // the result. Null is returned when creation fails, after the failure has been recorded.
    IYorlRaster *NewRaster(YxComRecordingSink *sink = nullptr) {
        IYorlRaster *r = nullptr;
        EXPECT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&r)), S_OK);
        if (!r) return nullptr;
        r->put_ScaleMode(SCALEMODE_PIXEL);
        if (sink) EXPECT_EQ(sink->Connect(r, DIID__YorlRasterEvents), S_OK);
        // The first Raster is made while `raster` is null and is left out. Each later one goes
        // into `extra`, which gives exactly one Release for each object.
        if (r != raster && raster) extra.push_back(r);
        return r;
    }
    // A bitmap of w x h at that depth, filled with a pattern.
    static void Make(IYorlRaster *r, int w, int h, SHORT bits) {
        // Starting from -1 keeps an out value that the member never wrote from passing as the
        // success value 0.
        SHORT s = -1;
        ASSERT_EQ(r->CreateBitmap(static_cast<float>(w), static_cast<float>(h), bits, &s), S_OK);
        ASSERT_EQ(s, 0);
        struct_YORL_Bitmap *b = BitmapOf(r);
        ASSERT_NE(b, nullptr);
        std::vector<uint8_t> row(static_cast<size_t>(b->nBytesPerLine));
        for (int y = 0; y < b->nHeight; ++y) {
            // The byte depends on both column and row, so flipped, shifted or stale rows change
            // the picture. For row 2, byte 3: 21 + 26 + (6 % 5) = 48. The same size and depth
            // always give the same content, which lets tests compare one Raster with a second,
            // undisturbed one.
            for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>((i * 7 + y * 13 + (i * y) % 5) & 0xFF);
            Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
        }
    }
    // Picks the Change events (id 1) out of everything the Raster's sink recorded and keeps their
    // order. Other ids, such as the RgnChange with id 2, are dropped.
    std::vector<Change> Changes() const {
        std::vector<Change> out;
        for (const auto &e : changes.Events())
            if (e.id == 1) out.push_back({e.args[0].lVal, e.args[1].lVal, e.args[2].lVal});
        return out;
    }
    // Counts the process object's own events of one id. The tests use 1 for progress, 3 for lines,
    // 4 for borders, 5 for inverted text and 7 for punch holes.
    size_t EventsOf(DISPID id) const {
        size_t n = 0;
        for (const auto &e : events.Events()) n += e.id == id;
        return n;
    }
    std::string P(const std::string &n) const { return dir + "/" + n; }

    IYorlRaster *raster = nullptr;
    IYorlRasterProcess *proc = nullptr;
    // `changes` is connected to `raster` and `events` to `proc`. Both record for the whole test,
    // so a test clears them just before the call whose events it wants to count.
    YxComRecordingSink changes, events;
    // One reference is owned for each entry and released in TearDown, after the sinks are
    // disconnected.
    std::vector<IUnknown *> extra;
    // Held by pointer so that a sink keeps its address when the vector grows. SecondProcess hands
    // out raw pointers to them.
    std::vector<std::unique_ptr<YxComRecordingSink>> extraSinks;
    // A second process object with a sink of its own on its events.
    void SecondProcess(IYorlRasterProcess **p, YxComRecordingSink **sink) {
        ASSERT_EQ(Create(u"YorlRasterProcess.YorlRasterProcess", IID_IYorlRasterProcess, reinterpret_cast<void **>(p)),
                  S_OK);
        // Filed before the sink is connected, so the object is released even when the connection
        // fails and the assertion leaves this function.
        extra.push_back(*p);
        extraSinks.push_back(std::make_unique<YxComRecordingSink>());
        *sink = extraSinks.back().get();
        ASSERT_EQ((*sink)->Connect(*p, DIID__YorlRasterProcessEvents), S_OK);
    }
    std::string dir;
};

// Checks a new object's defaults, then the index and value limits of its tables, first with method
// errors on and then with them off.
TEST_F(ProcessTest, NewObjectAndTables) {
    IYorlRasterProcess *p = nullptr;
    ASSERT_EQ(Create(u"YorlRasterProcess.YorlRasterProcess.121", IID_IYorlRasterProcess, reinterpret_cast<void **>(&p)),
              S_OK);
    VARIANT_BOOL b = 0;
    p->get_EnableMethodErrors(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    p->get_EnableProgressEvent(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    p->get_EnableDocCleanEvents(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    DocCleanEventReturnType d{};
    p->get_DocCleanSuccess(&d);
    // The default answer is to remove, so a client that handles no clean-up event still gets its
    // page cleaned.
    EXPECT_EQ(d, SUCCESS_REMOVE);
    LONG n = 0;
    p->get_HistogramGrayTableSize(&n);
    // The table starts with a single entry and not empty. Index 0 is valid on a new object and
    // index 1 is the first one outside, which the last part of this test relies on.
    EXPECT_EQ(n, 1);
    ISupportErrorInfo *sei = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void **>(&sei)), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IYorlRasterProcess), S_OK);
    // Rich error information is promised for the object's own interface only. IDispatch gets
    // S_FALSE, which is a success code, so the two must be compared exactly and not through
    // SUCCEEDED.
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    sei->Release();

    // method errors on: a bad index is raised
    SHORT s = 0;
    // This table keeps the low byte and does not refuse: 300 - 256 = 44. The mask table just below
    // refuses the same 300 and keeps its old entry.
    EXPECT_EQ(p->put_RemapTable(0, 300), S_OK);
    p->get_RemapTable(0, &s);
    EXPECT_EQ(s, 44);
    EXPECT_EQ(p->put_MaskTable(0, 300), Raised(-13));
    p->get_MaskTable(0, &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(p->put_UserPalette(5, 0x0000FF), S_OK);
    OLE_COLOR c = 0;
    p->get_UserPalette(5, &c);
    EXPECT_EQ(c, 0x0000FFu);
    // There are four planes, 0 to 3, so 4 is the first bad index. The calls after it try an index
    // above the range, an index below it and a value above 255.
    EXPECT_EQ(p->get_ColorPlanes(4, &n), Raised(-13));
    EXPECT_EQ(p->get_RemapTable(256, &s), Raised(-13));
    EXPECT_EQ(p->put_HTable(-1, 1), Raised(-13));
    EXPECT_EQ(p->put_STable(3, 256), Raised(-13));

    // method errors off: S_OK, the out value untouched, but for two getters that clear it
    p->put_EnableMethodErrors(VARIANT_FALSE);
    // 77 is a marker: where it survives, the getter did not write to its out parameter. Code
    // reading these tables with errors off can't tell a refusal from a success by the HRESULT.
    s = 77;
    EXPECT_EQ(p->get_RemapTable(256, &s), S_OK);
    EXPECT_EQ(s, 77);
    n = 77;
    EXPECT_EQ(p->get_ColorPlanes(4, &n), S_OK);
    EXPECT_EQ(n, 77);
    c = 77;
    // The user palette clears the out value for a bad index, unlike the remap table and the planes
    // above. The gray histogram behaves the same way for index 1 of its one-entry table.
    EXPECT_EQ(p->get_UserPalette(256, &c), S_OK);
    EXPECT_EQ(c, 0u);
    n = 77;
    EXPECT_EQ(p->get_HistogramGrayTable(1, &n), S_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(p->get_HistogramGrayTable(0, &n), S_OK);
    p->Release();
}

// Every member given no Raster, something that is not a Raster, and a
// Raster without a bitmap.
TEST_F(ProcessTest, RefusesWhatIsNotARasterWithABitmap) {
    IYorlRaster *empty = NewRaster();
    IDispatch *notRaster = nullptr;
    // The process object itself serves as the wrong kind of object: a live IDispatch that is no
    // Raster. The query adds a reference, which is released at the end.
    ASSERT_EQ(proc->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&notRaster)), S_OK);
    // Each entry hides one member's own arguments behind a common shape, a dispatch pointer in and
    // a status out. Each has its own result starting at -1, so a member that writes nothing can't
    // borrow the status of the one before. Combine gets the same object as target and source.
    const std::vector<std::pair<const char *, std::function<SHORT(IDispatch *)>>> members = {
        {"Flip", [&](IDispatch *d) { SHORT r = -1; proc->Flip(d, &r); return r; }},
        {"Median", [&](IDispatch *d) { SHORT r = -1; proc->Median(d, 3, &r); return r; }},
        {"Rotate", [&](IDispatch *d) { SHORT r = -1; proc->Rotate(d, 9000, ROTATE_RESIZE, 0, &r); return r; }},
        {"Size", [&](IDispatch *d) { SHORT r = -1; proc->Size(d, 10, 10, RESIZE_NORMAL, &r); return r; }},
        {"Trim", [&](IDispatch *d) { SHORT r = -1; proc->Trim(d, 0, 0, 5, 5, &r); return r; }},
        {"ColorRes", [&](IDispatch *d) { SHORT r = -1; proc->ColorRes(d, 8, CRP_OPTIMIZEDPALETTE, CRD_NODITHERING, 256, &r); return r; }},
        {"ColorResList", [&](IDispatch *d) { SHORT r = -1; proc->ColorResList(d, 8, CRP_OPTIMIZEDPALETTE, CRD_NODITHERING, 256, &r); return r; }},
        {"GetHistogramGray", [&](IDispatch *d) { SHORT r = -1; proc->GetHistogramGray(d, &r); return r; }},
        {"Combine", [&](IDispatch *d) { SHORT r = -1; proc->Combine(d, 0, 0, 1, 1, d, 0, 0, CB_OP_AND, &r); return r; }},
        {"LineRemove", [&](IDispatch *d) { SHORT r = -1; proc->LineRemove(d, LINE_USE_GAP, 10, 3, 1, 1, 1, 1, LINEREMOVE_HORIZONTAL, &r); return r; }},
        {"Smooth", [&](IDispatch *d) { SHORT r = -1; proc->Smooth(d, 2, SMOOTH_FAVOR_LONG, &r); return r; }},
    };
    for (const auto &[name, call] : members) {
        // An argument that is null or no Raster gives 20013 (status -13). A real Raster that holds
        // no bitmap gives 20002 (status -2), so callers can tell a wrong object from an empty one.
        EXPECT_EQ(call(nullptr), 20013) << name;
        EXPECT_EQ(call(notRaster), 20013) << name;
        EXPECT_EQ(call(empty), 20002) << name;
    }
    // GetColorCount has no status parameter. With method errors off, the untouched 5 is the only
    // sign of the refusal.
    LONG count = 5;
    EXPECT_EQ(proc->GetColorCount(nullptr, &count), S_OK);
    EXPECT_EQ(count, 5);
    proc->put_EnableMethodErrors(VARIANT_TRUE);
    SHORT r = 0;
    // With method errors on, the failure arrives twice: as the raised HRESULT and still in the out
    // parameter.
    EXPECT_EQ(proc->Flip(empty, &r), Raised(-2));
    EXPECT_EQ(r, 20002);
    notRaster->Release();
}

// What each member tells the Raster: its Change event's flags, kind and
// value, after a success and after a failure alike.
TEST_F(ProcessTest, EveryMemberTellsTheRaster) {
    // One member's call with the Change event it must cause. `fails` defaults to false, so only
    // the rows that expect an error status name it. Their expected event is filled in all the
    // same, because a failed call is announced too.
    struct Row {
        const char *name;
        std::function<SHORT()> call;
        Change want;
        bool fails = false;
    };
    SHORT r = -1;
    // The rows show how the event describes an operation. A rotation within the same bounds gives
    // flags 2, one that resizes gives flags 3, and both repeat the angle as the value. AutoTrim
    // gives 256, as Trim does. GetHistogramGray of a colour bitmap fails and still sends an event
    // of three zeros. A new member that takes a Raster needs a row here.
    const std::vector<Row> rows = {
        {"Flip", [&] { proc->Flip(raster, &r); return r; }, {2, 3, 0}},
        {"Reverse", [&] { proc->Reverse(raster, &r); return r; }, {2, 4, 0}},
        {"Fill", [&] { proc->Fill(raster, 0x123456, &r); return r; }, {2, 0, 0}},
        {"Average", [&] { proc->Average(raster, 3, &r); return r; }, {6, 0, 0}},
        {"Median", [&] { proc->Median(raster, 3, &r); return r; }, {6, 0, 0}},
        {"Median 0", [&] { proc->Median(raster, 0, &r); return r; }, {6, 0, 0}, true},
        {"Contrast", [&] { proc->Contrast(raster, 100, &r); return r; }, {6, 0, 0}},
        {"Despeckle", [&] { proc->Despeckle(raster, &r); return r; }, {2, 0, 0}},
        {"HistoEqualize", [&] { proc->HistoEqualize(raster, &r); return r; }, {6, 0, 0}},
        {"Hue", [&] { proc->Hue(raster, 30, &r); return r; }, {6, 0, 0}},
        {"Intensity", [&] { proc->Intensity(raster, 100, &r); return r; }, {6, 0, 0}},
        {"Invert", [&] { proc->Invert(raster, &r); return r; }, {6, 0, 0}},
        {"Sharpen", [&] { proc->Sharpen(raster, 100, &r); return r; }, {6, 0, 0}},
        {"Saturation", [&] { proc->Saturation(raster, 100, &r); return r; }, {6, 0, 0}},
        {"Mosaic", [&] { proc->Mosaic(raster, 4, &r); return r; }, {6, 0, 0}},
        {"SpatialFilter", [&] { proc->SpatialFilter(raster, FLT_SOBEL_HORZ, &r); return r; }, {6, 0, 0}},
        {"SpatialFilter past the predefined", [&] { proc->SpatialFilter(raster, static_cast<SpatialFilterConstants>(0x10000), &r); return r; }, {6, 0, 0}, true},
        {"Posterize", [&] { proc->Posterize(raster, 4, &r); return r; }, {6, 0, 0}},
        {"Emboss", [&] { proc->Emboss(raster, EMBOSS_NE, 100, &r); return r; }, {6, 0, 0}},
        {"AddNoise", [&] { proc->AddNoise(raster, 10, CHANNEL_MASTER, &r); return r; }, {2, 0, 0}},
        {"IntensityDetect", [&] { proc->IntensityDetect(raster, 10, 200, &r); return r; }, {6, 0, 0}},
        {"StretchIntensity", [&] { proc->StretchIntensity(raster, &r); return r; }, {6, 0, 0}},
        {"GammaCorrect", [&] { proc->GammaCorrect(raster, 150, &r); return r; }, {6, 0, 0}},
        {"Shear", [&] { proc->Shear(raster, 10, VARIANT_TRUE, 0, &r); return r; }, {3, 0, 0}},
        {"Halftone", [&] { proc->Halftone(raster, HALFTONE_PRINT, 45, &r); return r; }, {6, 0, 0}},
        {"RemapIntensity", [&] { proc->RemapIntensity(raster, CHANNEL_MASTER, &r); return r; }, {6, 0, 0}},
        {"GetHistogram", [&] { proc->GetHistogram(raster, CHANNEL_MASTER, &r); return r; }, {6, 0, 0}},
        {"HistoContrast", [&] { proc->HistoContrast(raster, 100, &r); return r; }, {6, 0, 0}},
        {"Solarize", [&] { proc->Solarize(raster, 128, &r); return r; }, {6, 0, 0}},
        {"MinFilter", [&] { proc->MinFilter(raster, 3, &r); return r; }, {6, 0, 0}},
        {"MaxFilter", [&] { proc->MaxFilter(raster, 3, &r); return r; }, {6, 0, 0}},
        {"Oilify", [&] { proc->Oilify(raster, 3, &r); return r; }, {6, 0, 0}},
        {"FastRotate", [&] { proc->FastRotate(raster, 90, &r); return r; }, {3, 0, 0}},
        {"Rotate", [&] { proc->Rotate(raster, 1000, static_cast<RotateConstants>(0), 0, &r); return r; }, {2, 1, 1000}},
        {"Rotate resized", [&] { proc->Rotate(raster, 9000, ROTATE_RESIZE, 0, &r); return r; }, {3, 1, 9000}},
        {"Size", [&] { proc->Size(raster, 40, 30, RESIZE_NORMAL, &r); return r; }, {3, 2, 0}},
        {"Size 6", [&] { proc->Size(raster, 40, 30, RESIZE_MAX, &r); return r; }, {3, 2, 0}, true},
        {"Deskew", [&] { LONG a = 5; proc->Deskew(raster, &a, &r); return r; }, {2, 5, 0}},
        {"Deskew2", [&] { LONG a = 5; proc->Deskew2(raster, &a, 0xFFFFFF, &r); return r; }, {2, 5, 0}},
        {"ColorRes", [&] { proc->ColorRes(raster, 8, CRP_OPTIMIZEDPALETTE, CRD_FLOYDSTEINDITHERING, 256, &r); return r; }, {6, 0, 0}},
        {"ColorSeparate", [&] { proc->ColorSeparate(raster, COLORSEP_RGB, &r); return r; }, {2, 0, 0}},
        {"ColorMerge", [&] { proc->ColorMerge(raster, COLORSEP_RGB, &r); return r; }, {6, 0, 0}},
        {"Underlay", [&] { proc->Underlay(raster, raster, UNDERLAY_TILE, &r); return r; }, {6, 0, 0}},
        {"Combine", [&] { proc->Combine(raster, 0, 0, 8, 8, raster, 4, 4, CB_OP_XOR, &r); return r; }, {2, 0, 0}},
        {"AutoTrim", [&] { proc->AutoTrim(raster, 10, &r); return r; }, {256, 0, 0}},
        {"Grayscale", [&] { proc->Grayscale(raster, 8, &r); return r; }, {6, 0, 0}},
        {"GetHistogramGray of colour", [&] { proc->GetHistogramGray(raster, &r); return r; }, {0, 0, 0}, true},
        {"RemapHue", [&] { proc->RemapHue(raster, VARIANT_TRUE, VARIANT_TRUE, 0, 0, &r); return r; }, {6, 0, 0}},
        {"WindowLevel of colour", [&] { proc->WindowLevel(raster, &r); return r; }, {6, 0, 0}, true},
        {"ContourFilter", [&] { proc->ContourFilter(raster, 10, 20, 5, CONTOUR_THIN, &r); return r; }, {6, 0, 0}},
    };
    for (const Row &row : rows) {
        // Each row starts from a fresh 24-bit bitmap, because earlier rows change its size or
        // depth. The sink is cleared after that, so events caused by the preparation don't count.
        Make(raster, 48, 32, 24);
        changes.Clear();
        const SHORT got = row.call();
        if (row.fails)
            EXPECT_NE(got, 0) << row.name;
        else
            EXPECT_EQ(got, 0) << row.name;
        const std::vector<Change> c = Changes();
        // Exactly one event for each call, and the check is fatal because the next line indexes
        // the first element.
        ASSERT_EQ(c.size(), 1u) << row.name;
        EXPECT_EQ(c[0], row.want) << row.name;
    }
    // members of no Raster tell nothing
    Make(raster, 4, 4, 24);
    changes.Clear();
    LONG count = 0;
    EXPECT_EQ(proc->GetColorCount(raster, &count), S_OK);
    EXPECT_GT(count, 0);
    SHORT v = 0;
    proc->HSV_VfromRGB(0xFFFFFF, &v);
    EXPECT_EQ(v, 255);
    EXPECT_TRUE(Changes().empty());
}

// Checks the record the Raster keeps about the latest turn or resize, together with the bitmap's
// resulting size.
TEST_F(ProcessTest, ChangeInformationOfTurnsAndSizes) {
    Make(raster, 100, 50, 24);
    SHORT r = -1;
    // The angle is in hundredths of a degree: 9000 is a quarter turn, so the 100 x 50 bitmap
    // becomes 50 x 100.
    ASSERT_EQ(proc->Rotate(raster, 9000, ROTATE_RESIZE, 0, &r), S_OK);
    EXPECT_EQ(r, 0);
    // The record is 44 bytes, read here by offset: the centre as two doubles at 8 and 16, the
    // angle as a 32-bit integer at 24, and four 32-bit sizes from 28 to the end at 44. memcpy
    // avoids reading doubles through a byte buffer that need not be aligned for them.
    uint8_t info[44] = {};
    LONG got = 0;
    // The first argument is the same kind number that the Change event carries: 1 for a rotation
    // here, 2 for a resize further down and 5 for Deskew.
    ASSERT_EQ(raster->GetChangeInfo(1, reinterpret_cast<LONG *>(info), &got), S_OK);
    EXPECT_EQ(got, 1);
    double cx, cy;
    int32_t angle;
    std::memcpy(&cx, info + 8, 8);
    std::memcpy(&cy, info + 16, 8);
    std::memcpy(&angle, info + 24, 4);
    // The centre is that of the bitmap before the turn, half of 100 by half of 50. Taken from the
    // turned bitmap the two values would be swapped.
    EXPECT_EQ(cx, 50.0);
    EXPECT_EQ(cy, 25.0);
    EXPECT_EQ(angle, 9000);
    struct_YORL_Bitmap *b = BitmapOf(raster);
    EXPECT_EQ(b->nWidth, 50);
    EXPECT_EQ(b->nHeight, 100);
    EXPECT_EQ(Changes().back(), (Change{3, 1, 9000}));

    // one zero keeps the aspect; the sizes are the displayed ones
    Make(raster, 200, 400, 24);
    // With the width given as 0 it follows from the height: 200 * 100 / 400 = 50.
    ASSERT_EQ(proc->Size(raster, 0, 100, RESIZE_NORMAL, &r), S_OK);
    EXPECT_EQ(r, 0);
    b = BitmapOf(raster);
    EXPECT_EQ(b->nWidth, 50);
    EXPECT_EQ(b->nHeight, 100);
    // Wiped so that values left by the rotation's record can't satisfy the checks on this one.
    std::memset(info, 0, sizeof info);
    ASSERT_EQ(raster->GetChangeInfo(2, reinterpret_cast<LONG *>(info), &got), S_OK);
    int32_t sizes[4];
    std::memcpy(sizes, info + 28, 16);
    // Old width and height come first, then the new ones, with the computed 50 in place of the 0
    // that was passed.
    EXPECT_EQ(sizes[0], 200);
    EXPECT_EQ(sizes[1], 400);
    EXPECT_EQ(sizes[2], 50);
    EXPECT_EQ(sizes[3], 100);

    // a bitmap shown turned: the new size is what is shown
    Make(raster, 200, 400, 24);
    proc->FastRotate(raster, 90, &r);
    ASSERT_EQ(proc->Size(raster, 100, 0, RESIZE_NORMAL, &r), S_OK);
    b = BitmapOf(raster);
    // In view perspectives 4, 5, 7 and 8 the stored rows and columns are swapped against what is
    // shown. The requested width of 100 then sits in nHeight, and otherwise in nWidth.
    EXPECT_EQ(b->nViewPerspective == 4 || b->nViewPerspective == 5 || b->nViewPerspective == 7 ||
                  b->nViewPerspective == 8 ? b->nHeight : b->nWidth,
              100);

    // flags 6 are refused without touching the bitmap; the Raster still hears
    Make(raster, 200, 400, 24);
    const std::string before = Dib(raster);
    changes.Clear();
    proc->Size(raster, 10, 10, RESIZE_MAX, &r);
    EXPECT_EQ(r, 20013);
    EXPECT_EQ(Dib(raster), before);
    // The refused resize is announced with the same flags and kind as one that worked, so a
    // listener can't take this event as proof that the size changed.
    EXPECT_EQ(Changes(), (std::vector<Change>{{3, 2, 0}}));
    // both zero: the library's answer for a zero size
    proc->Size(raster, 0, 0, RESIZE_NORMAL, &r);
    EXPECT_NE(r, 0);
    // Two zeros leave no side to work the aspect out from. The call fails and the bitmap keeps its
    // 200 columns.
    EXPECT_EQ(BitmapOf(raster)->nWidth, 200);
}

// Trim takes left, top, width and height. The test covers a rectangle wholly outside, one that
// reaches past the edges, and a trim of the current item in a bitmap list.
TEST_F(ProcessTest, TrimClipsRefusesAndKeepsTheListPlace) {
    SHORT r = -1;
    Make(raster, 60, 40, 24);
    const std::string before = Dib(raster);
    changes.Clear();
    // Columns -100 to -50 miss the bitmap altogether, so the call is refused. Unlike the refused
    // Size above, this refusal sends no Change event.
    proc->Trim(raster, -100, 0, 50, 10, &r);
    EXPECT_EQ(r, 20013);
    EXPECT_EQ(Dib(raster), before);
    EXPECT_TRUE(Changes().empty());

    // The rectangle is cut at the edges of the 60 x 40 bitmap: 60 - 10 = 50 columns and 40 - 5 =
    // 35 rows remain.
    proc->Trim(raster, 10, 5, 1000, 1000, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(BitmapOf(raster)->nWidth, 50);
    EXPECT_EQ(BitmapOf(raster)->nHeight, 35);
    EXPECT_EQ(Changes(), (std::vector<Change>{{256, 0, 0}}));

    // three items, the last current: the trimmed one stays last and current
    raster->FreeList(&r);
    IYorlRaster *src = NewRaster();
    for (int i = 0; i < 3; ++i) {
        // The widths 30, 31 and 32 mark the items, so the later checks can tell which one is
        // current and whether a neighbour was touched.
        Make(src, 30 + i, 20, 24);
        LONG v = 0;
        src->get_Bitmap(&v);
        raster->InsertBitmapListItem(-1, v, &r);
    }
    raster->put_BitmapListIndex(2);
    SHORT count = 0;
    raster->get_BitmapListCount(&count);
    ASSERT_EQ(count, 3);
    SHORT index = -1;
    raster->get_BitmapListIndex(&index);
    ASSERT_EQ(index, 2);
    ASSERT_EQ(BitmapOf(raster)->nWidth, 32);
    // Trimming replaces the current item in its place: the count stays 3, the index stays 2, and
    // item 1 still has its width of 31 afterwards.
    proc->Trim(raster, 0, 0, 10, 10, &r);
    EXPECT_EQ(r, 0);
    raster->get_BitmapListCount(&count);
    raster->get_BitmapListIndex(&index);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(BitmapOf(raster)->nWidth, 10);
    raster->put_BitmapListIndex(1);
    EXPECT_EQ(BitmapOf(raster)->nWidth, 31);
}

// Conversions between RGB and HSV, which need no Raster. Inputs outside a byte's range are
// refused, and the out value is then left as it was.
TEST_F(ProcessTest, ColourSpaceHelpers) {
    OLE_COLOR c = 7;
    EXPECT_EQ(proc->RGBfromHSV(256, 0, 0, &c), S_OK); // method errors are off here
    EXPECT_EQ(c, 7u);
    proc->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(proc->RGBfromHSV(256, 0, 0, &c), Raised(-13));
    EXPECT_EQ(proc->RGBfromHSV(0, -1, 0, &c), Raised(-13));
    // With no saturation the hue has no effect, and the full value gives white.
    EXPECT_EQ(proc->RGBfromHSV(0, 0, 255, &c), S_OK);
    EXPECT_EQ(c, 0xFFFFFFu);
    SHORT h = 0, s = 0, v = 0;
    proc->HSV_HfromRGB(0x0000FF, &h);
    proc->HSV_SfromRGB(0x0000FF, &s);
    proc->HSV_VfromRGB(0x0000FF, &v);
    // The library packs hue into the lowest byte and saturation into the next. The members must
    // give the same numbers one at a time, and feeding them back must return the original red,
    // 0x0000FF.
    const uint32_t hsv = Y_RGBtoHSV(0x0000FF);
    EXPECT_EQ(h, static_cast<SHORT>(hsv & 0xFF));
    EXPECT_EQ(s, static_cast<SHORT>((hsv >> 8) & 0xFF));
    EXPECT_EQ(v, 255);
    EXPECT_EQ(proc->RGBfromHSV(h, s, v, &c), S_OK);
    EXPECT_EQ(c, 0x0000FFu);
}

// The gray table's size follows the bitmap's depth. It persists between calls as the object's own
// table, which a client can also write.
TEST_F(ProcessTest, GrayHistogramGrowsWithTheBits) {
    SHORT r = -1;
    // A depth of 0 asks for a gray bitmap here, which the assertion below confirms before the test
    // relies on it.
    Make(raster, 16, 16, 0);
    struct_YORL_Bitmap *b = BitmapOf(raster);
    ASSERT_TRUE(Y_IsGrayScaleBitmap(b));
    // the table is sized before the library counts, which it does for 12 and 16 bits only
    proc->GetHistogramGray(raster, &r);
    EXPECT_EQ(r, 20013);
    LONG n = 0;
    proc->get_HistogramGrayTableSize(&n);
    // The call failed and yet the table went from 1 entry to 256. Code that reads the size after a
    // failure sees the new size.
    EXPECT_EQ(n, 256);
    LONG total = 0;

    Make(raster, 8, 8, 24);
    proc->Grayscale(raster, 12, &r);
    ASSERT_EQ(r, 0);
    proc->GetHistogramGray(raster, &r);
    EXPECT_EQ(r, 0);
    proc->get_HistogramGrayTableSize(&n);
    // 12 bits give 2^12 = 4096 levels.
    EXPECT_EQ(n, 4096);
    total = 0;
    for (LONG i = 0; i < n; ++i) {
        LONG v = 0;
        proc->get_HistogramGrayTable(i, &v);
        total += v;
    }
    // Each of the 8 x 8 pixels is counted once, so the sum is 64 whichever levels the pattern
    // falls on.
    EXPECT_EQ(total, 64);
    LONG v = 9;
    // 4095 is the last valid index in the grown table. 4096, tried at the end with method errors
    // on, is the first one refused.
    proc->put_HistogramGrayTable(4095, 9);
    proc->get_HistogramGrayTable(4095, &v);
    EXPECT_EQ(v, 9);
    proc->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(proc->get_HistogramGrayTable(4096, &v), Raised(-13));
}

// Follows the ownership of the colour planes: what a getter returns, what a setter copies, and
// when an old handle value stops naming anything.
TEST_F(ProcessTest, ColourPlanesAreBareRecordsWhileTheyHoldABitmap) {
    SHORT r = -1;
    Make(raster, 20, 10, 24);
    LONG p0 = 0, p1 = 0;
    proc->get_ColorPlanes(0, &p0);
    EXPECT_EQ(p0, 0);
    proc->ColorSeparate(raster, COLORSEP_RGB, &r);
    ASSERT_EQ(r, 0);
    proc->get_ColorPlanes(0, &p0);
    ASSERT_NE(p0, 0);
    EXPECT_EQ(YxHandOverKind(HandleOf<HGLOBAL>(p0)), YXHANDOVER_RECORD);
    // plane 1 becomes a copy of plane 0
    EXPECT_EQ(proc->put_ColorPlanes(1, p0), S_OK);
    proc->get_ColorPlanes(1, &p1);
    ASSERT_NE(p1, 0);
    // Locking the plane's handle gives the bitmap record itself. Both planes are locked for the
    // comparison, and each lock is matched by an unlock below.
    auto *b0 = static_cast<struct_YORL_Bitmap *>(GlobalLock(HandleOf<HGLOBAL>(p0)));
    auto *b1 = static_cast<struct_YORL_Bitmap *>(GlobalLock(HandleOf<HGLOBAL>(p1)));
    // Different pixel memory with equal pixels shows a deep copy, so changing or freeing one plane
    // leaves the other alone.
    EXPECT_NE(b0->pData, b1->pData);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(Y_GetPixelColor(b0, y, x), Y_GetPixelColor(b1, y, x));
    GlobalUnlock(HandleOf<HGLOBAL>(p0));
    GlobalUnlock(HandleOf<HGLOBAL>(p1));
    // a failed separation leaves no plane
    proc->ColorSeparate(raster, static_cast<ColorSeparationConstants>(9), &r);
    EXPECT_NE(r, 0);
    // The failed call also emptied the planes that held bitmaps before it, plane 1 with its copy
    // included. The marker 7 shows that the getter really writes the 0.
    for (SHORT i = 0; i < 4; ++i) {
        LONG v = 7;
        proc->get_ColorPlanes(i, &v);
        EXPECT_EQ(v, 0) << i;
    }
    proc->ColorSeparate(raster, COLORSEP_RGB, &r);
    ASSERT_EQ(r, 0);
    proc->get_ColorPlanes(0, &p0);
    // a plane that is freed is forgotten: its old value names nothing
    EXPECT_EQ(proc->put_ColorPlanes(0, 0), S_OK);
    LONG n0 = 7;
    proc->get_ColorPlanes(0, &n0);
    EXPECT_EQ(n0, 0);
    // Once the plane is freed its handle is no longer registered as a hand-over, so the value kept
    // in p0 must not be used again. Passing it to plane 2 below is refused like an arbitrary
    // number.
    EXPECT_EQ(YxHandOverKind(HandleOf<HGLOBAL>(p0)), 0);
    proc->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(proc->put_ColorPlanes(2, p0), Raised(-2));
    EXPECT_EQ(proc->put_ColorPlanes(2, 12345), Raised(-2));
    // merged into a Raster without a bitmap: it is given one first
    IYorlRaster *empty = NewRaster();
    proc->ColorSeparate(raster, COLORSEP_RGB, &r);
    ASSERT_EQ(r, 0);
    proc->ColorMerge(empty, COLORSEP_RGB, &r);
    EXPECT_EQ(r, 0);
    ASSERT_NE(BitmapOf(empty), nullptr);
    // The bitmap made for the empty Raster takes the planes' size, 20 columns wide. Splitting into
    // RGB and merging again loses nothing, so both DIBs are equal byte for byte.
    EXPECT_EQ(BitmapOf(empty)->nWidth, 20);
    EXPECT_EQ(Dib(empty), Dib(raster));
    // a Raster lent its bitmap to plane 3 by its block
    LONG block = 0;
    raster->get_Bitmap(&block);
    EXPECT_EQ(proc->put_ColorPlanes(3, block), S_OK);
}

// The user palette goes to the library for CRP_USERPALETTE alone.
TEST_F(ProcessTest, UserPaletteOnlyWhenAskedForAlone) {
    // All 256 entries hold one colour. A conversion that uses this palette can then produce no
    // other, so the set of colours found tells whether the palette was used.
    for (SHORT i = 0; i < 256; ++i) proc->put_UserPalette(i, RGB(10, 20, 30));
    SHORT r = -1;
    auto colours = [&] {
        // The bitmap is fetched on each call, because the lambda runs after conversions that
        // change the bitmap's depth.
        struct_YORL_Bitmap *b = BitmapOf(raster);
        std::set<uint32_t> seen;
        for (int y = 0; y < b->nHeight; ++y)
            for (int x = 0; x < b->nWidth; ++x) {
                seen.insert(ColourAt(b, y, x));
            }
        return seen;
    };
    Make(raster, 32, 16, 24);
    proc->ColorRes(raster, 8, CRP_USERPALETTE, CRD_NODITHERING, 256, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(colours(), (std::set<uint32_t>{RGB(10, 20, 30)}));
    Make(raster, 32, 16, 24);
    proc->ColorRes(raster, 8, static_cast<ColorResPaletteConstants>(CRP_USERPALETTE | CRP_BYTEORDERBGR),
                   CRD_NODITHERING, 256, &r);
    // This flag combination may fail, which is accepted. If it succeeds, the picture must not
    // consist of the user palette's single colour.
    if (r == 0) EXPECT_NE(colours(), (std::set<uint32_t>{RGB(10, 20, 30)}));
}

// A ProgressStatus handler that clears EnableProgressEvent: the bitmap is as
// before, success is reported, the Raster still hears.
TEST_F(ProcessTest, CancelUndoesTheOperation) {
    Make(raster, 200, 120, 24);
    const std::string before = Dib(raster);
    proc->put_EnableProgressEvent(VARIANT_TRUE);
    // Clearing the property inside the handler is the cancel request. It also turns the events
    // off, so each later part has to switch them on again.
    events.onEvent = [&](DISPID id) {
        if (id == 1) proc->put_EnableProgressEvent(VARIANT_FALSE);
    };
    changes.Clear();
    SHORT r = -1;
    ASSERT_EQ(proc->Median(raster, 3, &r), S_OK);
    // A cancelled operation reports 0 like a finished one. Only the unchanged bitmap and the
    // cleared property tell a client what happened.
    EXPECT_EQ(r, 0);
    // No further progress event follows the one in which the handler cancelled.
    EXPECT_EQ(EventsOf(1), 1u);
    EXPECT_EQ(Dib(raster), before);
    EXPECT_EQ(Changes(), (std::vector<Change>{{6, 0, 0}}));

    // the same through ColorRes's row callback
    proc->put_EnableProgressEvent(VARIANT_TRUE);
    events.Clear();
    proc->ColorRes(raster, 8, CRP_OPTIMIZEDPALETTE, CRD_FLOYDSTEINDITHERING, 256, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(EventsOf(1), 1u);
    // ColorRes would have left 8 bits, so the depth of 24 shows that the format was restored and
    // not only the pixels.
    EXPECT_EQ(BitmapOf(raster)->nBitsPerPixel, 24);
    EXPECT_EQ(Dib(raster), before);

    // without a cancel the events run to 100
    events.onEvent = nullptr;
    events.Clear();
    proc->put_EnableProgressEvent(VARIANT_TRUE);
    proc->ColorRes(raster, 8, CRP_OPTIMIZEDPALETTE, CRD_FLOYDSTEINDITHERING, 256, &r);
    EXPECT_EQ(r, 0);
    ASSERT_FALSE(events.Events().empty());
    // The first argument of the event is the percentage, a SHORT. A run that isn't cancelled
    // begins at 0 and ends at 100.
    EXPECT_EQ(events.Events().front().args[0].iVal, 0);
    EXPECT_EQ(events.Events().back().args[0].iVal, 100);
    EXPECT_EQ(BitmapOf(raster)->nBitsPerPixel, 8);
}

// The backups' memory is reused between operations: a cancel after a
// larger operation, or after one on another object, gives back exactly
// the bitmap it began with, never rows left from an earlier backup.
TEST_F(ProcessTest, CancelAfterALargerBackupRestoresExactly) {
    IYorlRaster *big = NewRaster();
    Make(big, 640, 480, 24);
    proc->put_EnableProgressEvent(VARIANT_TRUE);
    SHORT r = -1;
    // An uncancelled run on the largest bitmap, 640 * 3 * 480 = 921,600 bytes of rows. TakeSpare
    // keeps handing out a block that is large enough, so the smaller cases below get memory that
    // still holds these older bytes.
    ASSERT_EQ(proc->Median(big, 5, &r), S_OK);
    ASSERT_EQ(r, 0);
    struct Case {
        int w, h;
        SHORT bits;
    };
    // Odd widths at 24, 8 and 1 bits vary the row length and its padding, where a wrong stride or
    // byte count would let old rows through. The last case fills as much as the first backup did.
    for (const Case c : {Case{333, 101, 24}, Case{121, 77, 8}, Case{97, 41, 1}, Case{640, 480, 24}}) {
        Make(raster, c.w, c.h, c.bits);
        const std::string before = Dib(raster);
        events.Clear();
        proc->put_EnableProgressEvent(VARIANT_TRUE);
        events.onEvent = [&](DISPID id) {
            if (id == 1) proc->put_EnableProgressEvent(VARIANT_FALSE);
        };
        ASSERT_EQ(proc->Invert(raster, &r), S_OK);
        events.onEvent = nullptr;
        EXPECT_EQ(r, 0) << c.w;
        EXPECT_EQ(EventsOf(1), 1u) << c.w;
        EXPECT_EQ(Dib(raster), before) << c.w << " x " << c.h << " x " << c.bits;
    }
}

// Two operations are nested on one thread: the second object's runs inside the first one's
// progress event. TakeSpare has then lent the spare to the outer backup and gives the inner one
// fresh memory, so the inner undo must not touch what the outer operation holds.
TEST_F(ProcessTest, CancelWhileAnotherObjectsBackupIsHeld) {
    IYorlRasterProcess *p2 = nullptr;
    YxComRecordingSink *sink2 = nullptr;
    ASSERT_NO_FATAL_FAILURE(SecondProcess(&p2, &sink2));
    YxComRecordingSink &e2 = *sink2;
    IYorlRaster *other = NewRaster(), *calm = NewRaster();
    Make(raster, 300, 200, 24);
    Make(calm, 300, 200, 24);
    Make(other, 150, 90, 24);
    const std::string otherBefore = Dib(other);
    SHORT r = -1, r2 = -1;
    // The reference picture: the same pattern and the same filter, run with nothing in between.
    ASSERT_EQ(proc->Median(calm, 3, &r), S_OK);
    ASSERT_EQ(r, 0);
    // during the first object's operation the second one's runs and is cancelled
    proc->put_EnableProgressEvent(VARIANT_TRUE);
    p2->put_EnableProgressEvent(VARIANT_TRUE);
    e2.onEvent = [&](DISPID id) {
        if (id == 1) p2->put_EnableProgressEvent(VARIANT_FALSE);
    };
    bool once = false;
    events.onEvent = [&](DISPID id) {
        // `once` lets only the first event start the nested operation, since the outer run goes on
        // sending events afterwards.
        if (id == 1 && !once) {
            once = true;
            p2->Median(other, 3, &r2);
        }
    };
    ASSERT_EQ(proc->Median(raster, 3, &r), S_OK);
    events.onEvent = nullptr;
    e2.onEvent = nullptr;
    EXPECT_EQ(r, 0);
    EXPECT_EQ(r2, 0);
    // The inner operation is undone completely while the outer one finishes normally, giving the
    // same picture as the undisturbed run.
    EXPECT_EQ(Dib(other), otherBefore);
    EXPECT_EQ(Dib(raster), Dib(calm));
}

// The thread's own status callback is put back after every operation; with
// progress events off it is the one the library calls during it.
TEST_F(ProcessTest, TheThreadsStatusCallbackIsKept) {
    // Stands in for a callback the client installed on its own thread. It counts into the user
    // pointer and returns 1, which lets the operation go on.
    struct Count {
        static int Call(int, void *u) {
            ++*static_cast<int *>(u);
            return 1;
        }
    };
    int calls = 0;
    const STATUSCALLBACK before = Y_SetStatusCallBack(&Count::Call, &calls);
    Make(raster, 64, 64, 24);
    SHORT r = -1;
    proc->Median(raster, 3, &r);
    EXPECT_EQ(r, 0);
    EXPECT_GT(calls, 0);
    void *user = nullptr;
    // Both the function and its user pointer must come back, since a restored function with
    // another object's pointer would count into the wrong memory.
    EXPECT_EQ(Y_GetStatusCallBack(&user), &Count::Call);
    EXPECT_EQ(user, &calls);
    // with progress events on, the library's calls go to the object (what
    // the thread's callback still hears comes from the Raster storing the result)
    const int quiet = calls;
    proc->put_EnableProgressEvent(VARIANT_TRUE);
    calls = 0;
    proc->Median(raster, 3, &r);
    EXPECT_LT(calls, quiet / 2);
    EXPECT_GT(static_cast<int>(EventsOf(1)), quiet / 2);
    EXPECT_EQ(Y_GetStatusCallBack(&user), &Count::Call);
    EXPECT_EQ(user, &calls);
    // `calls` is a local variable, so the callback that points at it has to come off before the
    // test returns.
    Y_SetStatusCallBack(before, nullptr);
}

// The list conversion has no backup: a cancel is reported as one.
TEST_F(ProcessTest, ColorResListCancelledIsReported) {
    SHORT r = -1;
    IYorlRaster *src = NewRaster();
    for (int i = 0; i < 3; ++i) {
        Make(src, 64, 64, 24);
        LONG v = 0;
        src->get_Bitmap(&v);
        raster->InsertBitmapListItem(-1, v, &r);
    }
    proc->put_EnableProgressEvent(VARIANT_TRUE);
    events.onEvent = [&](DISPID id) {
        if (id == 1) proc->put_EnableProgressEvent(VARIANT_FALSE);
    };
    changes.Clear();
    proc->ColorResList(raster, 8, CRP_OPTIMIZEDPALETTE, CRD_NODITHERING, 256, &r);
    // 20100 is 20000 - (-100). Unlike the single conversion, which is undone and reports 0, a
    // cancelled list conversion says so, because items already converted may stay converted.
    EXPECT_EQ(r, 20100);
    EXPECT_EQ(Changes(), (std::vector<Change>{{6, 0, 0}}));

    events.onEvent = nullptr;
    proc->put_EnableProgressEvent(VARIANT_FALSE);
    changes.Clear();
    proc->ColorResList(raster, 8, CRP_OPTIMIZEDPALETTE, CRD_NODITHERING, 256, &r);
    EXPECT_EQ(r, 0);
    // A completed conversion sends two events, and their order matters: flags 192 first, then the
    // 6 that the cancelled run sent by itself.
    EXPECT_EQ(Changes(), (std::vector<Change>{{192, 0, 0}, {6, 0, 0}}));
    EXPECT_EQ(BitmapOf(raster)->nBitsPerPixel, 8);
}

// A handler that starts another operation on the same object is refused,
// and the running one ends as if undisturbed.
TEST_F(ProcessTest, OneOperationAtATime) {
    Make(raster, 120, 80, 24);
    IYorlRaster *calm = NewRaster();
    Make(calm, 120, 80, 24);
    SHORT r = -1;
    IYorlRasterProcess *other = nullptr;
    // A separate object with progress events off produces the reference result, so nothing done
    // through `proc` can influence it.
    ASSERT_EQ(Create(u"YorlRasterProcess.YorlRasterProcess", IID_IYorlRasterProcess, reinterpret_cast<void **>(&other)),
              S_OK);
    other->Median(calm, 3, &r);
    ASSERT_EQ(r, 0);
    other->Release();

    proc->put_EnableProgressEvent(VARIANT_TRUE);
    std::vector<SHORT> nested;
    events.onEvent = [&](DISPID id) {
        if (id != 1) return;
        SHORT n = -1;
        // Tried again at each progress event. If one Flip got through, the result would no longer
        // match the undisturbed one compared at the end.
        proc->Flip(raster, &n);
        nested.push_back(n);
        // properties stay open to the handler
        SHORT t = 0;
        EXPECT_EQ(proc->put_RemapTable(1, 9), S_OK);
        proc->get_RemapTable(1, &t);
        EXPECT_EQ(t, 9);
    };
    proc->Median(raster, 3, &r);
    EXPECT_EQ(r, 0);
    ASSERT_FALSE(nested.empty());
    // The refusal is status -13, the same number a wrong argument gives, so a client can't tell
    // the two apart by the status.
    for (SHORT n : nested) EXPECT_EQ(n, 20013);
    EXPECT_EQ(Dib(raster), Dib(calm));
}

// Each thread's status callback is its own: two objects running on two
// threads hear only their own progress.
TEST_F(ProcessTest, TwoThreadsSeeTheirOwnProgress) {
    IYorlRaster *r1 = NewRaster(), *r2 = NewRaster();
    Make(r1, 300, 200, 24);
    Make(r2, 200, 100, 24);
    IYorlRasterProcess *p2 = nullptr;
    YxComRecordingSink *sink2 = nullptr;
    ASSERT_NO_FATAL_FAILURE(SecondProcess(&p2, &sink2));
    YxComRecordingSink &e2 = *sink2;
    proc->put_EnableProgressEvent(VARIANT_TRUE);
    p2->put_EnableProgressEvent(VARIANT_TRUE);
    SHORT s1 = -1, s2 = -1;
    // Five operations for each thread, four conversions and one filter. The status is overwritten
    // by each call, so what the test checks at the end is the filter's.
    auto run = [](IYorlRasterProcess *p, IYorlRaster *r, SHORT *s) {
        for (int i = 0; i < 4; ++i) p->ColorRes(r, 24, CRP_OPTIMIZEDPALETTE, CRD_NODITHERING, 0, s);
        p->Median(r, 3, s);
    };
    std::thread t1(run, proc, r1, &s1), t2(run, p2, r2, &s2);
    // Both threads are joined before the recorded events are read, so nothing is still adding to
    // them.
    t1.join();
    t2.join();
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s2, 0);
    ASSERT_FALSE(events.Events().empty());
    ASSERT_FALSE(e2.Events().empty());
    for (const auto &e : events.Events()) EXPECT_EQ(e.id, 1);
    // every run ends at 100 and begins again at 0: the counts are each object's own
    auto ends = [](const YxComRecordingSink &s) {
        int n = 0;
        for (const auto &e : s.Events()) n += e.args[0].iVal == 100;
        return n;
    };
    // The bitmaps differ in size, but both threads ran the same five operations. Each object must
    // therefore have seen 100 equally often, and an event delivered to the other object would
    // upset the balance.
    EXPECT_EQ(ends(events), ends(e2));
    EXPECT_GE(ends(events), 1);
}

// ---- document clean-up -------------------------------------------------------------------------

class DocCleanTest : public ProcessTest {
protected:
    // A 1-bit page drawn by ImageMagick into the Raster.
    void Page(const std::string &draw, int w = 400, int h = 300) {
        const std::string f = P("page.bmp");
        // `draw` goes into the shell command unquoted, so callers write their own quotes around
        // each drawing primitive. ImageMagick's `convert` has to be installed.
        ASSERT_TRUE(Shell("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:white -fill black " +
                          draw + " -monochrome -type bilevel BMP3:'" + f + "'"));
        ASSERT_EQ(SetDibFromFile(raster, f), 0);
        // Checked because the clean-up tests work on 1-bit pages, and a file converted at another
        // depth would make their results meaningless.
        ASSERT_EQ(BitmapOf(raster)->nBitsPerPixel, 1);
    }
    // Counts the page's black pixels, the measure of how much a clean-up removed. It counts by
    // colour and not by raw bit, so it doesn't depend on which palette entry is black.
    int Black() {
        struct_YORL_Bitmap *b = BitmapOf(raster);
        int n = 0;
        for (int y = 0; y < b->nHeight; ++y)
            for (int x = 0; x < b->nWidth; ++x) {
                n += ColourAt(b, y, x) == 0;
            }
        return n;
    }
    // Only the flags vary between tests. The other settings are fixed to suit the lines in kLines.
    SHORT Lines(LONG flags) {
        SHORT r = -1;
        proc->LineRemove(raster, static_cast<LineRemoveFlags>(flags), 100, 6, 10, 10, 0, 0, LINEREMOVE_HORIZONTAL, &r);
        return r;
    }
    // Corners are inclusive: each line is 380 - 20 + 1 = 361 pixels long, and the lines are 4, 3
    // and 5 rows thick. Other tests rely on these sizes.
    const char *kLines = "-draw 'rectangle 20,50 380,53' -draw 'rectangle 20,150 380,152' -draw 'rectangle 20,250 380,254'";
};

// The line event carries start row, start column, length and region. The first pass records the
// numbers in pixels, and the second expects the same ones in the Raster's scale.
TEST_F(DocCleanTest, LineEventsInPixelsAndTwips) {
    Page(kLines);
    proc->put_EnableDocCleanEvents(VARIANT_TRUE);
    EXPECT_EQ(Lines(0), 0);
    ASSERT_EQ(EventsOf(3), 3u);
    std::vector<std::vector<float>> px;
    for (const auto &e : events.Events())
        if (e.id == 3) {
            px.push_back({e.args[0].fltVal, e.args[1].fltVal, e.args[2].fltVal});
            EXPECT_EQ(e.args[3].lVal, 0); // no element region without the callback-region flag
        }
    EXPECT_NEAR(px[0][0], 50, 1);
    EXPECT_NEAR(px[0][1], 20, 1);
    EXPECT_NEAR(px[0][2], 361, 2);
    // No handler answered, so the default answer applied and all three lines are gone.
    EXPECT_EQ(Black(), 0);

    // the same page in twips (15 a pixel at 96 dots an inch)
    Page(kLines);
    // Set after the page has been loaded again. 1440 twips an inch over 96 dots gives 15, so a
    // length of 361 pixels is reported as 5415.
    raster->put_ScaleMode(SCALEMODE_TWIP);
    events.Clear();
    EXPECT_EQ(Lines(LINE_CALLBACK_REGION), 0);
    ASSERT_EQ(EventsOf(3), 3u);
    size_t i = 0;
    for (const auto &e : events.Events())
        if (e.id == 3) {
            EXPECT_FLOAT_EQ(e.args[0].fltVal, px[i][0] * 15) << i;
            EXPECT_FLOAT_EQ(e.args[1].fltVal, px[i][1] * 15) << i;
            EXPECT_FLOAT_EQ(e.args[2].fltVal, px[i][2] * 15) << i;
            EXPECT_NE(e.args[3].lVal, 0); // the element's region, deleted after its event
            // Type 0 means that the handle no longer names an object. A handler that wants the
            // region after its event must copy it while the event runs.
            EXPECT_EQ(GetObjectType(HandleOf<HGDIOBJ>(e.args[3].lVal)), 0u);
            ++i;
        }
}

// The answer is a property and not an event argument: it is read after the handler returns and
// stays in force until someone changes it.
TEST_F(DocCleanTest, TheHandlersAnswerStays) {
    Page(kLines);
    const int black = Black();
    proc->put_EnableDocCleanEvents(VARIANT_TRUE);
    int seen = 0;
    events.onEvent = [&](DISPID id) {
        // `seen++ == 1` is true in the second event only. The answer set there already applies to
        // that second line and, unchanged, to the third.
        if (id == 3 && seen++ == 1) proc->put_DocCleanSuccess(SUCCESS_NOREMOVE);
    };
    EXPECT_EQ(Lines(0), 0);
    EXPECT_EQ(seen, 3);
    // the first line went, the second and the third stay
    EXPECT_LT(Black(), black);
    // The lines hold 361 * 12 = 4332 black pixels. Removing the first, 361 * 4 = 1444, leaves
    // 2888, which is above half. Losing a second line as well would bring the count below it.
    EXPECT_GT(Black(), black / 2);
    // and the answer holds for the next call
    events.onEvent = nullptr;
    const int now = Black();
    EXPECT_EQ(Lines(0), 0);
    EXPECT_EQ(Black(), now);

    // 0 stops the run, reported as the general failure
    proc->put_DocCleanSuccess(DOCCLEAN_FAILURE);
    events.Clear();
    EXPECT_EQ(Lines(0), 20000);
    // The run stopped at the first line and the other two were never offered.
    EXPECT_EQ(EventsOf(3), 1u);
    proc->put_EnableMethodErrors(VARIANT_TRUE);
    SHORT r = -1;
    EXPECT_EQ(proc->LineRemove(raster, static_cast<LineRemoveFlags>(0), 100, 6, 10, 10, 0, 0, LINEREMOVE_HORIZONTAL, &r),
              Raised(0));
}

// Covers the two places a combined region can go: to the client through hDocCleanRgn, or into the
// Raster's bitmap.
TEST_F(DocCleanTest, RegionsOfAllChanges) {
    Page(kLines);
    EXPECT_EQ(Lines(LINE_SINGLE_REGION), 0);
    LONG rgn = 0;
    proc->get_hDocCleanRgn(&rgn);
    ASSERT_NE(rgn, 0);
    EXPECT_EQ(GetObjectType(HandleOf<HGDIOBJ>(rgn)), static_cast<DWORD>(OBJ_REGION));
    RECT box{};
    GetRgnBox(HandleOf<HRGN>(rgn), &box);
    EXPECT_NEAR(box.top, 50, 1);
    // A region's bottom edge is exclusive: the last line ends in row 254, so the box ends at 255.
    EXPECT_NEAR(box.bottom, 255, 1);
    // Reading the property hands the region over. The client has to delete it, and the next read
    // gives 0.
    DeleteObject(HandleOf<HGDIOBJ>(rgn));
    proc->get_hDocCleanRgn(&rgn);
    EXPECT_EQ(rgn, 0);

    // dots: the region becomes the Raster bitmap's own, Change then RgnChange
    Page("-draw 'point 100,100' -draw 'point 200,150' -draw 'point 300,40' -draw 'rectangle 50,200 250,260'");
    changes.Clear();
    SHORT r = -1;
    proc->DotRemove(raster, static_cast<DotRemoveFlags>(DOT_SINGLE_REGION | DOT_YORL_REGION), 1, 1, 2, 2, &r);
    EXPECT_EQ(r, 0);
    proc->get_hDocCleanRgn(&rgn);
    EXPECT_EQ(rgn, 0);
    VARIANT_BOOL has = 0;
    raster->get_HasRgn(&has);
    EXPECT_EQ(has, VARIANT_TRUE);
    std::vector<DISPID> ids = changes.Ids();
    // The size is checked first because the next line looks at the last event but one.
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[ids.size() - 2], 1);
    EXPECT_EQ(ids.back(), 2);
    struct_YORL_Bitmap *b = BitmapOf(raster);
    // The removed dot is in the region. The large rectangle is no dot of that size, so it doesn't
    // become part of it.
    EXPECT_TRUE(Y_IsPtInBitmapRgn(b, 100, 100));
    EXPECT_FALSE(Y_IsPtInBitmapRgn(b, 230, 150));
}

// Runs the remaining clean-up members with events on and checks each one's event id and arguments,
// then ends with a refused Smooth.
TEST_F(DocCleanTest, ElementsOfEveryKind) {
    SHORT r = -1;
    proc->put_EnableDocCleanEvents(VARIANT_TRUE);
    // a border
    Page("-draw 'rectangle 0,0 399,12' -draw 'rectangle 0,0 10,299' -draw 'rectangle 150,140 170,160'");
    proc->BorderRemove(raster, static_cast<BorderRemoveFlags>(0), BORDER_ALL, 20, 3, 5, &r);
    EXPECT_EQ(r, 0);
    // At least one event and not an exact count: the page has black along two sides, and the test
    // leaves open how the edge is divided into elements.
    EXPECT_GE(EventsOf(4), 1u);
    for (const auto &e : events.Events())
        if (e.id == 4) EXPECT_EQ(e.args[0].lVal, 0);
    // with the callback-region flag the element's region is seen, and gone after the event
    events.Clear();
    Page("-draw 'rectangle 0,0 399,12' -draw 'rectangle 0,0 10,299' -draw 'rectangle 150,140 170,160'");
    proc->BorderRemove(raster, static_cast<BorderRemoveFlags>(BORDER_CALLBACK_REGION), BORDER_ALL, 20, 3, 5, &r);
    EXPECT_EQ(r, 0);
    ASSERT_GE(EventsOf(4), 1u);
    for (const auto &e : events.Events())
        if (e.id == 4) {
            EXPECT_NE(e.args[0].lVal, 0);
            EXPECT_EQ(GetObjectType(HandleOf<HGDIOBJ>(e.args[0].lVal)), 0u);
        }
    // white-on-black text boxes
    events.Clear();
    Page("-draw 'rectangle 40,40 200,90' -fill white -draw 'rectangle 60,55 80,75' -draw 'rectangle 100,55 120,75'");
    proc->InvertedText(raster, static_cast<InvertedTextFlags>(0), 50, 20, 60, 95, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(EventsOf(5), 1u);
    // three punch holes at the left
    events.Clear();
    Page("-draw 'circle 40,150 57,150' -draw 'circle 40,400 57,400' -draw 'circle 40,650 57,650'", 600, 800);
    proc->HolePunchRemove(raster, static_cast<HolePunchRemoveFlags>(0), 0, 0, 0, 0, 0, 0, HOLEPUNCH_LEFT, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(EventsOf(7), 3u);
    // Counts from 0 for the position check and is raised inside the index check, because the event
    // numbers the holes from 1. The position line has to stay above that increment.
    int hole = 0;
    for (const auto &e : events.Events())
        if (e.id == 7) {
            // each disc of radius 17 about (40, 150 + 250 k): its bounding box, its place in the count
            EXPECT_NEAR(e.args[1].fltVal, 23, 1.5);
            EXPECT_NEAR(e.args[2].fltVal, 133 + 250 * hole, 1.5);
            // A radius of 17 gives a box of 2 * 17 + 1 = 35 pixels. Its left edge is 40 - 17 = 23
            // and the first top edge is 150 - 17 = 133.
            EXPECT_NEAR(e.args[3].fltVal, 35, 1.5);
            EXPECT_NEAR(e.args[4].fltVal, 35, 1.5);
            EXPECT_EQ(e.args[5].lVal, ++hole);
            EXPECT_EQ(e.args[6].lVal, 3);
        }
    EXPECT_EQ(Black(), 0);

    // smoothing a 24-bit bitmap: refused, only the orientation step is told
    Make(raster, 20, 20, 24);
    changes.Clear();
    proc->Smooth(raster, 2, static_cast<SmoothFlags>(0), &r);
    EXPECT_NE(r, 0);
    EXPECT_EQ(Changes(), (std::vector<Change>{{2, 0, 0}}));
}

// The angle found comes back through pAngle and with the change information.
TEST_F(DocCleanTest, DeskewReportsTheAngleFound) {
    const std::string f = P("skew.bmp");
    ASSERT_TRUE(Shell("convert -size 400x300 xc:white -fill black -draw 'rectangle 40,60 360,64' "
                      "-draw 'rectangle 40,140 360,144' -draw 'rectangle 40,220 360,224' -background white "
                      "-rotate 3 -monochrome -type bilevel BMP3:'" + f + "'"));
    ASSERT_EQ(SetDibFromFile(raster, f), 0);
    // A start value far outside the accepted range, so an angle that was never written can't pass.
    LONG angle = 12345;
    SHORT r = -1;
    changes.Clear();
    proc->Deskew(raster, &angle, &r);
    EXPECT_EQ(r, 0);
    // The page was turned by 3 degrees, which is 300 in hundredths. The margin is 50 either way,
    // and the sign is left open.
    EXPECT_GE(std::abs(angle), 250);
    EXPECT_LE(std::abs(angle), 350);
    uint8_t info[44] = {};
    LONG got = 0;
    ASSERT_EQ(raster->GetChangeInfo(5, reinterpret_cast<LONG *>(info), &got), S_OK);
    int32_t recorded = 0;
    std::memcpy(&recorded, info + 24, 4);
    EXPECT_EQ(recorded, angle);
    double cx = 0;
    std::memcpy(&cx, info + 8, 8);
    // Taken from the bitmap and not from the 400 that was drawn, since turning the page enlarged
    // its canvas. The division is done in floating point, so an odd width keeps its half.
    EXPECT_EQ(cx, BitmapOf(raster)->nWidth / 2.0);
    EXPECT_EQ(Changes(), (std::vector<Change>{{2, 5, 0}}));
}

// ---- picturize through a view ------------------------------------------------------------------

// A test outer object that aggregates a Raster and answers the view's
// PicturizeCallBack as the raster view control will.
struct ViewOuter final : IDispatch {
    // The outer object answers for IUnknown, as aggregation requires for a single identity, and
    // for the view's interface. Everything else goes to the inner Raster's own IUnknown.
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (iid == IID_IUnknown || iid == yxcom::kRasterViewIid) {
            *ppv = iid == IID_IUnknown ? static_cast<IUnknown *>(this) : static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(iid, ppv);
    }
    // A plain counter: the object lives on the test's stack, so reaching 0 deletes nothing.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT *n) override { return *n = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD, DISPPARAMS *dp, VARIANT *result, EXCEPINFO *, UINT *) override {
        // the three arguments a script passes; the answer is the result
        if (id != yxcom::kDispidPicturizeCallBack || !dp || dp->cArgs != 3 || !result) return DISP_E_BADPARAMCOUNT;
        // IDispatch passes arguments in reverse, so the first one, the token, is in rgvarg[2], x
        // is in rgvarg[1] and y in rgvarg[0].
        const LONG token = dp->rgvarg[2].lVal;
        auto *cell = static_cast<struct_YORL_Bitmap *>(YxComPointerLookup(yxcom::kTokenBitmap, token));
        // The width is read now because the token names the cell only while the call runs. A token
        // that can't be resolved is recorded as width -1, which the test's check for 16 would
        // catch.
        cells.push_back({token, cell ? cell->nWidth : -1, dp->rgvarg[1].lVal, dp->rgvarg[0].lVal});
        result->vt = VT_I4;
        result->lVal = 1;
        return S_OK;
    }
    struct Cell {
        LONG token, width, x, y;
    };
    std::vector<Cell> cells;
    // The inner Raster's own IUnknown, obtained at creation. Its Release ends the Raster, while
    // interfaces obtained through the outer object count on the outer.
    IUnknown *inner = nullptr;
    ULONG refs = 1;
};

// Runs Picturize on a plain Raster and then on an aggregated one, whose outer object offers the
// view's callback.
TEST_F(ProcessTest, PicturizeCellsReachTheView) {
    const std::string tiles = P("tiles");
    ASSERT_TRUE(Shell("mkdir -p '" + tiles + "' && for c in red green blue yellow; do convert -size 16x16 xc:$c BMP3:'" +
                      tiles + "'/$c.bmp; done"));
    // Widens the path byte by byte, which is correct only for plain ASCII. The folder's name is
    // made of such characters.
    BSTR folder = SysAllocString(std::u16string(tiles.begin(), tiles.end()).c_str());
    SHORT r = -1;
    // a plain Raster: no cell calls
    Make(raster, 64, 48, 24);
    proc->Picturize(raster, folder, PICTURIZE_LOADALL, 16, 16, &r);
    EXPECT_EQ(r, 0);

    ViewOuter outer;
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(u"YorlRaster.YorlRaster", &clsid), S_OK);
    // COM allows an outer object at creation only when IUnknown is asked for, so IYorlRaster is
    // queried in a second step through the outer object.
    ASSERT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&outer.inner)),
              S_OK);
    IYorlRaster *viewed = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&viewed)), S_OK);
    viewed->put_ScaleMode(SCALEMODE_PIXEL);
    Make(viewed, 64, 48, 24);
    proc->Picturize(viewed, folder, PICTURIZE_LOADALL, 16, 16, &r);
    EXPECT_EQ(r, 0);
    // 64 / 16 = 4 columns by 48 / 16 = 3 rows make 12 cells, one call for each.
    EXPECT_EQ(outer.cells.size(), 12u);
    for (const auto &c : outer.cells) {
        EXPECT_EQ(c.width, 16);
        EXPECT_EQ(c.x % 16, 0);
        EXPECT_EQ(c.y % 16, 0);
        // the token named the cell only during the call
        EXPECT_EQ(YxComPointerLookup(yxcom::kTokenBitmap, c.token), nullptr);
    }
    // The interface goes first and the inner object last. `outer` is declared before both and is
    // still alive while they are released, which it must be because the Raster refers back to it.
    viewed->Release();
    outer.inner->Release();
    SysFreeString(folder);
}

} // namespace
