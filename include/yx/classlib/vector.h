// The vector family: YVectorBase owns one drawing of the vector kernel and
// turns its events into change notifications and its enumerations into
// virtual callbacks; the object, layer and group wrappers act on one item of
// a drawing or describe a new one; the vector file classes load and save a
// drawing through the file engine; YVectorDialog opens the vector dialogs.
#ifndef YX_CLASSLIB_VECTOR_H
#define YX_CLASSLIB_VECTOR_H

#include <yx/classlib/bitmap.h>
#include <yx/classlib/buffer.h>
#include <yx/classlib/file.h>
#include <yx/yxfile.h>
#include <yx/yxvecdialogs.h>
#include <yx/yxveckernel.h>

// Ties drawings, their items, their files and their dialogs together around the kernel record
// embedded in each YVectorBase. The other wrappers hold a plain pointer to a drawing and act
// through it, so they have to be bound before they can reach its content. A change passes
// StartChanging, the kernel call and EndChanging in that order, and a refusal at the first step
// stops it. Events and enumerations travel the other way: the kernel calls a static function,
// whose user data leads back to an object with a virtual callback.
class YVectorObject;
class YVectorLayer;
class YVectorGroup;

// Flags of Reset and ResetView.
enum tagVectorResetFlags : unsigned int {
    VECTOR_RESET_ROTATE = 1,
    VECTOR_RESET_SCALE = 2,
    VECTOR_RESET_TRANSLATE = 4,
    VECTOR_RESET_CAMERA = 8,
    VECTOR_RESET_PARALLELOGRAM = 16,
    VECTOR_RESET_ORIGIN = 32,
    VECTOR_RESET_PAN = 64,
    // The sum of the seven bits above: 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127. Flags combine with a
    // bitwise or, so rotation and scale together are 3. A further flag would be 128, and this
    // value would then have to grow to 255 to keep covering everything.
    VECTOR_RESET_ALL = 127,
};

// The event the drawing object raises around a reset.
#define VECTOREVENT_RESET 30001
// Who raises a change notification of a drawing.
#define YVECTOR_SOURCE_DRAWING 13
#define YVECTOR_SOURCE_DIALOG 14
#define YVECTOR_SOURCE_TRANSFORM 9

// Keeps the drawing in m_Vector for as long as the object lives and puts its own event function
// into it. The destructor restores the callback that was there before, so code that hooks the same
// drawing later must remove its hook first, or that restore cuts it out.
class YXCL_API YVectorBase : public YBase {
public:
    YVectorBase();
    // A copy of the given drawing.
    explicit YVectorBase(_VECTORHANDLE *pVector);
    static YVectorBase *Yorl_CreateYVectorBase();

    // The companions of the kinds: only the five vector ones exist.
    virtual YBase *Dialog();
    virtual YBase *Region();
    virtual YBase *Paint();
    virtual YBase *PaintEffect();
    virtual YBase *Twain();
    virtual YBase *Isis();
    virtual YBase *MemoryFile();
    virtual YBase *File();
    virtual YBase *Print();
    virtual YBase *ScreenCapture();
    // This and the next four methods are the ones backed by a companion pointer in the object. The
    // result is typed YBase, so the caller casts it to the wrapper class it asked for.
    virtual YBase *VectorDialog();
    virtual YBase *VectorFile();
    virtual YBase *VectorMemoryFile();
    virtual YBase *VectorLayer();
    virtual YBase *VectorObject();
    virtual YBase *BarCode();

    virtual int Initialize();
    // Per item of the enumerations while the callback switch is on; 1 goes on.
    virtual int EnumObjectsCallBack(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject);
    virtual int EnumVerticesCallBack(_VECTORHANDLE *pVector, _VECTORPOINT *pPoint);
    virtual int EnumLayersCallBack(_VECTORHANDLE *pVector, _VECTORLAYER *pLayer);
    virtual int EnumGroupsCallBack(_VECTORHANDLE *pVector, _VECTORGROUP *pGroup);
    // Every event of the drawing: the outer ones become change notifications.
    virtual int VectorEventProcCallBack(_VECTORHANDLE *pVector, unsigned int uNesting, _VECTOREVENT *pEvent,
                                        void *pUserData);
    virtual int ResetView(unsigned int uFlags);
    // Opening and closing phases of an event of the object's own.
    virtual int EventOff(unsigned int uEvent, unsigned int bUndo);
    // Closes what EventOff opened and passes on how the work ended. The two must stay balanced, on
    // failure paths too, because m_uEventDepth counts the open events and a refused one is
    // remembered until its closing phase.
    virtual int EventOn(unsigned int uEvent, int nStatus);
    // Puts back the event callback the drawing had before.
    virtual ~YVectorBase();

    // Hooks around every change; a StartChanging other than 1 refuses it.
    virtual int StartChanging(unsigned int uChange, unsigned int uSource);
    // Returns nothing, so a change can be refused only in StartChanging; here the outcome is
    // merely reported in nStatus. uSource lets an override tell apart a change by the drawing
    // (13), a dialog (14) or a transform (9).
    virtual void EndChanging(unsigned int uChange, unsigned int uSource, int nStatus);
    virtual UINT EnableChangeNotification(UINT uEnable);
    virtual UINT IsChangeNotificationEnabled();
    virtual UINT EnableAlwaysEndNotification(UINT uEnable);
    virtual UINT IsAlwaysEndNotification();

