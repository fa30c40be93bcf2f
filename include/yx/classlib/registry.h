// The process-wide registers of the class library and its object manager:
// _BitmapDictionary holds every live bitmap object, and Yorl_GetObject makes
// an owner's companion objects on first use and binds them to the owner.
#ifndef YX_CLASSLIB_REGISTRY_H
#define YX_CLASSLIB_REGISTRY_H

#include <yx/classlib/dictionary.h>

class YBitmapBase;
class YBitmapList;

// Which bitmap object of its own an owner hands out (Yorl_GetBitmapObject).
enum tagYWRAPPERBITMAPMEMBER : unsigned char {
    YORL_PLAYBACK_BITMAP = 0,   // the playback's target bitmap
    YORL_BITMAPLIST_BITMAP = 1, // the bitmap list's companion bitmap
};

// Its items are YBitmapBase objects.
class YXCL_API YBitmapDictionary : public YDictionary {
public:
    YBitmapDictionary();
    virtual ~YBitmapDictionary();

    // Unties every bitmap object that is an item of the list and empties its
    // record without freeing (the list still owns the images).
    void DisconnectBitmapList(YBitmapList *pList);
    // Removes an object that ends; every earlier answer about what is live
    // is then asked again.
    void RemoveItem(void *pItem);
};

// Every YBitmapBase object that exists: membership tells a live bitmap
// object from a stale or foreign pointer.
extern YXCL_API YBitmapDictionary _BitmapDictionary;

// The owner's companion of a kind, made by the factory when the owner has
// none yet, and bound to the owner on every call; null for an unknown kind.
YXCL_API YBase *Yorl_GetObject(tagYWRAPPEROBJECTTYPE nType, YBase *pOwner, YBase *(*pfnCreate)());
// The owner's bitmap object of its own (member 0 or 1), made by the factory
// when there is none yet; null for any other member.
YXCL_API YBitmapBase *Yorl_GetBitmapObject(tagYWRAPPERBITMAPMEMBER nMember, YBase *pOwner,
                                           YBitmapBase *(*pfnCreate)());

#endif
