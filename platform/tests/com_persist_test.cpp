// Persistence of the test server: stream, storage (stream "Contents", in
// memory and in a file that olefile and gsf read) and property bag hold the
// same names and values; older versions and damaged groups load defaults;
// damaged property sets are refused.
#include "yxcomtest.h"
#include "com_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Saves one test object to a stream, a storage and a property bag, loads each into a fresh object
// and compares them through State, which reads the properties by name as one line of text. Objects
// are reached only through IDispatch and the persistence interfaces, so the server's own
// conversions take part. The later tests build YxPropSet data by hand to load old or damaged
// values, cut and patch its written bytes, and check the global-memory streams that the other
// tests rest on.
YX_COM_DEFINE_MODULE()

namespace {

// Keeps the low byte of each UTF-16 unit, so "ü" becomes the single byte 0xFC and not UTF-8. That
// is enough for comparing two results of this function, but literals to compare with must be
// ASCII. A null BSTR has length 0 and gives an empty string.
std::string A(BSTR b) {
    std::string s;
    for (UINT i = 0; i < SysStringLen(b); ++i) s.push_back(static_cast<char>(b[i]));
    return s;
}

// A bag in memory, as a container keeps one.
class Bag final : public IPropertyBag {
public:
    // The map holds raw VARIANTs, which do not free their strings themselves.
    ~Bag() {
        for (auto &[k, v] : values) VariantClear(&v);
    }
    HRESULT QueryInterface(const IID &iid, void **p) override {
        if (iid == IID_IUnknown || iid == IID_IPropertyBag) return *p = this, S_OK;
        return *p = nullptr, E_NOINTERFACE;
    }
    // The counts are constants because the bag lives on the test's stack; it must outlast whoever
    // holds a pointer to it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(LPCOLESTR name, VARIANT *v, IErrorLog *) override {
        auto it = values.find(name);
        if (it == values.end()) return E_INVALIDARG;
        // VariantCopy clears the target first, so the caller must pass an initialised VARIANT.
        return VariantCopy(v, &it->second);
    }
    HRESULT Write(LPCOLESTR name, VARIANT *v) override {
        // A new name gets a zeroed slot, which is VT_EMPTY and fit for VariantCopy to clear; a
        // name written twice keeps the last value.
        VARIANT &slot = values[name];
        return VariantCopy(&slot, v);
    }
    std::map<std::u16string, VARIANT> values;
};

std::vector<uint8_t> StreamBytes(IStream *s) {
    HGLOBAL h = nullptr;
    EXPECT_EQ(GetHGlobalFromStream(s, &h), S_OK);
    // The length comes from the stream, since a global block may be larger than the data in it.
    // STATFLAG_NONAME avoids a name string that would have to be freed.
    STATSTG st;
    s->Stat(&st, STATFLAG_NONAME);
    const auto *p = static_cast<const uint8_t *>(GlobalLock(h));
    std::vector<uint8_t> v(p, p + st.cbSize.QuadPart);
    GlobalUnlock(h);
    return v;
}

class Persist : public RegisteredServer {
protected:
    IDispatch *New() {
        IDispatch *d = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_YxComTest, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void **>(&d)),
                  S_OK);
        return d;
    }
    // The iid must belong to I, as the pointer is reinterpreted without a check. The caller owns
    // the reference and has to release it.
    template <class I> I *As(IUnknown *u, const IID &iid) {
        I *p = nullptr;
        EXPECT_EQ(u->QueryInterface(iid, reinterpret_cast<void **>(&p)), S_OK);
        return p;
    }
    // One property by name, as text.
    static std::string Get(IDispatch *d, const char16_t *name) {
        LPOLESTR n = const_cast<LPOLESTR>(name);
        DISPID id;
        d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT r, t;
        VariantInit(&r);
        VariantInit(&t);
        d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
        // Whatever type the property has is turned into text here, so a true Flag reads "-1" and
        // an empty value reads "".
        VariantChangeType(&t, &r, 0, VT_BSTR);
        std::string s = A(t.bstrVal);
        VariantClear(&r);
        VariantClear(&t);
        return s;
    }
    static void Set(IDispatch *d, const char16_t *name, const char16_t *text) {
        LPOLESTR n = const_cast<LPOLESTR>(name);
        // A property put passes its new value as a named argument with DISPID_PROPERTYPUT; that is
        // why the DISPPARAMS below counts one argument and one name.
        DISPID id, put = DISPID_PROPERTYPUT;
        d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
        VARIANT v;
        v.vt = VT_BSTR;
        // The value goes in as text whatever the property's type, leaving the conversion to the
        // server: "-77" has to arrive as a number in LongValue.
        v.bstrVal = SysAllocString(text);
        DISPPARAMS dp = {&v, &put, 1, 1};
        EXPECT_EQ(d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr), S_OK);
        VariantClear(&v);
    }
    // The order of the names is fixed, and the expected strings in the tests depend on it. Each
    // value is followed by a bar, so an empty Text still shows as "||".
    static std::string State(IDispatch *d) {
        std::string s;
        for (const char16_t *n : {u"LongValue", u"ShortValue", u"Text", u"DoubleValue", u"CurrencyValue", u"Flag",
                                  u"FloatValue", u"Value"})
            s += Get(d, n) + "|";
        return s;
    }
};

