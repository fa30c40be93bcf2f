// The DICOM network control on loopback: its life and handle rules, the
// association members, two controls exchanging an association and
// messages, dcmtk's storescp as the provider of its C-ECHO and C-STOREs,
// dcmtk's echoscu and storescu as the users of its handlers, and raw peers
// that break the protocol.
// the type library before the engine's header, whose constants are macros
#include "yxcomdicomnet.h"

#include "net_peers.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "variants.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace nettest;

namespace {

const OLECHAR *const kProgId = u"YorlDICOMNet.YorlDICOMNetCtrl.121";
const OLECHAR *const kDataSetProgId = u"YorlDICOM.YorlDICOMCtrl.121";
// Turns a status number into the HRESULT a script sees: 20009 is 0x4E29, so kRaised(20009) is
// 0x800A4E29. Members with a pRet report the plain 20009 there, which still fits a SHORT.
constexpr HRESULT kRaised(int n) { return static_cast<HRESULT>(0x800A0000u + static_cast<unsigned>(n)); }
const char *const kVerification = "1.2.840.10008.1.1";
const char *const kSecondaryCapture = "1.2.840.10008.5.1.4.1.1.7";
const char *const kImplicitLE = "1.2.840.10008.1.2";
const char *const kExplicitLE = "1.2.840.10008.1.2.1";
const char *const kPrinter = "1.2.840.10008.5.1.1.16";
const char *const kPrinterInstance = "1.2.840.10008.5.1.1.17";

// Collects standard output alone, so callers that want the error text too append 2>&1 to the
// command. The exit status is dropped and a failed popen gives an empty string; callers that need
// the status use std::system.
std::string Shell(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the command, so files it writes are complete when Shell returns.
    pclose(p);
    return out;
}

// Cuts each UTF-16 unit down to a char, which is enough for the plain texts compared here. The
// length comes from SysStringLen, so a zero inside the text does not end it, and a null BSTR reads
// as empty.
std::string Narrow(BSTR s) { return s ? std::string(s, s + SysStringLen(s)) : std::string(); }

// A BSTR for the span of one call.
struct Text {
    BSTR b;
    // SysAllocStringLen with a null source reserves the characters and the closing zero but leaves
    // the characters unset, so the loop fills each one. The step through unsigned char keeps byte
    // 0xE9 at 0x00E9; a signed char would widen to 0xFFE9.
    explicit Text(const std::string &s) : b(SysAllocStringLen(nullptr, static_cast<UINT>(s.size()))) {
        for (size_t i = 0; i < s.size(); ++i) b[i] = static_cast<OLECHAR>(static_cast<unsigned char>(s[i]));
    }
    ~Text() { SysFreeString(b); }
    // Lends the string without giving it away. A temporary Text in an argument list is freed at
    // the end of that full expression, after the call has returned.
    operator BSTR() const { return b; }
};

// Reads a long from a VT_I4 or a VT_I2 argument. Any other type gives -999999, a value the tests
// do not expect anywhere, so a wrong type shows up as a failed comparison.
LONG L(const VARIANT &v) { return v.vt == VT_I4 ? v.lVal : v.vt == VT_I2 ? v.iVal : -999999; }
// Accepts VT_I2 alone, so a test using it also checks the argument's type. The answer for any
// other type, -99999, lies outside the range of a SHORT and cannot be mistaken for a real value.
int I(const VARIANT &v) { return v.vt == VT_I2 ? v.iVal : -99999; }
std::string T(const VARIANT &v) { return v.vt == VT_BSTR ? Narrow(v.bstrVal) : std::string("<not a text>"); }

// GetErrorInfo takes the error object away from the thread, so the text can be read once per
// failure and a second call gives an empty string. The object and its description belong to the
// caller, hence the Release and the SysFreeString.
std::string ErrorText() {
    IErrorInfo *ei = nullptr;
    if (GetErrorInfo(0, &ei) != S_OK || !ei) return std::string();
    BSTR d = nullptr;
    ei->GetDescription(&d);
    ei->Release();
    std::string s = Narrow(d);
    SysFreeString(d);
    return s;
}

// A byte array VARIANT with the given lower bound.
VARIANT Bytes(const std::vector<uint8_t> &b, LONG lower = 0) {
    VARIANT v;
    VariantInit(&v);
    // The bound holds the element count and then the lower index: four bytes with lower 1 are
    // indexed 1 to 4. Scripts may hand over arrays that do not start at 0, and the tests use this
    // to cover them.
    SAFEARRAYBOUND bound{static_cast<ULONG>(b.size()), lower};
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = SafeArrayCreate(VT_UI1, 1, &bound);
    void *p = nullptr;
    SafeArrayAccessData(v.parray, &p);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!b.empty()) std::memcpy(p, b.data(), b.size());
    SafeArrayUnaccessData(v.parray);
    // The array belongs to the caller from here on, who frees it with VariantClear.
    return v;
}

// Gives an empty vector for anything that is not a byte array, so a wrong type fails the
// comparison instead of crashing the test.
std::vector<uint8_t> FromBytes(const VARIANT &v) {
    std::vector<uint8_t> out;
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return out;
    // The start values describe an empty array, since hi - lo + 1 is 0 for them. With bounds 1 and
    // 4 the same sum gives 4 bytes, whatever the lower bound is.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    void *p = nullptr;
    SafeArrayAccessData(v.parray, &p);
    out.assign(static_cast<uint8_t *>(p), static_cast<uint8_t *>(p) + (hi - lo + 1));
    SafeArrayUnaccessData(v.parray);
    return out;
}

// One network control with the sink that hears its events and a handler
// that answers them as a script would, inside the event.
struct Ctl {
    // One reference, taken over in Attach and given back in Drop.
    IYorlDICOMNet *c = nullptr;
    YxComRecordingSink sink;
    // The test's own reaction to events. It may be exchanged while the control is connected, and
    // Associate and Release wrap it for the time they wait.
    std::function<void(DISPID, const std::vector<VARIANT> &)> on;
    Ctl() = default;
    // Copying is ruled out because the sink's callback holds the address of this object, and
    // because a copy would release c a second time.
    Ctl(const Ctl &) = delete;
    Ctl &operator=(const Ctl &) = delete;
    void Attach(IYorlDICOMNet *control) {
        c = control;
        // on is looked up at the moment of the event, so a new handler takes effect from the next
        // event without reconnecting. The arguments are read from the last event the sink has
        // recorded, which is the one being delivered.
        sink.onEvent = [this](DISPID id) {
            if (on) on(id, sink.Events().back().args);
        };
        EXPECT_EQ(sink.Connect(c, DIID__YorlDICOMNetEvents), S_OK);
    }
    void Drop() {
        // Makes a second Drop harmless. One test drops b halfway through, and TearDown drops both
        // controls again.
        if (!c) return;
        // The sink lets go of the connection point before the control is released, so no event can
        // reach a test that is finishing. Clear then discards the recorded events and their
        // arguments.
        sink.Disconnect();
        sink.Clear();
        c->Release();
        c = nullptr;
    }
    IYorlDICOMNet *operator->() const { return c; }
    // 0 before StartUp and after ShutDown, which Associate uses to tell whether the control has
    // been started.
    LONG Net() const {
        LONG h = 0;
        c->get_hNet(&h);
        return h;
    }
    // The token of the control's own association, made by CreateAssociate and 0 once FreeAssociate
    // has freed it.
    LONG Pdu() const {
        LONG h = 0;
        c->get_hPDU(&h);
        return h;
    }
    int Count(DISPID id) const {
        int n = 0;
        for (const auto &e : sink.Events()) n += e.id == id;
        return n;
    }
    // the events' ids in order, from the first at or after start
    std::vector<DISPID> Ids() const { return sink.Ids(); }
    // Searches from the end, so the newest event of that kind is found. The pointer leads into the
    // sink's own list: it is null when there is no such event and must not be used after the sink
    // was cleared.
    const YxComRecordingSink::Event *Last(DISPID id) const {
        const auto &ev = sink.Events();
        for (auto it = ev.rbegin(); it != ev.rend(); ++it)
            if (it->id == id) return &*it;
        return nullptr;
    }
};

// Starts the control and listens on a free loopback port: the port.
uint16_t StartListening(Ctl &s) {
    SHORT r = 0;
    // StartUp has to come first, because Listen on a control without a network object reports
    // 20061.
    EXPECT_EQ(s->StartUp(&r), S_OK);
    const uint16_t port = FreePort();
    EXPECT_EQ(s->Listen(Text("127.0.0.1"), port, 8, &r), S_OK);
    return port;
}

// The accept a provider builds from a request: every context accepted with
// the first transfer syntax it offers, roles and extended data echoed.
void AcceptAll(Ctl &s, LONG hNet, LONG req) {
    // The asserts in here return from this helper and not from the test that called it, so a
    // failure shows as an association that is not accepted.
    SHORT r = 0;
    // VARIANT_FALSE makes the accept form of an association. It becomes the control's own one,
    // which SendAssociateAccept sends at the end, so everything in between is written to its token
    // ac.
    ASSERT_EQ(s->CreateAssociate(VARIANT_FALSE, &r), S_OK);
    const LONG ac = s.Pdu();
    s->SetImplementClass(ac, VARIANT_TRUE, Text("1.2.826.0.1.3680043.9.7777.118"), &r);
    s->SetImplementVersion(ac, VARIANT_TRUE, Text("YXDICOMNET"), &r);
    BSTR t = nullptr;
    s->GetCalled(req, &t);
    // The titles are copied from the request into the accept unchanged. Each getter hands over a
    // new BSTR, so t is freed and set to null before it is used again.
    s->SetCalled(ac, t, &r);
    SysFreeString(t);
    t = nullptr;
    s->GetCalling(req, &t);
    s->SetCalling(ac, t, &r);
    SysFreeString(t);
    LONG n = 0;
    s->GetPresentationCount(req, &n);
    for (LONG i = 0; i < n; ++i) {
        SHORT id = 0;
        // The loop counts positions, but the members that follow take the context's identifier,
        // which need not match: position 1 usually carries identifier 3.
        s->GetPresentationID(req, i, &id);
        BSTR abs = nullptr, ts = nullptr;
        s->GetPresentationAbstract(req, id, &abs);
        s->GetTransferSyntax(req, id, 0, &ts);
        EXPECT_EQ(s->AddPresentation(ac, id, PDU_ACCEPT_RESULT_SUCCESS, abs, &r), S_OK);
        EXPECT_EQ(s->AddTransferSyntax(ac, id, ts, &r), S_OK);
        SysFreeString(abs);
        SysFreeString(ts);
        VARIANT_BOOL role = VARIANT_FALSE;
        // The role item is optional in a request. It is answered where the peer proposed it and
        // left out of the accept elsewhere.
        s->IsRoleSelect(req, id, &role);
        if (role) {
            SHORT u = 0, p = 0;
            s->GetUserRole(req, id, &u);
            s->GetProviderRole(req, id, &p);
            s->SetRoleSelect(ac, id, VARIANT_TRUE, u, p, &r);
        }
        LONG xl = 0;
        s->GetExtendedDataLength(req, id, &xl);
        // A context without extended data must be skipped, because GetExtendedData reports status
        // 9 for it.
        if (xl > 0) {
            VARIANT x;
            VariantInit(&x);
            EXPECT_EQ(s->GetExtendedData(req, id, &x), S_OK);
            s->SetExtendedData(ac, id, &x, xl, &r);
            VariantClear(&x);
        }
    }
    // hNet is the accepted client's connection, taken from the event, and not the listening handle
    // that Net() returns.
    EXPECT_EQ(s->SendAssociateAccept(hNet, &r), S_OK);
}

// A client association: one context per (abstract, transfer) pair, ids 1, 3, ...
void Propose(Ctl &u, const std::vector<std::pair<std::string, std::string>> &contexts, const char *called = "SCP",
             const char *calling = "CONTROL") {
    SHORT r = 0;
    // Makes the request form as the control's own association. It is sent later by
    // SendAssociateRequest inside Associate, which leaves the test time to add roles or user items
    // through Pdu().
    ASSERT_EQ(u->CreateAssociate(VARIANT_TRUE, &r), S_OK);
    const LONG rq = u.Pdu();
    ASSERT_EQ(u->SetCalled(rq, Text(called), &r), S_OK);
    ASSERT_EQ(u->SetCalling(rq, Text(calling), &r), S_OK);
    // Identifiers are odd, so the n-th pair, counted from 0, gets 1 + 2n: the third context is 5.
    // Tests rely on this when they name a context by number.
    SHORT id = 1;
    for (const auto &c : contexts) {
        ASSERT_EQ(u->AddPresentation(rq, id, 0, Text(c.first), &r), S_OK);
        ASSERT_EQ(u->AddTransferSyntax(rq, id, Text(c.second), &r), S_OK);
        id = static_cast<SHORT>(id + 2);
    }
}

// Connects and asks for the association; true once it was accepted.
bool Associate(Ctl &u, uint16_t port) {
    SHORT r = 0;
    // A control that already has a network object is left as it is, so a test may start it before
    // calling Associate.
    if (u.Net() == 0) EXPECT_EQ(u->StartUp(&r), S_OK);
    auto chained = u.on;
    bool accepted = false, over = false;
    // The wrapper refers to locals of this function, which is why the former handler has to be put
    // back before returning. It passes every event on to that handler, so a test keeps hearing
    // them during the wait.
    u.on = [&, chained](DISPID id, const std::vector<VARIANT> &a) {
        // Event 1 reports how the connect ended, with 0 for success. The request is sent from
        // inside the event, as a script would do it, and any other status ends the wait.
        if (id == 1) {
            if (I(a[1]) == 0)
                u->SendAssociateRequest(L(a[0]), &r);
            else
                over = true;
        }
        // Event 7 is the accept the caller waits for. Events 8, 12 and 3 end the wait without one,
        // so a refusal does not use up the whole time limit.
        if (id == 7) accepted = true;
        if (id == 8 || id == 12 || id == 3) over = true;
        if (chained) chained(id, a);
    };
    // S_OK here says that the connect was started. Its outcome arrives later as event 1, while
    // PumpUntil delivers messages.
    EXPECT_EQ(u->Connect(Text(""), 0, Text("127.0.0.1"), port, &r), S_OK);
    PumpUntil([&] { return accepted || over; }, 8000);
    u.on = chained;
    // Also false when the time limit passed without any deciding event.
    return accepted;
}

// Sends the release request and waits for the response, then closes.
void Release(Ctl &u) {
    SHORT r = 0;
    bool done = false;
    auto chained = u.on;
    u.on = [&, chained](DISPID id, const std::vector<VARIANT> &a) {
        // Event 11 is the expected answer. A close or an abort by the peer counts as the end as
        // well, so a peer that hangs up early does not hold the test until the limit.
        if (id == 11 || id == 3 || id == 12) done = true;
        if (chained) chained(id, a);
    };
    u->SendReleaseRequest(u.Net(), &r);
    PumpUntil([&] { return done; }, 5000);
    // Put back before Close, so that events raised by the close go to the test's handler and not
    // to a wrapper whose locals are about to vanish.
    u.on = chained;
    u->Close(u.Net());
}

