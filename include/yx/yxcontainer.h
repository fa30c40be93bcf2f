/* The container: the drawing or editing of one geometric object with the
 * mouse over a window the application owns, reported to callbacks in the
 * container's own coordinates. */
#ifndef YX_YXCONTAINER_H
#define YX_YXCONTAINER_H

#include <yx/yxplatform.h>
#include <yx/yxveckernel.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _YCONTAINERHANDLE *HCONTAINER;

/* Status codes beside the kernel's. */
#define YX_ERR_CONTAINER_INVALID (-630)
#define YX_ERR_CONTAINER_OPERATION (-631)
#define YX_ERR_CONTAINER_RESOURCES (-632)

/* Object kinds; the cursor table has one entry for each of 0-10. */
typedef enum CONTAINEROBJECTTYPE {
    CONTAINER_OBJECT_TYPE_NONE = 0,
    CONTAINER_OBJECT_TYPE_POINT = 1,
    CONTAINER_OBJECT_TYPE_LINE = 2,
    CONTAINER_OBJECT_TYPE_SQUARE = 3,
    CONTAINER_OBJECT_TYPE_RECT = 4,
    CONTAINER_OBJECT_TYPE_CIRCLE = 5,
    CONTAINER_OBJECT_TYPE_ELLIPSE = 6,
    CONTAINER_OBJECT_TYPE_POLYLINE = 7,
    CONTAINER_OBJECT_TYPE_BEZIER = 8,
    CONTAINER_OBJECT_TYPE_ARC = 9,
    CONTAINER_OBJECT_TYPE_TEXT = 10,
    CONTAINER_OBJECT_TYPE_COUNT = 11
} CONTAINEROBJECTTYPE;

typedef enum CONTAINEREVENTTYPE {
    CONTAINER_EVENT_DRAW = 0,  /* data: _CONTAINEROBJECTDATA */
    CONTAINER_EVENT_MSG = 1,   /* data: _CONTAINERMSGDATA */
    CONTAINER_EVENT_ERROR = 2  /* data: a status in place of a pointer; never sent here */
} CONTAINEREVENTTYPE;

typedef enum CONTAINERSTATE {
    CONTAINER_STATE_BEGIN = 0,
    CONTAINER_STATE_PROCESS = 1,
    CONTAINER_STATE_END = 2,
    CONTAINER_STATE_ABORT = 3
} CONTAINERSTATE;

/* Metrics mask bits. */
#define CMF_BORDERCOLOR 0x001
#define CMF_HANDLEWIDTH 0x002
#define CMF_HANDLEHEIGHT 0x004
#define CMF_HANDLECOLOR 0x008
#define CMF_ENABLEHANDLES 0x010
#define CMF_LIMITS 0x020
#define CMF_FONT 0x040
#define CMF_TEXTALIGN 0x080
#define CMF_PALETTE 0x100

/* Text alignment (only the low three bits count). */
#define CTA_LEFT 1
#define CTA_CENTER 2
#define CTA_RIGHT 4

/* Automation messages of MSG events. */
#define CONTAINER_MSG_OFFSET 0x8001 /* lParam: three doubles x, y, z */
#define CONTAINER_MSG_SCALAR 0x8002 /* lParam: two _VECTORPOINTs */

/* The record sizes the size fields carry. */
#define CONTAINERMETRICS_SIZE 112
#define CONTAINERMSGDATA_SIZE 16
#define CONTAINEROBJECTDATA_SIZE 20
#define CONTAINERARCDATA_SIZE 56
#define CONTAINERTEXTDATA_SIZE 28

typedef struct _CONTAINERMETRICS {
    uint32_t uStructSize;
    uint32_t dwMask;
    COLORREF crBorderColor;
    int32_t nHandleWidth;  /* half-width of a handle square, window pixels */
    int32_t nHandleHeight; /* half-height */
    COLORREF crHandleColor;
    BOOL bEnableHandles;
    RECT rcLimit;          /* container coordinates, all edges inclusive */
    LOGFONTA lfFont;
    uint32_t uTextAlign;
    HPALETTE hPalette;
} _CONTAINERMETRICS;

typedef struct _CONTAINERMSGDATA {
    uint32_t uStructSize;
    uint32_t uMsg;
    WPARAM wParam;
    LPARAM lParam;
} _CONTAINERMSGDATA;

typedef struct _CONTAINEROBJECTDATA {
    uint32_t uStructSize;
    uint32_t nObjectType;
    void *pObjectData;
    uint32_t nState;
    uint32_t dwUserValue;
} _CONTAINEROBJECTDATA;

