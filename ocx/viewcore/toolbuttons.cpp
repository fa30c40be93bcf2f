// The tool bar objects' button array over the engine's tool bar calls.
#include "toolbuttons.h"

#include <yx/yxcomobj.h>
#include <yx/yxkernel.h>

#include <cstdlib>
#include <cstring>

namespace yxview {

namespace {

// What the engine's own free does to an entry, for when its call is missing.
void FreeEntry(ANNBUTTON &b) {
    for (uint32_t k = 0; b.subTools && k < b.subToolCount; ++k) std::free(b.subTools[k].text);
    std::free(b.subTools);
    if (b.bitmapDown && b.bitmapDown != b.bitmap) {
        Y_FreeBitmap(b.bitmapDown);
        std::free(b.bitmapDown);
    }
    if (b.bitmap) {
        Y_FreeBitmap(b.bitmap);
        std::free(b.bitmap);
    }
    std::free(b.tooltipText);
    b = ANNBUTTON{};
}

} // namespace

ToolButtons::~ToolButtons() { Release(ToolBarCalls{}); }

bool ToolButtons::Grow(uint32_t index) {
    if (index < m_held) return true;
    if (index > 0xFFFF) return false; // indexes are 16-bit
    const uint32_t n = index + 1;
    auto *r = static_cast<ANNBUTTON *>(m_records ? Y_OsReAlloc(m_records, n * sizeof(ANNBUTTON))
                                                 : Y_OsAllocInit(n * sizeof(ANNBUTTON), TRUE));
    if (!r) return false;
    std::memset(static_cast<void *>(r + m_held), 0, (n - m_held) * sizeof(ANNBUTTON));
    m_records = r;
    m_held = n;
    return true;
}

int ToolButtons::Push(const ToolBarCalls &calls, BOOL erase) {
    const int s = calls.setButtons ? calls.setButtons(m_window, m_records, m_count) : -16;
    if (m_window) InvalidateRect(m_window, nullptr, erase);
    return s;
}

int ToolButtons::ReadBack(const ToolBarCalls &calls) {
    if (!calls.getButtons) return -16;
    uint32_t n = 0;
    int s = calls.getButtons(m_window, nullptr, &n);
    if (s != 1) return s;
    Release(calls);
    if (n && !Grow(n - 1)) return -1;
    if (n) s = calls.getButtons(m_window, m_records, &n);
    m_count = n;
    return s;
}

void ToolButtons::Release(const ToolBarCalls &calls) {
    if (m_records) {
        if (calls.freeButtons) calls.freeButtons(m_records, m_held);
        else
            for (uint32_t i = 0; i < m_held; ++i) FreeEntry(m_records[i]);
        Y_OsFree(m_records);
    }
    m_records = nullptr;
    m_held = 0;
}

int ToolButtons::SetMenuToolCount(ANNBUTTON &b, long n) {
    if (n < 1) return -13;
    if (n == 1) {
        for (uint32_t k = 0; b.subTools && k < b.subToolCount; ++k) std::free(b.subTools[k].text);
        std::free(b.subTools);
        b.subTools = nullptr;
        b.subToolCount = 1;
        return 1;
    }
    const auto want = static_cast<uint32_t>(n), had = b.subTools ? b.subToolCount : 0;
    for (uint32_t k = want; k < had; ++k) {
        std::free(b.subTools[k].text);
        b.subTools[k].text = nullptr;
    }
    auto *list = static_cast<ANNSUBTOOL *>(std::realloc(b.subTools, want * sizeof(ANNSUBTOOL)));
    if (!list) return -1;
    for (uint32_t k = had; k < want; ++k) list[k] = ANNSUBTOOL{};
    b.subTools = list;
    b.flags |= ANNBUTTON_HASSUBTOOLS;
    b.subToolCount = want;
    return 1;
}

ANNSUBTOOL *ToolButtons::MenuTool(ANNBUTTON &b, long t) {
    if (t < 0 || !b.subTools || static_cast<uint32_t>(t) >= b.subToolCount) return nullptr;
    return &b.subTools[t];
}

BSTR ToolButtons::TextOf(const char *text) {
    std::u16string w;
    for (const char *p = text; p && *p; ++p) w += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

int ToolButtons::SetText(char *&slot, BSTR text) {
    const size_t n = text ? SysStringLen(text) : 0;
    auto *c = static_cast<char *>(std::malloc(n + 1));
    if (!c) return -1;
    for (size_t i = 0; i < n; ++i) c[i] = static_cast<char>(text[i] < 0x100 ? text[i] : '?');
    c[n] = 0;
    std::free(slot);
    slot = c;
    return 1;
}

int ToolButtons::Notify(int code, BITMAPHANDOVER *, void *owner) {
    if (code != 1 && code != 3) return -16;
    auto *self = static_cast<ToolButtons *>(owner);
    if (self && self->m_window) InvalidateRect(self->m_window, nullptr, TRUE);
    return 1;
}

LONG ToolButtons::Bitmap(const ANNBUTTON &b, bool down) {
    struct_YORL_Bitmap *bm = down ? b.bitmapDown : b.bitmap;
    if (!bm || !(bm->uFlags & 1)) return 0;
    return m_handOver.BuildHandOver(bm, &ToolButtons::Notify, this, 0) ? m_handOver.Value() : 0;
}

int ToolButtons::SetBitmap(ANNBUTTON &b, bool down, LONG value) {
    struct_YORL_Bitmap *&slot = down ? b.bitmapDown : b.bitmap;
    struct_YORL_Bitmap *other = down ? b.bitmap : b.bitmapDown;
    if (!value) {
        if (slot && slot != other) {
            Y_FreeBitmap(slot);
            std::free(slot);
        }
        slot = nullptr;
        return 1;
    }
    yxcom::HandOverView view;
    struct_YORL_Bitmap *src = yxcom::OpenHandOver(value, &view) == 1 ? view.Bitmap() : nullptr;
    if (!src) return -13;
    // up and down sharing one record get a record each
    if (!slot || slot == other) {
        slot = static_cast<struct_YORL_Bitmap *>(std::calloc(1, sizeof(struct_YORL_Bitmap)));
    } else if (slot != src) {
        Y_FreeBitmap(slot);
    }
    return slot ? (slot == src ? 1 : Y_CopyBitmap(slot, src)) : -1;
}

} // namespace yxview
