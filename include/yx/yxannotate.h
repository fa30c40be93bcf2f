/* Yorvex annotations (libyxannotate.so): trees of annotation objects over an
 * image, their properties, the event message sent to a tree's window, and
 * the native annotation file format in its text and coded forms.
 * Ordinals: annotation/ordinals.txt. Every function answers 1 for success or
 * a negative status unless its comment says otherwise. */
#ifndef YX_ANNOTATE_H
#define YX_ANNOTATE_H

#include <yx/yxkernel.h>
#include <yx/yxregion.h>
#include <stdint.h>

/* ---- status codes of this library beyond the kernel's ------------------ */
#define YX_ERR_ANN_NOT_ANN (-7)       /* the bytes are not annotation data */
#define YX_ERR_ANN_OPEN (-14)         /* a file cannot be opened */
#define YX_ERR_ANN_NO_TAG (-140)      /* no object with the given tag */
#define YX_ERR_ANN_LOCKED (-148)      /* an object is locked or a key did not match */

/* An annotation object: a global memory handle of the object's record. */
typedef HGLOBAL ANNHANDLE;

typedef struct tagANNPOINT { double x, y; } ANNPOINT;
typedef struct tagANNRECT { double left, top, right, bottom; } ANNRECT;

/* ---- kinds (AnnObjectType) --------------------------------------------- */
#define ANN_OBJECT_CONTAINER 0
#define ANN_OBJECT_POINTER 1
#define ANN_OBJECT_AUDIO 2
#define ANN_OBJECT_BUTTON 3
#define ANN_OBJECT_ELLIPSE 4
#define ANN_OBJECT_FREEHAND 5
#define ANN_OBJECT_HILITE 6
#define ANN_OBJECT_HOTSPOT 7
#define ANN_OBJECT_LINE 8
#define ANN_OBJECT_NOTE 9
#define ANN_OBJECT_POLYGON 10
#define ANN_OBJECT_POLYLINE 11
#define ANN_OBJECT_RECT 12
#define ANN_OBJECT_REDACT 13
#define ANN_OBJECT_STAMP 14
#define ANN_OBJECT_TEXT 15
#define ANN_OBJECT_AUTOMATION 16
#define ANN_OBJECT_RULER 17
#define ANN_OBJECT_CROSSPRODUCT 18
#define ANN_OBJECT_POINT 19
#define ANN_OBJECT_PROTRACTOR 20
#define ANN_OBJECT_VIDEO 21
#define ANN_OBJECT_PUSHPIN 22
#define ANN_OBJECT_FREEHANDHOTSPOT 23
#define ANN_OBJECT_LAST 24
#define ANN_OBJECT_ALL (-1)

/* ---- walk flags (AnnFlagConstants) ------------------------------------- */
#define ANN_FLAG_SELECTED 1u
#define ANN_FLAG_NOTCONTAINER 2u
#define ANN_FLAG_NOTTHIS 4u
#define ANN_FLAG_RECURSE 8u
#define ANN_FLAG_NOINVALIDATE 16u
#define ANN_FLAG_CHECKMENU 32u
#define ANN_FLAG_USER 64u

/* ---- property values --------------------------------------------------- */
#define ANN_ACTIVE_DISABLED 0
#define ANN_ACTIVE_ENABLED 1

#define ANN_LINE_SOLID 0
#define ANN_LINE_DASH 1
#define ANN_LINE_DOT 2
#define ANN_LINE_DASHDOT 3
#define ANN_LINE_DASHDOTDOT 4
#define ANN_LINE_NULL 5

#define ANN_PATTERN_SOLID 0
#define ANN_PATTERN_BDIAGONAL 1
#define ANN_PATTERN_CROSS 2
#define ANN_PATTERN_DIAGCROSS 3
#define ANN_PATTERN_FDIAGONAL 4
#define ANN_PATTERN_HORIZONTAL 5
#define ANN_PATTERN_VERTICAL 6

#define ANN_MODE_TRANSPARENT 0
#define ANN_MODE_TRANSLUCENT 1
#define ANN_MODE_OPAQUE 2

#define ANN_POLYFILL_WINDING 0
#define ANN_POLYFILL_ALTERNATE 1

#define ANN_ROP2_COPY 0
#define ANN_ROP2_AND 1
#define ANN_ROP2_XOR 2

#define ANN_UNIT_INCHES 0
#define ANN_UNIT_FEET 1
#define ANN_UNIT_YARDS 2
#define ANN_UNIT_MICROMETERS 3
#define ANN_UNIT_MILIMETERS 4
#define ANN_UNIT_CENTIMETERS 5
#define ANN_UNIT_METERS 6
#define ANN_UNIT_TWIPS 7
#define ANN_UNIT_POINTS 8
#define ANN_UNIT_PIXELS 9

#define ANN_ANGLE_DEGREES 0
#define ANN_ANGLE_RADIANS 1

#define ANN_SHOW_LENGTH 1u
#define ANN_SHOW_GAUGE 2u

#define ANN_LINK_NONE 0
#define ANN_LINK_YxANN_EVENT 1
#define ANN_LINK_USERMSG 2
#define ANN_LINK_RUN 3
#define ANN_LINK_WEBPAGE 4

/* Menu items of the automation that the property walks test under
 * ANN_FLAG_CHECKMENU (AnnAutoTextConstants). */
