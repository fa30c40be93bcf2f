// Helpers of the demo's tests: commands' output and the run's files.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <yxplat_testing.h>
#include <yxvcl_testing.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "About.h"
#include "Edvl_frm.h"
#include "Elem_frm.h"
#include "Iod_form.h"
#include "Ldop_frm.h"
#include "Mainform.h"
#include "Mdul_frm.h"
#include "Svop_frm.h"
#include "Tag_form.h"
#include "Uid_form.h"
#include "Vr_form.h"

namespace demokit {

// what a command writes on its standard output
inline std::string Shell(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The folder of the files pydicom makes once per run, removed at the end.
inline const std::string &Files() {
  static const std::string dir = [] {
    char t[] = "/tmp/yxdicomdemoXXXXXX";
    if (!mkdtemp(t)) return std::string();
    std::string d = t;
    if (std::system(("/usr/bin/python3 " YX_DEMO_FILES_PY " " + d).c_str()) != 0) return std::string();
    static std::string gone = d;
    std::atexit([] { std::system(("rm -rf '" + gone + "'").c_str()); });
    return d;
  }();
  return dir;
}

// Runs f on a thread whose stack is Bytes long.
inline void OnSmallStack(size_t Bytes, std::function<void()> f) {
  pthread_attr_t a;
  pthread_attr_init(&a);
  pthread_attr_setstacksize(&a, Bytes);
  pthread_t t;
  auto run = [](void *p) -> void * {
    (*static_cast<std::function<void()> *>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &a, run, &f), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&a);
}

// dcm2pnm's picture of a 1-based frame, as netpbm's plain numbers
inline std::string Frame(const std::string &file, int frame, bool invert = false) {
  const std::string pnm = file + ".f" + std::to_string(frame) + ".pgm";
  if (std::system(("dcm2pnm --write-raw-pnm +F " + std::to_string(frame) + " '" + file + "' '" + pnm + "'").c_str()) != 0)
    return std::string();
  return Shell((invert ? "pnminvert '" + pnm + "' | pnmtoplainpnm" : "pnmtoplainpnm '" + pnm + "'"));
}

// The program's forms for one test, the main window shown.
class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Files().empty());
    YxTestUserLogClear();
    dicomdemo::CreateForms();
    main = dicomdemo::MainFrm;
    main->Show();
  }
  void TearDown() override {
    delete dicomdemo::VR_Frm;
    delete dicomdemo::UID_Frm;
    delete dicomdemo::Tag_Frm;
    delete dicomdemo::SaveOptions_Frm;
    delete dicomdemo::LoadOptions_Frm;
    delete dicomdemo::IOD_Frm;
    delete dicomdemo::InsertElement_Frm;
    delete dicomdemo::EditValue_Frm;
    delete dicomdemo::AboutFrm;
    delete dicomdemo::InsertModule_Frm;
    delete main;
    dicomdemo::MainFrm = nullptr;
  }
  // the pixel data's top-level node, its element made current
  vcl::TTreeNode *PixelNode() {
    for (int i = 0; i < main->TreeView1->Items()->RootCount(); ++i) {
      vcl::TTreeNode *n = main->TreeView1->Items()->Root(i);
      main->YORLDicom1->SetCurrentElement(static_cast<DICOMELEMENT *>(n->Data()));
      if (main->YORLDicom1->CurrentElement()->Tag() == 0x7FE00010) return n;
    }
    return nullptr;
  }
  // opens the file and selects its pixel data in the low-level tree
  void OpenFrames(const std::string &name) {
    main->OpenDataSet(Files() + "/" + name);
    main->View_LowLevelClick(nullptr);
    vcl::TTreeNode *px = PixelNode();
    ASSERT_TRUE(px) << name;
    main->TreeView1->SetSelected(px);
    ASSERT_TRUE(main->YORLImage1->GetBitmap()) << name;
  }
  dicomdemo::TMainFrm *main = nullptr;
  vcl::testing::TRobot robot;
};

}  // namespace demokit