#pragma pack(push, 1)
/* Kinds 1-6 and 8: 1, 2, 2 (corners 0 and 2) or 4 points. */
typedef struct _CONTAINERPOINTSDATA {
    uint32_t dwReserved;
    _VECTORPOINT pt[4];
} _CONTAINERPOINTSDATA;

typedef struct _CONTAINERARCDATA {
    uint32_t uStructSize;
    _VECTORPOINT ptCenter;
    double dRadius;
    double dStartAngle; /* degrees, counter-clockwise on the screen */
    double dSweepAngle;
} _CONTAINERARCDATA;
#pragma pack(pop)

typedef struct _CONTAINERPOLYLINEDATA {
    uint32_t dwReserved;
    _VECTORPOINT *pPoints;
    int32_t nCount;
} _CONTAINERPOLYLINEDATA;

typedef struct _CONTAINERTEXTDATA {
    uint32_t uStructSize;
    char *pszText;   /* null while the rectangle is dragged */
    int32_t nLength; /* with the terminating zero; 0 without text */
    RECT rcText;
} _CONTAINERTEXTDATA;

/* Called with the C convention; the result is ignored. The data lives only
 * during the call. */
typedef int (*CONTAINERCALLBACK)(HCONTAINER hContainer, CONTAINEREVENTTYPE nEvent, void *pData, void *pUser);

YX_API int Y_ContainerIsValid(HCONTAINER hContainer);
YX_API int Y_ContainerInit(HCONTAINER *phContainer);
YX_API int Y_ContainerFree(HCONTAINER hContainer);
YX_API int Y_ContainerCreate(HCONTAINER hContainer, HWND hOwner);
YX_API int Y_ContainerUpdate(HCONTAINER hContainer, const RECT *pRect);
YX_API int Y_ContainerReset(HCONTAINER hContainer);
YX_API int Y_ContainerEditObject(HCONTAINER hContainer, const _CONTAINEROBJECTDATA *pObject);
YX_API int Y_ContainerSetOwner(HCONTAINER hContainer, HWND hOwner);
YX_API int Y_ContainerSetMetrics(HCONTAINER hContainer, const _CONTAINERMETRICS *pMetrics);
YX_API int Y_ContainerSetOffset(HCONTAINER hContainer, double x, double y, double z);
YX_API int Y_ContainerSetScalar(HCONTAINER hContainer, const _VECTORPOINT *pNumerator,
                                const _VECTORPOINT *pDenominator);
YX_API int Y_ContainerSetObjectType(HCONTAINER hContainer, int nKind);
YX_API int Y_ContainerSetObjectCursor(HCONTAINER hContainer, int nKind, HCURSOR hCursor);
YX_API int Y_ContainerSetEnabled(HCONTAINER hContainer, BOOL bEnabled);
YX_API int Y_ContainerSetCallback(HCONTAINER hContainer, CONTAINERCALLBACK pfnCallback, void *pUser);
YX_API int Y_ContainerSetOwnerDraw(HCONTAINER hContainer, BOOL bOwnerDraw, uint32_t dwFlags);
YX_API int Y_ContainerGetOwner(HCONTAINER hContainer, HWND *phOwner);
YX_API int Y_ContainerGetMetrics(HCONTAINER hContainer, _CONTAINERMETRICS *pMetrics);
YX_API int Y_ContainerGetOffset(HCONTAINER hContainer, double *px, double *py, double *pz);
YX_API int Y_ContainerGetScalar(HCONTAINER hContainer, _VECTORPOINT *pNumerator, _VECTORPOINT *pDenominator);
YX_API int Y_ContainerGetObjectType(HCONTAINER hContainer, int *pnKind);
YX_API int Y_ContainerGetObjectCursor(HCONTAINER hContainer, int nKind, HCURSOR *phCursor);
YX_API int Y_ContainerGetCallback(HCONTAINER hContainer, CONTAINERCALLBACK *ppfnCallback, void **ppUser);
YX_API int Y_ContainerIsEnabled(HCONTAINER hContainer, BOOL *pbEnabled);
YX_API int Y_ContainerIsOwnerDraw(HCONTAINER hContainer, BOOL *pbOwnerDraw);
YX_API int Y_ContainerSetAutomationCallback(HCONTAINER hContainer, CONTAINERCALLBACK pfnCallback, void *pUser);
YX_API int Y_ScreenToContainer(HCONTAINER hContainer, POINT *pPoint);
YX_API int Y_ContainerToScreen(HCONTAINER hContainer, POINT *pPoint);
YX_API int Y_ContainerEnableUpdate(HCONTAINER hContainer, BOOL bEnable);

#ifdef __cplusplus
}
#endif

#endif
