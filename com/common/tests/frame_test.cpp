// The server frame through a server built on it: the registry it writes,
// registering twice, unregistering, creation by ProgID, the class objects
// and the module count, events and the generic Invoke's mark.
#include "frametest.h"
#include "server.h"
#include "viewlink.h"
#include "yxcom_testkit.h"

#include <map>
#include <set>

namespace {

using Keys = YxComRegistryKeys;
// Gives the parsed registry under the short name the tests below use; the result maps a full key
// path to its values, and a value name such as "@" to its data, with the quotes of the text form
// still in place.
Keys ParseRegistry(const std::string &text) { return YxComParseRegistry(text); }

// StringFromGUID2 writes 38 characters, braces and hyphens included, and a terminating null, hence
// the 39 places. The range copies 38 of them, so the null does not end up inside the string.
// Narrowing each character loses nothing, because the text is plain ASCII.
std::string Guid(const GUID &g) {
    OLECHAR t[39];
    StringFromGUID2(g, t, 39);
    return std::string(t, t + 38);
}

// What the four rows of the test server register under HKEY_CLASSES_ROOT,
// as the templates say: key, then value name and data ("" a key alone).
Keys Expected(const std::string &module) {
    const std::string raster = Guid(CLSID_FrameThing), factory = Guid(CLSID_FrameOther),
                      control = Guid(CLSID_FrameControl), page = Guid(CLSID_FramePage), lib = Guid(LIBID_YxFrameTest);
    // m carries the opening quote and no closing one, so that a row can put an icon or bitmap
    // index inside the quotes. For a module /a/b.so, m + ", 1\"" gives "/a/b.so, 1" and m + "\""
    // gives "/a/b.so", both quoted.
    const std::string m = "\"" + module, root = "HKEY_CLASSES_ROOT\\";
    // Names and data are spelled as the registry text shows them: "@" stands for a key's default
    // value, while a named value such as "ThreadingModel" keeps its quotes. A change to a server's
    // row has to be repeated here exactly, or the comparison reports the key.
    const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
        {"YorlRaster.YorlRaster.121", "@", "\"Yorl Raster Object Library (12.1)\""},
        {"YorlRaster.YorlRaster.121\\CLSID", "@", "\"" + raster + "\""},
        {"YorlRaster.YorlRaster", "@", "\"Yorl Raster Object Library (12.1)\""},
        {"YorlRaster.YorlRaster\\CLSID", "@", "\"" + raster + "\""},
        {"YorlRaster.YorlRaster\\CurVer", "@", "\"YorlRaster.YorlRaster.121\""},
        {"CLSID\\" + raster, "@", "\"Yorl Raster Object Library (12.1)\""},
        {"CLSID\\" + raster + "\\ProgID", "@", "\"YorlRaster.YorlRaster.121\""},
        {"CLSID\\" + raster + "\\VersionIndependentProgID", "@", "\"YorlRaster.YorlRaster\""},
        {"CLSID\\" + raster + "\\Programmable", "", ""},
        {"CLSID\\" + raster + "\\Control", "", ""},
        {"CLSID\\" + raster + "\\ToolboxBitmap32", "@", m + ", 1\""},
        {"CLSID\\" + raster + "\\DefaultIcon", "@", m + ", 2\""},
        {"CLSID\\" + raster + "\\InprocServer32", "@", m + "\""},
        {"CLSID\\" + raster + "\\InprocServer32", "\"ThreadingModel\"", "\"Both\""},
        {"YorlRasterFactory.YorlRasterFactory.121", "@", "\"Yorl Raster Factory Class\""},
        {"YorlRasterFactory.YorlRasterFactory.121\\CLSID", "@", "\"" + factory + "\""},
        {"YorlRasterFactory.YorlRasterFactory", "@", "\"Yorl Raster Factory Class\""},
        {"YorlRasterFactory.YorlRasterFactory\\CLSID", "@", "\"" + factory + "\""},
        {"YorlRasterFactory.YorlRasterFactory\\CurVer", "@", "\"YorlRasterFactory.YorlRasterFactory.121\""},
        {"CLSID\\" + factory, "@", "\"Yorl Raster Factory Class\""},
        {"CLSID\\" + factory + "\\ProgID", "@", "\"YorlRasterFactory.YorlRasterFactory.121\""},
        {"CLSID\\" + factory + "\\VersionIndependentProgID", "@", "\"YorlRasterFactory.YorlRasterFactory\""},
        {"CLSID\\" + factory + "\\Programmable", "", ""},
        {"CLSID\\" + factory + "\\ToolboxBitmap32", "@", m + ", 3\""},
        {"CLSID\\" + factory + "\\DefaultIcon", "@", m + ", 4\""},
        {"CLSID\\" + factory + "\\InprocServer32", "@", m + "\""},
        {"CLSID\\" + factory + "\\InprocServer32", "\"ThreadingModel\"", "\"Both\""},
        // a control: the version-independent key and its value differ
        {"YxFrameTest.Control.121", "@", "\"Yorvex Frame Test Control\""},
        {"YxFrameTest.Control.121\\CLSID", "@", "\"" + control + "\""},
        {"YxFrameTest.ControlKey", "@", "\"Yorvex Frame Test Control\""},
        {"YxFrameTest.ControlKey\\CLSID", "@", "\"" + control + "\""},
        {"YxFrameTest.ControlKey\\CurVer", "@", "\"YxFrameTest.Control.121\""},
        {"CLSID\\" + control, "@", "\"Yorvex Frame Test Control\""},
        {"CLSID\\" + control + "\\ProgID", "@", "\"YxFrameTest.Control.121\""},
        {"CLSID\\" + control + "\\VersionIndependentProgID", "@", "\"YxFrameTest.Control\""},
        {"CLSID\\" + control + "\\Programmable", "", ""},
        {"CLSID\\" + control + "\\Control", "", ""},
        {"CLSID\\" + control + "\\Insertable", "", ""},
        {"CLSID\\" + control + "\\ToolboxBitmap32", "@", m + ", 1\""},
        {"CLSID\\" + control + "\\InprocServer32", "@", m + "\""},
        {"CLSID\\" + control + "\\InprocServer32", "\"ThreadingModel\"", "\"Apartment\""},
        {"CLSID\\" + control + "\\MiscStatus", "@", "\"0\""},
        {"CLSID\\" + control + "\\MiscStatus\\1", "@", "\"132497\""},
        {"CLSID\\" + control + "\\TypeLib", "@", "\"" + lib + "\""},
        {"CLSID\\" + control + "\\Version", "@", "\"1.0\""},
        // a property page: its versioned key and its class key only
        {"YxFrameTest.Page.121", "@", "\"Yorvex Frame Test Page\""},
        {"YxFrameTest.Page.121\\CLSID", "@", "\"" + page + "\""},
        {"CLSID\\" + page, "@", "\"Yorvex Frame Test Page\""},
        {"CLSID\\" + page + "\\Programmable", "", ""},
        {"CLSID\\" + page + "\\ToolboxBitmap32", "@", m + ", 1\""},
        {"CLSID\\" + page + "\\DefaultIcon", "@", m + ", 2\""},
        {"CLSID\\" + page + "\\InprocServer32", "@", m + "\""},
        {"CLSID\\" + page + "\\InprocServer32", "\"ThreadingModel\"", "\"Apartment\""},
        {"CLSID", "", ""},
    };
    // The rows fold into one entry per key. InprocServer32 is listed twice for a class, once for
    // "@" and once for the threading model, and both land in the same inner map.
    Keys k;
    for (const auto &[key, name, data] : rows) {
        // Indexing creates the entry even when the row has no value name, which is how a bare key
        // such as Programmable comes to be expected with an empty value map.
        auto &values = k[root + key];
        if (!name.empty()) values[name] = data;
    }
    return k;
}

