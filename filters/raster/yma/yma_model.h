// Adaptive Huffman model of the YMA stream: a sibling-ordered tree whose
// alphabet grows through an escape symbol, rescaled when the root reaches
// 0x9000.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yx::yma {

class HuffModel {
public:
    explicit HuffModel(int n);
    int Alphabet() const { return m_n; }
    int End() const { return m_n; }
    int Escape() const { return m_n + 1; }
    bool Has(int s) const { return s >= 0 && s < m_n + 2 && m_symToNode[static_cast<size_t>(s)] >= 0; }

    // Walks from the root with bits from next() (0, 1, or negative at the end
    // of the input); the leaf's symbol, or next()'s negative result.
    template <class NextBit> int Walk(NextBit &&next) const {
        int node = 0;
        while (!m_nodes[static_cast<size_t>(node)].leaf) {
            const int b = next();
            if (b < 0) return b;
            node = m_nodes[static_cast<size_t>(node)].child + b;
        }
        return m_nodes[static_cast<size_t>(node)].child;
    }
    // Adds a symbol not yet in the tree (false when it is there or out of range).
    bool Add(int s);
    // Counts one more occurrence of s, keeping the sibling order.
    void Update(int s);
    // Bits from the root to the leaf of s (for writers and tests).
    void Path(int s, std::vector<int> &bits) const;

private:
    struct Node {
        uint32_t weight;
        int32_t parent;
        bool leaf;
        int32_t child; // first child, or the symbol of a leaf
    };
    void Rebuild();
    void Swap(int i, int j);
    void Repoint(int i);

    int m_n;
    std::vector<int32_t> m_symToNode;
    std::vector<Node> m_nodes;
    int m_count = 3;
};

} // namespace yx::yma
