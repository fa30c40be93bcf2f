// The file classes: YBaseFile binds a file object to one bitmap object and
// turns the file engine's per-thread callbacks (load information, redirected
// I/O) into virtual methods; YFile offers the engine's file-name operations,
// YMemoryFile its memory-buffer ones. A loaded image always ends up in the
// bound bitmap object; rows being loaded or saved reach virtual callbacks.
#ifndef YX_CLASSLIB_FILE_H
#define YX_CLASSLIB_FILE_H

#include <yx/classlib/bitmap.h>
#include <yx/classlib/buffer.h>
#include <yx/yxfile.h>

class YVectorBase;
class YBitmapList;

// Bits of SetRedirectIOFlags: which of the engine's file calls are served by
// the object.
#define YREDIRECT_OPEN 0x01u
#define YREDIRECT_CLOSE 0x02u
#define YREDIRECT_READ 0x04u
#define YREDIRECT_WRITE 0x08u
#define YREDIRECT_SEEK 0x10u
#define YREDIRECT_ALL 0x1Fu

namespace yx::classlib {
class FileFrame;
struct FileRows;
} // namespace yx::classlib

class YXCL_API YBaseFile : public YBase {
public:
    YBaseFile();

    // A format asks for load information during a read; 1 goes on.
    virtual int LoadInfoCallBack(YFILE hFile, _LOADINFO *pInfo);
    // The engine's file calls while redirection is on, with the kernel's
    // conventions: open answers a handle or a negative value, read the
    // bytes read or -1, write the bytes written, seek the new position.
    virtual YFILE RedirectOpenCallBack(const char *pszName, int nFlags, int nPermission);
    virtual int RedirectCloseCallBack(YFILE hFile);
    virtual int RedirectReadCallBack(YFILE hFile, void *pBuffer, uint32_t uCount);
    virtual int RedirectWriteCallBack(YFILE hFile, const void *pBuffer, uint32_t uCount);
    virtual int32_t RedirectSeekCallBack(YFILE hFile, int32_t nOffset, int nOrigin);
    virtual ~YBaseFile();

    void SetBitmap(YBitmapBase *pBitmap);
    void SetVector(YVectorBase *pVector);
    YBitmapBase *GetBitmap() { return m_pBitmap; }

    // Each setter answers the previous value.
    UINT EnableLoadInfoCallBack(UINT uEnable);
    UINT IsLoadInfoCallBackEnabled();
    UINT EnableRedirectIO(UINT uEnable);
    UINT IsRedirectIOEnabled();
    void SetRedirectIOFlags(UINT uFlags);
    UINT GetRedirectIOFlags();

    int GetDefaultLoadFileOption(_LOADFILEOPTION *pOption);
    int GetDefaultSaveFileOption(_SAVEFILEOPTION *pOption);

    static int LoadInfoCS(YFILE hFile, _LOADINFO *pInfo, void *pUserData);
    static YFILE RedirectOpenCS(const char *pszName, int nFlags, int nPermission, void *pUserData);
    static int RedirectCloseCS(YFILE hFile, void *pUserData);
    static int RedirectReadCS(YFILE hFile, void *pBuffer, uint32_t uCount, void *pUserData);
    static int RedirectWriteCS(YFILE hFile, const void *pBuffer, uint32_t uCount, void *pUserData);
    static int32_t RedirectSeekCS(YFILE hFile, int32_t nOffset, int nOrigin, void *pUserData);

protected:
    YBitmapBase *m_pBitmap;
    YVectorBase *m_pVector;
    UINT m_bLoadInfo;
    UINT m_bRedirect;
    UINT m_uRedirectFlags;
    // The rows handed to the row callbacks, kept from one group to the next.
    YBuffer m_RowBuffer;
    UINT m_bRowBufferBusy;

    friend class yx::classlib::FileFrame;
    friend struct yx::classlib::FileRows;
};

