// YBitmapList: one kernel bitmap list (the frames of an animation, the
// pages of a document) with its global animation information, a current
// index for walking it, and a bitmap object through which items are seen.
#ifndef YX_CLASSLIB_BITMAPLIST_H
#define YX_CLASSLIB_BITMAPLIST_H

#include <yx/classlib/bitmap.h>

namespace yx::classlib {
struct OwnMembers;
}

// The information SetHandle takes with a list handle.
struct tagBLISTINFO {
    int32_t nGlobalWidth;
    int32_t nGlobalHeight;
    int32_t nViewPerspective;
    uint32_t uCurrentIndex;
    uint32_t bHasGlobalBackground;
    uint32_t crBackground;
    uint32_t bHasGlobalLoop;
    int32_t nGlobalLoop;
    uint32_t bHasGlobalPalette;
    RGBQUAD Palette[256];
};
static_assert(sizeof(tagBLISTINFO) == 1060, "tagBLISTINFO is 1060 bytes");

class YXCL_API YBitmapList : public YBase {
public:
    YBitmapList();
    // Moves the other object's list into this one.
    explicit YBitmapList(YBitmapList *pOther);
    static YBitmapList *Yorl_CreateYBitmapList();

    // The bitmap object through which items are seen (operator[]).
    virtual YBitmapBase *GetBitmap();
    virtual ~YBitmapList();
    virtual int Create();
    // Bitmap objects that show items let go of them first.
    virtual int Destroy();
    virtual int IsCreated();
    virtual int ColorResItems(int nBitsPerPixel, unsigned long ulFlags, RGBQUAD *pPalette, HPALETTE hPalette,
                              UINT uColors);
    virtual int CopyItems(YBitmapList &source, UINT uFirst, UINT uCount);
    virtual int DeleteItems(UINT uFirst, UINT uCount);
    virtual UINT GetItemsCount();
    // The bitmap's image moves into the list; the object is left empty.
    virtual int InsertItem(YBitmapBase *pBitmap, UINT uIndex);
    // The item's image moves out of the list into the target.
    virtual int RemoveItem(UINT uIndex, YBitmapBase *pTarget);
    // The target shows the item (the image stays the list's).
    virtual int GetItem(UINT uIndex, YBitmapBase *pTarget, UINT bMakeCurrent);
    // The bitmap's image becomes the item; the object is left empty.
    virtual int SetItem(UINT uIndex, YBitmapBase *pBitmap, UINT bMakeCurrent, UINT *puUsedIndex);
    virtual int Save(char *pszFile, int nFormat, int nBitsPerPixel, int nQuality, _SAVEFILEOPTION *pOption);
    virtual int Load(char *pszFile, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
                     struct_file_information *pInfo);

    HBITMAPLIST GetHandle();
    HBITMAPLIST *GetpHandle();
    // Each gives the target a copy of that item; the list is unchanged.
    int GetFirstItem(YBitmapBase *pTarget);
    int GetLastItem(YBitmapBase *pTarget);
    int GetPreviousItem(YBitmapBase *pTarget);
    int GetNextItem(YBitmapBase *pTarget);
    UINT GetCurrentIndex();
    int SetCurrentIndex(UINT uIndex);
    // The companion showing the item (clamped to the last), unlocked: a
    // change to it is written back once.
    YBitmapBase &operator[](UINT uIndex);
    YBitmapList &operator=(YBitmapList &source);
    int SetHandle(void *hList, tagBLISTINFO *pInfo, UINT bFreeCurrent);
    int SetBitmapList(YBitmapList *pOther);

    int GetGlobalWidth();
    int GetGlobalHeight();
    int GetViewPerspective();
    RGBQUAD *GetPalette();
    UINT HasGlobalBackground();
    unsigned long GetBackgroundColor();
    UINT HasGlobalPalette();
    UINT HasGlobalLoop();
    int GetGlobalLoop();

protected:
    YBitmapBase *m_pBitmap;
    UINT m_uCurrentIndex;
    HBITMAPLIST m_hList;
    int32_t m_nGlobalWidth;
    int32_t m_nGlobalHeight;
    int32_t m_nViewPerspective;
    uint32_t m_crBackground;
    UINT m_bHasGlobalBackground;
    UINT m_bHasGlobalPalette;
    UINT m_bHasGlobalLoop;
    int32_t m_nGlobalLoop;
    RGBQUAD m_Palette[256];

    void InitializeClass();

private:
    int Walk(YBitmapBase *pTarget, UINT uIndex);
    // The first item of 8 bits or fewer gives the global palette.
    void PaletteFromItems();
    // The global information as SetHandle takes it, and taking it.
    tagBLISTINFO Info();
    void TakeInfo(const tagBLISTINFO &info);
    friend struct yx::classlib::OwnMembers;
    friend class YPlayBack;
};

#endif