    virtual int Load(char *pszFileName, _LOADFILEOPTION *pOption, struct_file_information *pInfo);
    virtual int Load(_LOADFILEOPTION *pOption, struct_file_information *pInfo);
    virtual int Save(char *pszFileName, int nFormat, _SAVEFILEOPTION *pOption);
    virtual int Save(int nFormat, _SAVEFILEOPTION *pOption);
    virtual UINT EnableRedirectStatusCallBack(UINT uEnable);
    virtual UINT IsRedirectStatusCallBackEnabled();
    virtual int IsAllocated();
    virtual int Event(_VECTOREVENT *pEvent);
    virtual int Free();
    virtual int Empty();
    virtual int IsEmpty(unsigned int *pbEmpty);
    // The source is a non-const reference, so neither a const drawing nor a temporary can be
    // passed.
    virtual int Copy(YVectorBase &source, unsigned long ulFlags);

    virtual int SetViewport(const RECT *pRect);
    virtual int GetViewport(RECT *pRect);
    virtual int SetPan(const POINT *pPan);
    virtual int GetPan(POINT *pPan);
    virtual int Paint(HDC hDC, unsigned int uFlags);
    virtual int Realize(struct_YORL_Bitmap *pBitmap, unsigned int uFlags);
    virtual int Realize(YBitmapBase &bitmap, unsigned int uFlags);
    virtual int Is3D(unsigned int *pb3D);
    virtual int IsLocked(unsigned int *pbLocked);
    virtual int SetLocked(unsigned int bLock);
    virtual int SetBackgroundColor(unsigned long crColor);
    virtual int GetBackgroundColor(unsigned long *pcrColor);
    // POINT holds whole numbers, so a position converted to physical and back through
    // PhysicalToLogical may not come out exactly where it started. Keep the logical point if it is
    // needed again.
    virtual int LogicalToPhysical(POINT *pOut, const _VECTORPOINT *pIn);
    virtual int PhysicalToLogical(_VECTORPOINT *pOut, const POINT *pIn);
    virtual int SetPalette(HPALETTE hPalette);
    virtual HPALETTE GetPalette();
    virtual int SetViewMode(int nMode);
    // Answers the mode as the result itself, unlike GetBackgroundColor, which hands its value out
    // through a pointer.
    virtual int GetViewMode();
    virtual int Reset(unsigned int uFlags);
    virtual int SetTranslation(const _VECTORPOINT *pTranslation, unsigned long ulFlags);
    virtual int GetTranslation(_VECTORPOINT *pTranslation);
    // Angles and origin have the same type, so swapping the two arguments compiles without a
    // warning. SetScale has the same trap.
    virtual int SetRotation(const _VECTORPOINT *pRotation, const _VECTORPOINT *pOrigin, unsigned long ulFlags);
    virtual int GetRotation(_VECTORPOINT *pRotation);
    virtual int SetScale(const _VECTORPOINT *pScale, const _VECTORPOINT *pOrigin, unsigned long ulFlags);
    virtual int GetScale(_VECTORPOINT *pScale);
    virtual int SetOrigin(const _VECTORPOINT *pOrigin);
    virtual int GetOrigin(_VECTORPOINT *pOrigin);
    virtual int ApplyTransformation();
    virtual int ZoomRect(const RECT *pRect);
    virtual int SetBindVerticesMode(int nMode);
    virtual int GetBindVerticesMode();
    virtual int SetParallelogram(const _VECTORPOINT *pMin, const _VECTORPOINT *pMax);
    virtual int GetParallelogram(_VECTORPOINT *pMin, _VECTORPOINT *pMax);
    // Takes no callback argument: the vertices arrive one by one at EnumVerticesCallBack, by way
    // of EnumVerticesCS. To collect them, derive from the class and override that method,
    // answering 1 to get the next vertex.
    virtual int EnumVertices(unsigned long ulFlags);
    virtual int SetCamera(const _VECTORCAMERA *pCamera);
    virtual int GetCamera(_VECTORCAMERA *pCamera);
    // Windows frees an enhanced metafile with DeleteEnhMetaFile, but the HMETAFILE that
    // ConvertToWMF produces with DeleteMetaFile; the two calls are not interchangeable.
    virtual int ConvertToEMF(HDC hDC, HENHMETAFILE *phMeta, const RECT *pBounds);
    virtual int ConvertFromEMF(HDC hDC, HENHMETAFILE hMeta);
    virtual int ConvertToWMF(HDC hDC, HMETAFILE *phMeta, const RECT *pBounds);
    virtual int ConvertFromWMF(HDC hDC, HMETAFILE hMeta);
    virtual int GetEngine();
    virtual int AttachToWindow(HWND hWnd, int nEngine, unsigned long ulFlags);
    virtual int SetMarker(const _VECTORMARKER *pMarker);
    virtual int GetMarker(_VECTORMARKER *pMarker);
    virtual int SetHitTest(const _VECTORHITTEST *pHitTest);
    virtual int GetHitTest(_VECTORHITTEST *pHitTest);
    virtual int HitTest(const POINT *pPoint, YVectorObject *pObject);
    virtual int SetPolygonMode(int nMode);
    virtual int GetPolygonMode();
    virtual int SetUseLights(unsigned int bUse);
    virtual int GetUseLights();
    virtual int SetAmbientColor(unsigned long crColor);
    virtual int GetAmbientColor(unsigned long *pcrColor);
    virtual int IsClipboardReady();
    virtual int CopyToClipboard(HWND hWnd, unsigned long ulFlags);
    virtual int CopyFromClipboard(HWND hWnd, unsigned long ulFlags);
    virtual int AddLayer(YVectorLayer *pLayer, unsigned long ulFlags);
    virtual int GetLayerByName(const char *pszName, YVectorLayer *pLayer);
    virtual int GetLayerCount();
    virtual int GetLayerByIndex(const int nIndex, YVectorLayer *pLayer);
    virtual int EnumLayers();
    virtual int SetActiveLayer(YVectorLayer *pLayer);
    virtual int GetActiveLayer(YVectorLayer *pLayer);
    // The destination stands before the source, as in CopyGroup and in the longer CopyObject. Both
    // are pointers of one type, so the compiler does not notice a swap.
    virtual int CopyLayer(YVectorLayer *pDestination, YVectorLayer *pSource, unsigned long ulFlags);
    virtual int AddGroup(YVectorGroup *pGroup, unsigned long ulFlags);
    virtual int GetGroupByName(const char *pszName, YVectorGroup *pGroup);
    virtual int GetGroupCount();
    virtual int GetGroupByIndex(const int nIndex, YVectorGroup *pGroup);
    virtual int EnumGroups();
    virtual int CopyGroup(YVectorGroup *pDestination, YVectorGroup *pSource, unsigned long ulFlags);
    virtual int GetObjectParallelogram(_VECTORPOINT *pMin, _VECTORPOINT *pMax, unsigned long ulFlags);
    virtual int GetObjectRect(RECT *pRect, unsigned long ulFlags);
    virtual int IsObjectInsideParallelogram(const _VECTORPOINT *pMin, const _VECTORPOINT *pMax, unsigned int *pbInside,
                                            unsigned long ulFlags);
    virtual int IsObjectInsideRect(const RECT *pRect, unsigned int *pbInside, unsigned long ulFlags);
    virtual int EnumObjects(unsigned long ulFlags);
    virtual int CopyObject(YVectorLayer *pLayer, YVectorObject *pDestination, YVectorObject *pSource);
    virtual int CopyObject(YVectorObject *pSource);
    // Hides the GDI function of the same name inside this class and the classes derived from it.
    // Code there that wants to free a pen or a brush has to write ::DeleteObject.
    virtual int DeleteObject(unsigned long ulFlags);
    virtual int ExplodeObject(unsigned long ulFlags);
    virtual int IsObjectSelected(unsigned int *pbSelected);
    virtual int IsObjectHidden(unsigned int *pbHidden);
    virtual int SetObjectAttributes(const int *pnROP, const _VECTORPEN *pPen, const _VECTORBRUSH *pBrush,
                                    const _VECTORFONT *pFont, unsigned long ulFlags);
    virtual int AddObject(YVectorObject *pObject);

