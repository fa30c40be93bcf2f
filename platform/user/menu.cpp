// Menus: items with strings, flags and submenus; TrackPopupMenu asks the
// test script which item a person would choose.
#include "controls.h"
#include "../present/present.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::string text;
    HMENU sub = nullptr;
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// Menus share tag 0 with cursors, which no other table uses.
HandleTable<Menu> &Menus() {
    static auto *t = new HandleTable<Menu>(static_cast<HandleTag>(0));
    return *t;
}

std::shared_ptr<Menu> Get(HMENU h) { return Menus().Get(reinterpret_cast<uintptr_t>(h)); }

HMENU Make(bool popup) {
    auto m = std::make_shared<Menu>();
    m->popup = popup;
    return reinterpret_cast<HMENU>(Menus().Insert(std::move(m)));
}

// The item by position, or by command in the menu or its submenus.
struct Found {
    std::shared_ptr<Menu> menu;
    size_t index = 0;
};
bool FindItem(HMENU h, UINT which, UINT flags, Found &out, int depth = 0) {
    std::shared_ptr<Menu> m = Get(h);
    if (!m || depth > 16) return false;
    if (flags & MF_BYPOSITION) {
        if (which >= m->items.size()) return false;
        out = Found{m, which};
        return true;
    }
    for (size_t i = 0; i < m->items.size(); ++i)
        if (!(m->items[i].flags & MF_POPUP) && m->items[i].id == which) {
            out = Found{m, i};
            return true;
        }
    for (const MenuItem &it : m->items)
        if ((it.flags & MF_POPUP) && FindItem(it.sub, which, flags, out, depth + 1)) return true;
    return false;
}

MenuItem MakeItem(UINT flags, UINT_PTR id, LPCSTR text) {
    MenuItem it;
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_DEFAULT);
    if (flags & MF_POPUP) it.sub = reinterpret_cast<HMENU>(id);
    else it.id = id;
    if (!(flags & MF_SEPARATOR) && text) it.text = text;
    return it;
}

struct MenuScript {
    std::mutex mu;
    YxTestMenuScript fn = nullptr;
    void *ctx = nullptr;
};
MenuScript &Script() {
    static auto *s = new MenuScript;
    return *s;
}

struct MenuResources {
    std::mutex mu;
    // the items with their texts copied (pszText unused in the copy)
    std::map<std::pair<HINSTANCE, std::string>, std::pair<std::vector<YxMenuItemTemplate>, std::vector<std::string>>>
        menus;
};
MenuResources &Resources() {
    static auto *r = new MenuResources;
    return *r;
}

// Checks that each level closes (MF_END) and no item follows the top one's
// end; the number of items one level spans, or 0 when malformed.
size_t LevelSpan(const std::vector<YxMenuItemTemplate> &items, size_t from, int depth) {
    if (depth > 16) return 0;
    size_t i = from;
    while (i < items.size()) {
        const YxMenuItemTemplate &it = items[i++];
        if (it.uFlags & MF_POPUP) {
            const size_t n = LevelSpan(items, i, depth + 1);
            if (!n) return 0;
            i += n;
        }
        if (it.uFlags & MF_END) return i - from;
    }
    return 0;
}

// Builds one level into the menu; the index after it.
size_t BuildLevel(HMENU into, const std::vector<YxMenuItemTemplate> &items, const std::vector<std::string> &texts,
                  size_t i) {
    while (i < items.size()) {
        const size_t at = i;
        const YxMenuItemTemplate &it = items[i++];
        const UINT flags = it.uFlags & ~MF_END;
        if (flags & MF_POPUP) {
            HMENU sub = Make(true);
            i = BuildLevel(sub, items, texts, i);
            AppendMenuA(into, flags, reinterpret_cast<UINT_PTR>(sub), texts[at].c_str());
        } else {
            AppendMenuA(into, flags, it.uId, texts[at].c_str());
        }
        if (it.uFlags & MF_END) break;
    }
    return i;
}

} // namespace