class YXCL_API YFile : public YBaseFile {
public:
    YFile();
    explicit YFile(YBitmapBase *pBitmap);
    YFile(YBitmapBase *pBitmap, char *pszFileName);
    static YFile *Yorl_CreateYFile();

    // Rows of a load: the bound bitmap object shows the image being loaded
    // during the call; changes to the buffer do not reach it.
    virtual int LoadFileTileCallBack(struct_file_information *pInfo, YBitmapBase *pBitmap, YBuffer *pRows,
                                     UINT uFlags, int nRow, int nRows);
    virtual int LoadFileCallBack(struct_file_information *pInfo, YBitmapBase *pBitmap, YBuffer *pRows, UINT uFlags,
                                 int nRow, int nRows);
    virtual int LoadFileOffsetCallBack(struct_file_information *pInfo, YBitmapBase *pBitmap, YBuffer *pRows,
                                       UINT uFlags, int nRow, int nRows);
    virtual int FeedLoadCallBack(struct_file_information *pInfo, YBitmapBase *pBitmap, YBuffer *pRows, UINT uFlags,
                                 int nRow, int nRows);
    // Rows of a save; SaveFileCallBack alone may change what is written.
    virtual int SaveFileOffsetCallBack(YBitmapBase *pBitmap, YBuffer *pRows, int nRow, int nRows);
    virtual int SaveFileCallBack(YBitmapBase *pBitmap, YBuffer *pRows, int nRow, int nRows);
    virtual int SaveFileTileCallBack(YBitmapBase *pBitmap, YBuffer *pRows, int nRow, int nRows);
    // Each file of BrowseDir: its thumbnail (or null), name, information,
    // status and percentage.
    virtual int BrowseDirCallBack(YBitmapBase *pThumbnail, char *pszFile, struct_file_information *pInfo,
                                  int nStatus, int nPercent);