    // The embedded drawing record (never null).
    _VECTORHANDLE *GetHandle() { return &m_Vector; }
    // A copy of the drawing, or an empty one for null; 1 or a refusal.
    int SetHandle(_VECTORHANDLE *pVector, unsigned int bFree);
    // Answers the object and not a status, so a failed copy does not show in the result; call Copy
    // where failure matters. Because this counts as the copy assignment operator, the compiler
    // adds no memberwise one that would duplicate the kernel record.
    YVectorBase &operator=(YVectorBase &source);

    // The drawing's file name: at most 260 characters.
    void SetFileName(const char *pszName);
    // *puSize is the buffer's capacity in characters; a null buffer asks
    // for the size needed (length + 1). 1, or 0 when nothing was written.
    int GetFileName(char *pszBuffer, unsigned int *puSize);
    UINT EnableFileName(UINT bEnable);
    UINT IsFileNameEnabled();

    // Takes a pointer to a factory pointer, which fits a whole table such as m_pfnCreate with
    // nType as the index. Yorl_GetObject, by contrast, takes one factory.
    static YBase *Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)());

    // The kernel calls a plain function without an object, so pUserData is what leads back to the
    // drawing object and its virtual callback. The object must therefore outlive the registration
    // and must not move in memory while it lasts.
    static int VectorEventProcCS(_VECTORHANDLE *pVector, unsigned int uNesting, _VECTOREVENT *pEvent,
                                 void *pUserData);
    static int EnumObjectsCS(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, void *pUserData);
    static int EnumVerticesCS(_VECTORHANDLE *pVector, _VECTORPOINT *pPoint, void *pUserData);
    static int EnumLayersCS(_VECTORHANDLE *pVector, _VECTORLAYER *pLayer, void *pUserData);
    static int EnumGroupsCS(_VECTORHANDLE *pVector, _VECTORGROUP *pGroup, void *pUserData);

    // The change code of a kernel event (0 for codes without one).
    static unsigned int ChangeCodeOf(int nEvent);

