// The DICOM data-set control in a headless container, over files made by
// pydicom and dcmtk in the test run: the data set's life, the element walks
// against pydicom's, values read and written (read back by dcmdump and
// pydicom), frames against pydicom's pixel arrays, conformance events, the
// dictionaries, the tokens that stand for engine records, and the page.
// the type libraries before the libraries' headers, whose constants are macros
#include "yxcomraster.h"
#include "yxcomdicom.h"

#include <yx/yxcomraster.h>
#include <yx/yxdic.h>

#include "yxcom_testing.h"
#include "yxcom_testkit.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// NewHost hands this ProgID to Create, so the server has to be registered before the first host is
// made; SetUp does that for each test.
const OLECHAR *const kProgId = u"YorlDICOM.YorlDICOMCtrl.121";
// Builds the HRESULT a method raises for a status number. The sum is made in unsigned arithmetic
// because 0x800A0000 does not fit a signed 32-bit value. The number is 20000 plus the size of the
// engine's code: status 0 gives 20000 and 0x800A4E20, code -13 gives 20013 and 0x800A4E2D. The
// same number arrives in pRet.
constexpr HRESULT kRaised(int n) { return static_cast<HRESULT>(0x800A0000u + static_cast<unsigned>(n)); }
// What the run-time members return in a host whose user mode is False. It is no kRaised value, so
// turning EnableMethodErrors off does not turn it into S_OK.
constexpr HRESULT kDesign = static_cast<HRESULT>(0x8000FEBFu);

// Returns the command's standard output. A pipe that can't be opened gives an empty string, just
// like a command that prints nothing, and the exit status is dropped. Callers therefore look for
// expected text in the result, and use std::system where the status itself is what counts.
std::string Shell(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Reads in binary mode, so pixel data and preambles arrive byte for byte. A file that can't be
// opened gives an empty string and no error, which is why the frame tests check the size before
// they compare.
std::string Slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Cuts each 16-bit unit to one char, which is enough for the ASCII texts compared here. The length
// comes from the BSTR, not from a terminator, and a null BSTR reads as empty. The caller still
// owns the BSTR and frees it.
std::string Narrow(BSTR s) { return s ? std::string(s, s + SysStringLen(s)) : std::string(); }

// A BSTR for the span of one call.
struct Text {
    BSTR b;
    // With a null source SysAllocStringLen only reserves room for the characters, so the loop has
    // to fill them all. Used as a temporary in an argument list, the object frees its string at
    // the end of the full expression, after the call has returned.
    explicit Text(const std::string &s) : b(SysAllocStringLen(nullptr, static_cast<UINT>(s.size()))) {
        // The step through unsigned char prevents sign extension: the byte 0xE9 becomes 0x00E9 and
        // not 0xFFE9.
        for (size_t i = 0; i < s.size(); ++i) b[i] = static_cast<OLECHAR>(static_cast<unsigned char>(s[i]));
    }
    ~Text() { SysFreeString(b); }
    operator BSTR() const { return b; }
};

// Strips one trailing mark, so "X (Retired)" and "X" compare equal. The test is "longer than", so
// a string that is nothing but the mark stays as it is, and a mark in the middle of a name is left
// alone.
std::string Unretired(std::string s) {
    const std::string mark = " (Retired)";
    if (s.size() > mark.size() && s.compare(s.size() - mark.size(), mark.size(), mark) == 0) s.resize(s.size() - mark.size());
    return s;
}

std::string g_dir; // the fixtures of the run

// One directory of fixtures serves the whole suite, while each test gets its own host and control.
// Files that tests write land in the same directory under names that other tests can see, so a new
// output name should not collide with a fixture.
class DicomControl : public YxComKit {
protected:
    // mkdtemp replaces the X's in t itself, so t has to be a writable array, and g_dir is set only
    // once the directory exists. The script then fills it; a non-zero exit status fails the
    // suite's set-up, since the tests have nothing to compare with.
    static void SetUpTestSuite() {
        char t[] = "/tmp/yxcomdicomXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        g_dir = t;
        ASSERT_EQ(std::system(("/usr/bin/python3 " YX_FIXTURES_PY " " + g_dir).c_str()), 0);
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + g_dir + "'").c_str()); }

    // The base class goes first, then the registration, then the host: Create looks the control up
    // by its ProgID and would not find an unregistered server.
    void SetUp() override {
        YxComKit::SetUp();
        ASSERT_EQ(RegisterServer(YX_COMDICOM_SO), S_OK);
        host = NewHost(true, &dc);
    }
    // Undoes SetUp in reverse order: the additional controls, the main one, then the base class.
    // Clearing the error object of the thread in between keeps an error raised by one test from
    // being found by the next.
    void TearDown() override {
        for (auto &h : extra) Drop(h.first, h.second);
        extra.clear();
        Drop(host, dc);
        SetErrorInfo(0, nullptr);
        YxComKit::TearDown();
    }
    // Makes a host with a control in it. The caller owns both results and gives them back through
    // Drop, directly or by way of extra. If the creation fails, the test is marked as failed but
    // goes on, and *out stays null.
    YxComTestHost *NewHost(bool userMode, IYorlDICOM **out) {
        auto *h = new YxComTestHost;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BOOL;
        v.boolVal = userMode ? VARIANT_TRUE : VARIANT_FALSE;
        // The user mode is set before Create, so the ambient value is already in place while the
        // control is being created. False gives a control in design mode.
        h->SetAmbient(-709, v);
        EXPECT_EQ(h->Create(kProgId, "dicom control host", 64, 64), S_OK);
        *out = nullptr;
        if (h->Control()) h->Control()->QueryInterface(IID_IYorlDICOM, reinterpret_cast<void **>(out));
        return h;
    }
    // The interface pointer is released before the host that holds the control is deleted. A null
    // pointer is accepted, which covers a host whose creation failed.
    void Drop(YxComTestHost *h, IYorlDICOM *c) {
        if (c) c->Release();
        delete h;
    }
    std::string Fixture(const char *name) const { return g_dir + "/" + name; }
    void Load(const char *name) {
        // The value -5 is one no status uses, so a method that wrote 0 on success would be
        // noticed. Many tests below set r to -5 for the same purpose. A failed ASSERT in this
        // helper marks the test as failed but returns only from the helper; the test body runs on.
        SHORT r = -5;
        ASSERT_EQ(dc->LoadDS(Text(Fixture(name)), 0, &r), S_OK);
        ASSERT_EQ(r, -5) << "pRet stays on success";
    }
    // the tag of the current element, or 0
    LONG CurrentTag() {
        // get_CurrentElement hands out a reference that has to be released here. A failure and a
        // missing current element both end up as 0, so 0 means "no element" to the callers.
        IDICOMDSElement *e = nullptr;
        if (FAILED(dc->get_CurrentElement(&e)) || !e) return 0;
        LONG t = 0;
        e->get_Tag(&t);
        e->Release();
        return t;
    }
    // the whole walk from the start: MoveFirstElement, then MoveNextElement(False) until it fails
    std::vector<std::string> Walk() {
        // Clears the cursor first, so the result does not depend on where the test stood. Errors
        // are switched off because the walk is meant to end in a failure, which then shows in r
        // alone. They are switched on at the end whatever they were before, so a test that wants
        // them off has to say so again after a walk.
        std::vector<std::string> tags;
        dc->put_CurrentElement(0);
        dc->put_EnableMethodErrors(VARIANT_FALSE);
        SHORT r = 0;
        for (int guard = 0; guard < 10000; ++guard) {
            // Success leaves r untouched, so a value from an earlier step would otherwise look
            // like the end of the walk.
            r = 0;
            if (guard == 0)
                dc->MoveFirstElement(VARIANT_FALSE, &r);
            else
                dc->MoveNextElement(VARIANT_FALSE, &r);
            if (r) break;
            // Eight upper-case hex digits, the form of the lines in the walk files: 0x00100010
            // becomes "00100010". The cast to unsigned is needed for %X, which does not take a
            // signed LONG.
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(CurrentTag()));
            tags.push_back(hex);
        }
        dc->put_EnableMethodErrors(VARIANT_TRUE);
        return tags;
    }
    // Clearing the cursor first makes the search start at the beginning of the data set, wherever
    // the previous step ended. Without that, a tag before the current element could be missed.
    void Goto(LONG tag) {
        SHORT r = 0;
        dc->put_CurrentElement(0);
        ASSERT_EQ(dc->FindFirstElement(tag, VARIANT_FALSE, &r), S_OK) << std::hex << tag;
    }
    // The option +L prints long values in full, so that a text searched for is not cut short.
    // Standard error is joined to the output, so a complaint from the tool shows up in the failure
    // message.
    std::string DcmDump(const std::string &path) { return Shell("dcmdump +L '" + path + "' 2>&1"); }

    YxComTestHost *host = nullptr;
    IYorlDICOM *dc = nullptr;
    // The hosts of tests that need a second or third control. TearDown drops these pairs, so a
    // test must not release them itself.
    std::vector<std::pair<YxComTestHost *, IYorlDICOM *>> extra;
};

