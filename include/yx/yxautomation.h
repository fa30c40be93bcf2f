/* The automation library: interactive editing of vector drawings. Outlines
 * that containers finish become objects of their drawings; the library keeps
 * an undo history, a current tool and a tool bar, and offers selection,
 * clipboard, printing and object editing on the drawing of the active
 * container.
 *
 * Every entry point returns a status (1 success). Answers go through the
 * last pointer argument. A handle that Y_AutIsValid refuses gives -13
 * (YX_ERR_PARAMETER) everywhere. */
#ifndef YX_YXAUTOMATION_H
#define YX_YXAUTOMATION_H

#include <yx/yxcontainer.h>
#include <yx/yxplatform.h>
#include <yx/yxtoolbar.h>
#include <yx/yxveckernel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An automation handle: a checked name from a table, never an address. */
typedef struct _YAUTOMATIONHANDLE *HAUTOMATION;

/* Modes of Y_AutCreate. */
typedef enum _AUTOMATION_MODE {
    AUTOMATION_MODE_PAINT = 0,
    AUTOMATION_MODE_VECTOR = 1
} _AUTOMATION_MODE;

/* Kinds of Y_AutSelect. */
typedef enum AUTOMATIONSELECT {
    AUTOMATION_SELECT_NONE = 0,
    AUTOMATION_SELECT_ALL = 1
} AUTOMATIONSELECT;

/* Tools: 0 selects (a click hit-tests and selects); 1-10 draw the container
 * object kinds of the same numbers (CONTAINER_OBJECT_TYPE_POINT ...
 * CONTAINER_OBJECT_TYPE_TEXT). */
#define AUTOMATION_TOOL_SELECT 0
#define AUTOMATION_TOOL_LAST CONTAINER_OBJECT_TYPE_TEXT

/* The tool bar buttons of TOOLBAR_VECTOR that choose a tool, by button id. */
#define AUTOMATION_BUTTON_SELECT 30102
#define AUTOMATION_BUTTON_VERTEX 30103
#define AUTOMATION_BUTTON_LINE 30104
#define AUTOMATION_BUTTON_RECTANGLE 30105
#define AUTOMATION_BUTTON_POLYLINE 30106
#define AUTOMATION_BUTTON_BEZIER 30107
#define AUTOMATION_BUTTON_ELLIPSE 30109
#define AUTOMATION_BUTTON_CIRCLE 30110
#define AUTOMATION_BUTTON_ARC 30111
#define AUTOMATION_BUTTON_TEXT 30112

/* Undo levels kept when none was set. */
#define AUTOMATION_DEFAULT_UNDO_LEVEL 10

/* Groups of paint properties: each holds one record whose first field is
 * its size (8 to AUTOMATION_PAINT_RECORD_MAX bytes), kept and given back as
 * it was set. */
typedef enum PAINTGROUP {
    PAINT_GROUP_BRUSH = 0,
    PAINT_GROUP_SHAPE = 1,
    PAINT_GROUP_REGION = 2,
    PAINT_GROUP_FILL = 3,
    PAINT_GROUP_TEXT = 4,
    PAINT_GROUP_COUNT = 5
} PAINTGROUP;
#define AUTOMATION_PAINT_RECORD_MAX 256

/* The pen, brush and font of new objects (108 bytes, packed, 32-bit
 * fields throughout). dwMask names the parts present. */
#define AUTOMATION_PROPERTY_PEN 1
#define AUTOMATION_PROPERTY_BRUSH 2
#define AUTOMATION_PROPERTY_FONT 4
#define AUTOMATIONVECTORPROPERTIES_SIZE 108

#pragma pack(push, 1)
typedef struct _AUTOMATIONPEN { /* 20 */
    int32_t nSize;
    LOGPEN LogPen;
} _AUTOMATIONPEN;
typedef struct _AUTOMATIONBRUSH { /* 16: the hatch as 32 bits */
    int32_t nSize;
    uint32_t lbStyle;
    COLORREF lbColor;
    uint32_t lbHatch;
} _AUTOMATIONBRUSH;
typedef struct _AUTOMATIONFONT { /* 64 */
    int32_t nSize;
    LOGFONTA LogFont;
} _AUTOMATIONFONT;
typedef struct _AUTOMATIONVECTORPROPERTIES {
    uint32_t uStructSize; /* 108 */
    uint32_t dwMask;      /* within 7 */
    _AUTOMATIONPEN Pen;
    _AUTOMATIONBRUSH Brush;
    _AUTOMATIONFONT Font;
} _AUTOMATIONVECTORPROPERTIES;
#pragma pack(pop)

/* Y_AutEnumContainers calls this for each registered container; 0 stops. */
typedef int (*AUTOMATIONENUMCONTAINERSPROC)(HCONTAINER hContainer, void *pUserData);