protected:
    void InitializeClass();
    // The bracket of the changes of the drawing as a whole.
    int StartBracket(unsigned int uChange);
    // Pairs with StartBracket and takes the same change code, so that an override of the hooks
    // sees a matching start and end.
    void EndBracket(unsigned int uChange, int nStatus);
    // SetHandle for a drawing of the object's own making (a load, a copy, a
    // metafile): its content moves over instead of being copied, and the
    // record is left empty for the caller to free.
    int TakeOver(_VECTORHANDLE *pTemporary);
    // Steps of both Load forms: the drawing emptied, then filled by the file.
    int LoadHere(_LOADFILEOPTION *pOption, struct_file_information *pInfo);

    // The five companions, one for each of the vector kinds. A companion is made on first use, so
    // a kind that was not asked for yet has none here.
    YBase *m_pVectorDialog;
    YBase *m_pVectorFile;
    YBase *m_pVectorMemoryFile;
    YBase *m_pVectorLayer;
    YBase *m_pVectorObject;
    UINT m_bChangeNotification;
    UINT m_bAlwaysEndNotification;
    UINT m_bRedirectStatusCallBack;
    UINT m_bFileNameEnabled;
    VECTOREVENTCALLBACK m_pfnOldEventCallback;
    // Belongs to m_pfnOldEventCallback. The two have to be saved and restored together, since the
    // old callback would otherwise run with a user pointer meant for another function.
    void *m_pOldEventUserData;
    _VECTOREVENT m_Event;
    // Room for 260 characters and the closing zero. A name of full length makes GetFileName ask
    // for a capacity of 261.
    char m_szFileName[261];
    // Held by value, which is why GetHandle can never answer null. A non-null result there says
    // nothing about whether a drawing is allocated; ask IsAllocated for that.
    _VECTORHANDLE m_Vector;
    // Open events of the object's own, and which of them a callback refused
    // (their closing phase is kept from the kernel).
    unsigned int m_uEventDepth;
    unsigned int m_uEventRefused;
    // The callbacks' answer to the last event raised through Event.
    int m_nEventAnswer;

    // One slot for each of the sixteen companion methods from Dialog to BarCode. The table is
    // static, so a factory put into a slot serves all drawings from then on, while companions that
    // already exist stay as they are.
    static YBase *(*m_pfnCreate[16])();
    friend struct YVectorMembers;
    friend struct YVectorHandOver;
    friend struct YVectorTrampolines;
};

// The largest kind record in memory.
constexpr size_t kVectorDescBytes = sizeof(_VECTORRASTER) > sizeof(_VECTORTEXT) ? sizeof(_VECTORRASTER)
                                                                                 : sizeof(_VECTORTEXT);

// Lives in one of two forms. A bound wrapper has a drawing and a reference to one item in it, and
// reads the description from there; a free-standing one carries its own deep copy of a record and
// can describe an object that is yet to be added. Methods that act on the item, such as
// DeleteObject or HideObject, need the bound form.
class YXCL_API YVectorObject : public YBase {
public:
    YVectorObject();
    YVectorObject(_VECTOROBJECT *pReference, YVectorBase *pVector);
    ~YVectorObject();
    static YVectorObject *Yorl_CreateYVectorObject();

    // The description of a bound object, read from its drawing (the
    // record's arrays belong to the wrapper until the unlock).
    virtual int LockObject(_VECTOROBJECT *pRecord);
    // Ends what LockObject began and needs the record that was filled there. Copy whatever is
    // wanted from the record's arrays before this call, because the caller has no claim on them
    // afterwards.
    virtual int UnlockObject(_VECTOROBJECT *pRecord);

    int GetType() { return m_nType; }
    int IsValid() { return int(m_bValid); }
    // Compares the kind in the reference with the kind the wrapper was made for. If m_nType is
    // VECTOR_LINE and the reference says VECTOR_CIRCLE, the answer is 0, and the description must
    // not be read as a line record.
    int IsTypeValid() { return m_Object.nType == m_nType ? 1 : 0; }
    // Stores the pointer and does nothing else: the reference, the description and m_bValid stay
    // as they were. The drawing is not owned.
    void SetVector(YVectorBase *pVector) { m_pVector = pVector; }
    YVectorBase *GetVector() { return m_pVector; }
    static void GetDefaultPen(_VECTORPEN *pPen);
    static void GetDefaultBrush(_VECTORBRUSH *pBrush);

    int ValidateObject();
    int UpdateObjectType();
    int UpdateObjectDesc();

    int DeleteObject();
    int ExplodeObject();
    int GetObjectParallelogram(_VECTORPOINT *pMin, _VECTORPOINT *pMax);
    int GetObjectRect(RECT *pRect);
    int IsObjectInsideParallelogram(const _VECTORPOINT *pMin, const _VECTORPOINT *pMax, unsigned int *pbInside);
    int IsObjectInsideRect(const RECT *pRect, unsigned int *pbInside);
    // Hides the GDI function SelectObject within the class, so drawing code in here has to call
    // ::SelectObject. The same holds for DeleteObject above.
    int SelectObject(unsigned int bSelect);
    int IsObjectSelected(unsigned int *pbSelected);
    int HideObject(unsigned int bHide);
    int IsObjectHidden(unsigned int *pbHidden);
    int SetTranslation(const _VECTORPOINT *pTranslation);
    int SetRotation(const _VECTORPOINT *pRotation, const _VECTORPOINT *pOrigin);
    int SetScale(const _VECTORPOINT *pScale, const _VECTORPOINT *pOrigin);
    int SetObjectAttributes(const int *pnROP, const _VECTORPEN *pPen, const _VECTORBRUSH *pBrush,
                            const _VECTORFONT *pFont);
    int GetObjectAttributes(int *pnROP, _VECTORPEN *pPen, _VECTORBRUSH *pBrush, _VECTORFONT *pFont);

