// The TWAIN object from a client that registered the raster and TWAIN
// servers in a scratch registry, scanning through the stand-in source
// manager: "SANE test" pages against scanimage of libsane's test device, the
// page, file and format events and their stops, the properties and their
// refusals, the source list, and what a failing source or Raster leaves.
#include "yxcomraster.h" // the generated headers before the library headers, whose macros share their enumerators
#include "yxcomtwain.h"

#include <yx/yxcomraster.h>
#include <yx/yxkernel.h>

#include <gtest/gtest.h>
#include <yxcom_testkit.h>
#include <yxplat_testing.h>

#include "pnm_oracle.h"
#include "scan_pnm.h"
#include "tests/raster_pixels.h"
#include "twain_script.h"
#include "twain_standin.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using pnm_oracle::ScratchDir;
using raster_pixels::BitmapOf;
using scan_pnm::ParsePnm;

// Turns a library status into the number that methods write to pRet. Status 1 is success and gives
// 0, anything else is subtracted from 20000, so -13 gives 20013 and -80 gives 20080. The result
// fits a SHORT down to status -12767.
constexpr SHORT Code(int status) { return static_cast<SHORT>(status == 1 ? 0 : 20000 - status); }
// The HRESULT for the same failure when method errors are on: the failure bit and facility 10
// above, the code of Code() in the low 16 bits. Status -13 is 20013, or 0x4E2D, and gives
// 0x800A4E2D. There is no case for the success status 1, so pass failures only.
constexpr HRESULT Raised(int status) { return static_cast<HRESULT>(0x800A0000u | static_cast<uint16_t>(20000 - status)); }

// Owns one BSTR. Getters are handed &b.s and overwrite the pointer without freeing what it held,
// so each read takes a fresh Bstr. Copying is deleted because two owners would free the same
// string.
struct Bstr {
    BSTR s = nullptr;
    Bstr() = default;
    explicit Bstr(const char16_t *t) : s(SysAllocString(t)) {}
    ~Bstr() { SysFreeString(s); }
    Bstr(const Bstr &) = delete;
    Bstr &operator=(const Bstr &) = delete;
    // Takes the length from the BSTR and not from a terminator, so embedded zeros survive. A null
    // BSTR also reads as empty, so a check on Text() can't tell the two apart.
    std::u16string Text() const { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }
};

// Runs scanimage on libsane's test device and returns what it prints. The picture is set here; the
// caller's args must bring the mode, depth, resolution and output format, matching what UseSane
// put on the object.
std::string Scan(const std::string &args) {
    return pnm_oracle::Capture(scan_pnm::ScanImageCommand("-d test --test-picture 'Color pattern' " + args));
}

class TwainObject : public YxComKit {
protected:
    // Static because gtest builds a new fixture object for each test, while the scratch manager is
    // made once before the first test and deleted after the last.
    static twain_standin::ScratchManager *s_manager;
    static void SetUpTestSuite() { s_manager = new twain_standin::ScratchManager; }
    static void TearDownTestSuite() {
        delete s_manager;
        s_manager = nullptr;
    }
    void SetUp() override {
        YxComKit::SetUp();
        // The script, the SANE option, the installed sources and the select answer live outside
        // the fixture object, so a test's changes would carry into the next one without these four
        // calls.
        YxTwainScriptReset();
        YxTwainSaneOption(nullptr, nullptr);
        // The value works as a mask: 3 lists both "Test Source" and "SANE test", 2 leaves "SANE
        // test" alone, as SourceListIsRefilled shows.
        YxTwainSetInstalled(3);
        YxTwainSetSelectAnswer("Test Source");
        ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
        ASSERT_EQ(RegisterServer(YX_COMTWAIN_SO), S_OK);
        // Counted after registration and before the objects are made, so that TearDown's
        // comparison covers what the objects and the test itself allocate.
        YxTestLiveCounts(&before);
        ASSERT_EQ(Create(u"YorlRasterTwain.YorlRasterTwain", IID_IYorlRasterTwain, reinterpret_cast<void **>(&tw)),
                  S_OK);
        ASSERT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&raster)), S_OK);
    }
    // The order matters. The sink lets go of its connection and recorded events first, then the
    // session is closed while tw is still alive, so a cached source is closed too, and only then
    // are the objects released and the blocks counted. The null checks are needed because gtest
    // runs TearDown even after an ASSERT in SetUp has failed.
    void TearDown() override {
        sink.Disconnect();
        sink.Clear();
        SHORT ret = 0;
        if (tw) tw->TwainCloseSession(0, &ret);
        if (raster) raster->Release();
        if (tw) tw->Release();
        YxLiveCounts after;
        YxTestLiveCounts(&after);
        EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks) << "global memory left";
        // Drops the thread's error object, which a raised method error may have left, before the
        // kit's own teardown.
        SetErrorInfo(0, nullptr);
        YxComKit::TearDown();
    }
    // "SANE test" with the mode, depth and resolution, no user interface.
    void UseSane(TwainPixelTypeConstants type, SHORT bits, SHORT res) {
        Bstr name(u"SANE test");
        // Only these five properties are set. The page limit, feeder and event switches keep their
        // values from earlier in the test, and a test that wants other flags must put them after
        // this call, since it ends by putting 0.
        tw->put_TwainSourceName(name.s);
        tw->put_TwainPixelType(type);
        tw->put_TwainBits(bits);
        tw->put_TwainRes(res);
        tw->put_TwainFlags(static_cast<TwainFlagsConstants>(0));
    }
    SHORT ListCount() {
        // Starts at -1 so that a getter that writes nothing is not taken for an empty list.
        SHORT n = -1;
        raster->get_BitmapListCount(&n);
        return n;
    }
    // The Raster's current page against scanimage's.
    void ExpectPage(const std::string &pnm, const std::string &what) {
        struct_YORL_Bitmap *bm = BitmapOf(raster);
        // An ASSERT in a helper returns from the helper only; the calling test goes on with its
        // next line.
        ASSERT_NE(bm, nullptr) << what;
        twain_standin::ExpectSame(*bm, ParsePnm(pnm), what);
    }

    IYorlRasterTwain *tw = nullptr;
    IYorlRaster *raster = nullptr;
    YxComRecordingSink sink;
    YxLiveCounts before{};
};
twain_standin::ScratchManager *TwainObject::s_manager = nullptr;

