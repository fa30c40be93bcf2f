// The standard controls over the platform's own.
#include <yx/vcl/forms.h>
#include <yx/vcl/menus.h>
#include <yx/vcl/stdctrls.h>

#include <algorithm>

namespace vcl {

VCL_IMPLEMENT_CLASS(TButtonControl)

TButtonControl::TButtonControl(TComponent *AOwner) : TWinControl(AOwner) {
  // the platform's button tells its clicks itself
  style_ &= ~csClickEvents;
  SetTabStop(true);
}

VCL_IMPLEMENT_CLASS(TButton, {IntegerProp<&TButton::ModalResult, &TButton::SetModalResult>("ModalResult").Default(0),
                              BooleanProp<&TButton::Default, &TButton::SetDefault>("Default").Default(0),
                              BooleanProp<&TButton::Cancel, &TButton::SetCancel>("Cancel").Default(0),
                              BooleanProp<&TButton::TabStop, &TButton::SetTabStop>("TabStop").Default(1)})

TButton::TButton(TComponent *AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 75, 25); }

void TButton::SetDefault(bool v) {
  if (v == default_) return;
  default_ = v;
  if (HandleAllocated()) RecreateWnd();
}

void TButton::CreateParams(TCreateParams &p) {
  TButtonControl::CreateParams(p);
  CreateSubClass(p, "BUTTON");
  p.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::Click() {
  if (modal_result_)
    if (TCustomForm *f = GetParentForm()) f->SetModalResult(modal_result_);
  TButtonControl::Click();
}

void TButton::Notify(UINT code) {
  if (code == BN_CLICKED) Click();
}

VCL_IMPLEMENT_CLASS(TCheckBox, {BooleanProp<&TCheckBox::Checked, &TCheckBox::SetChecked>("Checked").Default(0),
                                BooleanProp<&TCheckBox::TabStop, &TCheckBox::SetTabStop>("TabStop").Default(1)})

TCheckBox::TCheckBox(TComponent *AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 97, 17); }

void TCheckBox::CreateParams(TCreateParams &p) {
  TButtonControl::CreateParams(p);
  CreateSubClass(p, "BUTTON");
  p.Style |= Radio ? BS_RADIOBUTTON : BS_AUTOCHECKBOX;
}

void TCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  SendMessageA(handle_, BM_SETCHECK, checked_ ? BST_CHECKED : 0, 0);
}

void TCheckBox::DestroyWnd() {
  checked_ = Checked();
  TButtonControl::DestroyWnd();
}

bool TCheckBox::Checked() const {
  if (!handle_) return checked_;
  return (SendMessageA(handle_, BM_GETCHECK, 0, 0) & BST_CHECKED) != 0;
}

void TCheckBox::SetChecked(bool v) {
  if (v == Checked()) return;
  checked_ = v;
  if (handle_) SendMessageA(handle_, BM_SETCHECK, v ? BST_CHECKED : 0, 0);
  if (!Has(csLoading)) TControl::Click();
}

void TCheckBox::Notify(UINT code) {
  if (code == BN_CLICKED) {
    checked_ = Checked();
    TControl::Click();
  }
}

VCL_IMPLEMENT_CLASS(TCustomEdit,
                    {BooleanProp<&TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly>("ReadOnly").Default(0),
                     StringProp<&TCustomEdit::Text, &TCustomEdit::SetText>("Text"),
                     BooleanProp<&TCustomEdit::TabStop, &TCustomEdit::SetTabStop>("TabStop").Default(1),
                     EventProp<&TCustomEdit::OnChange>("OnChange")})
VCL_IMPLEMENT_CLASS(TEdit)

TCustomEdit::TCustomEdit(TComponent *AOwner) : TWinControl(AOwner) {
  style_ &= ~csSetCaption;
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
}

void TCustomEdit::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, "EDIT");
  p.Style |= ES_AUTOHSCROLL | (read_only_ ? ES_READONLY : 0);
  if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
  else p.Style |= WS_BORDER;
}

void TCustomEdit::SetReadOnly(bool v) {
  read_only_ = v;
  if (handle_) SendMessageA(handle_, EM_SETREADONLY, v, 0);
}

void TCustomEdit::SelectAll() {
  if (handle_) SendMessageA(handle_, EM_SETSEL, 0, -1);
}

void TCustomEdit::Notify(UINT code) {
  if (code == EN_CHANGE) Change();
}

void TCustomEdit::Change() { OnChange(this); }

