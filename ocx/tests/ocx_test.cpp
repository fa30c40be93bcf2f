// The main control: registration, the vocabulary through a container, the
// status mapping and progress, stored properties at each version, browsing,
// and the shared conversions against netpbm and ImageMagick.
#include "ocx.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "variants.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace ocx_test {

using namespace yxocx;

namespace {

// The directory lasts as long as the object. As a fixture member it is created before SetUp and
// removed after TearDown, so files a test leaves there, the registry included, need no cleanup of
// their own.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the six X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char t[] = "/tmp/yxocxXXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// Runs a command through the shell and returns what it wrote to standard output; standard error is
// not captured. When popen fails, the result is empty and rc keeps the value the caller gave it.
std::string Shell(const std::string &cmd, int *rc = nullptr) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the command to end and gives its wait status, not the bare exit code; the
    // callers only compare it with 0. The output has been read to its end by now, so the command
    // cannot block on a full pipe.
    const int r = pclose(p);
    if (rc) *rc = r;
    return out;
}

// A file that cannot be opened reads as an empty string, so callers see a missing file as a
// mismatch or a failed size check.
std::string Slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Reads one string value under HKEY_CLASSES_ROOT; a null name means the key's default value.
// Failures come back as the marker texts "<no key>" and "<no value>", which the EXPECT_EQ lines
// then print, so a failed test shows which of the two was missing.
std::string RegValue(const char *key, const OLECHAR *name) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
    // The zero fill supplies the terminator for the loop below, since registry strings may be
    // stored without one. The size passed to the query is in bytes: 1024 for these 512 characters.
    OLECHAR buf[512] = {};
    DWORD type = 0, size = sizeof buf;
    LSTATUS st = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
    RegCloseKey(k);
    if (st != ERROR_SUCCESS) return "<no value>";
    std::string out;
    // Each character is cut to its low byte, which is enough because the expected values are plain
    // ASCII.
    for (OLECHAR *c = buf; *c; ++c) out += static_cast<char>(*c);
    return out;
}

bool HasKey(const std::string &key) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// A GUID in braces takes 38 characters and the buffer needs one more for the terminator, hence 39.
// The copy stops at 38 so that the zero does not end up inside the key paths built from it.
std::string GuidA(const GUID &g) {
    OLECHAR buf[39];
    StringFromGUID2(g, buf, 39);
    return std::string(buf, buf + 38);
}


