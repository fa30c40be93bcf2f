// The vector control: one drawing embedded in the control, shown in its
// window through a render engine of the vector kernel.
#pragma once

#include "yxcomvector_unbuilt.h"

#include <yx/yxcomctl.h>
#include <yx/yxfile.h>
#include <yx/yxplugin.h>
#include <yx/yxveckernel.h>

#include "status.h"

#include <vector>

// A getter that refuses in design mode.
#define YXV_DESIGN_GET(p)                                                                                        \
    do {                                                                                                         \
        if (!(p)) return E_POINTER;                                                                              \
        const HRESULT hr_ = DesignRefused();                                                                     \
        if (FAILED(hr_)) return hr_;                                                                             \
    } while (0)

// The dialogs' value properties: name, type and the record field they keep.
#define YXV_DLG_DOUBLES(X)                                                                                       \
    X(RotationDlgX, m_dlg.rotation.x) X(RotationDlgY, m_dlg.rotation.y) X(RotationDlgZ, m_dlg.rotation.z)        \
    X(RotationDlgOriginX, m_dlg.rotationOrigin.x) X(RotationDlgOriginY, m_dlg.rotationOrigin.y)                  \
    X(RotationDlgOriginZ, m_dlg.rotationOrigin.z) X(ScaleDlgX, m_dlg.scale.x) X(ScaleDlgY, m_dlg.scale.y)        \
    X(ScaleDlgZ, m_dlg.scale.z) X(ScaleDlgOriginX, m_dlg.scaleOrigin.x) X(ScaleDlgOriginY, m_dlg.scaleOrigin.y)  \
    X(ScaleDlgOriginZ, m_dlg.scaleOrigin.z) X(TranslateDlgX, m_dlg.translation.x)                                \
    X(TranslateDlgY, m_dlg.translation.y) X(TranslateDlgZ, m_dlg.translation.z)                                  \
    X(CameraDlgTheta, m_dlg.camera.Theta) X(CameraDlgPhi, m_dlg.camera.Phi)                                      \
    X(CameraDlgLookAtX, m_dlg.camera.LookAt.x) X(CameraDlgLookAtY, m_dlg.camera.LookAt.y)                        \
    X(CameraDlgLookAtZ, m_dlg.camera.LookAt.z) X(CameraDlgDistance, m_dlg.camera.Distance)
// flags stored as -1 or 0
#define YXV_DLG_BOOLS(X)                                                                                         \
    X(CameraDlgUsePerspective, m_dlg.camera.UsePerspective) X(RenderDlgUseLights, m_dlg.useLights)               \
    X(NewLayerDlgActiveLayer, m_dlg.newLayerActive) X(EditLayerDlgActiveLayer, m_dlg.editLayerActive)
// flags stored as given, read True for any non-zero value
#define YXV_DLG_RAW_BOOLS(X) X(NewLayerDlgVisible, m_dlg.newLayer.bVisible) X(NewLayerDlgLocked, m_dlg.newLayer.bLocked)
// Each entry pairs a property name with the field that keeps it, and X decides what is made of the
// pair. In the class below only the name is used, so X(HitTestDlgFlags, ...) becomes
// get_HitTestDlgFlags(LONG *p) and put_HitTestDlgFlags(LONG v). The fields are named through
// m_dlg, so an expansion that uses them works only inside a member of the control.
#define YXV_DLG_LONGS(X)                                                                                         \
    X(HitTestDlgFlags, m_dlg.hitTest.dwFlags) X(HitTestDlgDistance, m_dlg.hitTest.nDistance)                     \
    X(NewLayerDlgUserTag, m_dlg.newLayer.nUserTag) X(NewGroupDlgUserTag, m_dlg.newGroup.nUserTag)

