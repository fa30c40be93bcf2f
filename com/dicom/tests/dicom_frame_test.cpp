// The DICOM control as a form designer meets it: its registration, the five
// persisted properties (a loaded DSTempPath makes the data set), property
// browsing and page mapping, the page in the platform's property frame for
// two controls, and item classes made by their ProgIDs.
#include "yxcomdicom.h" // before the engine's header, whose constants are macros

#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace dicom_frame {

const OLECHAR *const kProgId = u"YorlDICOM.YorlDICOMCtrl.121";
// The tests use this class id in three ways: to create the page directly, as the one page given to
// the property frame, and as the answer expected from MapPropertyToPage.
const CLSID kPage = {0xE99D8495, 0xECF7, 0x42D0, {0x85, 0x9C, 0x0B, 0x88, 0xA8, 0x4C, 0xE7, 0x81}};

// Each UTF-16 unit is cut down to one char, so the result is faithful for ASCII text alone. A null
// BSTR and an empty one both give "", and the caller still has to free the string.
std::string Narrow(BSTR s) { return s ? std::string(s, s + SysStringLen(s)) : std::string(); }

// VARIANT_TRUE is -1 rather than 1, so the bool is mapped explicitly instead of being assigned.
VARIANT Bool(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

class DicomFrame : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against an unregistered control.
        ASSERT_EQ(RegisterServer(YX_COMDICOM_SO), S_OK);
    }
    void TearDown() override {
        // The error object belongs to the thread, not to a test. Dropping it here keeps one test's
        // error from showing up in the next.
        SetErrorInfo(0, nullptr);
        YxComKit::TearDown();
    }
    // QueryInterface adds a reference, so the caller must Release a non-null result. The result is
    // null when the host has no control or the control refuses the interface.
    static IYorlDICOM *Of(YxComTestHost &h) {
        IYorlDICOM *c = nullptr;
        if (h.Control()) h.Control()->QueryInterface(IID_IYorlDICOM, reinterpret_cast<void **>(&c));
        return c;
    }
};

TEST_F(DicomFrame, RegistersTheControlThePageAndTheItems) {
    const std::string reg = RegistryText();
    for (const char *key : {"YorlDICOM.YorlDICOMCtrl.121", "YorlDICOM.YorlDICOM", "YorlDICOM.YorlDICOMProp.121",
                            "DICOMDSElement.DICOMDSElement.121", "DICOMTag.DICOMTag.121", "DICOMImageInfo.DICOMImageInfo",
                            "132497", "Insertable", "Apartment"})
        EXPECT_NE(reg.find(key), std::string::npos) << key;
    // an item by its ProgID holds nothing: 0, empty texts, and a result left alone
    IDispatch *d = nullptr;
    ASSERT_EQ(Create(u"DICOMVRItem.DICOMVRItem", &d), S_OK);
    IDICOMVRItem *vr = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IDICOMVRItem, reinterpret_cast<void **>(&vr)), S_OK);
    // The start value 7 differs from the expected 0, so the check passes only if the getter really
    // writes.
    SHORT code = 7;
    vr->get_Code(&code);
    EXPECT_EQ(code, 0);
    BSTR name = nullptr;
    vr->get_Name(&name);
    EXPECT_EQ(Narrow(name), "");
    SysFreeString(name);
    vr->Release();
    d->Release();
    ASSERT_EQ(Create(u"AGEVALUEItem.AGEVALUEItem", &d), S_OK);
    IAGEVALUEItem *age = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IAGEVALUEItem, reinterpret_cast<void **>(&age)), S_OK);
    // This is the reverse of the code check above: the getter reports S_OK yet must leave the
    // variable as it was, so 42 has to survive.
    SHORT n = 42;
    EXPECT_EQ(age->get_Number(&n), S_OK);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(age->put_Number(3), S_OK);
    age->Release();
    d->Release();
    ASSERT_EQ(Create(u"DICOMUIDItem.DICOMUIDItem", &d), S_OK);
    IDICOMUIDItem *uid = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IDICOMUIDItem, reinterpret_cast<void **>(&uid)), S_OK);
    EXPECT_EQ(uid->put_Type(3), S_FALSE) << "no row to write";
    uid->Release();
    d->Release();
}