// The library registered into a registry of its own, as a container finds it.
class Registered : public testing::Test {
protected:
    void SetUp() override {
        // The variable is set before the library is loaded and before any registry call, so that
        // registration and the later lookups both work on this test's own directory.
        setenv("YX_REGISTRY_DIR", dir.path.c_str(), 1);
        CoInitialize(nullptr);
        module = dlopen(YX_OCX_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        // The library is opened with RTLD_LOCAL, so its exports are looked up through the handle,
        // as a registration tool would do, and not linked by name.
        reg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"));
        unreg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllUnregisterServer"));
        ASSERT_EQ(reg(), S_OK);
    }
    // Undoes SetUp, with COM still initialized while unused servers are let go. dlclose gives back
    // only the reference taken by the dlopen above. Nothing is unregistered here: the keys
    // disappear with the temporary directory, and a test that is about removal calls unreg itself.
    void TearDown() override {
        CoFreeUnusedLibraries();
        dlclose(module);
        CoUninitialize();
        unsetenv("YX_REGISTRY_DIR");
    }
    TempDir dir;
    void *module = nullptr;
    HRESULT (*reg)() = nullptr;
    HRESULT (*unreg)() = nullptr;
};

TEST_F(Registered, ClassKeysAndNoSafetyCategories) {
    const std::string clsid = "CLSID\\" + GuidA(CLSID_Yorl);
    EXPECT_EQ(RegValue(clsid.c_str(), nullptr), "Yorl Main Control (12.1)");
    EXPECT_EQ(RegValue((clsid + "\\ProgID").c_str(), nullptr), "Yorl.YorlCtrl.121");
    // The status bits are stored as decimal text in the default value of the subkey, so the
    // comparison is with a string and not with a number.
    EXPECT_EQ(RegValue((clsid + "\\MiscStatus\\1").c_str(), nullptr), "229777");
    EXPECT_EQ(RegValue((clsid + "\\InprocServer32").c_str(), u"ThreadingModel"), "Apartment");
    EXPECT_EQ(RegValue((clsid + "\\TypeLib").c_str(), nullptr), GuidA(LIBID_YorlLib));
    EXPECT_EQ(RegValue((clsid + "\\Version").c_str(), nullptr), "1.0");
    EXPECT_TRUE(HasKey(clsid + "\\Control"));
    EXPECT_TRUE(HasKey(clsid + "\\Insertable"));
    // neither "safely scriptable" nor "safely initializable" is claimed
    EXPECT_FALSE(HasKey(clsid + "\\Implemented Categories"));
    EXPECT_EQ(RegValue(("CLSID\\" + GuidA(CLSID_AnnToolbar) + "\\ProgID").c_str(), nullptr), "Yorl.AnnToolbar.121");
    EXPECT_EQ(RegValue(("CLSID\\" + GuidA(CLSID_AnnMenu) + "\\ProgID").c_str(), nullptr), "Yorl.AnnMenu.121");
    CLSID c{};
    // This goes the way a container does, from the name to the class id, and so also checks the
    // ProgID key at the root, which the lines above do not read.
    EXPECT_EQ(CLSIDFromProgID(u"Yorl.YorlCtrl.121", &c), S_OK);
    EXPECT_TRUE(IsEqualGUID(c, CLSID_Yorl));

    // Removal has to take all three roots with it: the class, the ProgID and the type library. One
    // left behind would still lead a container to a control that is no longer registered.
    EXPECT_EQ(unreg(), S_OK);
    EXPECT_FALSE(HasKey(clsid));
    EXPECT_FALSE(HasKey("Yorl.YorlCtrl.121"));
    EXPECT_FALSE(HasKey("TypeLib\\" + GuidA(LIBID_YorlLib)));
}

TEST(Registration, TypeLibraryFailureRegistersNoClass) {
    // a registry that cannot be written: the type library step fails first
    TempDir dir;
    const std::string ro = dir.path + "/ro";
    // Mode 0500 lets the owner list the directory but create nothing in it, so the registry path
    // below it cannot come into being. This needs a user to whom file modes apply, which root is
    // not.
    mkdir(ro.c_str(), 0500);
    setenv("YX_REGISTRY_DIR", (ro + "/missing").c_str(), 1);
    void *m = dlopen(YX_OCX_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m, nullptr);
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"));
    // 0x80040200 is SELFREG_E_TYPELIB, the standard code for a type library that could not be
    // registered; a class failure would be 0x80040201. The code therefore shows which step
    // stopped, and the next check that no class key was written.
    EXPECT_EQ(static_cast<uint32_t>(reg()), 0x80040200u);
    EXPECT_FALSE(HasKey("CLSID\\" + GuidA(CLSID_Yorl)));
    dlclose(m);
    unsetenv("YX_REGISTRY_DIR");
}

TEST(Module, EnginePathAndExitRule) {
    // Only the last path component is replaced. Without a directory there is nothing to put the
    // engine beside, and the result is empty; the same holds for the over-long path below, which
    // is 263 characters before the name is exchanged.
    EXPECT_EQ(EnginePathBeside("/opt/yx/lib/libyxocx.so"), "/opt/yx/lib/libyxannotate.so");
    EXPECT_EQ(EnginePathBeside("libyxocx.so"), "");
    EXPECT_EQ(EnginePathBeside("/" + std::string(250, 'a') + "/libyxocx.so"), "");
    // the old system keeps the engine loaded at exit; its successor frees it
    EXPECT_TRUE(KeepEngineAtExit(0x80000004u));   // 4.0
    EXPECT_FALSE(KeepEngineAtExit(0x80000A04u));  // 4.10
    EXPECT_FALSE(KeepEngineAtExit(0x0A280105u));  // the NT family
    EXPECT_NE(AnnotationEngine(), nullptr) << "libyxannotate.so beside the control";
}

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
// Creates a 10 by 10 window of the named class, as a child if a parent is given. Registering a
// class name again fails and that result is ignored: the first registration uses the same
// procedure, so the repeated names in the loop below still work.
HWND Window(const char *cls, HWND parent) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    return CreateWindowExA(0, cls, "", parent ? WS_CHILD : 0, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
}

TEST(Module, ContainerKindByClassNames) {
    const struct {
        const char *host;
        int kind;
    } cases[] = {{"ThunderPictureBoxDC", 3}, {"ThunderRT6PictureBox", 3}, {"ThunderFormDC", 2},
                 {"ThunderRT6FormDC", 2},   {"Internet Explorer_Server", 0}, {"VFP66400000", 4},
                 {"ThunderForm", 2},        {"SomethingElse", 6}};
    for (const auto &c : cases) {
        HWND host = Window(c.host, nullptr);
        // The control's direct parent is a framework window and the telling class sits one level
        // higher, so ContainerKind has to look past the parent to get these answers. A host class
        // it does not know gives 6.
        HWND nested = Window("AfxOleControl42", host);
        HWND ctl = Window("YorlChild", nested);
        EXPECT_EQ(ContainerKind(ctl), c.kind) << c.host;
        // Destroying the top window destroys its children too, so nested and ctl need no calls of
        // their own.
        DestroyWindow(host);
    }
}

// ---- the control in a container ------------------------------------------------------
class Hosted : public Registered {
protected:
    void SetUp() override {
        // Registration comes first, because the host creates the control by its ProgID and finds
        // it through the keys the base class has just written.
        Registered::SetUp();
        ASSERT_EQ(host.Create(u"Yorl.YorlCtrl.121", "YorlTestHost", 320, 240), S_OK);
    }
    void TearDown() override {
        // The control has to be gone before the base class unloads the library that holds its
        // code.
        host.Destroy();
        Registered::TearDown();
    }
    YxComTestHost host;
};

TEST_F(Hosted, NamesAliasAndUnbuiltMembers) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"AnnAutoEnable"), const_cast<LPOLESTR>(u"AnnUndoEnable"),
                        const_cast<LPOLESTR>(u"InfoHasAlpha"), const_cast<LPOLESTR>(u"Bitmap")};
    DISPID ids[4] = {};
    // The names are asked for one at a time: in a single call, GetIDsOfNames takes the first as
    // the member and the others as names of its parameters. The first two share one id because
    // they are two names for the same member.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(host.Dispatch()->GetIDsOfNames(IID_NULL, &names[i], 1, 0, &ids[i]), S_OK);
    EXPECT_EQ(ids[0], 535);
    EXPECT_EQ(ids[1], 535);
    EXPECT_EQ(ids[2], 584);
    EXPECT_EQ(ids[3], 1);
    // Every member of the control is built, so the generated fallback is
    // called directly: a method answers 20016, raised with its text while
    // method errors are on (the default), returned as the code otherwise.
    IDispatch *disp = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(DIID__DYorl, reinterpret_cast<void **>(&disp)), S_OK);
    // The casts rely on the interface pointer belonging to an object in this process, with no
    // proxy between. They follow the inheritance down from IDispatch, so each step may adjust the
    // pointer; a single reinterpret_cast would not.
    auto *ctl = static_cast<CYorlCtrl *>(static_cast<_DYorl *>(disp));
    // GetErrorInfo hands over the thread's error object and clears it. Each call therefore sees
    // only an error raised since the last one, and an empty text means that none was set.
    auto raisedText = [] {
        IErrorInfo *info = nullptr;
        std::u16string text;
        if (GetErrorInfo(0, &info) == S_OK && info) {
            BSTR d = nullptr;
            if (info->GetDescription(&d) == S_OK && d) text = d;
            SysFreeString(d);
            info->Release();
        }
        return text;
    };
    SHORT code = 0;
    // Naming the base class in the call switches off virtual dispatch, so the fallback runs
    // although the control overrides the member. The result is 0x800A0000 plus the code: 20016 is
    // 0x4E30, which gives 0x800A4E30.
    EXPECT_EQ(static_cast<uint32_t>(ctl->_DYorlUnbuilt::dbUpdate(0, 0, 0, &code)), 0x800A4E30u);
    EXPECT_EQ(code, 20016);
    EXPECT_EQ(raisedText(), u"Yorl Error: Feature not available");
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // Cleared first, so that the 20016 expected below must come from this call and not from the
    // one before the switch was turned off.
    code = 0;
    EXPECT_EQ(ctl->_DYorlUnbuilt::dbUpdate(0, 0, 0, &code), S_OK);
    EXPECT_EQ(code, 20016);
    // a method without an I2 result still says nothing when errors are off
    OLE_HANDLE h = 5;
    EXPECT_EQ(ctl->_DYorlUnbuilt::PrintStart(&h), S_OK);
    // a property is raised whatever the switch says
    SHORT v = 7;
    // A property has no result in which a code could travel, so the error goes out through the
    // HRESULT even though method errors are still off here.
    EXPECT_EQ(static_cast<uint32_t>(ctl->_DYorlUnbuilt::get_RgnFrameType(&v)), 0x800A4E30u);
    EXPECT_EQ(raisedText(), u"Yorl Error: Feature not available");
    EXPECT_EQ(static_cast<uint32_t>(ctl->_DYorlUnbuilt::put_RgnFrameType(1)), 0x800A4E30u);
    disp->Release();
    // through the dispatch, the built members answer for themselves
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Get(u"RgnFrameType", &r), S_OK);
    EXPECT_EQ(r.vt, VT_I2);
}

