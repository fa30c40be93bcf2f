// The annotation engine's main call families with the n-th allocation made to
// fail in turn: every call answers a status, no exception leaves it, and the
// same call works as before afterwards.
#include <yx/yxannotate.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#include "fail_alloc.h"

#include <cstdint>
#include <functional>
#include <string>

namespace {

// A container with a rectangle, a text, a polyline and a ruler in it; the
// tree is destroyed however the call ends.
struct Scene {
    ANNHANDLE root = nullptr;
    int status;
    // Building stops at the first status other than 1 and keeps it in status. Whatever was already
    // made stays under root, so the destructor also frees a half-built scene.
    Scene() {
        const ANNRECT all{0, 0, 200, 150};
        status = Y_AnnCreateContainer(nullptr, &all, 1, &root);
        const uint32_t kinds[] = {ANN_OBJECT_RECT, ANN_OBJECT_TEXT, ANN_OBJECT_POLYLINE, ANN_OBJECT_RULER};
        for (uint32_t k : kinds) {
            // Catches a failed container on the first pass and, on later passes, a failed text,
            // rectangle or point call of the pass before. The ruler comes last, so its status
            // simply remains when the loop ends.
            if (status != 1) return;
            ANNHANDLE h = nullptr;
            status = Y_AnnCreate(k, &h);
            if (status != 1) return;
            const ANNRECT r{10, 12, 120, 90};
            const ANNPOINT pts[] = {{5, 5}, {60, 40}, {110, 20}, {150, 100}};
            status = Y_AnnInsert(root, h, 0);
            if (status != 1) {
                // An object that was not inserted is not in root's tree, so destroying root would
                // not reach it.
                Y_AnnDestroy(h, 0);
                return;
            }
            if (k == ANN_OBJECT_TEXT) status = Y_AnnSetText(h, "Out of memory, twice over", 0);
            else if (k == ANN_OBJECT_RECT) status = Y_AnnSetRect(h, &r);
            else status = Y_AnnSetPoints(h, pts, k == ANN_OBJECT_RULER ? 2 : 4);
        }
    }
    ~Scene() {
        if (root) Y_AnnDestroy(root, 0);
    }
};

// The scene is built inside the returned callable, so each run starts from a fresh tree and its
// construction is exposed to the failures too. op runs only on a complete scene; otherwise the
// scene's own status is the answer.
std::function<long()> On(std::function<int(ANNHANDLE)> op) {
    return [op] {
        Scene s;
        return s.status != 1 ? s.status : op(s.root);
    };
}

int SaveAndFree(ANNHANDLE root, uint32_t format) {
    HGLOBAL mem = nullptr;
    uint32_t n = 0;
    const int st = Y_AnnSaveMemory(root, format, 0, &mem, &n);
    // Freed whatever st says, so a block handed out by a failing save does not leak.
    if (mem) GlobalFree(mem);
    return st;
}

TEST(AnnotationUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible with
    // it would be monochrome as well.
    HBITMAP bm = CreateCompatibleBitmap(screen, 200, 150);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    // the native bytes of the scene, for the load
    std::string native;
    {
        Scene s;
        HGLOBAL mem = nullptr;
        uint32_t n = 0;
        ASSERT_EQ(Y_AnnSaveMemory(s.root, ANN_FMT_NATIVE, 0, &mem, &n), 1);
        native.assign(static_cast<const char *>(GlobalLock(mem)), n);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    std::vector<yx::test::AllocFamily> families = {
        {"make a scene", On([](ANNHANDLE) { return 1; })},
        {"draw", On([dc](ANNHANDLE root) { return Y_AnnDraw(dc, nullptr, root); })},
        {"copy", On([](ANNHANDLE root) {
             ANNHANDLE copy = nullptr;
             const int st = Y_AnnCopy(root, &copy);
             if (copy) Y_AnnDestroy(copy, 0);
             return st;
         })},
        {"rotate and resize", On([](ANNHANDLE root) {
             ANNPOINT c{100, 75};
             const int st = Y_AnnRotate(root, 33.0, &c, ANN_FLAG_RECURSE | ANN_FLAG_NOTCONTAINER);
             return st != 1 ? st : Y_AnnResize(root, 1.5, 0.75, &c, ANN_FLAG_RECURSE | ANN_FLAG_NOTCONTAINER);
         })},
        {"load native",
         [native] {
             // Not wrapped in On: the bytes were saved beforehand, so no scene is built in this
             // family.
             ANNHANDLE h = nullptr;
             const int st = Y_AnnLoadMemory(native.data(), static_cast<uint32_t>(native.size()), &h, nullptr);
             if (h) Y_AnnDestroy(h, 0);
             return st;
         }},
    };
    // Each format becomes a family of its own, with a predicate that holds for any negative
    // status.
    const std::pair<const char *, uint32_t> formats[] = {{"save native", ANN_FMT_NATIVE},
                                                         {"save WMF", ANN_FMT_WMF},
                                                         {"save TIFF tag", ANN_FMT_TIFFTAG},
                                                         {"save Wang tag", ANN_FMT_WANGTAG},
                                                         {"save encoded", ANN_FMT_ENCODED}};
    // the writer's own status may come back (-5: the memory block could not grow)
    for (const auto &[name, format] : formats)
        families.push_back({name, On([format = format](ANNHANDLE root) { return SaveAndFree(root, format); }),
                            [](long st) { return st < 0; }});
    yx::test::RunUnderFailures(families);
    // The draw family uses dc, so this waits until the run is over. The bitmap has to be
    // deselected before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    DeleteDC(dc);
}

} // namespace
