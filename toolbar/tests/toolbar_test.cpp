// The tool bar library on windows of the platform: handles, the built-in
// sets, rows and resizing by rows, adding and removing, faces switched on
// check, enable and hide, the drop-down chooser, the callbacks, the deep
// copies of the layout and the grey images (against numpy).
#include <gtest/gtest.h>
#include <yx/yxplatform.h>
#include <yx/yxtoolbar.h>
#include <yxplat_testing.h>

#include "pnm_oracle.h"
#include "toolbar_windows.h"

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One callback as it arrived. who tells the two callbacks apart, and the order in g_calls shows
// which ran first.
struct Call {
    std::string who;
    int id;
    void *data;
    void *user;
};
std::vector<Call> g_calls;

int UserCb(HTOOLBAR, int id, void *data, void *user) {
    g_calls.push_back({"user", id, data, user});
    return 0;
}
int AutoCb(HTOOLBAR, int id, void *data, void *user) {
    g_calls.push_back({"auto", id, data, user});
    return 0;
}

// Their values do not matter; the addresses serve as user pointers that a test can recognise.
int g_userTag, g_autoTag;

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

HWND MakeParent() {
    // A class name can be registered once in a process, while each test asks for a new parent.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "toolbar test parent";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "toolbar test parent", "parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                           nullptr);
}

// A solid 18 x 17 bitmap of one colour.
HBITMAP Solid(COLORREF c, int w = 18, int h = 17) {
    HDC screen = GetDC(nullptr);
    // Made for the screen and not for a fresh memory DC, whose default bitmap is monochrome and
    // would lose the colour.
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    HBRUSH br = CreateSolidBrush(c);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, br);
    DeleteObject(reinterpret_cast<HGDIOBJ>(br));
    // The bitmap must be out of the DC before the DC goes. It belongs to the caller, who deletes
    // it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

// Builds a record that borrows bm. The user value is derived from the id, so a read-back can be
// checked: id 8 carries 24.
_YBUTTONINFO MakeButton(uint32_t id, HBITMAP bm, const char *tip = "new") {
    _YBUTTONINFO b{};
    b.uStructSize = YBUTTONINFO_SIZE;
    b.uID = id;
    b.uState = TBSTATE_ENABLED;
    b.hBitmap = bm;
    // The record starts zeroed and the copy stops one short of the field, so the text ends in a
    // zero however long tip is.
    std::strncpy(b.szToolTip, tip, sizeof b.szToolTip - 1);
    b.dwUserValue = id * 3;
    return b;
}

// Gives each test a parent window and a fresh handle, and compares the platform's live GDI objects
// and windows at the end with those at the start. A test that forgets to delete a bitmap copy
// therefore fails in TearDown.
class Toolbar : public testing::Test {
protected:
    HWND parent = nullptr;
    HTOOLBAR tb = nullptr;
    YxLiveCounts start{};

    void SetUp() override {
        GetSysColorBrush(COLOR_BTNFACE); // the platform keeps it once made
        // Counted before the parent exists, so the parent must be gone again when the second count
        // is taken.
        YxTestLiveCounts(&start);
        parent = MakeParent();
        ASSERT_EQ(Y_TBInit(&tb), 1);
        g_calls.clear();
    }
    void TearDown() override {
        // A test that frees the handle itself sets tb to null to skip this.
        if (tb) EXPECT_EQ(Y_TBFree(tb), 1);
        DestroyWindow(parent);
        // Script and input state belong to the platform and not to the fixture, so they are reset
        // here to keep them from the next test.
        YxTestSetDialogScript(nullptr, nullptr);
        YxTestResetInput();
        YxLiveCounts end{};
        YxTestLiveCounts(&end);
        EXPECT_EQ(end.nGdiObjects, start.nGdiObjects);
        EXPECT_EQ(end.nWindows, start.nWindows);
    }

    // May be called several times in a test on the same handle. The callbacks are set after
    // Y_TBCreate, which drops those stored before.
    void Create(int kind) {
        ASSERT_EQ(Y_TBCreate(tb, parent, "Tools", kind), 1);
        ASSERT_EQ(Y_TBSetCallback(tb, UserCb, &g_userTag), 1);
        ASSERT_EQ(Y_TBSetAutomationCallback(tb, AutoCb, &g_autoTag), 1);
    }

    // The frame: the tool bar class's window owned by our parent (the
    // newest, for the chooser's is owned by the frame).
    HWND Frame() { return OwnedFrame(parent); }
    static HWND OwnedFrame(HWND owner) { return YxToolbarFrameOf(owner); }
    static HWND ChildOf(HWND frame) { return YxToolbarBarOf(frame); }
    HWND Bar() { return ChildOf(Frame()); }
    // The command id of the button at index, which is the member the group shows; -1 when there is
    // no such button.
    int Face(int index) {
        TBBUTTON b{};
        if (!SendMessageA(Bar(), TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b))) return -1;
        return b.idCommand;
    }
    int ButtonCount() { return static_cast<int>(SendMessageA(Bar(), TB_BUTTONCOUNT, 0, 0)); }
    int Rows() {
        // A value no row count takes, so an answer that was not written shows up in the
        // comparison.
        int r = -5;
        EXPECT_EQ(Y_TBGetRows(tb, &r), 1);
        return r;
    }

    // Reads the layout through the public deep copy and frees it again, so a call adds nothing to
    // the live counts.
    std::vector<int> GroupSizes() {
        _YTOOLBARINFO info{};
        EXPECT_EQ(Y_TBGetToolbarInfo(tb, &info), 1);
        std::vector<int> v;
        for (uint32_t i = 0; i < info.uGroupCount; ++i) v.push_back(int(info.pGroups[i].uButtonCount));
        EXPECT_EQ(Y_TBFreeToolbarInfo(tb, &info), 1);
        return v;
    }
    // The member ids group by group, for comparing the whole order and not just the sizes.
    std::vector<std::vector<uint32_t>> Ids() {
        _YTOOLBARINFO info{};
        EXPECT_EQ(Y_TBGetToolbarInfo(tb, &info), 1);
        std::vector<std::vector<uint32_t>> v;
        for (uint32_t i = 0; i < info.uGroupCount; ++i) {
            v.emplace_back();
            for (uint32_t k = 0; k < info.pGroups[i].uButtonCount; ++k)
                v.back().push_back(info.pGroups[i].pButtons[k].uID);
        }
        EXPECT_EQ(Y_TBFreeToolbarInfo(tb, &info), 1);
        return v;
    }
};

} // namespace

