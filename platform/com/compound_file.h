// The compound-file format: a tree of storages and streams read from and
// written to whole files (512-byte sectors, mini stream for small streams).
#pragma once

#include <yx/yxplatform.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace yx::plat::cfb {

struct Node {
    std::u16string name;
    int type = STGTY_STREAM; // STGTY_STORAGE, STGTY_STREAM or STGTY_ROOT
    CLSID clsid{};
    std::vector<std::unique_ptr<Node>> children; // storages
    std::vector<uint8_t> data;                   // streams
    Node *Find(const std::u16string &n) const;
};

// Reads a compound file held in memory: S_OK, STG_E_INVALIDHEADER for
// anything else, STG_E_DOCFILECORRUPT for broken chains or directories.
HRESULT Parse(const std::vector<uint8_t> &file, Node &root);
HRESULT Parse(const uint8_t *data, size_t size, Node &root);
// Lays out the tree as a compound file.
std::vector<uint8_t> Serialize(const Node &root);

// Names compare by length, then case-insensitively, as the format orders siblings.
int CompareNames(const std::u16string &a, const std::u16string &b);

} // namespace yx::plat::cfb