TEST_F(DicomFrame, PersistedPropertiesAndALoadedTempPathMakesTheDataSet) {
    // mkdtemp replaces the X characters in place, which is why this is a writable array and not a
    // pointer to a literal.
    char t[] = "/tmp/yxdicomtmpXXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    const std::u16string dir(t, t + std::strlen(t));
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "dicom frame host", 32, 32), S_OK);
    IYorlDICOM *dc = Of(host);
    ASSERT_NE(dc, nullptr);
    BSTR b = SysAllocString(dir.c_str());
    dc->put_DSTempPath(b);
    SysFreeString(b);
    // A fresh control has this property True and IncludeVolatile False, as the browsing test
    // shows. Storing the opposite of both means the reload below cannot pass on defaults.
    dc->put_EnableConformanceStatus(VARIANT_FALSE);
    dc->put_IncludeVolatile(VARIANT_TRUE);
    // One notification per setter, in call order: 60 is DSTempPath, 2 is EnableConformanceStatus
    // and 157 is IncludeVolatile.
    EXPECT_EQ(host.Changed(), (std::vector<DISPID>{60, 2, 157}));
    dc->Release();
    ASSERT_EQ(host.SaveBag(), S_OK);
    std::vector<std::string> names;
    for (auto &kv : host.Bag()) names.push_back(std::string(kv.first.begin(), kv.first.end()));
    // The comparison covers order as well as content, so writing the same five names in another
    // sequence fails too.
    EXPECT_EQ(names, (std::vector<std::string>{"EnableMethodErrors", "EnableConformanceStatus", "DSTempPath",
                                               "EnableProgressEvent", "IncludeVolatile"}));
    // The save must come before Destroy, because the second Create on this same host loads the
    // control from that stream.
    ASSERT_EQ(host.SaveStream(), S_OK);
    host.Destroy();
    ASSERT_EQ(host.Create(kProgId, "dicom frame host", 32, 32, nullptr, YxComTestHost::Saved::Stream), S_OK);
    dc = Of(host);
    // Before each read the variable holds the opposite of the expected value: TRUE before FALSE is
    // read, then that FALSE before TRUE is read. A getter that wrote nothing would be caught.
    VARIANT_BOOL v = VARIANT_TRUE;
    dc->get_EnableConformanceStatus(&v);
    EXPECT_EQ(v, VARIANT_FALSE);
    dc->get_IncludeVolatile(&v);
    EXPECT_EQ(v, VARIANT_TRUE);
    LONG h = 0;
    dc->get_hDicomDS(&h);
    EXPECT_NE(h, 0) << "the loaded DSTempPath went through its setter";
    dc->Release();
    host.Destroy();
    // The folder goes only after the control is destroyed, since until then it is the control's
    // temporary path.
    std::system((std::string("rm -rf '") + t + "'").c_str());
}

TEST_F(DicomFrame, BrowsingAndPageMapping) {
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "dicom frame host", 32, 32), S_OK);
    IPerPropertyBrowsing *pb = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&pb)), S_OK);
    for (DISPID id : {1, 2, 149, 157}) {
        CALPOLESTR s{};
        CADWORD c{};
        ASSERT_EQ(pb->GetPredefinedStrings(id, &s, &c), S_OK) << id;
        ASSERT_EQ(s.cElems, 2u);
        EXPECT_EQ(std::u16string(s.pElems[0]), u"False");
        EXPECT_EQ(std::u16string(s.pElems[1]), u"True");
        // The cookie at index 1 belongs to the string "True" and is the value handed back to
        // GetPredefinedValue below.
        EXPECT_EQ(c.pElems[1], 1u);
        // The caller owns the returned memory: each string is freed first, then the array that
        // points to it, then the cookie array.
        for (ULONG i = 0; i < s.cElems; ++i) CoTaskMemFree(s.pElems[i]);
        CoTaskMemFree(s.pElems);
        CoTaskMemFree(c.pElems);
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(pb->GetPredefinedValue(id, 1, &v), S_OK);
        // The value for cookie 1 comes back as a long 1, not as a VT_BOOL holding -1.
        EXPECT_EQ(v.vt, VT_I4);
        EXPECT_EQ(v.lVal, 1);
        BSTR text = nullptr;
        EXPECT_EQ(pb->GetDisplayString(id, &text), S_OK);
        // These are the values of an untouched control: of the four properties, only 157 starts as
        // False.
        EXPECT_EQ(Narrow(text), id == 157 ? "False" : "True");
        SysFreeString(text);
    }
    CALPOLESTR s{};
    CADWORD c{};
    // Property 60, the path, has no fixed choices. The refusal differs by method: E_NOTIMPL for
    // the list, S_FALSE for a value or a display string.
    EXPECT_EQ(pb->GetPredefinedStrings(60, &s, &c), E_NOTIMPL);
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(pb->GetPredefinedValue(60, 0, &v), S_FALSE);
    BSTR text = nullptr;
    EXPECT_EQ(pb->GetDisplayString(60, &text), S_FALSE);
    CLSID page{};
    EXPECT_EQ(pb->MapPropertyToPage(1, &page), S_OK);
    EXPECT_EQ(page, kPage);
    // Property 60 is refused here although the page has a field for it, so this mapping does not
    // tell which properties the page edits.
    for (DISPID id : {3, 61, 65, 89, 99, 152, 60})
        EXPECT_EQ(pb->MapPropertyToPage(id, &page), E_INVALIDARG) << id;
    pb->Release();
}