TEST_F(Persist, StreamStorageAndBagHoldTheSameValues) {
    IDispatch *a = New();
    const std::string fresh = State(a);
    EXPECT_EQ(fresh, "0|0||0|0|0|0|0|"); // before InitNew nothing is set
    IPersistStreamInit *ps = As<IPersistStreamInit>(a, IID_IPersistStreamInit);
    ASSERT_EQ(ps->InitNew(), S_OK);
    EXPECT_EQ(State(a), "0|3|default text|0.25|0|-1|1.5|7|");
    Set(a, u"LongValue", u"-77");
    Set(a, u"Text", u"ünïcode text");
    Set(a, u"DoubleValue", u"1e-300");
    Set(a, u"CurrencyValue", u"123.4567");
    Set(a, u"Flag", u"0");
    Set(a, u"Value", u"12");
    // Taken after the changes and used as the yardstick for all three loads; ShortValue and
    // FloatValue keep their defaults of 3 and 1.5.
    const std::string want = State(a);

    IStream *s1 = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s1), S_OK);
    ASSERT_EQ(ps->Save(s1, TRUE), S_OK);
    const std::vector<uint8_t> bytes = StreamBytes(s1);
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "YXPS");
    ULARGE_INTEGER max;
    ASSERT_EQ(ps->GetSizeMax(&max), S_OK);
    // The maximum is expected to be the exact size here, not just an upper bound.
    EXPECT_EQ(max.QuadPart, bytes.size());

    // storage in memory, through a byte array
    ILockBytes *lb = nullptr;
    ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &lb), S_OK);
    IStorage *stg = nullptr;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(lb, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg), S_OK);
    IPersistStorage *pst = As<IPersistStorage>(a, IID_IPersistStorage);
    // FALSE says that this is not the storage the object was loaded from.
    ASSERT_EQ(pst->Save(stg, FALSE), S_OK);
    ASSERT_EQ(stg->Commit(0), S_OK);
    // The storage was opened for exclusive use, so it is let go before the same byte array is
    // opened again for reading. The bytes stay alive through lb.
    stg->Release();
    // and a bag
    Bag bag;
    IPersistPropertyBag *pb = As<IPersistPropertyBag>(a, IID_IPersistPropertyBag);
    ASSERT_EQ(pb->Save(&bag, TRUE, TRUE), S_OK);
    EXPECT_EQ(bag.values.size(), 9u); // eight values and _Version

    IDispatch *b = New(), *c = New(), *e = New();
    IPersistStreamInit *bps = As<IPersistStreamInit>(b, IID_IPersistStreamInit);
    LARGE_INTEGER zero{};
    // Saving left the position at the end of the stream, and Load reads from the current position.
    s1->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(bps->Load(s1), S_OK);
    EXPECT_EQ(State(b), want);
    IPersistStorage *cps = As<IPersistStorage>(c, IID_IPersistStorage);
    ASSERT_EQ(StgOpenStorageOnILockBytes(lb, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg), S_OK);
    ASSERT_EQ(cps->Load(stg), S_OK);
    stg->Release();
    EXPECT_EQ(State(c), want);
    IPersistPropertyBag *eps = As<IPersistPropertyBag>(e, IID_IPersistPropertyBag);
    ASSERT_EQ(eps->Load(&bag, nullptr), S_OK);
    EXPECT_EQ(State(e), want);

    // saving what was loaded gives the same bytes
    for (IPersistStreamInit *p : {bps, As<IPersistStreamInit>(c, IID_IPersistStreamInit),
                                  As<IPersistStreamInit>(e, IID_IPersistStreamInit)}) {
        IStream *s2 = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &s2);
        ASSERT_EQ(p->Save(s2, TRUE), S_OK);
        // Equal bytes show more than equal text: types, order and version must also survive each
        // of the three ways.
        EXPECT_EQ(StreamBytes(s2), bytes);
        s2->Release();
        // The pointers for c and e were queried just for this loop, while bps is released with the
        // rest at the end.
        if (p != bps) p->Release();
    }

    // a file: olefile and gsf read "Contents", a struct reader decodes it
    const std::string path = dir.path + "/saved.stg";
    // Widens byte by byte, which is right only for an ASCII path.
    const std::u16string wpath(path.begin(), path.end());
    ASSERT_EQ(StgCreateDocfile(wpath.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stg), S_OK);
    ASSERT_EQ(pst->Save(stg, FALSE), S_OK);
    ASSERT_EQ(stg->Commit(0), S_OK);
    // Released before other programs open the file, so that they find it complete and closed.
    stg->Release();
    const std::string out = dir.path + "/decoded";
    const std::string cmd = "/usr/bin/python3 " YX_SOURCE_DIR "/platform/tests/com/read_contents.py " + path + " > " +
                            out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::stringstream decoded;
    decoded << std::ifstream(out).rdbuf();
    // The middle column is the variant type, such as 3 for VT_I4 and 8 for VT_BSTR. Currency is
    // stored as an integer scaled by 10000, so 123.4567 appears as 1234567.
    EXPECT_EQ(decoded.str(), "version 1.2\n"
                             "LongValue 3 -77\n"
                             "ShortValue 2 3\n"
                             "Text 8 ünïcode text\n"
                             "DoubleValue 5 1e-300\n"
                             "CurrencyValue 6 1234567\n"
                             "Flag 11 0\n"
                             "FloatValue 4 1.5\n"
                             "Value 3 12\n");
    ASSERT_EQ(std::system(("gsf cat " + path + " Contents > " + out).c_str()), 0);
    std::stringstream raw;
    raw << std::ifstream(out, std::ios::binary).rdbuf();
    EXPECT_EQ(raw.str(), std::string(bytes.begin(), bytes.end()));

    for (IUnknown *u : std::initializer_list<IUnknown *>{ps, pst, pb, bps, cps, eps, s1, lb, a, b, c, e}) u->Release();
}

