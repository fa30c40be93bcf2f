// The test page's class and the members it edits.
#pragma once

#include <yx/yxcom.h>

// {3C5A7E21-94B0-4D6F-8E12-7A9B0C1D2E31}
static const CLSID CLSID_YxCtlTestPage = {0x3C5A7E21, 0x94B0, 0x4D6F, {0x8E, 0x12, 0x7A, 0x9B, 0x0C, 0x1D, 0x2E, 0x31}};
constexpr DISPID kTestWidth = 1;     // float, in the object's ScaleMode
constexpr DISPID kTestScaleMode = 2; // short
constexpr int kTestEdit = 100;