namespace yxvector {

// What the dialogs start from and hand back between calls.
struct DialogRecords {
    // Scaling starts at 1 on each axis, the factor that leaves a drawing as it is, while rotation
    // and translation start at 0 for the same reason. The fourth number of a point is left 0.
    _VECTORPOINT rotation{}, rotationOrigin{}, scale{1, 1, 1, 0}, scaleOrigin{1, 1, 1, 0}, translation{};
    _VECTORCAMERA camera{};
    // The dialog flags are kept as 32-bit integers with -1 for True, the value of VARIANT_TRUE, so
    // lights start switched on.
    int32_t useLights = -1;
    OLE_COLOR ambient = 0;
    // These match the starting values of m_polygonMode and m_viewMode in the control; whoever
    // changes one default should change the other too.
    SHORT polygonMode = 1, viewMode = 0;
    _VECTORHITTEST hitTest{};
    // The initializer leaves the whole record zero, its size field included, so the size has to be
    // filled in before the record goes to a function that checks it.
    _VECTORLAYERDESC newLayer{};
    int32_t newLayerActive = 0, editLayerActive = 0;
    _VECTORGROUPDESC newGroup{};
};

// The three creation functions share the signature the class table in module.cpp stores. The outer
// unknown is null unless the new object is to become part of an aggregate.
HRESULT CreateVector(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateContainerHelper(IUnknown *outer, const IID &iid, void **ppv);
HRESULT CreateAutomationHelper(IUnknown *outer, const IID &iid, void **ppv);

// The automation property record (the layout the automation library takes).
#pragma pack(push, 1)
struct AutomationRecord {
    // The groups for pen, brush and font each start with a size of their own, in addition to the
    // size of the whole record. The pen, brush and font fields follow the order of the Windows
    // structures LOGPEN, LOGBRUSH and LOGFONTA.
    uint32_t size, mask;
    int32_t penSize;
    uint32_t penStyle;
    int32_t penWidthX, penWidthY;
    uint32_t penColor;
    int32_t brushSize;
    // The hatch has 32 bits here, while LOGBRUSH holds it as a pointer-sized value. On 64-bit
    // Windows the brush therefore has to be copied field by field and not as one block.
    uint32_t brushStyle, brushColor, brushHatch;
    int32_t fontSize;
    int32_t height, width, escapement, orientation, weight;
    uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
    // The name is in narrow characters and, as in LOGFONTA, the 32 bytes include the terminating
    // zero, which leaves 31 for the name itself.
    char faceName[32];
};
#pragma pack(pop)
// The sum is 8 bytes for size and mask, 20 for the pen, 16 for the brush and 64 for the font: its
// size, five 32-bit values, eight single bytes and the 32-byte name. A changed field or lost
// packing stops the build here instead of shifting the fields the library reads.
static_assert(sizeof(AutomationRecord) == 108, "the automation property record");

// The two run-time libraries the control binds at construction, from its
// own folder; a library missing any entry point counts as not loaded.
struct RuntimeLibs {
    // Null means the library is not loaded. Code that wants to call an entry has to look at this
    // pointer first.
    void *automation = nullptr;
    void *container = nullptr;
    // The entries are found by position alone, so the order in which Load fills a table and the
    // indexes its callers use must agree. An entry added in the middle shifts all that follow.
    void *autEntries[36] = {};
    void *containerEntries[25] = {};
    void Load();
    // The entry pointers lead into the library's code, so none of them may be called after this.
    // The structure has no destructor; the libraries stay loaded until Unload is called.
    void Unload();
};

// Most methods follow one pattern: they check their arguments, call the kernel on the embedded
// drawing, and pass the integer status to Report, which produces both the HRESULT and the SHORT
// the client sees. Queries with several results leave them in members that separate getters read
// afterwards. The state belongs to one instance and has no locks, which fits the Apartment
// threading model the class is registered with.
class CYorlVector final : public YxComControl, public IYorlVectorUnbuilt {
public:
    static constexpr bool kAggregatable = true;
    // The outer unknown comes from the class factory and is null when the control is not
    // aggregated.
    explicit CYorlVector(IUnknown *outer);
    YX_COM_IUNKNOWN

    HRESULT Unbuilt(bool property, SHORT *code) override;
    // IOleInPlaceActiveObject: keys go to the site (modifiers 0)
    HRESULT TranslateAccelerator(MSG *msg) override;
    // IPerPropertyBrowsing answers beyond the frame's
    HRESULT GetDisplayString(DISPID id, BSTR *p) override;
    // The cookie is one of the numbers handed out together with the predefined strings, so the
    // numbers OnGetPredefinedStrings assigns and those OnGetPredefinedValue understands must be
    // the same set.
    HRESULT GetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override;
    HRESULT MapPropertyToPage(DISPID id, CLSID *clsid) override;

    // 19.120 core
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override;
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override;
    HRESULT get_AutoRepaint(VARIANT_BOOL *p) override;
    HRESULT put_AutoRepaint(VARIANT_BOOL v) override;
    HRESULT get_StopEnum(VARIANT_BOOL *p) override;
    // Meant to be set from inside an enumeration event: the callbacks look at the flag after
    // firing each event and end the enumeration when it is set. The callbacks do not clear it, so
    // while it stays set a further enumeration ends after its first item.
    HRESULT put_StopEnum(VARIANT_BOOL v) override;
    HRESULT get_Vector(LONG *p) override;
    HRESULT put_Vector(LONG h) override;
    HRESULT get_CopyFlags(LONG *p) override;
    HRESULT put_CopyFlags(LONG v) override;

    // window, painting and look
    HRESULT get_BackColor(OLE_COLOR *p) override;
    HRESULT put_BackColor(OLE_COLOR v) override;
    HRESULT get_BorderStyle(LONG *p) override;
    HRESULT put_BorderStyle(LONG v) override;
    HRESULT get_Appearance(LONG *p) override;
    HRESULT put_Appearance(LONG v) override;
    // A window handle fits into a LONG even on 64-bit Windows, where only its lower 32 bits are
    // significant.
    HRESULT get_Window(LONG *p) override;
    HRESULT get_MouseIcon(IDispatch **p) override;
    HRESULT put_MouseIcon(IDispatch *v) override;
    HRESULT get_MousePointer(LONG *p) override;
    HRESULT put_MousePointer(LONG v) override;
    HRESULT get_BackErase(VARIANT_BOOL *p) override;
    HRESULT put_BackErase(VARIANT_BOOL v) override;
    HRESULT get_VectorEngine(SHORT *p) override;
    HRESULT put_VectorEngine(SHORT v) override;
    HRESULT get_UseDoubleBuffer(VARIANT_BOOL *p) override;
    HRESULT put_UseDoubleBuffer(VARIANT_BOOL v) override;
    HRESULT get_AutoScroll(VARIANT_BOOL *p) override;
    HRESULT put_AutoScroll(VARIANT_BOOL v) override;
    HRESULT ForceRepaint() override;

    // loading, saving and contents
    HRESULT Load(BSTR name, SHORT *pRet) override;
    HRESULT Save(BSTR name, SHORT nFormat, SHORT *pRet) override;
    HRESULT LoadMemory(LONG hMem, LONG lSize, SHORT *pRet) override;
    HRESULT SaveMemory(LONG *phMem, SHORT nFormat, LONG *plSize, SHORT *pRet) override;
    HRESULT LoadArray(VARIANT *pvMem, LONG lSize, SHORT *pRet) override;
    HRESULT SaveArray(SHORT nFormat, VARIANT *pRet) override;
    HRESULT ArraySize(VARIANT *pvMem, LONG *pRet) override;
    // Feeding is a sequence: this call opens the feed, FeedLoad is called for each block of data,
    // and StopFeedLoad finishes the load. The handle lives in m_feed between the calls, so a
    // control has one feed at a time.
    HRESULT StartFeedLoad(SHORT *pRet) override;
    HRESULT FeedLoad(VARIANT *pvMem, LONG lSize, SHORT *pRet) override;
    HRESULT StopFeedLoad(SHORT *pRet) override;
    HRESULT get_PreferredLoadFormat(SHORT *p) override;
    HRESULT put_PreferredLoadFormat(SHORT v) override;
    HRESULT get_VectorDataPath(BSTR *p) override;
    HRESULT put_VectorDataPath(BSTR v) override;
    HRESULT Free() override;
    HRESULT Empty(SHORT *pRet) override;
    HRESULT IsEmpty(VARIANT_BOOL *pRet) override;
    HRESULT get_Locked(VARIANT_BOOL *p) override;
    HRESULT put_Locked(VARIANT_BOOL v) override;
    HRESULT Is3D(VARIANT_BOOL *pRet) override;

    // view, camera and transformation
    HRESULT get_ViewportLeft(DOUBLE *p) override;
    HRESULT put_ViewportLeft(DOUBLE v) override;
    HRESULT get_ViewportTop(DOUBLE *p) override;
    HRESULT put_ViewportTop(DOUBLE v) override;
    HRESULT get_ViewportWidth(DOUBLE *p) override;
    HRESULT put_ViewportWidth(DOUBLE v) override;
    HRESULT get_ViewportHeight(DOUBLE *p) override;
    HRESULT put_ViewportHeight(DOUBLE v) override;
    HRESULT get_PanX(LONG *p) override;
    HRESULT put_PanX(LONG v) override;
    HRESULT get_PanY(LONG *p) override;
    HRESULT put_PanY(LONG v) override;
    HRESULT get_CameraTheta(DOUBLE *p) override;
    HRESULT put_CameraTheta(DOUBLE v) override;
    HRESULT get_CameraPhi(DOUBLE *p) override;
    HRESULT put_CameraPhi(DOUBLE v) override;
    HRESULT get_CameraLookAtX(DOUBLE *p) override;
    HRESULT put_CameraLookAtX(DOUBLE v) override;
    HRESULT get_CameraLookAtY(DOUBLE *p) override;
    HRESULT put_CameraLookAtY(DOUBLE v) override;
    HRESULT get_CameraLookAtZ(DOUBLE *p) override;
    HRESULT put_CameraLookAtZ(DOUBLE v) override;
    HRESULT get_CameraDistance(DOUBLE *p) override;
    HRESULT put_CameraDistance(DOUBLE v) override;
    HRESULT get_CameraUsePerspective(VARIANT_BOOL *p) override;
    HRESULT put_CameraUsePerspective(VARIANT_BOOL v) override;
    HRESULT get_TranslationX(DOUBLE *p) override;
    HRESULT get_TranslationY(DOUBLE *p) override;
    HRESULT get_TranslationZ(DOUBLE *p) override;
    // The three axes are set together and there is no put for a single one, so a client that wants
    // to change only X reads Y and Z first and passes them back. Rotation and scaling work the
    // same way.
    HRESULT SetTranslation(DOUBLE x, DOUBLE y, DOUBLE z, SHORT nFlag, SHORT *pRet) override;
    HRESULT get_RotationX(DOUBLE *p) override;
    HRESULT get_RotationY(DOUBLE *p) override;
    HRESULT get_RotationZ(DOUBLE *p) override;
    // The origin coordinates are separate from the switch that says whether to use them, because
    // 0, 0, 0 is itself a valid origin and could not serve as a mark for "none".
    HRESULT SetRotation(DOUBLE x, DOUBLE y, DOUBLE z, DOUBLE ox, DOUBLE oy, DOUBLE oz, VARIANT_BOOL useOrigin,
                        SHORT nFlag, SHORT *pRet) override;
    HRESULT get_ScalingX(DOUBLE *p) override;
    HRESULT get_ScalingY(DOUBLE *p) override;
    HRESULT get_ScalingZ(DOUBLE *p) override;
    HRESULT SetScaling(DOUBLE x, DOUBLE y, DOUBLE z, DOUBLE ox, DOUBLE oy, DOUBLE oz, VARIANT_BOOL useOrigin,
                       SHORT nFlag, SHORT *pRet) override;
    HRESULT ApplyTransformation(SHORT *pRet) override;
    HRESULT get_OriginX(DOUBLE *p) override;
    HRESULT put_OriginX(DOUBLE v) override;
    HRESULT get_OriginY(DOUBLE *p) override;
    HRESULT put_OriginY(DOUBLE v) override;
    HRESULT get_OriginZ(DOUBLE *p) override;
    HRESULT put_OriginZ(DOUBLE v) override;
    HRESULT Reset(LONG nFlag) override;
    HRESULT ZoomRect(LONG l, LONG t, LONG r, LONG b, SHORT *pRet) override;
    HRESULT get_ViewMode(SHORT *p) override;
    HRESULT put_ViewMode(SHORT v) override;
    HRESULT get_PolygonMode(SHORT *p) override;
    HRESULT put_PolygonMode(SHORT v) override;
    HRESULT get_UseLights(VARIANT_BOOL *p) override;
    HRESULT put_UseLights(VARIANT_BOOL v) override;
    HRESULT get_AmbientColor(OLE_COLOR *p) override;
    HRESULT put_AmbientColor(OLE_COLOR v) override;
    HRESULT get_VertexBindMode(SHORT *p) override;
    HRESULT put_VertexBindMode(SHORT v) override;
    HRESULT get_MarkerPenStyle(LONG *p) override;
    HRESULT put_MarkerPenStyle(LONG v) override;
    HRESULT get_MarkerPenWidth(LONG *p) override;
    HRESULT put_MarkerPenWidth(LONG v) override;
    HRESULT get_MarkerPenColor(OLE_COLOR *p) override;
    HRESULT put_MarkerPenColor(OLE_COLOR v) override;
    HRESULT get_MarkerBrushStyle(LONG *p) override;
    HRESULT put_MarkerBrushStyle(LONG v) override;
    HRESULT get_MarkerBrushColor(OLE_COLOR *p) override;
    HRESULT put_MarkerBrushColor(OLE_COLOR v) override;
    HRESULT get_MarkerBrushHatch(LONG *p) override;
    HRESULT put_MarkerBrushHatch(LONG v) override;
    HRESULT get_ParallelogramMinX(DOUBLE *p) override;
    HRESULT put_ParallelogramMinX(DOUBLE v) override;
    HRESULT get_ParallelogramMinY(DOUBLE *p) override;
    HRESULT put_ParallelogramMinY(DOUBLE v) override;
    HRESULT get_ParallelogramMinZ(DOUBLE *p) override;
    HRESULT put_ParallelogramMinZ(DOUBLE v) override;
    HRESULT get_ParallelogramMaxX(DOUBLE *p) override;
    HRESULT put_ParallelogramMaxX(DOUBLE v) override;
    HRESULT get_ParallelogramMaxY(DOUBLE *p) override;
    HRESULT put_ParallelogramMaxY(DOUBLE v) override;
    HRESULT get_ParallelogramMaxZ(DOUBLE *p) override;
    HRESULT put_ParallelogramMaxZ(DOUBLE v) override;
    HRESULT get_HitTestFlags(LONG *p) override;
    HRESULT put_HitTestFlags(LONG v) override;
    HRESULT get_HitTestDistance(LONG *p) override;
    HRESULT put_HitTestDistance(LONG v) override;
    // The call returns only a status, and the point is then read from PhysicalX and PhysicalY. The
    // opposite direction takes two coordinates and yields three, read from LogicalX, LogicalY and
    // LogicalZ.
    HRESULT LogicalToPhysical(DOUBLE x, DOUBLE y, DOUBLE z, SHORT *pRet) override;
    HRESULT get_PhysicalX(DOUBLE *p) override;
    HRESULT get_PhysicalY(DOUBLE *p) override;
    HRESULT PhysicalToLogical(DOUBLE x, DOUBLE y, SHORT *pRet) override;
    HRESULT get_LogicalX(DOUBLE *p) override;
    HRESULT get_LogicalY(DOUBLE *p) override;
    HRESULT get_LogicalZ(DOUBLE *p) override;

    // layers, groups, objects, enumeration and hit testing
    HRESULT AddLayer(BSTR pszName, VARIANT_BOOL bVisible, VARIANT_BOOL bLocked, LONG nUserTag, LONG nFlags,
                     SHORT *pRet) override;
    HRESULT get_LayerCount(LONG *p) override;
    HRESULT GetLayerByName(BSTR pszName, IYorlVectorLayer **pRet) override;
    HRESULT GetLayerByIndex(LONG nIndex, IYorlVectorLayer **pRet) override;
    HRESULT GetActiveLayer(IYorlVectorLayer **pRet) override;
    HRESULT CopyLayer(LONG nLayerDstIndex, LONG hVectorSrc, LONG nLayerSrcIndex, SHORT nFlags, SHORT *pRet) override;
    HRESULT EnumLayers(SHORT *pRet) override;
    HRESULT AddGroup(BSTR pszName, LONG nUserTag, LONG nFlags, SHORT *pRet) override;
    HRESULT CopyGroup(LONG nGroupDstIndex, LONG hVectorSrc, LONG nGroupSrcIndex, SHORT nFlags, SHORT *pRet) override;
    HRESULT GetGroupByName(BSTR pszName, IYorlVectorGroup **pRet) override;
    HRESULT GetGroupByIndex(LONG nIndex, IYorlVectorGroup **pRet) override;
    HRESULT get_GroupCount(LONG *p) override;
    HRESULT EnumGroups(SHORT *pRet) override;
    HRESULT get_CurrentObject(IYorlVectorObject **p) override;
    HRESULT AddNewObject(tagVectorObjectType ObjectType, IYorlVectorObject **pRet) override;
    // The last index names the layer in this control's drawing that receives the copy, with -1 for
    // the active one; the two values before it are tokens and not indexes.
    HRESULT CopyObject(LONG hObjectSrc, LONG hVectorSrc, LONG nLayerDstIndex, SHORT *pRet) override;
    HRESULT EnumObjects(SHORT nFlag, SHORT *pRet) override;
    HRESULT EnumVertices(SHORT nFlag, SHORT *pRet) override;
    HRESULT DeleteObjects(SHORT nFlag, SHORT *pRet) override;
    HRESULT ExplodeObjects(LONG nFlag, SHORT *pRet) override;
    // There is no status parameter, so a refused or failed selection reaches the client only
    // through the HRESULT.
    HRESULT SelectAllObjects(VARIANT_BOOL bSelected) override;
    HRESULT IsAnObjectSelected(VARIANT_BOOL *pRet) override;
    HRESULT IsAnObjectHidden(VARIANT_BOOL *pRet) override;
    HRESULT HitTest(DOUBLE X, DOUBLE Y, VARIANT_BOOL *pRet) override;
    // Has to be called before the six getters that follow; until then they return whatever the
    // previous call left.
    HRESULT GetObjectsParallelogram(SHORT nFlag, SHORT *pRet) override;
    HRESULT get_ObjectParallelogramLeftTopX(DOUBLE *p) override;
    HRESULT get_ObjectParallelogramLeftTopY(DOUBLE *p) override;
    HRESULT get_ObjectParallelogramLeftTopZ(DOUBLE *p) override;
    HRESULT get_ObjectParallelogramRightBottomX(DOUBLE *p) override;
    HRESULT get_ObjectParallelogramRightBottomY(DOUBLE *p) override;
    HRESULT get_ObjectParallelogramRightBottomZ(DOUBLE *p) override;
    HRESULT GetObjectsRect(SHORT nFlag, SHORT *pRet) override;
    HRESULT get_ObjectRectLeft(DOUBLE *p) override;
    HRESULT get_ObjectRectTop(DOUBLE *p) override;
    HRESULT get_ObjectRectWidth(DOUBLE *p) override;
    HRESULT get_ObjectRectHeight(DOUBLE *p) override;
    HRESULT IsObjectsInsideRect(DOUBLE fLeft, DOUBLE fTop, DOUBLE fWidth, DOUBLE fHeight, SHORT nFlag,
                                VARIANT_BOOL *pRet) override;
    HRESULT IsObjectsInsideParallelogram(DOUBLE x1, DOUBLE y1, DOUBLE z1, DOUBLE x2, DOUBLE y2, DOUBLE z2,
                                         SHORT nFlag, VARIANT_BOOL *pRet) override;
    HRESULT VectorEvent(SHORT nEvent, SHORT nStatus, SHORT *pRet) override;

    // metafiles, clipboard, printing and bitmaps
    HRESULT ConvertToEMFHandle(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, LONG *pRet) override;
    HRESULT ConvertToEMFPicture(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, IDispatch **pRet) override;
    HRESULT ConvertFromEMFHandle(LONG hEMF, SHORT *pRet) override;
    HRESULT ConvertFromEMFPicture(IDispatch *pic, SHORT *pRet) override;
    HRESULT ConvertToWMFHandle(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, LONG *pRet) override;
    HRESULT ConvertToWMFPicture(LONG lLeft, LONG lTop, LONG lRight, LONG lBottom, IDispatch **pRet) override;
    HRESULT ConvertFromWMFHandle(LONG hWMF, SHORT *pRet) override;
    HRESULT ConvertFromWMFPicture(IDispatch *pic, SHORT *pRet) override;
    HRESULT ClipboardReady(VARIANT_BOOL *pRet) override;
    HRESULT Copy(LONG nFlags, SHORT *pRet) override;
    HRESULT Paste(LONG nFlags, SHORT *pRet) override;
    // The device context returned here is to be given back through PrintEnd. The control lists the
    // open ones in m_printing, so several may be open at once.
    HRESULT PrintStart(LONG *pRet) override;
    HRESULT PrintEnd(LONG hDC) override;
    HRESULT Render(LONG hDC, LONG nLeft, LONG nTop, LONG nWidth, LONG nHeight, SHORT *pRet) override;
    HRESULT Realize(LONG Bitmap, VARIANT_BOOL bEraseBkgnd, SHORT *pRet) override;

    // dialogs
#define YXV_DECL(N, T) HRESULT get_##N(T *p) override; HRESULT put_##N(T v) override;
// These adapters drop the field and supply the type, so the lists above can declare a pair of
// accessors for each entry. The field text disappears in the expansion, which is why it may name a
// member declared further down.
#define YXV_DECL_D(N, f) YXV_DECL(N, DOUBLE)
#define YXV_DECL_B(N, f) YXV_DECL(N, VARIANT_BOOL)
#define YXV_DECL_L(N, f) YXV_DECL(N, LONG)
    // Both lists of flags are declared alike here, since they differ only in how a value is stored
    // and read, not in the signature. A property added to a list gets its declarations from these
    // lines and needs no further one.
    YXV_DLG_DOUBLES(YXV_DECL_D)
    YXV_DLG_BOOLS(YXV_DECL_B)
    YXV_DLG_RAW_BOOLS(YXV_DECL_B)
    YXV_DLG_LONGS(YXV_DECL_L)
    YXV_DECL(RenderDlgAmbientColor, OLE_COLOR)
    YXV_DECL(RenderDlgPolygonMode, SHORT)
    YXV_DECL(ViewModeDlgViewMode, SHORT)
    YXV_DECL(NewLayerDlgName, BSTR)
    YXV_DECL(NewGroupDlgName, BSTR)
#undef YXV_DECL_D
#undef YXV_DECL_B
#undef YXV_DECL_L
#undef YXV_DECL
    HRESULT ShowRotateDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowScaleDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowTranslateDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowCameraDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowRenderDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowViewModeDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowHitTestDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowEditAllLayersDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowNewLayerDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowEditLayerDlg(LONG nLayerIndex, SHORT *pRet) override;
    HRESULT ShowNewObjectDlg(tagVectorObjectType ObjectType, LONG nLayerIndex, SHORT *pRet) override;
    HRESULT ShowEditObjectDlg(LONG hObject, SHORT *pRet) override;
    HRESULT ShowEditAllGroupsDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowNewGroupDlg(LONG uFlags, SHORT *pRet) override;
    HRESULT ShowEditGroupDlg(LONG nGroupIndex, SHORT *pRet) override;
    HRESULT GetDlgString(LONG nString, BSTR *pRet) override;
    HRESULT SetDlgString(LONG nString, BSTR pszString, SHORT *pRet) override;
    HRESULT get_DlgFont(IDispatch **p) override;
    HRESULT put_DlgFont(IDispatch *v) override;

    // automation mode
    HRESULT get_VectorUserMode(tagVectorUserModeConstants *p) override;
    HRESULT put_VectorUserMode(tagVectorUserModeConstants v) override;
    HRESULT get_AutoContainer(IYxVectorContainer **p) override;
    HRESULT get_AutomationProps(IYxVectorAutomation **p) override;
    HRESULT get_ToolbarControl(IDispatch **p) override;
    HRESULT put_ToolbarControl(IDispatch *v) override;
    HRESULT get_UndoLevel(LONG *p) override;
    HRESULT put_UndoLevel(LONG v) override;
    HRESULT CanUndo(VARIANT_BOOL *pRet) override;
    HRESULT CanRedo(VARIANT_BOOL *pRet) override;
    HRESULT Undo(LONG nFlags, SHORT *pRet) override;
    HRESULT Redo(LONG nFlags, SHORT *pRet) override;
    HRESULT EnableUndo(VARIANT_BOOL bEnable, SHORT *pRet) override;
    HRESULT AddUndoNode(LONG nFlags, SHORT *pRet) override;
    HRESULT AutoCut(LONG nFlags, SHORT *pRet) override;
    HRESULT AutoCopy(LONG nFlags, SHORT *pRet) override;
    HRESULT AutoPaste(LONG nFlags, SHORT *pRet) override;
    HRESULT AutoDelete(LONG nFlags, SHORT *pRet) override;
    HRESULT AutoRender(LONG nFlags, SHORT *pRet) override;
    HRESULT AutoSelect(tagVectorAutomationSelType sel, LONG nFlags, SHORT *pRet) override;
    HRESULT AutoEditObject(LONG hObject, SHORT *pRet) override;
    // An indexed property: the client names the point, and the three getters differ only in the
    // axis, which AutoPoint takes as a parameter. AutoPointCount tells how many points there are.
    HRESULT get_AutoPointX(LONG nIndex, DOUBLE *p) override;
    HRESULT get_AutoPointY(LONG nIndex, DOUBLE *p) override;
    HRESULT get_AutoPointZ(LONG nIndex, DOUBLE *p) override;
    HRESULT get_AutoPointCount(LONG *p) override;
    HRESULT get_AutoRadius(DOUBLE *p) override;
    HRESULT get_AutoStartAngle(DOUBLE *p) override;
    HRESULT get_AutoSweepAngle(DOUBLE *p) override;
    HRESULT get_AutoString(BSTR *p) override;
    HRESULT get_AutoStringLeft(LONG *p) override;
    HRESULT get_AutoStringTop(LONG *p) override;
    HRESULT get_AutoStringWidth(LONG *p) override;
    HRESULT get_AutoStringHeight(LONG *p) override;
    // the container's callback, with the control as user data
    int OnContainer(int type, void *data);
    // automation available: the library loaded and the handle live
    bool AutomationLive() const;
    // Null while there is no automation handle, so callers need AutomationLive or a null test
    // before using it.
    void *AutHandle() const { return m_aut; }
    AutomationRecord &AutomationProperties() { return m_autProps; }
    // the automation's undo recording around the control's own rebuilding
    void AutomationBracket(bool before);
    void AutomationUndoNode();
    void FocusToContainer();

    // the kernel's event callback of the drawing
    static int EventCB(_VECTORHANDLE *vec, uint32_t level, _VECTOREVENT *ev, void *user);

    // The drawing is a member of the control, so the pointer is good only while the control lives
    // and must not be freed by whoever receives it.
    _VECTORHANDLE *Drawing() { return &m_vec; }
    const RuntimeLibs &Libs() const { return m_libs; }

    // for the wrappers and the exported callbacks: the control behind a
    // wrapper's token, none once the control has gone
    LONG SelfToken() const { return m_selfToken; }
    static CYorlVector *FromToken(LONG token);
    // The wrappers ask here so that a layer, group or object treats errors the way its control is
    // set to.
    VARIANT_BOOL MethodErrors() const { return m_enableErrors; }
    bool Stopping() const { return m_stopEnum != 0; }
    void Repaint();
    // Refresh is private, so this is the way in for the wrappers. The order matters: the stored
    // state is brought up to date first, and the repaint then works from it.
    void RefreshAndRepaint() {
        Refresh();
        Repaint();
    }
    // The four event handlers and OnSelectObject are public because the exported callbacks are
    // free functions. Each returns a kernel status: 1 goes on to the next item, and another value
    // is handed back as the reason for stopping.
    int OnEnumObject(_VECTOROBJECT *obj);
    int OnEnumLayer(_VECTORLAYER *layer);
    int OnEnumGroup(_VECTORGROUP *group);
    int OnEnumVertex(_VECTORPOINT *pt);
    int OnSelectObject(_VECTOROBJECT *obj);

protected:
    // Protected, so the control can be neither deleted from outside nor placed on the stack; its
    // life ends with its last reference.
    ~CYorlVector() override;
    void *QueryItf(const IID &iid) override;
    void DoPropExchange(YxPropExchange &px) override;
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) override;
    bool OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) override;
    void OnActivated() override;
    void OnSizeChanged() override;
    bool OnGetDisplayString(DISPID id, std::u16string *s) override;
    bool OnMapPropertyToPage(DISPID id, CLSID *clsid) override;
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *list) override;
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override;
    std::vector<CLSID> PropertyPages() override;

