// URL monikers: a binding to storage heard through its callback on the
// calling thread's message loop (start, data with first, intermediate and
// last flags, stop), its failures and its abort, the callback's place in the
// bind context, and downloads to a file.
#include "net/inet_test_util.h"

#include <yx/yxcomctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives URL monikers against files and local servers and records what they report. Recorder is
// the callback that notes each start, progress figure, data flag and stop, and gathers the bytes.
// The UrlMon fixture makes a folder with one file of known contents; its Bind starts a binding
// with a Recorder, and Pump then runs the message loop until a stop is heard. Because the data
// arrives only through that loop, a test has to call Pump after Bind before it looks at the data
// or the stops.
class Recorder final : public IBindStatusCallback {
public:
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
            *ppv = static_cast<IBindStatusCallback *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, since the recorders live on the test's stack. The count
    // starts at 1 for the test itself, so being back at 1 means that nobody else holds the object.
    ULONG Release() override { return --refs; }
    // Keeps its own reference to the binding, so that Abort can be called during a later
    // notification or after the stop. A binding from an earlier start is released first.
    HRESULT OnStartBinding(DWORD, IBinding *b) override {
        ++starts;
        if (binding) binding->Release();
        binding = b;
        if (b) b->AddRef();
        return S_OK;
    }
    HRESULT GetPriority(LONG *p) override { return *p = 0, S_OK; }
    HRESULT OnLowResource(DWORD) override { return S_OK; }
    HRESULT OnProgress(ULONG progress, ULONG most, ULONG code, LPCOLESTR) override {
        progressHeard.push_back({progress, most, code});
        return S_OK;
    }
    HRESULT OnStopBinding(HRESULT hr, LPCOLESTR) override {
        stops.push_back(hr);
        return S_OK;
    }
    // Asks for both the binding and its storage to be asynchronous, so BindToStorage returns at
    // once and a read may find that no more data has come yet.
    HRESULT GetBindInfo(DWORD *f, BINDINFO *) override { return *f = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE, S_OK; }
    HRESULT OnDataAvailable(DWORD flags, DWORD size, FORMATETC *, STGMEDIUM *m) override {
        flagsHeard.push_back(flags);
        sizes.push_back(size);
        char buf[4096];
        ULONG got = 0;
        // Reads until the stream fails or gives no bytes. Having nothing more for now also ends
        // the loop, and the rest comes with the next notification, so data grows across calls.
        while (m && m->tymed == TYMED_ISTREAM && SUCCEEDED(m->pstm->Read(buf, sizeof buf, &got)) && got)
            data.append(buf, got);
        // Aborts from inside the notification itself, after the part has been read and recorded.
        if (abortAfterFirst && binding) binding->Abort();
        return S_OK;
    }
    HRESULT OnObjectAvailable(const IID &, IUnknown *) override { return S_OK; }
    ~Recorder() {
        if (binding) binding->Release();
    }

    ULONG refs = 1;
    int starts = 0;
    IBinding *binding = nullptr;
    std::vector<HRESULT> stops;
    std::vector<DWORD> flagsHeard, sizes;
    struct Figures {
        ULONG progress, most, code;
    };
    std::vector<Figures> progressHeard;
    std::string data;
    bool abortAfterFirst = false;
};

