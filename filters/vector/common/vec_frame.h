// The frame every vector plug-in shares: measuring a drawing for the
// information request, rendering it into rows for a raster load, and text
// output through the kernel's buffered writer for saves.
#pragma once

#include <yx/yxplugin.h>
#include <yx/yxveckernel.h>

#include "vec_late.h"

#include <cstdarg>
#include <cstdint>
#include <functional>

namespace yx::vflt {

constexpr int kErrCreate = -14; // a file that cannot be opened or created

// How a plug-in renders: depth (24, or 8 with the drawing's palette) and
// the size it falls back to when the viewport is 0 or less.
struct RenderStyle {
    int nBits = 24;
    int nDefaultWidth = 400;
    int nDefaultHeight = 400;
    bool bResetCamera = false; // the dump plug-in: default camera and no pan
};

// A temporary drawing released when the scope ends.
struct TempDrawing {
    _VECTORHANDLE *h = nullptr;
    TempDrawing();
    ~TempDrawing();
    TempDrawing(const TempDrawing &) = delete;
    TempDrawing &operator=(const TempDrawing &) = delete;
    bool ok() const { return h != nullptr; }
};

// A drawing a plug-in allocates and initialises itself, and its release.
_VECTORHANDLE *NewDrawing();
void FreeDrawing(_VECTORHANDLE *h);

// The drawing an information request parsed, kept in the engine's load
// context for the load that follows and released through fltFreeData. The
// tag marks the plug-in's own records.
struct DrawingCache {
    _VECTORHANDLE *drawing;
    int32_t owned; // the plug-in allocated the drawing
    uint32_t tag;
};
DrawingCache *NewCache(_VECTORHANDLE *d, bool owned, uint32_t tag);
void FreeCache(DrawingCache *c);
// The context's record when it carries the tag.
DrawingCache *CacheOf(FLTLOADCONTEXT *ctx, uint32_t tag);
// Puts the record into the context (an earlier one of the same tag is
// freed); without a context the record is freed.
void KeepCache(FLTLOADCONTEXT *ctx, DrawingCache *c);
// fltFreeData: nothing for a kept or null record, else it is freed. 1.
int FreeCacheData(void *pData, int nKeep, uint32_t tag);

// A load request served: from the information request's drawing when the
// context holds one of this tag (tag 0: never), where a vector load is then
// complete and a raster load renders it; else the file is opened by name
// (-14 when it cannot be) and `parse` reads it into the caller's drawing or
// into a temporary one that is rendered.
int LoadDrawing(FLTLOADPARAMS *p, uint32_t tag, const RenderStyle &st,
                const std::function<int(YFILE, _VECTORHANDLE *)> &parse, int openFailure = kErrCreate);

// A visible, unlocked layer of that name, made the active one.
int AddActiveLayer(_VECTORHANDLE *d, const char *name, _VECTORLAYER *layer);

// The recomputed extent with the default origin and camera.
void ResetView(_VECTORHANDLE *d);

// Explodes the clones on the drawing's layers into their groups' objects,
// all of them or those `keep` refuses: 1 or the kernel's status.
int ExplodeClones(_VECTORHANDLE *d, bool (*keep)(const _VECTORCLONE &) = nullptr);

// The extent a writer scales the drawing to: its objects' box (the stored
// extent may be stale or not cover them), or the stored extent when it has
// no objects.
void ObjectExtent(_VECTORHANDLE *d, _VECTORPOINT *lo, _VECTORPOINT *hi);

// The picture size for an information request: the viewport (the style's
// default for sides of 0 or less), fitted to the drawing unless the view
// mode is snap.
int MeasureSize(const FLTINFOPARAMS *p, _VECTORHANDLE *d, const RenderStyle &st, uint32_t *w, uint32_t *h);

// Fills the information every vector plug-in reports.
void DescribePicture(struct_file_information *fi, int nFormat, uint32_t w, uint32_t h, const RenderStyle &st,
                     const _LOADFILEOPTION &lo);

// A raster load: renders the drawing at the request's wanted size and hands
// the rows to the callback, top line first.
int RenderRows(FLTLOADPARAMS *p, _VECTORHANDLE *d, const RenderStyle &st);

// Checks of a load request before anything is parsed: -9 for a load kind
// other than 0 or 1, -13 for a vector load without a drawing.
int CheckLoadKind(const FLTLOADPARAMS *p);

// Checks of a save request of plug-ins that write drawings: -9 for a save
// that is not a vector save, -13 for one without a drawing.
int CheckSaveKind(const FLTSAVEPARAMS *p);

// Y_VecEmpty, with 2 (items skipped by the callback) taken as success.
int EmptyDrawing(_VECTORHANDLE *d);

// The work one load may ask for: the vertices a drawing makes, an object
// weighing 8 of them; YX_MAX_VECTOR_WORK (16M by default, about 512 MB of
// drawing; 0 lifts the limit). A budget is set for the span of an
// information or load request; requests nested in it share it.
class WorkBudget {
public:
    WorkBudget();
    ~WorkBudget();
    WorkBudget(const WorkBudget &) = delete;
    WorkBudget &operator=(const WorkBudget &) = delete;
};
// 1 when n more objects fit the budget, else -1: asked before work that
// multiplies what a few bytes of the file say.
int CheckObjects(uint64_t n);
// Y_VecAddObject, once the object and its vertices are taken from the
// budget (-1 when they do not fit it).
int AddObject(_VECTORHANDLE *d, const _VECTORLAYER *layer, int type, void *desc, _VECTOROBJECT *made);
int AddObjectToGroup(_VECTORHANDLE *d, const _VECTORGROUP *group, int type, void *desc, _VECTOROBJECT *made);

// A fresh object header of a type and descriptor size.
_VECTOROBJECT ObjectHead(int type, int size);

// A plug-in that measures and loads by parsing the file into a drawing.
struct Parser {
    int nFormat = 0;
    RenderStyle style;
    // The bytes every file of the format starts with, or (when null) a
    // test of the first bytes read from offset 0: 1, -9 or -7.
    const char *magic = nullptr;
    size_t magicLength = 0;
    int (*signature)(YFILE h) = nullptr;
    // Readies an emptied drawing before a load's parse (palette,
    // background). Null: nothing.
    int (*prepare)(_VECTORHANDLE *d) = nullptr;
    // Parses the open file into the drawing; info for the information request.
    int (*parse)(YFILE h, _VECTORHANDLE *d, bool info) = nullptr;
    bool resetViewInInfo = false;   // unless the vector-load marker is set
    bool resetViewToRender = false; // after a raster load's parse
    bool keepCompression = false;   // the information's text as the engine preset it
    int openFailure = kErrCreate;   // a load's file that cannot be opened
};
// fltInfo: signature, parse into a temporary drawing, measure, describe.
int ParsedInfo(FLTINFOPARAMS *p, const Parser &pp);
// fltLoad: kind checks, open, empty, prepare and parse into the caller's
// drawing (kind 1) or a temporary one rendered into rows (kind 0).
int ParsedLoad(FLTLOADPARAMS *p, const Parser &pp);

// The colour index table of DXF and DWG drawings (red, green, blue of
// colour numbers 0-255), a number's colour (black outside 0-255), and a
// new palette of the 256 entries.
extern const uint8_t kAciColors[256][3];
COLORREF AciColor(int n);
HPALETTE AciPalette();
// Gives the drawing that palette.
int SetAciPalette(_VECTORHANDLE *d);

// Text output of a save: formatted lines through the kernel's buffered
// writer into a created file. The first failure sticks.
class TextOut {
public:
    TextOut() = default;
    ~TextOut();
    TextOut(const TextOut &) = delete;
    TextOut &operator=(const TextOut &) = delete;
    // Creates the file (-14) and opens the writer (-1).
    int Open(const char *pszFile);
    // Adds one formatted piece (at most 1024 bytes).
    int Add(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    int AddRaw(const char *s, size_t n);
    // Writes what is left and closes the file: the first failure, or 1.
    int Close();
    int status() const { return m_status; }

private:
    static int Output(uint8_t *pBuffer, int32_t nBytes, void *pUserData);
    _VECTORWRITER m_w{};
    YFILE m_f = -1;
    int m_status = YX_OK;
    bool m_open = false;
};

} // namespace yx::vflt
