/* The raster COM server's public records: the block by which bitmaps cross
 * COM objects and controls as the integer value of their Bitmap property.
 * Separately built deliverables share it, so its field offsets are fixed. */
#ifndef YX_COMRASTER_H
#define YX_COMRASTER_H

#include <yx/yxkernel.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The four bytes "yorl" read as a little-endian 32-bit value. */
#define BITMAPHANDOVER_MAGIC 0x6C726F79u
/* The size field holds this number whatever the pointer width. */
#define BITMAPHANDOVER_SIZE 24u

/* Notify codes of the owner's callback. */
#define BITMAPHANDOVER_TAKEN 1 /* the bitmap was moved out of the owner */
#define RASTEREVENT_CHANGED 3  /* changed in place; the change flags in uFlags */
#define RASTEREVENT_RGNCHANGED 4

struct tagBITMAPHANDOVER;
/* Answers 1 when handled, -16 for an unknown code, 0 without an owner. */
typedef int (*BITMAPHANDOVERCALLBACK)(int nNotify, struct tagBITMAPHANDOVER *pBlock, void *pOwner);

typedef struct tagBITMAPHANDOVER {
    uint32_t uMagic; /* BITMAPHANDOVER_MAGIC */
    uint32_t uSize;  /* BITMAPHANDOVER_SIZE */
    struct_YORL_Bitmap *pBitmap; /* the owner's own bitmap handle */
    BITMAPHANDOVERCALLBACK pfnCallback; /* or null */
    void *pOwner;
    uint32_t uFlags; /* the change flags given when the block was built */
} BITMAPHANDOVER;

#ifdef __cplusplus
static_assert(offsetof(BITMAPHANDOVER, uMagic) == 0, "uMagic");
static_assert(offsetof(BITMAPHANDOVER, uSize) == 4, "uSize");
static_assert(offsetof(BITMAPHANDOVER, pBitmap) == 8, "pBitmap");
static_assert(offsetof(BITMAPHANDOVER, pfnCallback) == 8 + sizeof(void *), "pfnCallback");
static_assert(offsetof(BITMAPHANDOVER, pOwner) == 8 + 2 * sizeof(void *), "pOwner");
static_assert(offsetof(BITMAPHANDOVER, uFlags) == 8 + 3 * sizeof(void *), "uFlags");
}
#else
_Static_assert(offsetof(BITMAPHANDOVER, pBitmap) == 8, "pBitmap");
_Static_assert(offsetof(BITMAPHANDOVER, uFlags) == 8 + 3 * sizeof(void *), "uFlags");
#endif

#endif
