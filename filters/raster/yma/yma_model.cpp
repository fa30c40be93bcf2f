/*
 * Keeps an adaptive Huffman tree in one array sorted by falling weight, with the root at 0 and
 * siblings side by side, so a node's bit is its distance from its parent's first child. When a
 * node's contents move to another slot, the symbol table or the children's parent links must
 * follow, which is what Repoint does. A newly added symbol weighs 0 until Update counts it.
 */
#include "yma_model.h"

#include <algorithm>

namespace yx::yma {

namespace {
constexpr uint32_t kRescaleAt = 0x9000;
}

HuffModel::HuffModel(int n)
    : m_n(n), m_symToNode(static_cast<size_t>(n) + 2, -1), m_nodes(2 * (static_cast<size_t>(n) + 2) - 1) {
    m_nodes[0] = {2, -1, false, 1};
    m_nodes[1] = {1, 0, true, n};
    m_nodes[2] = {1, 0, true, n + 1};
    m_symToNode[static_cast<size_t>(n)] = 1;
    m_symToNode[static_cast<size_t>(n) + 1] = 2;
}

// Splits the last node, a leaf of least weight, into its old symbol and the new one. Count the new
// symbol with Update before any other: while it weighs 0, its sibling weighs as much as their
// parent and could be swapped with it.
bool HuffModel::Add(int s) {
    if (s < 0 || s >= m_n + 2 || Has(s) || static_cast<size_t>(m_count) + 2 > m_nodes.size()) return false;
    const int m = m_count - 1;
    m_nodes[static_cast<size_t>(m) + 1] = m_nodes[static_cast<size_t>(m)];
    m_nodes[static_cast<size_t>(m) + 1].parent = m;
    m_symToNode[static_cast<size_t>(m_nodes[static_cast<size_t>(m) + 1].child)] = m + 1;
    m_nodes[static_cast<size_t>(m) + 2] = {0, m, true, s};
    m_symToNode[static_cast<size_t>(s)] = m + 2;
    m_nodes[static_cast<size_t>(m)].leaf = false;
    m_nodes[static_cast<size_t>(m)].child = m + 1;
    m_count += 2;
    return true;
}

void HuffModel::Repoint(int i) {
    const Node &n = m_nodes[static_cast<size_t>(i)];
    if (n.leaf) {
        m_symToNode[static_cast<size_t>(n.child)] = i;
    } else {
        m_nodes[static_cast<size_t>(n.child)].parent = i;
        m_nodes[static_cast<size_t>(n.child) + 1].parent = i;
    }
}

// The parent fields stay put because they belong to the slot, not to its contents.
void HuffModel::Swap(int i, int j) {
    Node &a = m_nodes[static_cast<size_t>(i)], &b = m_nodes[static_cast<size_t>(j)];
    std::swap(a.weight, b.weight);
    std::swap(a.leaf, b.leaf);
    std::swap(a.child, b.child);
    Repoint(i);
    Repoint(j);
}

void HuffModel::Update(int s) {
    if (m_nodes[0].weight == kRescaleAt) Rebuild();
    int cur = m_symToNode[static_cast<size_t>(s)];
    while (cur > 0) {
        const uint32_t w = ++m_nodes[static_cast<size_t>(cur)].weight;
        // Moves to the front of the lighter nodes. In a fresh tree (weights 2, 1, 1), counting the
        // escape at node 2 raises it to 2, swaps it with node 1 and leaves the root at 3.
        int j = cur;
        while (j > 1 && m_nodes[static_cast<size_t>(j) - 1].weight < w) --j;
        if (j != cur) {
            Swap(cur, j);
            cur = j;
        }
        cur = m_nodes[static_cast<size_t>(cur)].parent;
    }
    ++m_nodes[0].weight;
}

void HuffModel::Rebuild() {
    const int n = m_count;
    int j = n - 1;
    for (int i = n - 1; i >= 0; --i) {
        if (m_nodes[static_cast<size_t>(i)].leaf) {
            m_nodes[static_cast<size_t>(j)] = m_nodes[static_cast<size_t>(i)];
            // Rounding up keeps a counted leaf at 1 or more.
            m_nodes[static_cast<size_t>(j)].weight = (m_nodes[static_cast<size_t>(j)].weight + 1) / 2;
            --j;
        }
    }
    // Joins pairs from the light end and puts each new parent ahead of equal weights. The joined
    // pair itself stays where it is, so i remains valid as the child index.
    for (int i = n - 2; j >= 0; i -= 2, --j) {
        const uint32_t w = m_nodes[static_cast<size_t>(i)].weight + m_nodes[static_cast<size_t>(i) + 1].weight;
        int k = j + 1;
        while (k < n && w < m_nodes[static_cast<size_t>(k)].weight) ++k;
        --k;
        std::move(m_nodes.begin() + j + 1, m_nodes.begin() + k + 1, m_nodes.begin() + j);
        m_nodes[static_cast<size_t>(k)] = {w, -1, false, i};
    }
    for (int i = n - 1; i >= 0; --i) Repoint(i);
    m_nodes[0].parent = -1;
}

void HuffModel::Path(int s, std::vector<int> &bits) const {
    std::vector<int> up;
    for (int node = m_symToNode[static_cast<size_t>(s)]; node > 0;) {
        const int parent = m_nodes[static_cast<size_t>(node)].parent;
        up.push_back(node - m_nodes[static_cast<size_t>(parent)].child);
        node = parent;
    }
    bits.insert(bits.end(), up.rbegin(), up.rend());
}

} // namespace yx::yma
