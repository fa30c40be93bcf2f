// The dialog control from a client that registered its server in a scratch
// registry: the new control's properties, the design-mode getters, the
// setters' rules and notifications, the Raster-typed properties, the
// save-format list, persistence and the registration.
#include "yxcomraster.h" // the generated headers before the dialog library's macros
#include "yxcomdialogs.h"

#include "dialogs_kit.h"

#include "pnm_oracle.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace dlgkit {

// The values are read by name through the host, as a script would read them, so the test covers
// the names as well as the defaults. Booleans read as -1 or 0, and colours hold red in the low
// byte: 0x0000FF is red and 0xFF0000 blue.
TEST_F(DlgControl, NewControlReadsItsDefaults) {
    struct L {
        const OLECHAR *name;
        LONG want;
    } values[] = {{u"Angle", 0},          {u"AngleFlag", -1},         {u"UIFlags", 0},
                  {u"ShowHelpButton", 0}, {u"PageNumber", 1},         {u"LoadCompressed", -1},
                  {u"LoadRotated", -1},   {u"SaveQFactor", 2},        {u"SaveStampBits", 8},
                  {u"SaveStampWidth", 120}, {u"SaveStampHeight", 120}, {u"High", 255},
                  {u"PreviewEnabled", -1}, {u"EnableMethodErrors", -1}, {u"LowBit", 1},
                  {u"HighBit", 11},       {u"LowLevel", 0},           {u"HighLevel", 1},
                  {u"StartColor", 0x0000FF}, {u"EndColor", 0xFF0000}, {u"Effect", 2000},
                  {u"Grain", 5},          {u"Delay", 20},             {u"MaxPass", 1},
                  {u"WandWidth", 2},      {u"WandColor", 0x0000FF},   {u"GradientStyle", 1000},
                  {u"GradientSteps", 256}, {u"Transition", 1000},     {u"Shape", 1000},
                  {u"ShapeBackStyle", 1}, {u"ShapeBorderStyle", 1},   {u"ShapeBorderWidth", 1},
                  {u"ShapeInnerHiliteColor", 0xFFFFFF}, {u"ShapeOuterHiliteColor", 0xFFFFFF},
                  {u"ShadowXDepth", 5},   {u"ShadowYDepth", 5},       {u"TextStyle", 1},
                  {u"TextAlign", 4},      {u"TextWordWrap", -1},      {u"TextColor", 0xFF0000},
                  {u"TextHiliteColor", 0xFFFFFF}, {u"ForeColor", 0xFF0000}, {u"BackColor", 0x0000FF},
                  {u"ContourThreshold", 15}, {u"ContourDeltaDirection", 35}, {u"ContourMaximumError", 5},
                  {u"ContourOption", 0},  {u"ContourOptionFlags", 31}, {u"SaveFormatCount", 0},
                  {u"MaxFileSize", 0},    {u"ResizeFlags", 0}};
    for (const L &v : values) EXPECT_EQ(Long(v.name), v.want) << Narrow16(v.name);

    EXPECT_EQ(TextOf(u"DialogTitle"), "Yorvex Common Dialog");
    EXPECT_EQ(TextOf(u"SampleText"), "Yorvex!");
    // an empty text, not nothing; the file name is nothing
    VARIANT v;
    // Read as a VARIANT because TextOf would turn a null string and an empty one into the same "".
    ASSERT_EQ(m_host.Get(u"Filter", &v), S_OK);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_NE(v.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(v.bstrVal), 0u);
    VariantClear(&v);
    // Starts as a junk pointer, so the null found afterwards must have been written by the getter.
    BSTR name = reinterpret_cast<BSTR>(1);
    ASSERT_EQ(m_c->get_FileName(&name), S_OK);
    EXPECT_EQ(name, nullptr);

    // the two fonts made at construction
    IDispatch *font = nullptr;
    // Each getter hands out a reference of its own, which is released before the variable is used
    // again.
    ASSERT_EQ(m_c->get_Font(&font), S_OK);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FontFace(font), "Times New Roman");
    font->Release();
    ASSERT_EQ(m_c->get_DlgFont(&font), S_OK);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FontFace(font), "Helv");
    font->Release();
}

