// Tree views and report list views over the platform's common controls.
#include <yx/vcl/comctrls.h>

#include <algorithm>

namespace vcl {

// ---- tree nodes ----

void TTreeNode::SetText(const std::string &v) {
  text_ = v;
  if (tree_ && item_ && tree_->HandleAllocated()) {
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item_;
    it.pszText = text_.data();
    SendMessageA(tree_->Handle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  }
}

TTreeNode *TTreeNode::Item(int i) const {
  if (i < 0 || i >= Count()) throw EListError::CreateFmt("Tree view index out of range (%d)", {i});
  return kids_[static_cast<size_t>(i)].get();
}

int TTreeNode::Index() const {
  const auto &list = parent_ ? parent_->kids_ : tree_->items_.roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

int TTreeNode::Level() const {
  int l = 0;
  for (const TTreeNode *p = parent_; p; p = p->parent_) ++l;
  return l;
}

bool TTreeNode::Expanded() const {
  if (tree_ && item_ && tree_->HandleAllocated()) {
    TVITEMA it{};
    it.mask = TVIF_STATE | TVIF_HANDLE;
    it.hItem = item_;
    it.stateMask = TVIS_EXPANDED;
    SendMessageA(tree_->Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    return (it.state & TVIS_EXPANDED) != 0;
  }
  return expanded_;
}

void TTreeNode::Expand(bool recurse) {
  expanded_ = true;
  if (tree_ && item_ && tree_->HandleAllocated())
    SendMessageA(tree_->Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item_));
  if (recurse)
    for (auto &k : kids_) k->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  expanded_ = false;
  if (tree_ && item_ && tree_->HandleAllocated())
    SendMessageA(tree_->Handle(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item_));
  if (recurse)
    for (auto &k : kids_) k->Collapse(true);
}

bool TTreeNode::Selected() const { return tree_ && tree_->Selected() == this; }

void TTreeNode::SetSelected(bool v) {
  if (!tree_) return;
  if (v) tree_->SetSelected(this);
  else if (Selected()) tree_->SetSelected(nullptr);
}

void TTreeNode::Delete() { tree_->items_.Delete(this); }

// ---- the nodes ----

int TTreeNodes::Count() const {
  int n = 0;
  std::vector<const TTreeNode *> todo;
  for (auto &r : roots_) todo.push_back(r.get());
  while (!todo.empty()) {
    const TTreeNode *t = todo.back();
    todo.pop_back();
    ++n;
    for (auto &k : t->kids_) todo.push_back(k.get());
  }
  return n;
}

TTreeNode *TTreeNodes::Insert(TTreeNode *parent, const std::string &s, void *ptr) {
  auto n = std::make_unique<TTreeNode>();
  n->text_ = s;
  n->data_ = ptr;
  n->parent_ = parent;
  n->tree_ = tree_;
  TTreeNode *raw = n.get();
  (parent ? parent->kids_ : roots_).push_back(std::move(n));
  if (tree_->HandleAllocated()) tree_->MakeItem(raw);
  return raw;
}

TTreeNode *TTreeNodes::Add(TTreeNode *sibling, const std::string &s) { return AddObject(sibling, s, nullptr); }
TTreeNode *TTreeNodes::AddObject(TTreeNode *sibling, const std::string &s, void *p) {
  return Insert(sibling ? sibling->parent_ : nullptr, s, p);
}
TTreeNode *TTreeNodes::AddChild(TTreeNode *parent, const std::string &s) { return AddChildObject(parent, s, nullptr); }
TTreeNode *TTreeNodes::AddChildObject(TTreeNode *parent, const std::string &s, void *p) { return Insert(parent, s, p); }

TTreeNode *TTreeNodes::GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }

TTreeNode *TTreeNodes::Root(int i) const {
  if (i < 0 || i >= RootCount()) throw EListError::CreateFmt("Tree view index out of range (%d)", {i});
  return roots_[static_cast<size_t>(i)].get();
}

void TTreeNodes::Delete(TTreeNode *n) {
  if (!n || n->tree_ != tree_) return;
  tree_->Forget(n);
  if (tree_->HandleAllocated() && n->item_)
    SendMessageA(tree_->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(n->item_));
  auto &list = n->parent_ ? n->parent_->kids_ : roots_;
  list.erase(std::remove_if(list.begin(), list.end(), [n](const auto &p) { return p.get() == n; }), list.end());
}

void TTreeNodes::Clear() {
  while (!roots_.empty()) Delete(roots_.back().get());
}

// ---- the tree view ----

VCL_IMPLEMENT_CLASS(TTreeView, {BooleanProp<&TTreeView::ReadOnly, &TTreeView::SetReadOnly>("ReadOnly").Default(0),
                                BooleanProp<&TTreeView::TabStop, &TTreeView::SetTabStop>("TabStop").Default(1),
                                EventProp<&TTreeView::OnChange>("OnChange")})

TTreeView::TTreeView(TComponent *AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
}

TTreeView::~TTreeView() {
  clearing_ = true;
  DestroyHandle();
  items_.roots_.clear();
}

void TTreeView::CreateParams(TCreateParams &p) {
  InitCommonControls();
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_TREEVIEWA);
  p.Style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
  p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TTreeView::MakeItem(TTreeNode *n) {
  TVINSERTSTRUCTA ins{};
  ins.hParent = n->parent_ ? n->parent_->item_ : TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = n->text_.data();
  ins.item.lParam = reinterpret_cast<LPARAM>(n);
  n->item_ = reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
  for (auto &k : n->kids_) MakeItem(k.get());
  if (n->expanded_) SendMessageA(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(n->item_));
}

void TTreeView::CreateWnd() {
  TWinControl::CreateWnd();
  for (auto &r : items_.roots_) MakeItem(r.get());
  if (selected_ && selected_->item_) SendMessageA(handle_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected_->item_));
}

void TTreeView::DestroyWnd() {
  // the nodes outlive the window: their state is kept
  selected_ = Selected();
  std::vector<TTreeNode *> todo;
  for (auto &r : items_.roots_) todo.push_back(r.get());
  while (!todo.empty()) {
    TTreeNode *t = todo.back();
    todo.pop_back();
    t->expanded_ = t->Expanded();
    t->item_ = nullptr;
    for (auto &k : t->kids_) todo.push_back(k.get());
  }
  TWinControl::DestroyWnd();
}

TTreeNode *TTreeView::NodeOf(HTREEITEM item) const {
  if (!item || !handle_) return nullptr;
  TVITEMA it{};
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = item;
  if (!SendMessageA(handle_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return nullptr;
  return reinterpret_cast<TTreeNode *>(it.lParam);
}

TTreeNode *TTreeView::Selected() const {
  if (!handle_) return selected_;
  return NodeOf(reinterpret_cast<HTREEITEM>(SendMessageA(handle_, TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TTreeView::SetSelected(TTreeNode *n) {
  selected_ = n;
  if (handle_) SendMessageA(handle_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(n ? n->item_ : nullptr));
}

void TTreeView::Forget(TTreeNode *n) {
  for (TTreeNode *p = selected_; p; p = p->parent_)
    if (p == n) {
      selected_ = nullptr;
      break;
    }
}

void TTreeView::NotifyMessage(NMHDR *nm, LRESULT &result) {
  if (nm->code == TVN_SELCHANGEDA && !clearing_) {
    auto *tv = reinterpret_cast<NMTREEVIEWA *>(nm);
    OnChange(this, reinterpret_cast<TTreeNode *>(tv->itemNew.lParam));
  }
  result = 0;
}

// ---- list views ----

void TListColumn::SetCaption(const std::string &v) {
  caption_ = v;
  if (view_ && view_->HandleAllocated()) view_->RecreateWnd();
}

void TListColumn::SetWidth(int v) {
  width_ = v;
  if (view_ && view_->HandleAllocated()) view_->RecreateWnd();
}

std::string TListItem::SubItem(int i) const {
  if (i < 0 || i >= SubItemCount()) throw EListError::CreateFmt("List index out of bounds (%d)", {i});
  return sub_[static_cast<size_t>(i)];
}

void TListItem::SetCaption(const std::string &v) {
  caption_ = v;
  Update();
}

void TListItem::AddSubItem(const std::string &s) {
  sub_.push_back(s);
  Update();
}

void TListItem::SetSubItem(int i, const std::string &s) {
  if (i < 0) return;
  if (static_cast<size_t>(i) >= sub_.size()) sub_.resize(static_cast<size_t>(i) + 1);
  sub_[static_cast<size_t>(i)] = s;
  Update();
}

int TListItem::Index() const {
  if (!view_) return -1;
  for (size_t i = 0; i < view_->items_.size(); ++i)
    if (view_->items_[i].get() == this) return static_cast<int>(i);
  return -1;
}

bool TListItem::Selected() const { return view_ && view_->Selected() == this; }

void TListItem::SetSelected(bool v) {
  if (!view_) return;
  const int i = Index();
  if (!view_->HandleAllocated()) {
    if (v) view_->selected_ = i;
    else if (view_->selected_ == i) view_->selected_ = -1;
    return;
  }
  LVITEMA it{};
  it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  it.state = v ? LVIS_SELECTED | LVIS_FOCUSED : 0;
  SendMessageA(view_->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
}

void TListItem::MakeVisible() {
  if (view_ && view_->HandleAllocated())
    SendMessageA(view_->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index()), FALSE);
}

void TListItem::Update() {
  if (!view_ || !view_->HandleAllocated()) return;
  const int i = Index();
  for (int c = 0; c <= SubItemCount(); ++c) {
    std::string t = c ? sub_[static_cast<size_t>(c - 1)] : caption_;
    LVITEMA it{};
    it.iSubItem = c;
    it.pszText = t.data();
    SendMessageA(view_->Handle(), LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
  }
}

VCL_IMPLEMENT_CLASS(TListView, {BooleanProp<&TListView::RowSelect, &TListView::SetRowSelect>("RowSelect").Default(1),
                                BooleanProp<&TListView::TabStop, &TListView::SetTabStop>("TabStop").Default(1),
                                EventProp<&TListView::OnSelectItem>("OnSelectItem")})

TListView::TListView(TComponent *AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 250, 150);
}

TListView::~TListView() { DestroyHandle(); }

TListColumn *TListView::Column(int i) const {
  if (i < 0 || i >= ColumnCount()) throw EListError::CreateFmt("List index out of bounds (%d)", {i});
  return columns_[static_cast<size_t>(i)].get();
}

TListColumn *TListView::AddColumn(const std::string &caption, int width) {
  auto c = std::make_unique<TListColumn>();
  c->caption_ = caption;
  c->width_ = width;
  c->view_ = this;
  columns_.push_back(std::move(c));
  if (HandleAllocated()) RecreateWnd();
  return columns_.back().get();
}

TListItem *TListView::Item(int i) const {
  if (i < 0 || i >= ItemCount()) throw EListError::CreateFmt("List index out of bounds (%d)", {i});
  return items_[static_cast<size_t>(i)].get();
}

TListItem *TListView::AddItem(const std::string &caption) { return InsertItem(ItemCount(), caption); }

TListItem *TListView::AddItem(const std::string &caption, const std::vector<std::string> &subItems) {
  auto it = std::make_unique<TListItem>();
  it->caption_ = caption;
  it->sub_ = subItems;
  it->view_ = this;
  TListItem *raw = it.get();
  items_.push_back(std::move(it));
  if (HandleAllocated()) {
    const int index = ItemCount() - 1;
    LVITEMA li{};
    li.mask = LVIF_TEXT | LVIF_PARAM;
    li.iItem = index;
    li.pszText = raw->caption_.data();
    li.lParam = reinterpret_cast<LPARAM>(raw);
    SendMessageA(handle_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&li));
    for (size_t c = 0; c < raw->sub_.size(); ++c) {
      LVITEMA sub{};
      sub.iSubItem = static_cast<int>(c + 1);
      sub.pszText = raw->sub_[c].data();
      SendMessageA(handle_, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
    }
  }
  return raw;
}

TListItem *TListView::InsertItem(int index, const std::string &caption) {
  if (index < 0 || index > ItemCount()) throw EListError::CreateFmt("List index out of bounds (%d)", {index});
  auto it = std::make_unique<TListItem>();
  it->caption_ = caption;
  it->view_ = this;
  TListItem *raw = it.get();
  items_.insert(items_.begin() + index, std::move(it));
  if (selected_ >= index) ++selected_;
  if (HandleAllocated()) {
    LVITEMA li{};
    li.mask = LVIF_TEXT | LVIF_PARAM;
    li.iItem = index;
    li.pszText = raw->caption_.data();
    li.lParam = reinterpret_cast<LPARAM>(raw);
    SendMessageA(handle_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&li));
  }
  return raw;
}

void TListView::DeleteItem(int i) {
  Item(i);
  if (HandleAllocated()) SendMessageA(handle_, LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
  items_.erase(items_.begin() + i);
  if (selected_ == i) selected_ = -1;
  else if (selected_ > i) --selected_;
}

void TListView::ClearItems() {
  if (HandleAllocated()) SendMessageA(handle_, LVM_DELETEALLITEMS, 0, 0);
  items_.clear();
  selected_ = -1;
}

TListItem *TListView::Selected() const {
  int i = selected_;
  if (handle_) i = static_cast<int>(SendMessageA(handle_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return i >= 0 && i < ItemCount() ? items_[static_cast<size_t>(i)].get() : nullptr;
}

void TListView::SetRowSelect(bool v) {
  row_select_ = v;
  if (HandleAllocated()) RecreateWnd();
}

void TListView::CreateParams(TCreateParams &p) {
  InitCommonControls();
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_LISTVIEWA);
  p.Style |= LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
  p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListView::Fill() {
  for (size_t c = 0; c < columns_.size(); ++c) {
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.cx = columns_[c]->width_;
    col.pszText = columns_[c]->caption_.data();
    col.iSubItem = static_cast<int>(c);
    SendMessageA(handle_, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
  }
  if (row_select_) SendMessageA(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  for (size_t i = 0; i < items_.size(); ++i) {
    TListItem *it = items_[i].get();
    LVITEMA li{};
    li.mask = LVIF_TEXT | LVIF_PARAM;
    li.iItem = static_cast<int>(i);
    li.pszText = it->caption_.data();
    li.lParam = reinterpret_cast<LPARAM>(it);
    SendMessageA(handle_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&li));
    it->Update();
  }
  if (selected_ >= 0 && selected_ < ItemCount()) items_[static_cast<size_t>(selected_)]->SetSelected(true);
}

void TListView::CreateWnd() {
  TWinControl::CreateWnd();
  Fill();
}

void TListView::DestroyWnd() {
  if (handle_) selected_ = static_cast<int>(SendMessageA(handle_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  TWinControl::DestroyWnd();
}

void TListView::NotifyMessage(NMHDR *nm, LRESULT &result) {
  if (nm->code == LVN_ITEMCHANGED) {
    auto *lv = reinterpret_cast<NMLISTVIEW *>(nm);
    if ((lv->uChanged & LVIF_STATE) && ((lv->uNewState ^ lv->uOldState) & LVIS_SELECTED) && lv->iItem >= 0 &&
        lv->iItem < ItemCount())
      OnSelectItem(this, items_[static_cast<size_t>(lv->iItem)].get(), (lv->uNewState & LVIS_SELECTED) != 0);
  }
  result = 0;
}

static TClassRegistration g_registered{&TTreeView::StaticClass, &TListView::StaticClass};

}  // namespace vcl
