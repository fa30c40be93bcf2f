// Shared by the vector plug-in tests: a plug-in's entry points bound
// straight from the module beside the file engine.
#pragma once

#include <yx/yxfile.h>
#include <yx/yxplugin.h>
#include <yx/yxveckernel.h>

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

// A vector load straight through a plug-in's fltLoad.
inline int LoadVector(const Plugin &p, const std::string &path, _VECTORHANDLE *d) {
    FLTLOADPARAMS lp{};
    lp.pszFile = path.c_str();
    lp.nSourceKind = 1;
    lp.pVector = d;
    return p.load(&lp);
}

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
