// What the dialog tests share: scripts that drive a modal dialog, the help
// and status callbacks recorded, bitmaps made from PNM pictures that outside
// tools write, and the preview drawn again by hand for comparison.
#pragma once

#include "family.h"

#include <yx/yxcommctl.h>
#include <yx/yxdisplay.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include "pnm_oracle.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace dlgtest {

// Runs the steps one per idle turn of the modal loop; when they are done the
// platform cancels whatever is still open.
struct Steps {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    HWND seen = nullptr;
    explicit Steps(std::vector<std::function<void(HWND)>> s) : steps(std::move(s)) { YxTestSetDialogScript(&Run, this); }
    ~Steps() { YxTestSetDialogScript(nullptr, nullptr); }
    Steps(const Steps &) = delete;
    Steps &operator=(const Steps &) = delete;
    static BOOL Run(HWND dlg, void *ctx) {
        auto *s = static_cast<Steps *>(ctx);
        s->seen = dlg;
        if (s->next >= s->steps.size()) return FALSE;
        s->steps[s->next++](dlg);
        return TRUE;
    }
    bool Shown() const { return seen != nullptr; }
};

inline std::string Text(HWND dlg, int id) {
    char buf[256] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}
inline std::string Caption(HWND w) {
    char buf[128] = "";
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}
inline bool Visible(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != FALSE; }
inline int Thumb(HWND dlg, int id) { return GetScrollPos(GetDlgItem(dlg, id), SB_CTL); }
inline std::string ComboItem(HWND dlg, int id, int i) {
    char buf[256] = "";
    SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
}
inline std::vector<std::string> ComboItems(HWND dlg, int id) {
    std::vector<std::string> v;
    const int n = static_cast<int>(SendDlgItemMessageA(dlg, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) v.push_back(ComboItem(dlg, id, i));
    return v;
}
// A tree's items under a parent (null: the roots), texts and item data.
struct TreeNode {
    std::string text;
    LPARAM data;
    HTREEITEM item;
};
inline std::vector<TreeNode> TreeLevel(HWND dlg, int id, HTREEITEM under) {
    HWND t = GetDlgItem(dlg, id);
    std::vector<TreeNode> v;
    auto next = [&](UINT code, HTREEITEM from) {
        return reinterpret_cast<HTREEITEM>(SendMessageA(t, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
    };
    for (HTREEITEM i = under ? next(TVGN_CHILD, under) : next(TVGN_ROOT, nullptr); i; i = next(TVGN_NEXT, i)) {
        char buf[128] = "";
        TVITEMA it{};
        it.mask = TVIF_TEXT | TVIF_PARAM;
        it.hItem = i;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        SendMessageA(t, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
        v.push_back({buf, it.lParam, i});
    }
    return v;
}
inline HTREEITEM TreeSelected(HWND dlg, int id) {
    return reinterpret_cast<HTREEITEM>(SendDlgItemMessageA(dlg, id, TVM_GETNEXTITEM, TVGN_CARET, 0));
}
// A two-level tree read: its roots, each root's children, and the text of
// the selected child (empty when no child is selected).
inline std::string TreeLevels(HWND dlg, int id, std::vector<TreeNode> *roots,
                              std::vector<std::vector<TreeNode>> *kids) {
    *roots = TreeLevel(dlg, id, nullptr);
    for (const auto &r : *roots) kids->push_back(TreeLevel(dlg, id, r.item));
    const HTREEITEM sel = TreeSelected(dlg, id);
    std::string selected;
    for (const auto &k : *kids)
        for (const auto &n : k)
            if (n.item == sel) selected = n.text;
    return selected;
}
// Chooses the item under a root as a person would.
inline bool TreeChoose(HWND dlg, int id, const char *root, const char *child = nullptr) {
    const LPCSTR path[] = {root, child};
    return YxTestTreeChoose(GetDlgItem(dlg, id), path, child ? 2 : 1, FALSE) != nullptr;
}
inline int ComboSel(HWND dlg, int id) { return static_cast<int>(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0)); }
inline bool HasContextHelp(HWND dlg) { return (GetWindowLongPtrA(dlg, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0; }
// The record a dialog of this library keeps in its user slot.
inline yxdlg::Common *Record(HWND dlg) { return yxdlg::RecordOf<yxdlg::Common>(dlg); }

inline int Beeps() {
    int n = 0;
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry e{};
        if (YxTestUserLogGet(i, &e) && e.nKind == YX_USERLOG_BEEP) ++n;
    }
    return n;
}

// The help callback's calls: dialog code, control, user data.
struct HelpCall {
    int code, control;
    void *user;
    bool operator==(const HelpCall &o) const { return code == o.code && control == o.control && user == o.user; }
};
inline std::vector<HelpCall> &HelpLog() {
    static std::vector<HelpCall> log;
    return log;
}
inline void Help(int32_t code, int32_t control, void *user) { HelpLog().push_back({code, control, user}); }

// A scratch folder that is also the outside tools' home and temp folder.
struct Scratch : pnm_oracle::ScratchDir {
    std::string Env() const {
        return "env HOME='" + path + "' XDG_CONFIG_HOME='" + path + "' XDG_CACHE_HOME='" + path + "' TMPDIR='" + path +
               "' LC_ALL=C ";
    }
    bool Tool(const std::string &cmd) const { return pnm_oracle::Run(Env() + cmd); }
};

// A 24-bit RGB bitmap of a PPM picture.
struct Bitmap {
    struct_YORL_Bitmap b{};
    Bitmap() { Y_InitBitmap(&b, 0, 0, 0); }
    explicit Bitmap(const pnm_oracle::Image &im) {
        Y_InitBitmap(&b, im.width, im.height, 24);
        b.nOrder = ORDER_RGB;
        b.nViewPerspective = TOP_LEFT; // row 0 is the top row, as in the file
        EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
        std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
        for (int y = 0; y < im.height; ++y) {
            for (int x = 0; x < im.width * 3; ++x) row[x] = static_cast<uint8_t>(im.samples[size_t(y) * im.width * 3 + x]);
            Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
        }
    }
    ~Bitmap() { Y_FreeBitmap(&b); }
    Bitmap(const Bitmap &) = delete;
    Bitmap &operator=(const Bitmap &) = delete;
    // The pixels as RGB samples row by row for 24 bits; other depths give
    // each row's significant bytes as they are.
    std::vector<uint8_t> Rgb() {
        std::vector<uint8_t> out, row(static_cast<size_t>(b.nBytesPerLine));
        const size_t used = (static_cast<size_t>(b.nWidth) * b.nBitsPerPixel + 7) / 8;
        for (int y = 0; y < b.nHeight; ++y) {
            Y_GetBitmapRow(&b, row.data(), y, b.nBytesPerLine);
            if (b.nBitsPerPixel != 24) {
                out.insert(out.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(used));
                continue;
            }
            for (int x = 0; x < b.nWidth; ++x)
                for (int c = 0; c < 3; ++c) out.push_back(row[size_t(x) * 3 + (b.nOrder == ORDER_BGR ? 2 - c : c)]);
        }
        return out;
    }
};

inline std::vector<uint8_t> Samples(const pnm_oracle::Image &im) {
    return std::vector<uint8_t>(im.samples.begin(), im.samples.end());
}

// A control's surface as RGB.
inline std::vector<uint8_t> ReadControl(HWND dlg, int id, int *w = nullptr, int *h = nullptr) {
    RECT r{};
    HWND c = GetDlgItem(dlg, id);
    GetClientRect(c, &r);
    std::vector<uint8_t> px(size_t(r.right) * r.bottom * 3);
    EXPECT_TRUE(YxTestReadWindow(c, 0, 0, r.right, r.bottom, px.data()));
    if (w) *w = r.right;
    if (h) *h = r.bottom;
    return px;
}

// The preview drawn the other way: the reduced copy with the operation,
// drawn by the frame's routine into a memory DC of the item's size.
inline std::vector<uint8_t> DrawnByHand(struct_YORL_Bitmap *preview, int w, int h,
                                        const std::function<int(struct_YORL_Bitmap *)> &op) {
    struct_YORL_Bitmap work;
    Y_InitBitmap(&work, 0, 0, 0);
    EXPECT_EQ(Y_CopyBitmap(&work, preview), YX_OK);
    EXPECT_EQ(op(&work), YX_OK);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP surf = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(surf));
    EXPECT_EQ(yxdlg::DrawPreview(mem, RECT{0, 0, w, h}, &work), YX_OK);
    std::vector<uint8_t> px(size_t(w) * h * 3);
    EXPECT_TRUE(YxTestReadDc(mem, 0, 0, w, h, px.data()));
    SelectObject(mem, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(surf));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    Y_FreeBitmap(&work);
    return px;
}

inline int MaxDiff(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    if (a.size() != b.size()) return 256;
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

} // namespace dlgtest