class UrlMon : public testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/yxurlmonXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        // Large enough to arrive in several parts, which the tests on flags and progress depend
        // on.
        bytes.resize(200000);
        uint32_t seed = 7;
        // A fixed seed gives the same bytes on each run, and their irregular pattern makes a lost,
        // repeated or swapped part show up when compared.
        for (char &c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
        std::ofstream(dir + "/a.bin", std::ios::binary) << bytes;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    // Binds the URL with the recorder; the binding's HRESULT.
    HRESULT Bind(const std::u16string &url, Recorder &rec) {
        IMoniker *mk = nullptr;
        IBindCtx *bc = nullptr;
        EXPECT_EQ(CreateURLMoniker(nullptr, url.c_str(), &mk), S_OK);
        EXPECT_EQ(CreateBindCtx(0, &bc), S_OK);
        EXPECT_EQ(RegisterBindStatusCallback(bc, &rec, nullptr, 0), S_OK);
        IStream *s = nullptr;
        const HRESULT hr = mk->BindToStorage(bc, nullptr, IID_IStream, reinterpret_cast<void **>(&s));
        // No stream is handed back directly, even on success; the contents come through
        // OnDataAvailable.
        EXPECT_EQ(s, nullptr);
        // The callback leaves the bind context before any data has come, so a running binding must
        // hold the callback itself.
        RevokeBindStatusCallback(bc, &rec);
        bc->Release();
        mk->Release();
        return hr;
    }
    // Gives up after 2000 rounds with a pause of 2 ms each, about four seconds. It reports nothing
    // then: stops is still empty, and the caller's check on it fails.
    static void Pump(const Recorder &rec) {
        for (int i = 0; i < 2000 && rec.stops.empty(); ++i) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            if (rec.stops.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Widens byte by byte, which is right only for ASCII text such as these paths and URLs.
    static std::u16string Wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }
    // Names come in the order the folder lists them, so a caller that compares them has to sort
    // first. Names starting with a dot are left out.
    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.') out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }

    std::string dir, bytes;
};

TEST_F(UrlMon, AFileComesInPartsFirstToLastThenTheBindingStops) {
    // The same file as a plain path and as a file URL; both must behave alike.
    for (const std::string &url : {dir + "/a.bin", "file://" + dir + "/a.bin"}) {
        SCOPED_TRACE(url);
        Recorder rec;
        EXPECT_EQ(Bind(Wide(url), rec), MK_S_ASYNCHRONOUS);
        EXPECT_EQ(rec.starts, 1); // at once, with the binding
        EXPECT_NE(rec.binding, nullptr);
        EXPECT_TRUE(rec.flagsHeard.empty()); // the data waits for the message loop
        Pump(rec);
        ASSERT_EQ(rec.stops, std::vector<HRESULT>{S_OK});
        EXPECT_EQ(rec.data, bytes);
        // Three is the least that gives a first, an intermediate and a last notification. It is an
        // ASSERT because front() and back() need entries.
        ASSERT_GE(rec.flagsHeard.size(), 3u);
        EXPECT_EQ(rec.flagsHeard.front(), DWORD{BSCF_FIRSTDATANOTIFICATION});
        EXPECT_EQ(rec.flagsHeard.back(), DWORD{BSCF_LASTDATANOTIFICATION});
        for (size_t i = 1; i + 1 < rec.flagsHeard.size(); ++i)
            EXPECT_EQ(rec.flagsHeard[i], DWORD{BSCF_INTERMEDIATEDATANOTIFICATION});
        EXPECT_EQ(rec.sizes.back(), bytes.size()); // what arrived so far, in all
        EXPECT_EQ(rec.binding->Abort(), E_FAIL);   // over already
    }
}

// The progress of a body of many parts, from a file and from a loopback
// http server (read directly, and with a user through the internet client):
// begin, one figure per part, end; bytes so far of the length.
TEST_F(UrlMon, ProgressCountsUpToTheLengthPartByPart) {
    using namespace inettest;
    Child server;
    const int port = FreePort();
    // Serves the fixture's folder on the loopback address, so the three URLs lead to the same
    // bytes and to the same expected length.
    ASSERT_TRUE(server.StartOnPort({kPython, "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1",
                                    "--directory", dir},
                                   port));
    const std::string host = "127.0.0.1:" + std::to_string(port);
    for (const std::string &url : {dir + "/a.bin", "http://" + host + "/a.bin", "http://u:p@" + host + "/a.bin"}) {
        SCOPED_TRACE(url);
        Recorder rec;
        EXPECT_EQ(Bind(Wide(url), rec), MK_S_ASYNCHRONOUS);
        Pump(rec);
        ASSERT_EQ(rec.stops, std::vector<HRESULT>{S_OK});
        EXPECT_EQ(rec.data, bytes);
        const auto &heard = rec.progressHeard;
        ASSERT_GE(heard.size(), 4u);
        EXPECT_EQ(heard.front().code, ULONG{BINDSTATUS_BEGINDOWNLOADDATA});
        EXPECT_EQ(heard.back().code, ULONG{BINDSTATUS_ENDDOWNLOADDATA});
        size_t parts = 0;
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].most, bytes.size());
            if (i) EXPECT_GE(heard[i].progress, heard[i - 1].progress);
            if (heard[i].code == BINDSTATUS_DOWNLOADINGDATA) {
                ++parts;
                // Between two figures for parts the count must really grow. Other entries, such as
                // the end, may repeat the figure before them, so the check above them allows
                // equality.
                if (parts > 1) EXPECT_GT(heard[i].progress, heard[i - 1].progress) << i;
            }
        }
        EXPECT_GE(parts, 3u); // several parts, each with its figure
        // The opening entry already counts some bytes but not all of them, so it comes with the
        // first part and not before it.
        EXPECT_GT(heard.front().progress, 0u);
        EXPECT_LT(heard.front().progress, bytes.size());
        EXPECT_EQ(heard.back().progress, bytes.size());
    }
}

