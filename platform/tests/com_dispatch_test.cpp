// The test server registered in a temporary registry, created by ProgID and
// driven through IDispatch as a script would: every type, optional, default,
// named and BYREF arguments, indexed properties, errors, events, aggregation,
// type information, registry scripts and object tokens.
#include "yxcomtest.h"

#include <yx/yxcomctl.h>

#include <gtest/gtest.h>

#include <new>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Drives COM calls from the caller's side and checks three things: results, who owns the memory
// afterwards, and what is written to the registry file. Tests built on the fixture register and
// load a real server module. The dispatcher tests instead hand small static member tables straight
// to YxComDispInvoke, so a case needs no server. Arguments travel as Arg values through Call or
// Put, which reorder them into DISPPARAMS and free them, and answers come back in a Result that
// frees itself. The environment variable YX_REGISTRY_DIR must point at a temporary folder before
// anything is registered, and objects must be released before the module is closed.
YX_COM_DEFINE_MODULE()

namespace {

// Reads in binary mode so that comparisons with expected registry text are exact to the byte. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Widens byte by byte without decoding UTF-8: the two bytes of "é" become two code units. A()
// narrows unit by unit, so the pair round-trips the bytes, which is enough for the "héllo" case.
std::u16string U(const std::string &s) { return std::u16string(s.begin(), s.end()); }
// Takes the length from the BSTR itself, so a null BSTR gives "" and embedded zeros are kept. It
// does not free b; the caller still owns it.
std::string A(BSTR b) {
    std::string s;
    for (UINT i = 0; i < SysStringLen(b); ++i) s.push_back(static_cast<char>(b[i]));
    return s;
}

// Implicit constructors let an argument list be written as plain values. There is no destructor
// and copies are bitwise, so two copies of a text Arg share one BSTR. Exactly one of them may be
// cleared, and Call and Put do that for the copy they receive.
struct Arg {
    VARIANT v;
    Arg() { VariantInit(&v); }
    Arg(LONG x) : Arg() { v.vt = VT_I4, v.lVal = x; }
    Arg(double x) : Arg() { v.vt = VT_R8, v.dblVal = x; }
    Arg(const char *s) : Arg() {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(U(s).c_str());
    }
    // Borrows p, which must point at storage of type vt that outlives the call. Call does not
    // clear by-reference arguments, so whatever ends up in that storage is the test's to free.
    static Arg Ref(VARTYPE vt, void *p) {
        Arg a;
        a.v.vt = vt | VT_BYREF;
        a.v.byref = p;
        return a;
    }
    // The Automation convention for an argument left out: a VT_ERROR holding DISP_E_PARAMNOTFOUND
    // keeps its place in the list while giving no value.
    static Arg Missing() {
        Arg a;
        a.v.vt = VT_ERROR;
        a.v.scode = DISP_E_PARAMNOTFOUND;
        return a;
    }
};

// Owns the returned VARIANT and the EXCEPINFO strings, and frees them on leaving scope. Pass it by
// reference only: a copy would free the same strings twice.
struct Result {
    HRESULT hr = S_OK;
    VARIANT v;
    EXCEPINFO ei;
    // Starts at an index no test expects, so a reported index of 0 can be told from one that was
    // never written.
    UINT argErr = 0xFFFF;
    Result() {
        VariantInit(&v);
        // The destructor frees three strings out of this block even when the call never filled it,
        // so they must start as null, which SysFreeString accepts.
        std::memset(&ei, 0, sizeof ei);
    }
    ~Result() {
        VariantClear(&v);
        SysFreeString(ei.bstrSource);
        SysFreeString(ei.bstrDescription);
        SysFreeString(ei.bstrHelpFile);
    }
    // Converts into a separate VARIANT, leaving v and its type as they were for later checks. A
    // value with no text form gives "?" and does not fail the test by itself.
    std::string Text() {
        VARIANT t;
        VariantInit(&t);
        if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR))) return "?";
        std::string s = A(t.bstrVal);
        VariantClear(&t);
        return s;
    }
};

// Drops the HRESULT on purpose of the preset: a name that is not found leaves or yields
// DISPID_UNKNOWN, which the callers compare against or pass on to Invoke. The name is copied into
// n because GetIDsOfNames takes non-const strings.
DISPID Id(IDispatch *d, const char *name) {
    std::u16string n = U(name);
    LPOLESTR p = n.data();
    DISPID id = DISPID_UNKNOWN;
    d->GetIDsOfNames(IID_NULL, &p, 1, LOCALE_EN_US, &id);
    return id;
}

// Calls a member by name; args in the script's order, named ones after.
void Call(IDispatch *d, const char *name, WORD flags, std::vector<Arg> args, Result &r,
          std::vector<DISPID> named = {}) {
    const DISPID id = Id(d, name);
    // reversed for DISPPARAMS; named arguments go first
    std::vector<VARIANT> rev;
    // The last named.size() entries of args are the named ones. With args {1, 100} and named {2},
    // one argument is positional and rgvarg becomes {100, 1}. There must be no more names than
    // arguments, or this unsigned subtraction wraps.
    const size_t positional = args.size() - named.size();
    // Entry k of the named ids describes rgvarg[k], so the named values keep the same order as
    // their ids.
    for (size_t k = 0; k < named.size(); ++k) rev.push_back(args[positional + k].v);
    // Counts down with the decrement inside the test, so an unsigned k stops correctly even with
    // no positional arguments. Values 1, 2, 3 are stored as 3, 2, 1, which is why an argErr of 0
    // means the last argument.
    for (size_t k = positional; k-- > 0;) rev.push_back(args[k].v);
    DISPPARAMS dp = {rev.data(), named.data(), static_cast<UINT>(rev.size()), static_cast<UINT>(named.size())};
    r.hr = d->Invoke(id, IID_NULL, LOCALE_EN_US, flags, &dp, &r.v, &r.ei, &r.argErr);
    // BYREF arguments changed in place: copy the new values back for the checks
    for (size_t k = 0; k < named.size(); ++k) args[positional + k].v = rev[k];
    // rev holds bitwise copies of these same values, so only args is cleared and each text or
    // array is freed once. By-reference entries point at the test's own variables and are left
    // alone.
    for (auto &a : args)
        if (!(a.v.vt & VT_BYREF)) VariantClear(&a.v);
}

// A property put passes its new value as a named argument with the id DISPID_PROPERTYPUT; without
// that name it would be an ordinary positional argument. The value is cleared here, so a caller
// that kept another copy of the Arg must not use its text again.
void Put(IDispatch *d, const char *name, Arg value, Result &r) {
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp = {&value.v, &put, 1, 1};
    r.hr = d->Invoke(Id(d, name), IID_NULL, LOCALE_EN_US, DISPATCH_PROPERTYPUT, &dp, nullptr, &r.ei, &r.argErr);
    VariantClear(&value.v);
}

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the generated name over the X characters, so it needs a writable array
        // and not a string literal.
        char t[] = "/tmp/yxcomXXXXXX";
        path = mkdtemp(t);
    }
    // Removes the folder with everything written below it. The quotes keep the shell from
    // splitting the path.
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// Gives a test its own registry folder, a freshly registered module and one live object, reached
// by ProgID lookup, so tests cannot see each other's registrations.
class ComServer : public testing::Test {
protected:
    void SetUp() override {
        // Has to come before DllRegisterServer, since this variable decides which folder the
        // registry file is written to.
        setenv("YX_REGISTRY_DIR", dir.path.c_str(), 1);
        // Requires S_OK and not just success: S_FALSE would mean that the thread was already
        // initialised, so an earlier test had left a CoInitialize without its CoUninitialize.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // RTLD_NOW makes an unresolved symbol fail here, with a message from dlerror, and not in
        // the middle of a test. RTLD_LOCAL keeps the module's symbols out of the global scope, so
        // its entry points are fetched through dlsym.
        module = dlopen(YX_COMTEST_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"));
        ASSERT_EQ(reg(), S_OK);
        CLSID clsid;
        ASSERT_EQ(CLSIDFromProgID(u"YxCom.Test", &clsid), S_OK);
        EXPECT_TRUE(clsid == CLSID_YxComTest);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&obj)),
                  S_OK);
    }
    // GoogleTest calls this even after a failed assertion in SetUp, hence the null checks. The
    // order matters: the object's code lives in the module, so its last Release must run before
    // dlclose.
    void TearDown() override {
        if (obj) obj->Release();
        CoFreeUnusedLibraries();
        // Demands that no object is left, so a test that forgets to release an interface pointer
        // fails here even if its own checks passed.
        EXPECT_EQ(YxComLiveObjects(), 0);
        if (module) dlclose(module);
        CoUninitialize();
        unsetenv("YX_REGISTRY_DIR");
    }
    // Being a member, the folder is created before SetUp and removed only after TearDown, when the
    // module is closed and the variable is unset.
    TempDir dir;
    void *module = nullptr;
    IDispatch *obj = nullptr;
};

