/* Tree views with their nodes and report list views, over the platform's
 * common controls. */
#pragma once

#include <yx/vcl/controls.h>
#include <yx/yxcommctl.h>

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TTreeView;
class TTreeNodes;

/* A node: its text and data, its children; kept by the tree whether or not
 * the window exists (the window's items are made from them). */
class YXVCL_API TTreeNode {
 public:
  std::string Text() const { return text_; }
  void SetText(const std::string &v);
  void *Data() const { return data_; }
  void SetData(void *v) { data_ = v; }
  /* Glyph indexes into the tree's image list, normal and selected (-1 none). */
  int ImageIndex() const { return image_; }
  void SetImageIndex(int v) { image_ = v; }
  int SelectedIndex() const { return selected_image_; }
  void SetSelectedIndex(int v) { selected_image_ = v; }
  TTreeNode *Parent() const { return parent_; }
  int Count() const { return static_cast<int>(kids_.size()); }
  TTreeNode *Item(int Index) const;
  int Index() const;
  int Level() const;
  bool HasChildren() const { return !kids_.empty(); }
  bool Expanded() const;
  void Expand(bool Recurse = false);
  void Collapse(bool Recurse = false);
  bool Selected() const;
  void SetSelected(bool v);
  /* Removes the node and its children. */
  void Delete();
  HTREEITEM ItemId() const { return item_; }
  TTreeView *TreeView() const { return tree_; }

 private:
  friend class TTreeNodes;
  friend class TTreeView;
  std::string text_;
  void *data_ = nullptr;
  TTreeNode *parent_ = nullptr;
  TTreeView *tree_ = nullptr;
  std::vector<std::unique_ptr<TTreeNode>> kids_;
  HTREEITEM item_ = nullptr;
  bool expanded_ = false;
  int image_ = -1, selected_image_ = -1;
};

class YXVCL_API TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView *Owner) : tree_(Owner) {}
  int Count() const;  // every node
  /* A new last root (Node null) or sibling of Node; a new last child. */
  TTreeNode *Add(TTreeNode *Sibling, const std::string &S);
  TTreeNode *AddChild(TTreeNode *Parent, const std::string &S);
  TTreeNode *AddObject(TTreeNode *Sibling, const std::string &S, void *Ptr);
  TTreeNode *AddChildObject(TTreeNode *Parent, const std::string &S, void *Ptr);
  void Clear();
  void Delete(TTreeNode *Node);
  TTreeNode *GetFirstNode() const;
  int RootCount() const { return static_cast<int>(roots_.size()); }
  TTreeNode *Root(int Index) const;
  void BeginUpdate() {}
  void EndUpdate() {}

 private:
  friend class TTreeView;
  friend class TTreeNode;
  TTreeNode *Insert(TTreeNode *parent, const std::string &s, void *ptr);
  TTreeView *tree_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
};

inline constexpr char kTVChangedEventName[] = "TTVChangedEvent";
using TTVChangedEvent = TNamedEvent<void(TObject *, TTreeNode *), kTVChangedEventName>;

class YXVCL_API TTreeView : public TWinControl {
  VCL_CLASS(TTreeView, TWinControl)
  explicit TTreeView(TComponent *AOwner);
  ~TTreeView() override;
  TTreeNodes *Items() { return &items_; }
  TTreeNode *Selected() const;
  void SetSelected(TTreeNode *Node);
  /* The node of a window item, or null. */
  TTreeNode *NodeOf(HTREEITEM Item) const;
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool v) { read_only_ = v; }
  TTVChangedEvent OnChange;
  void NotifyMessage(NMHDR *Header, LRESULT &Result) override;

 protected:
  void CreateParams(TCreateParams &Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  friend class TTreeNodes;
  friend class TTreeNode;
  void MakeItem(TTreeNode *n);
  void Forget(TTreeNode *n);
  TTreeNodes items_{this};
  TTreeNode *selected_ = nullptr;  // while there is no window
  bool read_only_ = false, clearing_ = false;
};

class TListView;

class YXVCL_API TListColumn {
 public:
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &v);
  int Width() const { return width_; }
  void SetWidth(int v);

 private:
  friend class TListView;
  std::string caption_;
  int width_ = 50;
  TListView *view_ = nullptr;
};

/* An item: its caption (column 0) and the texts of the other columns. */
class YXVCL_API TListItem {
 public:
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &v);
  int SubItemCount() const { return static_cast<int>(sub_.size()); }
  std::string SubItem(int Index) const;
  void AddSubItem(const std::string &S);
  void SetSubItem(int Index, const std::string &S);
  void *Data() const { return data_; }
  void SetData(void *v) { data_ = v; }
  int Index() const;
  bool Selected() const;
  void SetSelected(bool v);
  /* Scrolls the view until the item is wholly shown. */
  void MakeVisible();

 private:
  friend class TListView;
  void Update();
  std::string caption_;
  std::vector<std::string> sub_;
  void *data_ = nullptr;
  TListView *view_ = nullptr;
};

inline constexpr char kLVSelectItemEventName[] = "TLVSelectItemEvent";
using TLVSelectItemEvent = TNamedEvent<void(TObject *, TListItem *, bool), kLVSelectItemEventName>;

/* A report list view: columns and items of texts. */
class YXVCL_API TListView : public TWinControl {
  VCL_CLASS(TListView, TWinControl)
  explicit TListView(TComponent *AOwner);
  ~TListView() override;
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TListColumn *Column(int Index) const;
  TListColumn *AddColumn(const std::string &Caption, int Width);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  TListItem *Item(int Index) const;
  TListItem *AddItem(const std::string &Caption);
  /* A new item at Index (0 to ItemCount); the ones from there move down. */
  TListItem *InsertItem(int Index, const std::string &Caption);
  /* A new last item with the texts of the other columns, in one step. */
  TListItem *AddItem(const std::string &Caption, const std::vector<std::string> &SubItems);
  void DeleteItem(int Index);
  void ClearItems();
  TListItem *Selected() const;
  bool RowSelect() const { return row_select_; }
  void SetRowSelect(bool v);
  TLVSelectItemEvent OnSelectItem;
  void NotifyMessage(NMHDR *Header, LRESULT &Result) override;

 protected:
  void CreateParams(TCreateParams &Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  friend class TListItem;
  friend class TListColumn;
  void Fill();
  std::vector<std::unique_ptr<TListColumn>> columns_;
  std::vector<std::unique_ptr<TListItem>> items_;
  int selected_ = -1;
  bool row_select_ = true;
};

}  // namespace vcl