    // The wrapper's parts, for the drawing and its layers and groups.
    _VECTOROBJECT *GetObjectReference() { return &m_Object; }
    // Points straight into the wrapper, so it is good only while the wrapper lives and changes
    // when the description is read again. Cast it to the record type that belongs to GetType.
    void *GetObjectDesc() { return m_ObjectDesc; }
    UINT IsDescAllocated() { return m_bDescAllocated; }

protected:
    void InitializeClass();
    // Reads the bound object's description into the buffer (binding step).
    void ReadBound();
    // A free-standing wrapper of a kind: a deep copy of the record.
    void MakeFreeStanding(int nType, int nSize, const void *pRecord, size_t uBytes);
    // Takes the record as plain bytes with a length, so that one body can serve the different
    // record types. The compiler no longer checks the type here, and uBytes must be the size of
    // the record really passed, never more than kVectorDescBytes.
    int TypedLock(void *pRecord, size_t uBytes);
    int TypedUnlock(void *pRecord, size_t uBytes);
    // The bound drawing while it lives; a drawing that went unbinds.
    YVectorBase *Drawing();
    // Has to run before another description goes into the buffer: overwriting a deep copy would
    // lose the pointers to its arrays.
    void ReleaseDesc();

    YVectorBase *m_pVector;
    int m_nType;
    // Raw storage for a record of whichever kind the wrapper has. A byte array alone guarantees no
    // alignment, so alignas(8) is needed before it may be used as a record with pointers or
    // doubles. The size is the larger of the raster and text records; a new kind with a bigger
    // record must be added to that comparison, or it would run past the end.
    alignas(8) unsigned char m_ObjectDesc[kVectorDescBytes];
    // A second buffer of the same size, so the description taken by a lock can be kept apart from
    // the one in m_ObjectDesc.
    alignas(8) unsigned char m_LockedDesc[kVectorDescBytes];
    UINT m_bDescAllocated;
    _VECTOROBJECT m_Object;
    UINT m_bValid;
    UINT m_bLocked;

    friend class YVectorBase;
    friend class YVectorDialog;
    friend struct YVectorDrawingItems;
    template <class Traits> friend class YVectorContainer;
};

// The record of each kind.
template <int Kind> struct YVectorRecordOf;
// Maps a kind number to its record type. The general template is declared but not defined, so
// using a kind without an entry below fails to compile instead of picking a wrong record.
#define YVECTOR_RECORD_OF(kind, record)                                                                              \
    template <> struct YVectorRecordOf<kind> {                                                                       \
        using Type = record;                                                                                          \
    }
YVECTOR_RECORD_OF(VECTOR_VERTEX, _VECTORVERTEX);
YVECTOR_RECORD_OF(VECTOR_LINE, _VECTORLINE);
YVECTOR_RECORD_OF(VECTOR_RECTANGLE, _VECTORRECTANGLE);
YVECTOR_RECORD_OF(VECTOR_POLYLINE, _VECTORCURVEOPENED);
// Shares its record with the polyline, as the chord does with the pie. The record type alone
// therefore does not identify a kind; the kind number has to travel with it.
YVECTOR_RECORD_OF(VECTOR_POLYBEZIER, _VECTORCURVEOPENED);
YVECTOR_RECORD_OF(VECTOR_POLYGON, _VECTORCURVECLOSED);
YVECTOR_RECORD_OF(VECTOR_ELLIPSE, _VECTORELLIPSE);
YVECTOR_RECORD_OF(VECTOR_CIRCLE, _VECTORCIRCLE);
YVECTOR_RECORD_OF(VECTOR_ARC, _VECTORARC);
YVECTOR_RECORD_OF(VECTOR_ELLIPTICALARC, _VECTORELLIPTICALARC);
YVECTOR_RECORD_OF(VECTOR_PIE, _VECTORPIE);
YVECTOR_RECORD_OF(VECTOR_CHORD, _VECTORPIE);
YVECTOR_RECORD_OF(VECTOR_POLYDRAW, _VECTORPOLYDRAW);
YVECTOR_RECORD_OF(VECTOR_TEXT, _VECTORTEXT);
YVECTOR_RECORD_OF(VECTOR_RASTER, _VECTORRASTER);
YVECTOR_RECORD_OF(VECTOR_STOCK, _VECTORSTOCK);
YVECTOR_RECORD_OF(VECTOR_CLONE, _VECTORCLONE);
#undef YVECTOR_RECORD_OF

// One kind class per kind: the record, its documented size and default.
template <int Kind> class YXCL_API YVectorKind : public YVectorObject {
public:
    using Record = typename YVectorRecordOf<Kind>::Type;
    explicit YVectorKind(Record *pRecord = nullptr);
    YVectorKind(_VECTOROBJECT *pReference, YVectorBase *pVector);
    // Overrides the general form next to the typed one below. If only the typed form were
    // declared, it would hide the inherited one, and a call on a kind class with a _VECTOROBJECT
    // pointer would not compile. A class derived from this one that overrides just one form hides
    // the other in the same way.
    virtual int LockObject(_VECTOROBJECT *pRecord) override;
    virtual int UnlockObject(_VECTOROBJECT *pRecord) override;
    virtual int LockObject(Record *pRecord);
    virtual int UnlockObject(Record *pRecord);
    // A figure of its own beside sizeof(Record). The size in memory can change with pointer width
    // and packing, so the two must not be used in place of each other.
    static int DocumentedSize();
    static void DefaultRecord(Record *pRecord);
};

