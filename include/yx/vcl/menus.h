/* Menus: items with '&' captions, shortcuts, check marks and visibility,
 * made into the platform's menus (a form's bar, popups). */
#pragma once

#include <yx/vcl/classes.h>
#include <yx/vcl/typinfo.h>
#include <yx/yxplatform.h>

#include <string>
#include <vector>

namespace vcl {

YXVCL_EXCEPTION(EMenuError, Exception)

/* A key with its modifiers: the virtual key in the low byte. */
using TShortCut = uint16_t;
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
YXVCL_API TShortCut ShortCut(uint16_t Key, uint32_t Shift);
/* "Ctrl+O", "Shift+Del", "F5"; empty for none. */
YXVCL_API std::string ShortCutToText(TShortCut ShortCut);
YXVCL_API TShortCut TextToShortCut(std::string_view Text);

class TMenu;

class YXVCL_API TMenuItem : public TComponent {
  VCL_CLASS(TMenuItem, TComponent)
  explicit TMenuItem(TComponent *AOwner);
  ~TMenuItem() override;

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string &v);
  TShortCut ShortCut() const { return shortcut_; }
  void SetShortCut(TShortCut v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool RadioItem() const { return radio_; }
  void SetRadioItem(bool v) { radio_ = v; }
  int GroupIndex() const { return group_; }
  void SetGroupIndex(int v) { group_ = v; }

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem *Items(int Index) const;
  void Add(TMenuItem *Item);
  void Insert(int Index, TMenuItem *Item);
  void Remove(TMenuItem *Item);
  void Delete(int Index);
  int IndexOf(const TMenuItem *Item) const;
  TMenuItem *Parent() const { return parent_; }
  TMenu *GetParentMenu() const;
  /* The command number the platform's menu carries. */
  UINT Command() const { return command_; }
  /* The submenu made for the item (items with children), or null. */
  HMENU Handle() const { return handle_; }

  /* OnClick, when the item is enabled. */
  virtual void Click();
  TNotifyEvent OnClick;

  bool HasParent() const override { return true; }
  TComponent *GetParentComponent() const override;
  void SetParentComponent(TComponent *Value) override;
  void GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) override;

 private:
  void Changed();
  void Build(HMENU into);
  std::string caption_;
  TShortCut shortcut_ = 0;
  bool checked_ = false, enabled_ = true, visible_ = true, radio_ = false;
  int group_ = 0;
  UINT command_ = 0;
  HMENU handle_ = nullptr;
  TMenuItem *parent_ = nullptr;
  TMenu *menu_ = nullptr;  // of the root item
  std::vector<TMenuItem *> items_;
  friend class TMenu;
};

class YXVCL_API TMenu : public TComponent {
  VCL_CLASS(TMenu, TComponent)
  explicit TMenu(TComponent *AOwner);
  ~TMenu() override;
  TMenuItem *Items() const { return items_; }
  /* The platform menu, made from the visible items on first use and again
   * after a change. */
  HMENU Handle();
  /* The visible, enabled item of a command or of a shortcut, or null. */
  TMenuItem *FindItem(UINT Command) const;
  TMenuItem *FindShortCut(TShortCut ShortCut) const;
  TMenuItem *FindPopup(HMENU Popup) const;
  /* Clicks the item of the shortcut; false when there is none. */
  bool IsShortCut(TShortCut ShortCut);
  bool DispatchCommand(UINT Command);
  void GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) override;

 protected:
  virtual bool IsBar() const { return false; }
  virtual void MenuChanged();
  HMENU handle_ = nullptr;

 private:
  TMenuItem *items_;
  friend class TMenuItem;
};

class YXVCL_API TMainMenu : public TMenu {
  VCL_CLASS(TMainMenu, TMenu)
  using TMenu::TMenu;

 protected:
  bool IsBar() const override { return true; }
  void MenuChanged() override;
};

class YXVCL_API TPopupMenu : public TMenu {
  VCL_CLASS(TPopupMenu, TMenu)
  using TMenu::TMenu;
  /* Shows the menu at a screen point; the chosen item is clicked. */
  void Popup(int X, int Y);
  TNotifyEvent OnPopup;
};

}  // namespace vcl