TEST_F(Persist, OlderVersionsAndDamagedGroupsTakeDefaults) {
    IDispatch *d = New();
    IPersistStreamInit *ps = As<IPersistStreamInit>(d, IID_IPersistStreamInit);
    // Writes a set of version 1.minor and loads it into the one shared object, so each call also
    // has to replace what the last one loaded. The values are cleared before the write, which
    // works only because the set keeps its own copies.
    auto load = [&](USHORT minor, std::vector<std::pair<std::u16string, VARIANT>> values) {
        YxPropSet set;
        set.major = 1, set.minor = minor;
        for (auto &[n, v] : values) {
            set.Set(n.c_str(), v);
            VariantClear(&v);
        }
        IStream *s = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &s);
        EXPECT_EQ(YxPropSetWrite(s, set), S_OK);
        LARGE_INTEGER zero{};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        EXPECT_EQ(ps->Load(s), S_OK);
        s->Release();
    };
    auto i4 = [](LONG x) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4, v.lVal = x;
        return v;
    };
    auto text = [](const char16_t *t) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR, v.bstrVal = SysAllocString(t);
        return v;
    };
    // 1.2 with the Flag group damaged: FloatValue cannot be a number
    load(2, {{u"LongValue", i4(5)}, {u"Flag", i4(0)}, {u"FloatValue", text(u"not a number")}, {u"Value", i4(9)}});
    // Flag is readable as 0 but shares the group with the damaged FloatValue, so both return to
    // their defaults of -1 and 1.5. LongValue before the group and Value after it are still taken
    // from the set.
    EXPECT_EQ(State(d), "5|3|default text|0.25|0|-1|1.5|9|");
    // 1.0 stops before the groups, whatever the set holds
    load(0, {{u"LongValue", i4(6)}, {u"Flag", i4(0)}, {u"FloatValue", i4(4)}, {u"Value", i4(8)}});
    // Only LongValue is read. Value is the default 7, neither the 8 in this set nor the 9 left by
    // the load before.
    EXPECT_EQ(State(d), "6|3|default text|0.25|0|-1|1.5|7|");
    ps->Release();
    d->Release();
}

