// Menu items by record: what InsertMenuItemA makes, GetMenuItemInfoA and the
// older per-field calls read alike, and SetMenuItemInfoA changes only the
// fields its mask names.
#include <yx/yxplatform.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

// The record starts zeroed, so a field the caller leaves alone reads as 0 or null. cbSize has to
// be set because the item calls refuse a record whose size is too small, as the last test shows.
// Callers then fill in just the fields their mask names.
MENUITEMINFOA Record(UINT mask) {
    MENUITEMINFOA mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = mask;
    return mii;
}

// Inserts by position. The const_cast is there because dwTypeData is a non-const pointer shared
// with the reading call, which writes through it; an insert only reads the text.
BOOL InsertString(HMENU m, UINT at, UINT id, const char *text, UINT state = 0) {
    MENUITEMINFOA mii = Record(MIIM_TYPE | MIIM_ID | MIIM_STATE);
    mii.fType = MFT_STRING;
    mii.wID = id;
    mii.fState = state;
    mii.dwTypeData = const_cast<char *>(text);
    return InsertMenuItemA(m, at, TRUE, &mii);
}

// cch goes in as the room in bytes, terminator included, and comes back as the length copied
// without it, so the string is built from exactly that many characters. A failed read gives
// "<fail>", which matches no text the tests expect.
std::string TextAt(HMENU m, UINT at) {
    char buf[64] = {};
    MENUITEMINFOA mii = Record(MIIM_TYPE);
    mii.dwTypeData = buf;
    mii.cch = sizeof buf;
    return GetMenuItemInfoA(m, at, TRUE, &mii) ? std::string(buf, mii.cch) : "<fail>";
}

class MenuItemInfo : public ::testing::Test {
protected:
    // The tests address items by the order this leaves: New at 0, Open at 1, the separator at 2,
    // Recent at 3. Recent goes in at 2, and inserting New last, in front of Open, moves the other
    // three up by one.
    void SetUp() override {
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        ASSERT_TRUE(InsertString(menu, 0, 10, "Open", MFS_CHECKED));
        MENUITEMINFOA sep = Record(MIIM_TYPE);
        sep.fType = MFT_SEPARATOR;
        ASSERT_TRUE(InsertMenuItemA(menu, 5, TRUE, &sep)); // past the end: appended
        // fType stays 0, which is MFT_STRING, so the item has text as well as a submenu. No
        // MIIM_ID is given, and the tests never compare this item's wID as inserted.
        MENUITEMINFOA pop = Record(MIIM_TYPE | MIIM_SUBMENU | MIIM_STATE);
        pop.dwTypeData = const_cast<char *>("Recent");
        pop.hSubMenu = sub;
        pop.fState = MFS_GRAYED;
        ASSERT_TRUE(InsertMenuItemA(menu, 2, TRUE, &pop));
        ASSERT_TRUE(InsertString(sub, 0, 30, "a.tif"));
        // before the item with command 10, found by command
        MENUITEMINFOA first = Record(MIIM_TYPE | MIIM_ID);
        first.dwTypeData = const_cast<char *>("New");
        first.wID = 9;
        ASSERT_TRUE(InsertMenuItemA(menu, 10, FALSE, &first));
    }
    // DestroyMenu also destroys the submenus attached to the menu, so sub needs no call of its own
    // while an item holds it.
    void TearDown() override { DestroyMenu(menu); }
    HMENU menu = nullptr, sub = nullptr;
};

