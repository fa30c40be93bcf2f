// What the controls over the media libraries share: the stock Appearance,
// MousePointer and MouseIcon, property browsing from a table of choices, and
// the mouse and key events of the control's window.
#pragma once

#include "ctlframe.h"
#include "cursor.h"

#include <string>
#include <vector>

namespace yxctl {

// Appearance (0 flat, 1 3D), MousePointer (16 kept as 99, custom) and
// MouseIcon; puts mark the control and notify the stock DISPIDs.
class StockLook {
public:
    StockLook() = default;
    StockLook(const StockLook &) = delete;
    StockLook &operator=(const StockLook &) = delete;
    ~StockLook() {
        if (m_icon) m_icon->Release();
        if (m_made) DestroyCursor(m_made);
    }
    SHORT Appearance() const { return m_appearance; }
    HRESULT GetAppearance(SHORT *p) const { return p ? (*p = m_appearance, S_OK) : E_POINTER; }
    HRESULT PutAppearance(YxComControl &c, const MethodErrors &errors, SHORT v) {
        if (v != 0 && v != 1) return errors.Return(-13);
        m_appearance = v;
        c.SetModified();
        c.PropertyChanged(-520);
        c.InvalidateControl();
        return S_OK;
    }
    HRESULT GetPointer(LONG *p) const { return p ? (*p = m_pointer, S_OK) : E_POINTER; }
    HRESULT PutPointer(YxComControl &c, const MethodErrors &errors, LONG v) {
        if (v < 0 || v > 99) return errors.Return(-13);
        PutProperty<LONG>(c, m_pointer, v == 16 ? 99 : v, -521);
        // at once when the mouse is over the window
        POINT at{};
        if (HWND w = c.Window(); w && c.AmbientUserMode() && GetCursorPos(&at) && WindowFromPoint(at) == w)
            yxcom::SetPointerCursor(m_pointer, m_icon, &m_made);
        return S_OK;
    }
    // WM_SETCURSOR over the client area at run time: the pointer's cursor.
    bool SetCursorMessage(YxComControl &c, LPARAM l, LRESULT *result) {
        if (LOWORD(l) != HTCLIENT || !c.AmbientUserMode()) return false;
        if (!yxcom::SetPointerCursor(m_pointer, m_icon, &m_made)) return false;
        *result = TRUE;
        return true;
    }
    HRESULT PutIcon(YxComControl &c, IDispatch *pic) {
        if (!c.RequestEdit(-522)) return S_FALSE;
        if (pic) pic->AddRef();
        if (m_icon) m_icon->Release();
        m_icon = pic;
        c.SetModified();
        c.PropertyChanged(-522);
        return S_OK;
    }
    HRESULT GetIcon(IDispatch **p) const {
        if (!p) return E_POINTER;
        *p = m_icon;
        if (m_icon) m_icon->AddRef();
        return S_OK;
    }

private:
    SHORT m_appearance = 1;
    LONG m_pointer = 0;
    IDispatch *m_icon = nullptr;
    HCURSOR m_made = nullptr; // the cursor made from the icon
};

struct Choice {
    LONG value;
    const char16_t *text;
};
struct Choices {
    DISPID id;
    std::vector<Choice> list;
};

inline const std::vector<Choice> &ScaleModeChoices() {
    static const std::vector<Choice> t = {{0, u"0 - User"},     {1, u"1 - Twip"},      {2, u"2 - Point"},
                                          {3, u"3 - Pixel"},    {4, u"4 - Character"}, {5, u"5 - Inch"},
                                          {6, u"6 - Millimeter"}, {7, u"7 - Centimeter"}};
    return t;
}
inline const std::vector<Choice> &MousePointerChoices() {
    static const std::vector<Choice> t = {
        {0, u"0 - Default"},       {1, u"1 - Arrow"},         {2, u"2 - Cross"},
        {3, u"3 - I-Beam"},        {4, u"4 - Icon"},          {5, u"5 - Size"},
        {6, u"6 - Size NE SW"},    {7, u"7 - Size N S"},      {8, u"8 - Size NW SE"},
        {9, u"9 - Size W E"},      {10, u"10 - Up Arrow"},    {11, u"11 - Hourglass"},
        {12, u"12 - No Drop"},     {13, u"13 - Arrow and Hourglass"}, {14, u"14 - Arrow and Question"},
        {15, u"15 - Size All"},    {99, u"99 - Custom"}};
    return t;
}
inline const std::vector<Choice> &FlagChoices() {
    static const std::vector<Choice> t = {{0, u"False"}, {1, u"True"}};
    return t;
}

inline const Choices *ChoicesIn(const std::vector<Choices> &table, DISPID id) {
    for (const Choices &c : table)
        if (c.id == id) return &c;
    return nullptr;
}

// The text of the property's current value, read through self; a flag
// list reads any non-zero value as True.
inline bool ChoiceText(const std::vector<Choices> &table, DISPID id, IDispatch *self, std::u16string *out) {
    const Choices *c = ChoicesIn(table, id);
    VARIANT v;
    VariantInit(&v);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!c || FAILED(self->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr)) ||
        FAILED(VariantChangeType(&v, &v, 0, VT_I4)))
        return false;
    const LONG value = c->list.size() == 2 && c->list[0].text[0] == u'F' ? (v.lVal ? 1 : 0) : v.lVal;
    for (const Choice &ch : c->list)
        if (ch.value == value) {
            *out = ch.text;
            return true;
        }
    return false;
}
// MousePointer's cookies are positions in its list, the others' the values.
inline bool ChoiceStrings(const std::vector<Choices> &table, DISPID id, std::vector<YxComPredefined> *out) {
    const Choices *c = ChoicesIn(table, id);
    if (!c) return false;
    for (size_t i = 0; i < c->list.size(); ++i)
        out->push_back({c->list[i].text, DWORD(id == -521 ? LONG(i) : c->list[i].value)});
    return true;
}
inline bool ChoiceValue(const std::vector<Choices> &table, DISPID id, DWORD cookie, VARIANT *out) {
    const Choices *c = ChoicesIn(table, id);
    if (!c) return false;
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = id == -521 ? (cookie < c->list.size() ? c->list[cookie].value : -1) : LONG(cookie);
    return true;
}