// ---- handles, class and callbacks ----------------------------------------------

TEST(ToolbarHandle, ForgedFreedAndNullHandlesAreRefused) {
    EXPECT_EQ(Y_TBInit(nullptr), YX_ERR_PARAMETER);
    HTOOLBAR h = nullptr;
    ASSERT_EQ(Y_TBInit(&h), 1);
    EXPECT_EQ(Y_TBIsValid(h), 1);
    // A block shaped by hand, with four letters in its second word, that Y_TBInit did not hand
    // out. It must be refused just like null.
    uint32_t forged[4] = {0, 0, 0, 0};
    std::memcpy(&forged[1], "Yorl", 4);
    auto *fake = reinterpret_cast<HTOOLBAR>(forged);
    for (HTOOLBAR bad : {HTOOLBAR(nullptr), fake}) {
        EXPECT_EQ(Y_TBIsValid(bad), 0);
        // The row and free calls answer with the handle status, whereas the four button calls
        // below answer a bad handle with the parameter status.
        EXPECT_EQ(Y_TBSetRows(bad, 1), YX_ERR_TOOLBAR_HANDLE);
        EXPECT_EQ(Y_TBFree(bad), YX_ERR_TOOLBAR_HANDLE);
        _YBUTTONINFO b{};
        EXPECT_EQ(Y_TBAddButton(bad, 1, &b, 0), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_TBRemoveButton(bad, 1), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_TBGetButtonInfo(bad, 1, &b), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_TBSetButtonInfo(bad, 1, &b), YX_ERR_PARAMETER);
    }
    EXPECT_EQ(Y_TBFree(h), 1);
    // The old value is still passed in after the free, and both calls must recognise it as no
    // longer theirs.
    EXPECT_EQ(Y_TBIsValid(h), 0);
    EXPECT_EQ(Y_TBCreate(h, nullptr, "x", TOOLBAR_EMPTY), YX_ERR_TOOLBAR_HANDLE);
}

