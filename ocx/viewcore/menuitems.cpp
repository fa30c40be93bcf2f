// Menu items by position over the platform's menu calls.
#include "menuitems.h"

namespace yxview {

bool MenuItems::Has(int i) const { return Valid() && i >= 0 && i < GetMenuItemCount(m_menu); }

std::string MenuItems::Text(int i) const {
    char buf[kTextLength + 1] = {};
    if (Has(i)) GetMenuStringA(m_menu, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
    return buf;
}

bool MenuItems::SetText(int i, const std::string &text) {
    if (!Has(i)) return false;
    const UINT keep = Kept(State(i));
    if (HMENU sub = GetSubMenu(m_menu, i))
        return ModifyMenuA(m_menu, static_cast<UINT>(i), MF_BYPOSITION | MF_POPUP | keep, reinterpret_cast<UINT_PTR>(sub),
                           text.c_str()) != FALSE;
    return ModifyMenuA(m_menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | keep, GetMenuItemID(m_menu, i),
                       text.c_str()) != FALSE;
}

long MenuItems::Id(int i) const {
    if (!Has(i) || (State(i) & (MF_POPUP | MF_SEPARATOR))) return -1;
    return static_cast<long>(static_cast<int>(GetMenuItemID(m_menu, i)));
}

bool MenuItems::SetId(int i, long id) {
    if (!Has(i)) return false;
    const UINT state = State(i);
    if (state & (MF_POPUP | MF_SEPARATOR)) return false;
    const std::string text = Text(i);
    return ModifyMenuA(m_menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | Kept(state),
                       static_cast<UINT_PTR>(static_cast<UINT>(id)), text.c_str()) != FALSE;
}

MenuItems::Type MenuItems::TypeOf(int i) const {
    if (!Has(i)) return kNormal;
    if (GetSubMenu(m_menu, i)) return kSubmenu;
    return (State(i) & MF_SEPARATOR) ? kSeparator : kNormal;
}

bool MenuItems::Checked(int i) const { return Has(i) && (State(i) & MF_CHECKED); }

bool MenuItems::SetChecked(int i, bool on) {
    if (!Has(i)) return false;
    CheckMenuItem(m_menu, static_cast<UINT>(i), MF_BYPOSITION | (on ? MF_CHECKED : MF_UNCHECKED));
    return true;
}

bool MenuItems::Enabled(int i) const { return Has(i) && !(State(i) & (MF_GRAYED | MF_DISABLED)); }

bool MenuItems::SetEnabled(int i, bool on) {
    if (!Has(i)) return false;
    EnableMenuItem(m_menu, static_cast<UINT>(i), MF_BYPOSITION | (on ? MF_ENABLED : (MF_GRAYED | MF_DISABLED)));
    return true;
}

bool MenuItems::Delete(int i) { return Has(i) && DeleteMenu(m_menu, static_cast<UINT>(i), MF_BYPOSITION); }

bool MenuItems::Add(const std::string &text, int type, long id, int before) {
    if (!Valid()) return false;
    const UINT at = static_cast<UINT>(before);
    const auto cmd = static_cast<UINT_PTR>(static_cast<UINT>(id));
    switch (type) {
    case kNormal: return InsertMenuA(m_menu, at, MF_BYPOSITION | MF_STRING, cmd, text.c_str()) != FALSE;
    case kSeparator: return InsertMenuA(m_menu, at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr) != FALSE;
    case kSubmenu: {
        HMENU sub = CreatePopupMenu();
        const bool ok = sub && InsertMenuA(m_menu, at, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                                           text.c_str());
        if (!ok && sub) DestroyMenu(sub);
        return ok;
    }
    default: return InsertMenuA(m_menu, at, MF_BYPOSITION | MF_STRING, 0, nullptr) != FALSE;
    }
}

} // namespace yxview