VCL_IMPLEMENT_CLASS(TLabel, {BooleanProp<&TLabel::AutoSize, &TLabel::SetAutoSize>("AutoSize").Default(1),
                             BooleanProp<&TLabel::Transparent, &TLabel::SetTransparent>("Transparent").Default(0),
                             ColorProp<&TLabel::Color, &TLabel::SetColor>("Color").Default(clBtnFace)})

TLabel::TLabel(TComponent *AOwner) : TGraphicControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetAutoSize(bool v) {
  auto_size_ = v;
  AdjustBounds();
}

void TLabel::SetTransparent(bool v) {
  transparent_ = v;
  Invalidate();
}

void TLabel::SetText(const std::string &v) {
  TGraphicControl::SetText(v);
  AdjustBounds();
}

// An auto-sized label is as large as its text.
void TLabel::AdjustBounds() {
  if (!auto_size_ || Has(csLoading)) return;
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE s{0, 0};
  const std::string t = text_.empty() ? std::string(" ") : text_;
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(Font()->Handle()));
  GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &s);
  SelectObject(dc, old);
  DeleteDC(dc);
  SetBounds(Left(), Top(), s.cx, s.cy);
}

void TLabel::Paint() {
  TCanvas *c = Canvas();
  const RECT r{0, 0, Width(), Height()};
  if (!transparent_) c->FillRect(r);
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  HDC dc = c->Handle();
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(c->Font()->Handle()));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(c->Font()->Color()));
  RECT t = r;
  DrawTextA(dc, text_.c_str(), static_cast<int>(text_.size()), &t, DT_LEFT | DT_SINGLELINE);
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}


// ---- memos ----

VCL_IMPLEMENT_CLASS(TMemoLines)
VCL_IMPLEMENT_CLASS(TMemo, {PersistentProp<&TMemo::Lines, &TMemo::SetLines>("Lines", &TStrings::StaticClass)})

std::vector<std::string> TMemoLines::Lines() const {
  std::vector<std::string> out;
  const std::string t = memo_->Text();
  size_t at = 0;
  while (at < t.size()) {
    size_t n = t.find('\n', at);
    std::string line = t.substr(at, n == std::string::npos ? std::string::npos : n - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (n == std::string::npos) break;
    at = n + 1;
  }
  return out;
}

void TMemoLines::SetLines(const std::vector<std::string> &l) {
  std::string t;
  for (size_t i = 0; i < l.size(); ++i) t += (i ? "\r\n" : "") + l[i];
  memo_->SetText(t);
}

int TMemoLines::Count() const { return static_cast<int>(Lines().size()); }

std::string TMemoLines::Get(int i) const {
  const std::vector<std::string> l = Lines();
  if (i < 0 || i >= static_cast<int>(l.size())) Error(i);
  return l[static_cast<size_t>(i)];
}

void TMemoLines::Put(int i, const std::string &v) {
  std::vector<std::string> l = Lines();
  if (i < 0 || i >= static_cast<int>(l.size())) Error(i);
  l[static_cast<size_t>(i)] = v;
  SetLines(l);
}

void TMemoLines::Insert(int i, const std::string &v) {
  std::vector<std::string> l = Lines();
  if (i < 0 || i > static_cast<int>(l.size())) Error(i);
  l.insert(l.begin() + i, v);
  SetLines(l);
}

void TMemoLines::Delete(int i) {
  std::vector<std::string> l = Lines();
  if (i < 0 || i >= static_cast<int>(l.size())) Error(i);
  l.erase(l.begin() + i);
  SetLines(l);
}

void TMemoLines::Clear() { memo_->SetText(""); }

TMemo::TMemo(TComponent *AOwner) : TCustomEdit(AOwner) { SetBounds(0, 0, 185, 89); }

void TMemo::CreateParams(TCreateParams &p) {
  TCustomEdit::CreateParams(p);
  p.Style = (p.Style & ~ES_AUTOHSCROLL) | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL;
}

// ---- combo boxes ----

const TEnumInfo kComboBoxStyleInfo{"TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList"}};

VCL_IMPLEMENT_CLASS(TComboBox, {PersistentProp<&TComboBox::Items, &TComboBox::SetItems>("Items", &TStrings::StaticClass),
                                IntegerProp<&TComboBox::ItemIndex, &TComboBox::SetItemIndex>("ItemIndex").Default(-1),
                                EnumProp<&TComboBox::Style, &TComboBox::SetStyle>("Style", kComboBoxStyleInfo)
                                    .Default(csDropDown),
                                StringProp<&TComboBox::Text, &TComboBox::SetText>("Text"),
                                BooleanProp<&TComboBox::TabStop, &TComboBox::SetTabStop>("TabStop").Default(1),
                                EventProp<&TComboBox::OnChange>("OnChange")})