// Puts values mostly in another type than the property's own, often as text, then reads them back
// as text, so both the conversion on the way in and the stored value are checked.
TEST_F(ComServer, EveryTypeByNameWithCoercion) {
    struct Prop {
        const char *name;
        Arg in;
        const char *back;
    };
    // Some expected texts show the conversion rules. 2.5 becomes 2, because a tie rounds to the
    // even number. 12.34567 becomes 12.3457, because currency keeps four decimals. "True" comes
    // back as -1, the value of VARIANT_TRUE. 0x80000005 held in a signed 32-bit number is 5 -
    // 2147483648 = -2147483643. The two largest texts lie beyond the signed 32-bit and signed
    // 64-bit ranges.
    Prop props[] = {
        {"ShortValue", Arg("-123"), "-123"},      {"LongValue", Arg(2.5), "2"},
        {"FloatValue", Arg("1.25"), "1.25"},       {"DoubleValue", Arg("1e-3"), "0.001"},
        {"CurrencyValue", Arg("12.34567"), "12.3457"}, {"DateValue", Arg("1/2/2000 6:00:00 PM"), "1/2/2000 6:00:00 PM"},
        {"Text", Arg("héllo"), "héllo"},          {"ErrorValue", Arg(), ""},
        {"Flag", Arg("True"), "-1"},               {"Any", Arg("kept as text"), "kept as text"},
        {"DecimalValue", Arg("-1.5"), "-1.5"},     {"CharValue", Arg(-5), "-5"},
        {"ByteValue", Arg("200"), "200"},          {"UShortValue", Arg(65535), "65535"},
        {"ULongValue", Arg("4000000000"), "4000000000"}, {"HyperValue", Arg("-9000000000"), "-9000000000"},
        {"UHyperValue", Arg("18000000000000000000"), "18000000000000000000"}, {"IntValue", Arg(-7), "-7"},
        {"UIntValue", Arg(7), "7"},                {"Color", Arg(static_cast<LONG>(0x80000005)), "-2147483643"},
        {"Shape", Arg(5), "5"},                    {"value", Arg(99), "99"},
    };
    for (Prop &p : props) {
        SCOPED_TRACE(p.name);
        if (std::string(p.name) == "ErrorValue") continue; // an SCODE has no text form
        Result put, get;
        Put(obj, p.name, p.in, put);
        ASSERT_EQ(put.hr, S_OK);
        // Put received a bitwise copy and freed its text, so the pointer still stored in p.in is
        // stale. Marking it empty keeps it from being used again.
        p.in.v.vt = VT_EMPTY;
        Call(obj, p.name, DISPATCH_PROPERTYGET, {}, get);
        ASSERT_EQ(get.hr, S_OK);
        EXPECT_EQ(get.Text(), p.back);
    }
    Result r;
    // 40000 is above 32767, the largest SHORT, so the conversion fails before the member can run.
    // That is reported as a plain HRESULT, with the index of the only argument, 0.
    Put(obj, "ShortValue", Arg(40000), r);
    EXPECT_EQ(r.hr, DISP_E_OVERFLOW);
    EXPECT_EQ(r.argErr, 0u);
    // 3 converts without trouble and is refused as a value for the property, whereas 5 was
    // accepted above. The call therefore answers DISP_E_EXCEPTION and the actual reason is in the
    // EXCEPINFO.
    Put(obj, "Shape", Arg(3), r);
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.ei.scode, CTL_E_INVALIDPROPERTYVALUE);
    EXPECT_EQ(A(r.ei.bstrDescription), "Invalid property value");
}

TEST_F(ComServer, OptionalDefaultNamedAndCountErrors) {
    // Each row is the argument list as text, the expected HRESULT, and the result, or null where
    // there is none. The sums show how omitted arguments count: c defaults to 10 and b adds
    // nothing, so "1" gives 1 + 10 = 11 and "1", "2" gives 1 + 2 + 10 = 13, while three arguments
    // give 1 + 2 + 3 = 6.
    struct C {
        std::vector<const char *> args;
        HRESULT hr;
        const char *out;
    } cases[] = {
        {{"1"}, S_OK, "11"},          {{"1", "2"}, S_OK, "13"}, {{"1", "2", "3"}, S_OK, "6"},
        {{}, DISP_E_BADPARAMCOUNT, nullptr}, {{"1", "2", "3", "4"}, DISP_E_BADPARAMCOUNT, nullptr},
        {{"x"}, DISP_E_TYPEMISMATCH, nullptr},
    };
    for (auto &c : cases) {
        std::vector<Arg> args;
        // Allocates a new BSTR for each argument; Call frees them, so the vector is not to be used
        // after it has been moved.
        for (const char *a : c.args) args.emplace_back(a);
        Result r;
        Call(obj, "add", DISPATCH_METHOD, std::move(args), r);
        ASSERT_EQ(r.hr, c.hr);
        if (c.out) EXPECT_EQ(r.Text(), c.out);
    }
    // a missing marker in the middle, then named c
    Result r;
    // The marker stands for b and c is not given, so this must equal the call with one argument: 1
    // + 10 = 11.
    Call(obj, "Add", DISPATCH_METHOD, {Arg(1), Arg::Missing()}, r);
    EXPECT_EQ(r.Text(), "11");
    Result named;
    // The id of a named argument is its zero-based position, so 2 sends the 100 to c and leaves b
    // out: 1 + 100 = 101.
    Call(obj, "Add", DISPATCH_METHOD, {Arg(1), Arg(100)}, named, {2});
    EXPECT_EQ(named.Text(), "101");
    Result badName;
    // Add has parameters 0 to 2, so the name id 7 matches none of them and the call is refused,
    // not run with the value dropped.
    Call(obj, "Add", DISPATCH_METHOD, {Arg(1), Arg(100)}, badName, {7});
    EXPECT_EQ(badName.hr, DISP_E_PARAMNOTFOUND);
    // a type mismatch names the argument's position in rgvarg
    Result mm;
    // The bad text is the last argument and so sits first in the reversed array, giving index 0.
    // Had the first argument been wrong, the index would be 2.
    Call(obj, "Add", DISPATCH_METHOD, {Arg(1), Arg(2), Arg("zz")}, mm);
    EXPECT_EQ(mm.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(mm.argErr, 0u);
    // parameter names are ids too
    std::u16string n0 = u"Add", n1 = u"C";
    LPOLESTR names[2] = {n0.data(), n1.data()};
    DISPID ids[2];
    // The first name is the member and the following ones are its parameters. "C" resolves to 2,
    // the same id that the named call above passes by hand.
    ASSERT_EQ(obj->GetIDsOfNames(IID_NULL, names, 2, LOCALE_EN_US, ids), S_OK);
    EXPECT_EQ(ids[0], 30);
    EXPECT_EQ(ids[1], 2);

    Result cat;
    // Only "a" is passed, so the "-end" has to be filled in for the omitted argument.
    Call(obj, "Concat", DISPATCH_METHOD, {Arg("a")}, cat);
    EXPECT_EQ(cat.Text(), "a-end");
    Result shape;
    // Script engines often send both flags when the syntax does not tell a method call from a
    // property read; a method must accept the pair.
    Call(obj, "NextShape", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, shape);
    EXPECT_EQ(shape.Text(), "6");
}

TEST_F(ComServer, ByrefArgumentsAreWrittenBack) {
    SHORT s = 12;
    BSTR b = SysAllocString(u"abc");
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4, v.lVal = 21;
    Result r;
    // The three variables are changed in place: 12 is negated, "abc" reversed and 21 doubled. The
    // VARIANT changes its type as well as its value, from VT_I4 to VT_R8.
    Call(obj, "Swap", DISPATCH_METHOD, {Arg::Ref(VT_I2, &s), Arg::Ref(VT_BSTR, &b), Arg::Ref(VT_VARIANT, &v)}, r);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(s, -12);
    EXPECT_EQ(A(b), "cba");
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, 42.0);
    // BYREF of another type: coerced in, the result coerced back
    LONG wide = 7;
    double d = 1.5;
    Result r2;
    // Now the LONG stands where a SHORT stood before, and a double where a VARIANT did. The values
    // are converted for the member and the results converted back into the caller's own types: 7
    // gives -7 and 1.5 gives 3.0.
    Call(obj, "Swap", DISPATCH_METHOD, {Arg::Ref(VT_I4, &wide), Arg::Ref(VT_BSTR, &b), Arg::Ref(VT_R8, &d)}, r2);
    ASSERT_EQ(r2.hr, S_OK);
    EXPECT_EQ(wide, -7);
    EXPECT_EQ(d, 3.0);
    // Call leaves by-reference storage alone, so the text the member last wrote into b is freed
    // here.
    SysFreeString(b);
    VariantClear(&v);
}

