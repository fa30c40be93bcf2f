// The plug-in's layer over structured storage: a tree of the file's storages
// and streams for one entry call, page numbering, opening a page, the
// compression probe, save targets, renames and page deletion.
#pragma once

#include <yx/yxplatform.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace yx::fpxplugin {

// Error numbers in the library's numbering.
constexpr int kFailure = 19, kNotCreated = 31;

extern const CLSID kImageClass, kStoreClass, kResolutionClass;

constexpr DWORD kReadMode = STGM_SHARE_EXCLUSIVE | STGM_READ;
constexpr DWORD kWriteMode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;

struct FpxStorageNode {
    int kind = 1; // 1 storage, 2 stream
    int32_t page = 0;
    int imageClass = -1; // of the image class: 1 yes, 0 no, -1 not asked while open
    IStorage *storage = nullptr;
    IStream *stream = nullptr;
    std::u16string name;
    FpxStorageNode *parent = nullptr;
    std::vector<std::unique_ptr<FpxStorageNode>> children; // enumeration order, new ones last

    bool Open() const { return storage || stream; }
    void Close();
};

// The tree of one file; the root's release writes what changed.
class FpxTree {
public:
    ~FpxTree() { Free(); }
    bool OpenFile(const std::u16string &name, DWORD mode);
    bool CreateFile(const std::u16string &name, DWORD mode);
    // Releases everything; false when the root's last release failed to
    // write the file.
    bool Free();
    FpxStorageNode *Root() { return m_root.get(); }

    void CloseBelowRoot();
    bool ReopenPath(FpxStorageNode *n, DWORD mode);
    FpxStorageNode *CreateChildStorage(FpxStorageNode *parent, const std::u16string &name, DWORD mode);
    bool Rename(FpxStorageNode *n, const std::u16string &name);
    bool Delete(FpxStorageNode *n);
    static bool ClassOf(FpxStorageNode *n, CLSID *out);

    // Numbers the pages; answers the page count.
    int Number();
    FpxStorageNode *PageNode(int32_t page);
    // Names the children by their numbers (pivot > 0: an insertion there).
    bool RenamePass(int32_t pivot);

private:
    std::unique_ptr<FpxStorageNode> m_root;
};

struct FpxPageHandle {
    FpxTree tree;
    FpxStorageNode *page = nullptr;
    int32_t number = 0, count = 0;
    int compression = -1; // -1 no tile table, 0 none, 1 single colour, 2 JPEG
};

// The file name as UTF-16 through the ANSI code page; false when it is not
// convertible or longer than 260 characters.
bool WideName(const char *ansi, std::u16string *out);
// Opens page number (clamped to the pages there) for reading or writing;
// 0 or kFailure.
int OpenPage(const char *file, bool write, int32_t page, FpxPageHandle *out);
// The compression kind of a page storage from its tile headers.
int ProbeCompression(FpxStorageNode *page);
// The storage a save writes into: mode bits 1 append, 2 replace, 4 insert;
// page -1 the last. 0 or kNotCreated.
int PrepareSaveTarget(const char *file, int32_t page, int modes, FpxTree *tree, FpxStorageNode **target);
// Deletes a page: 1, -13 (the first page), -14 (not opened or not written),
// -310 (no such page).
int DeletePage(const char *file, int32_t page);

std::u16string PageName(int32_t index);

} // namespace yx::fpxplugin