// Gives each test two connected but not yet started controls and a directory of its own. As a rule
// a listens as the provider and b connects as the user; files, data sets and child processes' logs
// hang on dir and sets.
class DicomNet : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        // Both servers are needed: the network control comes from the first, and the data-set
        // controls that DataSet creates come from the second.
        ASSERT_EQ(RegisterServer(YX_COMDICOMNET_SO), S_OK);
        ASSERT_EQ(RegisterServer(YX_COMDICOM_SO), S_OK);
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char t[] = "/tmp/yxdicomnetXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        a.Attach(New());
        b.Attach(New());
    }
    void TearDown() override {
        // The network controls go first, then the data sets whose tokens they were given, and last
        // the directory that files were written to.
        a.Drop();
        b.Drop();
        for (IDispatch *d : sets) d->Release();
        sets.clear();
        // Drops an error object left on the thread, so the next test's ErrorText cannot read this
        // test's failure.
        SetErrorInfo(0, nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
        YxComKit::TearDown();
    }
    // The reference returned is the caller's, and Attach takes it over. A failed creation is
    // reported by the expectation and returns null.
    IYorlDICOMNet *New() {
        IYorlDICOMNet *c = nullptr;
        EXPECT_EQ(Create(kProgId, IID_IYorlDICOMNet, reinterpret_cast<void **>(&c)), S_OK);
        return c;
    }
    // A data-set control, called by name as a script would.
    IDispatch *DataSet() {
        // sets keeps the reference and TearDown releases it, so a test uses the pointer freely and
        // its token stays live until the end of the test.
        IDispatch *d = nullptr;
        EXPECT_EQ(Create(kDataSetProgId, &d), S_OK);
        if (d) sets.push_back(d);
        return d;
    }
    static HRESULT Call(IDispatch *d, const OLECHAR *name, std::initializer_list<VARIANT> args, VARIANT *out = nullptr,
                        WORD flags = DISPATCH_METHOD) {
        return YxComCallByName(d, name, flags, args, out);
    }
    // The token is what the network control's send members take as hDS. It names the data set
    // inside this control, so the control must be kept while the token is in use.
    static LONG Token(IDispatch *d) {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(Call(d, u"hDicomDS", {}, &v, DISPATCH_PROPERTYGET), S_OK);
        return v.lVal;
    }
    static HRESULT Load(IDispatch *d, const std::string &file) {
        VARIANT f;
        VariantInit(&f);
        f.vt = VT_BSTR;
        // keep owns the text and f borrows it. For that reason f is not cleared, since
        // VariantClear would free the string a second time.
        Text keep(file);
        f.bstrVal = keep.b;
        VARIANT fl = YxComLongArg(0);
        return Call(d, u"LoadDS", {f, fl});
    }
    static HRESULT Save(IDispatch *d, const std::string &file) {
        Text keep(file);
        VARIANT f;
        VariantInit(&f);
        f.vt = VT_BSTR;
        f.bstrVal = keep.b;
        // The flags add up to 37. The files go to dcmdump for comparison, and a common form with a
        // meta header lets it read all of them.
        VARIANT fl = YxComLongArg(1 | 4 | 32); // meta header, explicit little endian
        return Call(d, u"SaveDS", {f, fl});
    }
    // An image file of img2dcm (a secondary capture of a small gray picture),
    // as the given transfer syntax by dcmtk's converters.
    std::string Image(const std::string &name, const std::string &convert, int seed = 0) {
        // Goes through up to four files: a gray picture, the same as a bitmap, the DICOM file
        // img2dcm makes of it, and the result of the converter. The intermediate files stay in dir
        // until TearDown.
        const std::string pgm = dir + "/" + name + ".pgm", bmp = dir + "/" + name + ".bmp",
                          dcm = dir + "/" + name + ".base.dcm", out = dir + "/" + name + ".dcm";
        std::ofstream f(pgm, std::ios::binary);
        f << "P5 40 30 255\n";
        // Each pixel is a slanted ramp cut to 8 bits, shifted by the seed: at x 2, y 3 with seed 1
        // it is 10 + 21 + 13 = 44. Different seeds therefore give files with different pixels, so
        // a mixed-up transfer shows in the dump.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) f.put(static_cast<char>((x * 5 + y * 7 + seed * 13) & 0xFF));
        // The picture must be written out completely before ppmtobmp opens it, and the stream
        // would otherwise stay open to the end of the function.
        f.close();
        EXPECT_EQ(std::system(("ppmtobmp '" + pgm + "' > '" + bmp + "' 2>/dev/null").c_str()), 0);
        EXPECT_EQ(std::system(("img2dcm -q -i BMP '" + bmp + "' '" + dcm + "'").c_str()), 0);
        // Without a converter the file is renamed, so the returned name has the same form in both
        // cases.
        if (convert.empty())
            std::rename(dcm.c_str(), out.c_str());
        else
            EXPECT_EQ(std::system((convert + " '" + dcm + "' '" + out + "'").c_str()), 0) << convert;
        return out;
    }
    // dcmdump of a file without its meta group and group lengths (the
    // engine writes them on the wire), every value in full
    static std::string Dump(const std::string &file) {
        std::istringstream in(Shell("dcmdump -q +L '" + file + "' 2>&1"));
        std::string line, out;
        // A group length is found at any nesting depth: the test skips the leading blanks, then
        // six characters, so "(0008,0000)" leaves "0000)" to compare. The check for an empty line
        // stands before that comparison, which needs at least one character to start from.
        while (std::getline(in, line))
            if (line.rfind("(0002,", 0) != 0 && line.rfind("#", 0) != 0 && !line.empty() &&
                line.compare(line.find_first_not_of(' ') + 6, 5, "0000)") != 0)
                out += PixelBytes(line) + "\n";
        return out;
    }
    // Native pixel data as its bytes, whether written as OB or as OW words
    // (little endian); other long values as their length and hash.
    static std::string PixelBytes(const std::string &line) {
        const size_t at = line.find_first_not_of(' ');
        // Short lines are compared as they are, which keeps a failure readable. From 200
        // characters on, the value is reduced to a size and a hash.
        if (line.size() < 200) return line;
        const bool ob = line.compare(at, 15, "(7fe0,0010) OB ") == 0, ow = line.compare(at, 15, "(7fe0,0010) OW ") == 0;
        if (!ob && !ow) return line.substr(0, 40) + " " + std::to_string(std::hash<std::string>()(line));
        // The value starts after the 15 characters of tag and type and ends before the " #" that
        // begins dcmdump's remark.
        std::string bytes, v = line.substr(at + 15, line.find(" #") - at - 15);
        std::istringstream in(v);
        std::string item;
        while (std::getline(in, item, '\\')) {
            // The items are hexadecimal and separated by backslashes. An OB item is one byte and
            // an OW item a 16-bit word, whose low byte is taken first: the OW item 0201 and the OB
            // items 01\02 both give the bytes 1, 2.
            const unsigned long n = std::stoul(item, nullptr, 16);
            bytes += static_cast<char>(n & 0xFF);
            if (ow) bytes += static_cast<char>(n >> 8);
        }
        // The byte count stands beside the hash, so a failure tells a truncated picture from an
        // altered one.
        return "(7fe0,0010) pixel bytes " + std::to_string(bytes.size()) + " " +
               std::to_string(std::hash<std::string>()(bytes));
    }
    // The option -Un makes dcmdump print the UID itself in brackets; with names switched on, a
    // known UID would appear as a word without them. Without a meta header, or on any error text
    // lacking brackets, the result is empty.
    static std::string Syntax(const std::string &file) {
        std::istringstream in(Shell("dcmdump -q -Un -s +P 0002,0010 '" + file + "' 2>&1"));
        std::string line;
        std::getline(in, line);
        size_t o = line.find('['), c = line.find(']');
        return o == std::string::npos || c == std::string::npos ? std::string() : line.substr(o + 1, c - o - 1);
    }
    static std::vector<std::string> Files(const std::string &folder) {
        std::vector<std::string> out;
        if (DIR *d = opendir(folder.c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.') out.push_back(folder + "/" + e->d_name);
            closedir(d);
        }
        // readdir gives names in no fixed order, so they are sorted to make results repeatable.
        // The table test depends on this to compare answers in sequence.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Takes the first occurrence of the tag and the text between its brackets. A missing element
    // and an element without a bracketed value both come back empty, so the callers check the
    // result or compare it with a known value.
    static std::string Field(const std::string &file, const char *tag) {
        std::istringstream in(Shell(std::string("dcmdump -q -Un -s +P ") + tag + " '" + file + "' 2>&1"));
        std::string line;
        std::getline(in, line);
        size_t o = line.find('['), c = line.find(']');
        return o == std::string::npos || c == std::string::npos ? std::string() : line.substr(o + 1, c - o - 1);
    }

    Ctl a, b;
    // Holds one reference for each data-set control made by DataSet.
    std::vector<IDispatch *> sets;
    std::string dir;
};

// ---- the frame -------------------------------------------------------------------------

TEST_F(DicomNet, RegistryPersistenceBrowsingAndDesignMode) {
    const std::string reg = RegistryText();
    for (const char *key : {"YorlDICOMNet.YorlDICOMNetCtrl.121", "YorlDICOMNet.YorlDICOMNet",
                            "Yorl DICOM Network Control (12.1)", "132497", "Insertable", "Apartment"})
        EXPECT_NE(reg.find(key), std::string::npos) << key;

    YxComTestHost host;
    VARIANT design;
    VariantInit(&design);
    design.vt = VT_BOOL;
    design.boolVal = VARIANT_FALSE;
    // -709 is the ambient property UserMode, and false means design mode. It is set before Create
    // so that the control finds it when it is first asked to work in the host.
    host.SetAmbient(-709, design);
    ASSERT_EQ(host.Create(kProgId, "dicomnet frame host", 32, 32), S_OK);
    IYorlDICOMNet *c = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IYorlDICOMNet, reinterpret_cast<void **>(&c)), S_OK);
    // The 5 would show through if a getter succeeded without writing. In design mode hPDU must
    // fail and leave its text as error information.
    LONG h = 5;
    EXPECT_EQ(c->get_hPDU(&h), static_cast<HRESULT>(0x8000FEBFu));
    EXPECT_EQ(ErrorText(), "Get not supported in design mode");
    EXPECT_EQ(c->get_hNet(&h), S_OK) << "the only guarded getter is hPDU";
    c->put_EnableMethodErrors(VARIANT_FALSE);
    c->put_NetworkTempPath(Text(dir));
    // Each setter tells the host which property changed, in the order of the calls: 1 for
    // EnableMethodErrors, 67 for NetworkTempPath. The same two names, and no others, must then
    // appear in the property bag.
    EXPECT_EQ(host.Changed(), (std::vector<DISPID>{1, 67}));
    ASSERT_EQ(host.SaveBag(), S_OK);
    std::vector<std::string> names;
    for (auto &kv : host.Bag()) names.push_back(std::string(kv.first.begin(), kv.first.end()));
    EXPECT_EQ(names, (std::vector<std::string>{"EnableMethodErrors", "NetworkTempPath"}));
    ASSERT_EQ(host.SaveStream(), S_OK);

    IPerPropertyBrowsing *pb = nullptr;
    ASSERT_EQ(c->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&pb)), S_OK);
    CALPOLESTR strings{};
    CADWORD cookies{};
    // EnableMethodErrors offers its two values as a list. The strings and both arrays come from
    // the COM allocator and belong to the caller, so every string is freed before the array that
    // holds it.
    ASSERT_EQ(pb->GetPredefinedStrings(1, &strings, &cookies), S_OK);
    ASSERT_EQ(strings.cElems, 2u);
    EXPECT_EQ(std::u16string(strings.pElems[1]), u"True");
    for (ULONG i = 0; i < strings.cElems; ++i) CoTaskMemFree(strings.pElems[i]);
    CoTaskMemFree(strings.pElems);
    CoTaskMemFree(cookies.pElems);
    BSTR text = nullptr;
    // The display string follows the present value, which was set to false above.
    EXPECT_EQ(pb->GetDisplayString(1, &text), S_OK);
    EXPECT_EQ(Narrow(text), "False");
    SysFreeString(text);
    // The path has neither a display string nor a list of choices, and the two calls say so in
    // different ways: S_FALSE here and E_NOTIMPL from GetPredefinedStrings.
    EXPECT_EQ(pb->GetDisplayString(67, &text), S_FALSE);
    EXPECT_EQ(pb->GetPredefinedStrings(67, &strings, &cookies), E_NOTIMPL);
    CLSID page{};
    EXPECT_EQ(pb->MapPropertyToPage(1, &page), E_INVALIDARG);
    EXPECT_EQ(pb->MapPropertyToPage(67, &page), E_INVALIDARG);
    pb->Release();
    ISupportErrorInfo *se = nullptr;
    ASSERT_EQ(c->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void **>(&se)), S_OK);
    // Rich errors are promised for the control's own interface and not for IDispatch, where a
    // failure is handed over in EXCEPINFO instead.
    EXPECT_EQ(se->InterfaceSupportsErrorInfo(IID_IYorlDICOMNet), S_OK);
    EXPECT_EQ(se->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    se->Release();
    // The test's own reference has to go before the host destroys the control, or the object would
    // outlive its site.
    c->Release();
    host.Destroy();

    // reloaded: both properties back through their setters
    ASSERT_EQ(host.Create(kProgId, "dicomnet frame host", 32, 32, nullptr, YxComTestHost::Saved::Stream), S_OK);
    ASSERT_EQ(host.Control()->QueryInterface(IID_IYorlDICOMNet, reinterpret_cast<void **>(&c)), S_OK);
    // Starts as the opposite of the saved value, so the check fails if the getter writes nothing
    // or the stream was not read.
    VARIANT_BOOL v = VARIANT_TRUE;
    c->get_EnableMethodErrors(&v);
    EXPECT_EQ(v, VARIANT_FALSE);
    BSTR path = nullptr;
    c->get_NetworkTempPath(&path);
    EXPECT_EQ(Narrow(path), dir);
    SysFreeString(path);
    c->Release();
    host.Destroy();
}

// ---- life and handles -----------------------------------------------------------------