// A script's view: members by name through the generic Invoke, values as
// variants, the item a property hands out as a dispatch object.
TEST_F(DicomFrame, AScriptWalksAndReadsByName) {
    char t[] = "/tmp/yxdicomscriptXXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    const std::string file = std::string(t) + "/s.dcm";
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "dicom frame host", 32, 32), S_OK);
    VARIANT dir;
    VariantInit(&dir);
    dir.vt = VT_BSTR;
    // Only the length is given, so the loop below has to fill in every character.
    dir.bstrVal = SysAllocStringLen(nullptr, static_cast<UINT>(std::strlen(t)));
    for (size_t i = 0; i < std::strlen(t); ++i) dir.bstrVal[i] = static_cast<OLECHAR>(t[i]);
    ASSERT_EQ(host.Put(u"DSTempPath", dir), S_OK);
    VariantClear(&dir);
    VARIANT r;
    VariantInit(&r);
    // InsertElement(False, TAG_PATIENT_NAME, 0, False, 0), values by text, then SaveDS
    auto i4 = [](LONG v) { VARIANT x; VariantInit(&x); x.vt = VT_I4; x.lVal = v; return x; };
    // The tag packs group and element into one long: group 0x0010 shifted left by 16, plus element
    // 0x0010, gives 0x00100010. Reading Tag from CurrentElement below must return the same number.
    ASSERT_EQ(host.Call(u"InsertElement", {Bool(false), i4(0x00100010), i4(0), Bool(false), i4(0)}, &r), S_OK);
    ASSERT_EQ(host.Put(u"StringValueCount", i4(1)), S_OK);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(u"Script^Sam");
    // The index travels as an extra argument of the property put. Whether the text reached the
    // element is proved at the end, when dcmdump reads the saved file.
    ASSERT_EQ(host.Put(u"StringValues", name, {i4(0)}), S_OK);
    VariantClear(&name);
    ASSERT_EQ(host.Call(u"SetConvertValue", {}, &r), S_OK);
    VARIANT cur;
    VariantInit(&cur);
    ASSERT_EQ(host.Get(u"CurrentElement", &cur), S_OK);
    ASSERT_EQ(cur.vt, VT_DISPATCH);
    VARIANT tag;
    VariantInit(&tag);
    ASSERT_EQ(YxComCallByName(cur.pdispVal, u"Tag", DISPATCH_PROPERTYGET, {}, &tag), S_OK);
    EXPECT_EQ(tag.lVal, 0x00100010);
    // Clearing the variant releases the reference to the element that it holds.
    VariantClear(&cur);
    // a refused index reaches the script as an exception with the status text
    dir.vt = VT_BSTR;
    // The earlier VariantClear freed the folder string and left the variant empty, so the type is
    // set again before it carries the file path.
    dir.bstrVal = SysAllocStringLen(nullptr, static_cast<UINT>(file.size()));
    for (size_t i = 0; i < file.size(); ++i) dir.bstrVal[i] = static_cast<OLECHAR>(file[i]);
    VARIANT flags = i4(1);
    ASSERT_EQ(host.Call(u"SaveDS", {dir, flags}, &r), S_OK);
    VariantClear(&dir);
    EXPECT_EQ(host.Get(u"StringValues", &r, {i4(-1)}), DISP_E_EXCEPTION);
    // 20013 is 0x4E2D, so the expected code is 0x800A4E2D: the failure bit, the control facility
    // 10 and the status number in the low word.
    EXPECT_EQ(host.LastException().scode, static_cast<SCODE>(0x800A0000u + 20013));
    // The pipeline's exit status is grep's, so 0 means the name was found. If dcmdump is not
    // installed, grep gets no input and the check fails.
    EXPECT_EQ(std::system(("dcmdump '" + file + "' | grep -q 'Script^Sam'").c_str()), 0);
    host.Destroy();
    std::system((std::string("rm -rf '") + t + "'").c_str());
}