    virtual int DeletePage(int nPage, UINT uFlags, _SAVEFILEOPTION *pOption);
    virtual int ReadLoadResolutions(DIMENSION *pList, int *pnCount, _LOADFILEOPTION *pOption);
    virtual int ReadFileTransforms(_FILETRANSFORMS *pTransforms, _LOADFILEOPTION *pOption);
    virtual int WriteFileTransforms(_FILETRANSFORMS *pTransforms, int nFlags, _SAVEFILEOPTION *pOption);
    virtual int StartFeedLoad(int nBitsPerPixel, int nOrder, UINT uFlags, _LOADFILEOPTION *pOption,
                              struct_file_information *pInfo);
    virtual int FeedLoad(YBuffer *pData);
    virtual int StopFeedLoad();
    virtual int GetInfo(struct_file_information *pInfo, UINT uFlags, _LOADFILEOPTION *pOption);
    virtual int GetCommentSize(UINT uType, UINT *puSize, _LOADFILEOPTION *pOption);
    virtual int GetPCDResolution(pcdinfo *pInfo);
    virtual int LoadBitmap(int nBitsPerPixel, int nOrder, int nPage, struct_file_information *pInfo);
    virtual int LoadBitmap(int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption, struct_file_information *pInfo);
    virtual int LoadBitmapList(YBitmapList *pList, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
                               struct_file_information *pInfo);
    virtual int LoadFile(int nBitsPerPixel, int nOrder, UINT uFlags, int nPage, struct_file_information *pInfo);
    virtual int LoadFile(int nBitsPerPixel, int nOrder, UINT uFlags, _LOADFILEOPTION *pOption,
                         struct_file_information *pInfo);
    virtual int LoadTile(int nCol, int nRow, UINT uWidth, UINT uHeight, int nBitsPerPixel, int nOrder, UINT uFlags,
                         _LOADFILEOPTION *pOption, struct_file_information *pInfo);
    virtual int LoadOffset(YFILE hFile, long lOffset, long lCount, int nBitsPerPixel, int nOrder, UINT uFlags,
                           _LOADFILEOPTION *pOption, struct_file_information *pInfo);
    // The comment's size, or a negative status.
    virtual int ReadComment(UINT uType, YBuffer *pComment, _LOADFILEOPTION *pOption);
    virtual int ReadCommentExt(UINT uFlags, _FILECOMMENTS *pComments, BYTE *pBuffer, UINT *puSize,
                               _LOADFILEOPTION *pOption);
    virtual int ReadStamp(_LOADFILEOPTION *pOption);
    // The tag data's size, or a negative status; a given buffer is grown to
    // the tag's size first.
    virtual int ReadTag(unsigned short uTag, unsigned short *puType, unsigned long *pulCount, YBuffer *pData,
                        _LOADFILEOPTION *pOption);
    // Mode 0 first page, 1 through SaveFile with the engine's flag 4,
    // 2 replaces and 3 inserts at the option record's page.
    virtual int SaveBitmap(int nFormat, int nBitsPerPixel, int nQuality, int nPage, UINT uMode);
    virtual int SaveBitmap(int nFormat, int nBitsPerPixel, int nQuality, UINT uMode, _SAVEFILEOPTION *pOption);
    virtual int SaveBitmapList(YBitmapList *pList, int nFormat, int nBitsPerPixel, int nQuality,
                               _SAVEFILEOPTION *pOption);
    virtual int SaveFile(int nFormat, int nBitsPerPixel, int nQuality, UINT uFlags, _SAVEFILEOPTION *pOption);
    virtual int SaveOffset(YFILE hFile, long lOffset, long *plWritten, int nFormat, int nBitsPerPixel,
                           int nQuality, int nFlags, _SAVEFILEOPTION *pOption);
    virtual int SaveTile(int nCol, int nRow, _SAVEFILEOPTION *pOption);
    virtual int WriteComment(UINT uFlags, _FILECOMMENTS *pComments, _SAVEFILEOPTION *pOption);
    virtual int WriteStamp(_SAVEFILEOPTION *pOption);
    // The sixteen values go to the thumbnail library's walk unchanged; 0
    // without that library.
    virtual int BrowseDir(char *pszDirectory, char *pszFilter, int nWidth, int nHeight, int nBitsPerPixel,
                          unsigned long ulColorResFlags, UINT bMaintainAspect, UINT bForceSize,
                          unsigned long ulBackground, UINT bLoadStamp, UINT bResample, UINT bStopOnError,
                          UINT bIncludeSubDirectories, UINT bExpandMultipage, long lMaxSizeDisk, long lMaxSizeMem);

    // Destroys the feed bitmap; a running feed load is the owner's to stop.
    virtual ~YFile();

    // Clears the name, then takes the bitmap object's own when it keeps one.
    void SetBitmap(YBitmapBase *pBitmap);
    // At most 260 characters; null or empty gives -1002.
    int SetFileName(const char *pszName);
    char *GetFileName();
    // Copies min(*puSize, length + 1) bytes ending in the terminator; a null
    // buffer answers the size needed in *puSize.
    UINT GetFileName(char *pszBuffer, UINT *puSize);
    // A live bitmap object and a file name.
    int IsValid();

    static int FileConvert(char *pszDestination, char *pszSource, int nFormat, int nWidth, int nHeight,
                           int nBitsPerPixel, int nQuality, _LOADFILEOPTION *pLoadOption,
                           _SAVEFILEOPTION *pSaveOption, struct_file_information *pInfo);
    static int GetProperQualityFactor(int nFormat);