TEST_F(DicomNet, StartUpNetworkObjectsAndHandleRules) {
    // -5 is no status, so it shows whether a member wrote to pRet. Failures write the code there,
    // and most members leave it alone on success.
    SHORT r = -5;
    EXPECT_EQ(a->Connect(Text(""), 0, Text("127.0.0.1"), 104, &r), kRaised(20061));
    EXPECT_EQ(r, 20061);
    EXPECT_EQ(ErrorText(), "Yorl Error: The system was not initialized");
    r = -5;
    EXPECT_EQ(a->StartUp(&r), S_OK);
    EXPECT_EQ(r, -5) << "pRet stays on success";
    const LONG own = a.Net();
    EXPECT_NE(own, 0);
    // A second StartUp succeeds without making a new object, so a script that starts twice keeps
    // its handle and whatever hangs on it.
    EXPECT_EQ(a->StartUp(&r), S_OK);
    EXPECT_EQ(a.Net(), own) << "one network object";
    // a second control has its own, the layer already started
    EXPECT_EQ(b->StartUp(&r), S_OK);
    EXPECT_NE(b.Net(), 0);
    EXPECT_NE(b.Net(), own);

    // the path is stored, but reported while the network object exists
    EXPECT_EQ(a->put_NetworkTempPath(Text(dir)), kRaised(20009));
    BSTR path = nullptr;
    a->get_NetworkTempPath(&path);
    EXPECT_EQ(Narrow(path), dir);
    SysFreeString(path);

    // handle 0: status 9 never written to pRet; the address answers S_FALSE
    VARIANT_BOOL vb = 7;
    EXPECT_EQ(a->IsConnected(0, &vb), kRaised(20009));
    // With method errors off the same call returns S_OK, and the untouched 7 is the only trace of
    // the refusal.
    a->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(a->IsConnected(0, &vb), S_OK);
    EXPECT_EQ(vb, 7);
    a->put_EnableMethodErrors(VARIANT_TRUE);
    BSTR text = nullptr;
    EXPECT_EQ(a->GetHostAddress(0, &text), S_FALSE);
    EXPECT_EQ(text, nullptr);
    // The queue size of handle 0 is answered with 0 and success, unlike IsConnected, so -1 is used
    // to see that it really was written.
    LONG n = -1;
    EXPECT_EQ(a->GetSendQueueSize(0, &n), S_OK);
    EXPECT_EQ(n, 0);

    // another control's handle and a made-up one name nothing here
    for (LONG forged : {b.Net(), own + 1, 0x12345}) {
        SCOPED_TRACE(forged);
        // A handle counts only in the control that gave it out. Handles of b, the number next to
        // a's own and an invented one must all be refused, and Close must take them without an
        // error and without touching b.
        EXPECT_EQ(a->IsActivated(forged, &vb), kRaised(20009));
        r = 0;
        EXPECT_EQ(a->SendAbort(forged, 0, 0, &r), kRaised(20009));
        EXPECT_EQ(r, 20009);
        EXPECT_EQ(a->Close(forged), S_OK);
    }
    EXPECT_NE(b.Net(), 0) << "Close of a foreign handle does nothing";

    // listening activates; Close of the own handle keeps the object
    const uint16_t port = FreePort();
    EXPECT_EQ(a->Listen(Text("127.0.0.1"), port, 4, &r), S_OK);
    EXPECT_EQ(a->IsActivated(own, &vb), S_OK);
    EXPECT_EQ(vb, VARIANT_TRUE);
    LONG p = 0;
    EXPECT_EQ(a->GetHostPort(own, &p), S_OK);
    EXPECT_EQ(p, port);
    // Close on the own handle ends the listening but does not destroy the network object, so own
    // stays valid and now answers that it is not active. ShutDown below is what kills the handle.
    EXPECT_EQ(a->Close(own), S_OK);
    EXPECT_EQ(a.Net(), own);
    EXPECT_EQ(a->IsActivated(own, &vb), S_OK);
    EXPECT_EQ(vb, VARIANT_FALSE);

    // the new path counts from the next start-up
    EXPECT_EQ(a->ShutDown(), S_OK);
    EXPECT_EQ(a.Net(), 0);
    EXPECT_EQ(a->IsActivated(own, &vb), kRaised(20009)) << "the old handle is dead";
    // With no network object in the way the same path is now accepted without an error.
    EXPECT_EQ(a->put_NetworkTempPath(Text(dir)), S_OK);
    // ShutDown on a control that is already down does nothing and succeeds.
    EXPECT_EQ(a->ShutDown(), S_OK);
    EXPECT_EQ(a->StartUp(&r), S_OK);
    EXPECT_NE(a.Net(), 0);
}

TEST_F(DicomNet, StatusTextsOfTheNetworkCodes) {
    // codes reach the script through the members that report them; a
    // forged handle gives 9, the missing start-up 61
    SHORT r = 0;
    // No StartUp has happened yet, so the port does not matter here and Listen fails with the text
    // for 20061.
    a->Listen(Text("127.0.0.1"), 1, 1, &r);
    EXPECT_EQ(ErrorText(), "Yorl Error: The system was not initialized");
    a->StartUp(&r);
    // Handle 0 gives status 9, whose text is compared letter by letter.
    a->SendReleaseRequest(0, &r);
    EXPECT_EQ(ErrorText(), "Yorl Error: Invalid parmameter passed");
    // a port already in use
    const uint16_t port = FreePort();
    b->StartUp(&r);
    // b holds the port for the rest of the test, which is what makes the next Listen fail.
    ASSERT_EQ(b->Listen(Text("127.0.0.1"), port, 1, &r), S_OK);
    // With errors off the failure does not come back as an HRESULT, so the code can be seen in r
    // alone.
    a->put_EnableMethodErrors(VARIANT_FALSE);
    r = 0;
    EXPECT_EQ(a->Listen(Text("127.0.0.1"), port, 1, &r), S_OK);
    EXPECT_EQ(r, 20031);
}

// ---- the association members ------------------------------------------------------------