TEST_F(MenuItemInfo, RecordsAndTheOlderCallsReadTheSameItems) {
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    struct Row {
        const char *text;
        UINT type, state, id;
        bool popup;
    };
    // MFS_GRAYED covers both the MF_GRAYED and MF_DISABLED bits, so Recent, inserted with
    // MFS_GRAYED, is expected to read back as the two together.
    const Row rows[] = {{"New", MFT_STRING, 0, 9, false},
                        {"Open", MFT_STRING, MFS_CHECKED, 10, false},
                        {"", MFT_SEPARATOR, 0, 0, false},
                        {"Recent", MFT_STRING, MF_GRAYED | MF_DISABLED, 0, true}};
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Filled beforehand so that the separator's row can tell a buffer left alone from one set
        // to an empty string.
        char buf[32] = "untouched";
        MENUITEMINFOA mii = Record(MIIM_TYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU);
        mii.dwTypeData = buf;
        mii.cch = sizeof buf;
        ASSERT_TRUE(GetMenuItemInfoA(menu, i, TRUE, &mii));
        EXPECT_EQ(mii.fType, rows[i].type);
        EXPECT_EQ(mii.fState, rows[i].state);
        EXPECT_EQ(mii.hSubMenu, rows[i].popup ? sub : nullptr);
        if (rows[i].type == MFT_STRING) EXPECT_STREQ(buf, rows[i].text);
        else EXPECT_STREQ(buf, "untouched"); // a separator has no text to copy
        // GetMenuItemID answers 0xFFFFFFFF for an item with a popup, so ids are compared for the
        // plain items alone.
        if (!rows[i].popup) {
            EXPECT_EQ(mii.wID, rows[i].id);
            EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(i)), rows[i].id);
        }
        char old[32] = {};
        GetMenuStringA(menu, i, old, sizeof old, MF_BYPOSITION);
        EXPECT_STREQ(old, rows[i].text);
        const UINT flags = GetMenuState(menu, i, MF_BYPOSITION);
        // The MFT_ and MFS_ values share their bits with the older MF_ flags, so a row's fields
        // can simply be combined. For a popup the high byte of GetMenuState is the submenu's item
        // count: one item gives 0x0100, which the mask drops, but eight would set the MF_SEPARATOR
        // bit, 0x0800.
        EXPECT_EQ(flags & (MF_SEPARATOR | MF_POPUP | MF_CHECKED | MF_GRAYED | MF_DISABLED),
                  rows[i].type | rows[i].state | (rows[i].popup ? MF_POPUP : 0u));
    }
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    // by command reaches into submenus
    MENUITEMINFOA deep = Record(MIIM_ID);
    ASSERT_TRUE(GetMenuItemInfoA(menu, 30, FALSE, &deep));
    EXPECT_EQ(deep.wID, 30u);
}

TEST_F(MenuItemInfo, TextIsCutToTheCallersRoomAndItsLengthReported) {
    MENUITEMINFOA ask = Record(MIIM_TYPE);
    ASSERT_TRUE(GetMenuItemInfoA(menu, 3, TRUE, &ask)); // no buffer: the length
    EXPECT_EQ(ask.cch, 6u);
    char small[4] = {'x', 'x', 'x', 'x'};
    MENUITEMINFOA cut = Record(MIIM_TYPE);
    cut.dwTypeData = small;
    cut.cch = sizeof small;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 3, TRUE, &cut));
    // Four bytes hold three characters and the terminator. The cch that comes back is the 3
    // copied, not the full length of 6 that the call without a buffer reports.
    EXPECT_STREQ(small, "Rec");
    EXPECT_EQ(cut.cch, 3u);
    char none[2] = {'x', 'x'};
    MENUITEMINFOA zero = Record(MIIM_TYPE);
    zero.dwTypeData = none;
    zero.cch = 0; // no room at all: nothing written
    ASSERT_TRUE(GetMenuItemInfoA(menu, 3, TRUE, &zero));
    EXPECT_EQ(none[0], 'x');
}

TEST_F(MenuItemInfo, SetChangesOnlyTheMaskedFields) {
    MENUITEMINFOA state = Record(MIIM_STATE);
    state.fState = MFS_GRAYED | MFS_CHECKED;
    ASSERT_TRUE(SetMenuItemInfoA(menu, 0, TRUE, &state));
    EXPECT_EQ(TextAt(menu, 0), "New");
    EXPECT_EQ(GetMenuItemID(menu, 0), 9u);
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED | MF_DISABLED),
              UINT(MF_CHECKED | MF_GRAYED | MF_DISABLED));

    MENUITEMINFOA id = Record(MIIM_ID);
    id.wID = 77;
    // From here on command 10 finds nothing, so the later steps reach this item by position 1.
    ASSERT_TRUE(SetMenuItemInfoA(menu, 10, FALSE, &id)); // by its old command
    EXPECT_EQ(GetMenuItemID(menu, 1), 77u);
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED);

    // cch stays 0 and the whole text is still taken: when setting, the length comes from the
    // terminator.
    MENUITEMINFOA text = Record(MIIM_TYPE);
    text.dwTypeData = const_cast<char *>("Open...");
    ASSERT_TRUE(SetMenuItemInfoA(menu, 1, TRUE, &text));
    EXPECT_EQ(TextAt(menu, 1), "Open...");
    EXPECT_EQ(GetMenuItemID(menu, 1), 77u);

    // a separator turned into text and back
    text.dwTypeData = const_cast<char *>("Close");
    ASSERT_TRUE(SetMenuItemInfoA(menu, 2, TRUE, &text));
    EXPECT_FALSE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(TextAt(menu, 2), "Close");
    MENUITEMINFOA sep = Record(MIIM_TYPE);
    sep.fType = MFT_SEPARATOR;
    ASSERT_TRUE(SetMenuItemInfoA(menu, 2, TRUE, &sep));
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR);
}