TEST(ToolbarClass, RegisteredAtLoadThroughTheSystemModule) {
    HMODULE user = LoadLibraryA("USER32");
    ASSERT_NE(user, nullptr);
    EXPECT_NE(GetProcAddress(user, "RegisterClassExA"), nullptr);
    EXPECT_EQ(GetProcAddress(user, "NoSuchCall"), nullptr);
    FreeLibrary(user);
    // The class is registered for the library's own instance, so the window has to be created with
    // the module that holds Y_TBInit.
    HINSTANCE lib = YxModuleFromAddress(reinterpret_cast<const void *>(&Y_TBInit));
    // The null last argument leaves the window without a State, so its messages take the default
    // path of the window procedure.
    HWND w = CreateWindowExA(0, "Yorl Toolbar Class", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, lib, nullptr);
    ASSERT_NE(w, nullptr) << "the class is there once the library is";
    EXPECT_EQ(GetClassLongPtrA(w, GCL_STYLE), ULONG_PTR(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(GetClassLongPtrA(w, GCLP_HBRBACKGROUND), ULONG_PTR(COLOR_MENU + 1));
    DestroyWindow(w);
}

TEST_F(Toolbar, CallbacksAreCheckedStoredAndReadBack) {
    Create(TOOLBAR_EMPTY);
    // A null callback is refused and the stored one stays, which the read-back below shows.
    EXPECT_EQ(Y_TBSetCallback(tb, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_TBSetAutomationCallback(tb, nullptr, nullptr), YX_ERR_PARAMETER);
    TOOLBARCALLBACK fn = nullptr;
    void *user = nullptr;
    EXPECT_EQ(Y_TBGetCallback(tb, &fn, &user), 1);
    EXPECT_EQ(fn, &UserCb);
    EXPECT_EQ(user, &g_userTag);
    EXPECT_EQ(Y_TBGetCallback(tb, nullptr, &user), YX_ERR_PARAMETER);
    fn = nullptr;
    EXPECT_EQ(Y_TBGetCallback(tb, &fn, nullptr), YX_ERR_PARAMETER);
    // The function is written before the missing user pointer is noticed, so a failed call may
    // still have changed its first output.
    EXPECT_EQ(fn, &UserCb) << "the first is already written";
    // Create again drops the callbacks
    ASSERT_EQ(Y_TBCreate(tb, parent, "again", TOOLBAR_EMPTY), 1);
    EXPECT_EQ(Y_TBGetCallback(tb, &fn, &user), 1);
    EXPECT_EQ(fn, nullptr);
}

TEST_F(Toolbar, ClosingHidesTheWindowAndSendsMinusOneToBoth) {
    Create(TOOLBAR_PAINT);
    ASSERT_EQ(Y_TBSetVisible(tb, TRUE), 1);
    BOOL v = FALSE;
    ASSERT_EQ(Y_TBIsVisible(tb, &v), 1);
    EXPECT_TRUE(v);
    HWND f = Frame();
    ASSERT_NE(f, nullptr);
    // Zero without destruction: the window is hidden and can be shown again later.
    EXPECT_EQ(SendMessageA(f, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(f));
    ASSERT_EQ(Y_TBIsVisible(tb, &v), 1);
    EXPECT_FALSE(v);
    // One close makes one call to each callback, the automation callback first.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].who, "auto");
    EXPECT_EQ(g_calls[0].user, &g_autoTag);
    EXPECT_EQ(g_calls[1].who, "user");
    EXPECT_EQ(g_calls[1].user, &g_userTag);
    for (const Call &c : g_calls) {
        EXPECT_EQ(c.id, -1);
        EXPECT_EQ(c.data, nullptr);
    }
}

TEST_F(Toolbar, FreeFromInsideACallbackIsSafe) {
    Create(TOOLBAR_VECTOR);
    static HTOOLBAR victim;
    victim = tb;
    // The automation callback frees the very handle it is called for, in the middle of
    // Y_TBSetButtonChecked. The caller must still get its status back.
    ASSERT_EQ(Y_TBSetAutomationCallback(
                  tb, [](HTOOLBAR h, int, void *, void *) { return Y_TBFree(h); }, nullptr),
              1);
    EXPECT_EQ(Y_TBSetButtonChecked(tb, 30103), 1);
    EXPECT_EQ(Y_TBIsValid(victim), 0);
    // UserCb is still set at this point, so an empty record means the second call was dropped and
    // not that nobody listened.
    EXPECT_TRUE(g_calls.empty()) << "the user callback is not reached after a free";
    // Keeps TearDown from freeing the handle a second time.
    tb = nullptr;
}

// ---- the built-in sets and the layout copies ------------------------------------------

TEST_F(Toolbar, BuiltInSetsHaveTheirGroupsIdsAndTips) {
    struct Case {
        int kind;
        std::vector<int> sizes;
        uint32_t firstId;
        std::map<uint32_t, std::string> tips;
    };
    // The paint groups add up to 21 members with ids 30001 to 30021, the vector set to 17 groups
    // of one with ids 30101 to 30117. The tips are samples and not the full list.
    const Case cases[] = {
        {TOOLBAR_PAINT,
         {1, 6, 7, 3, 1, 1, 1, 1},
         30001,
         {{30001, "Paintbrush"}, {30007, "Curve Shape"}, {30014, "Color Region"}, {30020, "Border Color Picker"},
          {30021, "Mover"}}},
        {TOOLBAR_VECTOR,
         std::vector<int>(17, 1),
         30101,
         {{30101, "None"}, {30107, "Poly Bezier"}, {30115, "Raster"}, {30117, "Pan"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Create(c.kind);
        EXPECT_EQ(GroupSizes(), c.sizes);
        _YTOOLBARINFO info{};
        ASSERT_EQ(Y_TBGetToolbarInfo(tb, &info), 1);
        EXPECT_EQ(info.uStructSize, uint32_t(YTOOLBARINFO_SIZE));
        EXPECT_EQ(info.nBitmapWidth, 18);
        EXPECT_EQ(info.nBitmapHeight, 17);
        // Ids run on without a gap across group borders, so one counter serves all groups.
        uint32_t next = c.firstId;
        for (uint32_t g = 0; g < info.uGroupCount; ++g) {
            EXPECT_EQ(info.pGroups[g].uStructSize, uint32_t(YBUTTONGROUPINFO_SIZE));
            for (uint32_t k = 0; k < info.pGroups[g].uButtonCount; ++k) {
                const _YBUTTONINFO &b = info.pGroups[g].pButtons[k];
                EXPECT_EQ(b.uID, next++);
                EXPECT_EQ(b.uStructSize, uint32_t(YBUTTONINFO_SIZE));
                EXPECT_EQ(b.uState, TBSTATE_ENABLED);
                BITMAP bm{};
                ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(b.hBitmap), sizeof bm, &bm), int(sizeof bm));
                EXPECT_EQ(bm.bmWidth, 18);
                EXPECT_EQ(bm.bmHeight, 17);
                auto it = c.tips.find(b.uID);
                // EXPECT_STREQ compares the characters; the field is a fixed array in the record.
                if (it != c.tips.end()) EXPECT_STREQ(b.szToolTip, it->second.c_str());
            }
        }
        EXPECT_EQ(Y_TBFreeToolbarInfo(tb, &info), 1);
        // Freeing clears the array pointer but keeps the size field, so the record can be passed
        // in again.
        EXPECT_EQ(info.pGroups, nullptr);
        EXPECT_EQ(info.uStructSize, uint32_t(YTOOLBARINFO_SIZE));
        // one tool bar button per group, its first member the face
        EXPECT_EQ(ButtonCount(), int(c.sizes.size()));
        EXPECT_EQ(Face(0), int(c.firstId));
        // the tool tips come from the layout
        NMTTDISPINFOA d{};
        d.hdr.code = TTN_NEEDTEXTA;
        // The highest id in the sample list, which in both sets belongs to the last group.
        d.hdr.idFrom = c.tips.rbegin()->first;
        // The request goes straight to the frame with the id in the first argument, which is what
        // the frame looks the text up by.
        EXPECT_EQ(SendMessageA(Frame(), WM_NOTIFY, WPARAM(c.tips.rbegin()->first), reinterpret_cast<LPARAM>(&d)), 1);
        ASSERT_NE(d.lpszText, nullptr);
        EXPECT_STREQ(d.lpszText, c.tips.rbegin()->second.c_str());
    }
}

TEST_F(Toolbar, DeepCopiesAreFreedAndOnlyOurOwnArrays) {
    Create(TOOLBAR_PAINT);
    YxLiveCounts before{}, during{}, after{};
    YxTestLiveCounts(&before);
    _YTOOLBARINFO a{}, b{};
    ASSERT_EQ(Y_TBGetToolbarInfo(tb, &a), 1);
    ASSERT_EQ(Y_TBGetToolbarInfo(tb, &b), 1);
    YxTestLiveCounts(&during);
    // Two copies of 21 members each make 42 more bitmaps; a copy that shared handles would leave
    // the count lower.
    EXPECT_EQ(during.nGdiObjects, before.nGdiObjects + 2 * 21) << "a bitmap copy a button";
    // The two copies must differ from each other as well, or freeing one would take the bitmaps of
    // the other.
    EXPECT_NE(a.pGroups[1].pButtons[0].hBitmap, b.pGroups[1].pButtons[0].hBitmap);
    EXPECT_EQ(Y_TBFreeToolbarInfo(tb, &a), 1);
    EXPECT_EQ(Y_TBFreeToolbarInfo(tb, &b), 1);
    EXPECT_EQ(Y_TBFreeToolbarInfo(tb, &b), 1) << "a freed record is empty";
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    // a record the caller made itself: its arrays are not ours to free
    _YBUTTONINFO mine = MakeButton(1, nullptr);
    // Group and button live on the stack, so an attempt to free them would be an error. The call
    // must tell them from arrays it handed out, yet still clear the pointer.
    _YBUTTONGROUPINFO g{YBUTTONGROUPINFO_SIZE, 1, &mine, 0};
    _YTOOLBARINFO own{YTOOLBARINFO_SIZE, 18, 17, 1, &g, 0};
    EXPECT_EQ(Y_TBFreeToolbarInfo(tb, &own), 1);
    EXPECT_EQ(own.pGroups, nullptr);
    EXPECT_EQ(Y_TBFreeToolbarInfo(tb, nullptr), YX_ERR_PARAMETER);
}

TEST_F(Toolbar, SettingALayoutCopiesItsBitmapsAndTexts) {
    Create(TOOLBAR_EMPTY);
    HBITMAP red = Solid(RGB(255, 0, 0)), blue = Solid(RGB(0, 0, 255));
    std::string longTip(300, 'x');
    _YBUTTONINFO bs[2] = {MakeButton(7, red), MakeButton(8, blue)};
    std::memset(bs[1].szToolTip, 'y', sizeof bs[1].szToolTip); // no terminator
    _YBUTTONGROUPINFO g[2] = {{YBUTTONGROUPINFO_SIZE, 1, &bs[0], 11}, {YBUTTONGROUPINFO_SIZE, 1, &bs[1], 12}};
    _YTOOLBARINFO info{YTOOLBARINFO_SIZE, 18, 17, 2, g, 99};
    ASSERT_EQ(Y_TBSetToolbarInfo(tb, &info), 1);
    // The originals go before anything is read back, so what follows can come from the library's
    // own copies alone.
    DeleteObject(reinterpret_cast<HGDIOBJ>(red));
    DeleteObject(reinterpret_cast<HGDIOBJ>(blue));
    _YBUTTONINFO out{};
    ASSERT_EQ(Y_TBGetButtonInfo(tb, 8, &out), 1);
    // The field was filled to its last byte, so one character is given up for the terminator.
    EXPECT_EQ(std::strlen(out.szToolTip), size_t(TOOLBAR_TOOLTIP_MAX_TEXT - 1)) << "cut within the field";
    EXPECT_EQ(out.dwUserValue, 24u);
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(out.hBitmap), sizeof bm, &bm), int(sizeof bm));
    // The bitmap in a record from Y_TBGetButtonInfo is a copy that belongs to the caller.
    DeleteObject(reinterpret_cast<HGDIOBJ>(out.hBitmap));
    EXPECT_EQ(Y_TBGetButtonInfo(tb, 9, &out), YX_ERR_PARAMETER);
    _YTOOLBARINFO back{};
    ASSERT_EQ(Y_TBGetToolbarInfo(tb, &back), 1);
    // The reserved fields pass through set and get unchanged, for the whole layout and for a
    // group.
    EXPECT_EQ(back.dwReserved, 99u);
    EXPECT_EQ(back.pGroups[1].dwReserved, 12u);
    Y_TBFreeToolbarInfo(tb, &back);
    EXPECT_EQ(ButtonCount(), 2);
}

TEST_F(Toolbar, EmptyToolbarHasNoChildAndRefusesEmptyGroups) {
    Create(TOOLBAR_EMPTY);
    BOOL on = FALSE;
    EXPECT_EQ(Y_TBIsButtonEnabled(tb, 30001, &on), YX_ERR_TOOLBAR_STATE);
    EXPECT_EQ(Y_TBIsButtonVisible(tb, 30001, &on), YX_ERR_TOOLBAR_STATE);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Bar(), nullptr);
    // One row is refused as well, because without groups there is no child to lay out.
    EXPECT_EQ(Y_TBSetRows(tb, 1), YX_ERR_TOOLBAR_STATE);
    int id = 0;
    EXPECT_EQ(Y_TBGetButtonChecked(tb, &id), 1);
    // Nothing checked is a success with -1, not an error.
    EXPECT_EQ(id, -1);
    // An unknown kind is refused before the existing window is touched.
    EXPECT_EQ(Y_TBCreate(tb, parent, "k", 3), YX_ERR_PARAMETER);
    EXPECT_NE(Frame(), nullptr) << "the empty window stays";

    // a group without members is refused and changes nothing
    Create(TOOLBAR_VECTOR);
    HBITMAP bm = Solid(RGB(0, 128, 0));
    _YBUTTONINFO b = MakeButton(5, bm);
    // The first group is valid and the second is empty, so a layout applied group by group would
    // leave its first half behind.
    _YBUTTONGROUPINFO g[2] = {{YBUTTONGROUPINFO_SIZE, 1, &b, 0}, {YBUTTONGROUPINFO_SIZE, 0, nullptr, 0}};
    _YTOOLBARINFO info{YTOOLBARINFO_SIZE, 18, 17, 2, g, 0};
    EXPECT_EQ(Y_TBSetToolbarInfo(tb, &info), YX_ERR_PARAMETER);
    // The layout and the control are both checked, since they could have drifted apart.
    EXPECT_EQ(GroupSizes(), std::vector<int>(17, 1));
    EXPECT_EQ(ButtonCount(), 17);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
}

// ---- rows -----------------------------------------------------------------------------

TEST_F(Toolbar, PaintSetTakesOneToEightRowsAndSizesTheFrame) {
    Create(TOOLBAR_PAINT);
    EXPECT_EQ(Rows(), 1);
    // Eight groups allow 1 to 8 rows; the values just outside and a negative one are refused.
    for (int n : {0, 9, -1}) EXPECT_EQ(Y_TBSetRows(tb, n), YX_ERR_TOOLBAR_STATE) << n;
    const LRESULT bs = SendMessageA(Bar(), TB_GETBUTTONSIZE, 0, 0);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(Y_TBSetRows(tb, n), 1);
        const int got = Rows();
        // First the buttons in a row, rounded up, then the rows these need, also rounded up.
        // Asking for 5 gives (8 + 4) / 5 = 2 a row and (8 + 1) / 2 = 4 rows; asking for 8 gives
        // one a row and all 8.
        EXPECT_EQ(got, (8 + (8 + n - 1) / n - 1) / ((8 + n - 1) / n)) << "rows the layout really uses";
        RECT c{};
        GetClientRect(Frame(), &c);
        // The client height is a whole number of button heights, counted by the rows used and not
        // those asked for.
        EXPECT_EQ(c.bottom, HIWORD(bs) * got);
    }
    // the frame keeps its left and top
    POINT p{40, 50};
    // Flags of 0 mean the left top corner; the right and bottom flags below choose the opposite
    // one.
    ASSERT_EQ(Y_TBSetPosition(tb, p, 0), 1);
    ASSERT_EQ(Y_TBSetRows(tb, 2), 1);
    POINT q{};
    ASSERT_EQ(Y_TBGetPosition(tb, &q, 0), 1);
    EXPECT_EQ(q.x, 40);
    EXPECT_EQ(q.y, 50);
    RECT r{};
    GetWindowRect(Frame(), &r);
    ASSERT_EQ(Y_TBGetPosition(tb, &q, TOOLBAR_POSITION_RIGHT | TOOLBAR_POSITION_BOTTOM), 1);
    EXPECT_EQ(q.x, r.right);
    EXPECT_EQ(q.y, r.bottom);
    ASSERT_EQ(Y_TBSetPosition(tb, POINT{300, 200}, TOOLBAR_POSITION_RIGHT | TOOLBAR_POSITION_BOTTOM), 1);
    GetWindowRect(Frame(), &r);
    // The frame keeps its size and is placed so that its right bottom corner lands on the given
    // point.
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
}

TEST_F(Toolbar, DraggingEdgesChangesRowsAndCornersActAsEdges) {
    Create(TOOLBAR_PAINT);
    HWND f = Frame();
    ASSERT_EQ(Y_TBSetPosition(tb, POINT{100, 100}, 0), 1);
    RECT r{};
    GetWindowRect(f, &r);
    const int mid = (r.left + r.right) / 2;
    // the client area drags the window; corners are answered as edges
    struct Hit {
        int x, y;
        LRESULT want;
    };
    // Right and bottom of a window rectangle lie just outside it, hence the 1 taken off to hit the
    // border itself.
    const Hit hits[] = {{mid, r.bottom - 1, HTBOTTOM}, {r.right - 1, r.bottom - 1, HTBOTTOM},
                        {r.left, r.bottom - 1, HTBOTTOM}, {r.left, r.top, HTTOP},
                        {r.right - 1, r.top, HTTOP},      {mid, r.top + 25, HTCAPTION}};
    for (const Hit &h : hits)
        EXPECT_EQ(SendMessageA(f, WM_NCHITTEST, 0, MAKELPARAM(h.x, h.y)), h.want) << h.x << "," << h.y;

    struct Drag {
        const char *what;
        int x, y, dx, dy;
        int rows;
    };
    // The drags up and down each add one row to the single one. The drag to the right asks for
    // fewer rows than one, which the lower limit refuses.
    const Drag drags[] = {
        {"bottom edge down", mid, r.bottom - 1, 0, 60, 2},
        {"bottom-right corner down", r.right - 1, r.bottom - 1, 0, 60, 2},
        {"top edge up", mid, r.top, 0, -60, 2},
        {"top-left corner up", r.left, r.top, 0, -60, 2},
        {"right edge out", r.right - 1, r.top + 30, 4, 0, 1},
    };
    for (const Drag &d : drags) {
        SCOPED_TRACE(d.what);
        // Each drag starts from the same place and one row, since the points in the table were
        // computed from that rectangle.
        ASSERT_EQ(Y_TBSetPosition(tb, POINT{100, 100}, 0), 1);
        ASSERT_EQ(Y_TBSetRows(tb, 1), 1);
        GetWindowRect(f, &r);
        YxTestDragFrameAt(f, d.x, d.y, d.dx, d.dy);
        EXPECT_EQ(Rows(), d.rows);
        RECT now{};
        GetWindowRect(f, &now);
        RECT c{};
        GetClientRect(f, &c);
        const LRESULT bs = SendMessageA(Bar(), TB_GETBUTTONSIZE, 0, 0);
        // The drag covers 60 pixels, yet the height must match the row count exactly and not the
        // cursor.
        EXPECT_EQ(c.bottom, HIWORD(bs) * d.rows) << "the frame holds whole rows";
        if (d.dy < 0) EXPECT_EQ(now.bottom, r.bottom) << "the bottom edge stays";
        else EXPECT_EQ(now.top, r.top) << "the top edge stays";
    }
    // a drag to the frame's own size by its corner changes nothing
    ASSERT_EQ(Y_TBSetRows(tb, 2), 1);
    GetWindowRect(f, &r);
    const SIZE got = YxTestDragFrame(f, r.right - r.left + 40, r.bottom - r.top + 40);
    EXPECT_EQ(got.cx, r.right - r.left);
    EXPECT_EQ(got.cy, r.bottom - r.top);
}

// ---- adding and removing -------------------------------------------------------------

TEST_F(Toolbar, AddingFollowsTheWalk) {
    HBITMAP bm = Solid(RGB(0, 0, 255));
    // One record serves all cases. The library copies its bitmap, so bm can be deleted at the end
    // of the test.
    const _YBUTTONINFO add = MakeButton(40000, bm);
    using Layout = std::vector<std::vector<uint32_t>>;
    struct Case {
        const char *what;
        uint32_t ref, flags;
        int status;
        Layout groups03; // the first four groups after the call
        int face1;
    };
    // The first four groups of the untouched paint set. The refused cases must read back just
    // this.
    const Layout paint = {{30001}, {30002, 30003, 30004, 30005, 30006, 30007},
                       {30008, 30009, 30010, 30011, 30012, 30013, 30014}, {30015, 30016, 30017}};
    // Without the tool flag the new button joins the reference's group; with it, it becomes a
    // group of its own. That works in front of a first member or behind a last one, but not in the
    // middle, as that would split the group.
    const Case cases[] = {
        {"after | tool after the middle of three", 30016, TOOLBAR_ADD_AFTER | TOOLBAR_ADD_TOOL, YX_ERR_PARAMETER,
         paint, 30002},
        {"before | tool before a second member", 30003, TOOLBAR_ADD_BEFORE | TOOLBAR_ADD_TOOL, YX_ERR_PARAMETER,
         paint, 30002},
        {"before alone joins the group as its face",
         30002,
         TOOLBAR_ADD_BEFORE,
         1,
         {{30001}, {40000, 30002, 30003, 30004, 30005, 30006, 30007}, paint[2], paint[3]},
         40000},
        {"before | tool makes a group in front",
         30002,
         TOOLBAR_ADD_BEFORE | TOOLBAR_ADD_TOOL,
         1,
         {{30001}, {40000}, paint[1], paint[2]},
         40000},
        {"after alone joins after the reference",
         30003,
         TOOLBAR_ADD_AFTER,
         1,
         {{30001}, {30002, 30003, 40000, 30004, 30005, 30006, 30007}, paint[2], paint[3]},
         30002},
        {"after | tool after the last member",
         30001,
         TOOLBAR_ADD_AFTER | TOOLBAR_ADD_TOOL,
         1,
         {{30001}, {40000}, paint[1], paint[2]},
         40000},
        {"an unknown reference sets the layout unchanged", 12345, TOOLBAR_ADD_AFTER, YX_ERR_PARAMETER, paint, 30002},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new paint set for each case, so an earlier addition does not shift the groups.
        Create(TOOLBAR_PAINT);
        EXPECT_EQ(Y_TBAddButton(tb, c.ref, &add, c.flags), c.status);
        Layout got = Ids();
        // Cuts the list to what the table describes. A new group pushes the fourth one out of
        // view.
        got.resize(4);
        EXPECT_EQ(got, c.groups03);
        // Index 1 is the second group, which is the new button itself when it got a group there.
        EXPECT_EQ(Face(1), int(c.face1));
    }
    // a button without a bitmap cannot be copied
    Create(TOOLBAR_PAINT);
    _YBUTTONINFO none = MakeButton(40001, nullptr);
    // The failed bitmap copy is reported with the memory status, and the sizes below show that the
    // layout was left alone.
    EXPECT_EQ(Y_TBAddButton(tb, 30003, &none, TOOLBAR_ADD_AFTER), YX_ERR_NO_MEMORY);
    EXPECT_EQ(GroupSizes(), (std::vector<int>{1, 6, 7, 3, 1, 1, 1, 1}));
    EXPECT_EQ(Y_TBAddButton(tb, 30003, nullptr, TOOLBAR_ADD_AFTER), YX_ERR_PARAMETER);
    // an empty tool bar takes its image size from the first button
    Create(TOOLBAR_EMPTY);
    // Another size than the built-in 18 x 17, so the size read back must come from this bitmap.
    HBITMAP wide = Solid(RGB(9, 9, 9), 24, 20);
    _YBUTTONINFO first = MakeButton(50, wide);
    // The reference 0 names no button; with an empty layout there is nothing to look up and the
    // button becomes the first group.
    EXPECT_EQ(Y_TBAddButton(tb, 0, &first, TOOLBAR_ADD_AFTER), 1);
    _YTOOLBARINFO info{};
    ASSERT_EQ(Y_TBGetToolbarInfo(tb, &info), 1);
    EXPECT_EQ(info.nBitmapWidth, 24);
    EXPECT_EQ(info.nBitmapHeight, 20);
    EXPECT_EQ(info.uGroupCount, 1u);
    Y_TBFreeToolbarInfo(tb, &info);
    EXPECT_EQ(Rows(), 1);
    DeleteObject(reinterpret_cast<HGDIOBJ>(wide));
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
}

TEST_F(Toolbar, RemovingKeepsGroupsAndRows) {
    Create(TOOLBAR_PAINT);
    // Some other count than the one row a new child starts with, or a lost row count would go
    // unnoticed.
    ASSERT_EQ(Y_TBSetRows(tb, 3), 1);
    EXPECT_EQ(Y_TBRemoveButton(tb, 30019), 1) << "the only member of the zoom group";
    EXPECT_EQ(GroupSizes(), (std::vector<int>{1, 6, 7, 3, 1, 1, 1}));
    EXPECT_EQ(ButtonCount(), 7);
    // Looked up in the control, to show that the button has gone there too and not just in the
    // layout.
    EXPECT_EQ(SendMessageA(Bar(), TB_COMMANDTOINDEX, 30019, 0), -1);
    EXPECT_EQ(Rows(), 3) << "the rows before the removal";
    EXPECT_EQ(Y_TBRemoveButton(tb, 30002), 1) << "a group's face";
    EXPECT_EQ(GroupSizes(), (std::vector<int>{1, 5, 7, 3, 1, 1, 1}));
    // The next member moves up to first place and so becomes the face.
    EXPECT_EQ(Face(1), 30003);
    EXPECT_EQ(Y_TBRemoveButton(tb, 30002), YX_ERR_PARAMETER);
    // down to nothing: the last removal leaves no child
    Create(TOOLBAR_VECTOR);
    // Groups of one, so each call takes a whole group away. The last one also answers 1, although
    // it leaves no child.
    for (uint32_t id = 30101; id <= 30117; ++id) EXPECT_EQ(Y_TBRemoveButton(tb, id), id < 30117 ? 1 : 1);
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_EQ(Rows(), 0);
}

TEST_F(Toolbar, SetButtonInfoOverwritesTheMember) {
    Create(TOOLBAR_PAINT);
    HBITMAP bm = Solid(RGB(255, 255, 0));
    _YBUTTONINFO b = MakeButton(45000, bm, "replaced");
    // The record replaces all of the member, its id included, so later calls must use 45000.
    EXPECT_EQ(Y_TBSetButtonInfo(tb, 30001, &b), 1);
    EXPECT_EQ(Face(0), 45000);
    EXPECT_EQ(Y_TBSetButtonInfo(tb, 30001, &b), YX_ERR_PARAMETER) << "the id changed with it";
    _YBUTTONINFO out{};
    ASSERT_EQ(Y_TBGetButtonInfo(tb, 45000, &out), 1);
    EXPECT_STREQ(out.szToolTip, "replaced");
    DeleteObject(reinterpret_cast<HGDIOBJ>(out.hBitmap));
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
}

// ---- checking, enabling, hiding --------------------------------------------------------

TEST_F(Toolbar, CheckingSwitchesTheFaceAndCallsBothCallbacks) {
    Create(TOOLBAR_PAINT);
    EXPECT_EQ(Y_TBSetButtonChecked(tb, 99), YX_ERR_PARAMETER);
    EXPECT_TRUE(g_calls.empty());
    // A member that is not the face, so the call has to change the picture and the command of the
    // group's button as well as check it.
    ASSERT_EQ(Y_TBSetButtonChecked(tb, 30005), 1);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].who, "auto");
    EXPECT_EQ(g_calls[1].who, "user");
    // Both callbacks get the member's id and not the index or the old face 30002.
    EXPECT_EQ(g_calls[0].id, 30005);
    EXPECT_EQ(g_calls[1].id, 30005);
    EXPECT_EQ(Face(1), 30005);
    int id = 0;
    ASSERT_EQ(Y_TBGetButtonChecked(tb, &id), 1);
    EXPECT_EQ(id, 30005);
    _YBUTTONINFO out{};
    ASSERT_EQ(Y_TBGetButtonInfo(tb, 30005, &out), 1);
    EXPECT_TRUE(out.uState & TBSTATE_CHECKED);
    DeleteObject(reinterpret_cast<HGDIOBJ>(out.hBitmap));
    // a click on another group's button unchecks it in the layout
    g_calls.clear();
    RECT r{};
    SendMessageA(Bar(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    // A real click on the first button, 3 pixels inside its rectangle. The control raises the
    // command itself here, so the mark in the layout must be moved by the frame's command
    // handling.
    YxTestMouse(Bar(), WM_LBUTTONDOWN, r.left + 3, r.top + 3, MK_LBUTTON);
    YxTestMouse(Bar(), WM_LBUTTONUP, r.left + 3, r.top + 3, 0);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].id, 30001);
    ASSERT_EQ(Y_TBGetButtonInfo(tb, 30005, &out), 1);
    // The two buttons stand in different groups, yet the check is exclusive over the whole tool
    // bar.
    EXPECT_FALSE(out.uState & TBSTATE_CHECKED);
    DeleteObject(reinterpret_cast<HGDIOBJ>(out.hBitmap));
    ASSERT_EQ(Y_TBGetButtonChecked(tb, &id), 1);
    EXPECT_EQ(id, 30001);
}

