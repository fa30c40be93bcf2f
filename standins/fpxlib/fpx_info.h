// The image information property set of a page ("\005Image Info"): groups 2
// to 10 of the library's property groups, each property under its id with
// the value types other FlashPix readers expect.
#pragma once

#include "fpx_image.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace yx::fpx {

extern const CLSID kImageInfoFmtid;
extern const char16_t kImageInfoStream[];

// Memory of the values a group read answers, 8-byte aligned and cleared.
class Keep {
public:
    void *Alloc(uint64_t bytes);
    void Clear() { m_blocks.clear(); }

private:
    std::deque<std::vector<uint64_t>> m_blocks;
};

// Group g (2..10) from the stored properties into its record; a property
// missing, of another type or out of its bounds is absent. kOk or kMemory.
int ReadInfoGroup(int g, const std::vector<Property> &stored, void *record, Keep *keep);
// Group g's record over the stored properties: present ones replace, absent
// ones are removed, other ids stay. kOk, or 5 for a record whose counts have
// no data.
int WriteInfoGroup(int g, const void *record, std::vector<Property> *stored);

} // namespace yx::fpx
