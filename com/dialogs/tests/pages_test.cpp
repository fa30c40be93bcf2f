// The control's property pages in the test frame (filled from the first
// control, dirty once, applied to every control with the fields' cuts), their
// page information, and the pages the property map names.
#include "yxcomraster.h" // the generated headers before the dialog library's macros
#include "yxcomdialogs.h"

#include "dialogs_kit.h"

namespace dlgkit {

namespace {

// What the tests expect of one page: the ProgID it is created from, and the title and description
// that its page information must return.
struct Page {
    const OLECHAR *progId;
    const char *title, *doc;
};
const Page kFile{u"YorlRasterDlg.YorlRasDlgProp.121", "File Dialog Properties", "File Dialog Properties"};
const Page kGeneral{u"YorlRasterDlg.YorlRasDlgProp2.121", "General", "General Properties"};
const Page kLevel{u"YorlRasterDlg.YorlRasDlgProp3.121", "WindowLevel", "WindowLevel Properties"};

// EXPECT is used because gtest's ASSERT macros cannot return from a function with a value; a
// failed lookup is reported and the test goes on.
CLSID ClassOf(const Page &p) {
    CLSID c{};
    EXPECT_EQ(CLSIDFromProgID(p.progId, &c), S_OK) << Narrow16(p.progId);
    return c;
}

std::string Field(HWND page, int id) {
    char t[2048] = "";
    GetDlgItemTextA(page, id, t, sizeof t);
    return t;
}

} // namespace

class DlgPages : public DlgControl {
protected:
    // The page over this test's control (and a second one when given).
    void Open(YxComTestPropertyFrame &frame, const Page &p, IUnknown *second = nullptr) {
        // Without a second control the count passed is 1, so the null entry lies outside the array
        // the page is given.
        IUnknown *objects[] = {m_host.Control(), second};
        ASSERT_EQ(frame.Open(ClassOf(p), second ? 2 : 1, objects), S_OK);
        ASSERT_NE(frame.PageWindow(), nullptr);
    }
};

TEST_F(DlgPages, GeneralPageOfANewControlAndItsFirstChange) {
    YxComTestPropertyFrame frame;
    Open(frame, kGeneral);
    HWND page = frame.PageWindow();
    // These are the values of an untouched control; the page must show them without becoming
    // dirty.
    EXPECT_EQ(Field(page, 5000), "0");
    EXPECT_EQ(IsDlgButtonChecked(page, 5001), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, 5008), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, 202), BST_CHECKED);
    EXPECT_FALSE(frame.ApplyEnabled());
    EXPECT_EQ(frame.Page()->IsPageDirty(), S_FALSE);
    // Drops what opening the page reported, so the list compared below holds only what the two
    // edits cause.
    frame.ClearStatus();

    YxTestDlgClick(page, 5001);
    YxTestDlgType(page, 5000, "-3");
    // The click makes the page dirty, and the typing finds it dirty already, so a single status
    // change is recorded.
    EXPECT_EQ(frame.StatusChanges(), std::vector<DWORD>{PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE})
        << "the site hears of the first change only";
    EXPECT_TRUE(frame.ApplyEnabled());
    EXPECT_EQ(frame.Page()->IsPageDirty(), S_OK);
    EXPECT_EQ(frame.Apply(), S_OK);
    // Apply clears the dirty state, which also disables the frame's Apply button again.
    EXPECT_EQ(frame.Page()->IsPageDirty(), S_FALSE);
    EXPECT_FALSE(frame.ApplyEnabled());
    // The negative text survives as a signed number. The -1 of the next three is VARIANT_TRUE read
    // as a long.
    EXPECT_EQ(Long(u"UIFlags"), -3);
    EXPECT_EQ(Long(u"ShowHelpButton"), -1);
    EXPECT_EQ(Long(u"PreviewEnabled"), -1);
    EXPECT_EQ(Long(u"EnableMethodErrors"), -1);

    // whatever its extended style becomes, the frame's keyboard navigation enters the page
    SetWindowLongPtrA(page, GWL_EXSTYLE, 0);
    // The style was just set to 0, so the page itself must have put this bit back. Without it, the
    // dialog manager does not step into the page's children when Tab is pressed.
    EXPECT_TRUE(GetWindowLongPtrA(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);

    // keys go through the page's dialog; other messages are the frame's
    EXPECT_EQ(frame.Translate(WM_KEYDOWN, VK_TAB, 0, GetDlgItem(page, 5000)), S_OK);
    // S_FALSE tells the frame that the page did not use the message and that it must process it
    // itself.
    EXPECT_EQ(frame.Translate(WM_PAINT, 0, 0), S_FALSE);
}

