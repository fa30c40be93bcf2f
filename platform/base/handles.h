// Handle tables of the platform layer. Every table hands out small tagged
// integers (tag in bits 29-30, a running number below) that fit in 31 bits and
// are never 0 or -1. A value is not handed out again until the running number
// wraps (2^29 allocations later), so a stale or forged handle simply misses
// the table and is refused; objects are reached through shared_ptr, so a
// handle closed by one thread never frees an object another thread still uses.
#pragma once

#include <yx/yxplatform.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace yx::plat {

enum HandleTag : uint32_t { kTagKernel = 1, kTagGdi = 2, kTagUser = 3 };

template <class T>
class HandleTable {
public:
    explicit HandleTable(HandleTag tag) : tag_(tag) {}

    // 0 when the table is full (2^29 live objects).
    uintptr_t Insert(std::shared_ptr<T> obj) {
        std::lock_guard<std::mutex> lock(mu_);
        if (map_.size() >= kMask - 1) return 0;
        for (;;) {
            next_ = (next_ + 1) & kMask;
            if (next_ == 0) continue;
            uint32_t value = (static_cast<uint32_t>(tag_) << 29) | next_;
            if (map_.count(value)) continue;
            map_.emplace(value, std::move(obj));
            return value;
        }
    }

    std::shared_ptr<T> Get(uintptr_t value) const {
        if (!Plausible(value)) return nullptr;
        std::lock_guard<std::mutex> lock(mu_);
        auto it = map_.find(static_cast<uint32_t>(value));
        return it == map_.end() ? nullptr : it->second;
    }

    std::shared_ptr<T> Remove(uintptr_t value) {
        if (!Plausible(value)) return nullptr;
        std::lock_guard<std::mutex> lock(mu_);
        auto it = map_.find(static_cast<uint32_t>(value));
        if (it == map_.end()) return nullptr;
        std::shared_ptr<T> obj = std::move(it->second);
        map_.erase(it);
        return obj;
    }

    // A snapshot of the live objects with their handles.
    std::vector<std::pair<uintptr_t, std::shared_ptr<T>>> Snapshot() const {
        std::lock_guard<std::mutex> lock(mu_);
        std::vector<std::pair<uintptr_t, std::shared_ptr<T>>> out;
        out.reserve(map_.size());
        for (const auto &kv : map_) out.emplace_back(kv.first, kv.second);
        return out;
    }

    size_t Size() const {
        std::lock_guard<std::mutex> lock(mu_);
        return map_.size();
    }

private:
    static constexpr uint32_t kMask = (1u << 29) - 1;
    bool Plausible(uintptr_t value) const { return value != 0 && (value >> 29) == tag_; }

    HandleTag tag_;
    mutable std::mutex mu_;
    std::unordered_map<uint32_t, std::shared_ptr<T>> map_;
    uint32_t next_ = 0;
};

// ---- kernel objects: files, sections, events, threads, global blocks ----
enum class KernelKind { File, Section, Event, Thread, GlobalBlock, Internet, Search };

struct KernelObject {
    explicit KernelObject(KernelKind k) : kind(k) {}
    virtual ~KernelObject() = default;
    const KernelKind kind;
};

HandleTable<KernelObject> &KernelTable();

inline HANDLE ToHandle(uintptr_t v) { return reinterpret_cast<HANDLE>(v); }
inline uintptr_t FromHandle(const void *h) { return reinterpret_cast<uintptr_t>(h); }

// Inserts an object; null (and ERROR_NOT_ENOUGH_MEMORY) when the table is full.
HANDLE NewKernelHandle(std::shared_ptr<KernelObject> obj);

// The object behind h when it is of the given kind; otherwise null and
// ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> GetKernelObject(HANDLE h, KernelKind kind) {
    std::shared_ptr<KernelObject> obj = KernelTable().Get(FromHandle(h));
    if (!obj || obj->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(std::move(obj)); // no second count to drop
}

// Named kernel objects (events, sections) share one name space. Answers the
// living object of that name, or the one make() builds when there is none
// (null when make fails or the name belongs to another kind, *pWrongKind
// then set). Look-up and creation are one step, so racing creators share.
std::shared_ptr<KernelObject> OpenOrCreateNamed(const char *pszName, KernelKind kind,
                                                const std::function<std::shared_ptr<KernelObject>()> &make,
                                                bool *pExisted, bool *pWrongKind);

// Live counters kept by the areas for YxTestLiveCounts (kernel handles are
// counted from the table itself).
enum class Live { GlobalBlocks, Views, GdiObjects, Windows, Count };
std::atomic<int> &LiveCounter(Live which);

} // namespace yx::plat