TEST_F(Toolbar, DisablingTheShownMemberShowsAnEnabledOne) {
    Create(TOOLBAR_PAINT);
    BOOL on = TRUE;
    ASSERT_EQ(Y_TBSetButtonEnabled(tb, 30002, FALSE), 1);
    EXPECT_EQ(Y_TBIsButtonEnabled(tb, 30002, &on), 1);
    EXPECT_FALSE(on);
    // 30003 is the first member of the group that is still enabled.
    EXPECT_EQ(Face(1), 30003);
    EXPECT_TRUE(SendMessageA(Bar(), TB_ISBUTTONENABLED, 30003, 0));
    // every member disabled: the button is
    for (uint32_t id = 30003; id <= 30007; ++id) ASSERT_EQ(Y_TBSetButtonEnabled(tb, id, FALSE), 1);
    EXPECT_EQ(Face(1), 30007);
    EXPECT_FALSE(SendMessageA(Bar(), TB_ISBUTTONENABLED, 30007, 0));
    ASSERT_EQ(Y_TBSetButtonEnabled(tb, 30007, TRUE), 1);
    EXPECT_TRUE(SendMessageA(Bar(), TB_ISBUTTONENABLED, 30007, 0));
    // An unknown id gets the state status here, not the parameter status the setters give.
    EXPECT_EQ(Y_TBIsButtonEnabled(tb, 77, &on), YX_ERR_TOOLBAR_STATE);
    // a member that is not shown changes only in the layout
    ASSERT_EQ(Y_TBSetButtonEnabled(tb, 30010, FALSE), 1);
    // The group still shows its first member, since 30010 was not the face.
    EXPECT_EQ(Face(2), 30008);
    EXPECT_TRUE(SendMessageA(Bar(), TB_ISBUTTONENABLED, 30008, 0));
}