TEST(PropSet, DamagedSetsAreRefused) {
    YxPropSet set;
    set.major = 1;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"abc");
    set.Set(u"Name", v);
    VariantClear(&v);
    // The cleared VARIANT is used again; an integer owns nothing, so it needs no clearing
    // afterwards.
    v.vt = VT_I2, v.iVal = 5;
    set.Set(u"Short", v);
    IStream *s = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    ASSERT_EQ(YxPropSetWrite(s, set), S_OK);
    const std::vector<uint8_t> good = StreamBytes(s);
    s->Release();
    YxPropSet back;
    size_t used = 0;
    ASSERT_EQ(YxPropSetReadBytes(good.data(), good.size(), back, &used), S_OK);
    EXPECT_EQ(used, good.size());
    ASSERT_EQ(back.items.size(), 2u);
    // The item was stored as "Name", so finding it as "name" shows that case does not matter.
    EXPECT_EQ(A(back.Find(u"name")->bstrVal), "abc");
    // every cut is a clear error, never an overread
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n); // exact size for the sanitizer
        EXPECT_NE(YxPropSetReadBytes(cut.data(), cut.size(), back, nullptr), S_OK) << n;
        // A failed read must leave no items behind. On the first pass back still holds the two
        // from the good read, so the reader has to empty it.
        EXPECT_TRUE(back.items.empty());
    }
    std::vector<uint8_t> bad = good;
    bad[0] = 'X';
    EXPECT_EQ(YxPropSetReadBytes(bad.data(), bad.size(), back, nullptr), STG_E_INVALIDHEADER);
    // Each case starts from the good bytes again, so that only one damage is present and the error
    // code can be tied to it.
    bad = good;
    bad[8] = 0xFF, bad[9] = 0xFF, bad[10] = 0xFF, bad[11] = 0x7F; // a count of two billion
    EXPECT_EQ(YxPropSetReadBytes(bad.data(), bad.size(), back, nullptr), STG_E_READFAULT);
    bad = good;
    // The name starts after 12 bytes of header and a 4-byte length, and "Name" takes 8 bytes as
    // UTF-16, which puts its type at offset 24.
    const size_t vtAt = 12 + 4 + 8; // after the first name
    bad[vtAt] = 0x2F, bad[vtAt + 1] = 0; // an unknown type
    EXPECT_EQ(YxPropSetReadBytes(bad.data(), bad.size(), back, nullptr), DISP_E_BADVARTYPE);
    bad = good;
    // The string's 4-byte length follows the 2-byte type. Setting its lowest and highest bytes
    // makes it about two billion while the data holds three characters.
    bad[vtAt + 2] = 0xFF, bad[vtAt + 5] = 0x7F; // a string longer than the data
    EXPECT_EQ(YxPropSetReadBytes(bad.data(), bad.size(), back, nullptr), STG_E_READFAULT);
}

TEST(MemoryStorage, StreamsOverGlobalMemory) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "abcd", 4);
    GlobalUnlock(h);
    IStream *s = nullptr;
    // FALSE leaves the block with the test, which must free it after the streams are gone.
    ASSERT_EQ(CreateStreamOnHGlobal(h, FALSE, &s), S_OK);
    char buf[8] = {};
    ULONG got = 0;
    // Asking for more than is there succeeds with a short count, so callers must look at got.
    ASSERT_EQ(s->Read(buf, 8, &got), S_OK);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    // The read left the position at 4, so this appends and the block has to grow to 8 bytes. The
    // handle is then asked for again instead of relying on h.
    ASSERT_EQ(s->Write("efgh", 4, &got), S_OK);
    HGLOBAL back = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(s, &back), S_OK);
    EXPECT_EQ(std::string(static_cast<char *>(GlobalLock(back)), 8), "abcdefgh");
    GlobalUnlock(back);
    IStream *c = nullptr;
    ASSERT_EQ(s->Clone(&c), S_OK);
    LARGE_INTEGER off;
    off.QuadPart = -2;
    ULARGE_INTEGER pos;
    // The clone has a position of its own over the same bytes: 2 back from the end at 8 is 6.
    // Going 100 back from there would be negative and is refused.
    ASSERT_EQ(c->Seek(off, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 6u);
    off.QuadPart = -100;
    EXPECT_EQ(c->Seek(off, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
    c->Release();
    s->Release();
    GlobalFree(back); // not deleted on release
    IStream *plain = nullptr;
    struct Foreign : IUnknown {
        HRESULT QueryInterface(const IID &, void **p) override { return *p = nullptr, E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
    } foreign;
    // The object has only the three IUnknown methods, so a foreign stream must be recognised
    // without calling any IStream method on it; such a call would go past its table.
    EXPECT_EQ(GetHGlobalFromStream(reinterpret_cast<IStream *>(&foreign), &back), E_INVALIDARG);
    (void)plain;
}

} // namespace
