// A server with one property page on the controls' page base: one edit of
// a width in "%.4f", exchanged in pixels; a failing put beeps and stops.
#include "pagetest.h"

#include "ctlframe.h"
#include "ctlpage.h"

#include <cstdio>
#include <cstdlib>

namespace {

const YxDialogItem kItems[] = {
    {WS_TABSTOP | ES_AUTOHSCROLL, 0, 4, 4, 60, 12, kTestEdit, "EDIT", nullptr, nullptr},
    {WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 4, 40, 12, yxctl::kDefaultButton, "BUTTON", "Default", nullptr},
};
// The 2 counts the entries of kItems and has to follow any change to that array.
const YxDialogTemplate kDialog = {WS_CHILD, 0, 0, 0, 120, 24, nullptr, 0, 0, nullptr, 2, kItems};

class TestPage final : public yxctl::PropertyPage {
public:
    static constexpr bool kAggregatable = false;
    explicit TestPage(IUnknown *outer)
        : PropertyPage(outer, {&kDialog, u"Test", {240, 48}, "yxtest.hlp", kTestScaleMode}) {}

protected:
    // When the width can't be read or turned into a float, the edit keeps the text it had. The 64
    // characters hold the longest float: 39 digits, a sign, the point, four decimals and the
    // terminator make 46.
    void Fill(HWND dialog, IDispatch *first) override {
        VARIANT v;
        if (FAILED(GetProp(first, kTestWidth, &v)) || FAILED(VariantChangeType(&v, &v, 0, VT_R4))) return;
        char text[64];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v.fltVal));
        SetDlgItemTextA(dialog, kTestEdit, text);
    }
    bool Write(HWND dialog, IDispatch *object) override {
        char text[64] = {};
        GetDlgItemTextA(dialog, kTestEdit, text, sizeof text);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R4;
        // strtod stops at the first character that is no part of a number, so "12.5x" puts 12.5
        // and an empty edit puts 0. The object judges the value, not the page.
        v.fltVal = static_cast<float>(std::strtod(text, nullptr));
        if (FAILED(PutProp(object, kTestWidth, v))) {
            MessageBeep(0);
            return false;
        }
        return true;
    }
    // Changes the text only; the object gets the 10 when Write next runs.
    void Defaults(HWND dialog) override { SetDlgItemTextA(dialog, kTestEdit, "10.0000"); }
};

HRESULT CreatePage(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<TestPage>(outer, iid, ppv); }

const yxcom::ClassRow kPageRow = yxctl::FamilyBPage("YxCtlTestPage", u"YxCtlTestPage Class", u"YxCtlTestPage.Page.1", "VER_PROP");
// The entry of nulls ends the list, as no count is passed along.
const yxcom::ServerClass kClasses[] = {{&kPageRow, &CLSID_YxCtlTestPage, CreatePage}, {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, nullptr, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