TComboBox::TComboBox(TComponent *AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
  items_.OnChange = [this](TObject *) {
    if (HandleAllocated()) Fill();
  };
}

void TComboBox::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, "COMBOBOX");
  p.Style |= style_kind_ == csDropDownList ? CBS_DROPDOWNLIST : style_kind_ == csSimple ? CBS_SIMPLE : CBS_DROPDOWN;
  p.Style |= WS_VSCROLL;
}

void TComboBox::Fill() {
  const int keep = ItemIndex();
  SendMessageA(handle_, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < items_.Count(); ++i) {
    const std::string t = items_.Get(i);
    SendMessageA(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  if (keep >= 0 && keep < items_.Count()) SendMessageA(handle_, CB_SETCURSEL, static_cast<WPARAM>(keep), 0);
}

void TComboBox::CreateWnd() {
  TWinControl::CreateWnd();
  Fill();
  if (index_ >= 0) SendMessageA(handle_, CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

void TComboBox::DestroyWnd() {
  index_ = ItemIndex();
  TWinControl::DestroyWnd();
}

int TComboBox::ItemIndex() const {
  if (!handle_) return index_;
  return static_cast<int>(SendMessageA(handle_, CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int v) {
  index_ = v < 0 || v >= items_.Count() ? -1 : v;
  if (handle_) SendMessageA(handle_, CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
}

void TComboBox::SetStyle(TComboBoxStyle v) {
  style_kind_ = v;
  if (HandleAllocated()) RecreateWnd();
}

void TComboBox::Notify(UINT code) {
  if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) OnChange(this);
}

// ---- group boxes and radio groups ----

VCL_IMPLEMENT_CLASS(TGroupBox, {ColorProp<&TGroupBox::Color, &TGroupBox::SetColor>("Color").Default(clBtnFace)})

TGroupBox::TGroupBox(TComponent *AOwner) : TCustomControl(AOwner) {
  style_ |= csAcceptsControls;
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 105);
}

// Below the caption's line, inside the frame.
RECT TGroupBox::ClientRect() const {
  RECT r = TWinControl::ClientRect();
  r.top += 16, r.left += 2, r.right -= 2, r.bottom -= 2;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void TGroupBox::Paint() {
  TCanvas *c = Canvas();
  RECT frame{0, 7, Width(), Height()};
  DrawEdge(c->Handle(), &frame, EDGE_ETCHED, BF_RECT);
  if (!Caption().empty()) {
    c->Brush()->SetColor(Color());
    c->TextOut(8, 0, " " + Caption() + " ");
  }
}

VCL_IMPLEMENT_CLASS(TRadioGroup, {PersistentProp<&TRadioGroup::Items, &TRadioGroup::SetItems>("Items", &TStrings::StaticClass),
                                  IntegerProp<&TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex>("ItemIndex").Default(-1),
                                  IntegerProp<&TRadioGroup::Columns, &TRadioGroup::SetColumns>("Columns").Default(1)})

TRadioGroup::TRadioGroup(TComponent *AOwner) : TGroupBox(AOwner) {
  items_.OnChange = [this](TObject *) {
    if (!Has(csLoading)) Rebuild();
  };
}

TWinControl *TRadioGroup::Buttons(int i) const {
  if (i < 0 || i >= ButtonCount()) throw EListError::CreateFmt("List index out of bounds (%d)", {i});
  return buttons_[static_cast<size_t>(i)];
}

void TRadioGroup::Loaded() {
  TGroupBox::Loaded();
  Rebuild();
}

// One button an item; their clicks check them, one at a time.
void TRadioGroup::Rebuild() {
  for (TCheckBox *b : buttons_) delete b;
  buttons_.clear();
  for (int i = 0; i < items_.Count(); ++i) {
    auto *b = new TCheckBox(nullptr);
    b->Radio = true;
    b->SetCaption(items_.Get(i));
    b->SetTabStop(i == 0);
    b->OnClick = [this, i](TObject *) {
      if (!updating_) SetItemIndex(i);
    };
    b->SetParent(this);
    buttons_.push_back(b);
  }
  Arrange();
  SetItemIndex(index_);
}

void TRadioGroup::Arrange() {
  if (buttons_.empty()) return;
  const RECT r = ClientRect();
  const int cols = std::max(1, columns_), rows = (static_cast<int>(buttons_.size()) + cols - 1) / cols;
  const int w = (r.right - r.left) / cols, h = std::max(1, (r.bottom - r.top) / std::max(1, rows));
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const int col = static_cast<int>(i) / rows, row = static_cast<int>(i) % rows;
    buttons_[i]->SetBounds(r.left + 6 + col * w, r.top + row * h, w - 8, std::min(h, 20));
  }
}

void TRadioGroup::SetItemIndex(int v) {
  index_ = v < 0 || v >= items_.Count() ? -1 : v;
  updating_ = true;
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->SetChecked(static_cast<int>(i) == index_);
  updating_ = false;
  if (!Has(csLoading)) TControl::Click();
}

void TRadioGroup::SetColumns(int v) {
  columns_ = std::clamp(v, 1, 16);
  Arrange();
}

// ---- bevels and images ----

const TEnumInfo kBevelShapeInfo{"TBevelShape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"}};
const TEnumInfo kBevelStyleInfo{"TBevelStyle", {"bsLowered", "bsRaised"}};

VCL_IMPLEMENT_CLASS(TBevel, {EnumProp<&TBevel::Shape, &TBevel::SetShape>("Shape", kBevelShapeInfo).Default(bsBox),
                             EnumProp<&TBevel::Style, &TBevel::SetStyle>("Style", kBevelStyleInfo).Default(bsLowered)})

TBevel::TBevel(TComponent *AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape v) {
  shape_ = v;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle v) {
  style_kind_ = v;
  Invalidate();
}

void TBevel::Paint() {
  RECT r{0, 0, Width(), Height()};
  const UINT edge = style_kind_ == bsRaised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER;
  HDC dc = Canvas()->Handle();
  switch (shape_) {
    case bsBox: DrawEdge(dc, &r, edge, BF_RECT); break;
    case bsFrame: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); break;
    case bsTopLine: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); break;
    case bsBottomLine: DrawEdge(dc, &r, EDGE_ETCHED, BF_BOTTOM); break;
    case bsLeftLine: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); break;
    case bsRightLine: DrawEdge(dc, &r, EDGE_ETCHED, BF_RIGHT); break;
    default: break;
  }
}

VCL_IMPLEMENT_CLASS(TImage, {PersistentProp<&TImage::Picture, &TImage::SetPicture>("Picture", &TBitmap::StaticClass),
                             BooleanProp<&TImage::Stretch, &TImage::SetStretch>("Stretch").Default(0),
                             BooleanProp<&TImage::Center, &TImage::SetCenter>("Center").Default(0)})

TImage::TImage(TComponent *AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 105, 105);
  picture_.OnChange = [this](TObject *) { Invalidate(); };
}

