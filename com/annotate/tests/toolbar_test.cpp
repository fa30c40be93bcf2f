// The annotation tool bar object over a view in a test host: its window
// made and remade, the buttons described through it and pushed to the
// engine's window, the checks of its members, and the tool travelling
// between it and an annotation object attached to the same view.
#include "fixture.h"

#include <yx/yxcomraster.h>

namespace {

using namespace annfixture;

constexpr int kCellW = 23, kCellH = 21; // the engine's button cell

class ToolBarObject : public Annotate {
protected:
    void SetUp() override {
        Annotate::SetUp();
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(u"YorlRasterAnnToolBar.YorlRasterAnnToolBar", &clsid), S_OK);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IYorlRasterAnnToolBar,
                                   reinterpret_cast<void **>(&bar)),
                  S_OK);
    }
    void TearDown() override {
        if (bar) bar->Release();
        Annotate::TearDown();
    }
    HWND Window() {
        OLE_HANDLE h = 0;
        EXPECT_EQ(bar->get_ToolBarhWnd(&h), S_OK);
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
    }
    SHORT Create() {
        SHORT ret = -1;
        EXPECT_EQ(bar->Create(0, 0, 0, &ret), S_OK);
        return ret;
    }
    // The buttons the engine's window holds now.
    std::vector<ANNBUTTON> WindowButtons() {
        uint32_t n = 0;
        EXPECT_EQ(Y_AnnGetToolBarButtons(Window(), nullptr, &n), 1);
        std::vector<ANNBUTTON> out(n);
        if (n) EXPECT_EQ(Y_AnnGetToolBarButtons(Window(), out.data(), &n), 1);
        return out;
    }
    void Free(std::vector<ANNBUTTON> &b) { Y_AnnFreeToolBarButtons(b.data(), static_cast<uint32_t>(b.size())); }
    IYorlRasterAnnToolBar *bar = nullptr;
};

TEST_F(ToolBarObject, CreateNeedsAViewAndLeavesOneWindow) {
    EXPECT_EQ(Create(), 20013);
    EXPECT_EQ(Window(), nullptr);
    SHORT tool = 0;
    EXPECT_EQ(bar->get_Tool(&tool), S_OK); // no window, errors off: quiet
    bar->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(bar->get_Tool(&tool), Mapped(-317));
    SHORT count = 0;
    EXPECT_EQ(bar->get_ButtonCount(&count), Mapped(-317));
    // an annotation object is no view
    Attach();
    EXPECT_EQ(bar->put_AnnParentRasterView(ann), Mapped(-13));
    bar->put_EnableMethodErrors(VARIANT_FALSE);

    ASSERT_EQ(bar->put_AnnParentRasterView(host->Dispatch()), S_OK);
    ASSERT_EQ(Create(), 0);
    HWND first = Window();
    ASSERT_TRUE(first && IsWindow(first));
    EXPECT_EQ(GetParent(first) == ViewWindow() || GetWindow(first, GW_OWNER) == ViewWindow(), true);
    ASSERT_EQ(bar->get_ButtonCount(&count), S_OK);
    EXPECT_EQ(count, 24); // the engine's default set, read back
    ASSERT_EQ(Create(), 0);
    HWND second = Window();
    EXPECT_TRUE(IsWindow(second));
    EXPECT_FALSE(IsWindow(first) && first != second);
    // still attached: the first window's end did not detach the object
    ASSERT_EQ(bar->get_ButtonCount(&count), S_OK);
    EXPECT_EQ(count, 24);

    // button 0 is the first of the window's buttons
    std::vector<ANNBUTTON> shown = WindowButtons();
    ASSERT_EQ(shown.size(), 24u);
    for (SHORT i : {0, 1, 23}) {
        SHORT t = -1;
        EXPECT_EQ(bar->get_ButtonTool(i, &t), S_OK);
        EXPECT_EQ(static_cast<uint32_t>(t), shown[static_cast<size_t>(i)].tool) << i;
    }
    Free(shown);
    SHORT t = 7;
    EXPECT_EQ(bar->get_ButtonTool(-1, &t), S_FALSE);
    EXPECT_EQ(t, 0);
}