// The keys outside the type library's own.
Keys Classes(const Keys &all) {
    // rfind with position 0 matches at the start of the path only, so it works as a prefix check.
    // The control's own CLSID\...\TypeLib subkey therefore stays in the result, while the branches
    // directly under the root are dropped, because the type library registration writes those and
    // not the rows.
    Keys k;
    for (const auto &[key, values] : all)
        if (key.rfind("HKEY_CLASSES_ROOT\\TypeLib", 0) != 0 && key.rfind("HKEY_CLASSES_ROOT\\Interface", 0) != 0)
            k[key] = values;
    return k;
}

class Frame : public YxComKit {};

// Compares in both directions: a key that is missing or has other values fails in the first loop,
// and a key nobody asked for fails in the second. The loops use non-fatal checks, so one run names
// all the differences instead of stopping at the first.
TEST_F(Frame, RegistersExactlyTheRowsAndTheLibrary) {
    ASSERT_EQ(RegisterServer(YX_FRAMETEST_SO), S_OK);
    // The text is kept as well as its parsed form, since the second registration is compared with
    // it byte for byte.
    const std::string first = RegistryText();
    const Keys keys = ParseRegistry(first);
    const Keys want = Expected(YX_FRAMETEST_SO), got = Classes(keys);
    for (const auto &[key, values] : want) {
        auto it = got.find(key);
        if (it == got.end()) ADD_FAILURE() << "missing " << key;
        else EXPECT_EQ(it->second, values) << key;
    }
    for (const auto &[key, values] : got)
        if (!want.count(key)) ADD_FAILURE() << "not asked for: " << key;
    // The library's branch was filtered out of the comparison above, so its module path is checked
    // separately, under version 1.0, language 0 and win64.
    const std::string lib = "HKEY_CLASSES_ROOT\\TypeLib\\" + Guid(LIBID_YxFrameTest) + "\\1.0\\0\\win64";
    // This has to be fatal: at() on the next line throws if the key is absent.
    ASSERT_TRUE(keys.count(lib));
    EXPECT_EQ(keys.at(lib).at("@"), "\"" YX_FRAMETEST_SO "\"");

    // class keys are rewritten whole: a second run, over a key left from
    // some older registration, gives the same bytes
    HKEY stale = nullptr;
    // Insertable belongs to the control's rows and not to this class's, so plain overwriting of
    // the expected keys would leave it behind. It disappears only if the class key is cleared
    // before it is written again.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + Guid(CLSID_FrameThing) + "\\Insertable").c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &stale, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stale);
    // Proves that the extra key really shows in the text; without this, the final comparison could
    // pass without having shown that anything was removed.
    ASSERT_NE(RegistryText(), first);
    ASSERT_EQ(RegisterServer(YX_FRAMETEST_SO), S_OK);
    EXPECT_EQ(RegistryText(), first);
}

