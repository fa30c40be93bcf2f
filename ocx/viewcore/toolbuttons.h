// The button array both annotation tool bar objects keep for the engine's
// tool bar window: entries described in advance, grown on demand, pushed to
// the window and read back after it is made, with the button bitmaps handed
// out through one hand-over block. The engine copies what it is given and
// frees the menu-tool lists, texts and bitmap records of its copies with the
// C heap, so those are made with it too; the array itself is the kernel's.
#pragma once

#include "handover.h"

#include <yx/yxannotate.h>

#include <cstdint>

namespace yxview {

// The engine's calls; a control that loads the engine names what it found
// (a missing call answers -16).
struct ToolBarCalls {
    int (*setButtons)(HWND, const ANNBUTTON *, uint32_t);
    int (*getButtons)(HWND, ANNBUTTON *, uint32_t *);
    int (*freeButtons)(ANNBUTTON *, uint32_t);
};

class ToolButtons {
public:
    ToolButtons() = default;
    ~ToolButtons();
    ToolButtons(const ToolButtons &) = delete;
    ToolButtons &operator=(const ToolButtons &) = delete;

    // The engine's tool bar window the buttons go to (repainted when a
    // handed-out bitmap changes).
    HWND Window() const { return m_window; }
    void SetWindow(HWND w) { m_window = w; }

    uint32_t Count() const { return m_count; }
    void SetCount(uint32_t n) { m_count = n; }
    // Room for entries 0 .. index, new ones zero-filled.
    bool Grow(uint32_t index);
    // The entry at index, grown to; null when the array could not grow.
    ANNBUTTON *Entry(uint32_t index) { return Grow(index) ? &m_records[index] : nullptr; }

    // Hands the first Count() entries to the window and repaints it; the
    // engine's status.
    int Push(const ToolBarCalls &calls, BOOL erase);
    // Replaces the array by the window's buttons (Count() becomes theirs):
    // 1, -1 without memory, or the engine's status.
    int ReadBack(const ToolBarCalls &calls);
    // Frees the array and what its entries hold.
    void Release(const ToolBarCalls &calls);

    // Tool values of buttons and menu tools: select .. the last stamp, and the user range.
    static bool ValidTool(long tool) { return (tool >= 0 && tool <= 48) || (tool >= 256 && tool <= 512); }
    // A button's menu-tool count: 1 drops the object's list, more makes it
    // at least that long (new items zero-filled); 1, -13 below 1, -1.
    static int SetMenuToolCount(ANNBUTTON &b, long n);
    // Item t of the button's menu-tool list, null when there is none.
    static ANNSUBTOOL *MenuTool(ANNBUTTON &b, long t);
    static BSTR TextOf(const char *text);
    // Replaces an entry's text with an ANSI copy; 1 or -1.
    static int SetText(char *&slot, BSTR text);

    // The entry's bitmap (down or up) as a hand-over value, 0 when it has
    // none; the block is shared, a later get rewrites it.
    LONG Bitmap(const ANNBUTTON &b, bool down);
    // Value 0 frees the entry's bitmap; else a copy of the value's bitmap
    // (a hand-over block or a bare record): 1, -13 for no bitmap, -1, or the copy's status.
    int SetBitmap(ANNBUTTON &b, bool down, LONG value);

private:
    static int Notify(int code, BITMAPHANDOVER *block, void *owner);
    HWND m_window = nullptr;
    ANNBUTTON *m_records = nullptr;
    uint32_t m_held = 0, m_count = 0;
    yxcom::HandOverBlock m_handOver;
};

} // namespace yxview