// Reads the object before anything is put. The numeric defaults lie outside the ordinary settings:
// 2000 is beyond the -1000 to 1000 range of intensity and contrast, and 2 is neither on nor off
// for the feeder switches. A client can therefore tell an untouched property from a chosen one.
TEST_F(TwainObject, AnswersItsInterfacesWithTheLibraryDefaults) {
    IUnknown *p = nullptr;
    for (const IID *iid : {&IID_IDispatch, &IID_IConnectionPointContainer, &IID_ISupportErrorInfo}) {
        EXPECT_EQ(tw->QueryInterface(*iid, reinterpret_cast<void **>(&p)), S_OK);
        if (p) p->Release();
    }
    // A client can't learn the event interface through IProvideClassInfo; it has to connect by the
    // DIID, as the sinks below do.
    EXPECT_EQ(tw->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void **>(&p)), E_NOINTERFACE);
    ISupportErrorInfo *sei = nullptr;
    ASSERT_EQ(tw->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void **>(&sei)), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IYorlRasterTwain), S_OK);
    // S_FALSE tells a client that error info may only be trusted for failures of
    // IYorlRasterTwain's own methods.
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    sei->Release();
    const std::string reg = RegistryText();
    EXPECT_NE(reg.find("@=\"YorlRasterTwain.YorlRasterTwain.121\""), std::string::npos) << "CurVer";
    EXPECT_NE(reg.find("\"ThreadingModel\"=\"Both\""), std::string::npos);

    struct Short {
        const char *what;
        HRESULT (IYorlRasterTwain::*get)(SHORT *);
        SHORT want;
    };
    const Short shorts[] = {
        {"TwainIntensity", &IYorlRasterTwain::get_TwainIntensity, 2000},
        {"TwainContrast", &IYorlRasterTwain::get_TwainContrast, 2000},
        {"EnableTwainFeeder", &IYorlRasterTwain::get_EnableTwainFeeder, 2},
        {"EnableTwainAutoFeed", &IYorlRasterTwain::get_EnableTwainAutoFeed, 2},
        {"EnableTwainDuplex", &IYorlRasterTwain::get_EnableTwainDuplex, 2000},
        {"TwainRes", &IYorlRasterTwain::get_TwainRes, -1},
        {"TwainBits", &IYorlRasterTwain::get_TwainBits, -1},
        {"TwainSourceCount", &IYorlRasterTwain::get_TwainSourceCount, 0},
    };
    for (const Short &s : shorts) {
        // No row expects 12345, so a getter that answers S_OK without writing fails the next
        // check.
        SHORT v = 12345;
        EXPECT_EQ((tw->*s.get)(&v), S_OK) << s.what;
        EXPECT_EQ(v, s.want) << s.what;
    }
    TwainFlagsConstants flags{};
    tw->get_TwainFlags(&flags);
    EXPECT_EQ(flags, 3);
    TwainFileFormatStatusConstants fs{};
    tw->get_TwainFileFormatStatus(&fs);
    EXPECT_EQ(fs, TWAIN_FORMAT_SET);
    TwainPixelTypeConstants pt{};
    tw->get_TwainPixelType(&pt);
    EXPECT_EQ(pt, TWAIN_PIX_DEFAULT);
    TwainDuplexConstants dx{};
    tw->get_TwainDuplex(&dx);
    EXPECT_EQ(dx, TWAIN_DEFAULT);
    LONG l = 0;
    tw->get_TwainMaxPages(&l);
    EXPECT_EQ(l, -1);
    tw->get_TwainFrameWidth(&l);
    EXPECT_EQ(l, -1);
    VARIANT_BOOL b = 0;
    tw->get_EnableMethodErrors(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    for (auto get : {&IYorlRasterTwain::get_EnableTwainEvent, &IYorlRasterTwain::get_EnableTwainFileEvent,
                     &IYorlRasterTwain::get_EnableTwainFileFormatEvent}) {
        // Starts nonzero, so the check below also proves that the getter wrote its answer.
        b = 1;
        (tw->*get)(&b);
        EXPECT_EQ(b, VARIANT_FALSE);
    }
    Bstr name;
    tw->get_TwainAppName(&name.s);
    EXPECT_EQ(name.Text(), u"");
}