// The fixture has already hosted a control in run mode, so this test drops it and makes a second
// one under a container that reports design mode.
TEST_F(DlgControl, RunTimeGettersRefuseInDesignMode) {
    // The test's own reference goes before the host's. The pointer is then cleared, so that
    // TearDown does not release it a second time if an assertion below ends the test early.
    m_c->Release();
    m_c = nullptr;
    m_host.Destroy();
    VARIANT design;
    VariantInit(&design);
    design.vt = VT_BOOL;
    design.boolVal = VARIANT_FALSE;
    // -709 is the standard ambient property for user mode, and False means design mode. It is set
    // before Create so that the new control finds it from the start.
    m_host.SetAmbient(-709, design);
    ASSERT_EQ(m_host.Create(kProgId, "dialog control host", 32, 32), S_OK);
    ASSERT_EQ(m_host.Control()->QueryInterface(IID_IYorlRasterDlg, reinterpret_cast<void **>(&m_c)), S_OK);
    // refused whatever EnableMethodErrors says
    m_c->put_EnableMethodErrors(VARIANT_FALSE);
    // A value the getter would not produce by chance: it is still -1 after the refusal, which
    // shows that a refused getter leaves the output alone.
    SHORT s = -1;
    EXPECT_EQ(m_c->get_BitsPerPixel(&s), kDesign);
    EXPECT_EQ(ErrorText(), "Get not supported in design mode");
    EXPECT_EQ(s, -1);
    for (const OLECHAR *n : {u"FileTitle", u"SaveFormatCount", u"Raster", u"Thumbnail", u"ResizeFlags",
                             u"ContourOptionFlags", u"MaxFileTitleSize", u"High", u"SaveWithStamp"}) {
        VARIANT v;
        // through IDispatch the refusal arrives as an exception
        EXPECT_EQ(m_host.Get(n, &v), DISP_E_EXCEPTION) << Narrow16(n);
        // The dispatch call itself reports only that an exception occurred; the control's own code
        // has to be taken from the exception record.
        EXPECT_EQ(m_host.LastException().scode, kDesign) << Narrow16(n);
    }
    // The refusal is limited to certain properties. Ordinary design-time ones such as Angle and
    // TextAlign still give their defaults.
    LONG angle = -1;
    EXPECT_EQ(m_c->get_Angle(&angle), S_OK);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(Long(u"TextAlign"), 4);
}