// ---- the data set's life -----------------------------------------------------------

TEST_F(DicomControl, DefaultsAndTheDataSetMadeByLoading) {
    VARIANT_BOOL b = 0;
    dc->get_EnableMethodErrors(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    dc->get_EnableConformanceStatus(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    dc->get_EnableProgressEvent(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    dc->get_IncludeVolatile(&b);
    EXPECT_EQ(b, VARIANT_FALSE);
    // Starts at -1 so that the 0 expected below has to come from the getter.
    LONG h = -1;
    ASSERT_EQ(dc->get_hDicomDS(&h), S_OK);
    EXPECT_EQ(h, 0) << "no data set before one is made";
    Load("native16.dcm");
    ASSERT_EQ(dc->get_hDicomDS(&h), S_OK);
    EXPECT_NE(h, 0);
    BSTR path = nullptr;
    dc->get_DSTempPath(&path);
    EXPECT_EQ(Narrow(path), "");
    SysFreeString(path);
    // a missing file: the engine's code plus 20000, raised
    SHORT r = 0;
    // The same number is reported twice, in the HRESULT and in pRet. With EnableMethodErrors off
    // only pRet would carry it, as the design-mode test shows.
    EXPECT_EQ(dc->LoadDS(Text(Fixture("missing.dcm")), 0, &r), kRaised(20003));
    EXPECT_EQ(r, 20003);
}

TEST_F(DicomControl, HandlesThatAreNoTokensTakeTheMembersOwnRule) {
    Load("native16.dcm");
    SHORT r = 0;
    // Handles given out by the control are looked up, not used as addresses, so 0 and an invented
    // number are refused alike. What the refusal looks like depends on the member: SaveExtDS
    // reports 20013, InsertDS 20000, and SetCurrentElement answers S_OK with False.
    EXPECT_EQ(dc->SaveExtDS(0, Text(Fixture("x.dcm")), 0, &r), kRaised(20013));
    EXPECT_EQ(r, 20013);
    r = 0;
    EXPECT_EQ(dc->SaveExtDS(0x12345, Text(Fixture("x.dcm")), 0, &r), kRaised(20013)) << "a forged handle";
    r = 0;
    EXPECT_EQ(dc->InsertDS(0x12345, 0, &r), kRaised(20000));
    EXPECT_EQ(r, 20000);
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(dc->SetCurrentElement(0x4000, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    // a real handle saves, and dcmdump reads what was written
    LONG h = 0;
    dc->get_hDicomDS(&h);
    r = -5;
    EXPECT_EQ(dc->SaveExtDS(h, Text(Fixture("ext.dcm")), DS_METAHEADER_PRESENT, &r), S_OK);
    EXPECT_EQ(r, -5);
    EXPECT_NE(DcmDump(Fixture("ext.dcm")).find("Doe^Jane"), std::string::npos);
}

TEST_F(DicomControl, PuttingAHandleCopiesTheOtherDataSet) {
    IYorlDICOM *other = nullptr;
    // The order inside the braces matters: elements of a braced list are evaluated from left to
    // right, so NewHost has filled other before it is copied into the pair. As arguments of an
    // ordinary function call the two would have no fixed order.
    extra.push_back({NewHost(true, &other), other});
    SHORT r = 0;
    ASSERT_EQ(other->LoadDS(Text(Fixture("native16.dcm")), 0, &r), S_OK);
    LONG h = 0;
    other->get_hDicomDS(&h);
    ASSERT_EQ(dc->put_hDicomDS(h), S_OK);
    // later changes to the other do not show here
    other->ResetDS();
    EXPECT_EQ(dc->FindFirstElement(0x00100010, VARIANT_FALSE, &r), S_OK);
    // the other's handle names nothing once its data set is gone
    other->put_DSTempPath(Text(""));
    // Putting DSTempPath in run mode starts a new data set, even with an empty path, and that ends
    // the old handle. ResetDS alone is different: it empties the data set but the handle goes on
    // naming it, as the command-set test relies on.
    r = 0;
    EXPECT_EQ(dc->SaveExtDS(h, Text(Fixture("gone.dcm")), 0, &r), kRaised(20013));
}

TEST_F(DicomControl, DesignModeRefusesTheRunTimeGetters) {
    IYorlDICOM *design = nullptr;
    extra.push_back({NewHost(false, &design), design});
    // the temporary folder is kept but makes no data set there
    EXPECT_EQ(design->put_DSTempPath(Text(g_dir)), S_OK);
    LONG h = 0;
    EXPECT_EQ(design->get_hDicomDS(&h), kDesign);
    SHORT r = 0;
    // With errors off the refusal moves from the HRESULT to r, so the call returns S_OK and 20000
    // has to be read from r.
    design->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(design->SaveDS(Text(Fixture("d.dcm")), 0, &r), S_OK);
    EXPECT_EQ(r, 20000) << "no data set was made";
    BSTR p = nullptr;
    design->get_DSTempPath(&p);
    EXPECT_EQ(Narrow(p), g_dir);
    SysFreeString(p);
    // Errors are still off at this point, yet the refusal is an HRESULT: the design-mode rule does
    // not go through EnableMethodErrors.
    EXPECT_EQ(design->put_Bitmap(0), kDesign);
}

TEST_F(DicomControl, PreambleKeepsTheTextAndWritesItsFirst128Bytes) {
    Load("native16.dcm");
    // The Preamble property and the data set's preamble are two separate stores. GetDSPreamble
    // copies from the data set to the property and SetDSPreamble copies back; reading or putting
    // the property touches only its own text.
    dc->GetDSPreamble();
    BSTR p = nullptr;
    dc->get_Preamble(&p);
    EXPECT_EQ(Narrow(p), "") << "pydicom writes a zero preamble";
    SysFreeString(p);
    const std::string text(200, 'y');
    dc->put_Preamble(Text(text));
    dc->get_Preamble(&p);
    EXPECT_EQ(Narrow(p), text);
    SysFreeString(p);
    // Until this call the 200 characters exist only in the property, and a save would still write
    // the old preamble.
    dc->SetDSPreamble();
    SHORT r = 0;
    ASSERT_EQ(dc->SaveDS(Text(Fixture("pre.dcm")), DS_METAHEADER_PRESENT, &r), S_OK);
    const std::string bytes = Slurp(Fixture("pre.dcm"));
    // 132 is the 128 bytes of preamble plus the four letters "DICM" that follow it in a DICOM
    // file. The check comes before substr, which throws if the start lies past the end.
    ASSERT_GT(bytes.size(), 132u);
    EXPECT_EQ(bytes.substr(0, 128), std::string(128, 'y'));
    EXPECT_EQ(bytes.substr(128, 4), "DICM");
}

// ---- walks ----------------------------------------------------------------------------

TEST_F(DicomControl, TheWholeWalkIsPydicomsDepthFirstWalk) {
    // three levels of sequences written by dump2dcm
    Load("dump.dcm");
    // The expected walk has one tag per line, in the form Walk produces; empty lines are skipped
    // so that a trailing newline does not add an entry.
    std::vector<std::string> nested;
    std::istringstream dumped(Slurp(Fixture("dumpwalk.txt")));
    for (std::string line; std::getline(dumped, line);)
        if (!line.empty()) nested.push_back(line);
    dc->put_IncludeVolatile(VARIANT_TRUE);
    EXPECT_EQ(Walk(), nested);
    Load("native16.dcm");
    std::vector<std::string> expected;
    std::istringstream in(Slurp(Fixture("walk.txt")));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) expected.push_back(line);
    EXPECT_EQ(Walk(), expected);
    // without volatile elements: the same order with the engine's volatile ones left out
    dc->put_IncludeVolatile(VARIANT_FALSE);
    const std::vector<std::string> quiet = Walk();
    EXPECT_LT(quiet.size(), expected.size());
    // k moves on only when the next quiet tag turns up, so it reaches the end only if all of them
    // occur in the same order. For a walk of a, b, c and a quiet one of a, c it goes to 1 at a,
    // stays at b and reaches 2 at c. Had the quiet walk been c, a, it would stop at 1.
    size_t k = 0;
    for (const std::string &t : expected)
        if (k < quiet.size() && quiet[k] == t) ++k;
    EXPECT_EQ(k, quiet.size()) << "a subsequence of the whole walk";
    // Each tag is looked for on both sides. Its absence from the quiet walk proves something only
    // if the whole walk has it.
    for (const char *t : {"00020010", "00280010", "00280100"}) {
        EXPECT_NE(std::find(expected.begin(), expected.end(), t), expected.end());
        EXPECT_EQ(std::find(quiet.begin(), quiet.end(), t), quiet.end()) << t << " is volatile";
    }
}

TEST_F(DicomControl, LevelAndTreeWalksOverASequence) {
    dc->put_DSTempPath(Text(g_dir));
    SHORT r = 0;
    // The tree built below is A, then S with the two items I1 and I2, then B. An insert makes the
    // new element current, and its first argument decides where the next one goes: True puts it
    // under the current element, False beside it.
    const LONG A = 0x00080020, S = 0x00081140, B = 0x00100010; // in tag order
    ASSERT_EQ(dc->InsertElement(VARIANT_TRUE, A, 0, VARIANT_FALSE, 0, &r), S_OK) << "no current: the top level";
    ASSERT_EQ(dc->InsertElement(VARIANT_FALSE, S, 0, VARIANT_TRUE, 0, &r), S_OK);
    ASSERT_EQ(dc->InsertElement(VARIANT_TRUE, TAG_ITEM, 0, VARIANT_FALSE, 0, &r), S_OK);
    // The first item is current after its insert. Without going back up to S, the second item
    // would be placed inside the first and not next to it.
    ASSERT_EQ(dc->MoveParentElement(&r), S_OK);
    ASSERT_EQ(dc->InsertElement(VARIANT_TRUE, TAG_ITEM, 0, VARIANT_FALSE, 1, &r), S_OK);
    IDICOMDSElement *i2 = nullptr;
    dc->get_CurrentElement(&i2);
    ASSERT_NE(i2, nullptr);
    LONG hI2 = 0;
    // The number is kept and the item object released at once. An element handle goes on working
    // after that, unlike the IOD handle at the end of the dictionary test, which ends with its
    // item.
    i2->get_hElement(&hI2);
    i2->Release();
    ASSERT_EQ(dc->MoveParentElement(&r), S_OK);
    // With no current element the next insert goes to the top level, which is where B belongs.
    dc->put_CurrentElement(0);
    ASSERT_EQ(dc->InsertElement(VARIANT_FALSE, B, 0, VARIANT_FALSE, 0, &r), S_OK);

    VARIANT_BOOL ok = 0;
    // True as the argument keeps a move on the level of the current element, False follows the
    // depth-first order through the sequences. So the next element after S is its first item with
    // False and B with True, and the one before B is the second item with False and S with True.
    const struct {
        LONG from;
        HRESULT (IYorlDICOM::*move)(VARIANT_BOOL, SHORT *);
        VARIANT_BOOL tree;
        LONG to;
    } cases[] = {
        {S, &IYorlDICOM::MoveNextElement, VARIANT_FALSE, TAG_ITEM},
        {S, &IYorlDICOM::MoveNextElement, VARIANT_TRUE, B},
        {A, &IYorlDICOM::MoveLastElement, VARIANT_FALSE, B},
        {B, &IYorlDICOM::MovePrevElement, VARIANT_TRUE, S},
        {B, &IYorlDICOM::MovePrevElement, VARIANT_FALSE, TAG_ITEM},
    };
    for (const auto &c : cases) {
        // Each case moves the cursor, so each starts with its own Goto and does not depend on the
        // row before it.
        Goto(c.from);
        EXPECT_EQ((dc->*c.move)(c.tree, &r), S_OK) << std::hex << c.from << " -> " << c.to;
        EXPECT_EQ(CurrentTag(), c.to) << std::hex << c.from << " -> " << c.to;
    }
    // from I2: First on its level is I1, the whole walk goes on to B
    ASSERT_EQ(dc->SetCurrentElement(hI2, &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
    LONG level = -1;
    // Levels count from 0 at the top, so an item directly in a top-level sequence is at 1.
    dc->GetElementLevel(&level);
    EXPECT_EQ(level, 1);
    ASSERT_EQ(dc->MoveNextElement(VARIANT_FALSE, &r), S_OK);
    EXPECT_EQ(CurrentTag(), B);
    dc->SetCurrentElement(hI2, &ok);
    ASSERT_EQ(dc->MoveFirstElement(VARIANT_TRUE, &r), S_OK);
    EXPECT_EQ(CurrentTag(), TAG_ITEM);
    // From an item the root is the top-level element above it, here S, and not the first element
    // of the data set.
    ASSERT_EQ(dc->MoveRootElement(&r), S_OK);
    EXPECT_EQ(CurrentTag(), S);
    // at the top: no parent, 20000, the cursor stays
    Goto(A);
    dc->GetElementLevel(&level);
    EXPECT_EQ(level, 0);
    r = 0;
    EXPECT_EQ(dc->MoveParentElement(&r), kRaised(20000));
    EXPECT_EQ(r, 20000);
    EXPECT_EQ(CurrentTag(), A);
    // deleting the last top-level element makes the one before it current
    Goto(B);
    EXPECT_EQ(dc->DeleteElement(&r), S_OK);
    EXPECT_NE(CurrentTag(), 0);
    EXPECT_NE(CurrentTag(), B);
}

// ---- values -----------------------------------------------------------------------------

TEST_F(DicomControl, TextValuesSplitJoinAndReachDcmdumpAndPydicom) {
    Load("native16.dcm");
    Goto(0x00180050);
    SHORT r = -5;
    ASSERT_EQ(dc->GetConvertValue(&r), S_OK);
    EXPECT_EQ(r, -5);
    LONG n = 0;
    dc->get_StringValueCount(&n);
    ASSERT_EQ(n, 3);
    const char *want[] = {"1.5", "2.5", "3"};
    for (LONG i = 0; i < 3; ++i) {
        BSTR s = nullptr;
        dc->get_StringValues(i, &s);
        EXPECT_EQ(Narrow(s), want[i]);
        SysFreeString(s);
    }
    // out of range: S_OK and the caller's value stays; below 0: 20013
    BSTR keep = SysAllocString(u"keep");
    BSTR before = keep;
    EXPECT_EQ(dc->get_StringValues(5, &keep), S_OK);
    EXPECT_EQ(keep, before);
    SysFreeString(keep);
    EXPECT_EQ(dc->get_StringValues(-1, &keep), kRaised(20013));
    // The element held 1.5, 2.5 and 3. This changes the middle one to 4, and the empty text in
    // slot 0 leaves 1.5 standing, so the file written at the end has to hold 1.5\4\3.
    dc->put_StringValues(1, Text("4"));
    dc->put_StringValues(0, Text("")); // an empty text keeps the slot
    ASSERT_EQ(dc->SetConvertValue(&r), S_OK);
    // a single value keeps its whole text; the age through its item
    Goto(0x00101010);
    ASSERT_EQ(dc->GetAgeValue(0, 1, &r), S_OK);
    IAGEVALUEItem *age = nullptr;
    ASSERT_EQ(dc->get_AgeValues(0, &age), S_OK);
    ASSERT_NE(age, nullptr);
    SHORT num = 0, ref = 0;
    age->get_Number(&num);
    age->get_Reference(&ref);
    EXPECT_EQ(num, 12);
    // The unit of an age is given as the code of its letter: 89 is 'Y', so 12 with 89 stands for
    // 012Y.
    EXPECT_EQ(ref, 89);
    // The item writes to slot 0 of the control's age array, not to the data set. SetAgeValue then
    // carries the array over, which gives the 013Y looked for in the saved file.
    age->put_Number(13);
    ASSERT_EQ(dc->SetAgeValue(1, &r), S_OK);
    // the array shrinks: the kept item no longer names a slot
    dc->put_AgeValueCount(0);
    EXPECT_EQ(age->get_Number(&num), S_FALSE);
    EXPECT_EQ(age->put_Number(1), S_FALSE);
    age->Release();
    // a date through the typed route
    Goto(0x00080020);
    // The arguments are the first value wanted and how many: one value from index 0. GetAgeValue
    // and the other typed reads take the same pair.
    ASSERT_EQ(dc->GetDateValue(0, 1, &r), S_OK);
    IDATEVALUEItem *date = nullptr;
    dc->get_DateValues(0, &date);
    ASSERT_NE(date, nullptr);
    SHORT y = 0, m = 0, d = 0;
    date->get_Year(&y);
    date->get_Month(&m);
    date->get_Day(&d);
    EXPECT_EQ(y, 2026);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 19);
    date->Release();
    const std::string out = Fixture("values.dcm");
    ASSERT_EQ(dc->SaveDS(Text(out), DS_METAHEADER_PRESENT, &r), S_OK);
    const std::string dump = DcmDump(out);
    EXPECT_NE(dump.find("SliceThickness"), std::string::npos) << dump;
    EXPECT_NE(dump.find("[013Y]"), std::string::npos) << dump;
    // the engine writes its own decimal form ("4."): the numbers are what count
    EXPECT_EQ(std::system(("/usr/bin/python3 " YX_FIXTURES_PY " check '" + out + "' 00180050 '1.5\\4\\3'").c_str()), 0);
    EXPECT_EQ(std::system(("/usr/bin/python3 " YX_FIXTURES_PY " check '" + out + "' 00101010 013Y").c_str()), 0);
}

TEST_F(DicomControl, TextValuesArePydicomsValuesAsText) {
    Load("native16.dcm");
    std::istringstream in(Slurp(Fixture("values.txt")));
    // Counting the lines compared keeps the test from passing with an empty or missing list of
    // values, where the loop would not run at all.
    int compared = 0;
    for (std::string line; std::getline(in, line);) {
        // A line is eight hex digits, one separator and the text from position 9 on. Fewer than
        // ten characters means that there is no text to compare.
        if (line.size() < 10) continue;
        Goto(static_cast<LONG>(std::stoul(line.substr(0, 8), nullptr, 16)));
        SHORT r = 0;
        ASSERT_EQ(dc->GetConvertValue(&r), S_OK) << line;
        LONG n = 0;
        dc->get_StringValueCount(&n);
        std::string joined;
        for (LONG i = 0; i < n; ++i) {
            BSTR s = nullptr;
            dc->get_StringValues(i, &s);
            // The backslash is DICOM's separator between values, so joining the slots gives back
            // the text of the whole element. It goes before every slot but the first.
            joined += (i ? "\\" : "") + Narrow(s);
            SysFreeString(s);
        }
        EXPECT_EQ(joined, line.substr(9));
        ++compared;
    }
    EXPECT_EQ(compared, 7);
    // an IS without a value: no values, and status 0 for its text
    Goto(0x00200013);
    LONG n = -1;
    dc->GetValueCount(&n);
    EXPECT_EQ(n, 0);
    SHORT r = 0;
    EXPECT_EQ(dc->GetConvertValue(&r), kRaised(20000));
}

TEST_F(DicomControl, TypedArraysAndTheirRangeChecks) {
    dc->put_DSTempPath(Text(g_dir));
    SHORT r = 0;
    ASSERT_EQ(dc->InsertElement(VARIANT_FALSE, 0x00420011, VR_OB, VARIANT_FALSE, 0, &r), S_OK);
    dc->put_BinaryValueCount(4);
    // 0x1F0 does not fit a byte; its low 8 bits are 0xF0. Read back as a binary value that is 240,
    // and as a signed char 240 - 256 = -16, which are the two results expected below.
    for (LONG i = 0; i < 4; ++i) dc->put_BinaryValues(i, static_cast<SHORT>(i == 0 ? 0x1F0 : i)); // low 8 bits
    ASSERT_EQ(dc->SetBinaryValue(4, &r), S_OK);
    ASSERT_EQ(dc->GetBinaryValue(4, &r), S_OK);
    SHORT v = 0;
    dc->get_BinaryValues(0, &v);
    EXPECT_EQ(v, 240);
    ASSERT_EQ(dc->GetCharValue(0, 4, &r), S_OK);
    dc->get_CharValues(0, &v);
    EXPECT_EQ(v, -16);
    r = 0;
    EXPECT_EQ(dc->GetCharValue(2, 3, &r), kRaised(20013)) << "4 values hold no 2 + 3";
    EXPECT_EQ(r, 20013);
    r = 0;
    // SetBinaryValue stored four bytes, so a request for five is refused and not shortened.
    EXPECT_EQ(dc->GetBinaryValue(5, &r), kRaised(20013));
    // a write longer than the array writes nothing
    dc->put_DSTempPath(Text(g_dir));
    ASSERT_EQ(dc->InsertElement(VARIANT_FALSE, 0x00280010, VR_US, VARIANT_FALSE, 0, &r), S_OK);
    dc->put_ShortValueCount(3);
    for (LONG i = 0; i < 3; ++i) dc->put_ShortValues(i, static_cast<SHORT>(10 * (i + 1)));
    r = 0;
    // The array has three slots and four are asked for. The count of 0 read next shows that the
    // element was left empty and did not receive the three that exist.
    EXPECT_EQ(dc->SetShortValue(4, &r), kRaised(20013));
    LONG count = -1;
    dc->GetValueCount(&count);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(dc->SetShortValue(3, &r), S_OK);
    dc->GetValueCount(&count);
    EXPECT_EQ(count, 3);
    dc->put_ShortValueCount(0);
    // The array was emptied just before, so the read has to size it. Two values from index 1 of
    // 10, 20, 30 are 20 and 30, which puts 30 in slot 1.
    ASSERT_EQ(dc->GetShortValue(1, 2, &r), S_OK);
    dc->get_ShortValueCount(&count);
    EXPECT_EQ(count, 2);
    dc->get_ShortValues(1, &v);
    EXPECT_EQ(v, 30);
    // without a current element: reads -13, typed writes status 0
    dc->put_CurrentElement(0);
    r = 0;
    EXPECT_EQ(dc->GetShortValue(0, 1, &r), kRaised(20013));
    r = 0;
    EXPECT_EQ(dc->SetShortValue(1, &r), kRaised(20000));
    r = 0;
    EXPECT_EQ(dc->SetConvertValue(&r), kRaised(20013));
    // a text slot with two values, the second empty
    ASSERT_EQ(dc->InsertElement(VARIANT_FALSE, 0x00080008, VR_CS, VARIANT_FALSE, 0, &r), S_OK);
    // Slot 1 is not put at all and is still written as an empty value, so that AXIAL stays the
    // third value and does not move up to second place.
    dc->put_StringValueCount(3);
    dc->put_StringValues(0, Text("ORIGINAL"));
    dc->put_StringValues(2, Text("AXIAL"));
    ASSERT_EQ(dc->SetStringValue(3, &r), S_OK);
    ASSERT_EQ(dc->GetStringValue(0, 3, &r), S_OK);
    const char *want[] = {"ORIGINAL", "", "AXIAL"};
    for (LONG i = 0; i < 3; ++i) {
        BSTR s = nullptr;
        dc->get_StringValues(i, &s);
        EXPECT_EQ(Narrow(s), want[i]);
        SysFreeString(s);
    }
}

// The VR table is the process's: a row taken out (ResetVR, or FindVR and
// DeleteVR) or put back with another unit size must not let a typed write
// "succeed" into a few bytes or a typed read copy past the parsed values.
// Typed access to a VR without a row is refused (status 0); a read takes no
// more values than the parse made at the read's size; the row back, the
// values read as before.
TEST_F(DicomControl, TypedAccessNeedsTheRowOfItsVRAndTheParsedBytes) {
    // Runs DefaultVR on every way out of the test, including the return that a failed ASSERT
    // makes. Later tests in this process share the table and would otherwise work with missing
    // rows. dc is still valid then, since TearDown comes after the test body.
    struct Restore {
        IYorlDICOM *d;
        ~Restore() { d->DefaultVR(); }
    } restore{dc};
    using Get = HRESULT (IYorlDICOM::*)(LONG, LONG, SHORT *);
    using Set = HRESULT (IYorlDICOM::*)(LONG, SHORT *);
    using Count = HRESULT (IYorlDICOM::*)(LONG);
    // One row per value type. The count, set and get methods have the same shape for all four and
    // are kept as member pointers; the element accessors differ in their value type, so lambdas
    // hide it behind double. The values used, such as 7.5 and 7.25, are exact in binary, so they
    // can be compared with ==.
    const struct {
        const char *what;
        LONG tag;
        SHORT vr;
        Count count;
        Set set;
        Get get;
        std::function<void(LONG)> put;
        std::function<double(LONG)> read;
    } kinds[] = {
        {"SL", 0x00186020, VR_SL, &IYorlDICOM::put_LongValueCount, &IYorlDICOM::SetLongValue, &IYorlDICOM::GetLongValue,
         [&](LONG i) { dc->put_LongValues(i, 7 + i); }, [&](LONG i) { LONG v = 0; dc->get_LongValues(i, &v); return v; }},
        {"SS", 0x00189219, VR_SS, &IYorlDICOM::put_ShortValueCount, &IYorlDICOM::SetShortValue,
         &IYorlDICOM::GetShortValue, [&](LONG i) { dc->put_ShortValues(i, static_cast<SHORT>(7 + i)); },
         [&](LONG i) { SHORT v = 0; dc->get_ShortValues(i, &v); return v; }},
        {"FL", 0x00460044, VR_FL, &IYorlDICOM::put_FloatValueCount, &IYorlDICOM::SetFloatValue,
         &IYorlDICOM::GetFloatValue, [&](LONG i) { dc->put_FloatValues(i, 7.5f + static_cast<float>(i)); },
         [&](LONG i) { FLOAT v = 0; dc->get_FloatValues(i, &v); return v; }},
        {"FD", 0x00189089, VR_FD, &IYorlDICOM::put_DoubleValueCount, &IYorlDICOM::SetDoubleValue,
         &IYorlDICOM::GetDoubleValue, [&](LONG i) { dc->put_DoubleValues(i, 7.25 + i); },
         [&](LONG i) { DOUBLE v = 0; dc->get_DoubleValues(i, &v); return v; }},
    };
    for (bool reset : {true, false})
        for (const auto &k : kinds) {
            const std::string what = std::string(k.what) + (reset ? " after ResetVR" : " after DeleteVR");
            dc->put_DSTempPath(Text(g_dir));
            SHORT r = 0;
            ASSERT_EQ(dc->InsertElement(VARIANT_FALSE, k.tag, k.vr, VARIANT_FALSE, 0, &r), S_OK) << what;
            (dc->*k.count)(3);
            for (LONG i = 0; i < 3; ++i) k.put(i);
            ASSERT_EQ((dc->*k.set)(3, &r), S_OK) << what;
            if (reset) {
                dc->ResetVR();
            } else {
                // DeleteVR takes out the current row of the table, so FindVR has to place the
                // cursor on the right one first.
                ASSERT_EQ(dc->FindVR(k.vr, &r), S_OK) << what;
                ASSERT_EQ(dc->DeleteVR(&r), S_OK) << what;
            }
            r = 0;
            EXPECT_EQ((dc->*k.set)(3, &r), kRaised(20000)) << what << ": no write without the row";
            (dc->*k.count)(0);
            r = 0;
            EXPECT_EQ((dc->*k.get)(0, 3, &r), kRaised(20000)) << what << ": no read without the row";
            r = 0;
            EXPECT_EQ(dc->GetConvertValue(&r), kRaised(20000)) << what;
            dc->DefaultVR();
            // The control's array was set to size 0 while the row was missing, so these three
            // values can only come from the element itself. That shows that the refused calls did
            // not harm the stored bytes.
            ASSERT_EQ((dc->*k.get)(0, 3, &r), S_OK) << what << ": the row back, the values read";
            const double base = k.vr == VR_FL ? 7.5 : k.vr == VR_FD ? 7.25 : 7;
            for (LONG i = 0; i < 3; ++i) EXPECT_EQ(k.read(i), base + i) << what;
        }
    // a row put back with a unit of 1: 8 bytes of UL are 8 values of its
    // count, never 8 values of 4 bytes
    dc->put_DSTempPath(Text(g_dir));
    SHORT r = 0;
    ASSERT_EQ(dc->InsertElement(VARIANT_FALSE, 0x00081161, VR_UL, VARIANT_FALSE, 0, &r), S_OK);
    dc->put_LongValueCount(2);
    dc->put_LongValues(0, 7);
    dc->put_LongValues(1, 8);
    ASSERT_EQ(dc->SetLongValue(2, &r), S_OK);
    ASSERT_EQ(dc->FindVR(VR_UL, &r), S_OK);
    ASSERT_EQ(dc->DeleteVR(&r), S_OK);
    // The last number is the unit size. The two UL values take 8 bytes, so with a unit of 1 the
    // count becomes 8 / 1 = 8. Reading eight values of 4 bytes would need 32 bytes where only 8
    // exist, and so the read is refused. With the default row back the count is 8 / 4 = 2.
    ASSERT_EQ(dc->InsertVR(VR_UL, Text("Unsigned Long"), 4, 0, 1, &r), S_OK);
    LONG count = 0;
    dc->GetValueCount(&count);
    EXPECT_EQ(count, 8);
    r = 0;
    EXPECT_EQ(dc->GetLongValue(0, 8, &r), kRaised(20000));
    r = 0;
    EXPECT_EQ(dc->GetConvertValue(&r), kRaised(20000));
    dc->DefaultVR();
    ASSERT_EQ(dc->GetLongValue(0, 2, &r), S_OK);
    LONG v = 0;
    dc->get_LongValues(1, &v);
    EXPECT_EQ(v, 8);
    // 2 bytes of UL under its own row: no value, nothing read as one
    dc->put_BinaryValueCount(2);
    // Raw bytes can be written into an element of another VR. Two bytes are less than one 4-byte
    // UL unit, so the count is 2 / 4 = 0.
    ASSERT_EQ(dc->SetBinaryValue(2, &r), S_OK);
    dc->GetValueCount(&count);
    EXPECT_EQ(count, 0);
    r = 0;
    EXPECT_EQ(dc->GetConvertValue(&r), kRaised(20000));
}

// ---- images ------------------------------------------------------------------------------

std::vector<uint16_t> Words(const struct_YORL_Bitmap *b) {
    // The result is packed, width times height words without any padding, so that it can be
    // compared directly with the raw frames. It assumes a bitmap of 16 bits per pixel; callers ask
    // for that depth or check it.
    std::vector<uint16_t> w(static_cast<size_t>(b->nWidth) * b->nHeight);
    for (int y = 0; y < b->nHeight; ++y) {
        // A row in the bitmap may be padded, so the buffer is sized from nBytesPerLine and one
        // word more, and only the nWidth pixels are copied out. The engine's function takes a
        // non-const bitmap, hence the cast.
        std::vector<uint16_t> row(static_cast<size_t>(b->nBytesPerLine) / 2 + 1);
        Y_GetBitmapRow(const_cast<struct_YORL_Bitmap *>(b), row.data(), y, static_cast<uint32_t>(b->nWidth * 2));
        std::memcpy(&w[static_cast<size_t>(y) * b->nWidth], row.data(), static_cast<size_t>(b->nWidth) * 2);
    }
    return w;
}

std::vector<uint8_t> Bytes(const struct_YORL_Bitmap *b) {
    std::vector<uint8_t> w(static_cast<size_t>(b->nWidth) * b->nHeight);
    // The same unpacking for 8 bits per pixel, where a pixel is one byte and the width is also the
    // byte count of a row.
    std::vector<uint8_t> row(static_cast<size_t>(b->nBytesPerLine) + 4);
    for (int y = 0; y < b->nHeight; ++y) {
        Y_GetBitmapRow(const_cast<struct_YORL_Bitmap *>(b), row.data(), y, static_cast<uint32_t>(b->nWidth));
        std::memcpy(&w[static_cast<size_t>(y) * b->nWidth], row.data(), static_cast<size_t>(b->nWidth));
    }
    return w;
}

// the pixels of a binary PGM (P5, 8 bits)
std::vector<uint8_t> Pgm(const std::string &bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would lose
    // leading pixels whose value happens to be that of a space or a newline.
    in.get();
    std::vector<uint8_t> px(static_cast<size_t>(w) * h);
    in.read(reinterpret_cast<char *>(px.data()), static_cast<std::streamsize>(px.size()));
    return px;
}

// Turns the number the control gives out back into a global handle and locks it. The lock is still
// held on return, even though only the inner pointer comes back, so the caller has to call
// GlobalUnlock on the same block when done with the bitmap.
struct_YORL_Bitmap *BitmapOf(LONG block) {
    auto *b = static_cast<BITMAPHANDOVER *>(GlobalLock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block))));
    return b ? b->pBitmap : nullptr;
}

TEST_F(DicomControl, FramesEqualPydicomsPixelArrays) {
    // The three files hold the same frames uncompressed, as RLE and as lossless JPEG. No encoding
    // among them loses anything, so a single set of raw frames has to match them all bit for bit.
    for (const char *file : {"native16.dcm", "rle.dcm", "jpegll.dcm"}) {
        Load(file);
        Goto(TAG_PIXEL_DATA);
        LONG frames = 0;
        dc->GetBitmapCount(&frames);
        ASSERT_EQ(frames, 3) << file;
        for (LONG k = 0; k < frames; ++k) {
            SHORT r = -5;
            ASSERT_EQ(dc->GetBitmapValue(k, 0, ORDER_GRAY, &r), S_OK) << file;
            EXPECT_EQ(r, -5);
            LONG block = 0;
            ASSERT_EQ(dc->get_Bitmap(&block), S_OK);
            ASSERT_NE(block, 0);
            // The block is locked by hand here and not through BitmapOf, because the header in
            // front of the bitmap pointer is checked as well.
            auto *h = static_cast<BITMAPHANDOVER *>(GlobalLock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block))));
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(std::memcmp(h, "yorl", 4), 0);
            EXPECT_EQ(h->uSize, 24u);
            const struct_YORL_Bitmap *b = h->pBitmap;
            ASSERT_EQ(b->nBitsPerPixel, 16);
            const std::string raw = Slurp(Fixture(("frame" + std::to_string(k) + ".raw").c_str()));
            const std::vector<uint16_t> got = Words(b);
            // Compared first and with ASSERT, since memcmp below would read past the shorter
            // buffer if the sizes differed.
            ASSERT_EQ(raw.size(), got.size() * 2);
            EXPECT_EQ(std::memcmp(raw.data(), got.data(), raw.size()), 0) << file << " frame " << k;
            GlobalUnlock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block)));
        }
        // past the last frame: 20013, the bitmap as it was
        SHORT r = 0;
        // Valid indexes are 0 to 2, so 3 is the first one outside.
        EXPECT_EQ(dc->GetBitmapValue(3, 0, ORDER_GRAY, &r), kRaised(20013));
        LONG block = 0;
        dc->get_Bitmap(&block);
        EXPECT_NE(block, 0);
    }
    // a list of two of the three frames
    SHORT r = 0;
    ASSERT_EQ(dc->GetBitmapListValue(0, 2, 0, ORDER_GRAY, &r), S_OK);
    LONG n = 0, list = 0;
    dc->get_BitmapListCount(&n);
    EXPECT_EQ(n, 2);
    dc->get_BitmapList(&list);
    EXPECT_NE(list, 0);
    dc->put_BitmapList(0);
    dc->get_BitmapList(&list);
    EXPECT_EQ(list, 0);
    // no bitmap: SetBitmapValue is refused whatever EnableMethodErrors says
    dc->put_Bitmap(0);
    dc->put_EnableMethodErrors(VARIANT_FALSE);
    r = 0;
    EXPECT_EQ(dc->SetBitmapValue(0, 1, 16, 0, &r), kRaised(20002));
    EXPECT_EQ(r, 20002);
}

