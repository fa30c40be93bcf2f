// Menus made into the platform's menus.
#include <yx/vcl/forms.h>
#include <yx/vcl/menus.h>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace vcl {

namespace {

std::atomic<UINT> g_nextCommand{100};

struct KeyName {
  uint16_t key;
  const char *name;
};
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},     {VK_ESCAPE, "Esc"},  {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},  {VK_END, "End"},     {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},  {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

std::string KeyText(uint16_t k) {
  if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return std::string(1, static_cast<char>(k));
  if (k >= VK_F1 && k <= VK_F1 + 11) return "F" + std::to_string(k - VK_F1 + 1);
  for (const KeyName &n : kKeyNames)
    if (n.key == k) return n.name;
  return {};
}

}  // namespace

TShortCut ShortCut(uint16_t Key, uint32_t Shift) {
  TShortCut s = Key & 0xFF;
  if (Shift & 1) s |= scShift;  // ssShift
  if (Shift & 4) s |= scCtrl;   // ssCtrl
  if (Shift & 2) s |= scAlt;    // ssAlt
  return s;
}

std::string ShortCutToText(TShortCut sc) {
  const std::string key = KeyText(sc & 0xFF);
  if (key.empty()) return {};
  std::string out;
  if (sc & scShift) out += "Shift+";
  if (sc & scCtrl) out += "Ctrl+";
  if (sc & scAlt) out += "Alt+";
  return out + key;
}

TShortCut TextToShortCut(std::string_view t) {
  TShortCut mods = 0;
  for (;;) {
    auto eat = [&](std::string_view p, TShortCut bit) {
      if (t.size() > p.size() && SameText(t.substr(0, p.size()), p)) {
        t.remove_prefix(p.size());
        mods |= bit;
        return true;
      }
      return false;
    };
    if (!eat("Shift+", scShift) && !eat("Ctrl+", scCtrl) && !eat("Alt+", scAlt)) break;
  }
  for (uint16_t k = 1; k < 256; ++k)
    if (const std::string n = KeyText(k); !n.empty() && SameText(n, t)) return static_cast<TShortCut>(mods | k);
  return 0;
}

// ---- TMenuItem ----

VCL_IMPLEMENT_CLASS(TMenuItem, {StringProp<&TMenuItem::Caption, &TMenuItem::SetCaption>("Caption"),
                                IntegerProp<&TMenuItem::ShortCut, &TMenuItem::SetShortCut>("ShortCut").Default(0),
                                BooleanProp<&TMenuItem::Checked, &TMenuItem::SetChecked>("Checked").Default(0),
                                BooleanProp<&TMenuItem::Enabled, &TMenuItem::SetEnabled>("Enabled").Default(1),
                                BooleanProp<&TMenuItem::Visible, &TMenuItem::SetVisible>("Visible").Default(1),
                                BooleanProp<&TMenuItem::RadioItem, &TMenuItem::SetRadioItem>("RadioItem").Default(0),
                                IntegerProp<&TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex>("GroupIndex").Default(0),
                                EventProp<&TMenuItem::OnClick>("OnClick")})

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner), command_(g_nextCommand++) {}

TMenuItem::~TMenuItem() {
  SetState(csDestroying);
  while (!items_.empty()) delete items_.back();
  if (parent_) parent_->Remove(this);
}

void TMenuItem::Changed() {
  if (TMenu *m = GetParentMenu(); m && !m->Has(csLoading) && !m->Has(csDestroying)) m->MenuChanged();
}

void TMenuItem::SetCaption(const std::string &v) {
  caption_ = v;
  Changed();
}
void TMenuItem::SetShortCut(TShortCut v) {
  shortcut_ = v;
  Changed();
}
void TMenuItem::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  // a checked radio item unchecks the others of its group
  if (v && radio_ && parent_)
    for (TMenuItem *o : parent_->items_)
      if (o != this && o->radio_ && o->group_ == group_) o->checked_ = false;
  Changed();
}
void TMenuItem::SetEnabled(bool v) {
  enabled_ = v;
  Changed();
}
void TMenuItem::SetVisible(bool v) {
  visible_ = v;
  Changed();
}

TMenuItem *TMenuItem::Items(int i) const {
  if (i < 0 || i >= Count()) throw EMenuError::CreateFmt("Menu index out of range (%d)", {i});
  return items_[static_cast<size_t>(i)];
}

void TMenuItem::Add(TMenuItem *item) { Insert(Count(), item); }

void TMenuItem::Insert(int i, TMenuItem *item) {
  if (!item) return;
  if (item->parent_) throw EMenuError("Menu inserted twice");
  if (i < 0 || i > Count()) throw EMenuError::CreateFmt("Menu index out of range (%d)", {i});
  items_.insert(items_.begin() + i, item);
  item->parent_ = this;
  Changed();
}

void TMenuItem::Remove(TMenuItem *item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  if (!Has(csDestroying)) Changed();
}

void TMenuItem::Delete(int i) { Remove(Items(i)); }