// The steps build on each other: first which values are accepted, then which setters notify the
// container and mark the control dirty, and last the two fonts, which follow rules of their own.
// Moving a step changes what the later counts and dirty checks start from.
TEST_F(DlgControl, SettersCheckNotifyAndStore) {
    // buffer sizes: 0 or 256 up
    EXPECT_EQ(m_c->put_MaxFileSize(100), Err(20013));
    // A refused value leaves the earlier one in place.
    EXPECT_EQ(Long(u"MaxFileSize"), 0);
    EXPECT_EQ(m_c->put_MaxFileSize(256), S_OK);
    EXPECT_EQ(m_c->put_MaxFileTitleSize(255), Err(20013));
    // 3 is refused, while 4 here and 2 further down are accepted.
    EXPECT_EQ(m_c->put_ResizeFlags(3), Err(20013));
    EXPECT_EQ(m_c->put_ResizeFlags(4), S_OK);
    // With method errors off a bad value is dropped silently: the setter returns S_OK for 100, but
    // the property still reads 256.
    m_c->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(m_c->put_MaxFileSize(100), S_OK);
    EXPECT_EQ(Long(u"MaxFileSize"), 256);
    EXPECT_EQ(m_c->put_MaxFileSize(0), S_OK);
    EXPECT_EQ(Long(u"MaxFileSize"), 0);
    EXPECT_EQ(Long(u"ResizeFlags"), 4);

    // notified and dirty, or only stored
    ASSERT_EQ(m_host.SaveStream(), S_OK);
    // Saving the stream has just cleared the dirty flag. The number of notifications so far is the
    // mark from which the later ones are counted.
    const size_t before = m_host.Changed().size();
    IPersistStreamInit *ps = nullptr;
    ASSERT_EQ(m_c->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void **>(&ps)), S_OK);
    // These three are stored without a notification, and the control still counts as saved.
    m_c->put_ContourThreshold(9);
    m_c->put_ResizeFlags(2);
    m_c->put_SaveFormatCount(3);
    EXPECT_EQ(m_host.Changed().size(), before);
    EXPECT_EQ(ps->IsDirty(), S_FALSE);
    // These four each notify and together make the control dirty. A word wrap of 5 is put on
    // purpose, to be read back as -1 further down.
    m_c->put_Angle(9000);
    m_c->put_TextWordWrap(5);
    m_c->put_ShapeBorderColor(0x123456);
    BSTR t = Wide16("t.png");
    m_c->put_FileName(t);
    // The test's string is freed before FileName is read back, so the later comparison also shows
    // that the control kept a copy.
    SysFreeString(t);
    const std::vector<DISPID> tail(m_host.Changed().begin() + static_cast<long>(before), m_host.Changed().end());
    // The ids arrive in the order of the calls: Angle is 1, TextWordWrap 107, ShapeBorderColor 88
    // and FileName 18.
    EXPECT_EQ(tail, (std::vector<DISPID>{1, 107, 88, 18}));
    EXPECT_EQ(ps->IsDirty(), S_OK);
    ps->Release();
    EXPECT_EQ(Long(u"TextWordWrap"), -1) << "any non-zero value is True";
    EXPECT_EQ(Long(u"ContourThreshold"), 9);
    EXPECT_EQ(TextOf(u"FileName"), "t.png");

    // the dialog font notifies without marking the control dirty
    ASSERT_EQ(m_c->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void **>(&ps)), S_OK);
    // InitNew puts the control back to a clean state, so the dirty check after the font is set
    // does not see the changes made above.
    ASSERT_EQ(ps->InitNew(), S_OK);
    IDispatch *font = nullptr;
    ASSERT_EQ(m_c->get_Font(&font), S_OK);
    // The stock font object itself is put, so the checks below can tell a copy from a shared
    // object: another pointer with the same face name.
    EXPECT_EQ(m_c->put_DlgFont(font), S_OK);
    EXPECT_EQ(m_host.Changed().back(), 123);
    EXPECT_EQ(ps->IsDirty(), S_FALSE);
    IDispatch *dlg = nullptr;
    ASSERT_EQ(m_c->get_DlgFont(&dlg), S_OK);
    EXPECT_NE(dlg, font) << "a clone is kept";
    EXPECT_EQ(FontFace(dlg), "Times New Roman");
    dlg->Release();
    // the stock font asks first: a refusal changes nothing
    m_host.RefuseEdits(true);
    EXPECT_EQ(m_c->put_Font(nullptr), S_FALSE);
    m_host.RefuseEdits(false);
    IDispatch *same = nullptr;
    ASSERT_EQ(m_c->get_Font(&same), S_OK);
    // Compares pointers only; both references are still held and are released below.
    EXPECT_EQ(same, font);
    same->Release();
    font->Release();
    ps->Release();
}