TEST_F(DicomControl, EveryTransferSyntaxReadsTheSameValuesAndFrames) {
    // The first file leaves the VRs out and the second stores its numbers in the opposite byte
    // order. The values and pixels have to come out the same, so the words of the big-endian file
    // must have been swapped.
    for (const char *file : {"implicit.dcm", "big.dcm"}) {
        Load(file);
        Goto(0x00100010);
        SHORT r = 0;
        ASSERT_EQ(dc->GetConvertValue(&r), S_OK);
        BSTR s = nullptr;
        dc->get_StringValues(0, &s);
        EXPECT_EQ(Narrow(s), "Doe^Jane") << file;
        SysFreeString(s);
        Goto(TAG_PIXEL_DATA);
        ASSERT_EQ(dc->GetBitmapValue(2, 16, ORDER_GRAY, &r), S_OK) << file;
        LONG block = 0;
        dc->get_Bitmap(&block);
        const std::vector<uint16_t> got = Words(BitmapOf(block));
        GlobalUnlock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block)));
        const std::string raw = Slurp(Fixture("frame2.raw"));
        ASSERT_EQ(raw.size(), got.size() * 2);
        EXPECT_EQ(std::memcmp(raw.data(), got.data(), raw.size()), 0) << file;
    }
    // img2dcm's pictures: a BMP exactly, a baseline JPEG within 2 of dcmj2pnm
    const std::vector<uint8_t> pgm = Pgm(Slurp(Fixture("gray.pgm"))), view = Pgm(Slurp(Fixture("jpeg.pgm")));
    for (const char *file : {"bmp.dcm", "jpeg.dcm"}) {
        Load(file);
        Goto(TAG_PIXEL_DATA);
        SHORT r = 0;
        ASSERT_EQ(dc->GetBitmapValue(0, 8, ORDER_GRAY, &r), S_OK) << file;
        LONG block = 0;
        dc->get_Bitmap(&block);
        const std::vector<uint8_t> got = Bytes(BitmapOf(block));
        GlobalUnlock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block)));
        const std::vector<uint8_t> &want = std::strcmp(file, "bmp.dcm") == 0 ? pgm : view;
        ASSERT_EQ(got.size(), want.size()) << file;
        int worst = 0;
        // The bytes are widened to int before the subtraction, so that a pixel darker than
        // expected gives a negative difference for abs and not a large unsigned one.
        for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
        EXPECT_LE(worst, std::strcmp(file, "bmp.dcm") == 0 ? 0 : 2) << file;
    }
}