// A page site that keeps what the page tells it.
class Site final : public IPropertyPageSite {
public:
    std::vector<DWORD> changes;
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        *ppv = iid == IID_IUnknown || iid == IID_IPropertyPageSite ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The counts are constants because the site lives on the test's stack and must not delete
    // itself. The page therefore has to drop its pointer before the site goes out of scope.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT OnStatusChange(DWORD flags) override {
        changes.push_back(flags);
        return S_OK;
    }
    HRESULT GetLocaleID(LCID *p) override {
        *p = 0x409;
        return S_OK;
    }
    HRESULT GetPageContainer(IUnknown **pp) override {
        *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT TranslateAccelerator(MSG *) override { return S_FALSE; }
};

TEST_F(DicomFrame, AnEditTellsTheSiteDirtyAndToValidate) {
    YxComTestHost host;
    ASSERT_EQ(host.Create(kProgId, "dicom frame host", 32, 32), S_OK);
    IPropertyPage *page = nullptr;
    ASSERT_EQ(CoCreateInstance(kPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, reinterpret_cast<void **>(&page)),
              S_OK);
    Site site;
    // The test plays the property frame's part here: site first, then the objects, then activation
    // inside the host window.
    page->SetPageSite(&site);
    IUnknown *objects[] = {host.Control()};
    page->SetObjects(1, objects);
    const RECT rc{0, 0, 300, 120};
    ASSERT_EQ(page->Activate(host.HostWindow(), &rc, FALSE), S_OK);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.pszTitle), u"General");
    CoTaskMemFree(info.pszTitle);
    // Anything reported during activation is discarded, so the first entry afterwards comes from
    // the typing.
    site.changes.clear();
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    // The host window may have several children, so the page's dialog is recognised by its
    // containing item 104, the preamble field.
    HWND dialog = GetWindow(host.HostWindow(), GW_CHILD);
    while (dialog && !GetDlgItem(dialog, 104)) dialog = GetWindow(dialog, GW_HWNDNEXT);
    ASSERT_NE(dialog, nullptr);
    YxTestDlgType(dialog, 104, "pre");
    ASSERT_FALSE(site.changes.empty());
    // Only the first notification is compared, as typing several characters may send more than
    // one.
    EXPECT_EQ(site.changes.front(), static_cast<DWORD>(PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE));
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    BSTR pre = nullptr;
    IYorlDICOM *dc = Of(host);
    dc->get_Preamble(&pre);
    EXPECT_EQ(Narrow(pre), "pre");
    SysFreeString(pre);
    dc->Release();
    page->Deactivate();
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    page->Release();
}

// ---- the page in the property frame ---------------------------------------------------------

struct Script {
    int step = 0;
    // Failures are collected during the dialog run and reported by the test once the frame has
    // closed.
    std::vector<std::string> failures;
    void Check(bool ok, const char *what) {
        // Drive raises the counter before it runs any check, so 1 is taken off: checks in the
        // first call see step 1 and report "step 0".
        if (!ok) failures.push_back("step " + std::to_string(step - 1) + ": " + what);
    }
};

// The sheet is a dialog, so the answer to the message is read from its DWLP_MSGRESULT slot. That
// window is the frame's holder for the page, and the page's own dialog is its first child.
HWND PageDialog(HWND sheet) {
    SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
    HWND host = reinterpret_cast<HWND>(GetWindowLongPtrA(sheet, DWLP_MSGRESULT));
    return host ? GetWindow(host, GW_CHILD) : nullptr;
}

std::string Item(HWND dialog, int id) {
    // The zeroed buffer makes a missing item read as "", and text longer than 299 characters is
    // cut.
    char t[300] = {};
    GetDlgItemTextA(dialog, id, t, sizeof t);
    return t;
}