// Member checks, as a table: the status each put answers.
TEST_F(ToolBarObject, MembersCheckToolsIndexesAndCounts) {
    Attach();
    ASSERT_EQ(bar->put_AnnParentRasterView(host->Dispatch()), S_OK);
    ASSERT_EQ(Create(), 0);
    bar->put_EnableMethodErrors(VARIANT_TRUE);
    struct Case {
        const char *what;
        std::function<HRESULT()> put;
        HRESULT want;
    };
    const Case cases[] = {
        {"tool 48", [&] { return bar->put_ButtonTool(1, 48); }, S_OK},
        {"tool 49", [&] { return bar->put_ButtonTool(1, 49); }, Mapped(-13)},
        {"tool 256", [&] { return bar->put_ButtonTool(1, 256); }, S_OK},
        {"tool 512", [&] { return bar->put_ButtonTool(1, 512); }, S_OK},
        {"tool 513", [&] { return bar->put_ButtonTool(1, 513); }, Mapped(-13)},
        {"tool -1", [&] { return bar->put_ButtonTool(1, -1); }, Mapped(-13)},
        {"negative index", [&] { return bar->put_ButtonTool(-1, 3); }, Mapped(-13)},
        {"menu-tool count 0", [&] { return bar->put_ButtonToolCount(2, 0); }, Mapped(-13)},
        {"menu-tool count 3", [&] { return bar->put_ButtonToolCount(2, 3); }, S_OK},
        {"menu tool at the count", [&] { return bar->put_ButtonMenuTool(2, 3, 4); }, Mapped(-13)},
        {"menu tool 2", [&] { return bar->put_ButtonMenuTool(2, 2, 4); }, S_OK},
        {"menu tool of a bad tool", [&] { return bar->put_ButtonMenuTool(2, 0, 49); }, Mapped(-13)},
        {"columns 0", [&] { return bar->put_ButtonColumns(0); }, Mapped(-13)},
        {"rows 3", [&] { return bar->put_ButtonRows(3); }, S_OK},
        {"tool video", [&] { return bar->put_Tool(static_cast<SHORT>(ANN_TOOL_VIDEO)); }, Mapped(-16)},
    };
    for (const Case &c : cases) EXPECT_EQ(c.put(), c.want) << c.what;
    SHORT n = 0;
    EXPECT_EQ(bar->get_ButtonRows(&n), S_OK);
    EXPECT_EQ(n, 3);
    // a button beyond the count is described in advance and reaches the
    // window once the count covers it
    ASSERT_EQ(bar->put_ButtonTool(24, 300), S_OK);
    std::vector<ANNBUTTON> shown = WindowButtons();
    EXPECT_EQ(shown.size(), 24u);
    Free(shown);
    // the engine refuses a 25th button without a picture (its strip has 24
    // tiles): the push fails, the member still succeeds
    ASSERT_EQ(bar->put_ButtonCount(25), S_OK);
    shown = WindowButtons();
    EXPECT_EQ(shown.size(), 24u);
    Free(shown);
    LONG picture = 0;
    raster->get_Bitmap(&picture);
    ASSERT_EQ(bar->put_ButtonBitmapUp(24, static_cast<OLE_HANDLE>(picture)), S_OK);
    shown = WindowButtons();
    ASSERT_EQ(shown.size(), 25u);
    EXPECT_EQ(shown[1].tool, 512u);
    EXPECT_EQ(shown[24].tool, 300u);
    ASSERT_EQ(shown[2].subToolCount, 3u);
    EXPECT_EQ(shown[2].subTools[2].tool, 4u);
    Free(shown);
    // texts go in as ANSI copies and come back
    BSTR tip = SysAllocString(u"Rubber band");
    ASSERT_EQ(bar->put_ButtonToolTipText(3, tip), S_OK);
    ASSERT_EQ(bar->put_ButtonMenuText(2, 1, tip), S_OK);
    SysFreeString(tip);
    BSTR back = nullptr;
    ASSERT_EQ(bar->get_ButtonMenuText(2, 1, &back), S_OK);
    EXPECT_EQ(std::u16string(back), u"Rubber band");
    SysFreeString(back);
    shown = WindowButtons();
    EXPECT_STREQ(shown[3].tooltipText, "Rubber band");
    Free(shown);
    // a count of 1 drops the list the object made
    ASSERT_EQ(bar->put_ButtonToolCount(2, 1), S_OK);
    SHORT item = 0;
    EXPECT_EQ(bar->get_ButtonMenuTool(2, 0, &item), Mapped(-13));
    // the State word is the client's, and a count of 0 changes nothing
    ASSERT_EQ(bar->put_State(0x7), S_OK);
    ASSERT_EQ(bar->put_ButtonCount(0), S_OK);
    ASSERT_EQ(bar->get_ButtonCount(&n), S_OK);
    EXPECT_EQ(n, 25);
    LONG state = 0;
    bar->get_State(&state);
    EXPECT_EQ(state, 0x7);
}

