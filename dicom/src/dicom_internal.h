// Helpers shared by the engine's source files.
#pragma once

#include <cstdint>
#include <string>

// Reverses each unit of the VR's size in place (AT in halves of 2 bytes).
void DicomSwapUnits(void *p, uint32_t nSize, uint16_t nVR);
// A DS value: 15 significant digits in the general form, trailing zeros of
// the fraction dropped, the decimal point kept ("100.").
std::string DicomFormatDS(double d);

// Parsed values of an element: zeroed memory with the count of bytes the
// values take and their layout kept before them, so every typed read checks
// them (a VR's row may change between the parse and the read).
enum DicomValuesLayout { kValuesRaw, kValuesTexts, kValuesConverted };
void *DicomNewValues(size_t nAlloc, size_t nBytes, DicomValuesLayout nLayout);
void DicomSetValuesLayout(void *p, DicomValuesLayout nLayout);
void DicomFreeValues(void *p);
size_t DicomValuesBytes(const void *p);
DicomValuesLayout DicomValuesLayoutOf(const void *p);