// Every read-only member refuses a put with the framework's error for a
// property that cannot be set (the indexed ones with their index).
TEST_F(Hosted, ReadOnlyMembersRefuseAPut) {
    const char16_t *const plain[] = {
        u"BitmapWidth", u"BitmapHeight", u"BitmapBits", u"VersionLevel", u"VersionMajor", u"VersionMinor",
        u"VersionProduct", u"VersionDate", u"VersionTime", u"InfoPage", u"InfoWidth", u"InfoHeight", u"InfoBits",
        u"InfoFormat", u"InfoSizeDisk", u"InfoSizeMem", u"InfoCompress", u"dbCanAppend", u"dbCanRestart",
        u"dbCanScroll", u"dbCanUpdate", u"dbRecordCount", u"dbIsOpen", u"dbIsBOF", u"dbIsEOF", u"dbIsDeleted",
        u"dbCurrentRecord", u"dbEditMode", u"TwainSourceCount", u"IsGrayscale", u"HasRgn", u"RgnLeft", u"RgnTop",
        u"RgnWidth", u"RgnHeight", u"FloaterWidth", u"FloaterHeight", u"AnnPasteReady", u"AnnAutomation",
        u"BitmapListCount", u"InfoAnimationWidth", u"InfoAnimationHeight", u"InfoAnimation",
        u"LoadResolutionCount", u"LevelLUTLength", u"MinVal", u"MaxVal", u"MinBit", u"MaxBit", u"InfoTotalPages",
        u"InfoXRes", u"InfoYRes", u"PrinterScaleWidth", u"PrinterScaleHeight", u"AnnToolbar", u"TwainDuplex",
        u"InfoIFD", u"InfoViewPerspective", u"ConvertX", u"ConvertY", u"HistogramGrayTableSize",
        u"FileSizeWritten", u"InfoHasAlpha", u"hWnd", u"ReadyState"};
    const char16_t *const indexed[] = {u"InfoPCDRes", u"TwainSourceList", u"LoadResolutionWidth",
                                       u"LoadResolutionHeight"};
    // Looks at the exception left by the Put that was evaluated as its argument, so it has to
    // follow that Put directly. A missing description is replaced by an empty text, because a
    // string cannot be built from a null pointer.
    auto expectRefused = [&](const char16_t *name, HRESULT hr) {
        const std::string n(name, name + std::char_traits<char16_t>::length(name));
        EXPECT_EQ(hr, DISP_E_EXCEPTION) << n;
        EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A017Fu) << n;
        EXPECT_EQ(std::u16string(host.LastException().bstrDescription ? host.LastException().bstrDescription : u""),
                  u"Property is read-only") << n;
    };
    for (const char16_t *name : plain) expectRefused(name, host.Put(name, I4(1)));
    for (const char16_t *name : indexed) expectRefused(name, host.Put(name, I4(1), {I2(0)}));
    // a member that can be set still is
    EXPECT_EQ(host.Put(u"AutoRepaint", Bool(true)), S_OK);
}

TEST_F(Hosted, BorderStyleRefusesTwoAndKeepsTheWindow) {
    HWND w = host.ControlWindow();
    ASSERT_NE(w, nullptr);
    // The whole style word is kept, not just the border bit, so any change made on the way to the
    // refusal shows up.
    const LONG_PTR before = GetWindowLongPtrA(w, GWL_STYLE);
    EXPECT_EQ(host.Put(u"BorderStyle", I2(2)), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A017Cu);
    EXPECT_EQ(std::u16string(host.LastException().bstrDescription), u"Invalid property value");
    EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE), before);
    EXPECT_EQ(host.Put(u"BorderStyle", I2(1)), S_OK);
    // The handle fetched at the start is used again, so the accepted value also has to take effect
    // on the existing window. A control that built itself a new window would fail here.
    EXPECT_NE(GetWindowLongPtrA(w, GWL_STYLE) & WS_BORDER, 0);
}

TEST_F(Hosted, StoredPropertiesInOrderWithDefaults) {
    const std::string file = dir.path + "/saved.stg";
    ASSERT_EQ(host.SaveStorageFile(file.c_str()), S_OK);
    int rc = 0;
    const std::string out = Shell("/usr/bin/python3 " YX_SOURCE_DIR "/platform/tests/com/read_contents.py " + file, &rc);
    ASSERT_EQ(rc, 0) << out;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "version 1.3");
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    std::vector<std::string> want;
    std::ifstream expected(YX_TEST_DATA_DIR "/stored-defaults.txt");
    while (std::getline(expected, line))
        if (!line.empty() && line[0] != '#') want.push_back(line);
    // the frame's own records (extent, stock properties) come first
    ASSERT_GE(got.size(), want.size());
    // Only the last want.size() records are compared. With 50 lines read and 45 expected, the
    // first five are the frame's and are skipped; the size check above keeps the start of the
    // range inside the vector.
    const std::vector<std::string> tail(got.end() - static_cast<long>(want.size()), got.end());
    EXPECT_EQ(tail, want);
}