TEST_F(DicomNet, AssociationMembers) {
    SHORT r = -5;
    ASSERT_EQ(a->CreateAssociate(VARIANT_TRUE, &r), S_OK);
    EXPECT_EQ(r, -5);
    const LONG h = a.Pdu();
    ASSERT_NE(h, 0);
    VARIANT_BOOL vb = VARIANT_FALSE;
    EXPECT_EQ(a->IsRequest(h, &vb), S_OK);
    EXPECT_EQ(vb, VARIANT_TRUE);
    EXPECT_EQ(a->AddPresentation(h, 1, 0, Text(kVerification), &r), S_OK);
    EXPECT_EQ(a->AddTransferSyntax(h, 1, Text(kImplicitLE), &r), S_OK);
    // The titles are 16 characters long, the most a DICOM title field holds. The control itself
    // takes texts up to 64, as the cases below show.
    EXPECT_EQ(a->SetCalled(h, Text("CALLED_AE_TITLE1"), &r), S_OK);
    EXPECT_EQ(a->SetCalling(h, Text("CALLING_AE_TITL2"), &r), S_OK);
    LONG n = 0;
    EXPECT_EQ(a->GetPresentationCount(h, &n), S_OK);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(a->GetTransferCount(h, 1, &n), S_OK);
    EXPECT_EQ(n, 1);
    SHORT id = 0;
    EXPECT_EQ(a->FindPresentationAbstract(h, Text(kVerification), &id), S_OK);
    EXPECT_EQ(id, 1);
    // 0 means not found. It cannot be confused with a context, since identifiers start at 1, and
    // the call itself still succeeds.
    EXPECT_EQ(a->FindPresentationAbstract(h, Text(kPrinter), &id), S_OK);
    EXPECT_EQ(id, 0);
    BSTR s = nullptr;
    EXPECT_EQ(a->GetCalled(h, &s), S_OK);
    EXPECT_EQ(Narrow(s), "CALLED_AE_TITLE1");
    SysFreeString(s);

    // Gives position 1 the identifier 5 and leaves 3 unused, so the case that adds context 3 can
    // fail for the length of its UID and for no other reason.
    ASSERT_EQ(a->AddPresentation(h, 5, 0, Text(kPrinter), &r), S_OK);
    // status cases: which members refuse, and what pRet holds
    const std::string t64(64, '1'), t65(65, '1');
    struct Case {
        const char *what;
        std::function<HRESULT(SHORT *)> call;
        HRESULT hr;
        SHORT ret;
    };
    // The cases share one association and run in order, so an accepted one leaves its mark: the
    // title of 64 replaces the called title, and the role case sets what GetUserRole reads
    // afterwards. The expected ret tells three habits apart: 20009 written on failure, -5 for pRet
    // left alone, and 0 written by SetRoleSelect on success.
    const Case cases[] = {
        {"duplicate identifier", [&](SHORT *p) { return a->AddPresentation(h, 1, 0, Text(kPrinter), p); },
         kRaised(20009), 20009},
        {"title of 64", [&](SHORT *p) { return a->SetCalled(h, Text(t64), p); }, S_OK, -5},
        {"title of 65", [&](SHORT *p) { return a->SetCalled(h, Text(t65), p); }, kRaised(20009), 20009},
        {"empty title", [&](SHORT *p) { return a->SetCalling(h, Text(""), p); }, kRaised(20009), 20009},
        {"abstract of 65", [&](SHORT *p) { return a->AddPresentation(h, 3, 0, Text(t65), p); }, kRaised(20009),
         20009},
        {"application of 64", [&](SHORT *p) { return a->SetApplication(h, Text(t64), p); }, S_OK, -5},
        {"identifier in use", [&](SHORT *p) { return a->SetPresentationID(h, 1, 1, p); }, kRaised(20009), 20009},
        {"no context at index", [&](SHORT *p) { return a->SetPresentationID(h, 4, 7, p); }, kRaised(20009), 20009},
        {"result of no context", [&](SHORT *p) { return a->SetPresentationResult(h, 9, 0, p); }, kRaised(20009),
         20009},
        {"hPDU 0", [&](SHORT *p) { return a->SetCalled(0, Text("X"), p); }, kRaised(20009), 20009},
        {"hPDU 0 max length", [&](SHORT *p) { return a->SetMaxLength(0, VARIANT_TRUE, 100, p); }, kRaised(20009),
         -5},
        {"hPDU 0 role", [&](SHORT *p) { return a->SetRoleSelect(0, 1, VARIANT_TRUE, 1, 0, p); }, kRaised(20009),
         -5},
        {"role written on success", [&](SHORT *p) { return a->SetRoleSelect(h, 1, VARIANT_TRUE, 1, 0, p); }, S_OK,
         0},
        {"forged hPDU", [&](SHORT *p) { return a->DefaultAssociate(h + 7, p); }, kRaised(20009), 20009},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so a code left by the case before cannot pass for this one's.
        SHORT ret = -5;
        EXPECT_EQ(c.call(&ret), c.hr);
        EXPECT_EQ(ret, c.ret);
    }
    SHORT role = 0;
    a->GetUserRole(h, 1, &role);
    EXPECT_EQ(role, 1);

    // IsImplementClass raises only under EnableMethodErrors, pRet untouched
    vb = 7;
    // No implementation class has been set yet, and the presence test treats that as status 9 and
    // not as a plain "no". Once SetImplementClass has run, the same call answers true.
    EXPECT_EQ(a->IsImplementClass(h, &vb), kRaised(20009));
    a->put_EnableMethodErrors(VARIANT_FALSE);
    EXPECT_EQ(a->IsImplementClass(h, &vb), S_OK);
    EXPECT_EQ(vb, 7);
    a->put_EnableMethodErrors(VARIANT_TRUE);
    // The presence test for the maximum length behaves differently: it succeeds on an association
    // where the test has set none.
    EXPECT_EQ(a->IsMaxLengthEnabled(h, &vb), S_OK);
    EXPECT_EQ(a->SetImplementClass(h, VARIANT_TRUE, Text("1.2.3.4"), &r), S_OK);
    EXPECT_EQ(a->IsImplementClass(h, &vb), S_OK);
    EXPECT_EQ(vb, VARIANT_TRUE);

    // user items: arrays of any lower bound, texts with their zero, the length argument
    VARIANT one = Bytes({9, 8, 7, 6}, 1);
    EXPECT_EQ(a->AddUserInfo(h, 0x60, &one, 4, &r), S_OK);
    VARIANT ref;
    VariantInit(&ref);
    // A script passes a variable by reference, so the VARIANT points at another VARIANT. The
    // length 2 is shorter than the array, and the item keeps the bytes 9 and 8.
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &one;
    EXPECT_EQ(a->AddUserInfo(h, 0x61, &ref, 2, &r), S_OK) << "a reference is followed, a shorter length kept";
    Text hello("hello");
    VARIANT str;
    VariantInit(&str);
    str.vt = VT_BSTR;
    str.bstrVal = hello.b;
    LONG size = 0;
    // A text counts its closing zero: "hello" has five characters and gives 6. Adding it with
    // length 6 stores the zero as the last byte, which the list of expected items includes.
    EXPECT_EQ(a->ArraySize(&str, &size), S_OK);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(a->ArraySize(&one, &size), S_OK);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(a->AddUserInfo(h, 0x62, &str, 6, &r), S_OK);
    r = 0;
    // The array holds 4 bytes, so a length of 5 is refused instead of reading past its end. A
    // number has no bytes at all and is refused even for length 1.
    EXPECT_EQ(a->AddUserInfo(h, 0x63, &one, 5, &r), kRaised(20009)) << "longer than the array holds";
    EXPECT_EQ(r, 20009);
    VARIANT number = YxComLongArg(5);
    EXPECT_EQ(a->AddUserInfo(h, 0x63, &number, 1, &r), kRaised(20009));
    VARIANT two = Bytes({1, 2, 3});
    // Replaces the item at position 0 and adds none, so the count stays at 3 and type 0x64 appears
    // where 0x60 was.
    EXPECT_EQ(a->SetUserInfo(h, 0, 0x64, &two, 3, &r), S_OK);
    EXPECT_EQ(a->GetUserInfoCount(h, &n), S_OK);
    EXPECT_EQ(n, 3);
    const std::vector<std::pair<int, std::vector<uint8_t>>> want = {
        {0x64, {1, 2, 3}}, {0x61, {9, 8}}, {0x62, {'h', 'e', 'l', 'l', 'o', 0}}};
    // Type, length and bytes are read by three separate members, and the length is checked against
    // the bytes that really came back.
    for (LONG i = 0; i < 3; ++i) {
        SHORT type = 0, len = 0;
        a->GetUserInfoType(h, i, &type);
        a->GetUserInfoLength(h, i, &len);
        VARIANT d;
        VariantInit(&d);
        EXPECT_EQ(a->GetUserInfoData(h, i, &d), S_OK);
        EXPECT_EQ(type, want[static_cast<size_t>(i)].first);
        EXPECT_EQ(FromBytes(d), want[static_cast<size_t>(i)].second);
        EXPECT_EQ(static_cast<size_t>(len), FromBytes(d).size());
        VariantClear(&d);
    }
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(a->GetExtendedData(h, 1, &none), kRaised(20009)) << "no data";
    EXPECT_EQ(a->SetExtendedData(h, 1, &one, 5, &r), kRaised(20009));
    // A length of 3 out of 4 bytes keeps 9, 8, 7. A failed GetExtendedData before this left none
    // empty, so it can be used again without a clear.
    EXPECT_EQ(a->SetExtendedData(h, 1, &one, 3, &r), S_OK);
    EXPECT_EQ(a->GetExtendedData(h, 1, &none), S_OK);
    EXPECT_EQ(FromBytes(none), (std::vector<uint8_t>{9, 8, 7}));
    VariantClear(&none);
    // Only the arrays made by Bytes are cleared. ref merely points at one, and the text in str
    // belongs to hello.
    VariantClear(&one);
    VariantClear(&two);

    // reset empties, default fills from the engine's UID table
    EXPECT_EQ(a->ResetAssociate(h, VARIANT_FALSE, &r), S_OK);
    a->GetPresentationCount(h, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(a->DefaultAssociate(h, &r), S_OK);
    a->GetPresentationCount(h, &n);
    EXPECT_GT(n, 10);
    // Position 1 has identifier 3, so the default contexts are numbered in odd steps like those of
    // Propose.
    a->GetPresentationID(h, 1, &id);
    EXPECT_EQ(id, 3);

    // freeing the own association leaves hPDU 0 and the old token dead
    EXPECT_EQ(a->FreeAssociate(h, &r), S_OK);
    EXPECT_EQ(a.Pdu(), 0);
    EXPECT_EQ(a->GetPresentationCount(h, &n), kRaised(20009));
    // A second free with the same token is refused with status 9, since the token no longer names
    // anything.
    EXPECT_EQ(a->FreeAssociate(h, &r), kRaised(20009));
}

// ---- two controls ------------------------------------------------------------------------

// A provider and a user in one process: the association with role
// selection, extended negotiation and free user items read back equal, a
// C-ECHO, an N-GET whose attribute list reaches RequestAttributes before
// its event, kept event tokens dead, and the accepted client freed after
// its NetClose.
TEST_F(DicomNet, TwoControlsExchangeAnAssociationAndMessages) {
    const uint16_t port = StartListening(a);
    LONG client = 0, clientAssociation = 0;
    std::vector<LONG> attributesAtEvent;
    // Takes the command-set token out of its event on purpose, to try it after the event has
    // returned.
    LONG keptCS = 0;
    // What the provider read while event 6 was running. The checks come after Associate, so a
    // failure there does not disturb the exchange.
    struct Seen {
        std::string calling, called;
        std::vector<uint8_t> extended;
        SHORT user = -1, provider = -1;
        std::vector<std::pair<int, std::vector<uint8_t>>> items;
    } seen;
    a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT r = 0;
        // Event 2 announces a connection waiting at the listener, and without Accept the
        // association request would not be received.
        if (id == 2) EXPECT_EQ(a->Accept(&r), S_OK);
        if (id == 6) {
            // Event 6 brings the new client's connection in v[0] and the received request
            // association in v[1]. The first is kept for the checks that follow, and both go to
            // AcceptAll.
            client = L(v[0]);
            const LONG req = L(v[1]);
            BSTR t = nullptr;
            a->GetCalling(req, &t);
            seen.calling = Narrow(t);
            SysFreeString(t);
            t = nullptr;
            a->GetCalled(req, &t);
            seen.called = Narrow(t);
            SysFreeString(t);
            VARIANT x;
            VariantInit(&x);
            a->GetExtendedData(req, 1, &x);
            seen.extended = FromBytes(x);
            VariantClear(&x);
            a->GetUserRole(req, 3, &seen.user);
            a->GetProviderRole(req, 3, &seen.provider);
            LONG n = 0;
            a->GetUserInfoCount(req, &n);
            for (LONG i = 0; i < n; ++i) {
                SHORT type = 0;
                a->GetUserInfoType(req, i, &type);
                VariantInit(&x);
                a->GetUserInfoData(req, i, &x);
                seen.items.emplace_back(type, FromBytes(x));
                VariantClear(&x);
            }
            AcceptAll(a, client, req);
        }
        // The answer repeats the context, the message number and the class of the request, which
        // is how the user matches it to what was sent.
        if (id == 22) a->SendCEchoResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])),
                                           v[3].bstrVal, 0, &r);
        if (id == 9) keptCS = L(v[2]);
        // RequestAttributes must already hold the tags of this request when the event runs, so
        // they are copied here and compared later.
        if (id == 26) {
            LONG n = 0;
            a->get_RequestAttributeCount(&n);
            for (LONG i = 0; i < n; ++i) {
                LONG t = 0;
                a->get_RequestAttributes(i, &t);
                attributesAtEvent.push_back(t);
            }
            a->SendNGetResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])), v[3].bstrVal,
                                v[4].bstrVal, 0, 0, &r);
        }
        if (id == 10) a->SendReleaseResponse(L(v[0]), &r);
    };

    Propose(b, {{kVerification, kImplicitLE}, {kPrinter, kImplicitLE}}, "PRINTSCP", "PRINTSCU");
    SHORT r = 0;
    const LONG rq = b.Pdu();
    // Context 1 gets extended data, from an array that starts at index 1, and context 3 gets the
    // role item. Two different contexts are used so that a mix-up between them would show.
    VARIANT ext = Bytes({0x11, 0x22, 0x33, 0x44}, 1);
    ASSERT_EQ(b->SetExtendedData(rq, 1, &ext, 4, &r), S_OK);
    ASSERT_EQ(b->SetRoleSelect(rq, 3, VARIANT_TRUE, 1, 0, &r), S_OK);
    VARIANT item = Bytes({'f', 'r', 'e', 'e'});
    ASSERT_EQ(b->AddUserInfo(rq, 0x60, &item, 4, &r), S_OK);
    // Cleared before the association is sent. The bytes still reach the provider, so the
    // association holds its own copy.
    VariantClear(&ext);
    VariantClear(&item);
    ASSERT_TRUE(Associate(b, port));

    EXPECT_EQ(seen.calling, "PRINTSCU");
    EXPECT_EQ(seen.called, "PRINTSCP");
    EXPECT_EQ(seen.extended, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(seen.user, 1);
    EXPECT_EQ(seen.provider, 0);
    ASSERT_EQ(seen.items.size(), 1u);
    EXPECT_EQ(seen.items[0], (std::pair<int, std::vector<uint8_t>>{0x60, {'f', 'r', 'e', 'e'}}));

    // the user reads the accept from its connection's association
    const LONG hNet = b.Net();
    // After the accept the connection has an association of its own, which is the peer's answer
    // and a different token from the request b built.
    LONG ac = 0;
    ASSERT_EQ(b->GetAssociate(hNet, &ac), S_OK);
    ASSERT_NE(ac, 0);
    SHORT result = -1;
    b->GetPresentationResult(ac, 3, &result);
    EXPECT_EQ(result, 0);
    VARIANT_BOOL vb = VARIANT_FALSE;
    // The connection owns this association, so FreeAssociate refuses it and the token stays
    // usable.
    EXPECT_EQ(b->FreeAssociate(ac, &r), kRaised(20009)) << "the connection's association is not the script's";
    LONG server = 0;
    a->GetServer(client, &server);
    EXPECT_EQ(server, a.Net());
    LONG count = 0, first = 0;
    a->GetClientCount(a.Net(), &count);
    a->GetClient(a.Net(), 0, &first);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, client);
    LONG peerPort = 0;
    a->GetPeerPort(client, &peerPort);
    LONG hostPort = 0;
    b->GetHostPort(hNet, &hostPort);
    // Both ends describe the same TCP connection: the peer port the provider sees is the port the
    // user's side connected from.
    EXPECT_EQ(peerPort, hostPort);
    BSTR addr = nullptr;
    EXPECT_EQ(a->GetPeerAddress(client, &addr), S_OK);
    EXPECT_EQ(Narrow(addr), "127.0.0.1");
    SysFreeString(addr);
    // Kept to check at the end that this token dies together with its connection.
    a->GetAssociate(client, &clientAssociation);
    EXPECT_NE(clientAssociation, 0);

    // C-ECHO: NetReceiveData, then the response with the same message ID
    b.sink.Clear();
    bool echoed = false;
    b.on = [&](DISPID id, const std::vector<VARIANT> &) { echoed |= id == 23; };
    r = -5;
    EXPECT_EQ(b->SendCEchoRequest(hNet, 1, 77, Text(kVerification), &r), S_OK);
    EXPECT_EQ(r, -5);
    // The handler looks for event 23, the echo response, which comes after the lower-level events
    // of the same exchange.
    PumpUntil([&] { return echoed; });
    ASSERT_TRUE(echoed);
    EXPECT_EQ(b.Ids(), (std::vector<DISPID>{5, 4, 9, 23})) << "sent, received, the data, then the echo response";
    const auto *resp = b.Last(23);
    EXPECT_EQ(I(resp->args[2]), 77);
    EXPECT_EQ(I(resp->args[4]), 0);
    EXPECT_EQ(T(resp->args[3]), kVerification);
    const auto *pdu = b.Last(4);
    EXPECT_EQ(I(pdu->args[2]), PDU_DATA_TRANSFER);
    // Event 4 hands over the received PDU as a byte array and its size as a separate argument, and
    // the two must agree.
    EXPECT_EQ(static_cast<LONG>(FromBytes(pdu->args[3]).size()), L(pdu->args[4]));
    // the command set given to an event is dead once it returned
    ASSERT_NE(keptCS, 0);
    // The connection is live and the data token 0 is allowed, so the dead command set is what this
    // refusal is about.
    EXPECT_EQ(a->SendData(client, 1, keptCS, 0, &r), kRaised(20009));

    // N-GET: the attribute list replaces RequestAttributes before event 26
    a->put_RequestAttributeCount(5);
    // The provider's list was just given 5 empty tags. Ending up with exactly the user's two shows
    // that the list is replaced and not filled in from the front.
    ASSERT_EQ(b->put_RequestAttributeCount(2), S_OK);
    b->put_RequestAttributes(0, 0x00100010);
    b->put_RequestAttributes(1, 0x20100030);
    bool got = false;
    b.on = [&](DISPID id, const std::vector<VARIANT> &) { got |= id == 27; };
    a.sink.Clear();
    EXPECT_EQ(b->SendNGetRequest(hNet, 3, 78, Text(kPrinter), Text(kPrinterInstance), &r), S_OK);
    PumpUntil([&] { return got; });
    ASSERT_TRUE(got);
    EXPECT_EQ(attributesAtEvent, (std::vector<LONG>{0x00100010, 0x20100030}));
    const auto ids = a.Ids();
    // The general data event 9 comes before the event of the particular service.
    EXPECT_LT(std::find(ids.begin(), ids.end(), 9), std::find(ids.begin(), ids.end(), 26));
    const auto *nget = a.Last(26);
    EXPECT_EQ(T(nget->args[3]), kPrinter);
    EXPECT_EQ(T(nget->args[4]), kPrinterInstance);
    EXPECT_EQ(I(b.Last(27)->args[5]), 0);

    // C-CANCEL from the user, N-EVENT-REPORT from the provider and its response
    bool cancelled = false, reported = false;
    // previous is copied from a.on before the assignment replaces it, so the new handler can look
    // at the two extra events and still leave the answering to the old one.
    a.on = [&, previous = a.on](DISPID id, const std::vector<VARIANT> &v) {
        if (id == 21) cancelled = I(v[2]) == 78;
        // An N-EVENT-REPORT response carries the status in v[5] and the event type in v[6], and
        // both are checked along with message number 90.
        if (id == 25) reported = I(v[2]) == 90 && I(v[5]) == 0 && I(v[6]) == 1;
        previous(id, v);
    };
    b.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT rr = 0;
        if (id == 24)
            b->SendNReportResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])), v[3].bstrVal,
                                   v[4].bstrVal, 0, static_cast<SHORT>(I(v[5])), 0, &rr);
    };
    // Request 78 was answered earlier, so there is nothing left to stop. The provider's cancel
    // event must come all the same, with the number in v[2].
    EXPECT_EQ(b->SendCCancelRequest(hNet, 3, 78, &r), S_OK);
    EXPECT_EQ(a->SendNReportRequest(client, 3, 90, Text(kPrinter), Text(kPrinterInstance), 1, 0, &r), S_OK);
    // The two messages cross, one in each direction, and neither has to arrive first, so the wait
    // is for both.
    PumpUntil([&] { return cancelled && reported; });
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(reported);
    const auto *report = b.Last(24);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(T(report->args[4]), kPrinterInstance);
    EXPECT_EQ(I(report->args[5]), 1);

    // raw P-DATA: a command set of no known command, from a file, reaches NetReceiveUnknown
    {
        // The text describes a command set by hand: command field 4080, message number 91, and 257
        // (0x0101) in the element that says no data set follows. That is why it is sent with 0 as
        // the data token.
        const std::string dump = dir + "/unknown.txt", file = dir + "/unknown.dcm";
        std::ofstream(dump) << "(0000,0002) UI [" << kVerification << "]\n(0000,0100) US 4080\n(0000,0110) US 91\n"
                            << "(0000,0800) US 257\n";
        ASSERT_EQ(std::system(("dump2dcm -q '" + dump + "' '" + file + "'").c_str()), 0);
        IDispatch *cs = DataSet();
        ASSERT_EQ(Load(cs, file), S_OK);
        a.sink.Clear();
        EXPECT_EQ(b->SendData(hNet, 1, Token(cs), 0, &r), S_OK);
        PumpUntil([&] { return a.Count(36) > 0; });
        const auto *unknown = a.Last(36);
        ASSERT_NE(unknown, nullptr);
        // The context given to SendData comes back in the event, with a token for the command set
        // and 0 in the place of the data set.
        EXPECT_EQ(I(unknown->args[1]), 1);
        EXPECT_NE(L(unknown->args[2]), 0) << "the command set";
        EXPECT_EQ(L(unknown->args[3]), 0) << "no data set";
        const auto ids = a.Ids();
        EXPECT_LT(std::find(ids.begin(), ids.end(), 9), std::find(ids.begin(), ids.end(), 36));
    }

    // release; the provider hears NetClose for its client, then frees it
    a.sink.Clear();
    Release(b);
    PumpUntil([&] { return a.Count(3) > 0; });
    const auto *closed = a.Last(3);
    ASSERT_NE(closed, nullptr);
    // For a client that went away, the event names the listening control first and the client's
    // connection in the third argument.
    EXPECT_EQ(L(closed->args[0]), a.Net());
    EXPECT_EQ(L(closed->args[2]), client);
    EXPECT_EQ(a->IsConnected(client, &vb), kRaised(20009)) << "freed after its NetClose";
    LONG n = 0;
    EXPECT_EQ(a->GetPresentationCount(clientAssociation, &n), kRaised(20009)) << "revoked with its connection";
    a->GetClientCount(a.Net(), &count);
    // The client is no longer counted by the listener once it has been freed.
    EXPECT_EQ(count, 0);
}

TEST_F(DicomNet, RequestAttributeList) {
    LONG n = -1, t = -1;
    EXPECT_EQ(a->get_RequestAttributeCount(&n), S_OK);
    EXPECT_EQ(n, 0);
    a->put_EnableMethodErrors(VARIANT_FALSE);
    // Method errors are off, yet the failure is raised: the two list members and the count's
    // memory failure ignore that switch.
    EXPECT_EQ(a->get_RequestAttributes(0, &t), kRaised(20009)) << "forced";
    EXPECT_EQ(a->put_RequestAttributeCount(3), S_OK);
    for (LONG i = 0; i < 3; ++i) {
        EXPECT_EQ(a->get_RequestAttributes(i, &t), S_OK);
        EXPECT_EQ(t, 0);
    }
    EXPECT_EQ(a->get_RequestAttributes(3, &t), kRaised(20009));
    // A negative index is refused like one past the end.
    EXPECT_EQ(a->put_RequestAttributes(-1, 4), kRaised(20009));
    a->put_RequestAttributes(2, 0x00280010);
    EXPECT_EQ(a->put_RequestAttributeCount(0), S_OK);
    a->get_RequestAttributeCount(&n);
    EXPECT_EQ(n, 3) << "0 keeps the array";
    a->get_RequestAttributes(2, &t);
    EXPECT_EQ(t, 0x00280010);
    // a count no attribute list holds (INT_MAX: 8 GB of tags) is the memory
    // failure, forced, without the memory asked for; the old list is gone
    for (LONG big : {LONG(0x7FFFFFFF), LONG(0x7FFFFFFE / 4 + 1)}) {
        // The second number is 536870912, and that many tags of 4 bytes would take 2147483648
        // bytes. Both counts must be turned down by arithmetic, before any memory is requested.
        EXPECT_EQ(a->put_RequestAttributeCount(big), kRaised(20002)) << big;
        a->get_RequestAttributeCount(&n);
        EXPECT_EQ(n, 0) << big;
    }
    // A failed count does not lock the list, and a reasonable one works straight afterwards.
    EXPECT_EQ(a->put_RequestAttributeCount(2), S_OK);
}

// ---- dcmtk's providers --------------------------------------------------------------------