TEST_F(DicomControl, SavedFilesAreReadByDcmtk) {
    Load("native16.dcm");
    // Each row pairs the save flags with the name dcmdump prints for the resulting transfer
    // syntax. The last two rows change only group lengths and sequence lengths, so the syntax
    // stays the same as in the first.
    const struct {
        SHORT flags;
        const char *syntax;
    } cases[] = {
        {DS_METAHEADER_PRESENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR, "LittleEndianExplicit"},
        {DS_METAHEADER_PRESENT | DS_LITTLE_ENDIAN | DS_IMPLICIT_VR, "LittleEndianImplicit"},
        {DS_METAHEADER_PRESENT | DS_BIG_ENDIAN | DS_EXPLICIT_VR, "BigEndianExplicit"},
        {DS_METAHEADER_PRESENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR | DS_GROUP_LENGTHS, "LittleEndianExplicit"},
        {DS_METAHEADER_PRESENT | DS_LITTLE_ENDIAN | DS_EXPLICIT_VR | DS_LENGTH_EXPLICIT, "LittleEndianExplicit"},
    };
    int k = 0;
    for (const auto &c : cases) {
        const std::string out = Fixture(("saved" + std::to_string(k++) + ".dcm").c_str());
        SHORT r = -5;
        // The same loaded data set is saved in all these forms one after the other, so a save must
        // not leave the set changed for the next one.
        ASSERT_EQ(dc->SaveDS(Text(out), c.flags, &r), S_OK) << c.flags;
        EXPECT_EQ(r, -5);
        EXPECT_NE(Shell("dcmftest '" + out + "'").find("yes"), std::string::npos) << c.flags;
        const std::string dump = DcmDump(out);
        EXPECT_NE(dump.find(c.syntax), std::string::npos) << c.flags << dump.substr(0, 600);
        EXPECT_NE(dump.find("[Doe^Jane]"), std::string::npos) << c.flags;
        if (c.flags & DS_GROUP_LENGTHS) EXPECT_NE(dump.find("(0010,0000)"), std::string::npos);
    }
}