private:
    // Status 1 is success. The pointer may be null for methods that have no status result, and
    // several pass it that way, so it has to be tested before it is written.
    HRESULT Report(int status, SHORT *pRet);
    // the site's control interface with a reference, or null
    IOleControlSite *ControlSite();
    // The common answer to an argument the control itself turns down, such as an unknown token or
    // an event code out of range, before the kernel is asked.
    HRESULT Reject(SHORT *pRet) { return Report(-13, pRet); }
    // Returns a failing HRESULT in design mode, where the property getters that use it must not
    // give out run-time values. Callers test it after the null check and before writing the
    // result.
    HRESULT DesignRefused();
    static bool SameRect(const RECT &a, const RECT &b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    // The control is marked as modified before the notification goes out, so a container that
    // reacts to the change at once already finds it in need of saving.
    void Changed(DISPID id) {
        SetModified();
        PropertyChanged(id);
    }
    void Refresh();
    // the reference device context of the conversions, released by the caller
    HDC RefDC();
    // Counterpart of RefDC: each context taken there has to come back through here, on the failure
    // paths of a conversion as well.
    void ReleaseRefDC(HDC dc);
    // Takes the drawing as a parameter because copies need a layer from the other drawing as well
    // as from the control's own.
    int LayerOf(_VECTORHANDLE *vec, LONG index, _VECTORLAYER *layer);
    void UpdateScrollBars();
    // The enumerator is declared further down, which is allowed because bodies written inside the
    // class are compiled as if they followed it.
    void InternalReset() { ResetView(VECTOR_RESET_ALL_FLAGS, true); }
    void ResetView(LONG flags, bool internal);
    void Bracket(int phase);
    // one of the control's own events on the drawing, with result 1
    void Announce(int code, int phase);
    // The differing part of a load is passed in as a plain function pointer, and arg carries
    // whatever it needs. A lambda given here therefore cannot capture anything; its data has to go
    // through arg.
    int LoadWith(int (*load)(CYorlVector *, void *), void *arg);
    // A format of -1 means no preference, and the kernel then gets null in place of the record.
    // The record starts zeroed, so with Format 0 its address is returned until -1 is stored.
    struct_file_information *FormatRecord() { return m_loadFormat.Format == -1 ? nullptr : &m_loadFormat; }
    // Callers begin with a null object and zero flags and go on only if the result is 1. The
    // object may still be null then, so callers must not dereference it without a test.
    int ObjectArgs(SHORT nFlag, _VECTOROBJECT **obj, uint32_t *flags);
    HRESULT CameraPut(int field, double v, DISPID id); // field -1: the record as it stands
    HRESULT CameraGet(int field, DOUBLE *p);
    HRESULT OriginPut(int axis, double v, DISPID id);
    // The hit test record has two fields behind two properties; the flag picks the distance when
    // true and the flags when false.
    HRESULT HitTestPut(LONG v, bool distance, DISPID id);
    // field 0-2 the pen's style, width and colour, 3-5 the brush's style,
    // colour and hatch
    HRESULT MarkerPut(int field, LONG v, DISPID id);
    // Uses the same numbering as MarkerPut, so 2 is the pen's colour and 4 the brush's. Getter and
    // setter have to change together.
    HRESULT MarkerGet(int field, LONG *p);
    // Six properties share this pair: max picks the corner and axis the coordinate, so
    // ParallelogramMaxY is the maximum corner with the axis for Y.
    HRESULT ParallelogramPut(bool max, int axis, double v);
    HRESULT ParallelogramGet(bool max, int axis, DOUBLE *p);
    HRESULT ViewportPut(int which, double v);
    HRESULT PanPut(bool x, LONG v, DISPID id);
    // The point is passed in by the caller, so the translation, rotation and scaling getters can
    // share the code that picks the axis.
    HRESULT TransformGet(const _VECTORPOINT &pt, int axis, DOUBLE *p);
    HRESULT SetTransform(int kind, DOUBLE x, DOUBLE y, DOUBLE z, DOUBLE ox, DOUBLE oy, DOUBLE oz, bool useOrigin,
                         SHORT nFlag, SHORT *pRet);
    // the default dialog font; false when it cannot be made
    bool MakeDialogFont();
    void HandFontToDialogs();
    void ReleaseDialogFont();
    // after a dialog: the status reported, a repaint after success
    HRESULT DialogDone(int status, SHORT *pRet);
    void AttachWindow();
    void Detach();
    void ApplyCursor();
    void StopFeed();
    void EndBusy() { m_feedBusy = false; }
    // These two are private yet still reached through the base class, because a virtual call
    // checks access where the function is named. Data arrives in blocks, and the pointer and size
    // describe just the current one.
    void OnDataAvailable(YxComDataPath *, const BYTE *data, size_t size, DWORD flags) override;
    void OnDataPathError(YxComDataPath *, HRESULT) override;

    enum : LONG { VECTOR_RESET_ALL_FLAGS = 127 };

    // Embedded by value and without an initializer here, so the constructor must prepare it before
    // anything else uses it. Its address is handed to the kernel and registered as a token, which
    // is another reason the control must not be moved or copied.
    _VECTORHANDLE m_vec;
    // The callback that was in place before the control's own. It is of use only together with the
    // user data in the next member, so both must be saved and restored as a pair.
    VECTOREVENTCALLBACK m_prevCB = nullptr;
    void *m_prevUser = nullptr;
    bool m_attached = false;
    // Stands for the drawing, whereas m_selfToken stands for the control. The two are looked up
    // under different kinds and cannot replace each other.
    LONG m_vectorToken = 0;
    VARIANT_BOOL m_enableErrors = VARIANT_TRUE, m_backErase = VARIANT_TRUE, m_autoRepaint = VARIANT_TRUE,
                 m_autoScroll = VARIANT_TRUE, m_useLights = VARIANT_TRUE, m_doubleBuffer = VARIANT_TRUE,
                 m_stopEnum = VARIANT_FALSE;
    SHORT m_polygonMode = 1, m_engine = 0, m_viewMode = 0, m_bindMode = 0;
    LONG m_mousePointer = 0, m_copyFlags = 0;
    SHORT m_borderStyle = 1, m_appearance = 1;
    // A raw interface pointer, so nothing releases it automatically: a new value must be
    // referenced and the old one released by hand.
    IDispatch *m_mouseIcon = nullptr;
    HCURSOR m_cursor = nullptr;
    OLE_COLOR m_ambient = 0;
    _VECTORCAMERA m_camera{};
    _VECTORPOINT m_translation{}, m_rotation{}, m_scale{}, m_origin{}, m_paraMin{}, m_paraMax{};
    _VECTORMARKER m_marker{};
    _VECTORHITTEST m_hitTest{};
    // Whole pixels, although the properties report them as DOUBLE.
    POINT m_physical{0, 0};
    _VECTORPOINT m_logical{};
    // Either null or the address of m_object; the code in objects.cpp sets it to nothing else.
    // Overwriting m_object therefore changes the current object too, and nothing here has to be
    // freed.
    _VECTOROBJECT *m_current = nullptr;
    _VECTOROBJECT m_object{};
    RECT m_objectRect{};
    _VECTORPOINT m_objMin{}, m_objMax{};
    // Carries the argument of SelectAllObjects to OnSelectObject, since the enumeration passes on
    // just one user pointer and that is taken by the control. It means nothing outside such a run.
    VARIANT_BOOL m_selecting = VARIANT_FALSE;
    LONG m_selfToken = 0;
    // device contexts PrintStart handed out and not yet ended
    std::vector<HDC> m_printing;
    struct_file_information m_loadFormat{};
    // Null while no feed is open.
    HFEEDLOAD m_feed = nullptr;
    LONG m_readyState = 0;
    bool m_feedBusy = false;
    // Showing or hiding a scroll bar changes the client area and makes Windows send another size
    // message in the middle of the update. The flag lets the code notice that it is already inside
    // one.
    bool m_inScrollUpdate = false;
    YxComDataPath m_path;
    // The automation handle belongs to code in one of these libraries, so it has to be given up
    // before they are unloaded.
    RuntimeLibs m_libs;
    DialogRecords m_dlg;
    IDispatch *m_dlgFont = nullptr; // an IFontDisp
    // automation mode
    void *m_aut = nullptr;
    bool m_autOn = false;
    // The helpers are held as raw interface pointers, so their references have to be released by
    // hand.
    IYxVectorContainer *m_containerHelper = nullptr;
    IYxVectorAutomation *m_automationHelper = nullptr;
    IDispatch *m_toolbarCtl = nullptr;
    LONG m_toolbarToken = 0;
    LONG m_undoLevel = 0;
    HGLOBAL m_points = nullptr;
    // Counts the points held in the memory block above; an index has to be checked against it
    // before the block is read, and block and count must be replaced together.
    LONG m_pointCount = 0;
    double m_radius = 0, m_startAngle = 0, m_sweepAngle = 0;
    // Owned as a BSTR, so it is freed with SysFreeString before a new one is stored. Null is a
    // valid value and stands for the empty string.
    BSTR m_autString = nullptr;
    RECT m_autRect{};
    AutomationRecord m_autProps{};
    // A count and not a flag, because one bracketed operation may run inside another, and only the
    // return to 0 marks the end of the outermost.
    int m_bracketDepth = 0;
    bool m_clientUndo = true; // EnableUndo's last word
    void AutomationOff();
    HRESULT AutCall(int status, SHORT *pRet);
    HRESULT AutoPoint(LONG index, int axis, DOUBLE *p);
    // Separate from the font object in m_dlgFont: while the dialogs library holds this handle it
    // must stay valid, so it may be deleted only after the library has been given another font or
    // none.
    HFONT m_dlgHFont = nullptr;      // the one the dialogs library holds

    // The factory is a free function, and friendship lets it reach the parts of the control that
    // are closed to other code while it sets up a new instance.
    friend HRESULT CreateVector(IUnknown *outer, const IID &iid, void **ppv);
};

} // namespace yxvector