// Compares the whole set of remaining key names, so both a key left behind by the server and a
// foreign key taken away by mistake make it fail.
TEST_F(Frame, UnregisteringLeavesTheClsidKeyAndWhatOthersWrote) {
    // another server's class, and a value of ours someone else put beside the rows
    HKEY other = nullptr;
    // Creating the subkey also creates the class key above it, which is why both paths appear in
    // the expected set.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(other);
    ASSERT_EQ(RegisterServer(YX_FRAMETEST_SO), S_OK);
    ASSERT_EQ(UnregisterServer(YX_FRAMETEST_SO), S_OK);
    const Keys keys = ParseRegistry(RegistryText());
    // Values are dropped on purpose here; what matters is which keys survive.
    std::set<std::string> left;
    for (const auto &[key, values] : keys) left.insert(key);
    // the parents of the type library's keys stay too, as CLSID does
    EXPECT_EQ(left, (std::set<std::string>{"HKEY_CLASSES_ROOT\\CLSID", "HKEY_CLASSES_ROOT\\Interface",
                                            "HKEY_CLASSES_ROOT\\TypeLib",
                                            "HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}",
                                            "HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32"}));
    // nothing left to take out: the type library is gone, which is answered
    EXPECT_EQ(UnregisterServer(YX_FRAMETEST_SO), TYPE_E_LIBNOTREGISTERED);
}

// The same class rows go away as with the other server, yet the library's version key remains. The
// second unregistration finds the class keys already gone and still has to answer S_OK, where the
// server in the previous test answers TYPE_E_LIBNOTREGISTERED.
TEST_F(Frame, AServerThatKeepsItsLibraryIgnoresFailuresAtUnregistration) {
    ASSERT_EQ(RegisterServer(YX_FRAMEKEEP_SO), S_OK);
    ASSERT_EQ(UnregisterServer(YX_FRAMEKEEP_SO), S_OK);
    const Keys keys = ParseRegistry(RegistryText());
    EXPECT_TRUE(keys.count("HKEY_CLASSES_ROOT\\TypeLib\\" + Guid(LIBID_YxFrameTest) + "\\1.0"));
    EXPECT_FALSE(keys.count("HKEY_CLASSES_ROOT\\CLSID\\" + Guid(CLSID_FrameThing)));
    EXPECT_FALSE(keys.count("HKEY_CLASSES_ROOT\\YorlRaster.YorlRaster"));
    EXPECT_EQ(UnregisterServer(YX_FRAMEKEEP_SO), S_OK);
}