TEST_F(DicomControl, EncodedFramesComeBackThroughDcmtk) {
    for (const auto &c : {std::pair<LONG, const char *>{DICOM_IMAGE_COMPRESSION_RLE, "dcmdrle"},
                          {DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS, "dcmdjpeg"}}) {
        Load("native16.dcm");
        Goto(TAG_PIXEL_DATA);
        SHORT r = 0;
        // SetBitmapValue encodes the control's current bitmap, so a frame has to be decoded first.
        // Without a bitmap it reports 20002, as the frame test shows.
        ASSERT_EQ(dc->GetBitmapValue(0, 0, ORDER_GRAY, &r), S_OK);
        r = -5;
        ASSERT_EQ(dc->SetBitmapValue(c.first, DICOM_IMAGE_PHOTOMETRIC_MONOCHROME2, 16, 0, &r), S_OK) << c.second;
        EXPECT_EQ(r, -5);
        const std::string out = Fixture("encoded.dcm"), plain = Fixture("decoded.dcm"), raw = Fixture("decoded.raw");
        ASSERT_EQ(dc->SaveDS(Text(out), DS_METAHEADER_PRESENT, &r), S_OK);
        // The decoding is left to dcmtk, so an error shared by the control's own encoder and
        // decoder can't go unseen. Both encodings are lossless, and the frame has to equal the raw
        // one byte for byte.
        ASSERT_EQ(std::system((std::string(c.second) + " '" + out + "' '" + plain + "'").c_str()), 0) << c.second;
        ASSERT_EQ(std::system(("/usr/bin/python3 " YX_FIXTURES_PY " frame '" + plain + "' 0 '" + raw + "'").c_str()), 0);
        EXPECT_EQ(Slurp(raw), Slurp(Fixture("frame0.raw"))) << c.second;
    }
}