// The control keeps the object itself, so the Raster read back is the same pointer. S_FALSE marks
// an empty property, both when a put leaves it empty and when a get finds nothing.
TEST_F(DlgControl, RasterPropertiesHoldOnlyRasters) {
    IYorlRaster *raster = NewRaster();
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(m_c->put_Raster(raster), S_OK);
    IYorlRaster *got = nullptr;
    EXPECT_EQ(m_c->get_Raster(&got), S_OK);
    EXPECT_EQ(got, raster);
    got->Release();
    // an object that is not a Raster leaves the property empty
    IYorlRasterSaveType *other = nullptr;
    ASSERT_EQ(Create(u"YorlRasterSaveType.YorlRasterSaveType", IID_IYorlRasterSaveType,
                     reinterpret_cast<void **>(&other)),
              S_OK);
    // The cast forces a foreign object through the typed parameter. Every COM interface starts
    // with IUnknown, so the control can still ask the object what it is, and refuse it. The getter
    // then clears the output, which still held the first Raster's address.
    EXPECT_EQ(m_c->put_Thumbnail(reinterpret_cast<IYorlRaster *>(other)), S_FALSE);
    EXPECT_EQ(m_c->get_Thumbnail(&got), S_FALSE);
    EXPECT_EQ(got, nullptr);
    // Putting null empties a property that held a Raster, and is answered with S_FALSE as well.
    EXPECT_EQ(m_c->put_Raster(nullptr), S_FALSE);
    EXPECT_EQ(m_c->get_Raster(&got), S_FALSE);
    // a client's own item reads 0 and ignores writes
    LONG f = -1;
    EXPECT_EQ(other->put_Format(59), S_OK);
    EXPECT_EQ(other->get_Format(&f), S_OK);
    EXPECT_EQ(f, 0);
    other->Release();
    raster->Release();
}

