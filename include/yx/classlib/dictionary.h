// YDictionary: an ordered list of untyped pointers in moveable global
// memory, the base of the class library's registers of live objects.
#ifndef YX_CLASSLIB_DICTIONARY_H
#define YX_CLASSLIB_DICTIONARY_H

#include <yx/classlib/base.h>

class YXCL_API YDictionary : public YBase {
public:
    // 50 entries at first; the array grows by 50 when it is full.
    YDictionary();
    virtual ~YDictionary();

    // Appends (no duplicate check); with no memory, or when growing fails,
    // the item is dropped.
    void AddItem(void *pItem);
    // Removes the first item equal to the pointer, keeping the order.
    void RemoveItem(void *pItem);
    // 1 when some item equals the pointer (0 for null).
    int IsItem(void *pItem);
    // The item at the index; null outside 0 to count - 1.
    void *GetItem(int nIndex);
    int GetCount();

protected:
    HGLOBAL m_hItems;
    void **m_ppItems;
    int m_nCount;
    int m_nCapacity;
};

#endif
