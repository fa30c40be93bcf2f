// Shared by the vector plug-in tests: a plug-in's entry points bound
// straight from the module beside the file engine.
#pragma once

#include <yx/yxfile.h>
#include <yx/yxplugin.h>

#include <dlfcn.h>

#include <string>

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