#define ANN_AUTOTEXT_MENU_UNDO 0
#define ANN_AUTOTEXT_MENU_CUT 1
#define ANN_AUTOTEXT_MENU_COPY 2
#define ANN_AUTOTEXT_MENU_PASTE 3
#define ANN_AUTOTEXT_MENU_DELETE 4
#define ANN_AUTOTEXT_MENU_SELECTALL 5
#define ANN_AUTOTEXT_MENU_BRINGTOFRONT 6
#define ANN_AUTOTEXT_MENU_SENDTOBACK 7
#define ANN_AUTOTEXT_MENU_LINE 34
#define ANN_AUTOTEXT_MENU_FILL 35
#define ANN_AUTOTEXT_MENU_FOREGROUNDCOLOR 36
#define ANN_AUTOTEXT_MENU_BACKGROUNDCOLOR 37
#define ANN_AUTOTEXT_MENU_FONT 38
#define ANN_AUTOTEXT_MENU_BITMAP 39
#define ANN_AUTOTEXT_MENU_TEXT 40
#define ANN_AUTOTEXT_MENU_ROP2 42
#define ANN_AUTOTEXT_MENU_TRANSPARENT 43
#define ANN_AUTOTEXT_MENU_TRANSPARENTCOLOR 61
#define ANN_AUTOTEXT_DIALOG_FONT 291
#define ANN_AUTOTEXT_MAX 292

/* ---- the event message ------------------------------------------------- */
#define WM_ANNEVENT 0x600 /* WM_USER + 512 */

#define ANN_EVENT_TOOLCHECKED 0
#define ANN_EVENT_TOOLCREATE 1
#define ANN_EVENT_TOOLDESTROY 2
#define ANN_EVENT_ACTIVATE 3
#define ANN_EVENT_DEACTIVATE 4
#define ANN_EVENT_INSERT 5
#define ANN_EVENT_REMOVE 6
#define ANN_EVENT_AUTOBEGINSET 7
#define ANN_EVENT_AUTOENDSET 8
#define ANN_EVENT_AUTOCLICKED 9
#define ANN_EVENT_AUTOCHANGED 10
#define ANN_EVENT_AUTOITEMCHANGED 11
#define ANN_EVENT_AUTOSELECT 12
#define ANN_EVENT_LOCKED 13
#define ANN_EVENT_UNLOCKED 14
#define ANN_EVENT_HYPERLINK 15
#define ANN_EVENT_HYPERLINKMENU 16
#define ANN_EVENT_LBUTTONDOWN 17
#define ANN_EVENT_MOUSEMOVE 18
#define ANN_EVENT_LBUTTONUP 19
#define ANN_EVENT_MENU 20
#define ANN_EVENT_AUTOITEMCHANGING 21
#define ANN_EVENT_MENUFIRST 256
#define ANN_EVENT_MENULAST 511

/* lParam of the mouse events: a receiver may rewrite x and y and set
 * bChanged to move the automation to another point. */
typedef struct tagANNMOUSEPOS {
    int32_t bDoubleClick;
    int32_t x;
    int32_t y;
    uint32_t uKeyFlags;
    int32_t bChanged;
} ANNMOUSEPOS;

#define ANN_CHANGE_DESTROY 0u
#define ANN_CHANGE_ROTATE 1u

/* lParam of ANN_EVENT_AUTOITEMCHANGING: nResult 1 allows the change; in a
 * destroy walk above 1 skips the object, below 1 stops the walk. */
typedef struct tagANNCHANGEPARAM {
    ANNHANDLE hObject;
    uint32_t uChangeCode;
    int32_t nResult;
    double dAngle;
} ANNCHANGEPARAM;

typedef int (*ANNENUMCALLBACK)(ANNHANDLE hObject, void *pUserData);

/* ---- file formats (AnnFMTConstants) ------------------------------------ */
#define ANN_FMT_NATIVE 0
#define ANN_FMT_WMF 1
#define ANN_FMT_TIFFTAG 2
#define ANN_FMT_WANGTAG 3
#define ANN_FMT_ENCODED 4

#define ANN_TAG_TIFF 32932

/* ---- library start and stop (run by the library's own constructor) ----- */
YX_API int Y_AnnInitLibrary(HINSTANCE hModule); /* 0 when already initialised */
YX_API void Y_AnnTermLibrary(void);

/* ---- objects and trees ------------------------------------------------- */
YX_API int Y_AnnCreate(uint32_t uKind, ANNHANDLE *phObject);
YX_API int Y_AnnCreateContainer(HWND hWnd, const ANNRECT *pRect, int bVisible, ANNHANDLE *phObject);
YX_API int Y_AnnCreateItem(ANNHANDLE hContainer, uint32_t uKind, int bVisible, ANNHANDLE *phObject);
YX_API int Y_AnnDestroy(ANNHANDLE hObject, uint32_t uFlags);
YX_API int Y_AnnInsert(ANNHANDLE hContainer, ANNHANDLE hObject, int bStripContainer);
YX_API int Y_AnnRemove(ANNHANDLE hObject);
YX_API int Y_AnnBringToFront(ANNHANDLE hObject);
YX_API int Y_AnnSendToBack(ANNHANDLE hObject);
YX_API int Y_AnnGetContainer(ANNHANDLE hObject, ANNHANDLE *phContainer);
YX_API int Y_AnnGetTopContainer(ANNHANDLE hObject, ANNHANDLE *phContainer);
YX_API int Y_AnnEnumerate(ANNHANDLE hObject, ANNENUMCALLBACK pfnCallback, void *pUserData, uint32_t uFlags,
                          const char *pszUserList);