void DropModuleMenus(HINSTANCE inst) {
    MenuResources &r = Resources();
    std::lock_guard<std::mutex> lock(r.mu);
    for (auto it = r.menus.begin(); it != r.menus.end();) {
        if (it->first.first == inst) it = r.menus.erase(it);
        else ++it;
    }
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API BOOL YxRegisterMenuResource(HINSTANCE hInstance, LPCSTR pszName, const YxMenuItemTemplate *pItems,
                                       int nItems) {
    if (!hInstance || !pszName || !pItems || nItems <= 0 || nItems > 4096) return FALSE;
    std::vector<YxMenuItemTemplate> items(pItems, pItems + nItems);
    if (LevelSpan(items, 0, 0) != items.size()) return FALSE;
    std::vector<std::string> texts;
    for (YxMenuItemTemplate &it : items) {
        texts.emplace_back(it.pszText ? it.pszText : "");
        it.pszText = nullptr;
    }
    MenuResources &r = Resources();
    std::lock_guard<std::mutex> lock(r.mu);
    r.menus[{hInstance, ResourceKey(pszName)}] = {std::move(items), std::move(texts)};
    return TRUE;
}

YXPLAT_API HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR pszMenuName) {
    std::vector<YxMenuItemTemplate> items;
    std::vector<std::string> texts;
    {
        MenuResources &r = Resources();
        std::lock_guard<std::mutex> lock(r.mu);
        auto it = pszMenuName ? r.menus.find({hInstance, ResourceKey(pszMenuName)}) : r.menus.end();
        if (it == r.menus.end()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        items = it->second.first;
        texts = it->second.second;
    }
    HMENU bar = Make(false);
    BuildLevel(bar, items, texts, 0);
    return bar;
}

YXPLAT_API HMENU CreateMenu(void) { return Make(false); }
YXPLAT_API HMENU CreatePopupMenu(void) { return Make(true); }

YXPLAT_API BOOL DestroyMenu(HMENU hMenu) {
    std::shared_ptr<Menu> m = Menus().Remove(reinterpret_cast<uintptr_t>(hMenu));
    if (!m) return FALSE;
    for (const MenuItem &it : m->items)
        if (it.flags & MF_POPUP) DestroyMenu(it.sub);
    return TRUE;
}

YXPLAT_API BOOL IsMenu(HMENU hMenu) { return Get(hMenu) ? TRUE : FALSE; }

YXPLAT_API BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR pszNewItem) {
    std::shared_ptr<Menu> m = Get(hMenu);
    if (!m || ((uFlags & MF_POPUP) && !Get(reinterpret_cast<HMENU>(uIDNewItem)))) return FALSE;
    m->items.push_back(MakeItem(uFlags, uIDNewItem, pszNewItem));
    return TRUE;
}

YXPLAT_API BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR pszNewItem) {
    std::shared_ptr<Menu> m = Get(hMenu);
    if (!m || ((uFlags & MF_POPUP) && !Get(reinterpret_cast<HMENU>(uIDNewItem)))) return FALSE;
    MenuItem it = MakeItem(uFlags, uIDNewItem, pszNewItem);
    if ((uFlags & MF_BYPOSITION) && uPosition >= m->items.size()) {
        m->items.push_back(it);
        return TRUE;
    }
    Found f;
    if (!FindItem(hMenu, uPosition, uFlags, f)) return FALSE;
    f.menu->items.insert(f.menu->items.begin() + static_cast<ptrdiff_t>(f.index), it);
    return TRUE;
}

YXPLAT_API BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    Found f;
    if (!FindItem(hMenu, uPosition, uFlags, f)) return FALSE;
    f.menu->items.erase(f.menu->items.begin() + static_cast<ptrdiff_t>(f.index));
    return TRUE;
}

YXPLAT_API BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    Found f;
    if (!FindItem(hMenu, uPosition, uFlags, f)) return FALSE;
    const MenuItem it = f.menu->items[f.index];
    f.menu->items.erase(f.menu->items.begin() + static_cast<ptrdiff_t>(f.index));
    if (it.flags & MF_POPUP) DestroyMenu(it.sub);
    return TRUE;
}