TEST_F(ComServer, IndexedPropertiesAndErrors) {
    Result put;
    {
        DISPID named = DISPID_PROPERTYPUT;
        // Built by hand because Put carries only one value. Cell(1, 2) = 77 is laid out as the new
        // value first, then the indexes in reverse: 77, 2, "1". Only the value is named, so three
        // arguments go with one named id.
        VARIANT a[3];
        for (auto &x : a) VariantInit(&x);
        a[0].vt = VT_I4, a[0].lVal = 77; // value
        a[1].vt = VT_I2, a[1].iVal = 2;  // col
        a[2].vt = VT_BSTR, a[2].bstrVal = SysAllocString(u"1"); // row, as text
        DISPPARAMS dp = {a, &named, 3, 1};
        put.hr = obj->Invoke(Id(obj, "Cell"), IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, &put.ei, &put.argErr);
        // Of the three, only the text owns memory.
        VariantClear(&a[2]);
    }
    ASSERT_EQ(put.hr, S_OK);
    Result get;
    // Reads with two LONGs the cell that was written with a SHORT and a text index, so 77 comes
    // back only if both kinds of index were converted to the same numbers.
    Call(obj, "Cell", DISPATCH_PROPERTYGET, {Arg(1), Arg(2)}, get);
    EXPECT_EQ(get.Text(), "77");
    Result bad;
    // Row 9 converts fine but is out of range, so the error arrives through the EXCEPINFO with the
    // server's ProgID as its source.
    Call(obj, "Cell", DISPATCH_PROPERTYGET, {Arg(9), Arg(2)}, bad);
    EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(bad.ei.scode, CTL_E_INVALIDPROPERTYARRAYINDEX);
    EXPECT_EQ(A(bad.ei.bstrSource), "YxCom.Test");
    EXPECT_EQ(A(bad.ei.bstrDescription), "Invalid property array index");

    Result fail;
    // The number goes through YX_CTL_E to become the scode, and the text given takes the place of
    // a standard description.
    Call(obj, "Fail", DISPATCH_METHOD, {Arg(1234), Arg("custom text")}, fail);
    EXPECT_EQ(fail.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(fail.ei.scode, YX_CTL_E(1234));
    EXPECT_EQ(A(fail.ei.bstrDescription), "custom text");

    // wrong invoke kinds
    Result ro;
    Put(obj, "ReadOnlyValue", Arg(1), ro);
    EXPECT_EQ(ro.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(ro.ei.scode, CTL_E_SETNOTSUPPORTED);
    EXPECT_EQ(A(ro.ei.bstrDescription), "Property is read-only");
    // The source is not the "YxCom.Test" of the failed index above. ReadOnlyAndWriteOnlyRefusals
    // checks the same kind of refusal and finds the type library's name there.
    EXPECT_EQ(A(ro.ei.bstrSource), "YxComTest");
    Result asMethod;
    // Text is a property, so the method flag alone does not reach it; a property read needs
    // DISPATCH_PROPERTYGET.
    Call(obj, "Text", DISPATCH_METHOD, {}, asMethod);
    EXPECT_EQ(asMethod.hr, DISP_E_MEMBERNOTFOUND);
    Result noPutArg;
    // Call is given no named ids, so "x" arrives as a positional argument. Without the
    // DISPID_PROPERTYPUT name the new value counts as not supplied.
    Call(obj, "Text", DISPATCH_PROPERTYPUT, {Arg("x")}, noPutArg);
    EXPECT_EQ(noPutArg.hr, DISP_E_PARAMNOTOPTIONAL);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // The result, EXCEPINFO and argument index pointers are all null here, so the refusal also has
    // to work when the caller wants no details.
    EXPECT_EQ(obj->Invoke(12345, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // The second parameter of Invoke is reserved and must be IID_NULL; another IID is refused even
    // though the DISPID is a real one.
    EXPECT_EQ(obj->Invoke(1, IID_IUnknown, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(Id(obj, "NoSuchMember"), DISPID_UNKNOWN);
    // the alias and the name reach one DISPID, without regard to case
    EXPECT_EQ(Id(obj, "AnnAutoEnable"), 26);
    EXPECT_EQ(Id(obj, "annundoenable"), 26);
}

// A member that throws answers the script as a failure of its own: running
// out of memory as E_OUTOFMEMORY, anything else as E_UNEXPECTED; nothing
// crosses to the caller.
TEST(ComDispatch, ExceptionsOfMembersAnswerAsFailures) {
    // The members are lambdas without captures, which convert to the plain function pointers the
    // table stores. Throwing an int matters: a handler for std::exception would not stop it.
    static const YxComMember members[] = {
        {u"Big", nullptr, 1, INVOKE_FUNC, 0, VT_EMPTY, nullptr, 0, nullptr, nullptr,
         [](void *, VARIANT *, VARIANT *) -> HRESULT { throw std::bad_alloc(); }, 0},
        {u"Odd", nullptr, 2, INVOKE_FUNC, 0, VT_EMPTY, nullptr, 0, nullptr, nullptr,
         [](void *, VARIANT *, VARIANT *) -> HRESULT { throw 7; }, 0},
    };
    static const YxComTypeLibData lib = {&IID_NULL, u"ThrowLib", nullptr, 1, 0, 0, nullptr};
    // Points at the member table and at the library record, so both are static and defined first.
    // The 2 in front of members is the number of rows and has to follow the table when rows are
    // added.
    static const YxComTypeData type = {TKIND_DISPATCH, &IID_NULL, u"IThrow", nullptr, 0, 2, members,
                                       0, nullptr, 0, nullptr, &lib, 0};
    // In both cases Invoke itself answers DISP_E_EXCEPTION, and only the scode tells the two
    // failures apart. The instance pointer is null because these members ignore it.
    for (const auto &c : {std::pair<DISPID, HRESULT>{1, E_OUTOFMEMORY}, {2, E_UNEXPECTED}}) {
        DISPPARAMS dp{nullptr, nullptr, 0, 0};
        EXCEPINFO ei{};
        EXPECT_EQ(YxComDispInvoke(&type, nullptr, c.first, DISPATCH_METHOD, &dp, nullptr, &ei, nullptr),
                  DISP_E_EXCEPTION);
        EXPECT_EQ(ei.scode, c.second);
        // The strings of an EXCEPINFO belong to the caller once Invoke has returned, so they are
        // freed on each round.
        SysFreeString(ei.bstrSource);
        SysFreeString(ei.bstrDescription);
        SysFreeString(ei.bstrHelpFile);
    }
}

// The dispatcher's refusals of a property without a put or a get, for a
// table with one of each (no server of ours has a write-only member yet).
TEST(ComDispatch, ReadOnlyAndWriteOnlyRefusals) {
    // Static because lambdas without captures can reach it only that way. Secret writes it and
    // Shown reads it.
    static LONG stored = 0;
    static const YxComParam rhs[] = {{u"rhs", VT_I4, PARAMFLAG_FIN, nullptr, nullptr, nullptr}};
    // Secret has a put and no get, Shown a get and no put, and Run is a method, so the cases can
    // ask for the kind of access that is absent.
    static const YxComMember members[] = {
        {u"Secret", nullptr, 1, INVOKE_PROPERTYPUT, 0, VT_EMPTY, nullptr, 1, rhs, nullptr,
         [](void *, VARIANT *a, VARIANT *) -> HRESULT { stored = a[0].lVal; return S_OK; }, 0},
        {u"Shown", nullptr, 2, INVOKE_PROPERTYGET, YXCOM_MF_VAR | YXCOM_MF_READONLY, VT_I4, nullptr, 0, nullptr,
         nullptr, [](void *, VARIANT *, VARIANT *r) -> HRESULT { r->lVal = stored; return S_OK; }, 0},
        {u"Run", nullptr, 3, INVOKE_FUNC, 0, VT_EMPTY, nullptr, 0, nullptr, nullptr,
         [](void *, VARIANT *, VARIANT *) -> HRESULT { return S_OK; }, 0},
    };
    static const YxComTypeLibData lib = {&IID_NULL, u"RefusalLib", nullptr, 1, 0, 0, nullptr};
    static const YxComTypeData type = {TKIND_DISPATCH, &IID_NULL, u"IRefusal", nullptr, 0, 3, members,
                                       0, nullptr, 0, nullptr, &lib, 0};
    // An scode of 0 with a null text means that the EXCEPINFO must stay as it was zeroed: either
    // the call succeeded, or it was refused by the HRESULT alone.
    const struct {
        DISPID id;
        WORD flags;
        HRESULT hr, scode;
        const char *text;
    } cases[] = {
        {1, DISPATCH_PROPERTYPUT, S_OK, 0, nullptr},
        {1, DISPATCH_PROPERTYGET, DISP_E_EXCEPTION, CTL_E_GETNOTSUPPORTED, "Property is write-only"},
        {1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, DISP_E_EXCEPTION, CTL_E_GETNOTSUPPORTED, "Property is write-only"},
        {2, DISPATCH_PROPERTYGET, S_OK, 0, nullptr},
        {2, DISPATCH_PROPERTYPUT, DISP_E_EXCEPTION, CTL_E_SETNOTSUPPORTED, "Property is read-only"},
        {2, DISPATCH_PROPERTYPUTREF, DISP_E_EXCEPTION, CTL_E_SETNOTSUPPORTED, "Property is read-only"},
        // a method is no property: a put of it is a wrong invoke kind
        {3, DISPATCH_PROPERTYPUT, DISP_E_MEMBERNOTFOUND, 0, nullptr},
        {3, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND, 0, nullptr},
    };
    for (const auto &c : cases) {
        VARIANT arg, res;
        VariantInit(&arg);
        VariantInit(&res);
        arg.vt = VT_I4;
        arg.lVal = 5;
        DISPID named = DISPID_PROPERTYPUT;
        // A put of either kind carries one argument named DISPID_PROPERTYPUT and the other kinds
        // carry none. So a refused call has a correct argument list, and the refusal can only come
        // from the kind of access.
        const bool put = (c.flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        DISPPARAMS dp = {put ? &arg : nullptr, put ? &named : nullptr, put ? 1u : 0u, put ? 1u : 0u};
        EXCEPINFO ei{};
        EXPECT_EQ(YxComDispInvoke(&type, nullptr, c.id, c.flags, &dp, &res, &ei, nullptr), c.hr) << c.id << " " << c.flags;
        EXPECT_EQ(ei.scode, c.scode);
        if (c.text) {
            EXPECT_EQ(A(ei.bstrDescription), c.text);
            EXPECT_EQ(A(ei.bstrSource), "RefusalLib");
        }
        SysFreeString(ei.bstrSource);
        SysFreeString(ei.bstrDescription);
        SysFreeString(ei.bstrHelpFile);
        VariantClear(&res);
    }
    // Starts at 0, so 5 shows that the permitted put really reached the member.
    EXPECT_EQ(stored, 5);
}

// An [out] argument is written without freeing what it held: given a
// by-reference value of another type, the coerced copy the member gets must
// not be lost under its write, and what it wrote goes back as the caller's
// type. Leak detection in the sanitized build sees each lost copy.
TEST(ComDispatch, OutArgumentsOfAnotherTypeLoseNoCopy) {
    // Shared by both members: Fetch declares the first three entries and FetchAll all four, so the
    // interface pointer is a parameter of FetchAll alone.
    static const YxComParam params[] = {
        {u"s", VT_BSTR | VT_BYREF, PARAMFLAG_FOUT, nullptr, nullptr, nullptr},
        {u"v", VT_VARIANT | VT_BYREF, PARAMFLAG_FOUT, nullptr, nullptr, nullptr},
        {u"n", VT_I4 | VT_BYREF, PARAMFLAG_FOUT, nullptr, nullptr, nullptr},
        {u"u", VT_UNKNOWN | VT_BYREF, PARAMFLAG_FOUT, nullptr, nullptr, nullptr},
    };
    // as an [out] member writes: nothing freed first
    static const YxComTrampoline fetch = [](void *, VARIANT *a, VARIANT *) -> HRESULT {
        *a[0].pbstrVal = SysAllocString(u"42");
        // VariantInit overwrites without freeing. Anything the VARIANT still owned at this point
        // would be lost, so the dispatcher must hand over an empty one.
        VariantInit(a[1].pvarVal);
        a[1].pvarVal->vt = VT_BSTR;
        a[1].pvarVal->bstrVal = SysAllocString(u"43");
        *a[2].plVal = 44;
        return S_OK;
    };
    static const YxComMember members[] = {
        {u"Fetch", nullptr, 1, INVOKE_FUNC, 0, VT_EMPTY, nullptr, 3, params, nullptr, fetch, 0},
        // the same with an unknown last, which no number or text becomes: the
        // copies made before it are freed
        {u"FetchAll", nullptr, 2, INVOKE_FUNC, 0, VT_EMPTY, nullptr, 4, params, nullptr, fetch, 0},
    };
    static const YxComTypeLibData lib = {&IID_NULL, u"OutLib", nullptr, 1, 0, 0, nullptr};
    static const YxComTypeData type = {TKIND_DISPATCH, &IID_NULL, u"IOut", nullptr, 0, 2, members,
                                       0, nullptr, 0, nullptr, &lib, 0};
    // Backing storage for one argument, with a field for each type the cases use. The fields start
    // with real values, so converting them on the way in can produce copies that own memory, such
    // as a text made from a number.
    struct Store {
        LONG l = 1;
        DOUBLE d = 2;
        VARIANT_BOOL b = VARIANT_TRUE;
        BSTR s = nullptr;
        VARIANT v{};
        DATE t = 3;
        SHORT i = 4;
    };
    // the caller's type for every parameter; what each reads back (NaN: only no leak asked)
    const struct {
        VARTYPE vt;
        double back[3];
    } cases[] = {
        {VT_I4, {42, 43, 44}}, {VT_R8, {42, 43, 44}},      {VT_I2, {42, 43, 44}},
        {VT_DATE, {NAN, NAN, 44}}, {VT_BOOL, {NAN, NAN, NAN}}, {VT_BSTR, {42, 43, 44}},
        {VT_VARIANT, {42, 43, 44}},
    };
    // Runs the caller types against both members: id 1 with three arguments should succeed, and id
    // 2 with four should fail on the last.
    for (DISPID id : {1, 2})
        for (const auto &c : cases) {
            const unsigned n = id == 1 ? 3 : 4;
            Store st[4];
            VARIANT args[4];
            // k counts in declaration order while args is reversed. With four arguments, k = 0
            // fills args[3] and the interface pointer, k = 3, fills args[0].
            for (unsigned k = 0; k < n; ++k) {
                Store &m = st[k];
                VariantInit(&m.v);
                // Used when the caller passes VT_VARIANT by reference: the VARIANT it points at
                // then holds a number, not nothing.
                m.v.vt = VT_I4;
                m.v.lVal = 9;
                // a text given straight to the [out] text is the caller's to have emptied
                m.s = k == 0 ? nullptr : SysAllocString(u"5");
                VARIANT &a = args[n - 1 - k]; // reversed
                a.vt = static_cast<VARTYPE>(c.vt | VT_BYREF);
                // The pointer must match the type set just above. The default branch serves VT_I2,
                // the one type in the table without a case of its own.
                switch (c.vt) {
                case VT_I4: a.plVal = &m.l; break;
                case VT_R8: a.pdblVal = &m.d; break;
                case VT_BOOL: a.pboolVal = &m.b; break;
                case VT_BSTR: a.pbstrVal = &m.s; break;
                case VT_VARIANT: a.pvarVal = &m.v; break;
                case VT_DATE: a.pdate = &m.t; break;
                default: a.piVal = &m.i; break;
                }
            }
            DISPPARAMS dp = {args, nullptr, n, 0};
            // Preset to an impossible index, so the expected 0 proves that it was written.
            UINT bad = 99;
            const HRESULT hr = YxComDispInvoke(&type, nullptr, id, DISPATCH_METHOD, &dp, nullptr, nullptr, &bad);
            if (id == 2) {
                EXPECT_EQ(hr, DISP_E_TYPEMISMATCH) << c.vt;
                EXPECT_EQ(bad, 0u) << c.vt; // the unknown, declared last, is rgvarg[0]
            } else {
                EXPECT_EQ(hr, S_OK) << c.vt;
                for (unsigned k = 0; hr == S_OK && k < 3; ++k) {
                    // NaN is unequal even to itself, so it has to be skipped before the comparison
                    // below, which it could never pass.
                    if (std::isnan(c.back[k])) continue;
                    VARIANT got;
                    VariantInit(&got);
                    VARIANT ref = args[n - 1 - k];
                    // Follows the reference and makes an independent copy, which is then converted
                    // to double in place. So a text "42", a SHORT 42 and a double 42 are compared
                    // in one way, and the caller's own value stays as it is.
                    ASSERT_EQ(VariantCopyInd(&got, &ref), S_OK);
                    ASSERT_EQ(VariantChangeType(&got, &got, 0, VT_R8), S_OK) << c.vt << " " << k;
                    EXPECT_EQ(got.dblVal, c.back[k]) << c.vt << " " << k;
                }
            }
            // Frees the stored text and VARIANT whichever type the case used. For VT_BSTR and
            // VT_VARIANT callers this is also where the values written back are released.
            for (unsigned k = 0; k < n; ++k) {
                SysFreeString(st[k].s);
                VariantClear(&st[k].v);
            }
        }
}

// A pointer argument reaches no further than what the script gave: a holder
// of one value, or the data of an array of the pointer's type given in its
// place; a member can ask for that bound and a vtable caller is not bounded.
TEST(ComDispatch, PointerArgumentsAreBounded) {
    // Records what the member saw, for checks after the call: whether the bound was known, how
    // many bytes it allowed, and a copy of those bytes.
    struct Seen {
        bool reached;
        size_t bytes;
        std::vector<uint8_t> head;
    };
    static Seen seen;
    static const YxComParam params[] = {{u"p", VT_UI1 | VT_BYREF, PARAMFLAG_FIN, nullptr, nullptr, nullptr}};
    static const YxComMember members[] = {
        {u"Take", nullptr, 5, INVOKE_FUNC, 0, VT_EMPTY, nullptr, 1, params, nullptr,
         [](void *me, VARIANT *a, VARIANT *) -> HRESULT {
             // Cleared at the start of the member, so the record describes this call alone.
             seen = {};
             // Asks by instance, DISPID and pointer how far the argument reaches. The lookup
             // applies to the call in progress, which is why it is made from inside the member.
             seen.reached = YxComInvokedBytes(me, 5, a[0].pbVal, &seen.bytes);
             // Copies exactly as many bytes as the bound allows. A copy is needed because a
             // converted value lives in a holder made for the call.
             if (seen.reached) seen.head.assign(a[0].pbVal, a[0].pbVal + seen.bytes);
             // a pointer nobody passed reaches nothing
             size_t other = 9;
             // Passes the address of a local variable as the pointer being asked about. A call is
             // running, so the answer is TRUE, but the reach is 0, which replaces the preset 9.
             EXPECT_TRUE(YxComInvokedBytes(me, 5, &other, &other));
             EXPECT_EQ(other, 0u);
             return S_OK;
         },
         0},
    };
    static const YxComTypeLibData lib = {&IID_NULL, u"PtrLib", nullptr, 1, 0, 0, nullptr};
    static const YxComTypeData type = {TKIND_DISPATCH, &IID_NULL, u"IPtr", nullptr, 0, 1, members,
                                       0, nullptr, 0, nullptr, &lib, 0};
    // Only its address is used, as the identity of the instance.
    int me = 0;
    BYTE one = 0x5A;
    SAFEARRAY *vec = SafeArrayCreateVector(VT_UI1, 0, 3);
    ASSERT_NE(vec, nullptr);
    std::memcpy(vec->pvData, "abc", 3);
    // Each bound is an element count followed by a lower bound: 2 elements from 0 and 3 from 1.
    // That makes 2 * 3 = 6 bytes, and the lower bounds do not affect the size.
    SAFEARRAYBOUND b2[2] = {{2, 0}, {3, 1}};
    SAFEARRAY *grid = SafeArrayCreate(VT_UI1, 2, b2);
    ASSERT_NE(grid, nullptr);
    std::memset(grid->pvData, 7, 6);
    SAFEARRAY *longs = SafeArrayCreateVector(VT_I4, 0, 4);
    ASSERT_NE(longs, nullptr);
    SAFEARRAY *empty = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_NE(empty, nullptr);
    // The VARIANTs borrow the arrays and are never cleared, because the arrays are destroyed once
    // at the end of the test. vec appears in two rows and is used again below, so clearing a row
    // would free it too early.
    const struct {
        const char *what;
        VARIANT arg;
        HRESULT hr;
        size_t bytes;
    } cases[] = {
        {"a number, coerced into a holder", [] { VARIANT v; VariantInit(&v); v.vt = VT_I4; v.lVal = 0x41; return v; }(), S_OK, 1},
        {"a byte by reference", [&] { VARIANT v; VariantInit(&v); v.vt = VT_UI1 | VT_BYREF; v.pbVal = &one; return v; }(), S_OK, 1},
        {"an array of bytes", [&] { VARIANT v; VariantInit(&v); v.vt = VT_ARRAY | VT_UI1; v.parray = vec; return v; }(), S_OK, 3},
        {"an array by reference", [&] { VARIANT v; VariantInit(&v); v.vt = VT_ARRAY | VT_UI1 | VT_BYREF; v.pparray = &vec; return v; }(), S_OK, 3},
        {"two dimensions", [&] { VARIANT v; VariantInit(&v); v.vt = VT_ARRAY | VT_UI1; v.parray = grid; return v; }(), S_OK, 6},
        {"an empty array", [&] { VARIANT v; VariantInit(&v); v.vt = VT_ARRAY | VT_UI1; v.parray = empty; return v; }(), S_OK, 0},
        {"an array of another type", [&] { VARIANT v; VariantInit(&v); v.vt = VT_ARRAY | VT_I4; v.parray = longs; return v; }(), DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto &c : cases) {
        // The table is const while DISPPARAMS takes a pointer to non-const, so a copy is passed.
        VARIANT arg = c.arg;
        DISPPARAMS dp = {&arg, nullptr, 1, 0};
        seen = {};
        EXPECT_EQ(YxComDispInvoke(&type, &me, 5, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), c.hr) << c.what;
        // After a type mismatch there is no member call to inspect.
        if (c.hr != S_OK) continue;
        EXPECT_TRUE(seen.reached) << c.what;
        EXPECT_EQ(seen.bytes, c.bytes) << c.what;
    }
    // the array's data itself, and the array stays unlocked after the call
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_ARRAY | VT_UI1;
    arg.parray = vec;
    DISPPARAMS dp = {&arg, nullptr, 1, 0};
    ASSERT_EQ(YxComDispInvoke(&type, &me, 5, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::string(seen.head.begin(), seen.head.end()), "abc");
    EXPECT_EQ(vec->cLocks, 0u);
    // a locked array can still be read: a lock counts
    ASSERT_EQ(SafeArrayLock(vec), S_OK);
    EXPECT_EQ(YxComDispInvoke(&type, &me, 5, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), S_OK);
    // The count is still 1, the test's own lock: the dispatcher undoes only what it locked itself.
    EXPECT_EQ(vec->cLocks, 1u);
    // Must come before the destruction below, as SafeArrayDestroy refuses a locked array.
    SafeArrayUnlock(vec);
    // no script call running: the caller's own pointer is its own to bound
    size_t bytes = 1;
    // The same instance and DISPID as before, but outside a call. FALSE means "no bound known",
    // which differs from the TRUE with 0 bytes that a stray pointer gets during a call.
    EXPECT_FALSE(YxComInvokedBytes(&me, 5, &one, &bytes));
    for (SAFEARRAY *sa : {vec, grid, longs, empty}) SafeArrayDestroy(sa);
}

TEST_F(ComServer, ArraysCrossAsSafeArrays) {
    Result r;
    Call(obj, "MakeArray", DISPATCH_METHOD, {Arg(3)}, r);
    ASSERT_EQ(r.hr, S_OK);
    ASSERT_EQ(r.v.vt, VT_ARRAY | VT_VARIANT);
    LONG lo, hi;
    SafeArrayGetLBound(r.v.parray, 1, &lo);
    SafeArrayGetUBound(r.v.parray, 1, &hi);
    // The array counts from 1, not 0, so three elements end at 3 and index 2 below is the middle
    // one.
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    VARIANT e;
    LONG i = 2;
    // Hands out a copy of the element with its own text, so e is cleared separately from the
    // array, which the Result owns.
    ASSERT_EQ(SafeArrayGetElement(r.v.parray, &i, &e), S_OK);
    EXPECT_EQ(A(e.bstrVal), "odd");
    VariantClear(&e);

    SAFEARRAY *sa = SafeArrayCreateVector(VT_I4, 0, 4);
    // &k serves as both the index and the value, which fills the array with 0, 1, 2, 3; their sum
    // is the 6 expected below.
    for (LONG k = 0; k < 4; ++k) SafeArrayPutElement(sa, &k, &k);
    Arg arr;
    arr.v.vt = VT_ARRAY | VT_I4;
    // Ownership passes to the argument: Call clears it and thereby destroys the array, so there is
    // no SafeArrayDestroy here.
    arr.v.parray = sa;
    Result sum;
    Call(obj, "SumArray", DISPATCH_METHOD, {std::move(arr)}, sum);
    EXPECT_EQ(sum.Text(), "6");
    Result wrong;
    Call(obj, "SumArray", DISPATCH_METHOD, {Arg(5)}, wrong);
    EXPECT_EQ(wrong.hr, DISP_E_TYPEMISMATCH);
}

// An event sink that records calls and may unadvise itself.
class Sink final : public IDispatch {
public:
    // Answers the event interface's own IID besides IDispatch. Advise asks for it, as the refused
    // Plain sink below shows.
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_IYxComTestEvents) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Never deletes, since sinks live on the test's stack. The count exists only so that a test
    // can see whether every reference was given back.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    // Logs the event as its id and its arguments in declared order, so event 2 with 0 and
    // "changed" becomes "2:0,changed". The loop runs downwards because rgvarg is reversed.
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD, DISPPARAMS *dp, VARIANT *, EXCEPINFO *, UINT *) override {
        std::string s = std::to_string(id) + ":";
        for (UINT k = dp->cArgs; k-- > 0;) {
            VARIANT t;
            VariantInit(&t);
            VariantChangeType(&t, &dp->rgvarg[k], 0, VT_BSTR);
            s += A(t.bstrVal) + (k ? "," : "");
            VariantClear(&t);
        }
        log.push_back(s);
        // Event 3 has two arguments, so rgvarg[1] is the first, the key code passed by reference.
        // The line is logged before the change: the log shows 66 while the source gets 166 back.
        if (id == 3 && (dp->rgvarg[1].vt == (VT_I2 | VT_BYREF))) *dp->rgvarg[1].piVal += 100;
        // Leaving from inside the event checks that the source can lose a sink while it is still
        // calling its sinks. The trigger is then reset so that it fires only once.
        if (unadviseOn == id && cp) {
            cp->Unadvise(cookie);
            unadviseOn = -1000;
        }
        return S_OK;
    }
    ULONG refs = 1;
    std::vector<std::string> log;
    // A value that no event in these tests has as its id, meaning "never leave".
    DISPID unadviseOn = -1000;
    // Borrowed without a reference, so the test has to keep the connection point alive while
    // events may fire.
    IConnectionPoint *cp = nullptr;
    DWORD cookie = 0;
};

TEST_F(ComServer, EventsReachSinksInOrder) {
    IConnectionPointContainer *cpc = nullptr;
    ASSERT_EQ(obj->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)), S_OK);
    IConnectionPoint *cp = nullptr;
    ASSERT_EQ(cpc->FindConnectionPoint(DIID_IYxComTestEvents, &cp), S_OK);
    Sink a, b;
    DWORD ca = 0, cb = 0;
    ASSERT_EQ(cp->Advise(&a, &ca), S_OK);
    ASSERT_EQ(cp->Advise(&b, &cb), S_OK);
    EXPECT_NE(ca, cb);
    // Armed only now because the cookie is known only after Advise.
    b.cp = cp, b.cookie = cb, b.unadviseOn = 2; // leaves during its second event
    Result r;
    Call(obj, "FireEvents", DISPATCH_METHOD, {Arg(2)}, r);
    ASSERT_EQ(r.hr, S_OK);
    // Two rounds of four events. The first sink gets all eight, although the second one drops out
    // during event 2 of the first round.
    const std::vector<std::string> all = {"1:", "2:0,changed", "3:65,1", "4:0,0", "1:", "2:1,changed", "3:66,1", "4:10,0.5"};
    EXPECT_EQ(a.log, all);
    EXPECT_EQ(b.log, (std::vector<std::string>{"1:", "2:0,changed"}));
    // the byref KeyCode came back changed by the sink
    auto lastKey = reinterpret_cast<LONG (*)(IUnknown *)>(dlsym(module, "YxComTestLastKey"));
    // The second round sends 66 and the first sink adds 100. The other sink had already left, so
    // the 100 is added only once.
    EXPECT_EQ(lastKey(obj), 166);
    // This cookie was already used up inside the event, so a second Unadvise finds nothing to
    // remove.
    EXPECT_EQ(cp->Unadvise(cb), CONNECT_E_NOCONNECTION);
    IEnumConnections *en = nullptr;
    ASSERT_EQ(cp->EnumConnections(&en), S_OK);
    CONNECTDATA cd[2];
    ULONG got = 0;
    // Asks for two connections when one is left, so the answer is S_FALSE with a count of 1, not
    // an error.
    EXPECT_EQ(en->Next(2, cd, &got), S_FALSE);
    ASSERT_EQ(got, 1u);
    EXPECT_EQ(cd[0].dwCookie, ca);
    // The enumerator hands out a reference with the entry; without this Release the reference
    // count below would not be back at 1.
    cd[0].pUnk->Release();
    en->Release();
    EXPECT_EQ(cp->Unadvise(ca), S_OK);
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(b.refs, 1u);
    // a sink that does not answer the outgoing interface is refused
    struct Plain : IUnknown {
        // Sets the out pointer to null before returning the error, through the comma operator. The
        // struct lives on the stack, so its AddRef and Release return fixed numbers.
        HRESULT QueryInterface(const IID &, void **p) override { return *p = nullptr, E_NOINTERFACE; }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
    } plain;
    // Preset to a non-zero value, so that the failed Advise is seen to clear the cookie.
    DWORD c = 9;
    EXPECT_EQ(cp->Advise(&plain, &c), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(c, 0u);
    cp->Release();
    cpc->Release();
}

TEST_F(ComServer, PropertyNotificationsCanRefuseEdits) {
    struct Notify : IPropertyNotifySink {
        HRESULT QueryInterface(const IID &iid, void **p) override {
            // Hands out the sink without counting, because it is a local object whose lifetime the
            // test controls.
            if (iid == IID_IUnknown || iid == IID_IPropertyNotifySink) return *p = this, S_OK;
            return *p = nullptr, E_NOINTERFACE;
        }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        HRESULT OnChanged(DISPID id) override { return changed.push_back(id), S_OK; }
        // S_FALSE is how a sink forbids a pending change; the property must then keep its value
        // and the put must fail.
        HRESULT OnRequestEdit(DISPID) override { return allow ? S_OK : S_FALSE; }
        std::vector<DISPID> changed;
        bool allow = true;
    } n;
    IConnectionPointContainer *cpc = nullptr;
    obj->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc));
    IConnectionPoint *cp = nullptr;
    ASSERT_EQ(cpc->FindConnectionPoint(IID_IPropertyNotifySink, &cp), S_OK);
    DWORD cookie;
    ASSERT_EQ(cp->Advise(&n, &cookie), S_OK);
    Result r1, r2, r3;
    Put(obj, "LongValue", Arg(3), r1);
    Put(obj, "Text", Arg("a"), r2);
    n.allow = false;
    Put(obj, "Text", Arg("b"), r3);
    EXPECT_EQ(r3.hr, DISP_E_EXCEPTION);
    // LongValue has id 2 and Text has id 7. The refused third put must not be announced, so the
    // list ends there. The extra parentheses keep the comma inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ((n.changed), (std::vector<DISPID>{2, 7}));
    // Needed before the test ends: the object lives on until TearDown, after this local sink is
    // gone.
    cp->Unadvise(cookie);
    cp->Release();
    cpc->Release();
}

TEST_F(ComServer, TypeInformation) {
    UINT n = 0;
    ASSERT_EQ(obj->GetTypeInfoCount(&n), S_OK);
    EXPECT_EQ(n, 1u);
    ITypeInfo *ti = nullptr;
    ASSERT_EQ(obj->GetTypeInfo(0, 0, &ti), S_OK);
    TYPEATTR *ta = nullptr;
    ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
    EXPECT_TRUE(ta->guid == DIID_IYxComTest);
    EXPECT_EQ(ta->typekind, TKIND_DISPATCH);
    EXPECT_EQ(ta->cVars, 27);
    // Copied out because the TYPEATTR belongs to the type information and is given back before the
    // loop uses the count.
    const WORD funcs = ta->cFuncs;
    EXPECT_EQ(ta->wMajorVerNum, 1);
    EXPECT_EQ(ta->wMinorVerNum, 2);
    EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FHIDDEN);
    ti->ReleaseTypeAttr(ta);
    bool sawAdd = false;
    // Finds members by their id, not their position, so reordering the functions does not break
    // the test. sawAdd then makes sure that the checks inside really ran.
    for (UINT i = 0; i < funcs; ++i) {
        FUNCDESC *fd = nullptr;
        ASSERT_EQ(ti->GetFuncDesc(i, &fd), S_OK);
        if (fd->memid == 30) {
            sawAdd = true;
            EXPECT_EQ(fd->cParams, 3);
            EXPECT_EQ(fd->cParamsOpt, 1);
            EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_I4);
            EXPECT_EQ(fd->lprgelemdescParam[1].tdesc.vt, VT_VARIANT);
            // a default makes it optional too, as widl and MIDL mark it
            EXPECT_EQ(fd->lprgelemdescParam[2].paramdesc.wParamFlags,
                      PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT);
            ASSERT_NE(fd->lprgelemdescParam[2].paramdesc.pparamdescex, nullptr);
            EXPECT_EQ(fd->lprgelemdescParam[2].paramdesc.pparamdescex->varDefaultValue.lVal, 10);
        }
        // Type descriptions keep what a call flattens: a by-reference parameter is a VT_PTR here,
        // not a type with VT_BYREF, and the next check sees a named type as VT_USERDEFINED.
        if (fd->memid == 31) EXPECT_EQ(fd->lprgelemdescParam[0].tdesc.vt, VT_PTR);
        if (fd->memid == 41) EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_USERDEFINED);
        ti->ReleaseFuncDesc(fd);
    }
    EXPECT_TRUE(sawAdd);
    BSTR names[4] = {};
    UINT got = 0;
    // Returns the member's name first and its parameters after it. There is room for four, but
    // Cell yields three: itself and its two indexes. The strings are the caller's to free.
    ASSERT_EQ(ti->GetNames(32, names, 4, &got), S_OK);
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(A(names[0]), "Cell");
    EXPECT_EQ(A(names[2]), "col");
    for (UINT i = 0; i < got; ++i) SysFreeString(names[i]);
    // binding names: methods, each kind of an indexed property, dispinterface properties
    ITypeComp *tc = nullptr;
    ASSERT_EQ(ti->GetTypeComp(&tc), S_OK);
    // flags limits the kind of access asked for, with 0 accepting whatever kind the name has.
    // invkind is compared only for functions and id only when something was found.
    struct Bound {
        const char16_t *name;
        WORD flags;
        HRESULT hr;
        DESCKIND kind;
        MEMBERID id;
        INVOKEKIND invkind;
    };
    // The two Cell rows share id 32 and differ only in the flags, which select the put or the get.
    // A name that exists with the wrong kind is TYPE_E_TYPEMISMATCH, but an unknown name is S_OK
    // with DESCKIND_NONE, so the HRESULT alone does not say whether anything was found.
    const Bound binds[] = {
        {u"add", 0, S_OK, DESCKIND_FUNCDESC, 30, INVOKE_FUNC},
        {u"Cell", INVOKE_PROPERTYPUT, S_OK, DESCKIND_FUNCDESC, 32, INVOKE_PROPERTYPUT},
        {u"cell", INVOKE_PROPERTYGET, S_OK, DESCKIND_FUNCDESC, 32, INVOKE_PROPERTYGET},
        {u"VALUE", 0, S_OK, DESCKIND_VARDESC, 0, INVOKE_FUNC},
        {u"Add", INVOKE_PROPERTYGET, TYPE_E_TYPEMISMATCH, DESCKIND_NONE, 0, INVOKE_FUNC},
        {u"NoSuchMember", 0, S_OK, DESCKIND_NONE, 0, INVOKE_FUNC},
    };
    for (const Bound &b : binds) {
        SCOPED_TRACE(static_cast<int>(&b - binds));
        ITypeInfo *bt = nullptr;
        // Starts at a value that is never expected, so the comparison also proves that Bind wrote
        // a kind.
        DESCKIND kind = DESCKIND_MAX;
        BINDPTR ptr;
        EXPECT_EQ(tc->Bind(const_cast<LPOLESTR>(b.name), 0, b.flags, &bt, &kind, &ptr), b.hr);
        EXPECT_EQ(kind, b.kind);
        if (kind == DESCKIND_FUNCDESC) {
            EXPECT_EQ(ptr.lpfuncdesc->memid, b.id);
            EXPECT_EQ(ptr.lpfuncdesc->invkind, b.invkind);
            // The descriptor goes back to the type information that Bind returned with it, and
            // only afterwards is that object released.
            bt->ReleaseFuncDesc(ptr.lpfuncdesc);
        } else if (kind == DESCKIND_VARDESC) {
            EXPECT_EQ(ptr.lpvardesc->memid, b.id);
            bt->ReleaseVarDesc(ptr.lpvardesc);
        } else {
            EXPECT_EQ(bt, nullptr);
        }
        if (bt) bt->Release();
    }
    tc->Release();
    ITypeLib *tl = nullptr;
    UINT index = 99;
    ASSERT_EQ(ti->GetContainingTypeLib(&tl, &index), S_OK);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(tl->GetTypeInfoCount(), 8u); // with the test control's three
    tl->Release();
    ti->Release();

    IProvideClassInfo2 *pci = nullptr;
    ASSERT_EQ(obj->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void **>(&pci)), S_OK);
    GUID src;
    ASSERT_EQ(pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &src), S_OK);
    EXPECT_TRUE(src == DIID_IYxComTestEvents);
    ITypeInfo *ci = nullptr;
    ASSERT_EQ(pci->GetClassInfo(&ci), S_OK);
    INT flags = 0;
    // Entry 2 of the class's interfaces is the event interface that fires by default, hence both
    // flags.
    EXPECT_EQ(ci->GetImplTypeFlags(2, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    ci->Release();
    pci->Release();

    // the registered library, by LIBID and version
    ITypeLib *reg = nullptr;
    // Version 1.0 is asked for while the library is 1.2: a higher minor version satisfies the
    // request.
    ASSERT_EQ(LoadRegTypeLib(LIBID_YxComTest, 1, 0, 0, &reg), S_OK);
    ITypeInfo *enumInfo = nullptr;
    ASSERT_EQ(reg->GetTypeInfo(0, &enumInfo), S_OK);
    VARDESC *vd = nullptr;
    ASSERT_EQ(enumInfo->GetVarDesc(3, &vd), S_OK);
    EXPECT_EQ(vd->lpvarValue->lVal, 6);
    enumInfo->ReleaseVarDesc(vd);
    enumInfo->Release();
    reg->Release();
    // Minor version 3 is above the registered 2, so nothing fits. In the next line major version 2
    // fails because the major number has to match exactly.
    EXPECT_EQ(LoadRegTypeLib(LIBID_YxComTest, 1, 3, 0, &reg), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(LoadRegTypeLib(LIBID_YxComTest, 2, 0, 0, &reg), TYPE_E_LIBNOTREGISTERED);
}

TEST_F(ComServer, DualInterfaceThroughVtableAndDispatch) {
    IYxComTestDual *dual = nullptr;
    ASSERT_EQ(obj->QueryInterface(IID_IYxComTestDual, reinterpret_cast<void **>(&dual)), S_OK);
    ASSERT_EQ(dual->put_Counter(5), S_OK);
    double v = 2, r = 0;
    // Called through the vtable, with v used for input and output: 2 * 3 = 6 is written back and r
    // becomes 7.
    ASSERT_EQ(dual->Scale(3, &v, &r), S_OK);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(r, 7);
    Result get;
    // Reads through Invoke the value that the vtable call stored, so both routes must work on the
    // same object state.
    Call(dual, "Counter", DISPATCH_PROPERTYGET, {}, get);
    EXPECT_EQ(get.Text(), "5");
    dual->Release();
}

// An outer object that aggregates the test object.
class Outer final : public YxComObjectRoot, public IPropertyNotifySink {
public:
    static constexpr bool kAggregatable = false;
    explicit Outer(IUnknown *outer) : YxComObjectRoot(outer) {}
    // The outer object holds the one reference to the inner object, and giving it up here ends the
    // inner object's life.
    ~Outer() override {
        if (inner) inner->Release();
    }
    YX_COM_IUNKNOWN
    HRESULT OnChanged(DISPID) override { return S_OK; }
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }
    // Must be the IUnknown returned when the inner object was created with this outer. Interfaces
    // obtained from it count their references on the outer object, so keeping one of those would
    // make the outer hold itself alive.
    IUnknown *inner = nullptr;

protected:
    // Answers its own interface first and offers other requests to the inner object. The reference
    // taken there lands on the outer object, so dropping it again is harmless while the caller
    // holds its own.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IPropertyNotifySink) return static_cast<IPropertyNotifySink *>(this);
        void *p = nullptr;
        if (inner && SUCCEEDED(inner->QueryInterface(iid, &p))) {
            // QueryItf's caller adds the reference
            static_cast<IUnknown *>(p)->Release();
            return p;
        }
        return nullptr;
    }
};

