// The linked tree under every engine record: elements, dictionary rows.
#include "dicom_classes.h"

#include <cstdlib>

// Keeps caller-sized, zero-filled records in a doubly linked tree and walks it. Records begin with
// a DICOMLINK, so one set of link code serves every record size. Insert allocates and links a
// node, and Delete unlinks and frees that node alone, without visiting its children. m_Live holds
// the address of each node between those two calls, so Exists can test a pointer without reading
// through it. In the walking methods a nonzero bLevel stays among siblings, while zero visits
// parents before their children across the whole tree.
DICOMLINK *YDicomTree::Insert(DICOMLINK *pRef, size_t nSize, int nPosition) {
    if (nSize < sizeof(DICOMLINK) || nPosition < TREE_FIRST_CHILD || nPosition > TREE_BEFORE) return nullptr;
    if (!pRef && (nPosition == TREE_AFTER || nPosition == TREE_BEFORE)) return nullptr;
    auto *n = static_cast<DICOMLINK *>(std::calloc(1, nSize));
    if (!n) return nullptr;
    // The set may throw when memory runs out. The node is not linked yet, so freeing it leaves the
    // tree as it was.
    try {
        m_Live.insert(n);
    } catch (...) {
        std::free(n);
        return nullptr;
    }
    // Up to TREE_LAST_CHILD pRef is the parent, above that it is a sibling. The order of the
    // position constants therefore matters. A null pRef means the top level.
    DICOMLINK *parent = (nPosition <= TREE_LAST_CHILD) ? pRef : (pRef ? pRef->pParent : nullptr);
    DICOMLINK *&first = parent ? parent->pFirstChild : const_cast<DICOMLINK *&>(m_pFirst);
    DICOMLINK *&last = parent ? parent->pLastChild : const_cast<DICOMLINK *&>(m_pLast);
    DICOMLINK *prev = nullptr, *next = nullptr;
    switch (nPosition) {
    case TREE_FIRST_CHILD:
    case TREE_FIRST_SIBLING: next = first; break;
    case TREE_LAST_CHILD:
    case TREE_LAST_SIBLING: prev = last; break;
    case TREE_AFTER: prev = pRef; next = pRef->pNext; break;
    case TREE_BEFORE: next = pRef; prev = pRef->pPrev; break;
    }
    n->pParent = parent;
    n->pPrev = prev;
    n->pNext = next;
    // A missing neighbour means the node is an end of its list; in an empty list it becomes both
    // first and last.
    if (prev) prev->pNext = n; else first = n;
    if (next) next->pPrev = n; else last = n;
    return n;
}

void YDicomTree::Delete(DICOMLINK *p) {
    if (!p) return;
    DICOMLINK *&first = p->pParent ? p->pParent->pFirstChild : m_pFirst;
    DICOMLINK *&last = p->pParent ? p->pParent->pLastChild : m_pLast;
    if (p->pPrev) p->pPrev->pNext = p->pNext; else first = p->pNext;
    if (p->pNext) p->pNext->pPrev = p->pPrev; else last = p->pPrev;
    m_Live.erase(p);
    std::free(p);
}

DICOMLINK *YDicomTree::GetRoot(DICOMLINK *p) const {
    if (!p) return nullptr;
    while (p->pParent) p = p->pParent;
    return p;
}

// Without a node, or with bLevel zero, this is the first top-level node, where a full walk begins.
DICOMLINK *YDicomTree::GetFirst(DICOMLINK *p, int bLevel) const {
    if (!bLevel || !p) return bLevel && p ? nullptr : m_pFirst;
    return p->pParent ? p->pParent->pFirstChild : m_pFirst;
}

// With bLevel zero it follows last children down to the node a full walk reaches last.
DICOMLINK *YDicomTree::GetLast(DICOMLINK *p, int bLevel) const {
    if (bLevel && p) return p->pParent ? p->pParent->pLastChild : m_pLast;
    DICOMLINK *n = m_pLast;
    if (!bLevel)
        while (n && n->pLastChild) n = n->pLastChild;
    return n;
}

// Goes to the first child, else the next sibling, else the next sibling of the nearest ancestor
// that has one. With B under A and C after A, the order is A, B, C.
DICOMLINK *YDicomTree::GetNext(DICOMLINK *p, int bLevel) const {
    if (!p) return nullptr;
    if (bLevel) return p->pNext;
    if (p->pFirstChild) return p->pFirstChild;
    while (p) {
        if (p->pNext) return p->pNext;
        p = p->pParent;
    }
    return nullptr;
}

// Exact reverse of GetNext: the deepest last descendant of the previous sibling, or the parent
// when there is none.
DICOMLINK *YDicomTree::GetPrev(DICOMLINK *p, int bLevel) const {
    if (!p) return nullptr;
    if (bLevel) return p->pPrev;
    if (!p->pPrev) return p->pParent;
    DICOMLINK *n = p->pPrev;
    while (n->pLastChild) n = n->pLastChild;
    return n;
}

uint32_t YDicomTree::GetLevel(DICOMLINK *p) const {
    uint32_t n = 0;
    for (p = p ? p->pParent : nullptr; p; p = p->pParent) ++n;
    return n;
}

uint32_t YDicomTree::GetCount(DICOMLINK *p, int bLevel) const {
    uint32_t n = 0;
    for (DICOMLINK *q = GetFirst(p, bLevel); q; q = GetNext(q, bLevel)) ++n;
    return n;
}

// The index counts from 0, and one past the end gives null.
DICOMLINK *YDicomTree::FindIndex(DICOMLINK *p, int bLevel, uint32_t n) const {
    DICOMLINK *q = GetFirst(p, bLevel);
    while (q && n--) q = GetNext(q, bLevel);
    return q;
}

int YDicomTree::Exists(const DICOMLINK *p) const {
    return p && m_Live.count(p) ? 1 : 0;
}

// Returns the first node whose links disagree with its neighbours, parent or children, or null
// when all agree.
DICOMLINK *YDicomTree::Verify() const {
    for (DICOMLINK *q = m_pFirst; q; q = GetNext(q, 0)) {
        DICOMLINK *first = q->pParent ? q->pParent->pFirstChild : m_pFirst;
        // Steps back only over links that agree in both directions, so a broken one stops short of
        // the list's first node and is reported.
        DICOMLINK *f = q;
        while (f->pPrev && f->pPrev->pNext == f) f = f->pPrev;
        if (f != first || f->pPrev) return q;
        if (q->pParent && !Exists(q->pParent)) return q;
        if (q->pFirstChild) {
            if (q->pFirstChild->pPrev) return q;
            for (DICOMLINK *c = q->pFirstChild; c; c = c->pNext)
                if (c->pParent != q) return q;
        }
        if (q->pPrev && q->pPrev->pNext != q) return q;
        if (q->pNext && q->pNext->pPrev != q) return q;
    }
    return nullptr;
}