// Saved as a stream, a compound file and a property bag, the control loads the
// same values back from each; the bag holds the stream's records, in order.
TEST_F(Hosted, StreamStorageAndBagAgree) {
    YxPropSet set;
    set.major = 1, set.minor = 3;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2, v.iVal = 2000;
    set.Set(u"PaintEffect", v);
    v.vt = VT_R4, v.fltVal = 12.5f;
    set.Set(u"PanWinX", v);
    v.vt = VT_I4, v.lVal = 0x00FF00;
    set.Set(u"PanWinRectColor", v);
    v.vt = VT_I4, v.lVal = 3;
    set.Set(u"SavePage", v);
    v.vt = VT_BOOL, v.boolVal = VARIANT_TRUE;
    set.Set(u"AutoPan", v);
    v.vt = VT_BSTR, v.bstrVal = SysAllocString(u"Overview");
    set.Set(u"PanWinTitle", v);
    // One VARIANT serves all the values; only the last, a string, owns memory, so a single clear
    // is enough. The set is written after this point, which works only if it holds a string of its
    // own.
    VariantClear(&v);
    IStream *stm = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stm), S_OK);
    ASSERT_EQ(YxPropSetWrite(stm, set), S_OK);
    HGLOBAL h = nullptr;
    GetHGlobalFromStream(stm, &h);
    STATSTG stat{};
    stm->Stat(&stat, STATFLAG_NONAME);
    // The length comes from Stat, because the memory block may be larger than what was written.
    // The bytes are copied here since the block belongs to the stream and goes with the release
    // below.
    host.SetStreamBytes(std::string(static_cast<const char *>(GlobalLock(h)), stat.cbSize.QuadPart));
    GlobalUnlock(h);
    stm->Release();

    host.Destroy();
    // A fresh control is created from the bytes handed to the host, so the values checked below
    // have passed through a load and a save.
    ASSERT_EQ(host.Create(u"Yorl.YorlCtrl.121", "YorlTestHost", 320, 240, nullptr, YxComTestHost::Saved::Stream), S_OK);
    ASSERT_EQ(host.SaveStream(), S_OK);
    const std::string saved = host.StreamBytes();
    ASSERT_EQ(host.SaveStorage(), S_OK);
    ASSERT_EQ(host.SaveBag(), S_OK);

    YxPropSet stored;
    ASSERT_EQ(YxPropSetReadBytes(saved.data(), saved.size(), stored, nullptr), S_OK);
    EXPECT_EQ(stored.Find(u"PaintEffect")->iVal, 2000);
    EXPECT_EQ(stored.Find(u"PanWinX")->fltVal, 12.5f);
    EXPECT_EQ(std::u16string(stored.Find(u"PanWinTitle")->bstrVal), u"Overview");
    // the bag: the version first (a bag has no header), then the stream's records
    const auto &bag = host.Bag();
    // The extra entry is the version, so record i of the stream is entry i + 1 of the bag in the
    // loop below.
    ASSERT_EQ(bag.size(), stored.items.size() + 1);
    EXPECT_EQ(bag[0].first, u"_Version");
    // The major version is in the high word and the minor in the low one: 1.3 becomes 0x00010003.
    EXPECT_EQ(bag[0].second.lVal, 0x10003);
    for (size_t i = 0; i < stored.items.size(); ++i) {
        const VARIANT &a = bag[i + 1].second, &b = stored.items[i].value;
        EXPECT_EQ(bag[i + 1].first, stored.items[i].name) << i;
        EXPECT_EQ(a.vt, b.vt) << i;
        // Objects are compared by name and type only, since they have no text to compare.
        // Differing types have already failed above, and converting them would only add a second
        // message.
        if (a.vt == VT_DISPATCH || a.vt != b.vt) continue;
        VARIANT ta, tb;
        VariantInit(&ta);
        VariantInit(&tb);
        // Both sides are turned into text, so one comparison covers numbers, booleans and strings
        // alike.
        ASSERT_EQ(VariantChangeType(&ta, &a, 0, VT_BSTR), S_OK) << i;
        ASSERT_EQ(VariantChangeType(&tb, &b, 0, VT_BSTR), S_OK) << i;
        EXPECT_EQ(std::u16string(ta.bstrVal), std::u16string(tb.bstrVal)) << i;
        VariantClear(&ta);
        VariantClear(&tb);
    }

    for (YxComTestHost::Saved from : {YxComTestHost::Saved::Storage, YxComTestHost::Saved::Bag}) {
        host.Destroy();
        ASSERT_EQ(host.Create(u"Yorl.YorlCtrl.121", "YorlTestHost", 320, 240, nullptr, from), S_OK);
        ASSERT_EQ(host.SaveStream(), S_OK);
        // Each form is loaded into a new control and saved as a stream again; equal bytes mean
        // that no value, type or order was lost on the way.
        EXPECT_EQ(host.StreamBytes(), saved) << static_cast<int>(from);
    }
}

// ---- the control object itself ---------------------------------------------------------
struct Ctl {
    // Creates the control straight from its class, without registry, library or container. InitNew
    // puts it in its default state, which the tests rely on. disp holds the one reference and c is
    // the same object under its class type, so c is valid only as long as this struct.
    Ctl() {
        void *p = nullptr;
        EXPECT_EQ(YxComCreate<CYorlCtrl>(nullptr, DIID__DYorl, &p), S_OK);
        disp = static_cast<_DYorl *>(p);
        c = static_cast<CYorlCtrl *>(disp);
        Persist()->InitNew();
    }
    ~Ctl() { disp->Release(); }
    IPersistStreamInit *Persist() { return static_cast<IPersistStreamInit *>(c); }
    // loads a property set written by a test
    HRESULT Load(const YxPropSet &set) {
        IStream *s = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &s);
        YxPropSetWrite(s, set);
        LARGE_INTEGER zero{};
        // Writing leaves the position at the end of the stream; without going back to the start,
        // Load would find nothing to read.
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        const HRESULT hr = Persist()->Load(s);
        s->Release();
        return hr;
    }
    // Returns the control's state as stream bytes. The memory belongs to the stream, so it is
    // copied into the string before the release.
    std::string Saved() {
        IStream *s = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &s);
        Persist()->Save(s, TRUE);
        HGLOBAL h = nullptr;
        GetHGlobalFromStream(s, &h);
        std::string out(static_cast<const char *>(GlobalLock(h)), GlobalSize(h));
        GlobalUnlock(h);
        s->Release();
        return out;
    }
    _DYorl *disp = nullptr;
    CYorlCtrl *c = nullptr;
};

void SetI2(YxPropSet &s, const OLECHAR *n, SHORT v) { s.Set(n, I2(v)); }
void SetBool(YxPropSet &s, const OLECHAR *n, bool v) { s.Set(n, Bool(v)); }

