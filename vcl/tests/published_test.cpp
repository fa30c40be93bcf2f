// The published members of every component class of the packages: each
// name of the list is published, and a form file that sets every stored one
// to a value other than its default reads and writes back unchanged.
#include <Annctrl.h>
#include <Antbctrl.h>
#include <Dicomvcl.h>
#include <Dlgvcl.h>
#include <Imlstvcl.h>
#include <Isisvcl.h>
#include <Scrvcl.h>
#include <Thumbvcl.h>
#include <Twainvcl.h>
#include <Yorlvcl.h>
#include <yx/vcl/db.h>
#include <yx/vcl/formfile.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/menus.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace yorlvcl;

namespace {

// A handler of any event type that does nothing, for the form to bind.
template <class E>
struct Ignore;
template <class R, class... A, const auto &N>
struct Ignore<vcl::TNamedEvent<R(A...), N>> {
  static R Call(vcl::TObject *, A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};
template <class E>
vcl::TMethodEntry Handler(std::string_view name) {
  return vcl::TMethodEntry{name, reinterpret_cast<vcl::TCodePtr>(&Ignore<E>::Call), &E::StaticType()};
}

}  // namespace

// The form the file is read into: one handler per event type.
class TPublishedForm : public vcl::TForm {
  VCL_CLASS(TPublishedForm, vcl::TForm)
  using TForm::TForm;
};

VCL_IMPLEMENT_CLASS(
    TPublishedForm, {},
    {Handler<vcl::TNotifyEvent>("Notify"), Handler<vcl::TMouseEvent>("Mouse"),
     Handler<vcl::TMouseMoveEvent>("MouseMove"), Handler<vcl::TKeyEvent>("Key"),
     Handler<vcl::TKeyPressEvent>("KeyPress"), Handler<vcl::TDragDropEvent>("DragDrop"),
     Handler<vcl::TDragOverEvent>("DragOver"), Handler<vcl::TEndDragEvent>("EndDrag"),
     Handler<vcl::TStartDragEvent>("StartDrag"), Handler<TPaintNotificationEvent>("PaintNotification"),
     Handler<TStatusEvent>("Status"), Handler<TAnimationEvent>("Animation"), Handler<TReadyStateEvent>("ReadyState"),
     Handler<TDocCleanSmoothEvent>("Smooth"), Handler<TDocCleanLineRemoveEvent>("LineRemove"),
     Handler<TDocCleanBorderRemoveEvent>("BorderRemove"), Handler<TDocCleanInvertedTextEvent>("InvertedText"),
     Handler<TDocCleanDotRemoveEvent>("DotRemove"), Handler<TDocCleanHolePunchRemoveEvent>("HolePunchRemove"),
     Handler<TDropFileEvent>("DropFile"), Handler<TPanWinEvent>("PanWin"), Handler<TZoomInDoneEvent>("ZoomInDone"),
     Handler<TAnnDrawnEvent>("AnnDrawn"), Handler<TTBShowEvent>("TBShow"), Handler<TTBClose>("TBClose"),
     Handler<TTBCheckedEvent>("TBChecked"), Handler<TDlgHelpEvent>("DlgHelp"),
     Handler<TConformanceStatusEvent>("ConformanceStatus"), Handler<TProgressStatusEvent>("ProgressStatus"),
     Handler<TISISPageEvent>("ISISPage"), Handler<TYORLCaptureImage>("CaptureImage"),
     Handler<TYORLCaptureHotKeyPressed>("CaptureHotKey"), Handler<TYORLItemSelectedEvent>("ItemSelected"),
     Handler<TThumbnailEvent>("Thumbnail")})
static const vcl::TClassRegistration g_form{&TPublishedForm::StaticClass};

namespace {

std::string Data(const char *name) { return std::string(YX_VCL_TEST_DATA) + "/" + name; }

std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The list: class name -> its published names ("+Class" takes that class's too).
std::map<std::string, std::vector<std::string>> PublishedList() {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(ReadText(Data("published.txt")));
  std::string line, cls;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      cls = line.substr(1, line.find(']') - 1);
      out[cls];
    } else if (line[0] == '+') {
      const auto &more = out[line.substr(1)];
      out[cls].insert(out[cls].end(), more.begin(), more.end());
    } else {
      out[cls].push_back(line);
    }
  }
  return out;
}

// The classes of the packages, linked in so that each registers itself.
const std::vector<vcl::TClass> &PackageClasses() {
  static const std::vector<vcl::TClass> all{
      TYORLImage::StaticClass(), TAnnControl::StaticClass(), TAnnToolBar::StaticClass(), TYorlDialog::StaticClass(),
      TYORLDicom::StaticClass(), TYorlTwain::StaticClass(),  TYorlIsis::StaticClass(),   TYORLScr::StaticClass(),
      TYORLImgList::StaticClass(), TYORLThumb::StaticClass()};
  return all;
}

// A form's objects and what each sets: "Owner.Child" -> property lines.
std::map<std::string, std::multiset<std::string>> Settings(const std::string &text) {
  std::map<std::string, std::multiset<std::string>> out;
  std::vector<std::string> path;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos) continue;
    const std::string t = line.substr(at);
    if (t.rfind("object ", 0) == 0) {
      path.push_back(t.substr(7, t.find(':') - 7));
      continue;
    }
    if (t == "end") {
      if (!path.empty()) path.pop_back();
      continue;
    }
    std::string key;
    for (const std::string &p : path) key += (key.empty() ? "" : ".") + p;
    out[key].insert(t);
  }
  return out;
}

}  // namespace