// Runs a table of puts, each followed by a get. The rows build on each other: a refused value must
// leave the last accepted one, so "contrast 2001" expects the 1000 of the row before it.
// Reordering or inserting rows changes the expected reads.
TEST_F(TwainObject, PropertyChecksAndMappings) {
    struct Case {
        const char *what;
        HRESULT (IYorlRasterTwain::*put)(SHORT);
        HRESULT (IYorlRasterTwain::*get)(SHORT *);
        SHORT value;
        bool accepted;
        SHORT reads; // what get answers afterwards
    };
    const auto I = &IYorlRasterTwain::put_TwainIntensity;
    const auto Ig = &IYorlRasterTwain::get_TwainIntensity;
    const auto C = &IYorlRasterTwain::put_TwainContrast;
    const auto Cg = &IYorlRasterTwain::get_TwainContrast;
    const auto F = &IYorlRasterTwain::put_EnableTwainFeeder;
    const auto Fg = &IYorlRasterTwain::get_EnableTwainFeeder;
    const auto A = &IYorlRasterTwain::put_EnableTwainAutoFeed;
    const auto Ag = &IYorlRasterTwain::get_EnableTwainAutoFeed;
    const auto D = &IYorlRasterTwain::put_EnableTwainDuplex;
    const auto Dg = &IYorlRasterTwain::get_EnableTwainDuplex;
    const Case cases[] = {
        {"intensity 1001", I, Ig, 1001, false, 2000},
        {"intensity -1001", I, Ig, -1001, false, 2000},
        {"intensity -1000", I, Ig, -1000, true, -1000},
        {"intensity 2000", I, Ig, 2000, true, 2000},
        {"intensity 1999", I, Ig, 1999, false, 2000},
        {"contrast 1000", C, Cg, 1000, true, 1000},
        {"contrast 2001", C, Cg, 2001, false, 1000},
        {"feeder -1 is stored as 1", F, Fg, -1, true, -1},
        {"feeder 1", F, Fg, 1, true, -1},
        {"feeder 0", F, Fg, 0, true, 0},
        {"feeder 3", F, Fg, 3, false, 0},
        {"feeder 2000", F, Fg, 2000, false, 0},
        {"auto feed -1", A, Ag, -1, true, -1},
        {"auto feed 2", A, Ag, 2, true, 2},
        {"auto feed -2", A, Ag, -2, false, 2},
        {"duplex 2000", D, Dg, 2000, true, 2000},
        {"duplex -1", D, Dg, -1, true, -1},
        {"duplex 2", D, Dg, 2, false, -1},
        {"duplex 0", D, Dg, 0, true, 0},
    };
    // The second pass proves that switching method errors off hides only the HRESULT: a bad value
    // is still refused. The loop ends with errors off, and the rest of the test runs that way.
    for (VARIANT_BOOL errors : {VARIANT_TRUE, VARIANT_FALSE}) {
        tw->put_EnableMethodErrors(errors);
        // Back to the defaults, because the first row expects its refused 1001 to read back as
        // 2000.
        tw->put_TwainIntensity(2000);
        tw->put_TwainContrast(2000);
        tw->put_EnableTwainFeeder(2);
        tw->put_EnableTwainAutoFeed(2);
        tw->put_EnableTwainDuplex(2000);
        for (const Case &c : cases) {
            const HRESULT hr = (tw->*c.put)(c.value);
            // The condition groups as (accepted or errors off), so only a refused value with
            // errors on expects the raised -13, which is 0x800A4E2D.
            EXPECT_EQ(hr, c.accepted || !errors ? S_OK : Raised(-13)) << c.what;
            SHORT v = 0;
            (tw->*c.get)(&v);
            EXPECT_EQ(v, c.reads) << c.what << (errors ? "" : " (quiet)");
        }
    }
    // the feeder's stored 1 reaches the record: the library negotiates it
    tw->put_EnableTwainFeeder(-1);

    // texts keep 33 characters; a null text changes nothing
    const std::u16string forty = u"0123456789abcdefghijABCDEFGHIJklmnopqrst";
    for (auto put : {&IYorlRasterTwain::put_TwainAppName, &IYorlRasterTwain::put_TwainAppAuthor,
                     &IYorlRasterTwain::put_TwainAppFamily, &IYorlRasterTwain::put_TwainSourceName}) {
        Bstr b(forty.c_str());
        EXPECT_EQ((tw->*put)(b.s), S_OK);
        EXPECT_EQ((tw->*put)(nullptr), S_OK);
    }
    for (auto get : {&IYorlRasterTwain::get_TwainAppName, &IYorlRasterTwain::get_TwainAppAuthor,
                     &IYorlRasterTwain::get_TwainAppFamily, &IYorlRasterTwain::get_TwainSourceName}) {
        Bstr b;
        EXPECT_EQ((tw->*get)(&b.s), S_OK);
        // Of the 40 characters the first 33 remain, ending in "klm". Reading the text here also
        // shows that the null put after it left it alone.
        EXPECT_EQ(b.Text(), forty.substr(0, 33));
    }
    Bstr shorter(u"Yorl");
    tw->put_TwainAppName(shorter.s);
    Bstr got;
    tw->get_TwainAppName(&got.s);
    EXPECT_EQ(got.Text(), u"Yorl") << "the old text's tail is gone";
}