TEST(Control, StatusMapping) {
    Ctl t;
    // With method errors off the code comes back through the out parameter and the call itself
    // succeeds, so the table can compare plain numbers.
    t.c->st.EnableMethodErrors = VARIANT_FALSE;
    const struct {
        int status;
        SHORT code;
        const char *message;
    } cases[] = {{1, 0, nullptr},
                 {2, 0, nullptr},
                 {0, 20000, "Yorl Error: General failure"},
                 {-13, 20013, "Yorl Error: Invalid parmameter passed"},
                 {-20, 20020, "Yorl Error: Internal Error 20020 - call Yorl"},
                 {-404, 20404, "Yorl Error: Tag not found"},
                 {-405, 20405, "Yorl Error: Internal Error 20405 - call Yorl"},
                 {-29, 20029, "Yorl Error: Escape key pressed"}};
    for (const auto &c : cases) {
        // Starting from -1 shows that success writes a 0 and does not merely leave the variable
        // alone. Statuses above zero give 0; the others give 20000 minus the status, so 0 becomes
        // 20000 and -404 becomes 20404.
        SHORT code = -1;
        EXPECT_EQ(t.c->ReportStatus(c.status, false, false, &code), S_OK);
        EXPECT_EQ(code, c.code) << c.status;
        if (c.message) EXPECT_EQ(StatusMessage(c.status), c.message);
    }
    // forced: raised with the code and the text
    SHORT code = 0;
    // The forced call raises although method errors are still off: 20013 is 0x4E2D, added to
    // 0x800A0000.
    EXPECT_EQ(static_cast<uint32_t>(t.c->ReportStatus(-13, true, false, &code)), 0x800A4E2Du);
    IErrorInfo *ei = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &ei), S_OK);
    BSTR d = nullptr;
    ei->GetDescription(&d);
    EXPECT_EQ(std::u16string(d), u"Yorl Error: Invalid parmameter passed");
    SysFreeString(d);
    ei->Release();
}

TEST(Control, CheckBitmapAndCancelledProgressRestores) {
    Ctl t;
    // The control has no bitmap yet. The flag says whether that is acceptable, which turns the
    // answer from -2 into 1.
    EXPECT_EQ(t.c->CheckBitmap(false), -2);
    EXPECT_EQ(t.c->CheckBitmap(true), 1);
    ASSERT_EQ(Y_CreateBitmap(t.c->Bitmap(), 1, 16, 8, 24, 0, nullptr, 0, nullptr, 0), 1);
    std::string before(static_cast<size_t>(t.c->Bitmap()->nBytesPerLine) * 8, 0);
    for (int y = 0; y < 8; ++y) {
        std::string row(48, 0);
        // A row has 48 bytes, 16 pixels of three. Adding y makes every row different, beginning
        // with 0 in the first and 7 in the last, so a flipped bitmap cannot pass for the original.
        for (int x = 0; x < 48; ++x) row[x] = static_cast<char>(x * 5 + y);
        Y_PutBitmapRow(t.c->Bitmap(), row.data(), y, 48);
    }
    Y_GetBitmapRow(t.c->Bitmap(), before.data(), 0, static_cast<uint32_t>(before.size()));
    EXPECT_EQ(t.c->CheckBitmap(false), 1);
    // progress on, a handler that switches it off: the operation stops, the bitmap is as before
    t.c->st.EnableProgressEvent = VARIANT_TRUE;
    t.c->BeginProgress(&CYorlCtrl::ProgressCallback, true);
    ASSERT_EQ(t.c->Backup()->uFlags & 1, 1u);
    // Stands for the operation under way: it really changes the bitmap, so the comparison below
    // holds only if the backup is put back.
    Y_FlipBitmap(t.c->Bitmap());
    t.c->st.EnableProgressEvent = VARIANT_FALSE; // what the ProgressStatus handler does
    const int status = CYorlCtrl::ProgressCallback(50, nullptr);
    EXPECT_EQ(status, -100);
    // With a backup at hand the cancellation is undone and reported as success, 1. The last line
    // of the test shows the other case, where no backup was made and -100 comes back unchanged.
    EXPECT_EQ(t.c->EndProgress(status, true), 1);
    std::string after(before.size(), 0);
    Y_GetBitmapRow(t.c->Bitmap(), after.data(), 0, static_cast<uint32_t>(after.size()));
    EXPECT_EQ(after, before);
    EXPECT_EQ(t.c->Backup()->uFlags & 1, 0u);
    // without progress events no backup is made and the previous callback stays
    t.c->BeginProgress(&CYorlCtrl::ProgressCallback, true);
    EXPECT_EQ(t.c->Backup()->uFlags & 1, 0u);
    EXPECT_EQ(Y_GetStatusCallBack(nullptr), nullptr);
    EXPECT_EQ(t.c->EndProgress(-100, true), -100);
}

