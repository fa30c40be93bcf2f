// The automation's context menu: built afresh at every right click from the
// selection, the object under the point and the enable rules.
#include "autoedit.h"
#include "media.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace yx::ann {
namespace {

// Pairs the number that MenuItemOffered and AutoText take with the command id the entry sends. One
// item number thus decides both whether an entry appears and what it reads.
struct ItemCommand {
    int item;
    UINT command;
};

// The same bits as kAutoMenu and kAutoTabbed in automation.h; a change there has to be made here
// too.
constexpr uint32_t kMenuEnable = 8;
constexpr uint32_t kTabbed = 2;

// The kind sets from here on are bit masks that InSet matches against an object's kind. This one
// is kSetAll with bit 0 cleared.
constexpr uint32_t kSetAllButContainer = kSetAll & ~1u;
constexpr uint32_t kSetRuler = (1u << 16) | (1u << 17) | (1u << 18) | (1u << 20);
constexpr uint32_t kSetNodes = (1u << 16) | (1u << 5) | (1u << 11) | (1u << 10) | (1u << 23);
constexpr uint32_t kSetProtractor = (1u << 20) | (1u << 16);

bool HasBitmap(const AnnObject *p) { return p->bitmap.uFlags & 1; }

// Menu items in the order they are added, with the separators between groups.
class Menu {
public:
    explicit Menu(HMENU m) : menu_(m) {}
    HMENU Handle() const { return menu_; }
    // Entries and popups count, separators do not, so a menu holding nothing but separators still
    // counts as empty.
    int Count() const { return count_; }
    bool SinceSeparator() const { return since_; }
    void Add(const char *text, UINT command, bool grayed = false, bool checked = false) {
        AppendMenuA(menu_, MF_STRING | (grayed ? MF_GRAYED : 0u) | (checked ? MF_CHECKED : 0u), command, text);
        ++count_;
        since_ = true;
    }
    void Separator() {
        AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
        since_ = false;
    }
    // since_ starts false and is cleared by each separator. A separator added here therefore can't
    // open the menu or directly follow another one, whichever earlier groups were left out.
    void SeparatorIfItems() {
        if (since_) Separator();
    }
    void Popup(HMENU sub, const char *text) {
        AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text);
        ++count_;
        since_ = true;
    }

private:
    HMENU menu_;
    int count_ = 0;
    bool since_ = false;
};

// What one menu build needs: the automation a with its data, and the container c. The selection
// totals stay 0 until Count has run; the other methods don't read them.
struct Builder {
    AnnObject *a;
    AutomationData &ad;
    AnnObject *c;
    int selected = 0, unselected = 0;

    bool Offered(int item) const { return MenuItemOffered(a, a, item); }
    const char *Text(int item) const { return AutoText(a, item); }

    // Walks the whole tree below p. The container counts when it is selected but is left out of
    // the unselected total: an unselected container with three children, one of them selected,
    // gives 1 and 2.
    void Count(AnnObject *p) {
        if (p->selected)
            ++selected;
        else if (p != c)
            ++unselected;
        for (AnnObject *k = p->firstChild; k; k = k->nextSibling) Count(k);
    }

    // Some selected object of the kinds is offered the item; a selected
    // stamp without a bitmap answers no for its level (transparency items).
    bool Level(AnnObject *first, int item, uint32_t kinds, bool transparency) const {
        // Walks one sibling chain depth first, testing an object before its children; a null first
        // gives false. The first object offered the item ends the search. With transparency set,
        // order matters: a bitmapless selected stamp ends its own chain, but the caller's loop
        // goes on with the parent's next sibling.
        for (AnnObject *p = first; p; p = p->nextSibling) {
            if (p->selected && InSet(kinds, p->kind)) {
                if (transparency && p->kind == ANN_OBJECT_STAMP && !HasBitmap(p)) return false;
                if (MenuItemOffered(a, p, item)) return true;
            }
            if (p->firstChild && Level(p->firstChild, item, kinds, transparency)) return true;
        }
        return false;
    }
    // Tests the container separately because Level starts at its first child and would not see it.
    bool ForSelection(int item, uint32_t kinds = kSetAll, bool transparency = false) const {
        if (c->selected && InSet(kinds, c->kind)) {
            if (transparency && c->kind == ANN_OBJECT_STAMP && !HasBitmap(c)) return false;
            if (MenuItemOffered(a, c, item)) return true;
        }
        return Level(c->firstChild, item, kinds, transparency);
    }