// A second enumeration replaces the list and does not append: two names first, then one after a
// source is taken away.
TEST_F(TwainObject, SourceListIsRefilled) {
    SHORT ret = -1;
    ASSERT_EQ(tw->TwainEnumSources(0, &ret), S_OK);
    EXPECT_EQ(ret, 0);
    SHORT n = 0;
    tw->get_TwainSourceCount(&n);
    ASSERT_EQ(n, 2);
    std::vector<std::u16string> names;
    for (SHORT i = 0; i < n; ++i) {
        Bstr b;
        EXPECT_EQ(tw->get_TwainSourceList(i, &b.s), S_OK);
        names.push_back(b.Text());
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Test Source", u"SANE test"}));
    for (SHORT bad : {SHORT(2), SHORT(5), SHORT(-1)}) {
        // A marker that is neither read through nor freed, hence a plain BSTR and not a Bstr. An
        // index outside 0 to n-1 answers S_OK and writes nothing, so a caller must initialise its
        // variable to notice.
        BSTR untouched = reinterpret_cast<BSTR>(0x1);
        EXPECT_EQ(tw->get_TwainSourceList(bad, &untouched), S_OK) << bad;
        EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x1)) << bad;
    }
    YxTwainSetInstalled(2);
    ASSERT_EQ(tw->TwainEnumSources(0, &ret), S_OK);
    tw->get_TwainSourceCount(&n);
    ASSERT_EQ(n, 1);
    Bstr only;
    tw->get_TwainSourceList(0, &only.s);
    EXPECT_EQ(only.Text(), u"SANE test");
    VARIANT_BOOL avail = VARIANT_FALSE;
    EXPECT_EQ(tw->IsTwainAvailable(0, &avail), S_OK);
    EXPECT_EQ(avail, VARIANT_TRUE);
}

// Without a source manager: not available, and the members say so.
TEST_F(TwainObject, NoManagerInTheWindowsFolder) {
    ScratchDir empty;
    // Copied into a string because the pointer from getenv may not survive the setenv below. The
    // variable has to be set at this point, since a std::string can't be built from null.
    const std::string was = std::getenv("YX_WINDOWS_DIR");
    setenv("YX_WINDOWS_DIR", empty.path.c_str(), 1);
    VARIANT_BOOL avail = VARIANT_TRUE;
    EXPECT_EQ(tw->IsTwainAvailable(0, &avail), S_OK);
    EXPECT_EQ(avail, VARIANT_FALSE);
    // With errors off the failures come back as S_OK with the code in ret, here 20079 for -79.
    tw->put_EnableMethodErrors(VARIANT_FALSE);
    SHORT ret = 0;
    EXPECT_EQ(tw->TwainEnumSources(0, &ret), S_OK);
    EXPECT_EQ(ret, Code(-79));
    SHORT n = -1;
    tw->get_TwainSourceCount(&n);
    // A failed enumeration leaves a count of 0, not the -1 the variable started with.
    EXPECT_EQ(n, 0);
    UseSane(TWAIN_PIX_GRAY, 8, 20);
    EXPECT_EQ(tw->TwainAcquire(raster, 0, &ret), S_OK);
    EXPECT_EQ(ret, Code(-79));
    // The same object finds the manager from here on, so the earlier failure is not remembered.
    // The environment belongs to the whole process: an ASSERT failing above would return before
    // this line and leave later tests with the empty folder.
    setenv("YX_WINDOWS_DIR", was.c_str(), 1);
    // a forged window handle is no window: the scan runs without a parent
    EXPECT_EQ(tw->TwainAcquire(raster, 0x7654321, &ret), S_OK);
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(ListCount(), 1);
}