TEST_F(DicomControl, ProgressRisesToAHundredAndAHandlerCancels) {
    Load("native16.dcm");
    Goto(TAG_PIXEL_DATA);
    SHORT r = 0;
    ASSERT_EQ(dc->GetBitmapValue(0, 0, ORDER_GRAY, &r), S_OK);
    LONG block = 0;
    dc->get_Bitmap(&block);
    // encoding a new frame reports its progress
    host->ClearEvents();
    // Index 3 is one past the last of the three frames, so the new one is appended and the count
    // becomes 4.
    ASSERT_EQ(dc->InsertBitmapValue(block, 3, DICOM_IMAGE_COMPRESSION_RLE, 1, 16, 0, &r), S_OK);
    std::vector<int> seen;
    for (const auto &e : host->Events())
        if (e.id == 2) seen.push_back(e.args[0].iVal);
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(seen.back(), 100);
    LONG frames = 0;
    dc->GetBitmapCount(&frames);
    EXPECT_EQ(frames, 4);
    ASSERT_EQ(dc->SaveDS(Text(Fixture("four.dcm")), DS_METAHEADER_PRESENT, &r), S_OK);
    EXPECT_NE(DcmDump(Fixture("four.dcm")).find("(0028,0008) IS [4]"), std::string::npos);
    // a handler may not pull the data set or the bitmap from under the decode
    HRESULT reset = S_OK, bitmap = S_OK;
    host->OnEvent(u"ProgressStatus", [this, &reset, &bitmap](YxComTestHost &, DISPID, VARIANT *, UINT) {
        if (reset == S_OK) reset = dc->ResetDS();
        if (bitmap == S_OK) bitmap = dc->put_Bitmap(0);
    });
    ASSERT_EQ(dc->GetBitmapValue(2, 0, ORDER_GRAY, &r), S_OK) << r;
    EXPECT_EQ(reset, kRaised(20013));
    EXPECT_EQ(bitmap, kRaised(20013));
    dc->get_Bitmap(&block);
    EXPECT_NE(block, 0);
    // a handler that clears the flag stops the decode after its event
    host->ClearEvents();
    host->OnEvent(u"ProgressStatus", [this](YxComTestHost &, DISPID, VARIANT *, UINT) {
        dc->put_EnableProgressEvent(VARIANT_FALSE);
    });
    // With errors off the code of the cancelled decode is read from r, whose value is only
    // required not to be 0.
    dc->put_EnableMethodErrors(VARIANT_FALSE);
    r = 0;
    dc->GetBitmapValue(1, 0, ORDER_GRAY, &r);
    EXPECT_NE(r, 0);
    EXPECT_EQ(host->Events().size(), 1u);
    // A cancelled decode differs from a refused one: an index out of range leaves the previous
    // bitmap in place, while a decode that was started and stopped leaves none.
    dc->get_Bitmap(&block);
    EXPECT_EQ(block, 0) << "a cancelled decode leaves no bitmap";
}