TEST_F(UrlMon, FailuresAndAnAbortEndWithOneStop) {
    Recorder missing;
    // A missing file does not fail the call: the binding starts, and the error arrives as its only
    // stop.
    EXPECT_EQ(Bind(Wide(dir + "/none.bin"), missing), MK_S_ASYNCHRONOUS);
    Pump(missing);
    EXPECT_EQ(missing.stops, std::vector<HRESULT>{INET_E_RESOURCE_NOT_FOUND});
    EXPECT_TRUE(missing.flagsHeard.empty());

    Recorder unknown;
    // An unknown scheme is refused by the call itself, so there is no start and no need to pump.
    EXPECT_EQ(Bind(u"gopher://127.0.0.1/a.bin", unknown), INET_E_UNKNOWN_PROTOCOL);
    EXPECT_EQ(unknown.starts, 0);

    Recorder aborted;
    aborted.abortAfterFirst = true;
    EXPECT_EQ(Bind(Wide(dir + "/a.bin"), aborted), MK_S_ASYNCHRONOUS);
    Pump(aborted);
    // Pump returns at the first stop. These extra rounds deliver whatever is still queued, so a
    // second stop or further data after the abort would be recorded and fail the checks.
    for (int i = 0; i < 20; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    EXPECT_EQ(aborted.stops, std::vector<HRESULT>{E_ABORT});
    EXPECT_EQ(aborted.flagsHeard.size(), 1u);
}

TEST_F(UrlMon, TheBindContextHoldsOneCallback) {
    Recorder a, b;
    IBindCtx *bc = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &bc), S_OK);
    IBindStatusCallback *previous = nullptr;
    EXPECT_EQ(RegisterBindStatusCallback(bc, &a, &previous, 0), S_OK);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(RegisterBindStatusCallback(bc, &b, &previous, 0), S_OK);
    // The displaced callback comes back with a reference of its own, which the test releases;
    // otherwise the count of a would not return to 1.
    EXPECT_EQ(previous, static_cast<IBindStatusCallback *>(&a));
    previous->Release();
    // Revoking a callback that has been displaced changes nothing: b is still held, as the next
    // call shows.
    EXPECT_EQ(RevokeBindStatusCallback(bc, &a), S_FALSE); // not the one held
    EXPECT_EQ(RevokeBindStatusCallback(bc, &b), S_OK);
    EXPECT_EQ(b.refs, 1u);
    EXPECT_EQ(a.refs, 1u);
    // a moniker bound without a callback refuses
    IMoniker *mk = nullptr;
    ASSERT_EQ(CreateURLMoniker(nullptr, u"/tmp", &mk), S_OK);
    IStream *s = nullptr;
    // Both callbacks are out of bc by now, so there is nowhere to report to and the binding is
    // refused.
    EXPECT_EQ(mk->BindToStorage(bc, nullptr, IID_IStream, reinterpret_cast<void **>(&s)), E_INVALIDARG);
    mk->Release();
    bc->Release();
    EXPECT_EQ(CreateURLMoniker(nullptr, u"", &mk), E_INVALIDARG);
}

TEST_F(UrlMon, DownloadsToAFileLeaveTheWholeFileOrNothing) {
    Recorder rec;
    const std::string to = dir + "/copy.bin";
    // No Pump here: the call returns only when the download is over, with the stop already
    // recorded.
    EXPECT_EQ(URLDownloadToFileA(nullptr, ("file://" + dir + "/a.bin").c_str(), to.c_str(), 0, &rec), S_OK);
    EXPECT_EQ(rec.stops, std::vector<HRESULT>{S_OK});
    std::ifstream in(to, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    // a missing source: no target, and no temporary file left beside it
    EXPECT_EQ(URLDownloadToFileA(nullptr, (dir + "/none.bin").c_str(), (dir + "/b.bin").c_str(), 0, nullptr),
              INET_E_RESOURCE_NOT_FOUND);
    std::vector<std::string> files = Files();
    std::sort(files.begin(), files.end());
    // Only the source and the first copy remain, so the failed download created no b.bin.
    EXPECT_EQ(files, (std::vector<std::string>{"a.bin", "copy.bin"}));
    EXPECT_EQ(URLDownloadToFileA(nullptr, "nosuch://x", (dir + "/b.bin").c_str(), 0, nullptr), INET_E_UNKNOWN_PROTOCOL);
}

TEST_F(UrlMon, FtpComesThroughTheInternetClient) {
    using namespace inettest;
    // The server gets a folder of its own below dir, so the file downloaded into dir at the end is
    // not among those it serves.
    mkdir((dir + "/root").c_str(), 0755);
    std::ofstream(dir + "/root/f.bin", std::ios::binary) << bytes;
    Child server;
    ASSERT_TRUE(server.StartAnnounced({kPython, ServersScript(), "ftp", dir + "/root", "u", "p"}));
    const std::string base = "ftp://u:p@127.0.0.1:" + std::to_string(server.port) + "/";
    Recorder rec;
    EXPECT_EQ(Bind(Wide(base + "f.bin"), rec), MK_S_ASYNCHRONOUS);
    Pump(rec);
    EXPECT_EQ(rec.stops, std::vector<HRESULT>{S_OK});
    EXPECT_EQ(rec.data, bytes);
    // Checked first because back() on an empty vector is undefined.
    ASSERT_FALSE(rec.progressHeard.empty());
    EXPECT_EQ(rec.progressHeard.back().progress, bytes.size());
    EXPECT_EQ(rec.progressHeard.back().most, bytes.size());
    Recorder missing;
    EXPECT_EQ(Bind(Wide(base + "none.bin"), missing), MK_S_ASYNCHRONOUS);
    Pump(missing);
    // A file missing on the server gives the same code as a missing local file, again through the
    // callback.
    EXPECT_EQ(missing.stops, std::vector<HRESULT>{INET_E_RESOURCE_NOT_FOUND});
    EXPECT_EQ(URLDownloadToFileA(nullptr, (base + "f.bin").c_str(), (dir + "/ftp.bin").c_str(), 0, nullptr), S_OK);
    std::ifstream in(dir + "/ftp.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

} // namespace