/* ---- properties -------------------------------------------------------- */
YX_API int Y_AnnSetVisible(ANNHANDLE hObject, int bVisible, uint32_t uFlags, const char *pszUserList);
YX_API int Y_AnnGetVisible(ANNHANDLE hObject, int *pbVisible);
YX_API int Y_AnnSetSelected(ANNHANDLE hObject, int bSelected, uint32_t uFlags);
YX_API int Y_AnnGetSelected(ANNHANDLE hObject, int *pbSelected);
YX_API int Y_AnnSetTag(ANNHANDLE hObject, uint32_t uTag, uint32_t uFlags);
YX_API int Y_AnnGetTag(ANNHANDLE hObject, uint32_t *puTag);
YX_API int Y_AnnSetFontUnderline(ANNHANDLE hObject, int bValue, uint32_t uFlags);
YX_API int Y_AnnGetFontUnderline(ANNHANDLE hObject, int *pbValue);
YX_API int Y_AnnSetFontStrikeThrough(ANNHANDLE hObject, int bValue, uint32_t uFlags);
YX_API int Y_AnnGetFontStrikeThrough(ANNHANDLE hObject, int *pbValue);
YX_API int Y_AnnSetFontItalic(ANNHANDLE hObject, int bValue, uint32_t uFlags);
YX_API int Y_AnnGetFontItalic(ANNHANDLE hObject, int *pbValue);
YX_API int Y_AnnSetFontBold(ANNHANDLE hObject, int bValue, uint32_t uFlags);
YX_API int Y_AnnGetFontBold(ANNHANDLE hObject, int *pbValue);
YX_API int Y_AnnSetFontSize(ANNHANDLE hObject, double dSize, uint32_t uFlags);
YX_API int Y_AnnGetFontSize(ANNHANDLE hObject, double *pdSize);
YX_API int Y_AnnSetFontName(ANNHANDLE hObject, const char *pszName, uint32_t uFlags);
YX_API int Y_AnnGetFontName(ANNHANDLE hObject, char *pszName);
YX_API int Y_AnnGetFontNameLen(ANNHANDLE hObject, uint32_t *puLen);
YX_API int Y_AnnSetForeColor(ANNHANDLE hObject, COLORREF crColor, uint32_t uFlags);
YX_API int Y_AnnGetForeColor(ANNHANDLE hObject, COLORREF *pcrColor);
YX_API int Y_AnnSetBackColor(ANNHANDLE hObject, COLORREF crColor, uint32_t uFlags);
YX_API int Y_AnnGetBackColor(ANNHANDLE hObject, COLORREF *pcrColor);
YX_API int Y_AnnSetLineWidth(ANNHANDLE hObject, double dWidth, uint32_t uFlags);
YX_API int Y_AnnGetLineWidth(ANNHANDLE hObject, double *pdWidth);
YX_API int Y_AnnSetLineStyle(ANNHANDLE hObject, uint32_t uStyle, uint32_t uFlags);
YX_API int Y_AnnGetLineStyle(ANNHANDLE hObject, uint32_t *puStyle);
YX_API int Y_AnnSetFillPattern(ANNHANDLE hObject, uint32_t uPattern, uint32_t uFlags);
YX_API int Y_AnnGetFillPattern(ANNHANDLE hObject, uint32_t *puPattern);
YX_API int Y_AnnSetFillMode(ANNHANDLE hObject, uint32_t uMode, uint32_t uFlags);
YX_API int Y_AnnGetFillMode(ANNHANDLE hObject, uint32_t *puMode);
YX_API int Y_AnnSetPolyFillMode(ANNHANDLE hObject, uint32_t uMode, uint32_t uFlags);
YX_API int Y_AnnGetPolyFillMode(ANNHANDLE hObject, uint32_t *puMode);
YX_API int Y_AnnSetROP2(ANNHANDLE hObject, uint32_t uROP2, uint32_t uFlags);
YX_API int Y_AnnGetROP2(ANNHANDLE hObject, uint32_t *puROP2);
YX_API int Y_AnnSetTransparent(ANNHANDLE hObject, int bTransparent, uint32_t uFlags);
YX_API int Y_AnnGetTransparent(ANNHANDLE hObject, int *pbTransparent);
YX_API int Y_AnnSetTransparentColor(ANNHANDLE hObject, COLORREF crColor, uint32_t uFlags);
YX_API int Y_AnnGetTransparentColor(ANNHANDLE hObject, COLORREF *pcrColor);
YX_API int Y_AnnSetText(ANNHANDLE hObject, const char *pszText, uint32_t uFlags);
YX_API int Y_AnnGetText(ANNHANDLE hObject, char *pszText);
YX_API int Y_AnnGetTextLen(ANNHANDLE hObject, uint32_t *puLen);
YX_API int Y_AnnSetBitmap(ANNHANDLE hObject, struct_YORL_Bitmap *pBitmap, uint32_t uFlags);
YX_API int Y_AnnGetBitmap(ANNHANDLE hObject, struct_YORL_Bitmap *pBitmap);
YX_API int Y_AnnSetWnd(ANNHANDLE hObject, HWND hWnd);
YX_API int Y_AnnGetWnd(ANNHANDLE hObject, HWND *phWnd);
YX_API int Y_AnnSetUserMode(ANNHANDLE hObject, uint32_t uMode);
YX_API int Y_AnnGetUserMode(ANNHANDLE hObject, uint32_t *puMode);
YX_API int Y_AnnGetType(ANNHANDLE hObject, uint32_t *puKind);
YX_API int Y_AnnGetActiveState(ANNHANDLE hObject, uint32_t *puState);
/* Scaling and offset of an object and its subtree (normally set on the root). */
YX_API int Y_AnnSetScalarX(ANNHANDLE hObject, double dValue, uint32_t uFlags);
YX_API int Y_AnnSetScalarY(ANNHANDLE hObject, double dValue, uint32_t uFlags);
YX_API int Y_AnnSetOffsetX(ANNHANDLE hObject, double dValue, uint32_t uFlags);
YX_API int Y_AnnSetOffsetY(ANNHANDLE hObject, double dValue, uint32_t uFlags);
YX_API int Y_AnnGetScalarX(ANNHANDLE hObject, double *pdValue);
YX_API int Y_AnnGetScalarY(ANNHANDLE hObject, double *pdValue);
YX_API int Y_AnnGetOffsetX(ANNHANDLE hObject, double *pdValue);
YX_API int Y_AnnGetOffsetY(ANNHANDLE hObject, double *pdValue);
YX_API int Y_AnnSetRect(ANNHANDLE hObject, const ANNRECT *pRect);
YX_API int Y_AnnGetRect(ANNHANDLE hObject, ANNRECT *pRect);
YX_API int Y_AnnGetBoundingRect(ANNHANDLE hObject, RECT *pRect);
YX_API int Y_AnnSetPoints(ANNHANDLE hObject, const ANNPOINT *pPoints, uint32_t uCount);