TEST_F(DlgPages, WindowLevelPageCutsLevelsToSixteenBitsOnEveryControl) {
    YxComTestHost other;
    ASSERT_EQ(other.Create(kProgId, "dialog control host", 32, 32), S_OK);
    // Only the first control is changed; the second keeps its defaults until Apply, which shows
    // whose values fill the page and where they are written.
    m_c->put_HighBit(-1);
    m_c->put_HighLevel(40000);
    YxComTestPropertyFrame frame;
    Open(frame, kLevel, other.Control());
    HWND page = frame.PageWindow();
    EXPECT_EQ(Field(page, 203), "1");
    // The SHORT -1 is widened with its sign to 32 bits and printed unsigned: 4294967296 - 1.
    EXPECT_EQ(Field(page, 204), "4294967295") << "shown unsigned";
    EXPECT_EQ(Field(page, 205), "0");
    // Still the full value: the cut to 16 bits happens on Apply, not when the page is filled.
    EXPECT_EQ(Field(page, 206), "40000");
    // Only this field is edited, yet the loop below expects the other levels on both controls too,
    // so Apply writes unchanged fields as well.
    YxTestDlgType(page, 205, "70000");
    ASSERT_EQ(frame.Apply(), S_OK);
    IYorlRasterDlg *second = nullptr;
    ASSERT_EQ(other.Control()->QueryInterface(IID_IYorlRasterDlg, reinterpret_cast<void **>(&second)), S_OK);
    for (IYorlRasterDlg *c : {m_c, second}) {
        LONG low = 0, high = 0;
        SHORT hb = 0;
        c->get_LowLevel(&low);
        c->get_HighLevel(&high);
        c->get_HighBit(&hb);
        // 70000 - 65536 = 4464, which is below 32768 and so stays positive.
        EXPECT_EQ(low, 4464) << "70000 cut to 16 bits";
        // 40000 has bit 15 set, so its low 16 bits read as a signed number give -25536.
        EXPECT_EQ(high, 40000 - 65536) << "sign-extended";
        // The low 16 bits of 4294967295 are all ones, which is -1 again as a SHORT.
        EXPECT_EQ(hb, -1);
    }
    second->Release();
    // The frame goes before the second host, because its page was given that host's control.
    frame.Close();
    other.Destroy();
}

TEST_F(DlgPages, FilePageCutsItsTexts) {
    BSTR t = Wide16("Pick one");
    m_c->put_DialogTitle(t);
    SysFreeString(t);
    m_c->put_FileDlgFlags(-2);
    YxComTestPropertyFrame frame;
    Open(frame, kFile);
    HWND page = frame.PageWindow();
    // -2 is shown unsigned, as 4294967296 - 2.
    EXPECT_EQ(Field(page, 5002), "4294967294");
    EXPECT_EQ(Field(page, 5003), "Pick one");
    EXPECT_EQ(Field(page, 5004), "") << "no name: an empty field";
    EXPECT_EQ(Field(page, 5006), "0");
    // One text field: its control id, the number of characters typed, the number that may remain,
    // and the property that receives them. Each typed length is above its limit, so every case is
    // really cut.
    struct Case {
        int item;
        size_t typed, most;
        const OLECHAR *property;
    } cases[] = {{5003, 300, 179, u"DialogTitle"},
                 {5004, 300, 259, u"FileName"},
                 {5005, 1500, 1023, u"Filter"},
                 {5007, 600, 519, u"InitialDir"}};
    for (const Case &c : cases) YxTestDlgType(page, c.item, std::string(c.typed, 'q').c_str());
    // The index keeps its low 16 bits: 65537 - 65536 = 1.
    YxTestDlgType(page, 5006, "65537");
    ASSERT_EQ(frame.Apply(), S_OK);
    for (const Case &c : cases) EXPECT_EQ(TextOf(c.property), std::string(c.most, 'q')) << Narrow16(c.property);
    EXPECT_EQ(Long(u"FilterIndex"), 1);
    // This field was not edited, so 4294967294 has to turn back into -2 when it is applied.
    EXPECT_EQ(Long(u"FileDlgFlags"), -2);
}