TEST_F(DicomControl, ARasterTakesTheBitmapByCopyAndByReference) {
    // SetUp registers only the DICOM server; the raster control lives in a second library and is
    // needed in this test alone.
    ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
    Load("native16.dcm");
    Goto(TAG_PIXEL_DATA);
    SHORT r = 0;
    ASSERT_EQ(dc->GetBitmapValue(0, 0, ORDER_GRAY, &r), S_OK);
    IYorlRaster *raster = nullptr;
    ASSERT_EQ(Create(u"YorlRaster.YorlRaster.121", IID_IYorlRaster, reinterpret_cast<void **>(&raster)), S_OK);
    LONG block = 0;
    dc->get_Bitmap(&block);
    ASSERT_EQ(raster->put_Bitmap(block), S_OK);
    SHORT bits = 0;
    raster->get_BitmapBits(&bits);
    EXPECT_EQ(bits, 16);
    dc->get_Bitmap(&block);
    EXPECT_EQ(BitmapOf(block)->nWidth, 16) << "a copy leaves the control's own";
    GlobalUnlock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block)));
    // From here on the raster takes over the bitmap it is given and does not copy it. The control
    // keeps its block, but what remains in it is a bitmap of 1 by 1 pixel and 1 bit, as checked
    // below, while the raster goes on reporting 16 bits.
    raster->put_RefBitmap(VARIANT_TRUE);
    dc->get_Bitmap(&block);
    ASSERT_EQ(raster->put_Bitmap(block), S_OK);
    dc->get_Bitmap(&block);
    ASSERT_NE(block, 0);
    const struct_YORL_Bitmap *left = BitmapOf(block);
    EXPECT_EQ(left->nWidth, 1);
    EXPECT_EQ(left->nHeight, 1);
    EXPECT_EQ(left->nBitsPerPixel, 1);
    GlobalUnlock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block)));
    raster->get_BitmapBits(&bits);
    EXPECT_EQ(bits, 16);
    raster->Release();
}

// ---- conformance -----------------------------------------------------------------------------

