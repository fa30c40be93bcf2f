// The standard controls over the platform's own.
#include <yx/vcl/forms.h>
#include <yx/vcl/menus.h>
#include <yx/vcl/stdctrls.h>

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
  p.Style |= BS_AUTOCHECKBOX;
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

// The classes form files name.
static TClassRegistration g_registered{&TPanel::StaticClass,     &TButton::StaticClass,   &TCheckBox::StaticClass,
                                       &TEdit::StaticClass,      &TLabel::StaticClass,    &TForm::StaticClass,
                                       &TMainMenu::StaticClass,  &TPopupMenu::StaticClass, &TMenuItem::StaticClass};

}  // namespace vcl