TEST_F(DlgPages, PageInformationFromTheStringTableAndTheDialogsSize) {
    for (const Page *p : {&kFile, &kGeneral, &kLevel}) {
        // A new frame for each page, so nothing carries over from the one before.
        YxComTestPropertyFrame frame;
        Open(frame, *p);
        PROPPAGEINFO info{};
        ASSERT_EQ(frame.Page()->GetPageInfo(&info), S_OK);
        EXPECT_EQ(Narrow16(info.pszTitle), p->title);
        EXPECT_EQ(Narrow16(info.pszDocString), p->doc);
        EXPECT_EQ(info.pszHelpFile, nullptr) << "no help file string";
        // the size the page's own dialog has for 271 x 105 dialog units
        RECT units{0, 0, 271, 105};
        // Converts the rectangle in place from dialog units to pixels. The factor depends on the
        // dialog's font, so the page's own window must be used.
        ASSERT_TRUE(MapDialogRect(frame.PageWindow(), &units));
        EXPECT_EQ(info.size.cx, units.right);
        EXPECT_EQ(info.size.cy, units.bottom);
        // Makes sure that the size is in pixels and not the plain 271 units.
        EXPECT_GT(info.size.cx, 271);
        // The strings returned by GetPageInfo belong to the caller, who frees them with the COM
        // allocator.
        CoTaskMemFree(info.pszTitle);
        CoTaskMemFree(info.pszDocString);
        EXPECT_EQ(frame.Page()->GetPageInfo(nullptr), E_POINTER);
    }
}

TEST_F(DlgPages, ThePropertyMapNamesThePages) {
    ISpecifyPropertyPages *specify = nullptr;
    ASSERT_EQ(m_host.Control()->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void **>(&specify)), S_OK);
    CAUUID pages{};
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    specify->Release();
    // The comparison includes the order, and the cases below refer to these entries by index.
    const std::vector<CLSID> want{ClassOf(kFile), ClassOf(kGeneral), ClassOf(kLevel), CLSID_StockFontPage,
                                  CLSID_StockColorPage};
    EXPECT_EQ(std::vector<CLSID>(pages.pElems, pages.pElems + pages.cElems), want);
    // The array belongs to the caller. It is freed only after the comparison has copied its
    // elements.
    CoTaskMemFree(pages.pElems);

    IPerPropertyBrowsing *browse = nullptr;
    ASSERT_EQ(m_host.Control()->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&browse)), S_OK);
    // A property's DISPID with the result and the page expected for it; the failing cases expect
    // IID_NULL as the page.
    struct Case {
        DISPID id;
        HRESULT hr;
        CLSID page;
    } cases[] = {
        {17, S_OK, want[0]},         {21, S_OK, want[0]},  {7, S_OK, want[1]},   {63, S_OK, want[1]},
        {66, S_OK, want[2]},         {65, S_OK, want[2]},  {-512, S_OK, want[3]}, {123, S_OK, want[3]},
        {68, S_OK, want[4]},         {109, S_OK, want[4]},
        {1, E_INVALIDARG, IID_NULL},   // in the map without a page
        {117, E_INVALIDARG, IID_NULL}, // the same
        {11, E_INVALIDARG, IID_NULL},  // not persisted at all
    };
    for (const Case &c : cases) {
        // Starts as the null id, so a failing call passes if it leaves the output alone or clears
        // it.
        CLSID got{};
        EXPECT_EQ(browse->MapPropertyToPage(c.id, &got), c.hr) << c.id;
        EXPECT_EQ(got, c.page) << c.id;
    }
    browse->Release();
}

// The interfaces a container may ask a control for, all one object.
TEST_F(DlgPages, TheControlAnswersTheContainersInterfaces) {
    IUnknown *self = nullptr;
    // COM requires an object to return the same IUnknown pointer every time, which makes this one
    // its identity.
    ASSERT_EQ(m_host.Control()->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&self)), S_OK);
    for (const IID *iid : {&IID_IQuickActivate, &IID_IViewObjectEx, &IID_IOleInPlaceObjectWindowless,
                           &IID_IRunnableObject, &IID_IDataObject, &IID_IViewObject2, &IID_IProvideClassInfo2}) {
        IUnknown *p = nullptr;
        ASSERT_EQ(self->QueryInterface(*iid, reinterpret_cast<void **>(&p)), S_OK);
        IUnknown *back = nullptr;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&back));
        // The pointer p itself may differ from one interface to the next, so only the IUnknown
        // reached through it is compared.
        EXPECT_EQ(back, self);
        back->Release();
        p->Release();
    }
    self->Release();
}

} // namespace dlgkit