TEST(PublishedMembers, EveryNameOfTheListIsPublished) {
  const auto list = PublishedList();
  ASSERT_EQ(list.size(), PackageClasses().size());
  for (const auto &[cls, names] : list) {
    SCOPED_TRACE(cls);
    const vcl::TClass c = vcl::GetClass(cls);
    ASSERT_NE(c, nullptr) << "not registered";
    for (const std::string &name : names) {
      // a component's name is the first line of its object in a form
      if (name == "Name" && c->InheritsFrom(vcl::TComponent::StaticClass())) continue;
      EXPECT_NE(c->FindProp(name), nullptr) << name;
    }
  }
}

TEST(PublishedMembers, AFormThatSetsEveryMemberWritesBackUnchanged) {
  const std::string text = ReadText(Data("published.form"));
  ASSERT_FALSE(text.empty());
  vcl::TComponent *form = nullptr;
  ASSERT_NO_THROW(form = vcl::TextToObject(text, nullptr, vcl::Application));
  ASSERT_NE(form, nullptr);
  // the same text again, told by its first line that differs
  const std::string again = vcl::ObjectToText(form);
  std::istringstream a(text), b(again);
  for (int line = 1;; ++line) {
    std::string la, lb;
    const bool more_a = static_cast<bool>(std::getline(a, la)), more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) break;
    if (la != lb) {
      ADD_FAILURE() << "line " << line << " was \"" << la << "\", written \"" << lb << "\"";
      break;
    }
  }
  EXPECT_EQ(again.size(), text.size());

  // every stored member of the list is set in the file to a value other
  // than its default (events bound to a handler) by an object of the class
  // (AutoFloater False and EnableFloater True exclude each other: two objects)
  const auto settings = Settings(text);
  std::map<std::string, std::set<std::string>> covered;
  std::map<std::string, vcl::TComponent *> first;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    vcl::TComponent *c = form->Components(i);
    first.emplace(c->ClassName(), c);
    const auto found = settings.find(std::string(form->Name()) + "." + std::string(c->Name()));
    if (found == settings.end()) continue;
    const auto &lines = found->second;
    for (const vcl::TPropInfo *p : c->ClassType()->Props()) {
      const std::string name(p->Name);
      bool set = false;
      for (const std::string &l : lines) set = set || l.rfind(name + " = ", 0) == 0 || l.rfind(name + ".", 0) == 0;
      if (!set) continue;
      if (p->Kind == vcl::TTypeKind::tkEvent)
        set = p->GetEvent(c)->Assigned();
      else if (p->Kind != vcl::TTypeKind::tkPersistent && p->Kind != vcl::TTypeKind::tkReference)
        set = !vcl::IsDefaultPropValue(c, *p);
      if (set) covered[c->ClassName()].insert(name);
    }
  }
  for (const auto &[cls, names] : PublishedList()) {
    SCOPED_TRACE(cls);
    ASSERT_TRUE(first.count(cls)) << "no object of the class in the form";
    for (const std::string &name : names) {
      const vcl::TPropInfo *p = first[cls]->ClassType()->FindProp(name);
      if (!p || !p->IsStored(first[cls])) continue;  // the name, the tab order
      EXPECT_TRUE(covered[cls].count(name)) << name << " is not set to a value of its own";
    }
  }
  delete form;
}