TEST_F(ComServer, AggregationDelegatesToTheOuterObject) {
    IUnknown *outerUnk = nullptr;
    ASSERT_EQ(YxComCreate<Outer>(nullptr, IID_IUnknown, reinterpret_cast<void **>(&outerUnk)), S_OK);
    IPropertyNotifySink *sinkItf = nullptr;
    ASSERT_EQ(outerUnk->QueryInterface(IID_IPropertyNotifySink, reinterpret_cast<void **>(&sinkItf)), S_OK);
    // IPropertyNotifySink is a direct base of Outer, so this cast is exact. No reference is added;
    // sinkItf and outerUnk keep the object alive.
    Outer *o = static_cast<Outer *>(sinkItf);
    // asked for anything but IUnknown with an outer object: refused
    IDispatch *d = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_YxComTest, outerUnk, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void **>(&d)),
              CLASS_E_NOAGGREGATION);
    // Stores the inner object straight into the outer one. From here on QueryItf can pass requests
    // on to it.
    ASSERT_EQ(CoCreateInstance(CLSID_YxComTest, outerUnk, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void **>(&o->inner)),
              S_OK);
    ASSERT_EQ(outerUnk->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&d)), S_OK);
    // the inner object's interfaces answer for the outer identity
    IUnknown *id1 = nullptr, *id2 = nullptr;
    d->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&id1));
    sinkItf->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&id2));
    EXPECT_EQ(id1, id2);
    EXPECT_EQ(id1, outerUnk);
    IPropertyNotifySink *again = nullptr;
    // Goes from an interface of the inner object to one that only the outer object implements.
    EXPECT_EQ(d->QueryInterface(IID_IPropertyNotifySink, reinterpret_cast<void **>(&again)), S_OK);
    Result r;
    Put(d, "LongValue", Arg(8), r);
    EXPECT_EQ(r.hr, S_OK);
    again->Release();
    id1->Release();
    id2->Release();
    d->Release();
    sinkItf->Release();
    // A result of 0 shows that no reference is left over, in particular none that the inner object
    // holds on its outer.
    EXPECT_EQ(outerUnk->Release(), 0u);
}