    // One selected object whose direct parent has grouping set is enough; the search covers the
    // whole tree under p.
    static bool InGroup(const AnnObject *p) {
        if (p->selected && p->parent && p->parent->grouping) return true;
        for (const AnnObject *k = p->firstChild; k; k = k->nextSibling)
            if (InGroup(k)) return true;
        return false;
    }

    // Preorder search: a parent is found before its children, and an earlier sibling's subtree
    // before a later sibling. Returns null when no selected object has a kind in the set.
    static const AnnObject *FirstSelected(const AnnObject *p, uint32_t kinds) {
        if (p->selected && InSet(kinds, p->kind)) return p;
        for (const AnnObject *k = p->firstChild; k; k = k->nextSibling)
            if (const AnnObject *f = FirstSelected(k, kinds)) return f;
        return nullptr;
    }

    // Records the dialog page that goes with a command, in the order the entries are added.
    // Without the tabbed flag, or for a command missing from the table (108, say), nothing is
    // recorded.
    void AddPage(uint32_t command) {
        if (!(ad.autoFlags & kTabbed)) return;
        static const struct {
            uint32_t command, templateId;
            int32_t caption;
        } kPages[] = {{106, 26144, 91}, {107, 26148, 103}, {113, 26149, 122}, {116, 26145, 139},
                      {124, 26147, 155}, {128, 26146, 175}, {129, 26500, 181}, {130, 26143, 192}};
        for (const auto &pg : kPages) {
            if (pg.command != command) continue;
            // The result goes into its own pointer because a failed realloc leaves the old block
            // valid; tabPages and the count then still describe the pages gathered so far.
            auto *grown = static_cast<AnnTabPage *>(std::realloc(ad.tabPages, (ad.tabPageCount + 1) * sizeof(AnnTabPage)));
            if (!grown) return; // the page is left out
            grown[ad.tabPageCount++] = AnnTabPage{pg.templateId, nullptr, pg.caption, pg.command, nullptr};
            ad.tabPages = grown;
        }
    }
};

} // namespace

// Leaves the totals at 0 without calling Count, since ForSelection tests the objects directly.
bool SelectionOffered(AnnObject *a, AnnObject *c, int item) {
    Builder b{a, *a->kindData.automation, c};
    return b.ForSelection(item);
}

