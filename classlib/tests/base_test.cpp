// YBase: the error ring, the status texts and the error display. The class
// library's two registers live through the whole program, so no final
// release lowers the libraries' counts in between.
#include <yx/yxclasslib.h>
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// The error list, its depth and the display switch are static in YBase and so shared by the whole
// program. The fixture puts them back before and after each test, so that no test depends on what
// ran earlier.
class ErrorList : public ::testing::Test {
protected:
    // Clearing keeps the capacity, so the depth needs its own reset. Automatic display is switched
    // off because a recorded failure would otherwise open a message box.
    void SetUp() override {
        YBase::ClearErrorList();
        YBase::SetErrorListDepth(1);
        YBase::EnableAutoErrorDisplay(0);
    }
    void TearDown() override {
        YBase::EnableAutoErrorDisplay(0);
        YBase::SetErrorListDepth(1);
        YBase::ClearErrorList();
    }
    // Index 0 is the newest entry. The loop must stop at the number of errors: a larger index is
    // cut to the oldest entry and would return it again.
    static std::vector<int> NewestFirst() {
        std::vector<int> out;
        for (UINT n = 0; n < YBase::GetErrorsNumber(); ++n) out.push_back(YBase::GetErrorFromList(n));
        return out;
    }
};

TEST_F(ErrorList, Fresh) {
    EXPECT_EQ(YBase::GetErrorsNumber(), 0u);
    // An empty list answers 1, the success code, whatever the index.
    EXPECT_EQ(YBase::GetErrorFromList(0), 1);
    EXPECT_EQ(YBase::GetErrorFromList(5), 1);
    EXPECT_EQ(YBase::GetErrorListDepth(), 1u);
}

// One scenario for the ring: set the depth, record the first codes, change the depth if resize is
// not 0, record the second codes, then compare the entries from newest to oldest.
struct RingCase {
    const char *name;
    UINT depth;
    std::vector<int> record;
    UINT resize; // 0: none
    std::vector<int> record2;
    std::vector<int> newestFirst;
};

// A success that is the newest entry is overwritten by the next code, so -2, 1, -9 leaves -9, -2.
// When the ring is full the oldest entry goes: at depth 3 the codes -11 to -15 leave -15, -14,
// -13. Growing that ring to 5 keeps those three, and -16 and -17 then fill the new places.
// Shrinking drops the oldest entries first.
const RingCase kRings[] = {
    {"depth 1 keeps the newest", 1, {-2, -9}, 0, {}, {-9}},
    {"a success is replaced", 3, {-2, 1, -9}, 0, {}, {-9, -2}},
    {"a success after errors is the newest entry", 3, {-2, -9, 1}, 0, {}, {1, -9, -2}},
    {"successes in a row stay one", 3, {1, 1, -5, 1, 1}, 0, {}, {1, -5}},
    {"wrapped ring", 3, {-11, -12, -13, -14, -15}, 0, {}, {-15, -14, -13}},
    {"growing keeps the order of age", 3, {-11, -12, -13, -14, -15}, 5, {-16, -17}, {-17, -16, -15, -14, -13}},
    {"growing a list that is not full", 4, {-11, -12}, 6, {-13}, {-13, -12, -11}},
    {"shrinking a wrapped ring keeps the newest", 3, {-11, -12, -13, -14, -15}, 2, {}, {-15, -14}},
    {"shrinking below the count", 5, {-11, -12, -13, -14}, 2, {-15}, {-15, -14}},
    {"shrinking above the count", 5, {-11, -12}, 3, {-13, -14}, {-14, -13, -12}},
};

TEST_F(ErrorList, Ring) {
    for (const RingCase &c : kRings) {
        SCOPED_TRACE(c.name);
        // The list is emptied before the depth is set, since a resize carries existing entries
        // over and the previous case would leak into this one.
        YBase::ClearErrorList();
        YBase::SetErrorListDepth(c.depth);
        for (int code : c.record) YBase::RecordError(code);
        if (c.resize) {
            // The answer is the depth before the change, not the new one.
            EXPECT_EQ(YBase::SetErrorListDepth(c.resize), c.depth);
            EXPECT_EQ(YBase::GetErrorListDepth(), c.resize);
        }
        for (int code : c.record2) YBase::RecordError(code);
        EXPECT_EQ(NewestFirst(), c.newestFirst);
    }
}

