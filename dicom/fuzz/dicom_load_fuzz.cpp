// LoadDS on any bytes, read from a memory file; then a full walk in which
// every value is counted, parsed by kind, turned into text and looked up by
// tag; directory records walked; the class, its modules and the conformance
// check. Nothing may read outside the bytes, loop or crash.
#include "dicom_classes.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    YDicomFile mem;
    if (!mem.Open(nullptr, DICOM_FILE_MEMORY | DICOM_FILE_READ | DICOM_FILE_WRITE | DICOM_FILE_OWNER)) return 0;
    if (size && !mem.Write(data, static_cast<uint32_t>(size))) return 0;
    mem.Seek(0, 0);
    YDicomDS ds;
    // the first byte picks the load flags, so every narrowing is reached
    static const uint16_t kFlags[] = {0, DS_METAHEADER_PRESENT, DS_METAHEADER_ABSENT, DS_LITTLE_ENDIAN,
                                      DS_BIG_ENDIAN, DS_IMPLICIT_VR, DS_EXPLICIT_VR, DS_LOAD_CLOSE};
    const uint16_t flags = size ? kFlags[data[0] & 7] : 0;
    if (ds.LoadDS(&mem, flags, size > 1 && (data[1] & 1)) != DICOM_SUCCESS) return 0;
    std::vector<char> text;
    for (DICOMELEMENT *e = ds.GetFirstElement(nullptr, 0, 1); e; e = ds.GetNextElement(e, 0, 1)) {
        ds.GetCountValue(e);
        ds.GetCharValue(e, 0, ELEMENT_LENGTH_MAX);
        ds.GetShortValue(e, 0, ELEMENT_LENGTH_MAX);
        ds.GetLongValue(e, 0, ELEMENT_LENGTH_MAX);
        ds.GetDoubleValue(e, 0, ELEMENT_LENGTH_MAX);
        ds.GetStringValue(e, 0, ELEMENT_LENGTH_MAX);
        ds.GetDateTimeValue(e, 0, ELEMENT_LENGTH_MAX);
        if (e->nLength < (1u << 16)) {
            uint32_t n = ds.GetConvertValue(e, nullptr);
            if (n) {
                text.assign(n, 0);
                ds.GetConvertValue(e, text.data());
            }
        }
        uint32_t v[4];
        ds.FindGetValue(e, e->nTag, v, 0, 4, VALUE_KIND_LONG);
    }
    uint16_t f, c;
    ds.GetTS(&f, &c);
    ds.GetDefaultVR(nullptr, 0x7FE00010, 0);
    // directory records as the file links them (a circle must not hang a call)
    int steps = 0;
    for (DICOMELEMENT *k = ds.GetFirstKey(nullptr, 0); k && steps < 256; k = ds.GetNextKey(k, 0), ++steps) {
        ds.GetValueKey(k);
        ds.GetParentKey(k);
        ds.GetPrevKey(k, 0);
        ds.GetLastKey(k, 1);
    }
    ds.FindLastKey(nullptr, "IMAGE", 0);
    // the class, its modules and the conformance walk
    ds.GetClass(&c, nullptr);
    for (uint32_t i = 0; i < 64 && ds.FindIndexModule(i); ++i) {
    }
    ds.ConformanceDS(nullptr, nullptr);
    return 0;
}