using YVectorVertex = YVectorKind<VECTOR_VERTEX>;
using YVectorLine = YVectorKind<VECTOR_LINE>;
using YVectorRectangle = YVectorKind<VECTOR_RECTANGLE>;
using YVectorPolyLine = YVectorKind<VECTOR_POLYLINE>;
using YVectorPolyBezier = YVectorKind<VECTOR_POLYBEZIER>;
using YVectorPolygon = YVectorKind<VECTOR_POLYGON>;
using YVectorEllipse = YVectorKind<VECTOR_ELLIPSE>;
using YVectorCircle = YVectorKind<VECTOR_CIRCLE>;
using YVectorArc = YVectorKind<VECTOR_ARC>;
using YVectorEllipticalArc = YVectorKind<VECTOR_ELLIPTICALARC>;
using YVectorPie = YVectorKind<VECTOR_PIE>;
using YVectorChord = YVectorKind<VECTOR_CHORD>;
using YVectorPolyDraw = YVectorKind<VECTOR_POLYDRAW>;
using YVectorText = YVectorKind<VECTOR_TEXT>;
using YVectorRaster = YVectorKind<VECTOR_RASTER>;

// Tells the compiler not to instantiate the class in files that include this header. One source
// file must do it explicitly for each kind listed here; a kind added to this list but not there
// ends in unresolved symbols at link time.
extern template class YVectorKind<VECTOR_VERTEX>;
extern template class YVectorKind<VECTOR_LINE>;
extern template class YVectorKind<VECTOR_RECTANGLE>;
extern template class YVectorKind<VECTOR_POLYLINE>;
extern template class YVectorKind<VECTOR_POLYBEZIER>;
extern template class YVectorKind<VECTOR_POLYGON>;
extern template class YVectorKind<VECTOR_ELLIPSE>;
extern template class YVectorKind<VECTOR_CIRCLE>;
extern template class YVectorKind<VECTOR_ARC>;
extern template class YVectorKind<VECTOR_ELLIPTICALARC>;
extern template class YVectorKind<VECTOR_PIE>;
extern template class YVectorKind<VECTOR_CHORD>;
extern template class YVectorKind<VECTOR_POLYDRAW>;
extern template class YVectorKind<VECTOR_TEXT>;
extern template class YVectorKind<VECTOR_RASTER>;
// Listed although it has no alias above, because YVectorClone derives from it.
extern template class YVectorKind<VECTOR_CLONE>;

// Stock shapes have no typed lock: their description is read plainly.
class YXCL_API YVectorStock : public YVectorObject {
public:
    explicit YVectorStock(_VECTORSTOCK *pRecord = nullptr);
    YVectorStock(_VECTOROBJECT *pReference, YVectorBase *pVector);
    // A fixed number that does not follow sizeof(_VECTORSTOCK), so a change to the record leaves
    // it at 136.
    static int DocumentedSize() { return 136; }
    static void DefaultRecord(_VECTORSTOCK *pRecord);
};

// Gets the typed lock and the record handling from the kind class and adds only the link to a
// group. Both constructors pass their arguments on unchanged.
class YXCL_API YVectorClone : public YVectorKind<VECTOR_CLONE> {
public:
    explicit YVectorClone(_VECTORCLONE *pRecord = nullptr) : YVectorKind(pRecord) {}
    YVectorClone(_VECTOROBJECT *pReference, YVectorBase *pVector) : YVectorKind(pReference, pVector) {}
    // The clone shows that group from then on.
    virtual int SetGroup(YVectorGroup *pGroup);
};


// The layer and the group wrapper: one class over the kernel calls and
// records of each (the traits below).
template <class Traits> class YXCL_API YVectorContainer : public YBase {
public:
    using Reference = typename Traits::Reference;
    using Desc = typename Traits::Desc;
    // Without an argument the wrapper is bound to no drawing; call SetVector before using it on
    // one. Being explicit, it keeps a drawing pointer from silently turning into a layer or group
    // wrapper.
    explicit YVectorContainer(YVectorBase *pVector = nullptr) { InitializeClass(nullptr, nullptr, pVector); }
    YVectorContainer(Desc *pDesc, YVectorBase *pVector) { InitializeClass(pDesc, nullptr, pVector); }
    YVectorContainer(Reference *pReference, YVectorBase *pVector);
    ~YVectorContainer();

    virtual int EnumObjectsCallBack(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject);
    // Changes only the drawing. m_Ref and m_Desc stay, so a reference taken from another drawing
    // is not looked up anew in this one.
    void SetVector(YVectorBase *pVector) { m_pVector = pVector; }
    YVectorBase *GetVector() { return m_pVector; }
    Reference *GetReference() { return &m_Ref; }
    Desc *GetStoredDesc() { return &m_Desc; }

    // Each instantiation has its own copy of this function, so pUserData must point to a container
    // with the same traits. The user data of a layer given to the group's function would be read
    // as the wrong type.
    static int EnumObjectsCS(_VECTORHANDLE *pVector, _VECTOROBJECT *pObject, void *pUserData);

protected:
    // Takes description and reference as alternatives: the first constructor passes null for both,
    // the second only a description.
    void InitializeClass(Desc *pDesc, Reference *pReference, YVectorBase *pVector);
    YVectorBase *Drawing();
    // From here to Enumerate are the shared bodies behind the public methods of YVectorLayer and
    // YVectorGroup. They are not virtual, so overriding DeleteLayer, for example, changes what
    // callers of DeleteLayer get but not what Remove does.
    int Remove();
    int Clear();
    int ReadDesc(Desc *pDesc);
    int WriteDesc(Desc *pDesc);
    int Add(YVectorObject *pObject);
    int Enumerate(unsigned long ulFlags);

    YVectorBase *m_pVector;
    Reference m_Ref;
    Desc m_Desc;

    friend class YVectorBase;
    friend class YVectorDialog;
    friend struct YVectorDrawingItems;
};