TEST_F(MenuItemInfo, DroppingASubmenuLeavesItToTheCaller) {
    MENUITEMINFOA plain = Record(MIIM_SUBMENU | MIIM_ID);
    plain.hSubMenu = nullptr;
    plain.wID = 40;
    ASSERT_TRUE(SetMenuItemInfoA(menu, 3, TRUE, &plain));
    EXPECT_EQ(GetSubMenu(menu, 3), nullptr);
    EXPECT_EQ(GetMenuItemID(menu, 3), 40u);
    EXPECT_EQ(TextAt(menu, 3), "Recent");
    // The handle must outlive its item, since the next step attaches it again and a dead handle
    // would be refused. Attaching it also puts it back under menu, so TearDown destroys it.
    ASSERT_TRUE(IsMenu(sub));
    // and a plain item given one becomes its popup
    MENUITEMINFOA pop = Record(MIIM_SUBMENU);
    pop.hSubMenu = sub;
    ASSERT_TRUE(SetMenuItemInfoA(menu, 0, TRUE, &pop));
    EXPECT_EQ(GetSubMenu(menu, 0), sub);
    // The item had id 9, but with a popup it no longer answers as a command.
    EXPECT_EQ(GetMenuItemID(menu, 0), 0xFFFFFFFFu);
}

TEST_F(MenuItemInfo, BadRecordsAndPlacesAreRefusedUntouched) {
    MENUITEMINFOA ok = Record(MIIM_ID);
    ok.wID = 5;
    struct Case {
        const char *what;
        MENUITEMINFOA mii;
        UINT at;
        BOOL byPosition;
        // Size, mask and place are checked for reading and setting alike. fType and hSubMenu are
        // results when reading, so bad values in them stop only the set.
        bool readRefused; // the same record and place given to GetMenuItemInfoA
    };
    MENUITEMINFOA small = ok;
    small.cbSize = offsetof(MENUITEMINFOA, hbmpItem) - 1;
    MENUITEMINFOA oldSize = ok;
    oldSize.cbSize = offsetof(MENUITEMINFOA, hbmpItem);
    MENUITEMINFOA unknownMask = ok;
    unknownMask.fMask |= 0x0100; // a mask this layer does not take
    MENUITEMINFOA unknownType = Record(MIIM_TYPE);
    unknownType.fType = 0x0004;
    MENUITEMINFOA deadSub = Record(MIIM_SUBMENU);
    deadSub.hSubMenu = reinterpret_cast<HMENU>(uintptr_t(0x7777));
    const Case refused[] = {{"record too small", small, 0, TRUE, true},
                            {"unknown mask", unknownMask, 0, TRUE, true},
                            {"unknown type", unknownType, 0, TRUE, false},
                            {"submenu no menu", deadSub, 0, TRUE, false},
                            {"no such command", ok, 555, FALSE, true},
                            {"no such position", ok, 4, TRUE, true}};
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(SetMenuItemInfoA(menu, c.at, c.byPosition, &c.mii));
        // Reading writes into the record, so it gets a copy and the table stays as it was.
        MENUITEMINFOA mii = c.mii;
        EXPECT_EQ(GetMenuItemInfoA(menu, c.at, c.byPosition, &mii), c.readRefused ? FALSE : TRUE);
    }
    // The records in the table that carry an id carry 5, so a wrongly accepted one at position 0
    // would show here.
    EXPECT_EQ(GetMenuItemID(menu, 0), 9u);
    EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, &unknownMask));
    EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, &deadSub));
    EXPECT_FALSE(InsertMenuItemA(menu, 555, FALSE, &ok));
    EXPECT_FALSE(InsertMenuItemA(menu, 0, TRUE, nullptr));
    EXPECT_FALSE(InsertMenuItemA(reinterpret_cast<HMENU>(uintptr_t(0x7777)), 0, TRUE, &ok));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    // the size without the last field is the older record, still taken
    EXPECT_TRUE(SetMenuItemInfoA(menu, 0, TRUE, &oldSize));
    EXPECT_EQ(GetMenuItemID(menu, 0), 5u);
}

} // namespace