// Rebuilds ad.contextMenu, ad.menuTarget and the page list. ad.menuPoint must be set beforehand,
// because the node step reads it. On return contextMenu is null when the container can't be
// resolved, the menu can't be created or no entry was added.
void BuildContextMenu(AnnObject *a) {
    AutomationData &ad = *a->kindData.automation;
    // Only the count is reset; the block stays in tabPages, and AddPage reallocates it.
    ad.tabPageCount = 0;
    if (ad.contextMenu) {
        DestroyMenu(ad.contextMenu);
        ad.contextMenu = nullptr;
    }
    AnnObject *c = Resolve(ad.autoContainer);
    if (!c) return;
    Builder b{a, ad, c};
    b.Count(c);
    const int S = b.selected, U = b.unselected;

    // 1. the target
    const AnnObject *only = S == 1 ? Builder::FirstSelected(c, kSetAll) : nullptr;
    // With no selection, or with several objects selected, the automation itself is the target, so
    // the per-target tests below ask about the automation.
    AnnObject *target = only ? const_cast<AnnObject *>(only) : a;
    ad.menuTarget = HandleOf(target);
    ad.contextMenu = CreatePopupMenu();
    if (!ad.contextMenu) return;
    Menu m(ad.contextMenu);

    // 2-6. edit commands
    bool edits = false;
    if (b.Offered(ANN_AUTOTEXT_MENU_UNDO)) {
        // Grayed while there is no undo list or its first slot is empty.
        m.Add(b.Text(ANN_AUTOTEXT_MENU_UNDO), 115, !(ad.undoList && ad.undoList[0]));
        edits = true;
    }
    // The automation must offer the item and, when something is selected, so must at least one
    // selected object; otherwise the entry is left out. With nothing selected the entry is shown
    // grayed.
    auto cutLike = [&](int item, UINT command) {
        if (!b.Offered(item)) return;
        if (S > 0 && !b.ForSelection(item)) return;
        m.Add(b.Text(item), command, S == 0);
        edits = true;
    };
    cutLike(ANN_AUTOTEXT_MENU_CUT, 100);
    cutLike(ANN_AUTOTEXT_MENU_COPY, 101);
    if (b.Offered(ANN_AUTOTEXT_MENU_PASTE)) {
        // Starts at 0, so Paste is grayed unless the call reports otherwise.
        int ready = 0;
        Y_AnnClipboardReady(&ready);
        m.Add(b.Text(ANN_AUTOTEXT_MENU_PASTE), 102, !ready);
        edits = true;
    }
    cutLike(ANN_AUTOTEXT_MENU_DELETE, 103);
    if (edits) m.Separator();

    // 7. select all
    if (b.Offered(ANN_AUTOTEXT_MENU_SELECTALL)) {
        // The container isn't part of U, so an empty container also grays this entry.
        m.Add(b.Text(ANN_AUTOTEXT_MENU_SELECTALL), 114, U == 0);
        m.Separator();
    }

    // 8. order, tested for the target
    bool order = false;
    static const ItemCommand kOrder[] = {{ANN_AUTOTEXT_MENU_BRINGTOFRONT, 104}, {ANN_AUTOTEXT_MENU_SENDTOBACK, 105}};
    for (const ItemCommand &ic : kOrder)
        if (MenuItemOffered(a, target, ic.item)) {
            // Enabled only with exactly one selected object and at least one unselected object
            // besides the container; with two selected it is shown grayed.
            m.Add(b.Text(ic.item), ic.command, !(S == 1 && U > 0));
            order = true;
        }
    if (order) m.Separator();

    // 9. locks
    bool locks = false;
    // Command 118 serves both Lock All and Lock; which text it carries depends on whether anything
    // is selected.
    if (c->firstChild) {
        if (S == 0) {
            static const ItemCommand kAll[] = {{ANN_AUTOTEXT_MENU_LOCKALL, 118}, {ANN_AUTOTEXT_MENU_UNLOCKALL, 119}};
            for (const ItemCommand &ic : kAll)
                if (b.Offered(ic.item)) {
                    m.Add(b.Text(ic.item), ic.command);
                    locks = true;
                }
        } else if (b.Offered(ANN_AUTOTEXT_MENU_LOCK) && b.ForSelection(ANN_AUTOTEXT_MENU_LOCK)) {
            m.Add(b.Text(ANN_AUTOTEXT_MENU_LOCK), 118);
            locks = true;
        }
    }

    // 10. grouping
    if (S >= 2) {
        if (locks) m.Separator();
        if (b.Offered(ANN_AUTOTEXT_MENU_GROUP) && b.ForSelection(ANN_AUTOTEXT_MENU_GROUP))
            m.Add(b.Text(ANN_AUTOTEXT_MENU_GROUP), 126);
        if (b.Offered(ANN_AUTOTEXT_MENU_UNGROUP) && b.ForSelection(ANN_AUTOTEXT_MENU_UNGROUP) && Builder::InGroup(c))
            m.Add(b.Text(ANN_AUTOTEXT_MENU_UNGROUP), 127);
    }

    // 11. nodes of the target or of the object under the point
    AnnObject *nodeObject = only ? const_cast<AnnObject *>(only) : nullptr;
    POINT pt = ad.menuPoint;
    if (!nodeObject) {
        uint32_t hit = ANN_HIT_NONE;
        ANNHANDLE h = nullptr;
        // The hit test gets a copy through its pointer, so pt keeps the click position for the
        // handle and segment tests below.
        POINT probe = pt;
        if (Y_AnnHitTest(HandleOf(c), &probe, &hit, &h) == 1 && hit != ANN_HIT_NONE) nodeObject = Resolve(h);
    }
    if (nodeObject && InSet(kSetNodes, nodeObject->kind)) {
        bool onHandle = false;
        for (uint32_t i = 0; i < nodeObject->handleCount && nodeObject->handlePoints; ++i) {
            const PixPoint &hp = nodeObject->handlePoints[i];
            // Accepts a square of 7 by 7 pixels centred on the handle: for hp.x = 100, pt.x from
            // 97 to 103.
            if (pt.x >= hp.x - 3 && pt.x < hp.x + 4 && pt.y >= hp.y - 3 && pt.y < hp.y + 4) {
                onHandle = true;
                break;
            }
        }
        bool deleteAdded = false;
        if (onHandle && b.Offered(ANN_AUTOTEXT_MENU_DELETENODE) &&
            MenuItemOffered(a, nodeObject, ANN_AUTOTEXT_MENU_DELETENODE)) {
            m.SeparatorIfItems();
            m.Add(b.Text(ANN_AUTOTEXT_MENU_DELETENODE), 135);
            deleteAdded = true;
        }
        if (b.Offered(ANN_AUTOTEXT_MENU_ADDNODE) && MenuItemOffered(a, nodeObject, ANN_AUTOTEXT_MENU_ADDNODE) &&
            SegmentAt(nodeObject, pt) >= 0) {
            // Both node entries share one separator: if Delete Node was added, it has already
            // placed it.
            if (!deleteAdded) m.SeparatorIfItems();
            m.Add(b.Text(ANN_AUTOTEXT_MENU_ADDNODE), 134);
        }
    }

    // 12. the properties submenu
    int caption = -1;
    if (S == 0) {
        if (b.Offered(ANN_AUTOTEXT_MENU_DEFAULTPROPERTIES)) caption = ANN_AUTOTEXT_MENU_DEFAULTPROPERTIES;
    } else if (S == 1) {
        // The properties captions are numbered by kind from 10, so kind 5 uses item 15. The kKinds
        // check on the next line keeps an out-of-range kind from picking an unrelated text.
        const int item = 10 + static_cast<int>(target->kind);
        if (target->kind < kKinds && MenuItemOffered(a, target, item)) caption = item;
    } else if (b.Offered(ANN_AUTOTEXT_MENU_SELECTEDPROPERTIES) && b.ForSelection(ANN_AUTOTEXT_MENU_SELECTEDPROPERTIES)) {
        caption = ANN_AUTOTEXT_MENU_SELECTEDPROPERTIES;
    }
    if (caption >= 0) {
        SetString(&ad.tabDialogCaption, b.Text(caption));
        // The submenu belongs to this function until Popup attaches it; from then on destroying
        // the context menu destroys it too. If it stays empty it is destroyed here instead.
        HMENU subHandle = CreatePopupMenu();
        if (subHandle) {
            Menu sub(subHandle);
            // Adds a property entry and its dialog page together, so the pages follow the order of
            // the entries. The kind set and the transparency rule count only when something is
            // selected; with no selection the automation's own answer decides.
            auto prop = [&](int item, UINT command, uint32_t kinds, bool checked = false, bool transparency = false) {
                if (!b.Offered(item)) return;
                if (S > 0 && !b.ForSelection(item, kinds, transparency)) return;
                sub.Add(b.Text(item), command, false, checked);
                b.AddPage(command);
            };
            prop(ANN_AUTOTEXT_MENU_NAME, 130, kSetAllButContainer);
            prop(ANN_AUTOTEXT_MENU_LINE, 106, kSetLine);
            prop(ANN_AUTOTEXT_MENU_ROP2, 116, kSetRop2);
            // The check mark shows the automation's default when nothing is selected, otherwise
            // the state of the first selected object of a fitting kind, even if others differ. It
            // may be null, hence the test in the call.
            const AnnObject *tr = S == 0 ? a : Builder::FirstSelected(c, kSetTransparent);
            prop(ANN_AUTOTEXT_MENU_TRANSPARENT, 117, kSetTransparent, tr && tr->transparent, true);
            prop(ANN_AUTOTEXT_MENU_TRANSPARENTCOLOR, 133, kSetTransparent, false, true);
            prop(ANN_AUTOTEXT_MENU_FILL, 107, kSetFillMode);
            prop(ANN_AUTOTEXT_MENU_FOREGROUNDCOLOR, 108, kSetAll);
            prop(ANN_AUTOTEXT_MENU_BACKGROUNDCOLOR, 109, kSetAll);
            if (S == 0) {
                prop(ANN_AUTOTEXT_MENU_NOTEBACKGROUNDCOLOR, 121, kSetAll);
                prop(ANN_AUTOTEXT_MENU_REDACTBACKGROUNDCOLOR, 123, kSetAll);
                prop(ANN_AUTOTEXT_MENU_HILITEBACKGROUNDCOLOR, 122, kSetAll);
            }
            prop(ANN_AUTOTEXT_MENU_FONT, 110, kSetAll);
            if (S == 0) prop(ANN_AUTOTEXT_MENU_BUTTONFONT, 125, kSetAll);
            prop(ANN_AUTOTEXT_MENU_RULER, 124, kSetRuler);
            prop(ANN_AUTOTEXT_MENU_NODES, 128, kSetNodes);
            prop(ANN_AUTOTEXT_MENU_PROTRACTOR, 129, kSetProtractor);
            if (S == 1) {
                const uint32_t k = target->kind;
                // Unlike prop, this asks only about the target and not about the automation as
                // well. Bitmap and File both send 112, but their kinds don't overlap, so at most
                // one of them appears.
                auto forTarget = [&](int item, UINT command, bool kindFits) {
                    if (!kindFits || !MenuItemOffered(a, target, item)) return;
                    sub.Add(b.Text(item), command);
                    b.AddPage(command);
                };
                forTarget(ANN_AUTOTEXT_MENU_BITMAP, 112,
                          k == ANN_OBJECT_STAMP || k == ANN_OBJECT_POINT || k == ANN_OBJECT_PUSHPIN);
                forTarget(ANN_AUTOTEXT_MENU_TEXT, 113,
                          k == ANN_OBJECT_BUTTON || k == ANN_OBJECT_NOTE || k == ANN_OBJECT_TEXT ||
                              k == ANN_OBJECT_STAMP || k == ANN_OBJECT_PUSHPIN);
                forTarget(ANN_AUTOTEXT_MENU_FILE, 112, k == ANN_OBJECT_AUDIO || k == ANN_OBJECT_VIDEO);
                forTarget(ANN_AUTOTEXT_MENU_METAFILE, 131, k == ANN_OBJECT_STAMP);
                forTarget(ANN_AUTOTEXT_MENU_SECONDARYFILE, 132, k == ANN_OBJECT_PUSHPIN);
                forTarget(ANN_AUTOTEXT_MENU_CAPTURE, 136, k == ANN_OBJECT_VIDEO && AnnLibraryAvailable(1));
            }
            if (a->hyperlinkMenuEnable && b.Offered(ANN_AUTOTEXT_MENU_HYPERLINK) &&
                (S == 0 || b.ForSelection(ANN_AUTOTEXT_MENU_HYPERLINK))) {
                if (sub.Count()) sub.Separator();
                sub.Add(b.Text(ANN_AUTOTEXT_MENU_HYPERLINK), 120);
            }
            // 13.
            if (sub.Count()) {
                m.SeparatorIfItems();
                m.Popup(subHandle, b.Text(caption));
            } else {
                DestroyMenu(subHandle);
            }
        }
    }

    // 14.
    if (!m.Count()) {
        DestroyMenu(ad.contextMenu);
        ad.contextMenu = nullptr;
    }
}