/* ---- measuring, naming, nodes, grouping, regions ----------------------- */
#define ANN_AUTO_TABBEDDIALOG 1u
YX_API int Y_AnnSetUnit(ANNHANDLE hObject, uint32_t uUnit, const char *pszAbbrev, uint32_t uPrecision,
                        uint32_t uFlags);
YX_API int Y_AnnGetUnit(ANNHANDLE hObject, uint32_t *puUnit, char *pszAbbrev, uint32_t *puPrecision);
YX_API int Y_AnnGetUnitLen(ANNHANDLE hObject, uint32_t *puLen);
YX_API int Y_AnnGetDistance(ANNHANDLE hObject, double *pdFirst, double *pdSecond);
YX_API int Y_AnnSetGaugeLength(ANNHANDLE hObject, double dLength, uint32_t uFlags);
YX_API int Y_AnnGetGaugeLength(ANNHANDLE hObject, double *pdLength);
YX_API int Y_AnnSetNodes(ANNHANDLE hObject, int bShow, uint32_t uGap, uint32_t uFlags);
YX_API int Y_AnnGetNodes(ANNHANDLE hObject, int *pbShow, uint32_t *puGap);
YX_API int Y_AnnSetProtractorOptions(ANNHANDLE hObject, int bAcute, uint32_t uAngleUnit, const char *pszAbbrev,
                                     uint32_t uPrecision, double dArcRadius, uint32_t uFlags);
YX_API int Y_AnnGetProtractorOptions(ANNHANDLE hObject, int *pbAcute, uint32_t *puAngleUnit, uint32_t *puAbbrevLen,
                                     char *pszAbbrev, uint32_t *puPrecision, double *pdArcRadius);
YX_API int Y_AnnGetAngle(ANNHANDLE hObject, double *pdAngle);
YX_API int Y_AnnSetShowFlags(ANNHANDLE hObject, uint32_t uShowFlags, uint32_t uFlags);
YX_API int Y_AnnGetShowFlags(ANNHANDLE hObject, uint32_t *puShowFlags);
/* pszName (const char *)-1 keeps the name and changes only the show flag. */
YX_API int Y_AnnSetName(ANNHANDLE hObject, int bShowName, const char *pszName, uint32_t uFlags);
YX_API int Y_AnnGetName(ANNHANDLE hObject, int *pbShowName, uint32_t *puLen, char *pszName);
/* Predefined stamp metafiles: slots 0-25; ANN_METAFILE_USER names a caller's metafile. */
#define ANN_METAFILE_APPROVED 0
#define ANN_METAFILE_ASSIGNED 1
#define ANN_METAFILE_CHECKED 2
#define ANN_METAFILE_CLATPRV 3
#define ANN_METAFILE_COPY 4
#define ANN_METAFILE_DRAFT 5
#define ANN_METAFILE_EXTENDED 6
#define ANN_METAFILE_FAX 7
#define ANN_METAFILE_FAXED 8
#define ANN_METAFILE_IMPORTANT 9
#define ANN_METAFILE_INVOICE 10
#define ANN_METAFILE_NOTICE 11
#define ANN_METAFILE_OFFICIAL 12
#define ANN_METAFILE_ONFILE 13
#define ANN_METAFILE_PAID 14
#define ANN_METAFILE_PASSED 15
#define ANN_METAFILE_PENDING 16
#define ANN_METAFILE_PROCESSED 17
#define ANN_METAFILE_RECEIVED 18
#define ANN_METAFILE_REJECTED 19
#define ANN_METAFILE_RELEASE 20
#define ANN_METAFILE_SENT 21
#define ANN_METAFILE_SHIPPED 22
#define ANN_METAFILE_TOPSECRET 23
#define ANN_METAFILE_URGENT 24
#define ANN_METAFILE_VOID 25
#define ANN_METAFILE_LAST 26
#define ANN_METAFILE_USER 32767
/* The stamp keeps its own copy; the caller's handle stays the caller's. */
YX_API int Y_AnnSetMetafile(ANNHANDLE hObject, HANDLE hMetafile, uint32_t uType, uint32_t uFlags);
/* The stamp's own handle (not to be freed); -2 when it has none. */
YX_API int Y_AnnGetMetafile(ANNHANDLE hObject, HANDLE *phMetafile);
/* The slot takes over the handle; -13 (slot unchanged) when it cannot be read. */
YX_API int Y_AnnSetPredefinedMetafile(uint32_t uType, HANDLE hMetafile);
/* A copy the caller owns; a null handle for an empty slot. */
YX_API int Y_AnnGetPredefinedMetafile(uint32_t uType, HANDLE *phMetafile, int *pbEnhanced);
YX_API int Y_AnnSetSecondaryBitmap(ANNHANDLE hObject, struct_YORL_Bitmap *pBitmap, uint32_t uFlags);
YX_API int Y_AnnGetSecondaryBitmap(ANNHANDLE hObject, struct_YORL_Bitmap *pBitmap);
YX_API int Y_AnnSetGrouping(ANNHANDLE hContainer, int bGrouping, uint32_t uFlags);
YX_API int Y_AnnGetGrouping(ANNHANDLE hContainer, int *pbGrouping);
YX_API int Y_AnnGroup(ANNHANDLE hContainer, uint32_t uFlags, const char *pszUserList);
YX_API int Y_AnnUngroup(ANNHANDLE hContainer, uint32_t uFlags, const char *pszUserList);
YX_API int Y_AnnGetObjectFromTag(ANNHANDLE hObject, uint32_t uFlags, uint32_t uTag, ANNHANDLE *phObject);
/* A GDI region of the object (pXForm null: annotation units), the caller's to delete. */
YX_API int Y_AnnGetRgnHandle(ANNHANDLE hObject, RGNXFORM *pXForm, HRGN *phRgn);
YX_API int Y_AnnGetArea(ANNHANDLE hObject, uint32_t *puCount);
YX_API int Y_AnnSetAutoOptions(ANNHANDLE hAutomation, uint32_t uOptions);
YX_API int Y_AnnGetAutoOptions(ANNHANDLE hAutomation, uint32_t *puOptions);
YX_API int Y_AnnSetAutoDialogFontSize(ANNHANDLE hAutomation, int nSize);
YX_API int Y_AnnGetAutoDialogFontSize(ANNHANDLE hAutomation, int *pnSize);
YX_API int Y_AnnSetAutoBackColor(ANNHANDLE hAutomation, uint32_t uKind, COLORREF crColor);
YX_API int Y_AnnGetAutoBackColor(ANNHANDLE hAutomation, uint32_t uKind, COLORREF *pcrColor);