int TMenuItem::IndexOf(const TMenuItem *item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TMenu *TMenuItem::GetParentMenu() const {
  const TMenuItem *i = this;
  while (i->parent_) i = i->parent_;
  return i->menu_;
}

void TMenuItem::Click() {
  if (enabled_) OnClick(this);
}

TComponent *TMenuItem::GetParentComponent() const {
  if (parent_ && parent_->menu_) return parent_->menu_;
  return parent_;
}

void TMenuItem::SetParentComponent(TComponent *v) {
  if (parent_) parent_->Remove(this);
  if (auto *m = dynamic_cast<TMenu *>(v)) m->Items()->Add(this);
  else if (auto *i = dynamic_cast<TMenuItem *>(v)) i->Add(this);
}

void TMenuItem::GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) {
  for (TMenuItem *i : items_)
    if (i->Owner() == Root) Proc(i);
}

void TMenuItem::Build(HMENU into) {
  for (TMenuItem *i : items_) {
    if (!i->visible_) continue;
    UINT flags = MF_STRING;
    if (i->checked_) flags |= MF_CHECKED;
    if (!i->enabled_) flags |= MF_GRAYED;
    if (i->caption_ == "-") {
      AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::string text = i->caption_;
    if (const std::string sc = ShortCutToText(i->shortcut_); !sc.empty()) text += "\t" + sc;
    if (!i->items_.empty()) {
      i->handle_ = CreatePopupMenu();
      i->Build(i->handle_);
      AppendMenuA(into, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(i->handle_), text.c_str());
    } else {
      i->handle_ = nullptr;
      AppendMenuA(into, flags, i->command_, text.c_str());
    }
  }
}

// ---- TMenu ----

VCL_IMPLEMENT_CLASS(TMenu)
VCL_IMPLEMENT_CLASS(TMainMenu)
VCL_IMPLEMENT_CLASS(TPopupMenu, {EventProp<&TPopupMenu::OnPopup>("OnPopup")})

TMenu::TMenu(TComponent *AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) { items_->menu_ = this; }

TMenu::~TMenu() {
  SetState(csDestroying);
  delete items_;
  if (handle_) DestroyMenu(handle_);
}

HMENU TMenu::Handle() {
  if (!handle_) {
    handle_ = IsBar() ? CreateMenu() : CreatePopupMenu();
    items_->Build(handle_);
  }
  return handle_;
}

void TMenu::MenuChanged() {
  if (handle_) DestroyMenu(handle_);
  handle_ = nullptr;
}

void TMainMenu::MenuChanged() {
  HMENU old = handle_;
  handle_ = nullptr;
  // the form shows the new bar before the old one goes
  if (auto *f = dynamic_cast<TCustomForm *>(Owner()); f && f->Menu() == this && f->HandleAllocated()) {
    SetMenu(f->Handle(), Handle());
    DrawMenuBar(f->Handle());
  }
  if (old) DestroyMenu(old);
}

namespace {
template <class P>
TMenuItem *Find(TMenuItem *root, P pred, int depth = 0) {
  if (depth > 64) return nullptr;
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem *it = root->Items(i);
    if (!it->Visible()) continue;
    if (pred(it)) return it;
    if (TMenuItem *f = Find(it, pred, depth + 1)) return f;
  }
  return nullptr;
}
}  // namespace

TMenuItem *TMenu::FindItem(UINT cmd) const {
  return Find(items_, [cmd](TMenuItem *i) { return i->Command() == cmd; });
}

TMenuItem *TMenu::FindShortCut(TShortCut sc) const {
  if (!sc) return nullptr;
  return Find(items_, [sc](TMenuItem *i) { return i->ShortCut() == sc; });
}

TMenuItem *TMenu::FindPopup(HMENU h) const {
  if (!h) return nullptr;
  return Find(items_, [h](TMenuItem *i) { return i->Handle() == h; });
}

bool TMenu::IsShortCut(TShortCut sc) {
  TMenuItem *i = FindShortCut(sc);
  if (!i) return false;
  // the menus on the way are told, as when they open
  std::vector<TMenuItem *> chain;
  for (TMenuItem *p = i->Parent(); p && p != items_; p = p->Parent()) chain.insert(chain.begin(), p);
  for (TMenuItem *p : chain) p->Click();
  if (!i->Enabled()) return true;
  for (TMenuItem *p : chain)
    if (!p->Enabled()) return true;
  i->Click();
  return true;
}

bool TMenu::DispatchCommand(UINT cmd) {
  TMenuItem *i = FindItem(cmd);
  if (!i) return false;
  i->Click();
  return true;
}

void TMenu::GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) {
  items_->GetChildren(Proc, Root);
}

void TPopupMenu::Popup(int X, int Y) {
  OnPopup(this);
  TCustomForm *f = dynamic_cast<TCustomForm *>(Owner());
  HWND owner = f ? f->Handle() : Application ? Application->Handle() : nullptr;
  const UINT cmd = static_cast<UINT>(TrackPopupMenu(Handle(), TPM_RETURNCMD, X, Y, 0, owner, nullptr));
  if (cmd) DispatchCommand(cmd);
}

}  // namespace vcl