// The control as a user of storescp: a C-ECHO, then C-STOREs of img2dcm's
// files in five transfer syntaxes, each loaded by a data-set control and
// sent by token; what storescp writes equals the original in dcmdump.
TEST_F(DicomNet, EchoAndStoreToStorescp) {
    // A name for the file and the command that converts it, empty to keep what img2dcm wrote. The
    // transfer syntax is not listed here; it is read from each finished file.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"explicit", ""},
        {"implicit", "dcmconv -q +ti"},
        {"big", "dcmconv -q +tb"},
        {"rle", "dcmcrle -q"},
        {"lossless", "dcmcjpeg -q +e1"},
    };
    std::vector<std::string> paths, syntaxes;
    std::vector<std::pair<std::string, std::string>> contexts = {{kVerification, kImplicitLE}};
    for (size_t k = 0; k < files.size(); ++k) {
        paths.push_back(Image(files[k].first, files[k].second, static_cast<int>(k)));
        syntaxes.push_back(Syntax(paths.back()));
        // The same class is proposed five times with one transfer syntax each, so the provider has
        // to answer for every syntax separately and cannot choose a favourite among them.
        contexts.emplace_back(kSecondaryCapture, syntaxes.back());
    }
    const std::string out = dir + "/received";
    mkdir(out.c_str(), 0755);
    const uint16_t port = FreePort();
    // The option +xa lets storescp accept compressed syntaxes too. Without it the rle and lossless
    // contexts could come back rejected.
    Child scp({"storescp", "+xa", "-od", out, "-aet", "SCP", std::to_string(port)}, dir + "/storescp.log");
    // The process needs time to open its port, and connecting sooner would fail.
    ASSERT_TRUE(WaitListening(port));

    Propose(b, contexts);
    ASSERT_TRUE(Associate(b, port)) << scp.Output();
    const LONG hNet = b.Net();
    LONG ac = 0;
    b->GetAssociate(hNet, &ac);

    // Lets the loops wait for one particular message number, whichever event brings its status.
    std::map<int, int> statusOf; // message id -> status
    b.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        // The status sits one place later in a store response than in an echo response, because
        // the store names an instance before it.
        if (id == 23) statusOf[I(v[2])] = I(v[4]);
        if (id == 14) statusOf[I(v[2])] = I(v[5]);
    };
    SHORT r = 0;
    ASSERT_EQ(b->SendCEchoRequest(hNet, 1, 41, Text(kVerification), &r), S_OK);
    PumpUntil([&] { return statusOf.count(41) > 0; });
    EXPECT_EQ(statusOf[41], 0);

    for (size_t k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(files[k].first);
        IDispatch *ds = DataSet();
        ASSERT_EQ(Load(ds, paths[k]), S_OK);
        // Context 1 is the echo's, so file k travels on 3 + 2k: the files use 3, 5, 7, 9 and 11.
        // Sending a file on another context would announce the wrong transfer syntax for it.
        const SHORT context = static_cast<SHORT>(3 + 2 * k);
        SHORT result = -1;
        b->GetPresentationResult(ac, context, &result);
        ASSERT_EQ(result, 0) << scp.Output();
        // The instance UID in the command has to be the one inside the file, and it serves later
        // to find the copy storescp wrote.
        const std::string instance = Field(paths[k], "0008,0018");
        const SHORT msg = static_cast<SHORT>(100 + k);
        ASSERT_EQ(b->SendCStoreRequest(hNet, context, msg, Text(kSecondaryCapture), Text(instance),
                                       COMMAND_PRIORITY_MEDIUM, Text(""), 0, Token(ds), &r),
                  S_OK);
        // One store is finished before the next is sent, so a failure belongs to the file named in
        // the trace.
        PumpUntil([&] { return statusOf.count(msg) > 0; });
        EXPECT_EQ(statusOf[msg], 0);
    }
    Release(b);
    // storescp would go on listening for more, so its exit code says nothing and is not checked.
    scp.Finish(300);
    const auto got = Files(out);
    ASSERT_EQ(got.size(), paths.size()) << scp.Output();
    // The written files are matched by instance UID, since storescp chooses their names itself.
    for (size_t k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(files[k].first);
        const std::string instance = Field(paths[k], "0008,0018");
        std::string match;
        for (const auto &g : got)
            if (Field(g, "0008,0018") == instance) match = g;
        ASSERT_FALSE(match.empty());
        // The syntax is compared separately because Dump leaves out the meta group that holds it.
        EXPECT_EQ(Syntax(match), syntaxes[k]);
        EXPECT_EQ(Dump(match), Dump(paths[k]));
    }
}

// ---- dcmtk's users -------------------------------------------------------------------------

// The control as the provider: echoscu's C-ECHO answered, twenty files of
// storescu copied inside the event by a data-set control and saved (equal
// to the sent ones in dcmdump), the statuses the handler set seen by
// storescu, and a rejection as echoscu reports it.
TEST_F(DicomNet, ProviderForEchoscuAndStorescu) {
    const uint16_t port = StartListening(a);
    int echoes = 0, stores = 0;
    bool reject = false;
    // One data-set control serves for all the files, so each event's assignment replaces the
    // content of the one before.
    IDispatch *keep = DataSet();
    LONG keptDS = 0;
    const std::string saved = dir + "/saved";
    mkdir(saved.c_str(), 0755);
    a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT r = 0;
        if (id == 2) a->Accept(&r);
        if (id == 6) {
            // Switched on after the transfers, so one handler can serve the normal runs and the
            // refusal at the end.
            if (reject)
                a->SendAssociateReject(L(v[0]), PDU_REJECT_RESULT_TRANSIENT, PDU_REJECT_SOURCE_USER,
                                       PDU_REJECT_REASON_CALLING, &r);
            else
                AcceptAll(a, L(v[0]), L(v[1]));
        }
        if (id == 22) {
            ++echoes;
            a->SendCEchoResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])), v[3].bstrVal, 0,
                                 &r);
        }
        if (id == 13) {
            // Remembers the first data set's token, to check later that it no longer works.
            if (!stores) keptDS = L(v[8]);
            ++stores;
            // v[8] is the data set's token. Assigning it to hDicomDS of another control copies the
            // content, which has to happen inside the event because the token is dead afterwards.
            VARIANT h = YxComLongArg(L(v[8]));
            EXPECT_EQ(Call(keep, u"hDicomDS", {h}, nullptr, DISPATCH_PROPERTYPUT), S_OK);
            EXPECT_EQ(Save(keep, saved + "/" + T(v[4]) + ".dcm"), S_OK);
            // every fifth one is refused, so that storescu reports it
            const SHORT status = stores % 5 == 0 ? static_cast<SHORT>(0xA700) : 0;
            // The file is saved before the status is chosen, so refused ones are on disk as well.
            // Numbers 5, 10, 15 and 20 get 0xA700, which makes the four refusals counted in the
            // log.
            a->SendCStoreResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])), v[3].bstrVal,
                                  v[4].bstrVal, status, &r);
        }
        if (id == 10) a->SendReleaseResponse(L(v[0]), &r);
    };

    Child echo({"echoscu", "-aec", "CONTROL", "127.0.0.1", std::to_string(port)}, dir + "/echoscu.log");
    EXPECT_EQ(echo.Finish(10000), 0) << echo.Output();
    EXPECT_EQ(echoes, 1);

    std::vector<std::string> sent;
    for (int k = 0; k < 20; ++k) sent.push_back(Image("s" + std::to_string(k), "", k));
    // The option -nh keeps storescu going after a refusal. Without it the run would stop at the
    // fifth file and the count of 20 would not be reached.
    std::vector<std::string> args = {"storescu", "-v", "-nh", "-aec", "CONTROL", "127.0.0.1", std::to_string(port)};
    args.insert(args.end(), sent.begin(), sent.end());
    Child store(args, dir + "/storescu.log");
    // The exit code is left out of account, because four refusals are part of the plan. The checks
    // use the number of stores and the log.
    store.Finish(30000);
    EXPECT_EQ(stores, 20) << store.Output();
    const std::string log = store.Output();
    size_t refused = 0;
    for (size_t p = 0; (p = log.find("Refused: OutOfResources", p)) != std::string::npos; ++p) ++refused;
    EXPECT_EQ(refused, 4u) << log;
    for (const auto &f : sent) {
        const std::string instance = Field(f, "0008,0018");
        EXPECT_EQ(Dump(saved + "/" + instance + ".dcm"), Dump(f)) << f;
    }

    // the data set handed to the event died with it
    ASSERT_NE(keptDS, 0);
    SHORT r = 0;
    // The listening handle is a valid connection for this control, so the refusal concerns the
    // data set's token.
    EXPECT_EQ(a->SendCStoreRequest(a.Net(), 1, 1, Text(kSecondaryCapture), Text("1.2.3"), 0, Text(""), 0, keptDS, &r),
              kRaised(20009));
    EXPECT_EQ(r, 20009);
    VARIANT kept = YxComLongArg(keptDS);
    EXCEPINFO ex{};
    // Through Invoke the error does not come back as the HRESULT itself: that is DISP_E_EXCEPTION,
    // with the code in scode and three strings the caller has to free.
    EXPECT_EQ(YxComCallByName(keep, u"hDicomDS", DISPATCH_PROPERTYPUT, {kept}, nullptr, &ex), DISP_E_EXCEPTION);
    EXPECT_EQ(ex.scode, kRaised(20009));
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrDescription);
    SysFreeString(ex.bstrHelpFile);

    // Set before the next process starts, so its association request already meets the refusal.
    reject = true;
    Child rejected({"echoscu", "-aec", "CONTROL", "127.0.0.1", std::to_string(port)}, dir + "/rejected.log");
    EXPECT_NE(rejected.Finish(10000), 0);
    const std::string why = rejected.Output();
    // Result and reason are looked for separately in the output, which shows that both numbers
    // given to SendAssociateReject reached the peer.
    EXPECT_NE(why.find("Rejected Transient"), std::string::npos) << why;
    EXPECT_NE(why.find("Calling AE Title Not Recognized"), std::string::npos) << why;
}

// ---- hostile peers -------------------------------------------------------------------------

// Raw peers that break the protocol: each ends in NetClose or
// NetReceiveAbort with a status, and the provider goes on listening.
TEST_F(DicomNet, HostilePeers) {
    const uint16_t port = StartListening(a);
    a.on = [&](DISPID id, const std::vector<VARIANT> &) {
        SHORT r = 0;
        if (id == 2) a->Accept(&r);
    };
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int status; // of NetClose (and of NetReceive when not 0)
    };
    // A PDU starts with its type, a zero byte and a four-byte length, high byte first. Type 9 does
    // not exist; the second case claims 0xFFFFFFFF bytes; the third announces 0x44, that is 68,
    // and delivers 4. The status expected is that of the close, with 0 for peers that simply go
    // away.
    const Case cases[] = {
        {"unknown PDU type", {0x09, 0, 0, 0, 0, 4, 1, 2, 3, 4}, 17},
        {"impossible length", {0x01, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1}, 18},
        {"stops mid-PDU", {0x01, 0, 0, 0, 0, 0x44, 0, 1, 0, 0}, 0},
        {"closes at once", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        a.sink.Clear();
        {
            RawPeer peer(port);
            if (!c.bytes.empty()) peer.Write(c.bytes);
            // Gives the control time to accept the connection and read the bytes while the peer is
            // still there. The block then ends the peer before the wait for the close.
            PumpFor(200);
        }
        PumpUntil([&] { return a.Count(3) > 0; }, 5000);
        // Exactly one close for each peer, even when the control's own abort and the peer's
        // departure come together.
        EXPECT_EQ(a.Count(3), 1);
        // a broken PDU is reported with its code, answered with an abort, and ends the connection
        const auto *closed = a.Last(3);
        ASSERT_NE(closed, nullptr);
        EXPECT_EQ(I(closed->args[1]), c.status);
        // A peer that breaks the format leaves three traces with the control: the receive event
        // with the code, a sent abort, and the close. For the two that only stop or leave, the
        // close is all that is required.
        if (c.status) {
            const auto *got = a.Last(4);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(I(got->args[1]), c.status);
            const auto *sent = a.Last(5);
            ASSERT_NE(sent, nullptr);
            EXPECT_EQ(I(sent->args[2]), PDU_ABORT);
        }
        LONG count = -1;
        a->GetClientCount(a.Net(), &count);
        // No half-dead client may remain in the listener's list after the close.
        EXPECT_EQ(count, 0);
    }
    // still serving
    Child echo({"echoscu", "-aec", "CONTROL", "127.0.0.1", std::to_string(port)}, dir + "/echoscu.log");
    // This provider handler is in place before Finish, and during that call the control must
    // answer echoscu.
    a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT r = 0;
        if (id == 2) a->Accept(&r);
        if (id == 6) AcceptAll(a, L(v[0]), L(v[1]));
        if (id == 22)
            a->SendCEchoResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])), v[3].bstrVal, 0,
                                 &r);
        if (id == 10) a->SendReleaseResponse(L(v[0]), &r);
    };
    EXPECT_EQ(echo.Finish(10000), 0) << echo.Output();
}

} // namespace