// The rows run in the order raster, factory, control, page. The control row fails, so the two
// before it have written their keys and the page after it has not: nothing is rolled back, and the
// caller gets the failing row's own result.
TEST_F(Frame, TheFirstFailingStepEndsRegistrationWithItsAnswer) {
    // without a type library the control row cannot fill %VER_LIB_UID%
    EXPECT_EQ(RegisterServer(YX_FRAMEBROKEN_SO), E_INVALIDARG);
    const Keys keys = ParseRegistry(RegistryText());
    EXPECT_TRUE(keys.count("HKEY_CLASSES_ROOT\\YorlRaster.YorlRaster.121")); // the rows before it stay
    EXPECT_TRUE(keys.count("HKEY_CLASSES_ROOT\\YorlRasterFactory.YorlRasterFactory.121"));
    EXPECT_FALSE(keys.count("HKEY_CLASSES_ROOT\\YxFrameTest.Control.121"));
    EXPECT_FALSE(keys.count("HKEY_CLASSES_ROOT\\YxFrameTest.Page.121")); // the rows after it do not run
}

// Follows the module count through DllCanUnloadNow, where S_OK means that nothing holds the module
// and S_FALSE that something does. Every hold taken here is given back before the next step,
// because a leftover reference would turn the later S_OK checks into failures.
TEST_F(Frame, ObjectsByProgIdAndTheModuleCount) {
    ASSERT_EQ(RegisterServer(YX_FRAMETEST_SO), S_OK);
    // The exports are looked up in the loaded module itself, so the count being asked is that of
    // the same server which Create uses for the objects.
    void *m = Module(YX_FRAMETEST_SO);
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllCanUnloadNow"));
    auto classObject = reinterpret_cast<HRESULT (*)(const CLSID &, const IID &, void **)>(dlsym(m, "DllGetClassObject"));
    ASSERT_TRUE(canUnload && classObject);
    // The starting point: registration alone must leave no object or lock behind.
    EXPECT_EQ(canUnload(), S_OK);
    // Covers a versioned ProgID, a version-independent one, and the control's key whose name
    // differs from its version-independent value. All three have to lead to a class and a working
    // object.
    for (const OLECHAR *id : {u"YorlRaster.YorlRaster.121", u"YorlRaster.YorlRaster", u"YxFrameTest.ControlKey"}) {
        IDispatch *d = nullptr;
        ASSERT_EQ(Create(id, &d), S_OK);
        EXPECT_EQ(canUnload(), S_FALSE);
        d->Release();
        EXPECT_EQ(canUnload(), S_OK);
    }
    // the version-independent value is not a key of its own
    CLSID clsid;
    IDispatch *d = nullptr;
    // The expected code is taken from the lookup itself instead of being written out, so the check
    // is that Create passes the ProgID failure on unchanged.
    EXPECT_EQ(Create(u"YxFrameTest.Control", &d), CLSIDFromProgID(u"YxFrameTest.Control", &clsid));
    EXPECT_EQ(d, nullptr);
    void *f = nullptr;
    EXPECT_EQ(classObject(CLSID_FrameThing, IID_IClassFactory, &f), S_OK);
    ASSERT_NE(f, nullptr);
    // The lock is taken before the factory is released, so the S_FALSE that follows comes from the
    // lock count and not from a living factory object.
    static_cast<IClassFactory *>(f)->LockServer(TRUE);
    static_cast<IClassFactory *>(f)->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    // A newly requested factory undoes the lock taken through the earlier one. This works only if
    // the count belongs to the module and not to a single factory object.
    ASSERT_EQ(classObject(CLSID_FrameThing, IID_IClassFactory, &f), S_OK);
    static_cast<IClassFactory *>(f)->LockServer(FALSE);
    static_cast<IClassFactory *>(f)->Release();
    EXPECT_EQ(canUnload(), S_OK);
    // An interface identifier serves as a class identifier that no class in the server has. f
    // still holds the pointer of the released factory at this point, so the null check below shows
    // that the failing call cleared the output.
    EXPECT_EQ(classObject(IID_IYxFrameThing, IID_IClassFactory, &f), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(f, nullptr);
}

TEST_F(Frame, EventsReachTheRecordingSink) {
    ASSERT_EQ(RegisterServer(YX_FRAMETEST_SO), S_OK);
    IDispatch *d = nullptr;
    ASSERT_EQ(Create(u"YorlRaster.YorlRaster", &d), S_OK);
    {
        // The inner block makes the sink go away before the object it was connected to is
        // released.
        YxComRecordingSink sink;
        ASSERT_EQ(sink.Connect(d, DIID__YxFrameThingEvents), S_OK);
        // The two spellings of the name differ in case and both must resolve to the same member,
        // as the two equal DISPIDs below confirm.
        EXPECT_EQ(YxComCallByName(d, u"ping", DISPATCH_METHOD, {YxComLongArg(7)}), S_OK);
        EXPECT_EQ(YxComCallByName(d, u"Ping", DISPATCH_METHOD, {YxComLongArg(12)}), S_OK);
        ASSERT_EQ(sink.Ids(), (std::vector<DISPID>{1, 1}));
        const auto &e = sink.Events();
        // Fatal, because the next lines index into the arguments.
        ASSERT_EQ(e[0].args.size(), 2u);
        EXPECT_EQ(e[0].args[0].lVal, 7);
        EXPECT_EQ(std::u16string(e[0].args[1].bstrVal), u"ping 7");
        // With 7 the text repeats the argument, but with 12 it reads "ping 2", so the event's
        // second argument is not simply the first one printed.
        EXPECT_EQ(std::u16string(e[1].args[1].bstrVal), u"ping 2");
        sink.Disconnect();
        // One reference remains, the sink's own; a higher number would mean that the object still
        // held the sink after the connection was ended.
        EXPECT_EQ(sink.References(), 1u);
        EXPECT_EQ(YxComCallByName(d, u"Ping", DISPATCH_METHOD, {YxComLongArg(1)}), S_OK);
        // The call above succeeds without a listener, and the sink's list stays at the two events
        // it had before.
        EXPECT_EQ(sink.Events().size(), 2u);
    }
    d->Release();
}

// Calls the same member in two ways. The vtable call reports VARIANT_FALSE and raises record from
// 41 to 42; the call by name reports VARIANT_TRUE and leaves record at 42. The member can thus see
// which way it was entered.
TEST_F(Frame, AMemberTellsTheGenericInvokeFromAVtableCall) {
    ASSERT_EQ(RegisterServer(YX_FRAMETEST_SO), S_OK);
    IYxFrameThing *t = nullptr;
    ASSERT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYxFrameThing, reinterpret_cast<void **>(&t)), S_OK);
    LONG record = 41;
    // Starts as the opposite of the expected answer, so that a member which never wrote the output
    // would be noticed.
    VARIANT_BOOL script = VARIANT_TRUE;
    EXPECT_EQ(t->Reached(&record, &script), S_OK);
    EXPECT_EQ(script, VARIANT_FALSE);
    EXPECT_EQ(record, 42);
    VARIANT r;
    VariantInit(&r);
    // The argument refers to the same variable, so any write made by the member would show in it.
    // The script flag is passed back as the call's result and not through a second argument.
    EXPECT_EQ(YxComCallByName(t, u"Reached", DISPATCH_METHOD, {YxComRefArg(&record)}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_BOOL);
    EXPECT_EQ(r.boolVal, VARIANT_TRUE);
    EXPECT_EQ(record, 42);
    // once Invoke has returned, a vtable call is one again
    EXPECT_EQ(t->Reached(&record, &script), S_OK);
    EXPECT_EQ(script, VARIANT_FALSE);
    t->Release();
}

} // namespace

