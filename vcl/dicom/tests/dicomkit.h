// Small helpers of the DICOM component's tests.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace dicomkit {

// what a command writes on its standard output
inline std::string Output(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline std::string Slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The folder of the run's fixtures, made once by the DICOM control's
// fixture maker (dcmtk and pydicom) and removed when the program ends.
inline const std::string &Fixtures() {
  static const std::string dir = [] {
    char t[] = "/tmp/yxvcldicomXXXXXX";
    if (!mkdtemp(t)) return std::string();
    std::string d = t;
    if (std::system(("/usr/bin/python3 " YX_DICOM_FIXTURES_PY " " + d + " > /dev/null").c_str()) != 0) return std::string();
    static std::string gone = d;
    std::atexit([] { std::system(("rm -rf '" + gone + "'").c_str()); });
    return d;
  }();
  return dir;
}

// a VR code from its two letters, the first in the high byte
inline uint16_t VRCode(const char *two) { return static_cast<uint16_t>((two[0] << 8) | two[1]); }

}  // namespace dicomkit