TEST_F(ComServer, TokensNeverOutliveTheirObjects) {
    const LONG t = YxComTokenFor(obj);
    ASSERT_GT(t, 0);
    // Asking again for the same object gives the same token, unlike YxComPointerToken, which makes
    // a new one each time.
    EXPECT_EQ(YxComTokenFor(obj), t);
    IUnknown *back = YxComTokenLookup(t);
    ASSERT_NE(back, nullptr);
    IUnknown *id = nullptr;
    obj->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&id));
    // The lookup returns the object's identity pointer, the one QueryInterface gives for IUnknown,
    // and adds a reference that is released below.
    EXPECT_EQ(back, id);
    id->Release();
    back->Release();
    EXPECT_EQ(YxComTokenLookup(t + 1), nullptr);
    EXPECT_EQ(YxComTokenLookup(0), nullptr);
    EXPECT_EQ(YxComTokenLookup(-5), nullptr);
    obj->Release();
    // The fixture's only reference has just been released; clearing the pointer keeps TearDown
    // from releasing it a second time.
    obj = nullptr;
    EXPECT_EQ(YxComTokenLookup(t), nullptr);
}

TEST(PointerTokens, OnlyALiveTokenOfItsKindNamesItsRecord) {
    constexpr DWORD kRows = 0x59525730, kCell = 0x59424D30;
    int a = 1, b = 2;
    // ta and ta2 name the same record under the same kind, which allows revoking one and checking
    // that the other still works.
    const LONG ta = YxComPointerToken(kRows, &a), tb = YxComPointerToken(kCell, &b), ta2 = YxComPointerToken(kRows, &a);
    ASSERT_GT(ta, 0);
    ASSERT_GT(tb, 0);
    EXPECT_NE(ta, ta2); // each maker's own token
    EXPECT_EQ(YxComPointerLookup(kRows, ta), &a);
    EXPECT_EQ(YxComPointerLookup(kCell, tb), &b);
    struct Case {
        DWORD kind;
        LONG token;
    };
    // another kind, kind 0, never made, zero, negative, the limits
    for (const Case &c : {Case{kCell, ta}, Case{kRows, tb}, Case{0, ta}, Case{kRows, tb + ta2 + 1}, Case{kRows, 0},
                          Case{kRows, -ta}, Case{kRows, 0x7FFFFFFF}, Case{kRows, static_cast<LONG>(0x80000000u)}})
        EXPECT_EQ(YxComPointerLookup(c.kind, c.token), nullptr) << c.kind << " " << c.token;
    // A null record or kind 0 gets no token. The 0 returned cannot be mistaken for a live one, as
    // the lookups above find nothing under it.
    EXPECT_EQ(YxComPointerToken(kRows, nullptr), 0);
    EXPECT_EQ(YxComPointerToken(0, &a), 0);
    YxComPointerRevoke(ta);
    EXPECT_EQ(YxComPointerLookup(kRows, ta), nullptr);
    EXPECT_EQ(YxComPointerLookup(kRows, ta2), &a); // the other token of the record stays
    YxComPointerRevoke(ta);                       // twice, and a token never made: nothing
    YxComPointerRevoke(-1);
    YxComPointerRevoke(ta2);
    YxComPointerRevoke(tb);
    EXPECT_EQ(YxComPointerLookup(kCell, tb), nullptr);
    // a revoked token is not handed out again
    const LONG next = YxComPointerToken(kRows, &b);
    EXPECT_TRUE(next != ta && next != ta2 && next != tb);
    YxComPointerRevoke(next);
}