TEST(Control, VersionGatesAndGuardedGroups) {
    // 1.0: up to AutoPan; LoadCompressed and later keep their defaults
    {
        Ctl t;
        YxPropSet s;
        s.major = 1, s.minor = 0;
        SetBool(s, u"AutoPan", true);
        // The value differs from the default of true on purpose: if the 1.0 load read it after
        // all, the check below would see false. The scaling value 2 against the default 0 works
        // the same way.
        SetBool(s, u"LoadCompressed", false);
        SetI2(s, u"PaintScaling", 2);
        ASSERT_EQ(t.Load(s), S_OK);
        EXPECT_EQ(t.c->st.AutoPan, VARIANT_TRUE);
        EXPECT_EQ(t.c->st.LoadCompressed, VARIANT_TRUE);
        EXPECT_EQ(t.c->st.PaintScaling, 0);
    }
    // 1.1 reads LoadCompressed; 1.2 the scaling pair; 1.3 the rest
    for (USHORT minor : {1, 2, 3}) {
        Ctl t;
        YxPropSet s;
        s.major = 1, s.minor = minor;
        SetBool(s, u"LoadCompressed", false);
        SetI2(s, u"PaintScaling", 2);
        SetI2(s, u"PanWinPaintScaling", 1);
        SetBool(s, u"EnablePaint", false);
        SetBool(s, u"RefBitmapList", true);
        ASSERT_EQ(t.Load(s), S_OK);
        EXPECT_EQ(t.c->st.LoadCompressed, VARIANT_FALSE) << minor;
        // Minor 1 leaves the scaling at 0, while 2 and 3 read the stored 2. EnablePaint in the
        // next line changes only at minor 3.
        EXPECT_EQ(t.c->st.PaintScaling, minor >= 2 ? 2 : 0) << minor;
        EXPECT_EQ(t.c->st.EnablePaint, minor >= 3 ? VARIANT_FALSE : VARIANT_TRUE) << minor;
    }
    // a wrong type in the PDF group: the whole group takes the engine's current options
    {
        FILEPDFOPTIONS cur{};
        // The structure's size is filled in before the call. The engine's options are read before
        // the load, to have something to compare the fallback with.
        cur.uStructSize = sizeof cur;
        Y_GetPDFOptions(&cur, sizeof cur);
        Ctl t;
        YxPropSet s;
        s.major = 1, s.minor = 3;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(u"not a number");
        s.Set(u"PDFXResolution", v);
        VariantClear(&v);
        VARIANT l;
        VariantInit(&l);
        l.vt = VT_I4;
        l.lVal = 300;
        // This value is valid, yet it is dropped with its group: one bad member makes both
        // resolutions come from the engine. The viewport values form another group and keep their
        // 800 and 2.
        s.Set(u"PDFYResolution", l);
        SetI2(s, u"RasterizeViewportWidth", 800);
        SetI2(s, u"RasterizeViewportHeight", 600);
        SetI2(s, u"RasterizeViewMode", 2);
        ASSERT_EQ(t.Load(s), S_OK);
        EXPECT_EQ(t.c->st.PDFXResolution, cur.nXResolution);
        EXPECT_EQ(t.c->st.PDFYResolution, cur.nYResolution);
        EXPECT_EQ(t.c->st.RasterizeViewportWidth, 800);
        EXPECT_EQ(t.c->st.RasterizeViewMode, 2);
    }
}

TEST(Control, StreamAndResetAgree) {
    Ctl a;
    a.c->st.FrameThickness = 3, a.c->st.FrameInnerThickness = 2, a.c->st.FrameOuterThickness = 1;
    a.c->st.PaintEffect = 2000;
    const std::string saved = a.Saved();
    Ctl b;
    YxPropSet set;
    ASSERT_EQ(YxPropSetReadBytes(saved.data(), saved.size(), set, nullptr), S_OK);
    EXPECT_EQ(set.major, 1);
    EXPECT_EQ(set.minor, 3);
    ASSERT_EQ(b.Load(set), S_OK);
    EXPECT_EQ(b.c->st.PaintEffect, 2000);
    // The three thicknesses add up, 3 + 2 + 1, and have come through the stream; after the reset
    // below the sum is 0.
    EXPECT_EQ(b.c->FrameWidth(), 6);
    EXPECT_EQ(b.Saved(), saved);
    // a hand-over value that is no live control counts as 0
    const VARIANT *h = set.Find(u"CYorlCtrl");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->lVal, 0);
    // A value is looked up among the controls that exist, and an unknown one gives null, so a
    // stale number from a stream is not taken for a pointer.
    EXPECT_EQ(LiveControl(0x12345), nullptr);
    EXPECT_EQ(LiveControl(a.c->Token()), a.c);
    // reset: the defaults again
    b.Persist()->InitNew();
    EXPECT_EQ(b.c->st.PaintEffect, 1000);
    EXPECT_EQ(b.c->st.PDFXResolution, 96);
    EXPECT_EQ(b.c->st.RasterizeViewportWidth, 640);
    EXPECT_EQ(b.c->FrameWidth(), 0);
}

TEST(Control, DisplayStrings) {
    const struct {
        DISPID id;
        LONG value;
        const char16_t *text;
    } cases[] = {{179, 4, u"3000 - Rectangle to center"},
                 {179, 9999, u"1000 - Line left to right"},
                 {217, 12, u"0 - Normal"},
                 {217, 9, u"9 - Inset Extra Heavy"},
                 {165, 13, u"13 - Copy Pen"},
                 {54, 99, u"99 - Custom"},
                 {-520, 1, u"1 - 3D"},
                 // effects: older numbers first become codes; a code in no class shows nothing
                 {3, 2, u"2000 - Wipe left to right"},
                 {3, 1, u"1001 - No picture (no background)"},
                 {178, 113, u"5025 - Push4 left right left right"},
                 {178, 20, u"11000 - Blind top to bottom"},
                 {3, 5000, u"5000 - Push right to left"},
                 {178, 16035, u"16035 - Ellipse2 top bottom in"},
                 {3, 2555, u""},
                 {178, -1, u""}};
    for (const auto &c : cases) {
        std::u16string s;
        // The call succeeds for every row, also where the text is empty, so an unknown effect code
        // is a known property with nothing to show. Other properties fall back to an entry
        // instead: 217 with 12 shows "0 - Normal".
        EXPECT_TRUE(CYorlCtrl::DisplayString(c.id, c.value, &s)) << c.id;
        EXPECT_EQ(s, c.text) << c.id << " " << c.value;
    }
    std::vector<YxComPredefined> list;
    ASSERT_TRUE(CYorlCtrl::PredefinedStrings(217, &list));
    ASSERT_EQ(list.size(), 12u);
    // The cookie is the property's value and not the position in the list: the third entry carries
    // 8, as the values have gaps.
    EXPECT_EQ(list[2].cookie, 8u);
    // the effect table: every code with its description, the cookie being the code
    for (DISPID id : {3, 178}) {
        // The vector is used again for each id, and the count below is meant for this id's entries
        // alone.
        list.clear();
        ASSERT_TRUE(CYorlCtrl::PredefinedStrings(id, &list));
        ASSERT_EQ(list.size(), 2018u);
        EXPECT_EQ(list.front().text, u"1000 - No effect");
        EXPECT_EQ(list[2].cookie, 2000u);
        EXPECT_EQ(list.back().cookie, 16035u);
        for (const YxComPredefined &p : list) {
            const std::string code = std::to_string(p.cookie) + " - ";
            ASSERT_EQ(p.text.compare(0, code.size(), std::u16string(code.begin(), code.end())), 0);
        }
    }
}