/* ---- drawing ----------------------------------------------------------- */
/* Paints the object, its following siblings and their subtrees (pClip null:
 * the object's own area). */
YX_API int Y_AnnDraw(HDC hDC, const RECT *pClip, ANNHANDLE hObject);
/* The object and its following siblings fitted into pRect (null: where they are). */
YX_API int Y_AnnPrint(HDC hDC, const RECT *pRect, ANNHANDLE hObject);
/* Burns the annotations into the bitmap; with bRedactOnly only redactions,
 * each first keeping the pixels it covers, which Y_AnnUnrealize puts back. */
YX_API int Y_AnnRealize(struct_YORL_Bitmap *pBitmap, const RECT *pRect, ANNHANDLE hObject, int bRedactOnly);
YX_API int Y_AnnUnrealize(struct_YORL_Bitmap *pBitmap, const RECT *pRect, ANNHANDLE hObject, int bSelectedOnly);

/* ---- hit testing and selection in window pixels (AnnHitConstants) ------ */
#define ANN_HIT_NONE 0
#define ANN_HIT_BODY 1
#define ANN_HIT_HANDLE 2
/* On ANN_HIT_HANDLE *pPoint becomes the handle's position. */
YX_API int Y_AnnHitTest(ANNHANDLE hObject, POINT *pPoint, uint32_t *puHit, ANNHANDLE *phHit);
YX_API int Y_AnnSelectPoint(ANNHANDLE hObject, POINT *pPoint);
YX_API int Y_AnnSelectRect(ANNHANDLE hObject, RECT *pRect);

/* ---- transforms in annotation units (pCentre null: each object's own) --- */
YX_API int Y_AnnFlip(ANNHANDLE hObject, ANNPOINT *pCentre, uint32_t uFlags);
YX_API int Y_AnnReverse(ANNHANDLE hObject, ANNPOINT *pCentre, uint32_t uFlags);
YX_API int Y_AnnRotate(ANNHANDLE hObject, double dAngle, ANNPOINT *pCentre, uint32_t uFlags);
YX_API int Y_AnnResize(ANNHANDLE hObject, double dFactorX, double dFactorY, ANNPOINT *pCentre, uint32_t uFlags);
YX_API int Y_AnnMove(ANNHANDLE hObject, double dx, double dy, uint32_t uFlags);

/* ---- interactive definition and drags in window pixels (AnnDefineConstants) */
#define ANN_DEFINE_BEGINSET 0u
#define ANN_DEFINE_BEGINMOVE 1u
#define ANN_DEFINE_BEGINROTATE 2u
#define ANN_DEFINE_BEGINRESIZE 3u
#define ANN_DEFINE_BEGINSELECT 4u
#define ANN_DEFINE_APPEND 5u
#define ANN_DEFINE_UPDATE 6u
#define ANN_DEFINE_END 7u
#define ANN_DEFINE_BEGINMOVESELECTED 8u
#define ANN_DEFINE_BEGINROTATESELECTED 9u
#define ANN_DEFINE_BEGINRESIZESELECTED 10u
#define ANN_DEFINE_BEGINMOVEPOINT 11u
YX_API int Y_AnnDefine(ANNHANDLE hObject, POINT *pPoint, uint32_t uState);

/* ---- clipboard and selection lists -------------------------------------- */
YX_API int Y_AnnCopyToClipboard(ANNHANDLE hObject, uint32_t uFormat, int bSelected, int bEmptyFirst, int bCheckMenu);
YX_API int Y_AnnClipboardReady(int *pbReady);
YX_API int Y_AnnCopyFromClipboard(HWND hWnd, ANNHANDLE *phObject);
YX_API int Y_AnnGetSelectCount(ANNHANDLE hObject, uint32_t *puCount);
/* phItems has room for the count Y_AnnGetSelectCount gives. */
YX_API int Y_AnnGetSelectItems(ANNHANDLE hObject, ANNHANDLE *phItems);
/* The union of the selected objects' pixel bounds; empty when none is. */
YX_API int Y_AnnGetSelectRect(ANNHANDLE hObject, RECT *pRect);