namespace {

const char *const kStudyFind = "1.2.840.10008.5.1.4.1.2.2.1";
const char *const kStudyMove = "1.2.840.10008.5.1.4.1.2.2.2";
const char *const kStudyGet = "1.2.840.10008.5.1.4.1.2.2.3";

// C-FIND, C-MOVE (another control listening as the destination) and C-GET
// against dcmqrscp over an archive indexed by dcmqridx: the matches equal
// findscu's, and the files that arrive equal the archive's.
TEST_F(DicomNet, QueryAndRetrieveAgainstDcmqrscp) {
    const std::string archive = dir + "/archive";
    mkdir(archive.c_str(), 0755);
    std::vector<std::string> originals;
    // The seeds 40 to 42 give three different pictures. dcmodify adds the patient number P118 that
    // the query asks for, and -nb keeps it from leaving backup files.
    for (int k = 0; k < 3; ++k) {
        std::string f = Image("q" + std::to_string(k), "", 40 + k);
        ASSERT_EQ(std::system(("dcmodify -q -nb -i '(0010,0010)=Doe^Jane' -i '(0010,0020)=P118' '" + f + "'").c_str()),
                  0);
        const std::string in = archive + "/q" + std::to_string(k) + ".dcm";
        // Moved into the archive before indexing, because dcmqridx records the files under the
        // paths it is given.
        std::rename(f.c_str(), in.c_str());
        originals.push_back(in);
    }
    std::string index = "dcmqridx '" + archive + "'";
    for (const auto &f : originals) index += " '" + f + "'";
    ASSERT_EQ(std::system(index.c_str()), 0);
    // Two ports are needed: one for dcmqrscp, the other for control a, which later receives what
    // the C-MOVE sends.
    const uint16_t port = FreePort(), destination = FreePort();
    {
        std::ofstream cfg(dir + "/dcmqrscp.cfg");
        // The host table ties the title CONTROL to the destination port. A C-MOVE to CONTROL
        // therefore ends at control a, although b is the one that asks.
        cfg << "NetworkTCPPort = " << port << "\nMaxPDUSize = 16384\nMaxAssociations = 16\n"
            << "HostTable BEGIN\ncontrol = (CONTROL, 127.0.0.1, " << destination << ")\nHostTable END\n"
            << "VendorTable BEGIN\nVendorTable END\nAETable BEGIN\nARCHIVE " << archive
            << " RW (20, 1024mb) ANY\nAETable END\n";
    }
    Child scp({"dcmqrscp", "-c", dir + "/dcmqrscp.cfg", std::to_string(port)}, dir + "/dcmqrscp.log");
    ASSERT_TRUE(WaitListening(port)) << scp.Output();

    // the identifiers, written by dump2dcm and loaded into data-set controls
    auto identifier = [&](const std::string &name, const std::string &lines) {
        const std::string dump = dir + "/" + name + ".txt", file = dir + "/" + name + ".dcm";
        // The unnamed stream is destroyed at the end of this statement, which closes the file, so
        // dump2dcm on the next line finds it complete.
        std::ofstream(dump) << lines;
        EXPECT_EQ(std::system(("dump2dcm -q '" + dump + "' '" + file + "'").c_str()), 0);
        IDispatch *d = DataSet();
        EXPECT_EQ(Load(d, file), S_OK);
        return d;
    };
    IDispatch *query = identifier("query", "(0008,0052) CS [STUDY]\n(0010,0010) PN []\n(0010,0020) LO [P118]\n"
                                           "(0020,000d) UI []\n");

    // findscu's matches
    const std::string found = dir + "/found";
    mkdir(found.c_str(), 0755);
    Child findscu({"findscu", "-S", "-aec", "ARCHIVE", "-X", "-k", "0008,0052=STUDY", "-k", "0010,0010", "-k",
                   "0010,0020=P118", "-k", "0020,000d", "127.0.0.1", std::to_string(port)},
                  dir + "/findscu.log", found);
    ASSERT_EQ(findscu.Finish(10000), 0) << findscu.Output();
    std::vector<std::string> theirs;
    // Study UID and patient name make one line for a match, so the two sets can be compared
    // without regard to the files they came in.
    for (const auto &f : Files(found)) theirs.push_back(Field(f, "0020,000d") + " " + Field(f, "0010,0010"));
    std::sort(theirs.begin(), theirs.end());
    // Each picture forms a study of its own, so three files give three matches at study level.
    // This also guards against two empty lists being equal.
    ASSERT_EQ(theirs.size(), 3u);

    // ours: pending responses with an identifier each, then the final one
    Propose(b, {{kStudyFind, kImplicitLE}, {kStudyMove, kImplicitLE}}, "ARCHIVE", "CONTROL");
    ASSERT_TRUE(Associate(b, port)) << scp.Output();
    const LONG hNet = b.Net();
    IDispatch *keep = DataSet();
    std::vector<std::string> ours;
    int finalStatus = -1, moveStatus = -1, moved = -1;
    b.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        if (id == 16) {
            // 0xFF00 means that more is to come, and as a SHORT it is -256, so the constant needs
            // the same cast as the argument. Pending answers carry an identifier, and the one that
            // ends the search gives the final status.
            if (I(v[4]) == static_cast<SHORT>(0xFF00)) {
                const std::string f = dir + "/ours" + std::to_string(ours.size()) + ".dcm";
                Text name(f);
                VARIANT h = YxComLongArg(L(v[5])), n, fl = YxComLongArg(1 | 4 | 32);
                VariantInit(&n);
                n.vt = VT_BSTR;
                n.bstrVal = name.b;
                // SaveExtDS writes the data set named by a foreign token without loading it first.
                // It has to be called in the event, while the token lives.
                EXPECT_EQ(Call(keep, u"SaveExtDS", {h, n, fl}), S_OK);
                ours.push_back(Field(f, "0020,000d") + " " + Field(f, "0010,0010"));
            } else {
                finalStatus = I(v[4]);
            }
        }
        // The pending progress reports are skipped, and the closing one gives the status in v[4]
        // and the number of completed sub-operations in v[6].
        if (id == 20 && I(v[4]) != static_cast<SHORT>(0xFF00)) {
            moveStatus = I(v[4]);
            moved = I(v[6]);
        }
    };
    SHORT r = 0;
    ASSERT_EQ(b->SendCFindRequest(hNet, 1, 5, Text(kStudyFind), COMMAND_PRIORITY_MEDIUM, Token(query), &r), S_OK);
    PumpUntil([&] { return finalStatus >= 0; }, 8000);
    EXPECT_EQ(finalStatus, 0);
    // The order of matches is up to the provider, so both lists are sorted before they are
    // compared.
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, theirs);

    // C-MOVE of the first study to the other control, listening as CONTROL
    SHORT lr = 0;
    ASSERT_EQ(a->StartUp(&lr), S_OK);
    // The destination has to be listening before the move is requested, since dcmqrscp connects to
    // it while it works on the request.
    ASSERT_EQ(a->Listen(Text("127.0.0.1"), destination, 4, &lr), S_OK);
    const std::string moveDir = dir + "/moved";
    mkdir(moveDir.c_str(), 0755);
    IDispatch *store = DataSet();
    auto serveStores = [&](Ctl &c, const std::string &into) {
        // The handler keeps references to the control and to the target directory, so both must
        // outlive it. moveDir and getDir are locals of the test and the controls belong to the
        // fixture.
        return [&c, &into, store](DISPID id, const std::vector<VARIANT> &v) {
            SHORT rr = 0;
            if (id == 2) c->Accept(&rr);
            if (id == 6) AcceptAll(c, L(v[0]), L(v[1]));
            if (id == 13) {
                Text name(into + "/" + T(v[4]) + ".dcm");
                VARIANT h = YxComLongArg(L(v[8])), n, fl = YxComLongArg(1 | 4 | 32);
                VariantInit(&n);
                n.vt = VT_BSTR;
                n.bstrVal = name.b;
                EXPECT_EQ(Call(store, u"SaveExtDS", {h, n, fl}), S_OK);
                c->SendCStoreResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])),
                                      v[3].bstrVal, v[4].bstrVal, 0, &rr);
            }
            if (id == 10) c->SendReleaseResponse(L(v[0]), &rr);
        };
    };
    a.on = serveStores(a, moveDir);
    const std::string study = Field(originals[0], "0020,000d");
    IDispatch *move = identifier("move", "(0008,0052) CS [STUDY]\n(0020,000d) UI [" + study + "]\n");
    // Goes out on context 3, the move context of the association that also carried the search. The
    // files come in over a second association, opened by dcmqrscp to control a.
    ASSERT_EQ(b->SendCMoveRequest(hNet, 3, 6, Text(kStudyMove), COMMAND_PRIORITY_MEDIUM, Text("CONTROL"), Token(move),
                                  &r),
              S_OK);
    // The pump serves both controls: a has to accept and answer the store before b can receive the
    // final response.
    PumpUntil([&] { return moveStatus >= 0; }, 10000);
    EXPECT_EQ(moveStatus, 0) << scp.Output();
    EXPECT_EQ(moved, 1);
    Release(b);
    const auto movedFiles = Files(moveDir);
    ASSERT_EQ(movedFiles.size(), 1u);
    EXPECT_EQ(Dump(movedFiles[0]), Dump(originals[0]));

    // C-GET of the second study on the same association, the store
    // sub-operations coming back to this control with the provider role
    b.Drop();
    // A new control starts the C-GET part with no association, no recorded events and no handler
    // from the parts before.
    b.Attach(New());
    Propose(b, {{kStudyGet, kImplicitLE}, {kSecondaryCapture, kExplicitLE}}, "ARCHIVE", "CONTROL");
    // On context 3 the usual roles are reversed: user 0 and provider 1 mean that b, which opened
    // the association, receives the stores. Without this the archive could not send files back on
    // it.
    ASSERT_EQ(b->SetRoleSelect(b.Pdu(), 3, VARIANT_TRUE, 0, 1, &r), S_OK);
    ASSERT_TRUE(Associate(b, port)) << scp.Output();
    const std::string getDir = dir + "/got";
    mkdir(getDir.c_str(), 0755);
    int getStatus = -1, got = -1;
    auto stores = serveStores(b, getDir);
    b.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        // The stores come in on the same connection as the get responses, so the store handler
        // runs first for each event and the get's own status is picked out afterwards.
        stores(id, v);
        if (id == 18 && I(v[4]) != static_cast<SHORT>(0xFF00)) {
            getStatus = I(v[4]);
            got = I(v[6]);
        }
    };
    const std::string second = Field(originals[1], "0020,000d");
    IDispatch *get = identifier("get", "(0008,0052) CS [STUDY]\n(0020,000d) UI [" + second + "]\n");
    ASSERT_EQ(b->SendCGetRequest(b.Net(), 1, 7, Text(kStudyGet), COMMAND_PRIORITY_MEDIUM, Token(get), &r), S_OK);
    PumpUntil([&] { return getStatus >= 0; }, 10000);
    EXPECT_EQ(getStatus, 0) << scp.Output();
    // One completed sub-operation, for the one image of the chosen study.
    EXPECT_EQ(got, 1);
    Release(b);
    const auto gotFiles = Files(getDir);
    ASSERT_EQ(gotFiles.size(), 1u);
    EXPECT_EQ(Dump(gotFiles[0]), Dump(originals[1]));
}

} // namespace

namespace {


// The control as provider for findscu: its C-FIND answered from a table of
// identifiers held by data-set controls, one pending response each.
TEST_F(DicomNet, ProviderAnswersFindscuFromATable) {
    const std::vector<std::pair<std::string, std::string>> table = {{"Able^Ann", "T1"}, {"Baker^Bob", "T2"}};
    std::vector<IDispatch *> rows;
    // The answers are prepared before listening starts, so the handler has nothing to build and
    // just sends tokens. The fixture holds the controls, which keeps the tokens live.
    for (size_t k = 0; k < table.size(); ++k) {
        const std::string dump = dir + "/row" + std::to_string(k) + ".txt", file = dir + "/row" + std::to_string(k) + ".dcm";
        std::ofstream(dump) << "(0008,0052) CS [PATIENT]\n(0010,0010) PN [" << table[k].first << "]\n(0010,0020) LO ["
                            << table[k].second << "]\n";
        ASSERT_EQ(std::system(("dump2dcm -q '" + dump + "' '" + file + "'").c_str()), 0);
        rows.push_back(DataSet());
        ASSERT_EQ(Load(rows.back(), file), S_OK);
    }
    const uint16_t port = StartListening(a);
    int finds = 0;
    a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT r = 0;
        if (id == 2) a->Accept(&r);
        if (id == 6) AcceptAll(a, L(v[0]), L(v[1]));
        if (id == 15) {
            ++finds;
            EXPECT_NE(L(v[5]), 0) << "the identifier";
            // A response for each row with status 0xFF00, followed by one with status 0 and no
            // data set. Without that last one findscu would go on waiting for matches.
            for (IDispatch *row : rows)
                EXPECT_EQ(a->SendCFindResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])),
                                               v[3].bstrVal, static_cast<SHORT>(0xFF00), Token(row), &r),
                          S_OK);
            a->SendCFindResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])), v[3].bstrVal, 0, 0,
                                 &r);
        }
        if (id == 10) a->SendReleaseResponse(L(v[0]), &r);
    };
    const std::string p = std::to_string(port);

    const std::string found = dir + "/found";
    mkdir(found.c_str(), 0755);
    Child findscu({"findscu", "-P", "-aec", "CONTROL", "-X", "-k", "0008,0052=PATIENT", "-k", "0010,0010", "-k",
                   "0010,0020", "127.0.0.1", p},
                  dir + "/findscu.log", found);
    EXPECT_EQ(findscu.Finish(10000), 0) << findscu.Output();
    std::vector<std::pair<std::string, std::string>> theirs;
    // Files returns the names sorted, and findscu numbers its response files, so the order is that
    // of arrival. Comparing with the unsorted table therefore also checks the order of sending.
    for (const auto &f : Files(found)) theirs.emplace_back(Field(f, "0010,0010"), Field(f, "0010,0020"));
    EXPECT_EQ(theirs, table);
    EXPECT_EQ(finds, 1);
}

} // namespace