TEST_F(ErrorList, IndexesAreCutToTheOldest) {
    YBase::SetErrorListDepth(3);
    for (int code : {-11, -12, -13, -14, -15}) YBase::RecordError(code);
    EXPECT_EQ(YBase::GetErrorFromList(0), -15);
    EXPECT_EQ(YBase::GetErrorFromList(2), -13);
    // Three entries are held, so index 7 is cut to 2, the oldest one.
    EXPECT_EQ(YBase::GetErrorFromList(7), -13);
    EXPECT_EQ(YBase::GetErrorsNumber(), 3u);
    YBase::ClearErrorList();
    EXPECT_EQ(YBase::GetErrorsNumber(), 0u);
    EXPECT_EQ(YBase::GetErrorListDepth(), 3u); // clearing keeps the capacity
}

TEST_F(ErrorList, DepthChangesThatDoNothing) {
    // Depth 0 is refused: the answer is 0 in place of the previous depth, and the depth stays 1.
    EXPECT_EQ(YBase::SetErrorListDepth(0), 0u);
    EXPECT_EQ(YBase::GetErrorListDepth(), 1u);
    EXPECT_EQ(YBase::SetErrorListDepth(1), 1u);
    EXPECT_EQ(YBase::SetErrorListDepth(4), 1u);
    EXPECT_EQ(YBase::SetErrorListDepth(4), 4u);
}

// Threads that record at once lose nothing: every code lands in its own entry.
TEST_F(ErrorList, ConcurrentRecordingKeepsEveryCode) {
    constexpr int kPerThread = 2000;
    // The depth equals the number of codes recorded, 4000, so none is pushed out and a lost record
    // shows up in the count.
    YBase::SetErrorListDepth(2 * kPerThread);
    // One thread records -1 to -2000 and the other -2001 to -4000. The codes are distinct, and
    // none is a success, which the next record would replace.
    auto record = [](int first) {
        for (int i = 0; i < kPerThread; ++i) YBase::RecordError(-(first + i));
    };
    std::thread a(record, 1), b(record, 1 + kPerThread);
    a.join();
    b.join();
    ASSERT_EQ(YBase::GetErrorsNumber(), UINT(2 * kPerThread));
    std::vector<int> seen = NewestFirst();
    std::sort(seen.begin(), seen.end());
    // Sorted ascending, the list must run from -4000 at index 0 to -1 at index 3999 without a gap
    // or a repeat.
    for (int i = 0; i < 2 * kPerThread; ++i) ASSERT_EQ(seen[i], -(2 * kPerThread) + i);
}

struct TextCase {
    int code;
    const char *text;
};

// The codes probe the edges of the two ranges that have entries: -430 and -1083 are still known,
// while -431, -999 and -1084 are not. A known code may have an empty text, which differs from the
// answer for an unknown code. The comparison is exact, down to the space at the end of the text
// for -1056.
TEST_F(ErrorList, Texts) {
    const TextCase kTexts[] = {
        {1, "Operation Successful"},
        {0, "Function not successful"},
        {-2, "Invalid bitmap handle"},
        {-13, "Invalid parmameter passed"},
        {-30, "Internal error - call Yorl"},
        {-62, "Internal error - call Yorl"},
        {-143, ""},
        {-231, "Bad Polygon used to define region extents; probably beyond the \ndimensions of the source image or "
               "bad vertices."},
        {-425, "Invalid bar code area location"},
        {-430, ""},
        {-431, "Not a Yorvex error code"},
        {-999, "Not a Yorvex error code"},
        {-1000, "Bitmap not allocated"},
        {-1039, "yxkernel dll not loaded"},
        {-1056, "Bitmap is a bitmaplist member "},
        {-1075, "yxbarcode.dll not loaded"},
        {-1076, ""},
        {-1083, ""},
        {-1084, "Not a Yorvex error code"},
        {2, "Not a Yorvex error code"},
    };
    for (const TextCase &t : kTexts) EXPECT_STREQ(YBase::GetErrorString(t.code), t.text) << t.code;
}

TEST_F(ErrorList, SetErrorString) {
    char old[300];
    // Filling the buffer with 'x' makes the string comparison below prove that a terminator was
    // written.
    memset(old, 'x', sizeof old);
    ASSERT_NE(YBase::SetErrorString(-2, "ten chars!", old, sizeof old), 0);
    EXPECT_STREQ(old, "Invalid bitmap handle");
    EXPECT_STREQ(YBase::GetErrorString(-2), "ten chars!");
    // a short buffer gets only its length of the old text
    char four[4];
    // Also puts the original text of -2 back, since the texts are shared by the whole program. The
    // four bytes are filled without a terminator, so they are compared by length.
    ASSERT_NE(YBase::SetErrorString(-2, "Invalid bitmap handle", four, sizeof four), 0);
    EXPECT_EQ(std::string(four, 4), "ten ");
    // longer texts are cut to 255 characters
    const std::string longText(400, 'L');
    ASSERT_NE(YBase::SetErrorString(-1083, longText.c_str(), nullptr, 0), 0);
    EXPECT_EQ(std::string(YBase::GetErrorString(-1083)), longText.substr(0, 255));
    // Restores the empty text that the Texts test expects for -1083.
    ASSERT_NE(YBase::SetErrorString(-1083, "", nullptr, 0), 0);
    // codes without an entry are refused
    for (int code : {1, 2, -431, -999, -1084}) EXPECT_EQ(YBase::SetErrorString(code, "x", nullptr, 0), 0) << code;
    EXPECT_STREQ(YBase::GetErrorString(1), "Operation Successful");
}

