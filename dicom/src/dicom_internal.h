// Helpers shared by the engine's source files.
#pragma once

#include <cstdint>
#include <string>

// Reverses each unit of the VR's size in place (AT in halves of 2 bytes).
void DicomSwapUnits(void *p, uint32_t nSize, uint16_t nVR);
// A DS value: 15 significant digits in the general form, trailing zeros of
// the fraction dropped, the decimal point kept ("100.").
std::string DicomFormatDS(double d);