YXPLAT_API BOOL ModifyMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR pszNewItem) {
    if ((uFlags & MF_POPUP) && !Get(reinterpret_cast<HMENU>(uIDNewItem))) return FALSE;
    Found f;
    if (!FindItem(hMenu, uPosition, uFlags, f)) return FALSE;
    f.menu->items[f.index] = MakeItem(uFlags, uIDNewItem, pszNewItem);
    return TRUE;
}

YXPLAT_API int GetMenuItemCount(HMENU hMenu) {
    std::shared_ptr<Menu> m = Get(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

YXPLAT_API UINT GetMenuItemID(HMENU hMenu, int nPos) {
    std::shared_ptr<Menu> m = Get(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return 0xFFFFFFFFu;
    const MenuItem &it = m->items[static_cast<size_t>(nPos)];
    return (it.flags & MF_POPUP) ? 0xFFFFFFFFu : static_cast<UINT>(it.id);
}

YXPLAT_API HMENU GetSubMenu(HMENU hMenu, int nPos) {
    std::shared_ptr<Menu> m = Get(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
    const MenuItem &it = m->items[static_cast<size_t>(nPos)];
    return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

YXPLAT_API UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    Found f;
    if (!FindItem(hMenu, uId, uFlags, f)) return 0xFFFFFFFFu;
    const MenuItem &it = f.menu->items[f.index];
    if (it.flags & MF_POPUP) {
        const int n = GetMenuItemCount(it.sub);
        return (static_cast<UINT>(n < 0 ? 0 : n) << 8) | (it.flags & 0xFF);
    }
    return it.flags;
}

YXPLAT_API int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR pszString, int nMaxCount, UINT uFlags) {
    Found f;
    if (!FindItem(hMenu, uIDItem, uFlags, f)) return 0;
    const std::string &t = f.menu->items[f.index].text;
    if (!pszString || nMaxCount <= 0) return static_cast<int>(t.size());
    const size_t n = std::min(t.size(), static_cast<size_t>(nMaxCount) - 1);
    memcpy(pszString, t.data(), n);
    pszString[n] = 0;
    return static_cast<int>(n);
}

YXPLAT_API DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    Found f;
    if (!FindItem(hMenu, uIDCheckItem, uCheck, f)) return 0xFFFFFFFFu;
    MenuItem &it = f.menu->items[f.index];
    const DWORD old = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return old;
}

YXPLAT_API BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    Found f;
    if (!FindItem(hMenu, uIDEnableItem, uEnable, f)) return -1;
    MenuItem &it = f.menu->items[f.index];
    const UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

YXPLAT_API BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT *prcRect) {
    if (!Get(hMenu) || !IsWindow(hWnd)) return FALSE;
    if (!(uFlags & TPM_NONOTIFY)) SendMessageA(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    PaintAll();
    YxTestMenuScript fn;
    void *ctx;
    {
        MenuScript &s = Script();
        std::lock_guard<std::mutex> lock(s.mu);
        fn = s.fn, ctx = s.ctx;
    }
    // on a display without a script, a person chooses
    UINT choice = fn ? fn(hMenu, hWnd, x, y, ctx) : Presenting() ? PresentTrackMenu(hMenu, hWnd, x, y) : 0;
    // only an enabled command item can be chosen
    Found f;
    if (choice && (!FindItem(hMenu, choice, MF_BYCOMMAND, f) ||
                   (f.menu->items[f.index].flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))))
        choice = 0;
    if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(choice);
    if (choice) PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(choice, 0), 0);
    return TRUE;
}

YXPLAT_API void YxTestSetMenuScript(YxTestMenuScript pfnScript, void *pContext) {
    MenuScript &s = Script();
    std::lock_guard<std::mutex> lock(s.mu);
    s.fn = pfnScript, s.ctx = pContext;
}
