// Comments and tags that image formats carry, as the COM objects offer
// them: comment values by the kind of their index, tag values by their
// type, staged in the engine for the next write or read from a file.
#pragma once

#include <yx/yxcom.h>
#include <yx/yxfile.h>

#include <cstdint>

namespace yxcom {

// The staged comment at index (0-178) as a VARIANT (empty when none);
// shortsSigned gives 16-bit arrays as VT_I2 rather than VT_UI2.
void StagedComment(int index, bool shortsSigned, VARIANT *out);
// Stages a value for index, converted to the index's kind and count; empty
// or null removes it. 1, or -13 for a value that does not convert.
int StageComment(int index, const VARIANT &value);
// A file's comment at index: 1 with the value, or the engine's status.
int ReadFileCommentValue(const char *file, int index, _LOADFILEOPTION *opts, VARIANT *out);

// Stages a tag (type 1-12; a count of 0 only for text): 1, -140 for
// arguments out of range or a value that does not convert, or the
// engine's status. Type 0 is the caller's (it removes or forgets).
int StageTag(LONG tag, SHORT type, LONG count, const VARIANT &value);
// A staged tag's value, count (text: its length) and type: 1, -140 for a
// tag out of range, -404 for none, or the engine's status.
int StagedTagValue(LONG tag, VARIANT *out);
int StagedTagCount(LONG tag, LONG *count);
int StagedTagType(LONG tag, SHORT *type);

// The value of a file's tag, kept by the object that read it.
struct ReadTagValue {
    VARIANT value;
    uint16_t type = 0;
    uint32_t count = 0;
    ReadTagValue() { VariantInit(&value); }
    ~ReadTagValue() { VariantClear(&value); }
    ReadTagValue(const ReadTagValue &) = delete;
    ReadTagValue &operator=(const ReadTagValue &) = delete;
    void Clear() {
        VariantClear(&value);
        type = 0;
        count = 0;
    }
};
// Reads tag (1-65535, else -140) of a file into kept (cleared first):
// 1, or the engine's status.
int ReadFileTagValue(const char *file, LONG tag, _LOADFILEOPTION *opts, ReadTagValue *kept);

// Unsigned values reshaped for clients without unsigned types: VT_I1 to
// VT_I2, VT_UI2 to VT_I4, VT_UI4 relabelled VT_I4; arrays stay arrays.
void WidenForBasic(VARIANT *v);

} // namespace yxcom