TEST_F(Toolbar, HidingAGroupHidesItsButtonAndShowingBringsItBack) {
    Create(TOOLBAR_PAINT);
    HWND f = Frame();
    RECT before{};
    GetWindowRect(f, &before);
    // The face passes from 30015 to 30016 to 30017, and hiding the last one hides the button.
    for (uint32_t id = 30015; id <= 30017; ++id) ASSERT_EQ(Y_TBSetButtonVisible(tb, id, FALSE), 1);
    BOOL vis = TRUE;
    EXPECT_EQ(Y_TBIsButtonVisible(tb, 30016, &vis), 1);
    EXPECT_FALSE(vis);
    // Asked by the current face, since a hidden button keeps its command and its index.
    EXPECT_TRUE(SendMessageA(Bar(), TB_ISBUTTONHIDDEN, Face(3), 0));
    RECT narrow{};
    GetWindowRect(f, &narrow);
    EXPECT_LT(narrow.right - narrow.left, before.right - before.left) << "the frame fits the buttons shown";
    EXPECT_EQ(narrow.left, before.left);
    // Not the member the hidden button carries, so the button must change its face as well as come
    // back.
    ASSERT_EQ(Y_TBSetButtonVisible(tb, 30016, TRUE), 1);
    EXPECT_EQ(Face(3), 30016);
    EXPECT_FALSE(SendMessageA(Bar(), TB_ISBUTTONHIDDEN, 30016, 0));
    RECT back{};
    GetWindowRect(f, &back);
    // The same set of buttons is shown as at the start, so the width returns exactly.
    EXPECT_EQ(back.right - back.left, before.right - before.left);
    // hiding a face that has visible members shows the next
    ASSERT_EQ(Y_TBSetButtonVisible(tb, 30002, FALSE), 1);
    EXPECT_EQ(Face(1), 30003);
    EXPECT_EQ(Y_TBSetButtonVisible(tb, 4242, TRUE), YX_ERR_PARAMETER);
}

