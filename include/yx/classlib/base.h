// YBase: the root of every class of the class library: the process-wide
// error list with its texts, the callback switches, and the library binding
// as static members.
#ifndef YX_CLASSLIB_BASE_H
#define YX_CLASSLIB_BASE_H

#include <yx/classlib/defs.h>

// Library bits of YBase::LoadLibraries and its siblings.
#define YL_KERNEL 0x1UL
#define YL_DISPLAY 0x2UL
#define YL_FILE 0x4UL
#define YL_IMGPROC 0x8UL
#define YL_EFFECTS 0x10UL
#define YL_DIALOGS 0x20UL
#define YL_ISIS 0x40UL
#define YL_TWAIN 0x80UL
#define YL_SCREENCAPTURE 0x100UL
#define YL_ANNOTATE 0x200UL
#define YL_CAPTURE 0x400UL
#define YL_NET 0x800UL
#define YL_MEDIA 0x1000UL
#define YL_THUMBNAIL 0x2000UL
#define YL_IMAGELIST 0x4000UL
#define YL_VECKERNEL 0x10000UL
#define YL_VECDIALOGS 0x20000UL
#define YL_BARCODE 0x40000UL
#define YL_AUTOMATION 0x100000UL
#define YL_CONTAINER 0x200000UL
#define YL_TOOLBAR 0x1000000UL
// Every bit the last YBase object releases.
#define YL_ALL 0x7BF7FFFUL

struct struct_version_information;

// Kinds of companion object of a bitmap or vector object.
enum tagYWRAPPEROBJECTTYPE : unsigned char {
    YORL_FILE_OBJECT = 0,
    YORL_ISIS_OBJECT = 1,
    YORL_TWAIN_OBJECT = 2,
    YORL_PRINT_OBJECT = 3,
    YORL_PAINT_OBJECT = 4,
    YORL_DIALOG_OBJECT = 5,
    YORL_REGION_OBJECT = 6,
    YORL_MEMORYFILE_OBJECT = 7,
    YORL_PAINTEFFECT_OBJECT = 8,
    YORL_SCREENCAPTURE_OBJECT = 9,
    YORL_VECTORDIALOG_OBJECT = 10,
    YORL_VECTORFILE_OBJECT = 11,
    YORL_VECTORMEMORYFILE_OBJECT = 12,
    YORL_VECTORLAYER_OBJECT = 13,
    YORL_VECTOROBJECT_OBJECT = 14,
    YORL_BARCODE_OBJECT = 15,
};

class YXCL_API YBase {
public:
    // The first object makes the error list; the last one releases one use
    // of every library (YL_ALL) and frees the list. Not virtual: derived
    // classes declare their own virtual destructors.
    YBase();
    ~YBase();

    // Progress of the running operation; 1 continues, anything else stops
    // it with that value as its status.
    virtual int StatusCallBack(int nPercent);

    // The two switches; each setter answers the previous value.
    UINT EnableCallBack(UINT uEnable);
    UINT IsCallBackEnabled();
    UINT EnableStatusCallBack(UINT uEnable);
    UINT IsStatusCallBackEnabled();

    // The error list: a ring of the most recent status codes, successes
    // included; a success is kept only as the newest entry.
    static void RecordError(int nCode);
    static int GetErrorFromList(UINT n);
    static UINT GetErrorsNumber();
    static UINT GetErrorListDepth();
    static UINT SetErrorListDepth(UINT uDepth);
    static void ClearErrorList();
    static UINT EnableAutoErrorDisplay(UINT uEnable);
    static UINT IsAutoErrorDisplayEnabled();

    // Texts of the status codes (256 characters each, writable).
    static char *GetErrorString(int nCode);
    static int SetErrorString(int nCode, const char *pszText, char *pszOld, UINT uOldLength);

    // Message boxes captioned "YORL ERROR" of a text, a code's text or the
    // n-th most recent code's text; they answer the box's result.
    static int DisplayError(HWND hWndOwner, int nCode);
    static int DisplayError(HWND hWndOwner, const char *pszText);
    static int DisplayErrorFromList(HWND hWndOwner, UINT n);
    // The error list dialog ("ALLERROR_DLG"), newest first when the flag is
    // set; "Clear" empties the list and ends the dialog with 1.
    static INT_PTR DisplayErrorList(HWND hWndOwner, UINT uNewestFirst);
    static INT_PTR CALLBACK DisplayAllErrorDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // The kernel's status callback for every operation that reports
    // progress: calls StatusCallBack of the object that the calling
    // thread's first running operation registered (the user data is not
    // used); 1 when the thread has none.
    static int StatusCS(int nPercent, void *pUserData);

    static int VersionInfo(struct_version_information *pVersion);

    // The end of every class's chain of object managers: no companion of
    // any kind, nothing stored in the slot.
    static YBase *Yorl_ObjectManager(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(**ppfnCreate)());

    // Loads and binds the libraries whose bits are set (one use each);
    // answers GetLoadedLibraries afterwards.
    static unsigned long LoadLibraries(unsigned long ulFlags);
    // Releases one use of each library whose bit is set; a library whose
    // count reaches 0 is unbound and freed.
    static void UnloadLibraries(unsigned long ulFlags);
    // The bits of every handle member that is not null.
    static unsigned long GetLoadedLibraries();

    static HINSTANCE m_hYxKrnDll;
    static HINSTANCE m_hYxDisDll;
    static HINSTANCE m_hYxFilDll;
    static HINSTANCE m_hYxImgDll;
    static HINSTANCE m_hYxEfxDll;
    static HINSTANCE m_hYxDlgDll;
    static HINSTANCE m_hYxIsiDll;
    static HINSTANCE m_hYxTwnDll;
    static HINSTANCE m_hYxScrDll;
    static HINSTANCE m_hYxAnnDll;
    static HINSTANCE m_hYxCapDll;
    static HINSTANCE m_hYxNetDll;
    static HINSTANCE m_hYxVidDll;
    static HINSTANCE m_hYxTmbDll;
    static HINSTANCE m_hYxLstDll;
    static HINSTANCE m_hYVKrnDll;
    static HINSTANCE m_hYVDlgDll;
    static HINSTANCE m_hYxBarDll;
    static HINSTANCE m_hYxAutDll;
    static HINSTANCE m_hYxConDll;
    static HINSTANCE m_hYxTlbDll;
    // Handle members with a bit of their own and no loader (0x80000,
    // 0x400000, 0x800000, 0x2000000, 0x4000000).
    static HINSTANCE m_hYDKrnDll;
    static HINSTANCE m_hYxPntDll;
    static HINSTANCE m_hYxEmlDll;
    static HINSTANCE m_hYxPdgDll;
    static HINSTANCE m_hYxWebDll;

    static int m_nInstanceCounter;
    static HGLOBAL m_hErrorList;
    static int *m_pnErrorList;
    static UINT m_uListDepth;
    static UINT m_uErrorsCount;
    static UINT m_uLastErrorIndex;
    static UINT m_bAutoErrorDisplay;
    static char m_ErrorStr[515][256];

protected:
    UINT m_uCallBackEnabled;
    UINT m_uStatusCallBackEnabled;
};

#endif
