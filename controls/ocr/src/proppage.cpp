// The OCR control's property page "General": one edit of the language mask,
// read from the first control and written to every control as a long.
#include "proppage.h"

#include "ctlpage.h"

namespace yxocr {

const CLSID CLSID_YorlOcrPropPage = {0x494c295c, 0x943a, 0x4abf, {0x84, 0x67, 0xdd, 0xf0, 0x97, 0xf0, 0x36, 0x03}};

namespace {

constexpr int kLanguageEdit = 202;
constexpr DISPID kLanguage = 17;

const YxDialogItem kItems[] = {
    {WS_VISIBLE | SS_LEFT, 0, 10, 12, 50, 8, 201, "STATIC", "Language:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 64, 10, 110, 12, kLanguageEdit, "EDIT", nullptr, nullptr},
};
// dialog 200
const YxDialogTemplate kDialog = {WS_CHILD | DS_SETFONT, 0, 0, 0, 250, 62, nullptr, 8, 400, "MS Sans Serif", 2, kItems};

class CYorlOcrPropPage final : public yxctl::PropertyPage {
public:
    static constexpr bool kAggregatable = false;
    explicit CYorlOcrPropPage(IUnknown *outer) : PropertyPage(outer, {&kDialog, u"General", {500, 124}, nullptr, 0}) {}

protected:
    void Fill(HWND dialog, IDispatch *first) override {
        VARIANT v;
        if (SUCCEEDED(GetProp(first, kLanguage, &v)) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4)))
            m_language = v.lVal;
        VariantClear(&v);
        SetDlgItemInt(dialog, kLanguageEdit, UINT(m_language), TRUE);
    }
    bool Write(HWND dialog, IDispatch *object) override {
        BOOL number = FALSE;
        const LONG value = LONG(GetDlgItemInt(dialog, kLanguageEdit, &number, TRUE));
        if (!number) {
            // not a number: nothing is written and the page stays dirty
            MessageBeep(0);
            return false;
        }
        m_language = value;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return SUCCEEDED(PutProp(object, kLanguage, v));
    }

private:
    LONG m_language = 1;
};

}  // namespace

HRESULT CreateOcrPropPage(IUnknown *outer, const IID &iid, void **ppv) {
    return YxComCreate<CYorlOcrPropPage>(outer, iid, ppv);
}

const char kOcrPropPageScript[] = R"(HKCR
{
    YorlOCR.YorlOcrPropPage.90 = s 'Yorl OCR Control Property page (12.1)'
    {
        CLSID = s '%CLSID%'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Yorl OCR Control Property page (12.1)'
        {
            ProgID = s 'YorlOCR.YorlOcrPropPage.90'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
        }
    }
}
)";

}  // namespace yxocr