void TImage::SetPicture(TBitmap *v) {
  if (v) picture_.Assign(v);
  Invalidate();
}

void TImage::SetStretch(bool v) {
  stretch_ = v;
  Invalidate();
}

void TImage::SetCenter(bool v) {
  center_ = v;
  Invalidate();
}

void TImage::Paint() {
  if (picture_.Empty()) return;
  HDC dc = Canvas()->Handle();
  const int w = picture_.Width(), h = picture_.Height();
  if (stretch_) {
    StretchBlt(dc, 0, 0, Width(), Height(), picture_.DCHandle(), 0, 0, w, h, SRCCOPY);
    return;
  }
  const int x = center_ ? (Width() - w) / 2 : 0, y = center_ ? (Height() - h) / 2 : 0;
  BitBlt(dc, x, y, w, h, picture_.DCHandle(), 0, 0, SRCCOPY);
}

// The classes form files name.
static TClassRegistration g_registered{&TPanel::StaticClass,     &TButton::StaticClass,   &TCheckBox::StaticClass,
                                       &TEdit::StaticClass,      &TLabel::StaticClass,    &TForm::StaticClass,
                                       &TMainMenu::StaticClass,  &TPopupMenu::StaticClass, &TMenuItem::StaticClass,
                                       &TMemo::StaticClass,      &TComboBox::StaticClass, &TGroupBox::StaticClass,
                                       &TRadioGroup::StaticClass, &TBevel::StaticClass,   &TImage::StaticClass};

}  // namespace vcl