// ---- shared conversions ---------------------------------------------------------------------
TEST(Convert, VariantBytes) {
    VARIANT s;
    VariantInit(&s);
    s.vt = VT_BSTR;
    s.bstrVal = SysAllocString(u"abc");
    VariantBytes b = ReadVariantBytes(s);
    // Three letters and the terminating zero, one byte each after conversion from wide characters.
    ASSERT_EQ(b.count, 4);
    EXPECT_EQ(std::memcmp(b.data, "abc", 4), 0);
    ReleaseVariantBytes(b);
    VariantClear(&s);

    // Two dimensions, of 2 and 3 elements. Only a flat array is taken as bytes; this one gives a
    // null data pointer, as does the array of 16-bit values further down. The release is called
    // after a refusal too.
    SAFEARRAYBOUND two[2] = {{2, 0}, {3, 0}};
    VARIANT a2;
    VariantInit(&a2);
    a2.vt = VT_ARRAY | VT_UI1;
    a2.parray = SafeArrayCreate(VT_UI1, 2, two);
    b = ReadVariantBytes(a2);
    EXPECT_EQ(b.data, nullptr);
    ReleaseVariantBytes(b);
    VariantClear(&a2);

    VARIANT w;
    VariantInit(&w);
    w.vt = VT_ARRAY | VT_I2;
    w.parray = SafeArrayCreateVector(VT_I2, 0, 4);
    b = ReadVariantBytes(w);
    EXPECT_EQ(b.data, nullptr);
    ReleaseVariantBytes(b);
    VariantClear(&w);

    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    // Ten bytes with indexes 5 to 14, so the conversion must not assume that an array begins at 0.
    // Six of them are asked for below, and want still says 6 afterwards.
    v.parray = SafeArrayCreateVector(VT_UI1, 5, 10);
    LONG want = 6;
    HGLOBAL h = nullptr;
    EXPECT_EQ(VariantToGlobal(v, &want, &h), 1);
    EXPECT_EQ(want, 6);
    ASSERT_NE(h, nullptr);
    VARIANT back;
    EXPECT_EQ(GlobalToVariant(&back, h, 6), 1);
    EXPECT_EQ(back.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(back.parray->rgsabound[0].cElements, 6u);
    VariantClear(&back);
    LONG zero = 0;
    // A length of zero is refused as an invalid parameter, as is the null handle in the last line.
    EXPECT_EQ(VariantToGlobal(v, &zero, &h), -13);
    VariantClear(&v);
    EXPECT_EQ(GlobalToVariant(&back, nullptr, 4), -13);
}

// A stream that counts its reads: no piece over 32767 bytes.
TEST(Convert, StreamReadsInPieces) {
    // With at most 32767 bytes a piece, 100000 bytes take at least four reads, as three reach only
    // 98301. The values repeat every 256 bytes, which does not divide the piece size, so a lost or
    // doubled piece would shift the pattern.
    std::string data(100000, 0);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, data.size());
    std::memcpy(GlobalLock(h), data.data(), data.size());
    GlobalUnlock(h);
    IStream *s = nullptr;
    // TRUE hands the memory over to the stream, which frees it on release; there is no GlobalFree
    // here.
    ASSERT_EQ(CreateStreamOnHGlobal(h, TRUE, &s), S_OK);
    // The callbacks take the stream from this setting and not from the file name, so it has to be
    // in place before StreamOpen.
    SetCurrentStream(s);
    YFILE f = StreamOpen("x", 0, 0, nullptr);
    EXPECT_EQ(f, static_cast<YFILE>(1));
    std::string got(data.size() + 10, 0);
    // Ten bytes more than exist are asked for; the result is the number really read and not an
    // error.
    EXPECT_EQ(StreamRead(f, got.data(), static_cast<uint32_t>(got.size()), nullptr), 100000);
    EXPECT_EQ(got.substr(0, data.size()), data);
    // The third argument is the origin: 2 counts back from the end, 100000 - 10; 1 goes on from
    // there, 99990 + 5; 3 is no origin and gives -1.
    EXPECT_EQ(StreamSeek(f, -10, 2, nullptr), 99990);
    EXPECT_EQ(StreamSeek(f, 5, 1, nullptr), 99995);
    EXPECT_EQ(StreamSeek(f, 0, 3, nullptr), -1);
    EXPECT_EQ(StreamClose(f, nullptr), 0);
    // Unset before the release, so that no pointer to a freed stream stays behind. The next read
    // shows that the old handle value alone is not enough.
    SetCurrentStream(nullptr);
    EXPECT_EQ(StreamRead(f, got.data(), 4, nullptr), -1);
    s->Release();
}

// The rows of a bitmap as packed RGB, top row first.
std::string RgbRows(struct_YORL_Bitmap *b) {
    // Works on a copy, as both the colour conversion and the change of row order alter the bitmap
    // they are given.
    struct_YORL_Bitmap rgb{};
    Y_CopyBitmap(&rgb, b);
    if (rgb.nBitsPerPixel != 24) Y_ColorResBitmap(&rgb, &rgb, 24, 0, nullptr, nullptr, 0, nullptr, nullptr);
    Y_ChangeBitmapViewPerspective(nullptr, &rgb, 0);
    std::string out;
    // Three bytes a pixel without padding, the layout of a PPM body: 13 pixels take 39 bytes.
    std::string row(static_cast<size_t>(rgb.nWidth) * 3, 0);
    for (int y = 0; y < rgb.nHeight; ++y) {
        Y_GetBitmapRow(&rgb, row.data(), y, static_cast<uint32_t>(row.size()));
        if (rgb.nOrder == ORDER_BGR)
            for (size_t x = 0; x < row.size(); x += 3) std::swap(row[x], row[x + 2]);
        out += row;
    }
    Y_FreeBitmap(&rgb);
    return out;
}

// The pixels netpbm reads from a BMP file.
std::string PpmPixels(const std::string &bmp, const std::string &dir) {
    const std::string ppm = dir + "/out.ppm";
    // ppmtoppm makes every picture a P6 file with three bytes a pixel, also where bmptopnm writes
    // a grey or black and white one, so a single header reader is enough.
    Shell("bmptopnm '" + bmp + "' 2>/dev/null | pnmtoplainpnm 2>/dev/null > /dev/null; bmptopnm '" + bmp +
        "' 2>/dev/null | ppmtoppm > '" + ppm + "' 2>/dev/null");
    const std::string p = Slurp(ppm);
    // P6 header: magic, width, height, maxval
    size_t at = 0;
    for (int fields = 0; fields < 4 && at < p.size();) {
        while (at < p.size() && std::isspace(static_cast<unsigned char>(p[at]))) ++at;
        while (at < p.size() && !std::isspace(static_cast<unsigned char>(p[at]))) ++at;
        ++fields;
    }
    // Exactly one separator follows the maxval, and skipping more could swallow pixels whose bytes
    // look like spaces. For "P6 13 9 255" plus a newline, at stops on 11 and the pixels begin at
    // 12. A truncated header gives an empty string.
    return at < p.size() ? p.substr(at + 1) : std::string();
}

