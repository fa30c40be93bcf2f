// Shared by the vector plug-in tests: a plug-in's entry points bound
// straight from the module beside the file engine.
#pragma once

#include <yx/yxfile.h>
#include <yx/yxplugin.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// What a command prints; the test fails when it does not exit with 0.
inline std::string Output(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd;
    return out;
}

struct Plugin {
    void *m = nullptr;
    int (*info)(FLTINFOPARAMS *) = nullptr;
    int (*load)(FLTLOADPARAMS *) = nullptr;
    int (*save)(FLTSAVEPARAMS *) = nullptr;
    explicit Plugin(const char *name) {
        Dl_info self{};
        dladdr(reinterpret_cast<void *>(&Y_FileInfo), &self);
        std::string dir(self.dli_fname);
        dir = dir.substr(0, dir.rfind('/') + 1);
        m = dlopen((dir + name).c_str(), RTLD_NOW);
        if (!m) return;
        info = reinterpret_cast<int (*)(FLTINFOPARAMS *)>(dlsym(m, "fltInfo"));
        load = reinterpret_cast<int (*)(FLTLOADPARAMS *)>(dlsym(m, "fltLoad"));
        save = reinterpret_cast<int (*)(FLTSAVEPARAMS *)>(dlsym(m, "fltSave"));
    }
    ~Plugin() {
        if (m) dlclose(m);
    }
};

// A vector load (kind 1) of a file by the plug-in's own fltLoad; -999 when
// the module cannot be had.
inline int PluginLoad(const char *module, const std::string &path, void *drawing, int kind = 1) {
    Plugin pl(module);
    if (!pl.load) return -999;
    FLTLOADPARAMS p{};
    p.pszFile = path.c_str();
    p.nSourceKind = kind;
    p.pVector = drawing;
    return pl.load(&p);
}

// The plug-in's fltInfo on a file, with the default viewport.
inline int PluginInfo(const char *module, const std::string &path, struct_file_information &fi) {
    Plugin pl(module);
    if (!pl.info) return -999;
    YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
    FLTINFOPARAMS p{};
    p.hFile = h;
    p.pFileInfo = &fi;
    const int s = pl.info(&p);
    Y_RedirectedClose(h);
    return s;
}