TEST_F(ComServer, RegistrationFileAndUnregistration) {
    const std::string file = dir.path + "/registry.reg";
    const std::string once = ReadFile(file);
    // rfind with start position 0 can match only at the beginning, so this tests that the file
    // starts with the header.
    EXPECT_EQ(once.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(once.find("[HKEY_CLASSES_ROOT\\YxCom.Test\\CurVer]\n@=\"YxCom.Test.1\""), std::string::npos);
    EXPECT_NE(once.find("\"ThreadingModel\"=\"Apartment\""), std::string::npos);
    EXPECT_NE(once.find("yxcomtest.so\""), std::string::npos);
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer"));
    auto unreg = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllUnregisterServer"));
    ASSERT_EQ(reg(), S_OK);
    EXPECT_EQ(ReadFile(file), once); // registering twice writes the same keys

    LPOLESTR progid = nullptr;
    // Returns the ProgID with its version, although the object was created through the one
    // without. The string comes from the COM allocator, hence CoTaskMemFree.
    ASSERT_EQ(ProgIDFromCLSID(CLSID_YxComTest, &progid), S_OK);
    EXPECT_EQ(std::u16string(progid), u"YxCom.Test.1");
    CoTaskMemFree(progid);

    ASSERT_EQ(unreg(), S_OK);
    const std::string after = ReadFile(file);
    EXPECT_EQ(after.find("YxCom.Test"), std::string::npos);
    EXPECT_NE(after.find("[HKEY_CLASSES_ROOT\\CLSID]"), std::string::npos); // NoRemove
    CLSID c;
    EXPECT_EQ(CLSIDFromProgID(u"YxCom.Test", &c), CO_E_CLASSSTRING);
    IDispatch *d = nullptr;
    // The module is still loaded and the fixture's object still alive, but activation goes by the
    // registry, so the class can no longer be created.
    EXPECT_EQ(CoCreateInstance(CLSID_YxComTest, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void **>(&d)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(ComServer, DamagedRegistryIsAnErrorNotAnOverwrite) {
    const std::string file = dir.path + "/registry.reg";
    // One kind of damage in each text: a string without its closing quote, an unknown root key, a
    // value before any key, hex bytes of a single digit, and a file without the header.
    for (const char *bad : {"REGEDIT4\n[HKEY_CLASSES_ROOT\\X]\n\"A\"=\"unterminated\n",
                            "REGEDIT4\n[HKEY_NOWHERE\\X]\n", "REGEDIT4\n\"A\"=dword:1\n",
                            "REGEDIT4\n[HKEY_CLASSES_ROOT\\X]\n\"A\"=hex:0,1\n", "not a registry\n"}) {
        { std::ofstream(file, std::ios::binary) << bad; }
        CLSID c;
        EXPECT_EQ(CLSIDFromProgID(u"YxCom.Test", &c), REGDB_E_READREGDB) << bad;
        HKEY k;
        // Writing must fail as well. Creating the key in a registry that could not be read would
        // replace the user's file with one holding only the new key.
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Soft", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_BADDB);
        EXPECT_EQ(ReadFile(file), bad);
    }
}

TEST(ComRegistry, KeysValuesAndScripts) {
    TempDir dir;
    setenv("YX_REGISTRY_DIR", dir.path.c_str(), 1);
    HKEY k = nullptr;
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Yx\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    const DWORD n = 0x1234;
    ASSERT_EQ(RegSetValueExA(k, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&n), 4), ERROR_SUCCESS);
    // The 16 bytes are the 15 characters of the text plus its terminator. The text contains a
    // quote and a backslash followed by a quote, which the file format has to escape and restore.
    ASSERT_EQ(RegSetValueExA(k, "Name", 0, REG_SZ, reinterpret_cast<const BYTE *>("a \"quoted\\\" one"), 16),
              ERROR_SUCCESS);
    const BYTE bin[3] = {0, 0xFF, 7};
    ASSERT_EQ(RegSetValueExA(k, "Bin", 0, REG_BINARY, bin, 3), ERROR_SUCCESS);
    // read back through a fresh parse of the file
    const std::string text = ReadFile(dir.path + "/registry.reg");
    EXPECT_NE(text.find("\"Count\"=dword:00001234"), std::string::npos);
    EXPECT_NE(text.find("\"Bin\"=hex:00,ff,07"), std::string::npos);
    { std::ofstream(dir.path + "/registry.reg", std::ios::binary) << text << "\n"; } // changes size: reread
    char buf[64];
    DWORD size = 4, type = 0;
    // 4 bytes are too few, so nothing usable is returned but size is set to the 16 that are
    // needed. The second query then succeeds, with the name in another case.
    EXPECT_EQ(RegQueryValueExA(k, "Name", nullptr, &type, reinterpret_cast<BYTE *>(buf), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 16u);
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(k, "name", nullptr, &type, reinterpret_cast<BYTE *>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(buf), "a \"quoted\\\" one");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Yx"), ERROR_ACCESS_DENIED); // has a subkey
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    // A closed handle must be recognised as such, not followed.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);

    // scripts: ForceRemove rewrites, NoRemove stays, values, tokens, syntax errors write nothing
    const char script[] = "HKLM { NoRemove Software { ForceRemove Yx = s 'v%%1' { val N = d '0x10' "
                          "Sub = s '%WHO%' } } }";
    // The list ends at the pair of null pointers. The value contains a comma and single quotes,
    // which must go in as plain text and not end the script's quoted string. In the script itself,
    // %% stands for one percent sign, so 'v%%1' is stored as v%1.
    const YxComRegToken tokens[] = {{u"WHO", u"me, 'quoted'"}, {nullptr, nullptr}};
    ASSERT_EQ(YxComRunRegistryScript(script, tokens, TRUE), S_OK);
    const std::string after = ReadFile(dir.path + "/registry.reg");
    EXPECT_NE(after.find("[HKEY_LOCAL_MACHINE\\Software\\Yx]\n@=\"v%1\"\n\"N\"=dword:00000010"), std::string::npos);
    EXPECT_NE(after.find("[HKEY_LOCAL_MACHINE\\Software\\Yx\\Sub]\n@=\"me, 'quoted'\""), std::string::npos);
    // The closing braces are missing, though the assignment before them is complete. The
    // comparison with the earlier file text below shows that it was not written.
    EXPECT_EQ(YxComRunRegistryScript("HKLM { Broken = s 'x' { ", nullptr, TRUE), E_INVALIDARG);
    EXPECT_EQ(YxComRunRegistryScript("HKLM { A = s '%NOPE%' }", nullptr, TRUE), E_INVALIDARG);
    EXPECT_EQ(ReadFile(dir.path + "/registry.reg"), after);
    // The same script with FALSE undoes the registration: Yx disappears with its subkey, while
    // Software stays because it is marked NoRemove.
    ASSERT_EQ(YxComRunRegistryScript(script, tokens, FALSE), S_OK);
    const std::string gone = ReadFile(dir.path + "/registry.reg");
    EXPECT_EQ(gone.find("HKEY_LOCAL_MACHINE\\Software\\Yx]"), std::string::npos);
    EXPECT_NE(gone.find("[HKEY_LOCAL_MACHINE\\Software]"), std::string::npos);

    // categories through the system's manager object
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ICatRegister *cr = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                               reinterpret_cast<void **>(&cr)),
              S_OK);
    CATEGORYINFO ci = {{0x11111111, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, 0x409, {}};
    // 13 characters and the terminator, two bytes each, make 28.
    std::memcpy(ci.szDescription, u"Test category", 28);
    EXPECT_EQ(cr->RegisterCategories(1, &ci), S_OK);
    const CLSID cls = {0x22222222, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(cr->RegisterClassImplCategories(cls, 1, &ci.catid), S_OK);
    const std::string cats = ReadFile(dir.path + "/registry.reg");
    EXPECT_NE(cats.find("\"409\"=\"Test category\""), std::string::npos);
    // Shows how the numeric fields are padded in the key name: 2 is written as 0002 and the byte 4
    // as 04.
    EXPECT_NE(cats.find("Implemented Categories\\{11111111-0002-0003-0405-060708090A0B}]"), std::string::npos);
    EXPECT_EQ(cr->UnRegisterClassImplCategories(cls, 1, &ci.catid), S_OK);
    EXPECT_EQ(ReadFile(dir.path + "/registry.reg").find("Implemented Categories"), std::string::npos);
    cr->Release();
    CoUninitialize();
    EXPECT_EQ(YxComLiveObjects(), 0);
    unsetenv("YX_REGISTRY_DIR");
    // no folder: nothing is stored
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "X", 0, nullptr, 0, 0, nullptr, &k, nullptr), ERROR_ACCESS_DENIED);
}

TEST(ComActivation, NeedsInitialisationAndAbsolutePaths) {
    TempDir dir;
    setenv("YX_REGISTRY_DIR", dir.path.c_str(), 1);
    IUnknown *u = nullptr;
    // Asked before CoInitialize on purpose, so the answer must be about initialisation and not
    // about the class, which is not registered yet either.
    EXPECT_EQ(CoCreateInstance(CLSID_YxComTest, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void **>(&u)),
              CO_E_NOTINITIALIZED);
    CoInitialize(nullptr);
    // The CLSID has to be that of the test class, or the activation below would end with
    // REGDB_E_CLASSNOTREG before it looked at the path.
    const std::string script = "HKCR { NoRemove CLSID { {C4A1E9D2-5B7F-4E31-9A0C-3D8E6F2B1A47} { InprocServer32 = "
                               "s 'yxcomtest.so' } } }";
    ASSERT_EQ(YxComRunRegistryScript(script.c_str(), nullptr, TRUE), S_OK);
    // The registered name has no folder. It must be refused and not searched for in the library
    // path, where a different module of that name might be loaded.
    EXPECT_EQ(CoCreateInstance(CLSID_YxComTest, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void **>(&u)),
              CO_E_DLLNOTFOUND);
    CoUninitialize();
    unsetenv("YX_REGISTRY_DIR");
}

// What the generator takes and what it refuses: a refusal names what it
// refused; members whose call shape it cannot give ([lcid], [vararg]) are
// refused, not compiled into a dispatch that passes the wrong arguments.
TEST(ComIdl, GeneratorTakesAndRefuses) {
    // methods is pasted into a fixed library, ok is whether the tool must exit with 0, and says is
    // a text that has to appear in its output.
    const struct {
        const char *methods;
        bool ok;
        const char *says; // in the dump or in the message
    } cases[] = {
        {"[id(1)] void F([in] wchar_t x);", false, "wchar_t"},
        {"[id(1)] void F([in, lcid] long l, [out, retval] long *r);", false, "[lcid]"},
        {"[id(1), vararg] void F([in] SAFEARRAY(VARIANT) rest);", false, "[vararg]"},
        // an enum defined in the parameter list, and one named by its tag
        {"[id(1)] void F([in] enum tagShade { Light, Dark = 5 } s);", true, "const Dark = 5"},
        {"[id(1)] void F([in] enum tagShade { Light, Dark = 5 } s);", true, "1 func F : void (I4 s [in])"},
        {"[id(1)] void F([in] enum tagHue h);", true, "1 func F : void (I4 h [in])"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string idl = dir.path + "/t.idl";
        {
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before the tool reads it.
            std::ofstream(idl) << "[uuid(26859234-D838-4605-B649-16ED7E69AC5F), lcid(0)] library L { typedef "
                                  "[uuid(26859234-D838-4605-B649-16ED7E69AC5D)] enum tagHue { Red, Green } Hue; "
                                  "[uuid(26859234-D838-4605-B649-16ED7E69AC5E)] dispinterface D { properties: methods: "
                               << c.methods << " }; };";
        }
        // Standard output is redirected first and standard error then joined to it, so the dump
        // and the error messages land in the same file.
        const std::string cmd = std::string("python3 ") + YX_IDL_TOOL + " " + idl + " --dump > " + dir.path + "/out 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()) == 0, c.ok) << c.methods;
        EXPECT_NE(ReadFile(dir.path + "/out").find(c.says), std::string::npos) << c.methods << "\n"
                                                                               << ReadFile(dir.path + "/out");
    }
}

TEST(IdlImport, RefusesWhatItCannotResolve) {
    struct Case {
        const char *imports, *member, *says;
    };
    // The third and last rows differ only in the pointer star, and the fourth only in the absent
    // import, so each refusal has one cause.
    const Case cases[] = {
        {"import \"missing.idl\";", "[id(1)] void F();", "cannot find imported missing.idl"},
        {"import \"t.idl\";", "[id(1)] void F();", "imports itself"},
        {"import \"o.idl\";", "[id(1)] void F([in] IOther o);", "an interface is passed as a pointer (IOther*)"},
        {"", "[id(1)] void F([in] IOther* o);", "type 'IOther' is outside the subset"},
        {"import \"o.idl\";", "[id(1)] void F([in] IOther* o);", "1 func F : void (DISPATCH(IOther) o [in])"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string idl = dir.path + "/t.idl";
        // Written for every case, even those that do not import it. The fourth row therefore shows
        // that a file lying next to the main one is not picked up by itself.
        std::ofstream(dir.path + "/o.idl") << "[uuid(26859234-D838-4605-B649-16ED7E69AC50)] library O { "
                                              "[uuid(26859234-D838-4605-B649-16ED7E69AC51)] dispinterface IOther { "
                                              "properties: methods: }; };";
        std::ofstream(idl) << c.imports << "[uuid(26859234-D838-4605-B649-16ED7E69AC5F)] library L { "
                           << "[uuid(26859234-D838-4605-B649-16ED7E69AC5E)] dispinterface D { properties: methods: "
                           << c.member << " }; };";
        const std::string cmd = std::string("python3 ") + YX_IDL_TOOL + " " + idl + " --dump > " + dir.path + "/out 2>&1";
        // The exit status is not checked, because the last case succeeds while the others fail;
        // the output text decides.
        std::system(cmd.c_str());
        EXPECT_NE(ReadFile(dir.path + "/out").find(c.says), std::string::npos) << c.imports << c.member << "\n"
                                                                               << ReadFile(dir.path + "/out");
    }
}

} // namespace