namespace {

const char *const kPrintMeta = "1.2.840.10008.5.1.1.9";
const char *const kFilmSession = "1.2.840.10008.5.1.1.1";
const char *const kFilmBox = "1.2.840.10008.5.1.1.2";
const char *const kImageBox = "1.2.840.10008.5.1.1.4";

// The control as a print user of dcmprscp (dcmtk's own configuration, its
// full printer moved to a free port): film session and film box created,
// the image box set, the film box printed and deleted, each response with
// the status dcmprscp logs.
TEST_F(DicomNet, PrintUserOfDcmprscp) {
    std::string source;
    {
        std::ifstream f("/etc/dcmtk/dcmpstat.cfg");
        // Stops here when the configuration is not installed, since everything below is derived
        // from it.
        ASSERT_TRUE(f) << "dcmtk's print configuration";
        std::stringstream t;
        t << f.rdbuf();
        source = t.str();
    }
    const uint16_t port = FreePort();
    std::string section, cfg;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);) {
        // Remembers the section a line belongs to. Lines starting with "[[" are headings of a
        // higher level and must not replace the section's name.
        if (!line.empty() && line[0] == '[' && line.find("[[") != 0) section = line;
        // Changes the port of the one printer used here. Other sections have their own Port lines,
        // which must stay as they are.
        if (section == "[IHEFULL]" && line.rfind("Port", 0) == 0) line = "Port = " + std::to_string(port);
        cfg += line + "\n";
    }
    // The print server is given dir as its working directory, and these folders have to exist when
    // it starts.
    for (const char *d : {"log", "spool", "database"}) mkdir((dir + "/" + d).c_str(), 0755);
    std::ofstream(dir + "/print.cfg") << cfg;
    Child scp({"dcmprscp", "-c", dir + "/print.cfg", "-p", "IHEFULL"}, dir + "/dcmprscp.log", dir);
    ASSERT_TRUE(WaitListening(port)) << scp.Output();

    // A single context for the print meta class covers film sessions, film boxes and image boxes,
    // so every request below uses context 1 and names the particular class in its own argument.
    Propose(b, {{kPrintMeta, kExplicitLE}}, "IHEFULL", "CONTROL");
    ASSERT_TRUE(Associate(b, port)) << scp.Output();
    const LONG hNet = b.Net();
    // One response of the printer as the handler saw it, kept because the event's arguments and
    // tokens do not last.
    struct Answer {
        DISPID event = 0;
        int msg = 0, status = -1;
        std::string cls, inst, file;
    };
    std::vector<Answer> answers;
    IDispatch *keep = DataSet();
    b.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        // The response events are the odd ones from 27 to 35, with the matching requests on the
        // even numbers, so a single test covers all five services.
        if (id < 27 || id > 35 || id % 2 == 0) return; // the N-service responses
        Answer an;
        an.event = id;
        an.msg = I(v[2]);
        an.cls = T(v[3]);
        an.inst = T(v[4]);
        // The mask turns the signed SHORT back into 0 to 65535, so a warning with its top bit set
        // compares as the positive number it stands for.
        an.status = I(v[5]) & 0xFFFF;
        // An action response has the action type ahead of the data set, which moves the token from
        // place 6 to place 7. A delete response has no data set, so event 35 is left out below.
        const size_t set = id == 31 ? 7 : 6;
        if (id != 35 && v.size() > set && L(v[set])) {
            an.file = dir + "/answer" + std::to_string(answers.size()) + ".dcm";
            Text name(an.file);
            VARIANT h = YxComLongArg(L(v[set])), n, fl = YxComLongArg(1 | 4 | 32);
            VariantInit(&n);
            n.vt = VT_BSTR;
            n.bstrVal = name.b;
            EXPECT_EQ(Call(keep, u"SaveExtDS", {h, n, fl}), S_OK);
        }
        // Added last: the file name uses the count before the addition, and wait looks at the
        // count, so the file is there when the test goes on.
        answers.push_back(an);
    };
    auto set = [&](const std::string &name, const std::string &lines) {
        const std::string dump = dir + "/" + name + ".txt", file = dir + "/" + name + ".dcm";
        std::ofstream(dump) << lines;
        EXPECT_EQ(std::system(("dump2dcm -q '" + dump + "' '" + file + "'").c_str()), 0);
        IDispatch *d = DataSet();
        EXPECT_EQ(Load(d, file), S_OK);
        // The token can be returned alone because the fixture's list keeps the control behind it.
        return Token(d);
    };
    auto wait = [&](size_t n) { return PumpUntil([&] { return answers.size() >= n; }, 8000); };
    // Goes through all occurrences, nested ones included, and returns the value of the last.
    // Field, in contrast, stops at the first.
    auto last = [&](const std::string &file, const char *tag) {
        std::istringstream all(Shell(std::string("dcmdump -q +s +P ") + tag + " '" + file + "' 2>&1"));
        std::string line, value;
        while (std::getline(all, line)) {
            size_t o = line.find('['), c = line.find(']');
            if (o != std::string::npos && c != std::string::npos) value = line.substr(o + 1, c - o - 1);
        }
        return value;
    };
    SHORT r = 0;
    ASSERT_EQ(b->SendNCreateRequest(hNet, 1, 1, Text(kFilmSession), Text(""),
                                    set("session", "(2000,0010) IS [1]\n(2000,0020) CS [MED]\n"
                                                   "(2000,0030) CS [BLUE FILM]\n(2000,0040) CS [MAGAZINE]\n"),
                                    &r),
              S_OK);
    ASSERT_TRUE(wait(1)) << scp.Output();
    EXPECT_EQ(answers[0].event, 33);
    EXPECT_EQ(answers[0].status, 0) << scp.Output();
    // The UID of the film session as it stands in the printer's answer. The film box refers to it
    // by this value.
    const std::string session = answers[0].inst;
    ASSERT_FALSE(session.empty());

    ASSERT_EQ(b->SendNCreateRequest(hNet, 1, 2, Text(kFilmBox), Text(""),
                                    set("box", "(2010,0010) ST [STANDARD\\1,1]\n(2010,0040) CS [PORTRAIT]\n"
                                               "(2010,0050) CS [8INX10IN]\n"
                                               "(2010,0500) SQ (Sequence with undefined length)\n"
                                               "  (fffe,e000) na (Item with undefined length)\n"
                                               "    (0008,1150) UI [" + std::string(kFilmSession) + "]\n"
                                               "    (0008,1155) UI [" + session + "]\n"
                                               "  (fffe,e00d) na (ItemDelimitationItem)\n"
                                               "(fffe,e0dd) na (SequenceDelimitationItem)\n"),
                                    &r),
              S_OK);
    ASSERT_TRUE(wait(2)) << scp.Output();
    EXPECT_EQ(answers[1].status, 0) << scp.Output();
    const std::string box = answers[1].inst;
    ASSERT_FALSE(answers[1].file.empty());
    // The film box answer mentions the session and the image box with the same tag. The image box
    // reference has the higher sequence tag and so comes later, which is why the last value is
    // taken. The check against session confirms it.
    const std::string imageBox = last(answers[1].file, "0008,1155");
    ASSERT_FALSE(imageBox.empty());
    EXPECT_NE(imageBox, session);

    // Builds "00\01\02" up to "ff": 256 bytes, exactly the 16 by 16 pixels of 8 bits announced in
    // the image box's data set. The first value has no separator before it.
    std::string pixels;
    for (int i = 0; i < 256; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", i);
        pixels += (i ? "\\" : "") + std::string(hex);
    }
    ASSERT_EQ(b->SendNSetRequest(hNet, 1, 3, Text(kImageBox), Text(imageBox),
                                 set("image", "(2020,0010) US 1\n(2020,0110) SQ (Sequence with undefined length)\n"
                                              "  (fffe,e000) na (Item with undefined length)\n"
                                              "    (0028,0002) US 1\n    (0028,0004) CS [MONOCHROME2]\n"
                                              "    (0028,0010) US 16\n    (0028,0011) US 16\n"
                                              "    (0028,0034) IS [1\\1]\n    (0028,0100) US 8\n"
                                              "    (0028,0101) US 8\n    (0028,0102) US 7\n    (0028,0103) US 0\n"
                                              "    (7fe0,0010) OB " + pixels + "\n"
                                              "  (fffe,e00d) na (ItemDelimitationItem)\n"
                                              "(fffe,e0dd) na (SequenceDelimitationItem)\n"),
                                 &r),
              S_OK);
    ASSERT_TRUE(wait(3)) << scp.Output();
    EXPECT_EQ(answers[2].event, 29);
    EXPECT_EQ(answers[2].status, 0) << scp.Output();

    // The action is sent to the film box created above and needs no data set, so the token is 0.
    ASSERT_EQ(b->SendNActionRequest(hNet, 1, 4, Text(kFilmBox), Text(box), 1, 0, &r), S_OK);
    ASSERT_TRUE(wait(4)) << scp.Output();
    EXPECT_EQ(answers[3].event, 31);
    EXPECT_EQ(answers[3].status, 0) << scp.Output();

    ASSERT_EQ(b->SendNDeleteRequest(hNet, 1, 5, Text(kFilmBox), Text(box), &r), S_OK);
    ASSERT_TRUE(wait(5)) << scp.Output();
    EXPECT_EQ(answers[4].event, 35);
    EXPECT_EQ(answers[4].status, 0) << scp.Output();
    // Repeats the delete with a new message number. The printer has to report that the instance is
    // gone, which shows that the first delete took effect and that a failure status comes through
    // unchanged.
    ASSERT_EQ(b->SendNDeleteRequest(hNet, 1, 6, Text(kFilmBox), Text(box), &r), S_OK);
    ASSERT_TRUE(wait(6)) << scp.Output();
    EXPECT_EQ(answers[5].status, 0x0112) << "no such instance any more";
    // The requests were numbered 1 to 6, so the answers must carry the same numbers in the same
    // order.
    for (size_t k = 0; k < answers.size(); ++k) EXPECT_EQ(answers[k].msg, static_cast<int>(k + 1));
    Release(b);
}

} // namespace

namespace {

// A handler that closes the accepted client inside that client's own event:
// its handle dies at once, the object goes once the engine has left it, and
// the provider goes on serving.
TEST_F(DicomNet, CloseOfAClientInsideItsOwnEvent) {
    const uint16_t port = StartListening(a);
    LONG closedInside = 0;
    VARIANT_BOOL vb = VARIANT_FALSE;
    HRESULT afterClose = S_OK;
    a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT r = 0;
        if (id == 2) a->Accept(&r);
        if (id == 6) AcceptAll(a, L(v[0]), L(v[1]));
        if (id == 22) {
            a->SendCEchoResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])), v[3].bstrVal, 0,
                                 &r);
            // Closes just the first client, so the second echoscu can finish normally and prove
            // that the provider still works.
            if (!closedInside) {
                closedInside = L(v[0]);
                a->Close(closedInside);
                // Asked inside the same event, directly after the Close: the handle must be
                // refused at this point, even though the engine is still busy with that client
                // further up the stack.
                afterClose = a->IsConnected(closedInside, &vb);
            }
        }
        if (id == 10) a->SendReleaseResponse(L(v[0]), &r);
    };
    Child first({"echoscu", "-aec", "CONTROL", "127.0.0.1", std::to_string(port)}, dir + "/first.log");
    // The exit code is not checked, because the connection is cut while echoscu is using it.
    first.Finish(10000);
    ASSERT_NE(closedInside, 0);
    EXPECT_EQ(afterClose, kRaised(20009));
    // Gives the engine time to leave the client, whose object cannot go while its event is
    // running.
    PumpFor(100);
    LONG count = -1;
    a->GetClientCount(a.Net(), &count);
    EXPECT_EQ(count, 0);
    Child second({"echoscu", "-aec", "CONTROL", "127.0.0.1", std::to_string(port)}, dir + "/second.log");
    EXPECT_EQ(second.Finish(10000), 0) << second.Output();
}

} // namespace

namespace {

// storescu proposes several presentation contexts; the handler accepts every
// other one and rejects the rest as the user: storescu's own account of the
// accept shows each context with the result the handler gave it, and its
// files go over the contexts that were accepted.
TEST_F(DicomNet, StorescuSeesTheResultsTheHandlerSet) {
    const uint16_t port = StartListening(a);
    std::map<int, std::string> given; // context id -> dcmtk's word for our result
    int stores = 0;
    a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT r = 0;
        if (id == 2) a->Accept(&r);
        if (id == 6) {
            const LONG req = L(v[1]);
            // The accept is built here by hand, as AcceptAll would accept every context.
            a->CreateAssociate(VARIANT_FALSE, &r);
            const LONG ac = a.Pdu();
            a->SetImplementClass(ac, VARIANT_TRUE, Text("1.2.826.0.1.3680043.9.7777.118"), &r);
            LONG n = 0;
            a->GetPresentationCount(req, &n);
            for (LONG i = 0; i < n; ++i) {
                SHORT ctx = 0;
                a->GetPresentationID(req, i, &ctx);
                BSTR abs = nullptr, ts = nullptr;
                a->GetPresentationAbstract(req, ctx, &abs);
                a->GetTransferSyntax(req, ctx, 0, &ts);
                // Decides by position and not by identifier: positions 0, 2 and 4 are accepted, 1
                // and 3 rejected. Identifiers are all odd and would give no alternation.
                const bool accept = i % 2 == 0;
                a->AddPresentation(ac, ctx, accept ? PDU_ACCEPT_RESULT_SUCCESS : PDU_ACCEPT_RESULT_USER_REJECT, abs, &r);
                a->AddTransferSyntax(ac, ctx, ts, &r);
                // Notes the word storescu uses for this result, so the map can be compared
                // directly with what is read from the log.
                given[ctx] = accept ? "Accepted" : "User Rejection";
                SysFreeString(abs);
                SysFreeString(ts);
            }
            a->SendAssociateAccept(L(v[0]), &r);
        }
        if (id == 13) {
            ++stores;
            a->SendCStoreResponse(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])), v[3].bstrVal,
                                  v[4].bstrVal, 0, &r);
        }
        if (id == 10) a->SendReleaseResponse(L(v[0]), &r);
    };
    // Two syntaxes, explicit and implicit, to be sent over whichever contexts remain after the
    // rejections.
    const std::string one = Image("m1", ""), two = Image("m2", "dcmconv -q +ti");
    Child store({"storescu", "-d", "-aec", "CONTROL", "127.0.0.1", std::to_string(port), one, two},
                dir + "/storescu.log");
    EXPECT_EQ(store.Finish(20000), 0) << store.Output();
    // At least two contexts are needed for one to be rejected. With a single one the test would
    // pass without covering the rejection.
    ASSERT_GE(given.size(), 2u);
    // the contexts of the accept as storescu logs them
    std::map<int, std::string> seen;
    std::istringstream log(store.Output());
    // The debug log lists contexts for the request as well, without our results, so lines are
    // taken from the accept's block only.
    bool inAccept = false;
    for (std::string line; std::getline(log, line);) {
        if (line.find("BEGIN A-ASSOCIATE-AC") != std::string::npos) inAccept = true;
        if (line.find("END A-ASSOCIATE-AC") != std::string::npos) inAccept = false;
        const size_t at = line.find("Context ID:");
        if (!inAccept || at == std::string::npos) continue;
        // "Context ID:" is 11 characters long. What follows is the number, which stoi reads past
        // leading blanks, and then the result in parentheses.
        const std::string rest = line.substr(at + 11);
        const size_t o = rest.find('('), c = rest.rfind(')');
        seen[std::stoi(rest)] = rest.substr(o + 1, c - o - 1);
    }
    EXPECT_EQ(seen, given) << store.Output();
    EXPECT_EQ(stores, 2) << store.Output();
}

} // namespace

namespace {
// A script's argument list: shorts, longs and texts as VARIANTs, freed at the end.
struct Args {
    std::vector<VARIANT> v;
    Args() = default;
    // The texts are owned by this object and freed once in its destructor, so a copy would free
    // them twice. Functions that build an argument list return it by unique_ptr.
    Args(const Args &) = delete;
    Args &operator=(const Args &) = delete;
    ~Args() {
        for (VARIANT &x : v) VariantClear(&x);
    }
    // Returns the object itself, so a list can be written as one chain in the order the member
    // declares its parameters.
    Args &S(SHORT n) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I2;
        x.iVal = n;
        v.push_back(x);
        return *this;
    }
    Args &L(LONG n) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_I4;
        x.lVal = n;
        v.push_back(x);
        return *this;
    }
    Args &T(const std::string &s) {
        VARIANT x;
        VariantInit(&x);
        x.vt = VT_BSTR;
        // Allocated here and released by the destructor's VariantClear, so the caller's string
        // need not outlive the call.
        x.bstrVal = SysAllocStringLen(nullptr, static_cast<UINT>(s.size()));
        for (size_t i = 0; i < s.size(); ++i) x.bstrVal[i] = static_cast<OLECHAR>(static_cast<unsigned char>(s[i]));
        v.push_back(x);
        return *this;
    }
};

// Calls a member by name with the arguments in declared order; the short it
// answers, or the failure (a raised error as the exception's code, as a
// script sees it).
HRESULT ByName(IDispatch *d, const OLECHAR *name, const Args &args, SHORT *ret) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0x409, &id);
    // An unknown name ends here and leaves ret as it was.
    if (FAILED(hr)) return hr;
    // DISPPARAMS wants the last argument first, so the list is turned round. The copies share
    // their strings with args, which still owns them, and are therefore not cleared.
    std::vector<VARIANT> rev(args.v.rbegin(), args.v.rend());
    DISPPARAMS dp{rev.empty() ? nullptr : rev.data(), nullptr, static_cast<UINT>(rev.size()), 0};
    VARIANT r;
    VariantInit(&r);
    EXCEPINFO ei{};
    hr = d->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &dp, &r, &ei, nullptr);
    // -32768 stands for an answer that is not a short, so a test cannot take a missing result for
    // status 0.
    if (ret) *ret = r.vt == VT_I2 ? r.iVal : -32768;
    VariantClear(&r);
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);
    // A raised error is unwrapped to its code, so it can be compared with kRaised just as for a
    // direct call.
    return hr == DISP_E_EXCEPTION ? ei.scode : hr;
}
} // namespace

