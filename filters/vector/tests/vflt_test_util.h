// Shared by the vector plug-in tests: a plug-in's entry points bound
// straight from the module beside the file engine.
#pragma once

#include <yx/yxfile.h>
#include <yx/yxplugin.h>
#include <yx/yxveckernel.h>

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

// Curved objects added to the active layer: arcs (VECTOR_ARC), pies and
// chords by radius and angles; circles and ellipses (VECTOR_CIRCLE,
// VECTOR_ELLIPSE) by their radii.
inline int AddArc(_VECTORHANDLE *h, int type, _VECTORPOINT c, double r, double start, double sweep, _VECTORPEN pen,
                  _VECTORBRUSH brush = {}) {
    _VECTORPIE pie{};
    _VECTORARC arc{};
    _VECTOROBJECT &head = type == VECTOR_ARC ? arc.Object : pie.Object;
    Y_VecInitObject(&head);
    head.nType = type;
    head.nSize = type == VECTOR_ARC ? sizeof arc : sizeof pie;
    pie.Point = arc.Point = c;
    pie.Radius = arc.Radius = r;
    pie.StartAngle = arc.StartAngle = start;
    pie.SweepAngle = arc.SweepAngle = sweep;
    pie.Pen = arc.Pen = pen;
    pie.Brush = brush;
    return Y_VecAddObject(h, nullptr, type, &head, nullptr);
}
inline int AddRound(_VECTORHANDLE *h, int type, _VECTORPOINT c, double rx, double ry, _VECTORPEN pen,
                    _VECTORBRUSH brush) {
    _VECTORCIRCLE circle{};
    _VECTORELLIPSE ellipse{};
    _VECTOROBJECT &head = type == VECTOR_CIRCLE ? circle.Object : ellipse.Object;
    Y_VecInitObject(&head);
    head.nType = type;
    head.nSize = type == VECTOR_CIRCLE ? sizeof circle : sizeof ellipse;
    circle.Point = ellipse.Point = c;
    circle.Radius = ellipse.RadiusX = rx;
    ellipse.RadiusY = ry;
    circle.Pen = ellipse.Pen = pen;
    circle.Brush = ellipse.Brush = brush;
    return Y_VecAddObject(h, nullptr, type, &head, nullptr);
}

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

// Drawings to save: the fuzz seeds of every vector plug-in, the office
// fixtures and the vector dump seeds.
inline std::vector<std::string> VectorSeeds() {
    const std::string root = std::string(YX_SOURCE_DIR) + "/filters/vector/";
    std::vector<std::string> dirs;
    for (const char *p : {"cgm", "dgn", "dwf", "dwg", "dxf", "plt", "wmf"}) {
        const std::string base = root + p + "/tests/data/";
        DIR *d = opendir(base.c_str());
        if (!d) continue;
        while (dirent *e = readdir(d))
            if (std::string(e->d_name).rfind("fuzz-", 0) == 0) dirs.push_back(base + e->d_name + "/");
        closedir(d);
    }
    dirs.push_back(root + "tests/data/libreoffice/");
    dirs.push_back(std::string(YX_SOURCE_DIR) + "/vector/tests/data/fuzz-vector_dump/");
    std::vector<std::string> files;
    for (const std::string &dir : dirs) {
        DIR *d = opendir(dir.c_str());
        if (!d) continue;
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            if (n[0] == '.' || n.find("rasdump") != std::string::npos || n.find(".sh") != std::string::npos ||
                n.find(".fodg") != std::string::npos)
                continue;
            files.push_back(dir + n);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}
