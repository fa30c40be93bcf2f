/* Yorvex vector kernel (libyxveckernel.so): the drawing record and its
 * events. The file format engine loads this library by name around every
 * vector file load and binds Y_VecEvent. */
#ifndef YX_VECKERNEL_H
#define YX_VECKERNEL_H

#include <yx/yxkernel.h>

#define VECTOR_SIGNATURE 0x17623408u
#define VECTORHANDLE_SIZE 737
#define VECTOREVENT_SIZE 56

#define VECTOREVENT_STATUS_BEFORE 0
#define VECTOREVENT_STATUS_AFTER 1

#define VECTOREVENT_LOADFILE 10050

#define VECTOR_FLAGS_ADD_UNDO_NODE 256

struct _VECTORHANDLE;
struct _VECTOREVENT;

/* The drawing's event callback: (drawing, nesting counter, event, user data);
 * 1 lets the operation go on. */
typedef int (*VECTOREVENTCALLBACK)(struct _VECTORHANDLE *pVector, uint32_t uNesting, struct _VECTOREVENT *pEvent,
                                   void *pUserData);

/* 737 bytes, size first. The fields the events use lead; the rest belongs
 * to the drawing's content. */
#pragma pack(push, 1)
typedef struct _VECTORHANDLE {
    uint32_t uStructSize; /* 737 */
    uint32_t uSignature;  /* VECTOR_SIGNATURE once initialised */
    VECTOREVENTCALLBACK pfnEventCallback;
    void *pEventUserData;
    uint32_t uEventNesting;
    int32_t bChanged;
    void *pDeferredUpdates; /* pending object updates, applied when the outermost event ends */
    uint32_t uDeferredCount;
    uint8_t Reserved[737 - 44];
} _VECTORHANDLE;

typedef struct _VECTOREVENT {
    uint32_t uStructSize; /* 56 */
    uint32_t uEvent;
    int32_t nStatus; /* phase: VECTOREVENT_STATUS_BEFORE or _AFTER */
    int32_t nResult; /* the operation's status in the closing phase */
    void *pObject;
    void *pLayer;
    void *pGroup;
    void *pOther;
    uint32_t uFlags;
    uint8_t Reserved[56 - 52];
} _VECTOREVENT;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(_VECTORHANDLE) == 737, "the drawing record is 737 bytes");
static_assert(sizeof(_VECTOREVENT) == 56, "the event record is 56 bytes");
#endif

/* Makes an empty drawing in the caller's memory; 1, -13 for null. */
YX_API int Y_VecInit(_VECTORHANDLE *pVector);
/* Raises an event on the drawing (before or after an operation); the result
 * of the drawing's callback, 1 without one, -13 for another phase. */
YX_API int Y_VecEvent(_VECTORHANDLE *pVector, _VECTOREVENT *pEvent);

#endif