TEST(Convert, PackedDibsAgainstNetpbm) {
    TempDir dir;
    const struct {
        const char *what;
        const char *args;
    } cases[] = {{"BMP3 with colour count", "-colors 7 -type Palette BMP3:"},
                 {"BMP3 without colour count", "-type TrueColor BMP3:"},
                 {"BMP2 core header", "-colors 16 -type Palette BMP2:"}};
    for (const auto &c : cases) {
        const std::string bmp = dir.path + "/in.bmp";
        int rc = 0;
        // The arguments end in a format prefix and the path is joined on directly, as in
        // BMP3:/tmp/.../in.bmp. A width of 13 leaves padding at the end of the rows: 39 bytes of
        // true colour are stored as 40.
        Shell(std::string("convert -size 13x9 plasma:fractal -seed 4 ") + c.args + bmp, &rc);
        ASSERT_EQ(rc, 0) << c.what;
        const std::string file = Slurp(bmp);
        ASSERT_GT(file.size(), 14u);
        // A packed DIB is a BMP file without its 14-byte file header: info header, colours and
        // bits in one block.
        HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, file.size() - 14);
        std::memcpy(GlobalLock(dib), file.data() + 14, file.size() - 14);
        GlobalUnlock(dib);
        struct_YORL_Bitmap b{};
        ASSERT_EQ(DibToBitmap(&b, dib), 1) << c.what;
        EXPECT_EQ(RgbRows(&b), PpmPixels(bmp, dir.path)) << c.what;
        Y_FreeBitmap(&b);
        // a block cut short is refused as a null one
        HGLOBAL cut = GlobalAlloc(GMEM_MOVEABLE, file.size() - 20);
        std::memcpy(GlobalLock(cut), file.data() + 14, file.size() - 20);
        GlobalUnlock(cut);
        EXPECT_EQ(DibToBitmap(&b, cut), -2) << c.what;
        GlobalFree(cut);
        GlobalFree(dib);
    }
    struct_YORL_Bitmap b{};
    EXPECT_EQ(DibToBitmap(&b, nullptr), -2);
}

TEST(Convert, DeviceBitmapsThroughTheDibRoute) {
    TempDir dir;
    HDC screen = GetDC(nullptr);
    for (int bits : {1, 4, 8, 24}) {
        // Room for the largest colour table, 256 entries of four bytes, at every depth. calloc's
        // zeros also set the compression field to 0, which is BI_RGB.
        BITMAPINFO *bi = static_cast<BITMAPINFO *>(calloc(1, sizeof(BITMAPINFOHEADER) + 256 * 4));
        bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi->bmiHeader.biWidth = 11;
        bi->bmiHeader.biHeight = 5;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = static_cast<WORD>(bits);
        // The table has 2, 16 or 256 colours for 1, 4 or 8 bits; 24-bit pixels carry their colour
        // themselves.
        const int colours = bits <= 8 ? 1 << bits : 0;
        for (int i = 0; i < colours; ++i)
            bi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i * 13), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
        void *pixels = nullptr;
        HBITMAP hb = CreateDIBSection(screen, bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
        ASSERT_NE(hb, nullptr) << bits;
        // Rows are rounded up to whole 32-bit units: 11 pixels take 4, 8, 12 and 36 bytes at 1, 4,
        // 8 and 24 bits.
        const int stride = ((11 * bits + 31) / 32) * 4;
        for (int i = 0; i < stride * 5; ++i) static_cast<BYTE *>(pixels)[i] = static_cast<BYTE>(i * 37 + 11);
        HGLOBAL dib = DeviceBitmapToDib(screen, hb, nullptr);
        ASSERT_NE(dib, nullptr) << bits;
        // a file header in front of the block, and netpbm reads the same pixels as the kernel
        const size_t size = GlobalSize(dib);
        const BYTE *p = static_cast<const BYTE *>(GlobalLock(dib));
        // The file header's offset counts from the start of the file: its own 14 bytes, then the
        // info header and the colour table.
        const size_t off = 14 + DibBitsOffset(p);
        std::string file = "BM";
        const uint32_t total = static_cast<uint32_t>(14 + size), offs = static_cast<uint32_t>(off);
        file.append(reinterpret_cast<const char *>(&total), 4);
        file.append(4, '\0');
        file.append(reinterpret_cast<const char *>(&offs), 4);
        file.append(reinterpret_cast<const char *>(p), size);
        GlobalUnlock(dib);
        const std::string path = dir.path + "/ddb.bmp";
        // The stream is a temporary and closes at the end of this statement, so netpbm finds the
        // whole file on disk.
        std::ofstream(path, std::ios::binary) << file;
        struct_YORL_Bitmap b{};
        ASSERT_EQ(DibToBitmap(&b, dib), 1) << bits;
        EXPECT_EQ(RgbRows(&b), PpmPixels(path, dir.path)) << bits;
        Y_FreeBitmap(&b);
        GlobalFree(dib);
        // This frees the pixel memory too, as it belongs to the DIB section.
        DeleteObject(reinterpret_cast<HGDIOBJ>(hb));
        free(bi);
    }
    ReleaseDC(nullptr, screen);
}

TEST(Convert, VisibleDestination) {
    RECT dest{10, 20, 110, 70}, clip{0, 0, 60, 50};
    RECT src{0, 0, 200, 100};
    // The result is the overlap of destination and clip: left and top come from dest (10, 20),
    // right and bottom from clip (60, 50).
    RECT r = VisibleDestination(nullptr, &src, nullptr, dest, &clip);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 50);
    RECT empty{0, 0, 0, 0};
    // An empty source leaves nothing to show, whatever the destination; a null clip means no
    // further limit.
    r = VisibleDestination(nullptr, &empty, nullptr, dest, nullptr);
    EXPECT_EQ(r.right, 0);
    // 2540 hundredths of a millimetre are one inch, here 96 pixels.
    EXPECT_EQ(HimetricToPixelsX(nullptr, 2540), 96);
}

} // namespace

} // namespace ocx_test