    static int LoadFileCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows, uint32_t uFlags,
                          int nRow, int nRows, void *pUserData);
    static int LoadFileTileCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows,
                              uint32_t uFlags, int nRow, int nRows, void *pUserData);
    static int LoadFileOffsetCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows,
                                uint32_t uFlags, int nRow, int nRows, void *pUserData);
    static int FeedLoadCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows, uint32_t uFlags,
                          int nRow, int nRows, void *pUserData);
    static int SaveFileCS(struct_YORL_Bitmap *pBitmap, void *pBuffer, uint32_t uRow, uint32_t uRows,
                          void *pUserData);
    static int SaveFileTileCS(struct_YORL_Bitmap *pBitmap, void *pBuffer, uint32_t uRow, uint32_t uRows,
                              void *pUserData);
    static int SaveFileOffsetCS(struct_YORL_Bitmap *pBitmap, void *pBuffer, uint32_t uRow, uint32_t uRows,
                                void *pUserData);
    static int BrowseDirCS(struct_YORL_Bitmap *pThumbnail, char *pszFile, struct_file_information *pInfo,
                           int nStatus, int nPercent, void *pUserData);

protected:
    char m_szFileName[261];
    UINT m_bFeedActive;
    YBitmapBase m_FeedBitmap;
    HFEEDLOAD m_hFeed;

private:
    bool HasName() const { return m_szFileName[0] != 0; }
    // The frame around a load into a temporary record, handed to the bound
    // bitmap object on 1.
    template <class Call> int LoadInto(bool bInfo, Call call);
};

class YXCL_API YMemoryFile : public YBaseFile {
public:
    YMemoryFile();
    explicit YMemoryFile(YBitmapBase *pBitmap);
    static YMemoryFile *Yorl_CreateYMemoryFile();
    // Destroys the output buffer; a running compression run is left as is.
    virtual ~YMemoryFile();

    // Every group of rows of LoadMemory, whatever the callback switch says.
    virtual int LoadMemoryCallBack(struct_file_information *pInfo, YBitmapBase *pBitmap, YBuffer *pRows,
                                   UINT uFlags, int nRow, int nRows);
    // A copy of each piece of compressed output.
    virtual int CompressBufferCallBack(YBitmapBase *pBitmap, YBuffer *pCompressed);
    virtual int GetInfo(YBuffer &data, struct_file_information *pInfo, UINT uFlags, _LOADFILEOPTION *pOption);
    virtual int LoadBitmap(YBuffer &data, int nBitsPerPixel, int nOrder, _LOADFILEOPTION *pOption,
                           struct_file_information *pInfo);
    virtual int LoadMemory(YBuffer &data, int nBitsPerPixel, int nOrder, UINT uFlags, _LOADFILEOPTION *pOption,
                           struct_file_information *pInfo);
    // The comment's (tag data's) size or a negative status; a given buffer
    // is grown to that size and filled.
    virtual int ReadComment(YBuffer &data, YBuffer *pComment, UINT uType, _LOADFILEOPTION *pOption);
    virtual int ReadTag(YBuffer &data, YBuffer *pTagData, unsigned short uTag, unsigned short *puType,
                        unsigned long *pulCount, _LOADFILEOPTION *pOption);
    // The file's bytes replace the target's contents.
    virtual int SaveBitmap(YBuffer *pTarget, int nFormat, int nBitsPerPixel, int nQuality, _SAVEFILEOPTION *pOption);
    virtual int StartCompressBuffer(unsigned long ulInputBytes, UINT uOutputBytes, int nOutputType, int nQuality,
                                    _SAVEFILEOPTION *pOption);
    virtual int CompressBuffer(YBuffer *pRows);
    virtual int EndCompressBuffer();

    int IsValid();

    static int LoadMemoryCS(struct_file_information *pInfo, struct_YORL_Bitmap *pBitmap, void *pRows,
                            uint32_t uFlags, int nRow, int nRows, void *pUserData);
    static int CompressBufferCS(struct_YORL_Bitmap *pBitmap, void *pBuffer, uint32_t uBytes, void *pUserData);

protected:
    YBuffer m_Output;
    UINT m_bCompressing;

private:
    // The size pass and the data pass of ReadComment and ReadTag.
    template <class Call> int TwoPass(YBuffer *pTarget, Call call);
};

#endif