/* ---- the tool bar ------------------------------------------------------ */
#define WM_ANNTOOLBAR 0x601 /* WM_USER + 513 */
#define ANNTB_SETCHECKED 0
#define ANNTB_GETCHECKED 1
#define ANNTB_SETBUTTONVISIBLE 2
#define ANNTB_GETBUTTONVISIBLE 3
#define ANNTB_SETBUTTONS 4
#define ANNTB_GETBUTTONS 5
#define ANNTB_GETINFO 6
#define ANNTB_SETCOLUMNS 7
#define ANNTB_SETROWS 8
#define ANNTB_SETPARENT 9
#define ANNBUTTON_HASSUBTOOLS 0x0001u
#define ANNBUTTON_HIDDEN 0x1000u
#define ANNBUTTON_CHECKED 0x2000u
#define ANNBUTTON_DISABLED 0x4000u
#define ANNBUTTON_PRESSED 0x8000u
#define ANN_TOOLALIGN_NONE 0
#define ANN_TOOLALIGN_RIGHT 1
#define ANN_TOOLALIGN_BOTTOM 2
typedef struct ANNSUBTOOL {
    uint32_t tool;   /* AnnToolConstants */
    int32_t textId;  /* menu text number; negative: text */
    char *text;
} ANNSUBTOOL;
typedef struct ANNBUTTON {
    uint32_t flags;
    uint32_t tool;
    uint32_t subToolCount;
    ANNSUBTOOL *subTools;
    struct_YORL_Bitmap *bitmap;     /* null: the built-in tile of the button's position */
    struct_YORL_Bitmap *bitmapDown; /* null or bitmap: the same image */
    int32_t tooltipTextId;          /* negative: tooltipText */
    char *tooltipText;
} ANNBUTTON;
typedef struct ANNTOOLBARINFO {
    uint32_t count, rows, columns;
} ANNTOOLBARINFO;
/* lParam records of the requests 2-5. */
typedef struct ANNTBVISIBLE {
    uint32_t tool;
    BOOL *pVisible;
} ANNTBVISIBLE;
typedef struct ANNTBBUTTONS {
    uint32_t *pCount;
    ANNBUTTON *pButtons;
} ANNTBBUTTONS;
YX_API LRESULT Y_AnnToolBarWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
/* 1 with *phToolBar the new window (null when it could not be made); -13
 * for a null receiver or a parent that is no window. pButtons null: the 24
 * default buttons. */
YX_API int Y_AnnCreateToolBar(HWND hParent, const POINT *pPoint, int nAlign, BOOL bShow, HWND *phToolBar,
                              uint32_t uCount, const ANNBUTTON *pButtons);
YX_API int Y_AnnGetToolBarChecked(HWND hToolBar, uint32_t *puTool);
YX_API int Y_AnnSetToolBarChecked(HWND hToolBar, uint32_t uTool);
YX_API int Y_AnnGetToolBarButtonVisible(HWND hToolBar, uint32_t uTool, BOOL *pbVisible);
YX_API int Y_AnnSetToolBarButtonVisible(HWND hToolBar, uint32_t uTool, BOOL bVisible);
YX_API int Y_AnnSetToolBarButtons(HWND hToolBar, const ANNBUTTON *pButtons, uint32_t uCount);
/* pButtons null: *puCount gets the count; else the array (room for that
 * count) gets copies the caller frees with Y_AnnFreeToolBarButtons. */
YX_API int Y_AnnGetToolBarButtons(HWND hToolBar, ANNBUTTON *pButtons, uint32_t *puCount);
YX_API int Y_AnnFreeToolBarButtons(ANNBUTTON *pButtons, uint32_t uCount);
YX_API int Y_AnnGetToolBarInfo(HWND hToolBar, ANNTOOLBARINFO *pInfo);
YX_API int Y_AnnSetToolBarColumns(HWND hToolBar, uint32_t uColumns);
YX_API int Y_AnnSetToolBarRows(HWND hToolBar, uint32_t uRows);
YX_API int Y_AnnSetToolBarParent(HWND hToolBar, HWND hHost);

/* ---- saving and loading ------------------------------------------------ */
/* *phMem: a new movable global block of exactly *puSize bytes, the caller's
 * to free with GlobalFree. */
YX_API int Y_AnnSaveMemory(ANNHANDLE hObject, uint32_t uFormat, int bSelected, HGLOBAL *phMem, uint32_t *puSize);
YX_API int Y_AnnSave(const char *pszFile, ANNHANDLE hObject, uint32_t uFormat, int bSelected);
YX_API int Y_AnnSaveOffset(YFILE hFile, int32_t nOffset, uint32_t *puSizeWritten, ANNHANDLE hObject,
                           uint32_t uFormat, int bSelected);
YX_API int Y_AnnSaveTag(ANNHANDLE hObject, uint32_t uFormat, int bSelected);
YX_API int Y_AnnLoadMemory(const void *pBuffer, uint32_t uSize, ANNHANDLE *phObject, void *pLoadOptions);
YX_API int Y_AnnLoad(const char *pszFile, ANNHANDLE *phObject, void *pLoadOptions);
YX_API int Y_AnnLoadOffset(YFILE hFile, int32_t nOffset, uint32_t uSize, ANNHANDLE *phObject, void *pReserved);
/* Wang blocks can name a picture file ("OiFilNam"). No such file is opened
 * unless the calling thread installed this callback: it gets the name from
 * the data and answers 1 with the file to load in pszFile (uFileSize bytes),
 * anything else to leave the stamp without picture. Returns the previous one. */
typedef int (*ANNFILEREFCALLBACK)(const char *pszName, char *pszFile, uint32_t uFileSize, void *pUserData);
YX_API ANNFILEREFCALLBACK Y_AnnSetFileRefCallback(ANNFILEREFCALLBACK pfnCallback, void *pUserData);

/* The byte that lock keys, user names and the images of locked redactions
 * are scrambled with in the files (every build uses the same one unless told
 * otherwise); answers the previous key. Values outside 0-255 change nothing. */
YX_API int Y_AnnSetScrambleKey(int nKey);

/* ---- automation: the built-in interactive editor ------------------------
 * Tools (AnnToolConstants): 0 selects, 1-22 draw the kinds listed, 23-48
 * draw predefined stamps (slot = tool - 23), 256-512 are the application's. */
