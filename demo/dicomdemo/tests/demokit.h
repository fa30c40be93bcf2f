// Helpers of the demo's tests: commands' output and the run's files.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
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

}  // namespace demokit