TEST_F(TwainObject, SelectCopiesTheChosenSourceName) {
    YxTwainSetSelectAnswer("SANE test");
    SHORT ret = -1;
    ASSERT_EQ(tw->TwainSelect(0, &ret), S_OK);
    EXPECT_EQ(ret, 0);
    Bstr name;
    tw->get_TwainSourceName(&name.s);
    EXPECT_EQ(name.Text(), u"SANE test");
    // cancelled: the name stays
    YxTwainSetSelectAnswer(nullptr);
    tw->put_EnableMethodErrors(VARIANT_FALSE);
    ASSERT_EQ(tw->TwainSelect(0, &ret), S_OK);
    EXPECT_EQ(ret, Code(-90));
    Bstr still;
    tw->get_TwainSourceName(&still.s);
    EXPECT_EQ(still.Text(), u"SANE test");
}

// Realize fills the record's defaults with what the source uses; with the
// cache flag the source stays open until the session is closed.
TEST_F(TwainObject, RealizeNegotiatesAndCachesTheSource) {
    for (bool cache : {false, true}) {
        YxTwainScriptReset();
        UseSane(TWAIN_PIX_DEFAULT, -1, -1);
        // Must follow UseSane, which puts the flags to 0.
        tw->put_TwainFlags(static_cast<TwainFlagsConstants>(cache ? TWAIN_CACHE_SOURCE : 0));
        SHORT ret = -1;
        ASSERT_EQ(tw->TwainRealize(0, &ret), S_OK);
        EXPECT_EQ(ret, 0);
        SHORT res = 0, bits = 0;
        TwainPixelTypeConstants type{};
        tw->get_TwainRes(&res);
        tw->get_TwainBits(&bits);
        tw->get_TwainPixelType(&type);
        EXPECT_GT(res, 0) << cache;
        EXPECT_GT(bits, 0) << cache;
        EXPECT_GE(type, TWAIN_PIX_HALF) << cache;
        // A reference to the live log, so the close count read after TwainCloseSession is the new
        // one. With the cache flag it goes from 0 to 1 there; without it the source was already
        // closed by TwainRealize and the count stays 1.
        const YxTwainLog &log = *YxTwainLogGet();
        EXPECT_EQ(log.nOpenDS, 1) << cache;
        EXPECT_EQ(log.nCloseDS, cache ? 0 : 1) << cache;
        ASSERT_EQ(tw->TwainCloseSession(0, &ret), S_OK);
        EXPECT_EQ(log.nCloseDS, 1) << cache;
    }
}

// Scans the same picture through the object and through scanimage, in black and white, gray and
// color, and compares the pages. The sink sits on the Raster here, not on tw, because the events
// checked are those the Raster fires to its views.
TEST_F(TwainObject, PagesEqualScanimage) {
    struct Mode {
        TwainPixelTypeConstants type;
        SHORT bits;
        const char *args;
    };
    const Mode modes[] = {
        {TWAIN_PIX_HALF, 1, "--mode Gray --depth 1"},
        {TWAIN_PIX_GRAY, 8, "--mode Gray --depth 8"},
        {TWAIN_PIX_RGB, 8, "--mode Color --depth 8"},
    };
    ASSERT_EQ(sink.Connect(raster, DIID__YorlRasterEvents), S_OK);
    for (const Mode &m : modes) {
        UseSane(m.type, m.bits, 50);
        // Cleared for each mode, so that the last event looked at below belongs to this
        // acquisition.
        sink.Clear();
        SHORT ret = -1;
        ASSERT_EQ(tw->TwainAcquire(raster, 0, &ret), S_OK) << m.args;
        EXPECT_EQ(ret, 0) << m.args;
        // Stays at 1 for each mode: an acquisition replaces the Raster's list and does not add to
        // it.
        EXPECT_EQ(ListCount(), 1) << m.args;
        ExpectPage(Scan(std::string(m.args) + " --resolution 50 --format=pnm"), m.args);
        // the Raster's views hear of a new size and palette
        ASSERT_FALSE(sink.Events().empty());
        const auto &last = sink.Events().back();
        EXPECT_EQ(last.id, 1);
        ASSERT_EQ(last.args.size(), 3u);
        EXPECT_EQ(last.args[0].lVal, 7) << m.args;
    }
    // the record is read back with the update flags: the resolution the source used
    tw->put_TwainRes(-1);
    tw->put_TwainFlags(TWAIN_UPDATE_ALL);
    SHORT ret = -1;
    ASSERT_EQ(tw->TwainAcquire(raster, 0, &ret), S_OK);
    SHORT res = 0;
    tw->get_TwainRes(&res);
    ASSERT_NE(BitmapOf(raster), nullptr);
    EXPECT_EQ(res, BitmapOf(raster)->nXResolution);
    EXPECT_GT(res, 0);
}

