// Menu items by position over the platform's item records.
#include "menuitems.h"

namespace yxview {
namespace {

// Reads and edits the items of a Win32 menu by position, through item records that name in their
// mask the fields to transfer. Getters and setters go through Read and Write, which refuse a dead
// menu or a position out of range, so a getter then gives its default and a setter false. State
// changes read the old state, alter one flag and write it back.
MENUITEMINFOA Record(UINT mask) {
    MENUITEMINFOA mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = mask;
    return mii;
}

} // namespace

// GetMenuItemCount gives -1 on failure, which no i from 0 up is below.
bool MenuItems::Has(int i) const { return Valid() && i >= 0 && i < GetMenuItemCount(m_menu); }

bool MenuItems::Read(int i, MENUITEMINFOA &mii) const {
    return Has(i) && GetMenuItemInfoA(m_menu, static_cast<UINT>(i), TRUE, &mii);
}

bool MenuItems::Write(int i, const MENUITEMINFOA &mii) {
    return Has(i) && SetMenuItemInfoA(m_menu, static_cast<UINT>(i), TRUE, &mii);
}

std::string MenuItems::Text(int i) const {
    char buf[kTextLength + 1] = {};
    MENUITEMINFOA mii = Record(MIIM_TYPE);
    mii.dwTypeData = buf;
    mii.cch = sizeof buf;
    if (!Read(i, mii) || mii.fType == MFT_SEPARATOR) return std::string();
    // The call has replaced cch with the length copied; longer texts are cut at 180 characters.
    return std::string(buf, mii.cch);
}

bool MenuItems::SetText(int i, const std::string &text) {
    MENUITEMINFOA mii = Record(MIIM_TYPE);
    // The type is written along with the text, so a separator becomes a string item.
    mii.fType = MFT_STRING;
    mii.dwTypeData = const_cast<char *>(text.c_str());
    return Write(i, mii);
}

long MenuItems::Id(int i) const {
    MENUITEMINFOA mii = Record(MIIM_TYPE | MIIM_ID | MIIM_SUBMENU);
    if (!Read(i, mii) || mii.hSubMenu || mii.fType == MFT_SEPARATOR) return -1;
    // Going through int keeps the sign: an identifier stored as 0xFFFFFFFE reads back as -2.
    return static_cast<long>(static_cast<int>(mii.wID));
}

bool MenuItems::SetId(int i, long id) {
    // TypeOf also answers kNormal when the read fails, hence the separate Has.
    if (!Has(i) || TypeOf(i) != kNormal) return false;
    MENUITEMINFOA mii = Record(MIIM_ID);
    mii.wID = static_cast<UINT>(id);
    return Write(i, mii);
}

MenuItems::Type MenuItems::TypeOf(int i) const {
    MENUITEMINFOA mii = Record(MIIM_TYPE | MIIM_SUBMENU);
    if (!Read(i, mii)) return kNormal;
    if (mii.hSubMenu) return kSubmenu;
    return mii.fType == MFT_SEPARATOR ? kSeparator : kNormal;
}

UINT MenuItems::State(int i) const {
    MENUITEMINFOA mii = Record(MIIM_STATE);
    return Read(i, mii) ? mii.fState : 0;
}

bool MenuItems::Checked(int i) const { return Has(i) && (State(i) & MFS_CHECKED); }

bool MenuItems::SetChecked(int i, bool on) {
    if (!Has(i)) return false;
    MENUITEMINFOA mii = Record(MIIM_STATE);
    mii.fState = (State(i) & ~MFS_CHECKED) | (on ? MFS_CHECKED : 0);
    return Write(i, mii);
}

// State gives 0 on failure, which would read as enabled without the Has test.
bool MenuItems::Enabled(int i) const { return Has(i) && !(State(i) & MFS_GRAYED); }

bool MenuItems::SetEnabled(int i, bool on) {
    if (!Has(i)) return false;
    MENUITEMINFOA mii = Record(MIIM_STATE);
    mii.fState = (State(i) & ~MFS_GRAYED) | (on ? 0 : MFS_GRAYED);
    return Write(i, mii);
}

bool MenuItems::Delete(int i) { return Has(i) && DeleteMenu(m_menu, static_cast<UINT>(i), MF_BYPOSITION); }

bool MenuItems::Add(const std::string &text, int type, long id, int before) {
    if (!Valid()) return false;
    const UINT at = static_cast<UINT>(before);
    MENUITEMINFOA mii = Record(MIIM_TYPE);
    mii.fType = MFT_STRING;
    switch (type) {
    case kNormal:
        mii.fMask |= MIIM_ID;
        mii.wID = static_cast<UINT>(id);
        mii.dwTypeData = const_cast<char *>(text.c_str());
        return InsertMenuItemA(m_menu, at, TRUE, &mii) != FALSE;
    case kSeparator: mii.fType = MFT_SEPARATOR; return InsertMenuItemA(m_menu, at, TRUE, &mii) != FALSE;
    case kSubmenu: {
        HMENU sub = CreatePopupMenu();
        mii.fMask |= MIIM_SUBMENU;
        mii.hSubMenu = sub;
        mii.dwTypeData = const_cast<char *>(text.c_str());
        const bool ok = sub && InsertMenuItemA(m_menu, at, TRUE, &mii);
        // An inserted submenu belongs to the menu and is destroyed with it; one that was not
        // inserted must be destroyed here.
        if (!ok && sub) DestroyMenu(sub);
        return ok;
    }
    default: return InsertMenuItemA(m_menu, at, TRUE, &mii) != FALSE;
    }
}

} // namespace yxview
