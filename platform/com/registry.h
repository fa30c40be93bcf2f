// The registry kept in memory and in "registry.reg" (REGEDIT4 text) in the
// folder YX_REGISTRY_DIR names. Without the variable nothing is stored:
// reads find nothing and writes fail. The file is read again when it
// changes on disk and rewritten whole (temporary file, rename) after each
// change; a file that cannot be read makes every call fail with
// ERROR_BADDB rather than overwrite it.
#pragma once

#include <yx/yxcom.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace yx::com::reg {

struct Value {
    std::string name; // as given; "" is the default value
    DWORD type = REG_SZ;
    std::vector<BYTE> data;
};

struct Key {
    std::string name;
    std::map<std::string, std::unique_ptr<Key>> children; // by lower-case name
    std::vector<Value> values;
    Key *Child(const std::string &n) const;
    Key *Make(const std::string &n, bool *created = nullptr);
    Value *Find(const std::string &n);
    bool Erase(const std::string &n);
    void SetString(const std::string &n, const std::string &utf8);
    bool GetString(const std::string &n, std::string *utf8);
};

// The process-wide tree, locked and current; Commit writes it back.
class Session {
public:
    Session();
    ~Session();
    LSTATUS status() const { return m_status; }
    Key *Root(HKEY h);
    // The key at root + path (backslash-separated), or null.
    Key *Resolve(HKEY root, const std::string &path);
    Key *Create(HKEY root, const std::string &path, bool *created);
    bool DeleteTree(HKEY root, const std::string &path); // the key and all below it
    LSTATUS Commit();

private:
    std::unique_lock<std::mutex> m_lock;
    LSTATUS m_status;
};

std::string LowerAscii(const std::string &s);
std::vector<std::string> SplitPath(const std::string &path);

} // namespace yx::com::reg
