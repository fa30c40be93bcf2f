// dicomdemo [--script STEPS] [--shots DIR] [FILE]: the DICOM demo, driven by
// the component robot's line script or, on a display, by a person.
#include <yx/vcl/forms.h>
#include <yx/vcl/sysutils.h>
#include <yxvcl_testing.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Mainform.h"

namespace {

// Parses the command line, creates the forms, shows the main window and opens the file if one is
// given. Control then passes either to the application's message loop or, with a script, to the
// robot, after Expand has rewritten the short shot lines. Wrong usage exits with 2, an unreadable
// or failed script with 1.
int Usage(FILE *to = stderr, int status = 2) {
  std::fprintf(to,
               "usage: dicomdemo [--script STEPS] [--shots DIR] [FILE]\n"
               "  --script STEPS  runs the steps of the file STEPS (the component robot's lines;\n"
               "                  'shot NAME' writes DIR/NAME.png of the main window)\n"
               "  --shots DIR     the folder of the shots (default: the current one)\n"
               "Without --script the main window opens on the display the platform presents.\n");
  return status;
}

// "shot NAME" names a picture of the main window in the shots folder.
std::string Expand(const std::string &script, const std::string &shots) {
  std::istringstream in(script);
  std::string out;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("shot ", 0) == 0) {
      const std::string name = l.substr(5);
      // With shots in "out", "shot big" becomes "shot MainFrm out/big.png". A name with a slash,
      // space or tab is passed on unchanged, which leaves the robot's own longer form usable.
      if (!name.empty() && name.find_first_of("/ \t") == std::string::npos)
        l = "shot MainFrm " + shots + "/" + name + ".png";
    }
    out += l + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  std::string script, shots = ".", file;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return Usage(stdout, 0);
    // An option given last without its value fails this test and ends in the usage text, as does a
    // second file.
    if (a == "--script" && i + 1 < argc) script = argv[++i];
    else if (a == "--shots" && i + 1 < argc) shots = argv[++i];
    else if (a.rfind("--", 0) == 0 || !file.empty()) return Usage();
    else file = a;
  }
  const char *display = std::getenv("DISPLAY");
  // Only an interactive run needs a display; a script runs without one.
  if (script.empty() && (!display || !*display)) return Usage();
  int rc = 0;
  try {
    dicomdemo::CreateForms();
    dicomdemo::TMainFrm *main = dicomdemo::MainFrm;
    main->Show();
    if (!file.empty()) main->OpenDataSet(file);
    if (script.empty()) {
      vcl::Application->Run();
    } else {
      std::ifstream f(script);
      if (!f) {
        std::fprintf(stderr, "dicomdemo: cannot read %s\n", script.c_str());
        return 1;
      }
      std::stringstream text;
      text << f.rdbuf();
      vcl::testing::TRobot robot;
      std::string error;
      if (!robot.RunScript(Expand(text.str(), shots), &error)) {
        std::fprintf(stderr, "dicomdemo: %s\n", error.c_str());
        rc = 1;
      }
      // Printed after a failed script too, so the texts gathered up to the failure are still seen.
      for (const std::string &t : robot.BoxTexts()) std::printf("box: %s\n", t.c_str());
    }
    delete main;
  } catch (vcl::Exception &e) {
    vcl::Application->ShowException(&e);
  }
  return rc;
}