#define ANN_TOOL_SELECT 0u
#define ANN_TOOL_LINE 1u
#define ANN_TOOL_RECT 2u
#define ANN_TOOL_ELLIPSE 3u
#define ANN_TOOL_POLYLINE 4u
#define ANN_TOOL_POLYGON 5u
#define ANN_TOOL_POINTER 6u
#define ANN_TOOL_FREEHAND 7u
#define ANN_TOOL_HILITE 8u
#define ANN_TOOL_REDACT 9u
#define ANN_TOOL_TEXT 10u
#define ANN_TOOL_NOTE 11u
#define ANN_TOOL_STAMP 12u
#define ANN_TOOL_BUTTON 13u
#define ANN_TOOL_HOTSPOT 14u
#define ANN_TOOL_AUDIO 15u
#define ANN_TOOL_RULER 16u
#define ANN_TOOL_CROSSPRODUCT 17u
#define ANN_TOOL_POINT 18u
#define ANN_TOOL_PROTRACTOR 19u
#define ANN_TOOL_VIDEO 20u
#define ANN_TOOL_PUSHPIN 21u
#define ANN_TOOL_FREEHANDHOTSPOT 22u
#define ANN_TOOL_STAMP_FIRST 23u
#define ANN_TOOL_STAMP_LAST 48u
#define ANN_TOOL_USER_FIRST 256u
#define ANN_TOOL_USER_LAST 512u
/* Texts given to objects the automation creates. */
#define ANN_AUTOTEXT_ITEM_DEFAULTTEXT 138
#define ANN_AUTOTEXT_ITEM_DEFAULTNAME 197
/* 0 deactivates, 1 activates: the automation subclasses its container's
 * window, audio plays, buttons press, pushpins open. */
YX_API int Y_AnnSetActiveState(ANNHANDLE hObject, uint32_t uState);
YX_API int Y_AnnSetAutoContainer(ANNHANDLE hAutomation, ANNHANDLE hContainer);
YX_API int Y_AnnGetAutoContainer(ANNHANDLE hAutomation, ANNHANDLE *phContainer);
YX_API int Y_AnnSetTool(ANNHANDLE hAutomation, uint32_t uTool);
YX_API int Y_AnnGetTool(ANNHANDLE hAutomation, uint32_t *puTool);
/* Resolutions below 1 are stored as 150. */
YX_API int Y_AnnSetDpiX(ANNHANDLE hAutomation, double dDpi, uint32_t uFlags);
YX_API int Y_AnnSetDpiY(ANNHANDLE hAutomation, double dDpi, uint32_t uFlags);
YX_API int Y_AnnGetDpiX(ANNHANDLE hAutomation, double *pdDpi);
YX_API int Y_AnnGetDpiY(ANNHANDLE hAutomation, double *pdDpi);
YX_API int Y_AnnSetBitmapDpiX(ANNHANDLE hObject, double dDpi, uint32_t uFlags);
YX_API int Y_AnnSetBitmapDpiY(ANNHANDLE hObject, double dDpi, uint32_t uFlags);
YX_API int Y_AnnGetBitmapDpiX(ANNHANDLE hObject, double *pdDpi);
YX_API int Y_AnnGetBitmapDpiY(ANNHANDLE hObject, double *pdDpi);
YX_API int Y_AnnSetAutoMenuEnable(ANNHANDLE hAutomation, int bEnable);
YX_API int Y_AnnGetAutoMenuEnable(ANNHANDLE hAutomation, int *pbEnable);
YX_API int Y_AnnSetAutoDrawEnable(ANNHANDLE hAutomation, int bEnable);
YX_API int Y_AnnGetAutoDrawEnable(ANNHANDLE hAutomation, int *pbEnable);
YX_API int Y_AnnSetAutoUndoEnable(ANNHANDLE hAutomation, int bEnable);
YX_API int Y_AnnGetAutoUndoEnable(ANNHANDLE hAutomation, int *pbEnable);
YX_API int Y_AnnSetHyperlinkMenuEnable(ANNHANDLE hAutomation, int bEnable, uint32_t uFlags);
YX_API int Y_AnnGetHyperlinkMenuEnable(ANNHANDLE hAutomation, int *pbEnable);
/* Gives the automation's defaults to the object (and, by the flags, others). */
YX_API int Y_AnnSetAutoDefaults(ANNHANDLE hAutomation, ANNHANDLE hObject, uint32_t uFlags);
/* The procedure the active automation installs on its container's window. */
YX_API LRESULT Y_AnnAutoWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
/* Property dialog procedures (WM_INITDIALOG's lParam: the automation
 * object's record; they edit its menu target, or its defaults). */
YX_API INT_PTR Y_AnnLineDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
YX_API INT_PTR Y_AnnFillDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
YX_API INT_PTR Y_AnnTextDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
YX_API INT_PTR Y_AnnROP2DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* ---- undo levels, deep copies ------------------------------------------- */
#define YX_ERR_ANN_UNDO_EMPTY (-316) /* no undo level to restore */
#define YX_ERR_ANN_NO_UNDO (-406)    /* the automation keeps no undo levels */
#define YX_ERR_ANN_UNDO_OFF (-407)   /* automatic undo recording is off */
/* A deep copy of the object and its descendants with their serial numbers. */
YX_API int Y_AnnCopy(ANNHANDLE hObject, ANNHANDLE *phCopy);
YX_API int Y_AnnSetUndoDepth(ANNHANDLE hAutomation, uint32_t uDepth);
YX_API int Y_AnnGetUndoDepth(ANNHANDLE hAutomation, uint32_t *puUsed, uint32_t *puDepth);
YX_API int Y_AnnAddUndoNode(ANNHANDLE hAutomation);
YX_API int Y_AnnUndo(ANNHANDLE hAutomation);

