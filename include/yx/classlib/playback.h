// YPlayBack: one animation playback of the display library, composing the
// frames of a bitmap list onto a target bitmap it owns, one step per call.
#ifndef YX_CLASSLIB_PLAYBACK_H
#define YX_CLASSLIB_PLAYBACK_H

#include <yx/classlib/bitmaplist.h>
#include <yx/yxdisplay.h>

class YXCL_API YPlayBack : public YBase {
public:
    YPlayBack();
    static YPlayBack *Yorl_CreateYPlayBack();

    // The bitmap the frames are composed onto.
    virtual YBitmapBase *GetBitmap();
    virtual ~YPlayBack();
    // The target takes the bitmap's image (when given) and the playback the
    // list's frames (when given).
    virtual int Create(YBitmapBase *pBitmap, YBitmapList *pFrames);
    // The frames go back to the list object when given, else are freed.
    virtual int Destroy(YBitmapList *pFrames);
    // The playback takes the bitmap's image as a further frame.
    virtual int Append(YBitmapBase *pBitmap);
    virtual int ClearUpdateRect();
    virtual int GetIndex();
    virtual int GetState();
    virtual int GetUpdateRect(RECT *pRect, UINT bClear);
    // One step; the new state (-1017 without a playback).
    virtual int Process();
    virtual int SetIndex(int nIndex);
    virtual int GetDelay();
    virtual int ValidateLines(int nFirstRow, int nRowCount);
    virtual int CancelWait();

    int IsCreated();
    HPLAYBACK GetHandle();
    int SetHandle(void *hPlayback, UINT bDestroyCurrent);

protected:
    YBitmapBase *m_pBitmap;
    HPLAYBACK m_hPlayback;

private:
    friend struct yx::classlib::OwnMembers;
};

#endif