/* ---- handles ---------------------------------------------------------- */
YX_API int Y_AutIsValid(HAUTOMATION hAutomation); /* 1 for a live handle, else 0 */
YX_API int Y_AutInit(HAUTOMATION *phAutomation);
YX_API int Y_AutCreate(HAUTOMATION hAutomation, _AUTOMATION_MODE nMode, uint32_t dwFlags);
/* Restores the callbacks of its containers and tool bar, frees the history;
 * the handle is dead afterwards. */
YX_API int Y_AutFree(HAUTOMATION hAutomation);

/* ---- undo ------------------------------------------------------------- */
YX_API int Y_AutSetUndoLevel(HAUTOMATION hAutomation, uint32_t uLevels);
YX_API int Y_AutGetUndoLevel(HAUTOMATION hAutomation, uint32_t *puLevels);
YX_API int Y_AutCanUndo(HAUTOMATION hAutomation, int *pbCanUndo);
YX_API int Y_AutCanRedo(HAUTOMATION hAutomation, int *pbCanRedo);
YX_API int Y_AutUndo(HAUTOMATION hAutomation, uint32_t dwFlags);
YX_API int Y_AutRedo(HAUTOMATION hAutomation, uint32_t dwFlags);
/* 0 stops recording (nothing is recorded until it is 1 again). */
YX_API int Y_AutSetUndoEnabled(HAUTOMATION hAutomation, uint32_t bEnable);
YX_API int Y_AutAddUndoNode(HAUTOMATION hAutomation, uint32_t dwFlags);

/* ---- commands on the active container's drawing ------------------------ */
YX_API int Y_AutSelect(HAUTOMATION hAutomation, AUTOMATIONSELECT nSelect, uint32_t dwFlags);
YX_API int Y_AutClipboardDataReady(HAUTOMATION hAutomation, int *pbReady);
YX_API int Y_AutCut(HAUTOMATION hAutomation, uint32_t dwFlags);
YX_API int Y_AutCopy(HAUTOMATION hAutomation, uint32_t dwFlags);
YX_API int Y_AutPaste(HAUTOMATION hAutomation, uint32_t dwFlags);
YX_API int Y_AutDelete(HAUTOMATION hAutomation, uint32_t dwFlags);
/* The drawing fitted on a page of the profile's default printer. */
YX_API int Y_AutPrint(HAUTOMATION hAutomation, uint32_t dwFlags);
/* The vector dialogs' object sheet over the active container's window. */
YX_API int Y_AutEditVectorObject(HAUTOMATION hAutomation, const _VECTOROBJECT *pObject);

/* ---- containers -------------------------------------------------------- */
/* A container of the drawing pVector; its outlines become objects there
 * while it is the active container. */
YX_API int Y_AutAddContainer(HAUTOMATION hAutomation, HCONTAINER hContainer, _VECTORHANDLE *pVector);
YX_API int Y_AutRemoveContainer(HAUTOMATION hAutomation, HCONTAINER hContainer);
YX_API int Y_AutSetActiveContainer(HAUTOMATION hAutomation, HCONTAINER hContainer);
YX_API int Y_AutGetActiveContainer(HAUTOMATION hAutomation, HCONTAINER *phContainer);
YX_API int Y_AutEnumContainers(HAUTOMATION hAutomation, AUTOMATIONENUMCONTAINERSPROC pfnCallback,
                               void *pUserData);

/* ---- properties -------------------------------------------------------- */
YX_API int Y_AutSetPaintProperty(HAUTOMATION hAutomation, PAINTGROUP nGroup, const void *pProperties);
YX_API int Y_AutGetPaintProperty(HAUTOMATION hAutomation, PAINTGROUP nGroup, void *pProperties);
YX_API int Y_AutSetPaintBkColor(HAUTOMATION hAutomation, COLORREF crColor);
YX_API int Y_AutGetPaintBkColor(HAUTOMATION hAutomation, COLORREF *pcrColor);
YX_API int Y_AutSetVectorProperty(HAUTOMATION hAutomation, const _AUTOMATIONVECTORPROPERTIES *pProperties);
YX_API int Y_AutGetVectorProperty(HAUTOMATION hAutomation, _AUTOMATIONVECTORPROPERTIES *pProperties);

/* ---- tools and the tool bar ------------------------------------------- */
/* The tool bar's tool buttons choose the current tool from then on. */
YX_API int Y_AutSetToolbar(HAUTOMATION hAutomation, HTOOLBAR hToolbar);
YX_API int Y_AutGetToolbar(HAUTOMATION hAutomation, HTOOLBAR *phToolbar);
/* Checks the tool bar button of the current tool. */
YX_API int Y_AutUpdateVectorToolbar(HAUTOMATION hAutomation);
YX_API int Y_AutSetCurrentTool(HAUTOMATION hAutomation, int nTool);
YX_API int Y_AutGetCurrentTool(HAUTOMATION hAutomation, int *pnTool);

#ifdef __cplusplus
}
#endif

#endif