// ---- the drop-down chooser ----------------------------------------------------------

struct ChooserScript {
    int pick = -1;    // chooser button to move over, -1 for none
    bool outside = false;
    int step = 0;
    HWND seen = nullptr;
    int buttons = 0;
};

// Called by the platform while the chooser waits for input. It plays the user: it posts the mouse
// messages for the frame that holds the capture and reports TRUE once it has done so.
BOOL RunChooser(HWND capture, void *ctx) {
    auto *c = static_cast<ChooserScript *>(ctx);
    // Acts on the first call alone. Later calls answer FALSE, as there is no more input to give.
    if (c->step++ > 0 || !capture) return FALSE;
    c->seen = capture;
    HWND bar = nullptr;
    // The callback stores the first child and stops, which is enough because the frame's one
    // direct child is the tool bar.
    EnumChildWindows(
        capture,
        [](HWND h, LPARAM l) -> BOOL {
            *reinterpret_cast<HWND *>(l) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&bar));
    c->buttons = bar ? static_cast<int>(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0)) : 0;
    RECT r{};
    if (c->pick >= 0) {
        SendMessageA(bar, TB_GETITEMRECT, WPARAM(c->pick), reinterpret_cast<LPARAM>(&r));
        // The rectangle is in the tool bar's coordinates and the message in the frame's. They
        // agree because the child sits at the frame's origin.
        PostMessageA(capture, WM_MOUSEMOVE, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        PostMessageA(capture, WM_RBUTTONDOWN, 0, MAKELPARAM(1, 1)); // dropped
    }
    // Negative positions survive the packing into 16 bits, since the loop reads them back as
    // signed. This clears the hot item set by the move before.
    if (c->outside) PostMessageA(capture, WM_MOUSEMOVE, 0, MAKELPARAM(-40, -40));
    // The loop ends on the release without looking at its position; the moves before it decide the
    // choice.
    PostMessageA(capture, WM_LBUTTONUP, 0, MAKELPARAM(c->outside ? -40 : (r.left + r.right) / 2, 1));
    return TRUE;
}

