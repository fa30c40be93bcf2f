// Files dropped on a window: the drop target registered for it sees
// DragEnter, DragOver and Drop with CF_HDROP data that DragQueryFile reads;
// a target that refuses gets DragLeave; damaged file lists read as empty.
#include <gtest/gtest.h>
#include <yx/yxcom.h>
#include <yxplat_testing.h>

#include <cstring>
#include <string>
#include <vector>

// Drives whole drags through YxTestDragFiles against a window made for the test, then feeds
// hand-built CF_HDROP blocks straight to DragQueryFileA. Target appends a word to its log in each
// drag callback and on Drop keeps the names and the point, so the order of calls can be compared
// as one string. The first test walks a fixed sequence of unregistered, registered, refusing and
// revoked, and each step relies on the state left by the one before.
YX_COM_DEFINE_MODULE()

namespace {

// Lives on the test's stack: Release only counts and deletes nothing, so refs can still be read
// after the revoke. The count starts at 1 for the test's own hold.
class Target final : public IDropTarget {
public:
    HRESULT QueryInterface(const IID &iid, void **p) override {
        if (iid == IID_IUnknown || iid == IID_IDropTarget) return *p = this, AddRef(), S_OK;
        return *p = nullptr, E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT DragEnter(IDataObject *d, DWORD, POINTL, DWORD *e) override {
        FORMATETC f = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        log += "enter ";
        // Refusal is told through the effect, not the result, which stays S_OK. A drag left at
        // DROPEFFECT_NONE ends in DragLeave instead of Drop.
        if (!accept || d->QueryGetData(&f) != S_OK) *e = DROPEFFECT_NONE;
        else *e = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD *e) override {
        log += "over ";
        *e = accept ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT DragLeave() override {
        log += "leave ";
        return S_OK;
    }
    HRESULT Drop(IDataObject *d, DWORD, POINTL pt, DWORD *e) override {
        log += "drop ";
        FORMATETC f = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m;
        if (d->GetData(&f, &m) != S_OK) return E_FAIL;
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT n = DragQueryFileA(m.hGlobal, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            char buf[260];
            // With a null buffer the call returns the name's length without its terminator, which
            // must match the count copied below.
            const UINT len = DragQueryFileA(m.hGlobal, i, nullptr, 0);
            EXPECT_EQ(DragQueryFileA(m.hGlobal, i, buf, sizeof buf), len);
            files.push_back(buf);
        }
        char small[4];
        // Four bytes hold three characters and the null, so "/tmp/first file.tif" is cut to "/tm"
        // and 3 is returned. This needs at least one file in the drop.
        EXPECT_EQ(DragQueryFileA(m.hGlobal, 0, small, sizeof small), 3u);
        EXPECT_EQ(std::string(small), files[0].substr(0, 3));
        where = pt;
        ReleaseStgMedium(&m);
        *e = DROPEFFECT_COPY;
        return S_OK;
    }
    ULONG refs = 1;
    bool accept = true;
    std::string log;
    std::vector<std::string> files;
    POINTL where{};
};

HWND NewWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "YxDropTestWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "YxDropTestWindow", "drop", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

TEST(ComDrop, FilesReachTheRegisteredTarget) {
    HWND w = NewWindow();
    ASSERT_NE(w, nullptr);
    Target t;
    const char *files[] = {"/tmp/first file.tif", "/tmp/zweite-ä.png"};
    DWORD e = DROPEFFECT_COPY;
    EXPECT_EQ(YxTestDragFiles(w, files, 2, 5, 6, 0, &e), DRAGDROP_E_NOTREGISTERED);
    ASSERT_EQ(RegisterDragDrop(w, &t), S_OK);
    EXPECT_EQ(RegisterDragDrop(w, &t), DRAGDROP_E_ALREADYREGISTERED);
    // One reference for the test and one for the registration; the refused second call must not
    // add another.
    EXPECT_EQ(t.refs, 2u);
    ASSERT_EQ(YxTestDragFiles(w, files, 2, 5, 6, 0, &e), S_OK);
    EXPECT_EQ(t.log, "enter over drop ");
    EXPECT_EQ(t.files, (std::vector<std::string>{files[0], files[1]}));
    EXPECT_EQ(t.where.x, 5);
    EXPECT_EQ(e, static_cast<DWORD>(DROPEFFECT_COPY));
    t.accept = false;
    t.log.clear();
    ASSERT_EQ(YxTestDragFiles(w, files, 1, 0, 0, 0, &e), S_OK);
    EXPECT_EQ(t.log, "enter over leave ");
    EXPECT_EQ(e, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(RevokeDragDrop(w), S_OK);
    EXPECT_EQ(RevokeDragDrop(w), DRAGDROP_E_NOTREGISTERED);
    EXPECT_EQ(t.refs, 1u);
    EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(uintptr_t{0x1234}), &t), DRAGDROP_E_INVALIDHWND);
    DestroyWindow(w);
    EXPECT_EQ(YxComLiveObjects(), 0);
}

TEST(ComDrop, DamagedFileListsReadAsEmpty) {
    auto block = [](const std::vector<uint8_t> &bytes) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        return h;
    };
    std::vector<uint8_t> good(sizeof(DROPFILES));
    // The names start right after the header, and the last FALSE marks them as single-byte text.
    // With "a.tif", its null and the null that ends the list, 7 bytes follow.
    const DROPFILES df = {sizeof(DROPFILES), {0, 0}, FALSE, FALSE};
    std::memcpy(good.data(), &df, sizeof df);
    for (char c : std::string("a.tif")) good.push_back(static_cast<uint8_t>(c));
    good.push_back(0);
    good.push_back(0);
    HGLOBAL h = block(good);
    EXPECT_EQ(DragQueryFileA(h, 0xFFFFFFFF, nullptr, 0), 1u);
    DragFinish(h);
    // Three bytes less takes both nulls and the "f", leaving "a.ti" without an end.
    std::vector<uint8_t> cut(good.begin(), good.end() - 3); // the name runs off the end
    h = block(cut);
    EXPECT_EQ(DragQueryFileA(h, 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(h);
    std::vector<uint8_t> far = good;
    // This is the low byte of the offset to the names, now 240, while the block is far shorter.
    far[0] = 0xF0; // names beyond the block
    h = block(far);
    EXPECT_EQ(DragQueryFileA(h, 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(h);
    // Four bytes cannot even hold the header.
    h = block(std::vector<uint8_t>(4));
    EXPECT_EQ(DragQueryFileA(h, 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(h);
}

} // namespace