TEST_F(ErrorList, SwitchesAnswerThePreviousValue) {
    YBase b;
    EXPECT_EQ(b.IsCallBackEnabled(), 0u);
    EXPECT_EQ(b.IsStatusCallBackEnabled(), 0u);
    EXPECT_EQ(b.EnableCallBack(1), 0u);
    // The switch keeps the value as given and does not reduce it to 1, so 2 is read back as 2.
    EXPECT_EQ(b.EnableCallBack(2), 1u);
    EXPECT_EQ(b.IsCallBackEnabled(), 2u);
    EXPECT_EQ(b.EnableStatusCallBack(1), 0u);
    EXPECT_EQ(b.IsStatusCallBackEnabled(), 1u);
    EXPECT_EQ(b.StatusCallBack(50), 1);
    // the three registers (bitmaps, status, multimedia objects) and this one
    EXPECT_EQ(YBase::m_nInstanceCounter, 4);
}

TEST_F(ErrorList, TheBaseManagerHasNoCompanions) {
    YBase owner;
    // Starts as null so that the check after the loop shows that no call wrote to it.
    YBase *(*slot)() = nullptr;
    for (int kind = 0; kind < 16; ++kind) {
        EXPECT_EQ(YBase::Yorl_ObjectManager(static_cast<tagYWRAPPEROBJECTTYPE>(kind), &owner, &slot), nullptr);
        EXPECT_EQ(YBase::Yorl_ObjectManager(static_cast<tagYWRAPPEROBJECTTYPE>(kind), &owner, nullptr), nullptr);
    }
    EXPECT_EQ(slot, nullptr);
}

// VersionInfo needs the kernel library and gives -1039 without it. Successes are recorded as well
// as failures, so the newest entry follows each call. The test expects a kernel use count of 0 at
// the start, so any test that loads the kernel has to release it.
TEST_F(ErrorList, NotLoadedAndBack) {
    struct_version_information v{};
    EXPECT_EQ(YBase::VersionInfo(&v), -1039);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1039);
    ASSERT_EQ(YBase::LoadLibraries(YL_KERNEL), YL_KERNEL);
    EXPECT_EQ(YBase::VersionInfo(&v), 1);
    EXPECT_EQ(YBase::GetErrorFromList(0), 1);
    YBase::UnloadLibraries(YL_KERNEL);
    EXPECT_EQ(YBase::VersionInfo(&v), -1039);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1039);
}

// Picks the message boxes out of the platform's test log, oldest first. The log keeps growing
// until YxTestUserLogClear, so a test clears it before counting boxes.
std::vector<YxTestUserLogEntry> Boxes() {
    std::vector<YxTestUserLogEntry> out;
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry e{};
        if (YxTestUserLogGet(i, &e) && e.nKind == YX_USERLOG_MESSAGEBOX) out.push_back(e);
    }
    return out;
}

TEST_F(ErrorList, AutomaticDisplayShowsEachFailureOnce) {
    YxTestUserLogClear();
    struct_version_information v{};
    EXPECT_EQ(YBase::EnableAutoErrorDisplay(1), 0u);
    YBase::RecordError(1);
    EXPECT_TRUE(Boxes().empty());
    // The failure is recorded inside VersionInfo, and that record alone opens the box; the test
    // makes no display call.
    EXPECT_EQ(YBase::VersionInfo(&v), -1039);
    std::vector<YxTestUserLogEntry> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].szCaption, "YORL ERROR");
    EXPECT_STREQ(boxes[0].szText, "yxkernel dll not loaded");
    EXPECT_EQ(boxes[0].hOwner, nullptr);
    // Without an owner window the box is task-modal; DisplayErrorForms checks the other case.
    EXPECT_EQ(boxes[0].uType, MB_OK | MB_USERICON | MB_TASKMODAL);
    EXPECT_EQ(boxes[0].uIcon, 133u);
    EXPECT_EQ(boxes[0].dwLanguageId, 9u);
    // The box must name the module that contains RecordError, because the icon is loaded from that
    // module's resources.
    EXPECT_EQ(boxes[0].hInstance, YxModuleFromAddress(reinterpret_cast<const void *>(&YBase::RecordError)));
    EXPECT_NE(LoadIconA(boxes[0].hInstance, MAKEINTRESOURCEA(133)), nullptr);
    // a success shows nothing; a switch other than exactly 1 shows nothing
    ASSERT_EQ(YBase::LoadLibraries(YL_KERNEL), YL_KERNEL);
    EXPECT_EQ(YBase::VersionInfo(&v), 1);
    YBase::UnloadLibraries(YL_KERNEL);
    EXPECT_EQ(YBase::EnableAutoErrorDisplay(2), 1u);
    YBase::RecordError(-9);
    // Still the one box from the failed VersionInfo: neither the success nor the -9 recorded with
    // the switch at 2 added another.
    EXPECT_EQ(Boxes().size(), 1u);
    YxTestUserLogClear();
}