// Supplies the two record types by which a layer differs from a group. A further container kind
// would need such a struct, its own kernel calls and an extern template line below.
struct YXCL_API YVectorLayerTraits {
    using Reference = _VECTORLAYER;
    using Desc = _VECTORLAYERDESC;
};
struct YXCL_API YVectorGroupTraits {
    using Reference = _VECTORGROUP;
    using Desc = _VECTORGROUPDESC;
};
extern template class YVectorContainer<YVectorLayerTraits>;
extern template class YVectorContainer<YVectorGroupTraits>;

class YXCL_API YVectorLayer : public YVectorContainer<YVectorLayerTraits> {
public:
    explicit YVectorLayer(YVectorBase *pVector = nullptr) : YVectorContainer(pVector) {}
    YVectorLayer(_VECTORLAYERDESC *pDesc, YVectorBase *pVector) : YVectorContainer(pDesc, pVector) {}
    YVectorLayer(_VECTORLAYER *pReference, YVectorBase *pVector);
    static YVectorLayer *Yorl_CreateYVectorLayer();

    virtual int DeleteLayer() { return Remove(); }
    virtual int EmptyLayer() { return Clear(); }
    virtual int GetLayerDesc(_VECTORLAYERDESC *pDesc) { return ReadDesc(pDesc); }
    virtual int SetLayerDesc(_VECTORLAYERDESC *pDesc) { return WriteDesc(pDesc); }
    virtual int AddObject(YVectorObject *pObject) { return Add(pObject); }
    virtual int EnumObjects(unsigned long ulFlags) { return Enumerate(ulFlags); }
};

class YXCL_API YVectorGroup : public YVectorContainer<YVectorGroupTraits> {
public:
    explicit YVectorGroup(YVectorBase *pVector = nullptr) : YVectorContainer(pVector) {}
    YVectorGroup(_VECTORGROUPDESC *pDesc, YVectorBase *pVector) : YVectorContainer(pDesc, pVector) {}
    YVectorGroup(_VECTORGROUP *pReference, YVectorBase *pVector);
    static YVectorGroup *Yorl_CreateYVectorGroup();

    virtual int DeleteGroup() { return Remove(); }
    // Has no counterpart in the shared container, because clones refer to groups and not to
    // layers.
    virtual int DeleteGroupClones(unsigned long ulFlags);
    virtual int EmptyGroup() { return Clear(); }
    virtual int GetGroupDesc(_VECTORGROUPDESC *pDesc) { return ReadDesc(pDesc); }
    virtual int SetGroupDesc(_VECTORGROUPDESC *pDesc) { return WriteDesc(pDesc); }
    virtual int AddObject(YVectorObject *pObject) { return Add(pObject); }
    virtual int EnumObjects(unsigned long ulFlags) { return Enumerate(ulFlags); }
};

// Loads either in one go with LoadFile or piece by piece: StartFeedLoad once, FeedLoad for each
// buffer in file order, then StopFeedLoad. The feed state is kept in the object, so one object can
// run one feed at a time.
class YXCL_API YVectorFile : public YBaseFile {
public:
    YVectorFile();
    explicit YVectorFile(YVectorBase *pVector);
    YVectorFile(YVectorBase *pVector, char *pszFileName);
    static YVectorFile *Yorl_CreateYVectorFile();
    virtual ~YVectorFile();

    virtual int LoadFile(_LOADFILEOPTION *pOption, struct_file_information *pInfo);
    virtual int StartFeedLoad(_LOADFILEOPTION *pOption, struct_file_information *pInfo);
    virtual int FeedLoad(YBuffer *pBuffer);
    virtual int StopFeedLoad();
    virtual int SaveFile(int nFormat, _SAVEFILEOPTION *pOption);

    int IsValid();
    // Binds the drawing and, while it shares its name, takes the name.
    void SetVector(YVectorBase *pVector);
    YVectorBase *GetVector() { return m_pVector; }
    void SetFileName(char *pszName);
    char *GetFileName();
    // *puSize is the buffer's capacity; the result is length + 1 when the
    // name was written, else 0.
    int GetFileName(char *pszBuffer, unsigned int *puSize);

protected:
    // As large as the name buffer of YVectorBase, so that a name of 260 characters taken over in
    // SetVector fits with its closing zero. The two sizes must change together.
    char m_szFileName[261];
    UINT m_bFeedLoadStarted;
    // Has a meaning only between StartFeedLoad and StopFeedLoad; m_bFeedLoadStarted tells whether
    // that is the case.
    HFEEDLOAD m_hFeedLoad;
};