TEST_F(ToolBarObject, ButtonBitmapsUpAndDownAreTheirOwn) {
    Attach();
    ASSERT_EQ(bar->put_AnnParentRasterView(host->Dispatch()), S_OK);
    ASSERT_EQ(Create(), 0);
    auto bitmapOf = [&](float w, float h) {
        NewBitmap(w, h);
        LONG v = 0;
        raster->get_Bitmap(&v);
        return v;
    };
    ASSERT_EQ(bar->put_ButtonBitmapUp(0, static_cast<OLE_HANDLE>(bitmapOf(16, 15))), S_OK);
    ASSERT_EQ(bar->put_ButtonBitmapDown(0, static_cast<OLE_HANDLE>(bitmapOf(12, 11))), S_OK);
    auto sizeOf = [&](bool down) {
        OLE_HANDLE v = 0;
        EXPECT_EQ(down ? bar->get_ButtonBitmapDown(0, &v) : bar->get_ButtonBitmapUp(0, &v), S_OK);
        auto *block = static_cast<BITMAPHANDOVER *>(GlobalLock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(v))));
        if (!block) return std::pair<LONG, LONG>{0, 0};
        std::pair<LONG, LONG> wh{block->pBitmap->nWidth, block->pBitmap->nHeight};
        GlobalUnlock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(v)));
        return wh;
    };
    EXPECT_EQ(sizeOf(false), (std::pair<LONG, LONG>{16, 15}));
    EXPECT_EQ(sizeOf(true), (std::pair<LONG, LONG>{12, 11}));
    // the button's own bitmap given back to it stays as it was
    OLE_HANDLE own = 0;
    ASSERT_EQ(bar->get_ButtonBitmapUp(0, &own), S_OK);
    ASSERT_EQ(bar->put_ButtonBitmapUp(0, own), S_OK);
    EXPECT_EQ(sizeOf(false), (std::pair<LONG, LONG>{16, 15}));
    std::vector<ANNBUTTON> shown = WindowButtons();
    ASSERT_TRUE(shown[0].bitmap && shown[0].bitmapDown);
    EXPECT_EQ(shown[0].bitmap->nWidth, 16);
    EXPECT_EQ(shown[0].bitmapDown->nWidth, 12);
    Free(shown);
    // 0 takes the picture away; a button without one gives 0
    ASSERT_EQ(bar->put_ButtonBitmapDown(0, 0), S_OK);
    OLE_HANDLE v = 1;
    EXPECT_EQ(bar->get_ButtonBitmapDown(0, &v), S_OK);
    EXPECT_EQ(v, 0u);
    bar->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(bar->put_ButtonBitmapUp(1, 12345), Mapped(-13)); // no bitmap behind the value
}

// The tool travels both ways through the view; a window closed by hand
// detaches the object.
TEST_F(ToolBarObject, ToolFollowsTheAnnotationObjectAndTheWindowsEnd) {
    Attach();
    ASSERT_EQ(bar->put_AnnParentRasterView(host->Dispatch()), S_OK);
    ASSERT_EQ(Create(), 0);
    ann->put_AnnUserMode(1);

    // the annotation object's tool checks the button carrying it
    sink.fired.clear();
    ASSERT_EQ(ann->put_AnnTool(2), S_OK);
    SHORT tool = -1;
    ASSERT_EQ(bar->get_Tool(&tool), S_OK);
    EXPECT_EQ(tool, 2);
    SHORT annTool = -1;
    ann->get_AnnTool(&annTool);
    EXPECT_EQ(annTool, 2);
    // while the guard bit is up a put does nothing
    bar->put_State(0x100);
    ASSERT_EQ(ann->put_AnnTool(1), S_OK);
    ASSERT_EQ(bar->get_Tool(&tool), S_OK);
    EXPECT_EQ(tool, 2);
    bar->put_State(0);

    // a click on the window's third button (column 0, row 1) reaches the annotation object
    SHORT third = -1;
    ASSERT_EQ(bar->get_ButtonTool(2, &third), S_OK);
    HWND w = Window();
    const int x = GetSystemMetrics(SM_CXFRAME) + kCellW / 2, y = GetSystemMetrics(SM_CYFRAME) + kCellH + kCellH / 2;
    YxTestMouse(w, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, x, y, 0);
    YxTestPump();
    ann->get_AnnTool(&annTool);
    EXPECT_EQ(annTool, third);

    // closed by hand: detached, the handle forgotten, Tool without a window
    SendMessageA(w, WM_CLOSE, 0, 0);
    YxTestPump();
    if (IsWindow(w)) DestroyWindow(w);
    EXPECT_EQ(Window(), nullptr);
    bar->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(bar->get_Tool(&tool), Mapped(-317));
    SHORT ret = 0;
    EXPECT_EQ(bar->Create(0, 0, 0, &ret), Mapped(-13)); // no view any more
    // and no longer hears the view
    ASSERT_EQ(ann->put_AnnTool(5), S_OK);
}

} // namespace
