// YDictionary: the item array in moveable global memory, searched linearly.
#include <yx/yxclasslib.h>

#include <cstring>

namespace {
// Keeps an ordered list of raw pointers in one global block that stays locked except while it
// grows. The methods share the pointer to that locked block; it is null after a failed allocation,
// and they then add and find nothing. The items themselves are stored as given and never freed
// here.
constexpr int kStep = 50;
}

YDictionary::YDictionary() : m_hItems(nullptr), m_ppItems(nullptr), m_nCount(0), m_nCapacity(0) {
    m_hItems = GlobalAlloc(GMEM_MOVEABLE, kStep * sizeof(void *));
    if (!m_hItems) return;
    m_ppItems = static_cast<void **>(GlobalLock(m_hItems));
    if (!m_ppItems) {
        GlobalFree(m_hItems);
        m_hItems = nullptr;
        return;
    }
    m_nCapacity = kStep;
}

YDictionary::~YDictionary() {
    if (!m_hItems) return;
    GlobalUnlock(m_hItems);
    GlobalFree(m_hItems);
}

void YDictionary::AddItem(void *pItem) {
    if (!m_ppItems) return;
    if (m_nCount == m_nCapacity) {
        // Growing may move the block, so it is unlocked first and the item pointer is fetched
        // again afterwards.
        GlobalUnlock(m_hItems);
        HGLOBAL grown = GlobalReAlloc(m_hItems, size_t(m_nCapacity + kStep) * sizeof(void *), GMEM_MOVEABLE);
        if (grown) m_hItems = grown;
        m_ppItems = static_cast<void **>(GlobalLock(m_hItems));
        if (!grown || !m_ppItems) return;
        m_nCapacity += kStep;
    }
    m_ppItems[m_nCount++] = pItem;
}

void YDictionary::RemoveItem(void *pItem) {
    for (int i = 0; m_ppItems && i < m_nCount; ++i)
        if (m_ppItems[i] == pItem) {
            // Closes the gap and keeps the order: removing index 1 of 4 moves two pointers down.
            memmove(m_ppItems + i, m_ppItems + i + 1, size_t(m_nCount - i - 1) * sizeof(void *));
            --m_nCount;
            return;
        }
}

int YDictionary::IsItem(void *pItem) {
    if (!pItem || !m_ppItems) return 0;
    for (int i = 0; i < m_nCount; ++i)
        if (m_ppItems[i] == pItem) return 1;
    return 0;
}

void *YDictionary::GetItem(int nIndex) {
    if (!m_ppItems || nIndex < 0 || nIndex >= m_nCount) return nullptr;
    return m_ppItems[nIndex];
}

int YDictionary::GetCount() { return m_nCount; }