TEST_F(DicomControl, ConformanceFiresOncePerFindingUntilAHandlerStops) {
    Load("faulty.dcm");
    // Drops whatever the loading fired, since the number of events is what the test is about.
    host->ClearEvents();
    VARIANT_BOOL ok = VARIANT_TRUE;
    ASSERT_EQ(dc->ConformanceTestDS(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    std::vector<int> flags;
    for (const auto &e : host->Events())
        if (e.id == 1) flags.push_back(e.args[0].iVal);
    ASSERT_EQ(flags.size(), 2u);
    for (int f : flags) EXPECT_TRUE(f & CALLBACK_ERROR_MAX_VM) << f;
    EXPECT_EQ(CurrentTag(), 0x00200010) << "the last faulty element stays current";
    // The flag is off before the test starts and one event still comes: it does not silence the
    // events but ends the run after the first finding. The cursor shows it, standing on 0x00100040
    // and not on the later 0x00200010.
    dc->put_EnableConformanceStatus(VARIANT_FALSE);
    host->ClearEvents();
    ASSERT_EQ(dc->ConformanceTestDS(&ok), S_OK);
    EXPECT_EQ(host->Events().size(), 1u);
    EXPECT_EQ(CurrentTag(), 0x00100040);
}

// ---- dictionaries -----------------------------------------------------------------------------

TEST_F(DicomControl, DictionariesAreSharedAndRestorable) {
    SHORT r = -5;
    ASSERT_EQ(dc->FindVR(VR_PN, &r), S_OK);
    EXPECT_EQ(r, -5);
    IDICOMVRItem *vr = nullptr;
    dc->get_CurrentVR(&vr);
    ASSERT_NE(vr, nullptr);
    SHORT code = 0;
    vr->get_Code(&code);
    // The code is the two letters of the VR in one 16-bit number, the first in the high byte: 'P'
    // is 0x50 and 'N' is 0x4E, which gives 0x504E = 20558.
    EXPECT_EQ(code, 20558);
    vr->Release();
    // every VR row, then 20000 with the last one kept
    ASSERT_EQ(dc->MoveFirstVR(&r), S_OK);
    // seen starts at 1 for the row MoveFirstVR already stands on; the loop adds one for each
    // further row.
    LONG rows = 0, seen = 1;
    dc->GetVRCount(&rows);
    dc->put_EnableMethodErrors(VARIANT_FALSE);
    // r is set to 0 once before the loop, because a successful move leaves it alone. It turns
    // non-zero at the end of the table, and that ends the loop.
    for (r = 0; dc->MoveNextVR(&r), r == 0;) ++seen;
    EXPECT_EQ(r, 20000);
    EXPECT_EQ(seen, rows);
    dc->put_EnableMethodErrors(VARIANT_TRUE);
    // the names of 200 tags are pydicom's
    std::istringstream in(Slurp(Fixture("names.txt")));
    int compared = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 10) continue;
        const LONG tag = static_cast<LONG>(std::stoul(line.substr(0, 8), nullptr, 16));
        ASSERT_EQ(dc->FindTag(tag, &r), S_OK) << line;
        IYorlDICOMTag *t = nullptr;
        dc->get_CurrentTag(&t);
        ASSERT_NE(t, nullptr);
        BSTR name = nullptr;
        t->get_Name(&name);
        // retirements differ between dictionary editions; the names do not
        EXPECT_EQ(Unretired(Narrow(name)), Unretired(line.substr(9)));
        SysFreeString(name);
        t->Release();
        ++compared;
    }
    EXPECT_EQ(compared, 200);
    // a reset through one control is seen by another; the default comes back
    IYorlDICOM *other = nullptr;
    extra.push_back({NewHost(true, &other), other});
    // The other control is placed on a row first, so that the next step tests a cursor whose row
    // is removed under it and not merely an empty table.
    ASSERT_EQ(other->MoveFirstTag(&r), S_OK);
    dc->ResetTag();
    r = 0;
    EXPECT_EQ(other->MoveNextTag(&r), kRaised(20000)) << "the row it held is gone";
    r = 0;
    EXPECT_EQ(other->MoveFirstTag(&r), kRaised(20000));
    // Needed for more than the check that follows: the table belongs to the process, and later
    // tests would find it empty.
    dc->DefaultTag();
    EXPECT_EQ(other->MoveFirstTag(&r), S_OK);
    // a UID item's Type writes the shared row
    ASSERT_EQ(dc->FindUID(Text("1.2.840.10008.1.2"), &r), S_OK);
    IDICOMUIDItem *uid = nullptr;
    dc->get_CurrentUID(&uid);
    ASSERT_NE(uid, nullptr);
    LONG type = 0;
    // The old type is kept so that it can be put back before the test ends. The change goes to the
    // row all controls share, which is how the second control's item sees it.
    uid->get_Type(&type);
    EXPECT_EQ(uid->put_Type(DICOM_UID_TYPE_OTHER), S_OK);
    IDICOMUIDItem *again = nullptr;
    ASSERT_EQ(other->FindUID(Text("1.2.840.10008.1.2"), &r), S_OK);
    other->get_CurrentUID(&again);
    LONG now = -1;
    again->get_Type(&now);
    EXPECT_EQ(now, DICOM_UID_TYPE_OTHER);
    uid->put_Type(type);
    again->Release();
    uid->Release();
    // an IOD row handle: a class and its first module; a forged one clears
    ASSERT_EQ(dc->FindClassIOD(DICOM_CLASS_CT_IMAGE_STORAGE, &r), S_OK);
    ASSERT_EQ(dc->MoveChildIOD(&r), S_OK);
    IDICOMIODItem *mod = nullptr;
    dc->get_CurrentIOD(&mod);
    ASSERT_NE(mod, nullptr);
    SHORT kind = -1;
    mod->get_Type(&kind);
    EXPECT_EQ(kind, DICOM_IOD_TYPE_MODULE);
    LONG hIOD = 0;
    mod->get_hIOD(&hIOD);
    VARIANT_BOOL ok = VARIANT_FALSE;
    // The handle came from an item of dc and is accepted by another control, because the IOD table
    // is shared between them. It is valid only as long as that item lives, so the item is released
    // after this call.
    ASSERT_EQ(other->SetCurrentIOD(hIOD, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    mod->Release();
    EXPECT_EQ(other->SetCurrentIOD(hIOD, &ok), kRaised(20000)) << "the item's token went with it";
    EXPECT_EQ(ok, VARIANT_FALSE);
}

// ---- tokens --------------------------------------------------------------------------------------

TEST_F(DicomControl, ElementAndModuleItemsOutliveWhatTheyName) {
    Load("native16.dcm");
    Goto(0x00100010);
    IDICOMDSElement *kept = nullptr;
    dc->get_CurrentElement(&kept);
    ASSERT_NE(kept, nullptr);
    LONG h = 0;
    kept->get_hElement(&h);
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Without a current element, the tag read next can only be the work of SetCurrentElement.
    dc->put_CurrentElement(0);
    ASSERT_EQ(dc->SetCurrentElement(h, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(CurrentTag(), 0x00100010);
    // Resetting the data set ends the handles of its elements. The handle is then answered with
    // False, while the item object can still be read because it holds its own copy of the tag.
    dc->ResetDS();
    EXPECT_EQ(dc->SetCurrentElement(h, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    LONG tag = 0;
    kept->get_Tag(&tag);
    EXPECT_EQ(tag, 0x00100010) << "the item keeps its copy";
    kept->Release();
    // a module view read after the control dropped its data set
    Load("native16.dcm");
    dc->InitDS(DICOM_CLASS_SC_IMAGE_STORAGE, 0);
    SHORT r = 0;
    ASSERT_EQ(dc->InsertModule(DICOM_MODULE_PATIENT, VARIANT_FALSE, &r), S_OK);
    IDICOMDSModule *mod = nullptr;
    dc->get_CurrentModule(&mod);
    ASSERT_NE(mod, nullptr);
    LONG count = 0;
    mod->get_ElementCount(&count);
    EXPECT_GT(count, 0);
    IDICOMDSElement *first = nullptr;
    EXPECT_EQ(mod->get_Element(0, &first), S_OK);
    ASSERT_NE(first, nullptr);
    first->Release();
    // An index past the end is no error: the call returns S_FALSE and sets the result to null, so
    // the caller has to test the pointer. The same answer comes once the data set behind the view
    // is gone.
    EXPECT_EQ(mod->get_Element(1000, &first), S_FALSE);
    EXPECT_EQ(first, nullptr);
    dc->put_DSTempPath(Text(g_dir));
    EXPECT_EQ(mod->get_Element(0, &first), S_FALSE);
    EXPECT_EQ(first, nullptr);
    mod->Release();
}

// Two uses of nested data: the records of a directory, moved through by key, and a sequence copied
// from the data set of another control.
TEST_F(DicomControl, DirectoryKeysAndSubtreesOfOtherDataSets) {
    dc->put_DSTempPath(Text(g_dir));
    dc->InitDS(DICOM_CLASS_BASIC_DIRECTORY, 0);
    SHORT r = 0;
    ASSERT_EQ(dc->InsertKey(Text("PATIENT"), VARIANT_FALSE, &r), S_OK);
    ASSERT_EQ(dc->InsertKey(Text("STUDY"), VARIANT_FALSE, &r), S_OK);
    BSTR key = nullptr;
    dc->GetKeyValue(&key);
    EXPECT_EQ(Narrow(key), "STUDY");
    SysFreeString(key);
    // The second insert placed STUDY beneath PATIENT, although both were inserted with the same
    // argument, so going up one key leads to PATIENT.
    ASSERT_EQ(dc->MoveParentKey(&r), S_OK);
    dc->GetKeyValue(&key);
    EXPECT_EQ(Narrow(key), "PATIENT");
    SysFreeString(key);
    dc->put_CurrentElement(0);
    ASSERT_EQ(dc->FindFirstKey(Text("STUDY"), VARIANT_FALSE, &r), S_OK);
    dc->put_EnableMethodErrors(VARIANT_FALSE);
    r = 0;
    dc->MoveChildKey(&r);
    EXPECT_EQ(r, 20000) << "a study without series";
    dc->put_EnableMethodErrors(VARIANT_TRUE);
    // the subtree of another control's element, copied in at the top
    IYorlDICOM *other = nullptr;
    extra.push_back({NewHost(true, &other), other});
    ASSERT_EQ(other->LoadDS(Text(Fixture("native16.dcm")), 0, &r), S_OK);
    ASSERT_EQ(other->FindFirstElement(0x0040A730, VARIANT_FALSE, &r), S_OK);
    IDICOMDSElement *seq = nullptr;
    other->get_CurrentElement(&seq);
    LONG hSeq = 0, hOther = 0;
    // An element handle has meaning only together with its data set, so both numbers are fetched:
    // InsertDS takes the data set first and the element within it second.
    seq->get_hElement(&hSeq);
    seq->Release();
    other->get_hDicomDS(&hOther);
    dc->put_DSTempPath(Text(g_dir));
    // the items of the other's sequence into a sequence of this one, at the cursor
    ASSERT_EQ(dc->InsertElement(VARIANT_FALSE, 0x0040A730, 0, VARIANT_TRUE, 0, &r), S_OK);
    r = -5;
    // With an element handle only what lies beneath that element is copied, into the current
    // element here. The name element of the other data set must therefore not be found afterwards.
    ASSERT_EQ(dc->InsertDS(hOther, hSeq, &r), S_OK);
    EXPECT_EQ(r, -5);
    dc->put_CurrentElement(0);
    ASSERT_EQ(dc->FindFirstElement(0x00080104, VARIANT_FALSE, &r), S_OK) << "the nested item came along";
    LONG level = 0;
    dc->GetElementLevel(&level);
    // Counting from 0: the sequence is at 0, its item at 1, the inner sequence at 2, its item at 3
    // and the element at 4.
    EXPECT_EQ(level, 4) << "sequence, item, sequence, item, element";
    r = 0;
    EXPECT_EQ(dc->FindFirstElement(0x00100010, VARIANT_FALSE, &r), kRaised(20000)) << "only the subtree";
    // an element handle of this control's own data set is no element of the other's
    IDICOMDSElement *mine = nullptr;
    dc->get_CurrentElement(&mine);
    LONG hMine = 0;
    mine->get_hElement(&hMine);
    mine->Release();
    r = 0;
    // The handle is a live one, but it belongs to dc's own data set. InsertDS checks that the
    // element is part of the data set named by the first argument, and otherwise reports 20000.
    EXPECT_EQ(dc->InsertDS(hOther, hMine, &r), kRaised(20000));
}

TEST_F(DicomControl, CommandSetsCopyThroughTheirTexts) {
    IYorlDICOM *other = nullptr;
    extra.push_back({NewHost(true, &other), other});
    other->put_DSTempPath(Text(g_dir));
    ASSERT_EQ(other->InitCS(COMMAND_C_ECHO, VARIANT_TRUE), S_OK);
    // The Info properties are a separate store, filled from the command set only by this call. The
    // same step is needed on dc after the copy before its properties can be compared.
    other->GetInfoCS();
    SHORT command = 0;
    VARIANT_BOOL request = 0;
    other->get_InfoCommand(&command);
    other->get_InfoRequest(&request);
    EXPECT_EQ(command, COMMAND_C_ECHO);
    EXPECT_EQ(request, VARIANT_TRUE);
    LONG h = 0;
    other->get_hDicomDS(&h);
    SHORT r = -5;
    ASSERT_EQ(dc->SetCommandSet(h, &r), S_OK);
    EXPECT_EQ(r, -5);
    dc->GetInfoCS();
    dc->get_InfoCommand(&command);
    EXPECT_EQ(command, COMMAND_C_ECHO);
    // an empty data set: 20013 and an empty new one
    other->ResetDS();
    r = 0;
    // h still names the data set after ResetDS, which only emptied it. The refusal is about the
    // missing command set, not about the handle.
    EXPECT_EQ(dc->SetCommandSet(h, &r), kRaised(20013));
    // InitCS without a data set makes none
    IYorlDICOM *bare = nullptr;
    extra.push_back({NewHost(true, &bare), bare});
    bare->put_EnableMethodErrors(VARIANT_FALSE);
    // Unlike LoadDS, InitCS does not create a data set where there is none. It answers S_FALSE,
    // and the handle read next stays 0.
    EXPECT_EQ(bare->InitCS(COMMAND_C_ECHO, VARIANT_TRUE), S_FALSE);
    bare->get_hDicomDS(&h);
    EXPECT_EQ(h, 0);
}

} // namespace