// Mouse and keys as the control's own events (Fire: the event interface's
// generated fire functions), positions in ScaleMode units.
template <class Fire>
void FireMouseAndKeys(YxComConnectionPoint &cp, const ControlScale &scale, UINT m, WPARAM w, LPARAM l) {
    const LONG x = LONG(scale.PixelsToScale(SHORT(LOWORD(l)), false, yxcom::Axis::X));
    const LONG y = LONG(scale.PixelsToScale(SHORT(HIWORD(l)), false, yxcom::Axis::Y));
    const SHORT shift = SHORT((GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                              (GetKeyState(VK_MENU) < 0 ? 4 : 0));
    switch (m) {
    case WM_MOUSEMOVE: Fire::MouseMove(cp, SHORT((w & MK_LBUTTON) ? 1 : (w & MK_RBUTTON) ? 2 : 0), shift, x, y); break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: Fire::MouseDown(cp, SHORT(m == WM_LBUTTONDOWN ? 1 : 2), shift, x, y); break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        Fire::MouseUp(cp, SHORT(m == WM_LBUTTONUP ? 1 : 2), shift, x, y);
        if (m == WM_LBUTTONUP) Fire::OnClick(cp);
        break;
    case WM_LBUTTONDBLCLK: Fire::OnDblClick(cp); break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        SHORT key = SHORT(w);
        if (m == WM_KEYDOWN) Fire::KeyDown(cp, &key, shift);
        else Fire::KeyUp(cp, &key, shift);
        break;
    }
    case WM_CHAR: {
        SHORT ch = SHORT(w);
        Fire::KeyPress(cp, &ch);
        break;
    }
    default: break;
    }
}

} // namespace yxctl