TEST_F(ErrorList, DisplayErrorForms) {
    YxTestUserLogClear();
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Recorded for the DisplayErrorFromList call below. Showing -1039 and a text in between does
    // not record anything, so -7 is still the newest entry and gives "Error reading file".
    YBase::RecordError(-7);
    EXPECT_EQ(YBase::DisplayError(owner, -1039), IDOK);
    EXPECT_EQ(YBase::DisplayError(nullptr, "own text"), IDOK);
    EXPECT_EQ(YBase::DisplayError(nullptr, static_cast<const char *>(nullptr)), 0);
    EXPECT_EQ(YBase::DisplayErrorFromList(nullptr, 0), IDOK);
    std::vector<YxTestUserLogEntry> boxes = Boxes();
    // Four calls to DisplayError and DisplayErrorFromList, three boxes: the null text answers 0
    // and shows nothing.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_STREQ(boxes[0].szText, "yxkernel dll not loaded");
    EXPECT_EQ(boxes[0].hOwner, owner);
    EXPECT_EQ(boxes[0].uType, MB_OK | MB_USERICON); // an owner: not task-modal
    EXPECT_STREQ(boxes[1].szText, "own text");
    EXPECT_STREQ(boxes[2].szText, "Error reading file");
    DestroyWindow(owner);
    YxTestUserLogClear();
}

// Carries the button to press into the dialog callback and the texts of the list box back out to
// the test.
struct ListScript {
    std::vector<std::string> items;
    int press = IDCANCEL;
    bool done = false;
};

BOOL ReadAndPress(HWND hDlg, void *ctx) {
    auto *s = static_cast<ListScript *>(ctx);
    // The callback may run more than once for a dialog. The flag makes it act the first time only,
    // so items are not collected twice.
    if (s->done) return FALSE;
    s->done = true;
    const int n = static_cast<int>(SendDlgItemMessageA(hDlg, 1003, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT copies without being told the buffer size. SetErrorString cuts texts to 255
        // characters, so 300 bytes leave room.
        char text[300] = {};
        SendDlgItemMessageA(hDlg, 1003, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        s->items.push_back(text);
    }
    char title[64] = {};
    GetWindowTextA(hDlg, title, sizeof title);
    EXPECT_STREQ(title, "Yorl Error List");
    // The click comes last because it can end the dialog, and the list and the title must be read
    // before that.
    YxTestDlgClick(hDlg, s->press);
    return TRUE;
}

TEST_F(ErrorList, ErrorListDialog) {
    YBase::SetErrorListDepth(4);
    for (int code : {-7, -9, -1039}) YBase::RecordError(code);
    ListScript newest;
    // The script has to be in place before DisplayErrorList, which returns only after the dialog
    // is closed.
    YxTestSetDialogScript(ReadAndPress, &newest);
    // A second argument of 1 lists the newest error first, and 0 the oldest first. Cancel answers
    // 0 and leaves the list as it was, while button 1005 answers 1.
    EXPECT_EQ(YBase::DisplayErrorList(nullptr, 1), 0);
    EXPECT_EQ(newest.items, (std::vector<std::string>{"yxkernel dll not loaded", "Invalid file format",
                                                      "Error reading file"}));
    EXPECT_EQ(YBase::GetErrorsNumber(), 3u);
    ListScript oldest;
    oldest.press = 1005;
    YxTestSetDialogScript(ReadAndPress, &oldest);
    EXPECT_EQ(YBase::DisplayErrorList(nullptr, 0), 1);
    // The script holds a pointer to a local variable, so it is taken out before the test ends.
    YxTestSetDialogScript(nullptr, nullptr);
    EXPECT_EQ(oldest.items, (std::vector<std::string>{"Error reading file", "Invalid file format",
                                                      "yxkernel dll not loaded"}));
    EXPECT_EQ(YBase::GetErrorsNumber(), 0u); // "Clear" emptied it
}

} // namespace