TEST_F(Toolbar, ChooserReleasedInsideSwitchesTheGroupAndOutsideChangesNothing) {
    struct Case {
        const char *what;
        int pick;
        bool outside;
        int face;
        size_t calls;
    };
    // The group at index 2 starts at 30008, so the button at index 3 is 30011. A real choice
    // reaches both callbacks, hence 2 calls; the other runs make none.
    const Case cases[] = {
        {"released over the fourth member", 3, false, 30011, 2},
        {"moved over a member, then out", 3, true, 30008, 0},
        {"released without a hot button", -1, false, 30008, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Create(TOOLBAR_PAINT);
        g_calls.clear();
        ChooserScript script{c.pick, c.outside};
        // Set before the click, because the chooser runs its own loop inside that click and takes
        // its input from the script.
        YxTestSetDialogScript(RunChooser, &script);
        RECT r{};
        SendMessageA(Bar(), TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
        // Three pixels from the right edge lies in the arrow part, which opens the chooser instead
        // of pressing the button.
        YxTestMouse(Bar(), WM_LBUTTONDOWN, r.right - 3, (r.top + r.bottom) / 2, MK_LBUTTON);
        YxTestSetDialogScript(nullptr, nullptr);
        EXPECT_NE(script.seen, nullptr) << "the chooser held the capture";
        EXPECT_EQ(script.buttons, 7) << "one button a member";
        // The window and the capture have to be gone by the time the click returns, also when
        // nothing was chosen.
        EXPECT_FALSE(IsWindow(script.seen)) << "the chooser is gone";
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(Face(2), c.face);
        ASSERT_EQ(g_calls.size(), c.calls);
        for (const Call &k : g_calls) EXPECT_EQ(k.id, c.face);
        if (c.calls) {
            // The control and the layout must agree on the checked member after a choice.
            EXPECT_TRUE(SendMessageA(Bar(), TB_ISBUTTONCHECKED, WPARAM(c.face), 0));
            int id = 0;
            Y_TBGetButtonChecked(tb, &id);
            EXPECT_EQ(id, c.face);
        }
    }
}

// ---- grey images --------------------------------------------------------------------

// Each of the sixteen standard colours as numpy greys it: r/6 + g/2 + b/3,
// truncating, for the coloured ones.
std::map<COLORREF, COLORREF> NumpyGreys() {
    // The table is worked out apart from the library, with integer division: (255,255,0) gives 42
    // + 127 + 0 = 169. Colours with equal parts are kept, as the formula would turn 128 into 21 +
    // 64 + 42 = 127 and 255 into 254.
    const char *cmd =
        "/usr/bin/python3 -c 'import numpy as np\n"
        "t = np.array([(0,0,0),(128,0,0),(0,128,0),(128,128,0),(0,0,128),(128,0,128),(0,128,128),(192,192,192),"
        "(128,128,128),(255,0,0),(0,255,0),(255,255,0),(0,0,255),(255,0,255),(0,255,255),(255,255,255)], "
        "dtype=np.int64)\n"
        "g = t[:,0] // 6 + t[:,1] // 2 + t[:,2] // 3\n"
        "same = (t[:,0] == t[:,1]) & (t[:,1] == t[:,2])\n"
        "for (r, gg, b), v, s in zip(t, g, same):\n"
        "    print(r, gg, b, *((r, gg, b) if s else (v, v, v)))'";
    // Six numbers a line, the colour and its grey. If the command fails the map stays short, which
    // the size check in the test catches.
    std::istringstream in(pnm_oracle::Capture(cmd));
    std::map<COLORREF, COLORREF> m;
    int r, g, b, r2, g2, b2;
    while (in >> r >> g >> b >> r2 >> g2 >> b2) m[RGB(r, g, b)] = RGB(r2, g2, b2);
    return m;
}

// Image lists do not hand out pixels directly, so the image is drawn into a bitmap of its own size
// and read point by point, row by row from the top.
std::vector<COLORREF> ImagePixels(HIMAGELIST l, int i) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(l, &cx, &cy);
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, cx, cy);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    ImageList_Draw(l, i, dc, 0, 0, ILD_NORMAL);
    std::vector<COLORREF> px;
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) px.push_back(GetPixel(dc, x, y));
    // The bitmap is put out of the DC first, as a selected one cannot be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    return px;
}