// Follows the items through the life of their list: two views of one entry, a list replaced under
// its items, and an item that outlives the control.
TEST_F(DlgControl, SaveFormatItemsWorkOnTheListInPlace) {
    ASSERT_EQ(m_c->put_SaveFormatCount(2), S_OK);
    EXPECT_EQ(Long(u"SaveFormatCount"), 2);
    // The third pointer starts as junk, so the null after index 2 shows that an index past the end
    // clears the output while the call still succeeds.
    IYorlRasterSaveType *a = nullptr, *b = nullptr, *c = reinterpret_cast<IYorlRasterSaveType *>(1);
    ASSERT_EQ(m_c->get_SaveFormats(0, &a), S_OK);
    ASSERT_EQ(m_c->get_SaveFormats(1, &b), S_OK);
    EXPECT_EQ(m_c->get_SaveFormats(2, &c), S_OK);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(m_c->get_SaveFormats(-1, &c), S_OK);
    EXPECT_EQ(c, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->put_Format(59);
    b->put_Format(71);
    b->put_SubFormatFlags(2);
    // A second item for entry 1 reads what was written through the first, so the values live in
    // the list and not in the item.
    IYorlRasterSaveType *again = nullptr;
    ASSERT_EQ(m_c->get_SaveFormats(1, &again), S_OK);
    LONG v = 0;
    again->get_Format(&v);
    EXPECT_EQ(v, 71);
    again->get_SubFormatFlags(&v);
    EXPECT_EQ(v, 2);
    again->Release();
    // a new list: the old items read 0 and ignore writes
    ASSERT_EQ(m_c->put_SaveFormatCount(1), S_OK);
    a->get_Format(&v);
    EXPECT_EQ(v, 0);
    // The old item has index 0, which is valid in the new list too. The entry must still read 0
    // afterwards, so it is the generation and not the index that keeps an old item out.
    a->put_Format(3);
    ASSERT_EQ(m_c->get_SaveFormats(0, &again), S_OK);
    again->get_Format(&v);
    EXPECT_EQ(v, 0);
    again->Release();
    // A negative count is accepted and gives an empty list.
    EXPECT_EQ(m_c->put_SaveFormatCount(-4), S_OK);
    EXPECT_EQ(Long(u"SaveFormatCount"), 0);
    // an item outliving its control finds nothing
    m_c->put_SaveFormatCount(1);
    ASSERT_EQ(m_c->get_SaveFormats(0, &again), S_OK);
    // Both the test's and the host's references have to go before the control is really destroyed;
    // the item must not keep it alive.
    m_c->Release();
    m_c = nullptr;
    m_host.Destroy();
    EXPECT_EQ(again->put_Format(5), S_OK);
    again->get_Format(&v);
    EXPECT_EQ(v, 0);
    again->Release();
    a->Release();
    b->Release();
}

// The bag names are not always the property names: DialogTitle is saved as FileDialogTitle,
// LowLevel as LowValue and HighLevel as HighValue. Count and positions are pinned because saved
// documents depend on these names.
TEST_F(DlgControl, PersistsTheMapUnderItsBagNames) {
    m_c->put_LowLevel(4464);
    m_c->put_HighLevel(9000);
    BSTR t = Wide16("Pick one");
    m_c->put_DialogTitle(t);
    SysFreeString(t);
    m_c->put_ShapeOuterShadowColor(0x80000005);
    m_c->put_ContourOption(3); // not persisted
    ASSERT_EQ(m_host.SaveBag(), S_OK);
    std::vector<std::string> names;
    // The bag's names are 16-bit strings; they are plain ASCII, so copying them character by
    // character loses nothing.
    for (auto &kv : m_host.Bag()) names.push_back(std::string(kv.first.begin(), kv.first.end()));
    ASSERT_EQ(names.size(), 65u);
    EXPECT_EQ(names.front(), "Angle");
    EXPECT_EQ(names[36], "FileDialogTitle");
    EXPECT_EQ(names[47], "LowValue");
    EXPECT_EQ(names[48], "HighValue");
    EXPECT_EQ(names.back(), "SubTypeIndex");
    ASSERT_EQ(m_host.SaveStream(), S_OK);
    ASSERT_EQ(m_host.SaveStorage(), S_OK);
    m_c->Release();
    m_c = nullptr;
    m_host.Destroy();
    // The same state was saved in three forms. Each is loaded into a new control, so all three
    // have to carry the same values.
    for (auto from : {YxComTestHost::Saved::Bag, YxComTestHost::Saved::Stream, YxComTestHost::Saved::Storage}) {
        ASSERT_EQ(m_host.Create(kProgId, "dialog control host", 32, 32, nullptr, from), S_OK);
        EXPECT_EQ(Long(u"LowLevel"), 4464);
        EXPECT_EQ(Long(u"HighLevel"), 9000);
        EXPECT_EQ(TextOf(u"DialogTitle"), "Pick one");
        // A local pointer, because m_c was cleared above and has to stay null for TearDown.
        IYorlRasterDlg *c = nullptr;
        ASSERT_EQ(m_host.Control()->QueryInterface(IID_IYorlRasterDlg, reinterpret_cast<void **>(&c)), S_OK);
        OLE_COLOR colour = 0;
        c->get_ShapeOuterShadowColor(&colour);
        c->Release();
        EXPECT_EQ(colour, 0x80000005u) << "a system colour is kept as given";
        // 3 was put before saving, so the default here shows that the property was left out of all
        // three forms.
        EXPECT_EQ(Long(u"ContourOption"), 0);
        m_host.Destroy();
    }
}

// The compound file, read by olefile with a struct reader, holds the map's
// records in the bag's order with the values put, and its Contents stream
// is the stream the control saves.
TEST_F(DlgControl, StorageReadOutsideHoldsTheMapInOrder) {
    // Changes one number, one text, one colour and one boolean, so that several value types can be
    // found in the file; the other records keep their defaults.
    m_c->put_LowLevel(4464);
    BSTR t = Wide16("Pick one");
    m_c->put_DialogTitle(t);
    SysFreeString(t);
    m_c->put_ShapeOuterShadowColor(0x80000005);
    m_c->put_AngleFlag(VARIANT_FALSE);
    pnm_oracle::ScratchDir dir;
    const std::string file = dir.File("saved.stg");
    // The file, the stream and the bag are all saved from the same state, so that they can be
    // compared with each other.
    ASSERT_EQ(m_host.SaveStorageFile(file.c_str()), S_OK);
    ASSERT_EQ(m_host.SaveStream(), S_OK);
    ASSERT_EQ(m_host.SaveBag(), S_OK);
    // The raw Contents stream is taken out by a separate reader rather than by the code that wrote
    // it. The comparison is wrapped in EXPECT_TRUE, so a failure prints the message and not the
    // binary data.
    const std::string contents =
        pnm_oracle::Capture("/usr/bin/python3 -c \"import olefile, sys; sys.stdout.buffer.write(olefile.OleFileIO("
                            "sys.argv[1]).openstream('Contents').read())\" '" + file + "'");
    EXPECT_TRUE(contents == m_host.StreamBytes()) << "the storage's Contents is not the stream";
    std::istringstream lines(
        pnm_oracle::Capture("/usr/bin/python3 " YX_SOURCE_DIR "/platform/tests/com/read_contents.py '" + file + "'"));
    std::string line;
    std::vector<std::string> names, records;
    while (std::getline(lines, line)) {
        // The version line and names that begin with an underscore have no entry in the bag, so
        // they are dropped before the two orders are compared.
        if (line.rfind("version ", 0) == 0 || line.rfind("_", 0) == 0) continue;
        names.push_back(line.substr(0, line.find(' ')));
        records.push_back(line);
    }
    std::vector<std::string> bag;
    for (auto &kv : m_host.Bag()) bag.emplace_back(kv.first.begin(), kv.first.end());
    EXPECT_EQ(names, bag);
    // Each record reads as name, variant type and value: 3 is a 32-bit number, 2 a 16-bit one, 8 a
    // string and 11 a boolean. The colour 0x80000005 appears as -2147483643 because it is stored
    // signed.
    for (const char *want : {"LowValue 3 4464", "FileDialogTitle 8 Pick one", "ShapeOuterShadowColor 3 -2147483643",
                             "AngleFlag 11 0", "HighValue 3 1", "TextAlign 2 4", "SampleText 8 Yorvex!"})
        EXPECT_NE(std::find(records.begin(), records.end(), want), records.end()) << want;
}

// The save-format and sub-format constants in the control's type library.
TEST_F(DlgControl, TypeLibraryHoldsTheFormatConstants) {
    // The library is reached from the running control through its class information, so the test
    // reads the library that the control really uses and not a file found by path.
    IProvideClassInfo *pci = nullptr;
    ASSERT_EQ(m_host.Control()->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void **>(&pci)), S_OK);
    ITypeInfo *coclass = nullptr;
    ASSERT_EQ(pci->GetClassInfo(&coclass), S_OK);
    pci->Release();
    ITypeLib *lib = nullptr;
    UINT at = 0;
    ASSERT_EQ(coclass->GetContainingTypeLib(&lib, &at), S_OK);
    coclass->Release();
    struct Enum {
        const char *name;
        UINT count;
        std::vector<std::pair<std::string, LONG>> samples;
    } enums[] = {
        {"tagDlgFileSaveFormatConstants", 144,
         {{"DLG_FS_YORL24", 0}, {"DLG_FS_GIF5", 26}, {"DLG_FS_TIFF1", 59}, {"DLG_FS_BMP1", 71},
          {"DLG_FS_XWD11_32", 135}, {"DLG_FS_MAX", 143}}},
        {"tagDlgFileSaveSubFormatConstants", 98,
         {{"DLG_FS_SUB_CMP_NONPROGRESSIVE", 1}, {"DLG_FS_SUB_JPEG24_LOSSLESS", 64},
          {"DLG_FS_SUB_TIFF24_LZWYCC", 4096}, {"DLG_FS_SUB_PBM_BINARY", 2}, {"DLG_FS_SUB_SGI_RLECOMPRESSED", 2}}},
    };
    for (const Enum &e : enums) {
        ITypeInfo *found = nullptr;
        // Type infos have no lookup by name here, so the names are compared one by one; the loop
        // ends as soon as one is found.
        for (UINT i = 0; i < lib->GetTypeInfoCount() && !found; ++i) {
            BSTR name = nullptr;
            lib->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr);
            if (Narrow(name) == e.name) lib->GetTypeInfo(i, &found);
            SysFreeString(name);
        }
        ASSERT_NE(found, nullptr) << e.name;
        TYPEATTR *attr = nullptr;
        ASSERT_EQ(found->GetTypeAttr(&attr), S_OK);
        EXPECT_EQ(attr->typekind, TKIND_ENUM);
        EXPECT_EQ(attr->cVars, e.count) << e.name;
        // Keyed by name, so a duplicate would overwrite the earlier entry and make the map smaller
        // than the count; the size check after the loop relies on this.
        std::map<std::string, LONG> values;
        for (UINT v = 0; v < attr->cVars; ++v) {
            VARDESC *vd = nullptr;
            if (FAILED(found->GetVarDesc(v, &vd))) continue;
            BSTR name = nullptr;
            found->GetDocumentation(vd->memid, &name, nullptr, nullptr, nullptr);
            VARIANT l;
            VariantInit(&l);
            // Converts the constant to a 32-bit number whatever integer type the library stores it
            // in.
            VariantChangeType(&l, vd->lpvarValue, 0, VT_I4);
            values[Narrow(name)] = l.lVal;
            SysFreeString(name);
            found->ReleaseVarDesc(vd);
        }
        // The attributes are released only here because the loop above takes its bound from them.
        found->ReleaseTypeAttr(attr);
        found->Release();
        EXPECT_EQ(values.size(), e.count) << "every name once";
        for (const auto &[name, value] : e.samples) EXPECT_EQ(values[name], value) << name;
    }
    lib->Release();
}

