/* The common file dialogs as components. */
#pragma once

#include <yx/vcl/classes.h>
#include <yx/vcl/typinfo.h>

#include <string>

namespace vcl {

// Each option is its own bit, so options combine with | and convert to TOpenOptions without a
// cast: ofOverwritePrompt | ofFileMustExist is 1 + 8 = 9.
enum TOpenOption : uint32_t {
  ofOverwritePrompt = 1u << 0,
  ofHideReadOnly = 1u << 1,
  ofPathMustExist = 1u << 2,
  ofFileMustExist = 1u << 3,
};
using TOpenOptions = uint32_t;

class YXVCL_API TOpenDialog : public TComponent {
  VCL_CLASS(TOpenDialog, TComponent)
  explicit TOpenDialog(TComponent *AOwner);
  std::string FileName() const { return file_name_; }
  void SetFileName(const std::string &v) { file_name_ = v; }
  /* "Bitmaps|*.bmp|All files|*.*" */
  std::string Filter() const { return filter_; }
  void SetFilter(const std::string &v) { filter_ = v; }
  int FilterIndex() const { return filter_index_; }
  // Stored as given, with no check against Filter. Counting starts at 1: in the filter example
  // above, 1 is Bitmaps and 2 is All files.
  void SetFilterIndex(int v) { filter_index_ = v; }
  std::string DefaultExt() const { return default_ext_; }
  void SetDefaultExt(const std::string &v) { default_ext_ = v; }
  std::string InitialDir() const { return initial_dir_; }
  void SetInitialDir(const std::string &v) { initial_dir_ = v; }
  std::string Title() const { return title_; }
  void SetTitle(const std::string &v) { title_ = v; }
  TOpenOptions Options() const { return options_; }
  // Replaces the whole set, so adding an option means passing Options() | ofPathMustExist; from
  // the default that gives 2 | 4 = 6.
  void SetOptions(TOpenOptions v) { options_ = v; }
  /* The dialog, owned by the active form; true with a file chosen
   * (FileName and FilterIndex then hold the choice). */
  virtual bool Execute();

 protected:
  bool Run(bool save);

 private:
  std::string file_name_, filter_, default_ext_, initial_dir_, title_;
  int filter_index_ = 1;
  TOpenOptions options_ = ofHideReadOnly;
};

class YXVCL_API TSaveDialog : public TOpenDialog {
  VCL_CLASS(TSaveDialog, TOpenDialog)
  using TOpenDialog::TOpenDialog;
  // Virtual, so a TSaveDialog held through a TOpenDialog pointer still runs this version.
  bool Execute() override;
};

}  // namespace vcl