BOOL Drive(HWND sheet, void *context) {
    auto *s = static_cast<Script *>(context);
    HWND page = PageDialog(sheet);
    HWND apply = GetDlgItem(sheet, 12321);
    switch (s->step++) {
    case 0:
        s->Check(page != nullptr, "the page's dialog");
        s->Check(IsDlgButtonChecked(page, 101) == BST_CHECKED, "EnableMethodErrors from the first control");
        // The second control has this property True, so an unchecked box shows that the page took
        // its values from the first one.
        s->Check(IsDlgButtonChecked(page, 102) == BST_UNCHECKED, "EnableConformanceStatus from the first control");
        s->Check(Item(page, 103) == "/tmp/first", "DSTempPath from the first control");
        s->Check(Item(page, 104).empty(), "an empty preamble");
        s->Check(!IsWindowEnabled(apply), "Apply off at first");
        // The clicks toggle: box 101 goes from checked to unchecked and 102 from unchecked to
        // checked, which gives the False and True expected of both controls later.
        YxTestDlgClick(page, 101);
        s->Check(IsWindowEnabled(apply) != FALSE, "a click enables Apply");
        YxTestDlgClick(page, 102);
        YxTestDlgType(page, 103, "/tmp/applied");
        YxTestDlgType(page, 104, "Yorvex preamble");
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
        return TRUE;
    default: return FALSE;
    }
}

TEST_F(DicomFrame, ThePageAppliesToEverySelectedControl) {
    YxComTestHost a, b;
    ASSERT_EQ(a.Create(kProgId, "dicom frame host", 32, 32), S_OK);
    ASSERT_EQ(b.Create(kProgId, "dicom frame host", 32, 32), S_OK);
    IYorlDICOM *ca = Of(a), *cb = Of(b);
    ASSERT_TRUE(ca && cb);
    BSTR first = SysAllocString(u"/tmp/first");
    ca->put_EnableConformanceStatus(VARIANT_FALSE);
    // the first control in design mode: its folder is kept without a data set
    VARIANT design = Bool(false);
    // -709 is the ambient user mode, and False means design mode. It has to be set and announced
    // before the path is put, or the setter would make a data set.
    a.SetAmbient(-709, design);
    a.AmbientChanged(-709);
    ca->put_DSTempPath(first);
    SysFreeString(first);
    a.ClearEvents();
    IUnknown *list[] = {a.Control(), b.Control()};
    Script script;
    // The script is installed beforehand because OleCreatePropertyFrame is modal and returns only
    // after the frame closes. It is removed right after, as it points to a local variable.
    YxTestSetDialogScript(Drive, &script);
    const HRESULT hr = OleCreatePropertyFrame(nullptr, 0, 0, u"DICOM", 2, list, 1, &kPage, 0x409, 0, nullptr);
    YxTestSetDialogScript(nullptr, nullptr);
    EXPECT_EQ(hr, S_OK);
    for (const std::string &f : script.failures) ADD_FAILURE() << f;
    for (IYorlDICOM *c : {ca, cb}) {
        VARIANT_BOOL v = 0;
        c->get_EnableMethodErrors(&v);
        EXPECT_EQ(v, VARIANT_FALSE);
        c->get_EnableConformanceStatus(&v);
        EXPECT_EQ(v, VARIANT_TRUE);
        BSTR s = nullptr;
        c->get_DSTempPath(&s);
        EXPECT_EQ(Narrow(s), "/tmp/applied");
        SysFreeString(s);
        c->get_Preamble(&s);
        EXPECT_EQ(Narrow(s), "Yorvex preamble");
        SysFreeString(s);
    }
    const std::vector<DISPID> &changed = b.Changed();
    EXPECT_NE(std::find(changed.begin(), changed.end(), 62), changed.end()) << "the preamble's notification";
    LONG h = 0;
    // The first control is still in design mode here, where asking for the handle returns this
    // error. Back in run mode, the handle reads 0.
    EXPECT_EQ(ca->get_hDicomDS(&h), static_cast<HRESULT>(0x8000FEBFu));
    VARIANT run = Bool(true);
    a.SetAmbient(-709, run);
    a.AmbientChanged(-709);
    ca->get_hDicomDS(&h);
    EXPECT_EQ(h, 0) << "no data set was made in design mode";
    cb->get_hDicomDS(&h);
    // The second control stayed out of design mode, so the path written by the page's Apply did
    // create its data set.
    EXPECT_NE(h, 0);
    ca->Release();
    cb->Release();
}

} // namespace dicom_frame