namespace {

// The second callback pushes 0 and runs first; note then finds one element and pushes 1 + 1 = 2,
// giving {0, 2}. Running in the order of registration would give {1, 0} instead.
TEST(ModuleExit, RunsWhatWasRegisteredOnceInReverseOrder) {
    std::vector<int> calls;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the data pointer.
    auto note = [](void *d) {
        auto *c = static_cast<std::vector<int> *>(d);
        c->push_back(static_cast<int>(c->size()) + 1);
    };
    yxcom::AtModuleExit(note, &calls);
    yxcom::AtModuleExit([](void *d) { static_cast<std::vector<int> *>(d)->push_back(0); }, &calls);
    // A null function is accepted. As the last one registered it would come first in the reverse
    // order, so it has to be skipped without stopping the others.
    yxcom::AtModuleExit(nullptr, &calls);
    yxcom::RunModuleExit();
    EXPECT_EQ(calls, (std::vector<int>{0, 2}));
    // The first run empties the list. That matters beyond this check, because the entries point to
    // a local vector that is gone once the test returns.
    yxcom::RunModuleExit();
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace

namespace {

// The identifier exists twice, as text without braces and as a structure, and nothing but this
// check ties the two together. A change to one must be made to the other.
TEST(ViewLink, TheIdentifierAsTextAndAsValueAgree) {
    const std::string text = std::string("{") + yxcom::kRasterViewUuid + "}";
    const std::u16string wide(text.begin(), text.end());
    IID iid{};
    ASSERT_EQ(IIDFromString(wide.c_str(), &iid), S_OK);
    EXPECT_TRUE(IsEqualGUID(iid, yxcom::kRasterViewIid));
    // Stricter than the comparison before it: parsing accepts hex digits in either case, but the
    // printed form uses capitals, so the text constant has to use capitals too.
    EXPECT_EQ(Guid(iid), text);
}

} // namespace