// Scans two feeder pages with the page event on. The handler runs inside TwainAcquire, so what it
// sees and changes happens in mid-scan: it counts the list, tries a second acquisition, and in the
// second case stops the scan.
TEST_F(TwainObject, FeederPagesFireEventsAndStop) {
    ScratchDir out;
    // Changes directory first because the batch pattern is a relative name; scanimage then writes
    // p1.pnm and p2.pnm there.
    pnm_oracle::Run("cd '" + out.path + "' && " +
                    scan_pnm::ScanImageCommand("-d test --test-picture 'Color pattern' --mode Gray --depth 8 "
                                               "--resolution 20 --source 'Automatic Document Feeder' --format=pnm "
                                               "--batch=p%d.pnm --batch-count=2 2>/dev/null"));
    const std::string second = raster_pixels::ReadFile(out.File("p2.pnm"));
    ASSERT_FALSE(second.empty());
    ASSERT_EQ(sink.Connect(tw, DIID__YorlRasterTwainEvents), S_OK);
    struct Case {
        const char *what;
        bool stopInFirst;
        size_t events;
    };
    for (const Case c : {Case{"two pages", false, 2}, Case{"stopped in the first event", true, 1}}) {
        UseSane(TWAIN_PIX_GRAY, 8, 20);
        tw->put_TwainMaxPages(2);
        tw->put_EnableTwainFeeder(-1);
        tw->put_EnableTwainEvent(VARIANT_TRUE);
        sink.Clear();
        std::vector<SHORT> counts;
        SHORT nested = 0;
        sink.onEvent = [&](DISPID id) {
            if (id != 1) return;
            // The count is 1 at both events because each page takes the place of the one before. A
            // handler that wants to keep a page has to take it during its event.
            counts.push_back(ListCount());
            if (counts.size() == 2) ExpectPage(second, "the second page during its event");
            if (counts.size() == 1) {
                // one operation at a time
                SHORT r = 0;
                // Errors go off for the nested call only, so the refusal arrives as a code: -16,
                // or 20016. The outer scan carries on undisturbed.
                tw->put_EnableMethodErrors(VARIANT_FALSE);
                tw->TwainAcquire(raster, 0, &r);
                tw->put_EnableMethodErrors(VARIANT_TRUE);
                nested = r;
                // Turning the event property off inside the handler is how a client stops the
                // scan. The limit of 2 pages is then not reached, and the acquisition still ends
                // with 0.
                if (c.stopInFirst) tw->put_EnableTwainEvent(VARIANT_FALSE);
            }
        };
        SHORT ret = -1;
        ASSERT_EQ(tw->TwainAcquire(raster, 0, &ret), S_OK) << c.what;
        // The handler refers to this iteration's locals, so it must be gone before they are.
        sink.onEvent = nullptr;
        EXPECT_EQ(ret, 0) << c.what;
        // Parentheses, not braces: c.events copies of the value 1. Two pages expect the ids {1,
        // 1}, a stopped scan {1}. The line below builds the expected list counts the same way.
        EXPECT_EQ(sink.Ids(), std::vector<DISPID>(c.events, 1)) << c.what;
        EXPECT_EQ(counts, std::vector<SHORT>(c.events, 1)) << c.what << ": one page at a time";
        EXPECT_EQ(nested, Code(-16)) << c.what;
        EXPECT_EQ(ListCount(), 1) << c.what;
    }
}

TEST_F(TwainObject, FailuresLeaveTheRasterEmpty) {
    SHORT s = 0;
    // Gives the Raster a bitmap, so that the count of 0 after the failure proves the acquisition
    // emptied it.
    ASSERT_EQ(raster->CreateBitmap(8.0f, 8.0f, 24, &s), S_OK);
    ASSERT_EQ(ListCount(), 1);
    // Makes the test device report a paper jam when it is read. The object passes this on as -80:
    // 20080 in ret and, with errors on, the raised HRESULT as well.
    YxTwainSaneOption("read-return-value", "SANE_STATUS_JAMMED");
    UseSane(TWAIN_PIX_GRAY, 8, 20);
    SHORT ret = -1;
    EXPECT_EQ(tw->TwainAcquire(raster, 0, &ret), Raised(-80));
    EXPECT_EQ(ret, Code(-80));
    EXPECT_EQ(ListCount(), 0) << "a source error leaves an empty list";
    YxTwainSaneOption(nullptr, nullptr);

    // no Raster, or an object that is none
    tw->put_EnableMethodErrors(VARIANT_FALSE);
    ret = 77;
    EXPECT_EQ(tw->TwainAcquire(nullptr, 0, &ret), S_OK);
    EXPECT_EQ(ret, 77) << "no pRet without a Raster";
    // Passing an object that is not a Raster fails with E_NOINTERFACE even with method errors off,
    // so a client in quiet mode still has to look at the HRESULT.
    EXPECT_EQ(tw->TwainAcquire(tw, 0, &ret), E_NOINTERFACE);
    tw->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(tw->TwainAcquire(nullptr, 0, &ret), Raised(-13));

    // a bad record value ends before the scan, the Raster emptied all the same
    ASSERT_EQ(raster->CreateBitmap(8.0f, 8.0f, 24, &s), S_OK);
    // The temporary string is freed at the end of this statement, so the name used by the
    // acquisition is the object's own copy.
    tw->put_TwainSourceName(Bstr(u"No Such Source").s);
    tw->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(tw->TwainAcquire(raster, 0, &ret), S_OK);
    EXPECT_NE(ret, 0);
    EXPECT_EQ(ListCount(), 0);
}

