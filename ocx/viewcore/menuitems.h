// The items of one menu by position, as the menu objects of the controls
// edit them: texts of up to 180 characters, identifiers, the three item
// types, checks and enables. The menu stays its owner's.
#pragma once

#include <yx/yxplatform.h>

#include <string>

namespace yxview {

class MenuItems {
public:
    static constexpr int kTextLength = 180;
    enum Type : short { kNormal = 0, kSeparator = 1, kSubmenu = 2 };

    explicit MenuItems(HMENU menu) : m_menu(menu) {}
    bool Valid() const { return m_menu && IsMenu(m_menu); }
    // A live menu holding an item at position i.
    bool Has(int i) const;
    int Count() const { return Valid() ? GetMenuItemCount(m_menu) : -1; }

    std::string Text(int i) const;
    bool SetText(int i, const std::string &text);
    // -1 for an item without one (a submenu or a separator).
    long Id(int i) const;
    bool SetId(int i, long id);
    Type TypeOf(int i) const;
    bool Checked(int i) const;
    bool SetChecked(int i, bool on);
    bool Enabled(int i) const;
    bool SetEnabled(int i, bool on);
    bool Delete(int i);
    // Before the item at position before (at the end past the last); any
    // other type is a string item without text or identifier.
    bool Add(const std::string &text, int type, long id, int before);
    HMENU Submenu(int i) const { return Has(i) ? GetSubMenu(m_menu, i) : nullptr; }

private:
    bool Read(int i, MENUITEMINFOA &mii) const;
    bool Write(int i, const MENUITEMINFOA &mii);
    UINT State(int i) const;
    HMENU m_menu;
};

} // namespace yxview