/* ---- locks, hyperlinks, user names, small queries ---------------------- */
YX_API int Y_AnnLock(ANNHANDLE hObject, const char *pszKey, uint32_t uFlags);
YX_API int Y_AnnUnlock(ANNHANDLE hObject, const char *pszKey, uint32_t uFlags);
YX_API int Y_AnnShowLockedIcon(ANNHANDLE hObject, int bShow, uint32_t uFlags);
YX_API int Y_AnnGetLocked(ANNHANDLE hObject, int *pbLocked);
YX_API int Y_AnnSetHyperlink(ANNHANDLE hObject, uint32_t uType, uint32_t uMessage, uint32_t uParam,
                             const char *pszText, uint32_t uFlags);
YX_API int Y_AnnGetHyperlink(ANNHANDLE hObject, uint32_t *puType, uint32_t *puMessage, uint32_t *puParam,
                             char *pszText);
YX_API int Y_AnnGetHyperlinkLen(ANNHANDLE hObject, uint32_t *puLen);
/* Links of type ANN_LINK_RUN and ANN_LINK_WEBPAGE start no program: a click
 * in run mode calls this callback with the window, the object, the type and
 * the object's text (null when it has none), and the application decides.
 * Without a callback such links do nothing. Returns the previous callback. */
typedef void (*ANNHYPERLINKCALLBACK)(HWND hWnd, ANNHANDLE hObject, uint32_t uType, const char *pszText,
                                     void *pUserData);
YX_API ANNHYPERLINKCALLBACK Y_AnnSetHyperlinkCallback(ANNHYPERLINKCALLBACK pfnCallback, void *pUserData);
YX_API int Y_AnnSetUser(ANNHANDLE hObject, const char *pszOldUser, const char *pszNewUser, uint32_t uFlags);
YX_API int Y_AnnGetPointCount(ANNHANDLE hObject, uint32_t *puCount);
YX_API int Y_AnnGetPoints(ANNHANDLE hObject, ANNPOINT *pPoints);
YX_API int Y_AnnGetItem(ANNHANDLE hContainer, ANNHANDLE *phItem);

/* ---- automation texts and menu item states ------------------------------ */
#define ANN_AUTOTEXT_MENU_DEFAULTPROPERTIES 8
#define ANN_AUTOTEXT_MENU_SELECTEDPROPERTIES 9
#define ANN_AUTOTEXT_MENU_FILE 41
#define ANN_AUTOTEXT_MENU_LOCK 44
#define ANN_AUTOTEXT_MENU_UNLOCK 45
#define ANN_AUTOTEXT_MENU_LOCKALL 46
#define ANN_AUTOTEXT_MENU_UNLOCKALL 47
#define ANN_AUTOTEXT_MENU_HYPERLINK 48
#define ANN_AUTOTEXT_MENU_NOTEBACKGROUNDCOLOR 49
#define ANN_AUTOTEXT_MENU_REDACTBACKGROUNDCOLOR 50
#define ANN_AUTOTEXT_MENU_HILITEBACKGROUNDCOLOR 51
#define ANN_AUTOTEXT_MENU_RULER 52
#define ANN_AUTOTEXT_MENU_BUTTONFONT 53
#define ANN_AUTOTEXT_MENU_GROUP 54
#define ANN_AUTOTEXT_MENU_UNGROUP 55
#define ANN_AUTOTEXT_MENU_NODES 56
#define ANN_AUTOTEXT_MENU_PROTRACTOR 57
#define ANN_AUTOTEXT_MENU_NAME 58
#define ANN_AUTOTEXT_MENU_METAFILE 59
#define ANN_AUTOTEXT_MENU_SECONDARYFILE 60
#define ANN_AUTOTEXT_MENU_DELETENODE 62
#define ANN_AUTOTEXT_MENU_ADDNODE 63
#define ANN_AUTOTEXT_MENU_CAPTURE 64
#define ANN_AUTOTEXT_CAPTURE_DEFAULTNAME 289
/* Item states (AnnMenuConstants). */
#define ANN_MENU_DISABLED 0
#define ANN_MENU_ENABLED 1
#define ANN_MENU_DEFAULT 2
/* hAutomation null: the built-in text every automation object without its own uses. */
YX_API int Y_AnnSetAutoText(ANNHANDLE hAutomation, int nIndex, const char *pszText);
YX_API int Y_AnnGetAutoText(ANNHANDLE hAutomation, int nIndex, char *pszText);
YX_API int Y_AnnGetAutoTextLen(ANNHANDLE hAutomation, int nIndex, uint32_t *puLen);
YX_API int Y_AnnSetAutoMenuItemEnable(ANNHANDLE hObject, int nKind, int nItem, int nState, uint32_t uFlags,
                                      const char *pszUserList);
YX_API int Y_AnnGetAutoMenuItemEnable(ANNHANDLE hObject, int nKind, int nItem, int *pnState);
/* Bit strings: item i is bit 7 - i % 8 of byte i / 8. */
YX_API int Y_AnnSetAutoMenuState(ANNHANDLE hObject, int nKind, const uint8_t *pValues, const uint8_t *pMask,
                                 uint32_t uCount, uint32_t uFlags);
YX_API int Y_AnnGetAutoMenuState(ANNHANDLE hObject, int nKind, uint8_t *pValues, uint8_t *pMask, uint32_t uCount);

/* ---- edit commands -------------------------------------------------------- */
YX_API int Y_AnnCutToClipboard(ANNHANDLE hObject, uint32_t uFormat, int bSelected, int bEmptyFirst, int bCheckMenu);

/* ---- the key dialog --------------------------------------------------------
 * Dialog procedure of template 26134; lParam of WM_INITDIALOG points at
 * {int32 mode: 1 lock, 0 unlock; the automation object (its handle); the
 * window told of each object locked or unlocked}. */
YX_API INT_PTR Y_AnnPasswordDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

#endif