// Sets the click point, builds the menu, passes the message on, lets the window's event receiver
// see the menu, then shows it. A true result also covers the case where no menu appeared.
bool OpenContextMenu(AnnObject *a, HWND window, POINT pt, UINT msg, WPARAM wParam, LPARAM lParam) {
    AutomationData &ad = *a->kindData.automation;
    if (!(ad.autoFlags & kMenuEnable)) return false;
    const int x = pt.x, y = pt.y;
    // Has to precede BuildContextMenu, which looks for the object, handle and segment at this
    // point.
    ad.menuPoint = pt;
    BuildContextMenu(a);
    if (ad.savedWindowProc)
        CallWindowProcA(reinterpret_cast<WNDPROC>(ad.savedWindowProc), window, msg, wParam, lParam);
    if (!ad.contextMenu) return true;
    POINT screen{x, y};
    ClientToScreen(window, &screen);
    // SendMessage returns only after the receiver has handled the event, so it can change the menu
    // before it is shown. The handle is therefore checked again before use.
    SendMessageA(window, WM_ANNEVENT, ANN_EVENT_MENU, reinterpret_cast<LPARAM>(ad.contextMenu));
    if (ad.contextMenu && !IsMenu(ad.contextMenu)) ad.contextMenu = nullptr; // the receiver destroyed it
    // Needs screen coordinates, hence the conversion above. Without TPM_RETURNCMD the choice
    // arrives at the window as WM_COMMAND instead of being returned here.
    if (ad.contextMenu) TrackPopupMenu(ad.contextMenu, TPM_LEFTBUTTON, screen.x, screen.y, 0, window, nullptr);
    // the chosen command is already queued: this one comes after it
    if (ad.contextMenu && IsMenu(ad.contextMenu)) PostMessageA(window, WM_COMMAND, 111, 0);
    return true;
}

} // namespace yx::ann
