#include <yx/vcl/classes.h>
#include <yx/vcl/formfile.h>

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TStrings)
VCL_IMPLEMENT_CLASS(TStringList)
VCL_IMPLEMENT_CLASS(TCollectionItem)
VCL_IMPLEMENT_CLASS(TCollection)

/* ---- TStrings ------------------------------------------------------------ */

void TStrings::Error(int Index) const {
  throw EStringListError::CreateFmt("List index out of bounds (%d)", {Index});
}

void TStrings::Put(int Index, const std::string &S) {
  TObject *o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

int TStrings::IndexOf(const std::string &S) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Get(i), S)) return i;
  return -1;
}

int TStrings::Add(const std::string &S) {
  int i = Count();
  Insert(i, S);
  return i;
}

int TStrings::AddObject(const std::string &S, TObject *AObject) {
  int i = Add(S);
  PutObject(i, AObject);
  return i;
}

void TStrings::InsertObject(int Index, const std::string &S, TObject *AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::AddStrings(TStrings *Strings) {
  BeginUpdate();
  for (int i = 0; i < Strings->Count(); ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  EndUpdate();
}

int TStrings::IndexOfName(const std::string &Name) const {
  for (int i = 0; i < Count(); ++i) {
    std::string s = Get(i);
    size_t eq = s.find('=');
    if (eq != std::string::npos && SameText(std::string_view(s).substr(0, eq), Name)) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject *AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

std::string TStrings::Names(int Index) const {
  std::string s = Get(Index);
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStrings::Values(const std::string &Name) const {
  int i = IndexOfName(Name);
  if (i < 0) return {};
  std::string s = Get(i);
  return s.substr(s.find('=') + 1);
}

void TStrings::SetValue(const std::string &Name, const std::string &Value) {
  int i = IndexOfName(Name);
  if (Value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(Name + "=" + Value);
  } else {
    Put(i, Name + "=" + Value);
  }
}

std::string TStrings::Text() const {
  std::string t;
  for (int i = 0; i < Count(); ++i) t += Get(i) + "\r\n";
  return t;
}

void TStrings::SetText(std::string_view Value) {
  BeginUpdate();
  Clear();
  size_t i = 0;
  while (i < Value.size()) {
    size_t e = Value.find_first_of("\r\n", i);
    if (e == std::string_view::npos) e = Value.size();
    Add(std::string(Value.substr(i, e - i)));
    i = e;
    if (i < Value.size() && Value[i] == '\r') ++i;
    if (i < Value.size() && Value[i] == '\n') ++i;
  }
  EndUpdate();
}

std::string TStrings::CommaText() const {
  std::string t;
  for (int i = 0; i < Count(); ++i) {
    std::string s = Get(i);
    if (i) t += ',';
    bool quote = s.empty() || s.find_first_of(" \",\t\r\n") != std::string::npos;
    for (unsigned char c : s)
      if (c < 32) quote = true;
    if (!quote) {
      t += s;
      continue;
    }
    t += '"';
    for (char c : s) {
      if (c == '"') t += '"';
      t += c;
    }
    t += '"';
  }
  return t;
}

void TStrings::SetCommaText(std::string_view v) {
  BeginUpdate();
  Clear();
  size_t i = 0;
  auto blank = [&](size_t k) { return k < v.size() && static_cast<unsigned char>(v[k]) <= ' '; };
  while (blank(i)) ++i;
  while (i < v.size()) {
    std::string item;
    if (v[i] == '"') {
      ++i;
      while (i < v.size()) {
        if (v[i] == '"') {
          if (i + 1 < v.size() && v[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += v[i++];
      }
    } else {
      while (i < v.size() && v[i] != ',' && !blank(i)) item += v[i++];
    }
    Add(item);
    while (blank(i)) ++i;
    if (i < v.size() && v[i] == ',') {
      ++i;
      while (blank(i)) ++i;
      if (i == v.size()) Add("");
    }
  }
  EndUpdate();
}

void TStrings::Exchange(int Index1, int Index2) {
  std::string s1 = Get(Index1), s2 = Get(Index2);
  TObject *o1 = GetObject(Index1), *o2 = GetObject(Index2);
  BeginUpdate();
  Put(Index1, s2);
  PutObject(Index1, o2);
  Put(Index2, s1);
  PutObject(Index2, o1);
  EndUpdate();
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  std::string s = Get(CurIndex);
  TObject *o = GetObject(CurIndex);
  Delete(CurIndex);
  InsertObject(NewIndex, s, o);
  EndUpdate();
}

void TStrings::BeginUpdate() {
  if (update_count_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  if (update_count_ > 0 && --update_count_ == 0) SetUpdateState(false);
}

void TStrings::LoadFromStream(TStream &Stream) {
  int64_t n = Stream.Size() - Stream.Position();
  std::string buf(static_cast<size_t>(std::max<int64_t>(0, n)), '\0');
  Stream.ReadBuffer(buf.data(), static_cast<int64_t>(buf.size()));
  SetText(buf);
}

void TStrings::SaveToStream(TStream &Stream) {
  std::string t = Text();
  Stream.WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
}

void TStrings::LoadFromFile(const std::string &FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(f);
}

void TStrings::SaveToFile(const std::string &FileName) { WriteFileWhole(FileName, Text()); }

void TStrings::Assign(TPersistent *Source) {
  if (auto *s = dynamic_cast<TStrings *>(Source)) {
    BeginUpdate();
    Clear();
    AddStrings(s);
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

bool TStrings::Equals(const TStrings *Other) const {
  if (!Other || Other->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != Other->Get(i)) return false;
  return true;
}

void TStrings::DefineProperties(TFiler &Filer) {
  Filer.DefineProperty(
      "Strings",
      [this](TReader &r) {
        r.ReadListBegin();
        BeginUpdate();
        Clear();
        while (!r.EndOfList()) Add(r.ReadString());
        EndUpdate();
        r.ReadListEnd();
      },
      [this](TWriter &w) {
        w.WriteListBegin();
        for (int i = 0; i < Count(); ++i) w.WriteString(Get(i));
        w.WriteListEnd();
      },
      Count() > 0);
}

/* ---- TStringList --------------------------------------------------------- */

TStringList::~TStringList() {
  OnChange.Clear();
  OnChanging.Clear();
  if (owns_objects_)
    for (Item &i : items_) delete i.o;
}

std::string TStringList::Get(int Index) const {
  if (Index < 0 || Index >= Count()) Error(Index);
  return items_[static_cast<size_t>(Index)].s;
}

void TStringList::Put(int Index, const std::string &S) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted string list");
  if (Index < 0 || Index >= Count()) Error(Index);
  Changing();
  items_[static_cast<size_t>(Index)].s = S;
  Changed();
}

TObject *TStringList::GetObject(int Index) const {
  if (Index < 0 || Index >= Count()) Error(Index);
  return items_[static_cast<size_t>(Index)].o;
}

void TStringList::PutObject(int Index, TObject *AObject) {
  if (Index < 0 || Index >= Count()) Error(Index);
  Changing();
  items_[static_cast<size_t>(Index)].o = AObject;
  Changed();
}

int TStringList::Compare(const std::string &a, const std::string &b) const {
  if (case_sensitive_) return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
  std::string la = UpperCase(a), lb = UpperCase(b);
  return la.compare(lb) < 0 ? -1 : la == lb ? 0 : 1;
}

bool TStringList::Find(const std::string &S, int &Index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = Compare(items_[static_cast<size_t>(mid)].s, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

int TStringList::Add(const std::string &S) {
  if (!sorted_) {
    InsertItem(Count(), S, nullptr);
    return Count() - 1;
  }
  int i;
  if (Find(S, i)) {
    if (duplicates_ == dupIgnore) return i;
    if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(i, S, nullptr);
  return i;
}

void TStringList::Insert(int Index, const std::string &S) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted string list");
  if (Index < 0 || Index > Count()) Error(Index);
  InsertItem(Index, S, nullptr);
}

void TStringList::InsertItem(int Index, const std::string &S, TObject *O) {
  Changing();
  items_.insert(items_.begin() + Index, Item{S, O});
  Changed();
}

void TStringList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) Error(Index);
  Changing();
  TObject *o = items_[static_cast<size_t>(Index)].o;
  items_.erase(items_.begin() + Index);
  if (owns_objects_) delete o;
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  std::vector<Item> old;
  old.swap(items_);
  if (owns_objects_)
    for (Item &i : old) delete i.o;
  Changed();
}

int TStringList::IndexOf(const std::string &S) const {
  if (!sorted_) {
    for (int i = 0; i < Count(); ++i)
      if (Compare(items_[static_cast<size_t>(i)].s, S) == 0) return i;
    return -1;
  }
  int i;
  return Find(S, i) ? i : -1;
}

void TStringList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= Count()) Error(Index1);
  if (Index2 < 0 || Index2 >= Count()) Error(Index2);
  Changing();
  std::swap(items_[static_cast<size_t>(Index1)], items_[static_cast<size_t>(Index2)]);
  Changed();
}

void TStringList::Sort() {
  CustomSort([](TStringList *l, int a, int b) { return l->Compare(l->items_[a].s, l->items_[b].s); });
}

void TStringList::CustomSort(const std::function<int(TStringList *, int, int)> &Cmp) {
  if (Count() < 2) return;
  Changing();
  // sort an index order, then lay the items out in it
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Cmp(this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(items_[static_cast<size_t>(i)]);
  items_.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool v) {
  if (v == sorted_) return;
  if (v) Sort();
  sorted_ = v;
}

void TStringList::SetCaseSensitive(bool v) {
  if (v == case_sensitive_) return;
  case_sensitive_ = v;
  if (sorted_) Sort();
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

void TStringList::Changed() {
  if (UpdateCount() == 0) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0) OnChanging(this);
}

/* ---- collections --------------------------------------------------------- */

TCollectionItem::~TCollectionItem() {
  if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection *Value) {
  if (Value == collection_) return;
  if (collection_) collection_->RemoveItem(this);
  if (Value) Value->InsertItem(this, Value->Count());
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  auto &v = collection_->items_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TCollectionItem::SetIndex(int Value) {
  int cur = Index();
  if (cur < 0 || Value == cur) return;
  auto &v = collection_->items_;
  if (Value < 0 || Value >= static_cast<int>(v.size())) throw ERangeError::CreateFmt("List index out of bounds (%d)", {Value});
  v.erase(v.begin() + cur);
  v.insert(v.begin() + Value, this);
  Changed(true);
}

std::string TCollectionItem::DisplayName() const { return ClassName(); }

std::string TCollectionItem::GetNamePath() {
  if (!collection_) return ClassName();
  return collection_->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

TPersistent *TCollectionItem::GetOwner() { return collection_; }

void TCollectionItem::Changed(bool AllItems) {
  if (collection_ && collection_->update_count_ == 0) {
    collection_->Update(AllItems ? nullptr : this);
    if (collection_->OnUpdate) collection_->OnUpdate(AllItems ? nullptr : this);
  }
}

TCollection::TCollection(TClass ItemClass, TPersistent *AOwner) : item_class_(ItemClass), owner_(AOwner) {
  if (!ItemClass || !ItemClass->InheritsFrom(TCollectionItem::StaticClass()) || !ItemClass->Create)
    throw EInvalidOperation("A collection's items must be of a collection item class");
}

TCollection::~TCollection() {
  update_count_ = 1;
  Clear();
}

TCollectionItem *TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw ERangeError::CreateFmt("List index out of bounds (%d)", {Index});
  return items_[static_cast<size_t>(Index)];
}

TCollectionItem *TCollection::Add() { return Insert(Count()); }

TCollectionItem *TCollection::Insert(int Index) {
  if (Index < 0 || Index > Count()) throw ERangeError::CreateFmt("List index out of bounds (%d)", {Index});
  auto *item = static_cast<TCollectionItem *>(item_class_->Create(nullptr));
  InsertItem(item, Index);
  return item;
}

void TCollection::InsertItem(TCollectionItem *Item, int Index) {
  items_.insert(items_.begin() + Index, Item);
  Item->collection_ = this;
  Item->id_ = next_id_++;
  Changed();
}

void TCollection::RemoveItem(TCollectionItem *Item) {
  auto it = std::find(items_.begin(), items_.end(), Item);
  if (it != items_.end()) items_.erase(it);
  Item->collection_ = nullptr;
  Changed();
}

void TCollection::Delete(int Index) { delete Items(Index); }

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  while (!items_.empty()) delete items_.back();
  EndUpdate();
}

TCollectionItem *TCollection::FindItemID(int ID) const {
  for (TCollectionItem *i : items_)
    if (i->id_ == ID) return i;
  return nullptr;
}

void TCollection::BeginUpdate() { ++update_count_; }

void TCollection::EndUpdate() {
  if (update_count_ > 0 && --update_count_ == 0) Changed();
}

void TCollection::Changed() {
  if (update_count_ == 0) {
    Update(nullptr);
    if (OnUpdate) OnUpdate(nullptr);
  }
}

void TCollection::Assign(TPersistent *Source) {
  if (auto *c = dynamic_cast<TCollection *>(Source)) {
    BeginUpdate();
    Clear();
    for (TCollectionItem *i : c->items_) Add()->Assign(i);
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

std::string TCollection::GetNamePath() {
  if (!owner_) return ClassName();
  return owner_->GetNamePath();
}

}  // namespace vcl
