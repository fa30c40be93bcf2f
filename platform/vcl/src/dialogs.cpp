// The common file dialogs as components.
#include <yx/vcl/dialogs.h>
#include <yx/vcl/forms.h>

#include <vector>

namespace vcl {

namespace {
// The set reader turns each name inside Options = [...] into an ordinal and sets that bit, so the
// order of these names has to agree with the option masks tested in Run.
const TEnumInfo kOpenOptionInfo{"TOpenOption", {"ofOverwritePrompt", "ofHideReadOnly", "ofPathMustExist", "ofFileMustExist"}};
}

// A property whose value equals its Default is left out when a form is written, so a new dialog
// must start with FilterIndex 1 and Options 2 for the text to read back the same.
VCL_IMPLEMENT_CLASS(TOpenDialog,
                    {StringProp<&TOpenDialog::FileName, &TOpenDialog::SetFileName>("FileName"),
                     StringProp<&TOpenDialog::Filter, &TOpenDialog::SetFilter>("Filter"),
                     IntegerProp<&TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex>("FilterIndex").Default(1),
                     StringProp<&TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt>("DefaultExt"),
                     StringProp<&TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir>("InitialDir"),
                     StringProp<&TOpenDialog::Title, &TOpenDialog::SetTitle>("Title"),
                     SetProp<&TOpenDialog::Options, &TOpenDialog::SetOptions>("Options", kOpenOptionInfo).Default(2)})
VCL_IMPLEMENT_CLASS(TSaveDialog)

TOpenDialog::TOpenDialog(TComponent *AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() { return Run(false); }
bool TSaveDialog::Execute() { return Run(true); }

bool TOpenDialog::Run(bool save) {
  // the filter's '|' become the zeros the system's filter has between parts
  std::string filter = filter_;
  for (char &c : filter)
    if (c == '|') c = '\0';
  // The system wants an extra zero after the last part: "Text|*.txt" becomes Text, zero, *.txt,
  // zero, zero.
  filter.append(2, '\0');
  std::vector<char> file(4096, '\0');
  // The strict comparison leaves at least one zero after the copied name; a name of 4096 bytes or
  // more is not copied, and the dialog opens with an empty one.
  if (file_name_.size() < file.size()) file_name_.copy(file.data(), file_name_.size());
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  if (Screen)
    if (TCustomForm *f = Screen->ActiveForm()) ofn.hwndOwner = f->Handle();
  ofn.lpstrFilter = filter_.empty() ? nullptr : filter.data();
  ofn.nFilterIndex = static_cast<DWORD>(filter_index_);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = initial_dir_.empty() ? nullptr : initial_dir_.c_str();
  ofn.lpstrTitle = title_.empty() ? nullptr : title_.c_str();
  ofn.lpstrDefExt = default_ext_.empty() ? nullptr : default_ext_.c_str();
  if (options_ & ofOverwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (options_ & ofFileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
  if (options_ & ofPathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
  if (options_ & ofHideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
  const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  // Cancel and failure both arrive here as zero; FileName and FilterIndex then keep their earlier
  // values.
  if (!ok) return false;
  file_name_ = file.data();
  filter_index_ = static_cast<int>(ofn.nFilterIndex);
  return true;
}

static TClassRegistration g_registered{&TOpenDialog::StaticClass, &TSaveDialog::StaticClass};

}  // namespace vcl