TEST_F(Toolbar, GreyImagesFollowTheSixteenColourTable) {
    const std::map<COLORREF, COLORREF> greys = NumpyGreys();
    ASSERT_EQ(greys.size(), 16u);
    Create(TOOLBAR_PAINT);
    // The normal list holds the grey pictures and the hot list the coloured ones, so both can be
    // asked from the control.
    auto grey = reinterpret_cast<HIMAGELIST>(SendMessageA(Bar(), TB_GETIMAGELIST, 0, 0));
    auto colour = reinterpret_cast<HIMAGELIST>(SendMessageA(Bar(), TB_GETHOTIMAGELIST, 0, 0));
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(colour, nullptr);
    // One picture for each group and not for each member.
    ASSERT_EQ(ImageList_GetImageCount(grey), 8);
    // Counts pixels that greying changes. Without it, pictures of plain black, grey and white
    // would pass the comparison unchanged.
    int coloured = 0;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const std::vector<COLORREF> c = ImagePixels(colour, i), g = ImagePixels(grey, i);
        ASSERT_EQ(c.size(), g.size());
        for (size_t k = 0; k < c.size(); ++k) {
            auto it = greys.find(c[k]);
            // A colour outside the table has no expected grey, so the test stops instead of
            // comparing with nothing.
            ASSERT_NE(it, greys.end()) << "a standard colour: " << std::hex << c[k];
            EXPECT_EQ(g[k], it->second) << std::hex << c[k];
            coloured += it->second != c[k];
        }
    }
    EXPECT_GT(coloured, 100) << "the pictures have colour to grey";
    // a face switched to another member takes that member's grey picture
    ASSERT_EQ(Y_TBSetButtonChecked(tb, 30014), 1);
    _YBUTTONINFO b{};
    ASSERT_EQ(Y_TBGetButtonInfo(tb, 30014, &b), 1);
    // The member's bitmap goes through a list of the same size and depth, so that both sides have
    // had the same colour conversion.
    HIMAGELIST one = ImageList_Create(18, 17, ILC_COLOR8, 1, 0);
    ImageList_Add(one, b.hBitmap, nullptr);
    // The handle fetched before the check is still used, as the picture is replaced within the
    // same list and no new list is made.
    const std::vector<COLORREF> want = ImagePixels(one, 0), got = ImagePixels(grey, 2);
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], greys.at(want[k]));
    EXPECT_EQ(ImagePixels(colour, 2), want);
    ImageList_Destroy(one);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b.hBitmap));
}