// The retrieve and normalized services a script drives by name: each
// request reaches the other control's request event with every argument,
// the response sent from inside that event reaches the requester's response
// event with its own, a data set travels where one is given; and each send
// member refuses a connection handle of 0.
TEST_F(DicomNet, RetrieveAndNormalizedServicesRoundTripByName) {
    const uint16_t port = StartListening(a);
    LONG client = 0;
    a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT r = 0;
        if (id == 2) EXPECT_EQ(a->Accept(&r), S_OK);
        if (id == 6) {
            client = L(v[0]);
            AcceptAll(a, client, L(v[1]));
        }
    };
    Propose(b, {{kPrinter, kImplicitLE}}, "SCP", "SCU");
    ASSERT_TRUE(Associate(b, port));
    const LONG hNet = b.Net();
    ASSERT_NE(client, 0);
    // a data set of one element, as a request or response carries it
    const std::string dump = dir + "/ds.txt", file = dir + "/ds.dcm";
    std::ofstream(dump) << "(0010,0010) PN [DOE^JOHN]\n(0010,0020) LO [PID77]\n";
    ASSERT_EQ(std::system(("dump2dcm -q '" + dump + "' '" + file + "'").c_str()), 0);
    IDispatch *ds = DataSet();
    ASSERT_EQ(Load(ds, file), S_OK);
    const LONG hDS = Token(ds);
    const std::string cls = kPrinter, inst = kPrinterInstance;
    // As a SHORT this is -256, the form in which both the argument and the event carry it.
    const SHORT pending = static_cast<SHORT>(0xFF00);

    // One row describes a request and its response: the names, the events they raise and which
    // optional arguments they have. The two builders and the checks below read the same row, so a
    // new service needs a row and perhaps one more flag.
    struct Service {
        const char16_t *request, *response;
        DISPID requestEvent, responseEvent;
        bool instance;      // the N-services name an instance
        bool counters;      // C-GET and C-MOVE answer with sub-operation counts
        SHORT typeId;       // event or action type, 0 for none
        bool requestData, responseData;
        const char *moveAE; // C-MOVE's destination, else null
    };
    const Service services[] = {
        {u"SendCGetRequest", u"SendCGetResponse", 17, 18, false, true, 0, true, false, nullptr},
        {u"SendCMoveRequest", u"SendCMoveResponse", 19, 20, false, true, 0, true, false, "DESTINATION"},
        {u"SendNSetRequest", u"SendNSetResponse", 28, 29, true, false, 0, true, true, nullptr},
        {u"SendNActionRequest", u"SendNActionResponse", 30, 31, true, false, 7, true, true, nullptr},
        {u"SendNCreateRequest", u"SendNCreateResponse", 32, 33, true, false, 0, true, true, nullptr},
        {u"SendNDeleteRequest", u"SendNDeleteResponse", 34, 35, true, false, 0, false, false, nullptr},
    };
    // Counted up before each use, so the services run as messages 301 to 306 and a late response
    // cannot pass for the current one.
    SHORT message = 300;
    for (const Service &s : services) {
        SCOPED_TRACE(std::string(s.request, s.request + std::char_traits<char16_t>::length(s.request)));
        ++message;
        // request: hNet, context, message, class, then priority (C) or instance (N), ...
        auto request = [&](LONG net) {
            // The list is made on the heap because Args cannot be copied, and the lambda has to
            // hand it out.
            auto args = std::make_unique<Args>();
            args->L(net).S(1).S(message).T(cls);
            if (s.instance) args->T(inst);
            else args->S(COMMAND_PRIORITY_HIGH);
            if (s.moveAE) args->T(s.moveAE);
            if (s.typeId) args->S(s.typeId);
            // Delete has no data set parameter, so nothing is added. The other members need the
            // argument even when there is no data set, in which case it is 0.
            if (s.request != std::u16string(u"SendNDeleteRequest")) args->L(s.requestData ? hDS : 0);
            return args;
        };
        auto response = [&](LONG net, SHORT ctx, SHORT msg) {
            auto args = std::make_unique<Args>();
            args->L(net).S(ctx).S(msg).T(cls);
            if (s.instance) args->T(inst);
            args->S(s.counters ? pending : SHORT(0));
            // Four different counts, for remaining, completed, failed and warning, so that two
            // exchanged arguments would be noticed at the other end.
            if (s.counters) args->S(3).S(2).S(1).S(4);
            if (s.typeId) args->S(s.typeId);
            if (s.responseEvent != 35) args->L(s.responseData ? hDS : 0);
            return args;
        };
        SHORT answered = -1;
        a.sink.Clear();
        b.sink.Clear();
        a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
            if (id != s.requestEvent) return;
            EXPECT_EQ(L(v[0]), client);
            // The response is sent from inside the request's event and takes its context and
            // message number from the event, not from the test's own variables.
            auto args = response(L(v[0]), static_cast<SHORT>(I(v[1])), static_cast<SHORT>(I(v[2])));
            EXPECT_EQ(ByName(a.c, s.response, *args, &answered), S_OK);
        };
        bool heard = false;
        b.on = [&](DISPID id, const std::vector<VARIANT> &) { heard |= id == s.responseEvent; };
        SHORT r = -1;
        auto args = request(hNet);
        ASSERT_EQ(ByName(b.c, s.request, *args, &r), S_OK);
        // By name the status comes back as the call's result and is 0 on success, whereas pRet of
        // a direct call is left untouched.
        EXPECT_EQ(r, 0);
        PumpUntil([&] { return heard; });
        ASSERT_TRUE(heard);
        EXPECT_EQ(answered, 0);
        // the request event's arguments
        const auto *rq = a.Last(s.requestEvent);
        ASSERT_NE(rq, nullptr);
        // Starts at 1 because the connection in place 0 was checked in the handler. k then walks
        // through the arguments in the order the service declares them.
        size_t k = 1;
        EXPECT_EQ(I(rq->args[k++]), 1);
        EXPECT_EQ(I(rq->args[k++]), message);
        EXPECT_EQ(T(rq->args[k++]), cls);
        if (s.instance) EXPECT_EQ(T(rq->args[k++]), inst);
        else EXPECT_EQ(I(rq->args[k++]), COMMAND_PRIORITY_HIGH);
        if (s.moveAE) EXPECT_EQ(T(rq->args[k++]), s.moveAE);
        if (s.typeId) EXPECT_EQ(I(rq->args[k++]), s.typeId);
        if (s.requestEvent != 34) EXPECT_EQ(L(rq->args[k++]) != 0, s.requestData) << "the data set";
        // Every argument has been looked at, so one too many in the event fails here.
        EXPECT_EQ(k, rq->args.size());
        // the response event's
        const auto *rs = b.Last(s.responseEvent);
        ASSERT_NE(rs, nullptr);
        k = 0;
        EXPECT_EQ(L(rs->args[k++]), hNet);
        EXPECT_EQ(I(rs->args[k++]), 1);
        EXPECT_EQ(I(rs->args[k++]), message);
        EXPECT_EQ(T(rs->args[k++]), cls);
        if (s.instance) EXPECT_EQ(T(rs->args[k++]), inst);
        EXPECT_EQ(I(rs->args[k++]), s.counters ? pending : 0);
        // The counters must arrive in the order they were sent.
        if (s.counters)
            for (int want : {3, 2, 1, 4}) EXPECT_EQ(I(rs->args[k++]), want);
        if (s.typeId) EXPECT_EQ(I(rs->args[k++]), s.typeId);
        if (s.responseEvent != 35) EXPECT_EQ(L(rs->args[k++]) != 0, s.responseData) << "the data set";
        EXPECT_EQ(k, rs->args.size());
        // no connection: status 9, raised
        auto none = request(0);
        // The same argument list with connection 0 is refused for the request, and the response
        // below is refused on the other control.
        EXPECT_EQ(ByName(b.c, s.request, *none, &r), kRaised(20009));
        auto noneBack = response(0, 1, message);
        EXPECT_EQ(ByName(a.c, s.response, *noneBack, &r), kRaised(20009));
    }
    // the provider answers the release at once
    a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT rr = 0;
        if (id == 10) a->SendReleaseResponse(L(v[0]), &rr);
    };
    // The last handler refers to variables of the loop that are gone. Release would chain it, so
    // it has to be removed first.
    b.on = nullptr;
    Release(b);
}

namespace {
// A member by name with VARIANT arguments in declared order: its result,
// and the failure (a raised error as the exception's code).
HRESULT ByNameV(IDispatch *d, const OLECHAR *name, std::vector<VARIANT> args, VARIANT *result) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0x409, &id);
    // Everything that depends on a known DISPID stays inside this branch, while the arguments are
    // freed after it in either case.
    if (SUCCEEDED(hr)) {
        std::vector<VARIANT> rev(args.rbegin(), args.rend());
        DISPPARAMS dp{rev.empty() ? nullptr : rev.data(), nullptr, static_cast<UINT>(rev.size()), 0};
        EXCEPINFO ei{};
        // Overwrites the result without freeing it, so a caller that uses the same VARIANT again
        // clears it in between.
        VariantInit(result);
        hr = d->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &dp, result, &ei, nullptr);
        SysFreeString(ei.bstrSource);
        SysFreeString(ei.bstrDescription);
        SysFreeString(ei.bstrHelpFile);
        if (hr == DISP_E_EXCEPTION) hr = ei.scode;
    }
    // The function takes over the values in args, so a caller may write Bytes or VS straight into
    // the call and has nothing to free.
    for (VARIANT &v : args) VariantClear(&v);
    return hr;
}
VARIANT VS(const std::string &s) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_BSTR;
    r.bstrVal = SysAllocStringLen(nullptr, static_cast<UINT>(s.size()));
    for (size_t i = 0; i < s.size(); ++i) r.bstrVal[i] = static_cast<OLECHAR>(static_cast<unsigned char>(s[i]));
    return r;
}
// A result as text, for comparing any type.
std::string Shown(VARIANT &v) {
    if (v.vt == VT_BSTR) return Narrow(v.bstrVal);
    if (v.vt == (VT_ARRAY | VT_UI1)) {
        std::string s;
        // A comma follows every byte, the last one too: the bytes 7 and 8 read "7,8,".
        for (uint8_t b : FromBytes(v)) s += std::to_string(b) + ",";
        return s;
    }
    VARIANT c;
    VariantInit(&c);
    // Numbers and truth values all go through VT_I4, so VARIANT_TRUE reads "-1" and false reads
    // "0". A type that cannot be converted shows its number in angle brackets, which matches no
    // expected text.
    if (FAILED(VariantChangeType(&c, &v, 0, VT_I4))) return "<" + std::to_string(v.vt) + ">";
    return std::to_string(c.lVal);
}
} // namespace

// The association's members by name: each setter, then its getter reading
// back what it set, on the control's own request; the presence tests raise
// status 9 for an item that is not there; every member refuses a handle of
// 0; and the items set reach the provider in the request it receives.
TEST_F(DicomNet, AssociationMembersSetAndReadBackByName) {
    const uint16_t port = StartListening(a);
    Propose(b, {{kVerification, kImplicitLE}}, "SCP", "SCU");
    const LONG h = b.Pdu();
    ASSERT_NE(h, 0);
    // The same object as b.c, used through IDispatch to reach the members as a script does.
    IDispatch *d = b.c;
    VARIANT r;
    // absent items first: status 9, raised
    for (const char16_t *test : {u"IsImplementVersion", u"IsAsyncOperations"})
        EXPECT_EQ(ByNameV(d, test, {I4(h)}, &r), kRaised(20009));
    const char *app = "1.2.840.10008.3.1.1.1", *impl = "1.2.826.0.1.3680043.9.7777.162";
    // The rows run in order on one association and build on each other: deleting user item 0
    // leaves the second item's bytes in its place, and deleting transfer syntax 0 leaves the
    // explicit one. The functions take h as a parameter and capture nothing, so the loop can call
    // them again with 0. A row without a setter checks a further effect of the one before.
    const struct Row {
        const char16_t *setter;
        std::vector<VARIANT> (*set)(LONG h);
        const char16_t *getter;
        std::vector<VARIANT> (*get)(LONG h);
        std::string want;
    } rows[] = {
        {u"SetRequest", [](LONG h) { return std::vector<VARIANT>{I4(h), Bool(false)}; }, u"IsRequest",
         [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "0"},
        {u"SetRequest", [](LONG h) { return std::vector<VARIANT>{I4(h), Bool(true)}; }, u"IsRequest",
         [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "-1"},
        {u"SetVersion", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(1)}; }, u"GetVersion",
         [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "1"},
        {u"SetApplication", [](LONG h) { return std::vector<VARIANT>{I4(h), VS("1.2.840.10008.3.1.1.1")}; },
         u"GetApplication", [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, app},
        {u"SetPresentationAbstract", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(1), VS(kVerification)}; },
         u"GetPresentationAbstract", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(1)}; }, kVerification},
        {u"SetTransferSyntax", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(1), I4(0), VS(kImplicitLE)}; },
         u"GetTransferSyntax", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(1), I4(0)}; }, kImplicitLE},
        {u"SetMaxLength", [](LONG h) { return std::vector<VARIANT>{I4(h), Bool(true), I4(16384)}; }, u"GetMaxLength",
         [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "16384"},
        {u"SetImplementClass",
         [](LONG h) { return std::vector<VARIANT>{I4(h), Bool(true), VS("1.2.826.0.1.3680043.9.7777.162")}; },
         u"GetImplementClass", [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, impl},
        {u"SetImplementVersion", [](LONG h) { return std::vector<VARIANT>{I4(h), Bool(true), VS("YORVEX_162")}; },
         u"GetImplementVersion", [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "YORVEX_162"},
        {u"SetAsyncOperations", [](LONG h) { return std::vector<VARIANT>{I4(h), Bool(true), I2(3), I2(0x105)}; },
         u"GetInvokedOperationsCount", [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "3"},
        {nullptr, nullptr, u"GetPerformedOperationsCount", [](LONG h) { return std::vector<VARIANT>{I4(h)}; },
         "5"}, // the low 8 bits
        {nullptr, nullptr, u"IsImplementVersion", [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "-1"},
        {nullptr, nullptr, u"IsAsyncOperations", [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "-1"},
        {u"AddUserInfo", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(0x60), Bytes({1, 2, 3}), I2(3)}; },
         u"GetUserInfoCount", [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "1"},
        {u"AddUserInfo", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(0x61), Bytes({7, 8}), I2(2)}; },
         u"GetUserInfoCount", [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "2"},
        {u"DeleteUserInfo", [](LONG h) { return std::vector<VARIANT>{I4(h), I4(0)}; }, u"GetUserInfoData",
         [](LONG h) { return std::vector<VARIANT>{I4(h), I4(0)}; }, "7,8,"},
        {u"AddTransferSyntax", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(1), VS(kExplicitLE)}; },
         u"GetTransferCount", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(1)}; }, "2"},
        {u"DeleteTransferSyntax", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(1), I4(0)}; },
         u"GetTransferSyntax", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(1), I4(0)}; }, kExplicitLE},
        {u"AddPresentation", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(3), I2(0), VS(kPrinter)}; },
         u"GetPresentationCount", [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "2"},
        {u"DeletePresentation", [](LONG h) { return std::vector<VARIANT>{I4(h), I2(3)}; }, u"GetPresentationCount",
         [](LONG h) { return std::vector<VARIANT>{I4(h)}; }, "1"},
    };
    int k = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << "row " << k++);
        if (row.setter) {
            EXPECT_EQ(ByNameV(d, row.setter, row.set(h), &r), S_OK);
            VariantClear(&r);
            // no association: status 9, raised
            EXPECT_EQ(ByNameV(d, row.setter, row.set(0), &r), kRaised(20009));
            VariantClear(&r);
        }
        ASSERT_EQ(ByNameV(d, row.getter, row.get(h), &r), S_OK);
        // The getter is compared as text, so one table can hold numbers, UIDs, truth values and
        // byte arrays.
        EXPECT_EQ(Shown(r), row.want);
        VariantClear(&r);
    }
    // what the provider receives in the request
    std::string gotVersion, gotClass;
    LONG gotMax = 0;
    SHORT gotInvoked = 0, gotPerformed = 0;
    // Reads the items from the association that arrived and not from the one that was built, so
    // the values have been through the PDU.
    a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT rr = 0;
        if (id == 2) EXPECT_EQ(a->Accept(&rr), S_OK);
        if (id != 6) return;
        const LONG req = L(v[1]);
        BSTR t = nullptr;
        a->GetImplementVersion(req, &t);
        gotVersion = Narrow(t);
        SysFreeString(t);
        t = nullptr;
        a->GetImplementClass(req, &t);
        gotClass = Narrow(t);
        SysFreeString(t);
        a->GetMaxLength(req, &gotMax);
        // The two operation counts were set together by one call. The second was given as 0x105
        // and has to arrive as 5.
        a->GetInvokedOperationsCount(req, &gotInvoked);
        a->GetPerformedOperationsCount(req, &gotPerformed);
        AcceptAll(a, L(v[0]), req);
    };
    // The association sent is the one the rows have worked on, with its request flag set back to
    // true and its one remaining context.
    ASSERT_TRUE(Associate(b, port));
    EXPECT_EQ(gotVersion, "YORVEX_162");
    EXPECT_EQ(gotClass, impl);
    EXPECT_EQ(gotMax, 16384);
    EXPECT_EQ(gotInvoked, 3);
    EXPECT_EQ(gotPerformed, 5);
    // Replaces the handler that answered the association with one that answers the release.
    // Without it Release would wait until its limit.
    a.on = [&](DISPID id, const std::vector<VARIANT> &v) {
        SHORT rr = 0;
        if (id == 10) a->SendReleaseResponse(L(v[0]), &rr);
    };
    Release(b);
}