// A Raster that refuses the page (its context lent out) stops the scan:
// -13, no event, the Raster as it was, no reference left.
TEST_F(TwainObject, RefusedDeliveryStopsTheScan) {
    ASSERT_EQ(sink.Connect(tw, DIID__YorlRasterTwainEvents), S_OK);
    tw->put_EnableMethodErrors(VARIANT_FALSE);
    SHORT s = 0;
    ASSERT_EQ(raster->CreateBitmap(8.0f, 8.0f, 24, &s), S_OK);
    LONG dc = 0;
    // While the context is lent out the Raster refuses changes to its list. ReleaseBitmapDC below
    // ends that, and must come before the Raster is used normally again.
    ASSERT_EQ(raster->GetBitmapDC(&dc), S_OK);
    ASSERT_NE(dc, 0);
    // with its method errors the Raster's list put fails; without, its insert answers a code
    for (VARIANT_BOOL rasterErrors : {VARIANT_TRUE, VARIANT_FALSE})
        for (VARIANT_BOOL events : {VARIANT_FALSE, VARIANT_TRUE}) {
            raster->put_EnableMethodErrors(rasterErrors);
            UseSane(TWAIN_PIX_GRAY, 8, 20);
            tw->put_TwainMaxPages(2);
            tw->put_EnableTwainFeeder(1);
            tw->put_EnableTwainEvent(events);
            sink.Clear();
            SHORT ret = -1;
            EXPECT_EQ(tw->TwainAcquire(raster, 0, &ret), S_OK);
            EXPECT_EQ(ret, Code(-13)) << "errors " << rasterErrors << " events " << events;
            EXPECT_TRUE(sink.Events().empty()) << "errors " << rasterErrors << " events " << events;
            // The count is still 1, unlike after the source error in FailuresLeaveTheRasterEmpty,
            // where the list ends up empty.
            EXPECT_EQ(ListCount(), 1);
        }
    raster->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(raster->ReleaseBitmapDC(&s), S_OK);
    struct_YORL_Bitmap *bm = BitmapOf(raster);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->nWidth, 8) << "the Raster's own bitmap stays";
    // the object keeps no reference: the Raster goes with the test's
    raster->AddRef();
    // The AddRef makes two references, the test's and this one, so Release answers 1. A reference
    // kept by tw after the refused scans would show here as 2 or more.
    EXPECT_EQ(raster->Release(), 1u);
}