class YXCL_API YVectorMemoryFile : public YBaseFile {
public:
    YVectorMemoryFile();
    explicit YVectorMemoryFile(YVectorBase *pVector);
    static YVectorMemoryFile *Yorl_CreateYVectorMemoryFile();
    virtual ~YVectorMemoryFile();

    virtual int LoadMemory(YBuffer &buffer, _LOADFILEOPTION *pOption, struct_file_information *pInfo);
    virtual int SaveMemory(YBuffer *pBuffer, int nFormat, _SAVEFILEOPTION *pOption);

    int IsValid();
    // The qualifier is essential: without it the method would call itself without end. Unlike
    // YVectorFile, this class has no file name to take over from the drawing.
    void SetVector(YVectorBase *pVector) { YBaseFile::SetVector(pVector); }
    YVectorBase *GetVector() { return m_pVector; }
};

// Each DoModal method hands its own library call to Run, which puts the common steps before and
// after it. A new dialog should go through Run too, so that the switches below and the handling of
// the result apply to it as well.
class YXCL_API YVectorDialog : public YBase {
public:
    YVectorDialog();
    explicit YVectorDialog(YVectorBase *pVector);
    ~YVectorDialog();
    static YVectorDialog *Yorl_CreateYVectorDialog();

    // Only pRotation can bring a value back; pOrigin is const and is read but not changed. The
    // scale dialog follows the same pattern.
    virtual int DoModalVectorRotate(HWND hWnd, _VECTORPOINT *pRotation, const _VECTORPOINT *pOrigin);
    virtual int DoModalVectorScale(HWND hWnd, _VECTORPOINT *pScale, const _VECTORPOINT *pOrigin);
    virtual int DoModalVectorTranslate(HWND hWnd, _VECTORPOINT *pTranslation);
    virtual int DoModalVectorCamera(HWND hWnd, _VECTORCAMERA *pCamera);
    virtual int DoModalVectorRender(HWND hWnd, UINT *pbUseLights, ULONG *pcrAmbient, int *pnPolygonMode);
    virtual int DoModalVectorViewMode(HWND hWnd, int *pnViewMode);
    virtual int DoModalVectorHitTest(HWND hWnd, _VECTORHITTEST *pHitTest);
    virtual int DoModalVectorEditAllLayers(HWND hWnd);
    virtual int DoModalVectorNewLayer(HWND hWnd, YVectorLayer *pLayer, UINT *pbActive);
    virtual int DoModalVectorEditLayer(HWND hWnd, YVectorLayer *pLayer, UINT *pbActive);
    virtual int DoModalVectorEditAllGroups(HWND hWnd);
    virtual int DoModalVectorNewGroup(HWND hWnd, YVectorGroup *pGroup);
    virtual int DoModalVectorEditGroup(HWND hWnd, YVectorGroup *pGroup);
    virtual int DoModalVectorNewObject(HWND hWnd, int nType, YVectorLayer *pLayer, YVectorObject *pObject);
    virtual int DoModalVectorNewObject(HWND hWnd, YVectorLayer *pLayer, YVectorObject *pObject);
    virtual int DoModalVectorEditObject(HWND hWnd, YVectorObject *pObject);

    void SetVector(YVectorBase *pVector);
    YVectorBase *GetVector() { return m_pVector; }
    // Tells only that a drawing was bound. It does not look at whether that drawing has content.
    int IsValid() { return m_pVector ? 1 : 0; }

    UINT EnablePreview(UINT uEnable);
    UINT EnableAutoProcess(UINT uEnable);
    UINT EnableSelectedOnly(UINT uEnable);
    UINT EnableNoDuplicate(UINT uEnable);
    UINT IsPreviewEnabled() const { return m_bPreview; }
    UINT IsAutoProcessEnabled() const { return m_bAutoProcess; }
    UINT IsSelectedOnlyEnabled() const { return m_bSelectedOnly; }
    UINT IsNoDuplicateEnabled() const { return m_bNoDuplicate; }

    // Has no parameter for the buffer's capacity, so the caller must provide enough room. Ask
    // GetStringLen first and allow for the closing zero. Being static, the string and font
    // functions need no dialog object.
    static int GetString(ULONG ulIndex, char *pszBuffer);
    static int GetStringLen(ULONG ulIndex, UINT *puLength);
    static int SetString(ULONG ulIndex, char *pszText);
    static HFONT SetFont(HFONT hFont);

    void HandleAutoProcess(UINT uCode, int nResult);

protected:
    void InitializeClass(YVectorBase *pVector);
    // Steps 3 and 4, then the dialog call, then steps 9 and 10.
    template <class Call> int Run(UINT uCode, Call call);
    uint32_t Flags(bool bPreview, UINT uExtra);

    YVectorBase *m_pVector;
    char m_szFileName[260];
    UINT m_bPreview;
    UINT m_bAutoProcess;
    UINT m_bSelectedOnly;
    UINT m_bNoDuplicate;
};

#endif