namespace {
// One row of the expected effect list; the rows come from the included file and are compared in
// order.
struct EffectName {
    LONG code;
    const char *name;
};
const EffectName kEffectNames[] = {
#include "effect_names.inc"
};
} // namespace

TEST_F(DlgControl, BrowsingShowsAndOffersTheLists) {
    IPerPropertyBrowsing *pb = nullptr;
    ASSERT_EQ(m_c->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&pb)), S_OK);
    // Returns the call's result and the text separately, since the cases below tell an empty text
    // with S_OK from one with S_FALSE.
    auto shown = [&](DISPID id, std::string *text) {
        BSTR b = nullptr;
        const HRESULT hr = pb->GetDisplayString(id, &b);
        *text = Narrow(b);
        SysFreeString(b);
        return hr;
    };
    m_c->put_Shape(8009);
    m_c->put_Transition(3);
    m_c->put_SaveMulti(9);
    m_c->put_Effect(1);
    m_c->put_TextWordWrap(VARIANT_FALSE);
    // A property with a list shows "value - name", and a boolean shows True or False. Angle, id 1,
    // has no list and gives S_FALSE. Id 71 gives S_OK with an empty text after Effect was set to
    // 1, so a missing name is not reported as a missing list.
    struct Case {
        DISPID id;
        HRESULT hr;
        const char *text;
    } cases[] = {{106, S_OK, "4 - HCenter VCenter"}, {85, S_OK, "8009 - Ellipse 280"},
                 {83, S_OK, "3 - Downward Diagonal"}, {34, S_FALSE, ""}, {71, S_OK, ""},
                 {107, S_OK, "False"}, {63, S_OK, "True"}, {80, S_OK, "1000 - Line left to right"},
                 {1, S_FALSE, ""}};
    for (const Case &c : cases) {
        std::string t;
        EXPECT_EQ(shown(c.id, &t), c.hr) << c.id;
        EXPECT_EQ(t, c.text) << c.id;
    }
    // a transition above the patterns that no gradient has shows the first gradient
    m_c->put_Transition(999);
    std::string t;
    EXPECT_EQ(shown(83, &t), S_OK);
    EXPECT_EQ(t, "1000 - Line left to right");

    CALPOLESTR strings{};
    CADWORD cookies{};
    ASSERT_EQ(pb->GetPredefinedStrings(71, &strings, &cookies), S_OK);
    // Both counts are asserted before the loop, because it indexes the two arrays with one
    // counter.
    ASSERT_EQ(strings.cElems, 2018u);
    ASSERT_EQ(std::size(kEffectNames), 2018u);
    int differ = 0;
    for (ULONG i = 0; i < strings.cElems; ++i) {
        const std::string want = std::to_string(kEffectNames[i].code) + " - " + kEffectNames[i].name;
        // Each entry must read as code and name, and its cookie must be the code itself, not the
        // position. Differences are summed, so a shifted list gives one failure instead of
        // thousands.
        differ += Narrow16(strings.pElems[i]) != want || cookies.pElems[i] != static_cast<DWORD>(kEffectNames[i].code);
        CoTaskMemFree(strings.pElems[i]);
    }
    EXPECT_EQ(differ, 0);
    // The caller owns everything returned: first each string, freed in the loop, then the two
    // arrays.
    CoTaskMemFree(strings.pElems);
    CoTaskMemFree(cookies.pElems);
    ASSERT_EQ(pb->GetPredefinedStrings(105, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 12u);
    // The third entry has the value 8, so the position in the list is not the property's value.
    EXPECT_EQ(Narrow16(strings.pElems[2]), "8 - Inset Extra Light");
    for (ULONG i = 0; i < strings.cElems; ++i) CoTaskMemFree(strings.pElems[i]);
    CoTaskMemFree(strings.pElems);
    CoTaskMemFree(cookies.pElems);
    // The two calls refuse a property without a list differently: E_NOTIMPL for the strings here,
    // S_FALSE for a single value below.
    EXPECT_EQ(pb->GetPredefinedStrings(1, &strings, &cookies), E_NOTIMPL);
    VARIANT v;
    // The cookie of an entry is turned back into the value to put, here unchanged as a 32-bit
    // number.
    ASSERT_EQ(pb->GetPredefinedValue(85, 9003, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 9003);
    EXPECT_EQ(pb->GetPredefinedValue(1, 0, &v), S_FALSE);
    pb->Release();
}

// Searches the dumped registry for the strings in module.cpp's rows, so it checks that they are
// present and not under which key they stand.
TEST_F(DlgControl, RegistersTheControlAndTheSaveType) {
    const std::string reg = RegistryText();
    for (const char *key : {"YorlRasterDlg.YorlRasterDlg.121", "YorlRasterDlg.YorlRasterDlg",
                            "Yorl Raster Common Dialog Control (12.1)", "132497", "Insertable", "Apartment",
                            "YorlRasterDlgSaveType.YorlRasterDlgSaveType.121", "YorlRasterSaveType.YorlRasterSaveType",
                            "YorlRasterDlgSaveType Class"})
        EXPECT_NE(reg.find(key), std::string::npos) << key;
    ISupportErrorInfo *se = nullptr;
    ASSERT_EQ(m_c->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void **>(&se)), S_OK);
    // Rich error information is promised for the control's own interface only; asking about
    // IDispatch gives S_FALSE.
    EXPECT_EQ(se->InterfaceSupportsErrorInfo(IID_IYorlRasterDlg), S_OK);
    EXPECT_EQ(se->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    se->Release();
    // a control of its own, not sized by a container
    IOleObject *ole = nullptr;
    // Created without the host, whose 32 by 32 site would otherwise set the size.
    ASSERT_EQ(Create(kProgId, IID_IOleObject, reinterpret_cast<void **>(&ole)), S_OK);
    SIZEL ext{};
    ASSERT_EQ(ole->GetExtent(1, &ext), S_OK);
    // Extents are in hundredths of a millimetre, so 5080 is two inches, or 192 pixels at 96 dpi.
    // One such pixel is about 26 units, so the tolerance of 30 allows for rounding by a single
    // pixel.
    EXPECT_NEAR(ext.cx, 5080, 30);
    EXPECT_NEAR(ext.cy, 5080, 30);
    ole->Release();
}

} // namespace dlgkit