TEST_F(TwainObject, FilesAndFormatEvents) {
    ScratchDir out;
    pnm_oracle::Run(scan_pnm::ScanImageCommand("-d test --test-picture 'Color pattern' --mode Color --depth 8 "
                                               "--resolution 30 --format=tiff") +
                    " > '" + out.File("want.tif") + "'");
    ASSERT_EQ(sink.Connect(tw, DIID__YorlRasterTwainEvents), S_OK);
    UseSane(TWAIN_PIX_RGB, 8, 30);
    tw->put_EnableTwainFileFormatEvent(VARIANT_TRUE);
    // Copies the path character by character into 16 bits, which is right for ASCII paths only.
    // The library adds a three-digit page number, so "/scan" becomes "/scan001", with no
    // extension.
    Bstr base((std::u16string(out.path.begin(), out.path.end()) + u"/scan").c_str());

    // the handler's abort ends before the scan, with success
    tw->put_TwainFileFormatStatus(TWAIN_FORMAT_ABORT);
    SHORT ret = -1;
    ASSERT_EQ(tw->TwainAcquireFile(0, base.s, TWFF_DEFAULT, &ret), S_OK);
    EXPECT_EQ(ret, 0);
    ASSERT_EQ(sink.Events().size(), 1u);
    EXPECT_EQ(sink.Events()[0].id, 3);
    ASSERT_EQ(sink.Events()[0].args.size(), 2u);
    EXPECT_EQ(sink.Events()[0].args[0].lVal, TWFF_TIFF);
    // The source offers a single format, so the first event is also the last. An abort still gives
    // 0 in ret; only the absent file shows that nothing was scanned.
    EXPECT_EQ(sink.Events()[0].args[1].boolVal, VARIANT_TRUE) << "the last format";
    EXPECT_NE(access(out.File("scan001").c_str(), F_OK), 0) << "nothing scanned";

    // set: the page is written, its name an event; the handler stops the loop
    tw->put_TwainFileFormatStatus(TWAIN_FORMAT_SET);
    tw->put_EnableTwainFileEvent(VARIANT_TRUE);
    sink.Clear();
    sink.onEvent = [&](DISPID id) {
        // As with the page event, switching the property off in the handler ends the loop, here
        // after the first file.
        if (id == 2) tw->put_EnableTwainFileEvent(VARIANT_FALSE);
    };
    ASSERT_EQ(tw->TwainAcquireFile(0, base.s, TWFF_DEFAULT, &ret), S_OK);
    sink.onEvent = nullptr;
    EXPECT_EQ(ret, 0);
    ASSERT_EQ(sink.Ids(), (std::vector<DISPID>{3, 2}));
    ASSERT_EQ(sink.Events()[1].args.size(), 1u);
    // Belongs to the recorded event; it must not be freed here and is good only until the sink is
    // cleared.
    const BSTR file = sink.Events()[1].args[0].bstrVal;
    EXPECT_EQ(std::u16string(file, SysStringLen(file)),
              std::u16string(out.path.begin(), out.path.end()) + u"/scan001");
    // With -t tiffcmp passes over differences in the directory tags, so the image data decides.
    EXPECT_TRUE(pnm_oracle::Run("tiffcmp -t '" + out.File("want.tif") + "' '" + out.File("scan001") + "'"));
}

// The scripted source offers three formats: each one an event, the last
// with bEnd; the handler's answer, read at each event, picks the second.
TEST_F(TwainObject, FormatEventsListTheOfferedFormats) {
    YxTwainScript &script = *YxTwainScriptGet();
    // Takes the next free slot of the script and counts it in the same step; the fields can be
    // filled afterwards because the source is not opened until TwainAcquireFile.
    YxTwainCapScript &formats = script.aCaps[script.nCaps++];
    formats.uCap = ICAP_IMAGEFILEFORMAT;
    formats.uConType = TWON_ENUMERATION;
    formats.uItemType = TWTY_UINT16;
    formats.uCount = 3;
    formats.aItems[0] = TWFF_TIFF;
    formats.aItems[1] = TWFF_BMP;
    formats.aItems[2] = TWFF_PNG;
    script.nPages = 1;
    Bstr source(u"Test Source");
    // The script drives "Test Source", not the SANE one, so UseSane is not called and the flags
    // are put by hand.
    tw->put_TwainSourceName(source.s);
    tw->put_TwainFlags(static_cast<TwainFlagsConstants>(0));
    tw->put_EnableTwainFileFormatEvent(VARIANT_TRUE);
    ASSERT_EQ(sink.Connect(tw, DIID__YorlRasterTwainEvents), S_OK);
    sink.onEvent = [&](DISPID id) {
        if (id != 3) return;
        // The sink records an event before it calls the handler, so back() is the event being
        // answered.
        const LONG format = sink.Events().back().args[0].lVal;
        // The answers run CONTINUE for TIFF, SET for BMP and CONTINUE for PNG. The later CONTINUE
        // does not undo the choice, and the SET does not cut the list short: all three events
        // arrive.
        tw->put_TwainFileFormatStatus(format == TWFF_BMP ? TWAIN_FORMAT_SET : TWAIN_FORMAT_CONTINUE);
    };
    ScratchDir out;
    Bstr base((std::u16string(out.path.begin(), out.path.end()) + u"/page").c_str());
    SHORT ret = -1;
    ASSERT_EQ(tw->TwainAcquireFile(0, base.s, static_cast<TwainFileFormatConstants>(TWFF_TIFF), &ret), S_OK);
    sink.onEvent = nullptr;
    EXPECT_EQ(ret, 0);
    ASSERT_EQ(sink.Ids(), (std::vector<DISPID>{3, 3, 3})) << "no file events asked for";
    const LONG want[] = {TWFF_TIFF, TWFF_BMP, TWFF_PNG};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.Events()[i].args[0].lVal, want[i]);
        EXPECT_EQ(sink.Events()[i].args[1].boolVal, i == 2 ? VARIANT_TRUE : VARIANT_FALSE);
    }
    const YxTwainLog &log = *YxTwainLogGet();
    ASSERT_EQ(log.nFiles, 1);
    EXPECT_EQ(std::string(log.aFiles[0].FileName), out.File("page001"));
    // The call asked for TIFF, yet the file is transferred as BMP: the handler's choice overrides
    // the format argument.
    EXPECT_EQ(log.aFiles[0].Format, TWFF_BMP);
}

} // namespace
