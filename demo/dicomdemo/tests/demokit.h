// Helpers of the demo's tests: commands' output and the run's files.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace demokit
