// Outside programs for the component layer's tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace vcltest {

/* What the shell command prints on stdout; its exit status in *status. */
inline std::string Shell(const std::string &cmd, int *status = nullptr) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

inline bool Have(const char *tool) { return !Shell(std::string("command -v ") + tool).empty(); }

}  // namespace vcltest
