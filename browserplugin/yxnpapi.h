/* The browser plug-in interface records as this module and its host use
 * them, laid out as 64-bit hosts pass them. Only what the plug-in needs. */
#ifndef YX_NPAPI_H
#define YX_NPAPI_H

#include <stdint.h>

extern "C" {

typedef int16_t NPError;
typedef uint8_t NPBool;
typedef char *NPMIMEType;

#define NPERR_NO_ERROR 0
#define NPERR_GENERIC_ERROR 1
#define NPERR_INVALID_INSTANCE_ERROR 2
#define NPERR_INVALID_FUNCTABLE_ERROR 3
#define NPERR_INCOMPATIBLE_VERSION_ERROR 8

#define NP_EMBED 1
#define NP_FULL 2
#define NP_NORMAL 1
#define NP_ASFILE 3

typedef struct _NPP {
    void *pdata; /* the plug-in's */
    void *ndata; /* the browser's */
} NPP_t, *NPP;

typedef struct _NPStream {
    void *pdata;
    void *ndata;
    const char *url;
    uint32_t end;
    uint32_t lastmodified;
    void *notifyData;
    const char *headers;
} NPStream;

typedef struct _NPSavedData {
    int32_t len;
    void *buf;
} NPSavedData;

typedef struct _NPRect {
    uint16_t top, left, bottom, right;
} NPRect;

typedef struct _NPWindow {
    void *window; /* HWND */
    int32_t x, y;
    uint32_t width, height;
    NPRect clipRect;
    void *ws_info;
    int32_t type;
} NPWindow;

typedef struct _NPFullPrint {
    NPBool pluginPrinted;
    NPBool printOne;
    void *platformPrint;
} NPFullPrint;

typedef struct _NPEmbedPrint {
    NPWindow window;
    void *platformPrint; /* HDC */
} NPEmbedPrint;

typedef struct _NPPrint {
    uint16_t mode;
    union {
        NPFullPrint fullPrint;
        NPEmbedPrint embedPrint;
    } print;
} NPPrint;

typedef NPError (*NPP_NewProcPtr)(NPMIMEType, NPP, uint16_t, int16_t, char **, char **, NPSavedData *);
typedef NPError (*NPP_DestroyProcPtr)(NPP, NPSavedData **);
typedef NPError (*NPP_SetWindowProcPtr)(NPP, NPWindow *);
typedef NPError (*NPP_NewStreamProcPtr)(NPP, NPMIMEType, NPStream *, NPBool, uint16_t *);
typedef NPError (*NPP_DestroyStreamProcPtr)(NPP, NPStream *, NPError);
typedef void (*NPP_StreamAsFileProcPtr)(NPP, NPStream *, const char *);
typedef int32_t (*NPP_WriteReadyProcPtr)(NPP, NPStream *);
typedef int32_t (*NPP_WriteProcPtr)(NPP, NPStream *, int32_t, int32_t, void *);
typedef void (*NPP_PrintProcPtr)(NPP, NPPrint *);
typedef int16_t (*NPP_HandleEventProcPtr)(NPP, void *);
typedef void (*NPP_URLNotifyProcPtr)(NPP, const char *, int16_t, void *);

typedef struct _NPPluginFuncs {
    uint16_t size;
    uint16_t version;
    NPP_NewProcPtr newp;
    NPP_DestroyProcPtr destroy;
    NPP_SetWindowProcPtr setwindow;
    NPP_NewStreamProcPtr newstream;
    NPP_DestroyStreamProcPtr destroystream;
    NPP_StreamAsFileProcPtr asfile;
    NPP_WriteReadyProcPtr writeready;
    NPP_WriteProcPtr write;
    NPP_PrintProcPtr print;
    NPP_HandleEventProcPtr event;
    NPP_URLNotifyProcPtr urlnotify;
    void *javaClass;
} NPPluginFuncs;

/* The browser's table: the plug-in reads only its version. */
typedef struct _NPNetscapeFuncs {
    uint16_t size;
    uint16_t version;
    void *entries[32];
} NPNetscapeFuncs;

typedef NPError (*NP_GetEntryPointsFunc)(NPPluginFuncs *);
typedef NPError (*NP_InitializeFunc)(NPNetscapeFuncs *);
typedef NPError (*NP_ShutdownFunc)(void);

/* The version block: "MIMEType", "FileExtents", "FileOpenName", each name
 * then its value as NUL-ended strings, an empty name ends the block. */
#define YX_NP_VERSION_SYMBOL "YxNpVersionBlock"
}

#endif
