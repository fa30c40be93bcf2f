// The image-processing members as one table: member, parameters, the
// operation called, the arguments after the bitmap and the request flags.
// ROW members run the shared processing sequence over that call; OWN members
// (size changes, new bitmaps, handed-in bitmaps, painted cells) have steps
// of their own in process.cpp and are only declared from here.
//
// The ROW calls are the adapters the process object shares
// (com/common/process_ops.h). Argument mapping: Signed() widens an I2 with
// its sign, Unsigned16() takes it as an unsigned 16-bit value, Rgb() translates an OLE_COLOR (system
// colours resolved, no palette); &angle receives a measured angle that is
// not kept.
#pragma once

// Lists the control's image-processing members once, for an includer to expand with its own two
// macros in place of ROW and OWN. Each entry holds the name, parameters, operation, arguments
// after the bitmap and request flags. Parameter and argument lists stand in parentheses so that
// their commas stay inside one macro argument, and () stands for none. The helpers below take such
// a list: Flip's () becomes (SHORT *pResult), Average's becomes (SHORT iDim, SHORT *pResult).
// Argument expressions use the row's own parameter names, so both change together, and the two
// Deskew rows need a variable called angle where they expand.
#define YX_PROCESS_TABLE(ROW, OWN)                                                                           \
    ROW(Average, (SHORT iDim), yxcom::op::Average, (Signed(iDim)), 0x02)                                    \
    ROW(Median, (SHORT iDim), yxcom::op::Median, (Signed(iDim)), 0x02)                                      \
    ROW(Contrast, (SHORT iChange), yxcom::op::Contrast, (Signed(iChange)), 0x06)                            \
    ROW(Despeckle, (), yxcom::op::Despeckle, (), 0x02)                                                            \
    ROW(Flip, (), yxcom::op::Flip, (), 0x02)                                                                      \
    ROW(Grayscale, (SHORT iBitsPerPixel), yxcom::op::Grayscale, (Signed(iBitsPerPixel)), 0x06)                    \
    ROW(HistoEqualize, (), yxcom::op::HistoEqualize, (), 0x06)                                                    \
    ROW(Hue, (SHORT iAngle), yxcom::op::Hue, (Signed(iAngle)), 0x06)                                        \
    ROW(Intensity, (SHORT iChange), yxcom::op::Intensity, (Signed(iChange)), 0x06)                          \
    ROW(Invert, (), yxcom::op::Invert, (), 0x06)                                                                  \
    ROW(Sharpen, (SHORT iChange), yxcom::op::Sharpen, (Signed(iChange)), 0x02)                                    \
    ROW(Saturation, (SHORT iChange), yxcom::op::Saturation, (Signed(iChange)), 0x06)                        \
    ROW(Reverse, (), yxcom::op::Reverse, (), 0x02)                                                                \
    ROW(Mosaic, (SHORT iDim), yxcom::op::Mosaic, (Signed(iDim)), 0x02)                                            \
    ROW(SpatialFilter, (SHORT iType), yxcom::op::SpatialFilter, (Unsigned16(iType)), 0x02)         \
    ROW(BinaryFilter, (SHORT iType), yxcom::op::BinaryFilter, (Unsigned16(iType)), 0x02)            \
    ROW(Posterize, (SHORT iLevels), yxcom::op::Posterize, (Signed(iLevels)), 0x06)                                \
    OWN(Rotate, (LONG iAngle, SHORT iFlags, OLE_COLOR crFill), Y_RotateBitmap, 0x02)                          \
    ROW(Emboss, (SHORT iDirection, SHORT iDepth), yxcom::op::Emboss, (Signed(iDirection), Signed(iDepth)), 0x02)  \
    ROW(AddNoise, (SHORT iRange, SHORT iChannel), yxcom::op::AddNoise, (Signed(iRange), Signed(iChannel)), 0x02)  \
    ROW(IntensityDetect, (SHORT iLow, SHORT iHigh), yxcom::op::IntensityDetect, (Signed(iLow), Signed(iHigh)),    \
        0x06)                                                                                                  \
    ROW(Fill, (OLE_COLOR crFill), yxcom::op::Fill, (Rgb(crFill)), 0x02)                                           \
    ROW(StretchIntensity, (), yxcom::op::StretchIntensity, (), 0x06)                                              \
    ROW(Deskew, (), Y_DeskewBitmap, (&angle), 0x02)                                                            \
    ROW(GammaCorrect, (SHORT iGamma), yxcom::op::GammaCorrect, (Signed(iGamma)), 0x06)                            \
    OWN(Shear, (SHORT iAngle, VARIANT_BOOL bHorizontal, OLE_COLOR crFill), Y_ShearBitmap, 0x03)               \
    OWN(CreateBitmap, (FLOAT fWidth, FLOAT fHeight, SHORT iBitsPerPixel), Y_CreateBitmap, 0x07)               \
    ROW(Halftone, (SHORT iType, LONG iAngle), yxcom::op::Halftone, (Signed(iType), iAngle), 0x06)              \
    OWN(Size, (FLOAT fWidth, FLOAT fHeight, SHORT iFlags), Y_SizeBitmap, 0x03)                                \
    OWN(Underlay, (OLE_HANDLE hBitmap, SHORT iFlags), Y_UnderlayBitmap, 0x02)                                 \
    OWN(Combine,                                                                                               \
        (FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, OLE_HANDLE hBitmap, FLOAT fSrcLeft, FLOAT fSrcTop, \
         LONG iFlags),                                                                                         \
        Y_CombineBitmap, 0x02)                                                                                 \
    OWN(Trim, (FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight), Y_CopyBitmapRect, 0x07)                 \
    ROW(HistoContrast, (SHORT iChange), yxcom::op::HistoContrast, (Signed(iChange)), 0x06)                        \
    ROW(Solarize, (SHORT iThreshold), yxcom::op::Solarize, (Signed(iThreshold)), 0x06)                            \
    OWN(AutoTrim, (SHORT iThreshold), Y_AutoTrimBitmap, 0x03)                                                 \
    ROW(MinFilter, (SHORT iDim), yxcom::op::MinFilter, (Signed(iDim)), 0x02)                                      \
    ROW(MaxFilter, (SHORT iDim), yxcom::op::MaxFilter, (Signed(iDim)), 0x02)                                      \
    ROW(Oilify, (SHORT iDim), yxcom::op::Oilify, (Signed(iDim)), 0x02)                                            \
    OWN(FastRotate, (SHORT iAngle), Y_RotateBitmapViewPerspective, 0x03)                                      \
    OWN(Picturize, (BSTR pszDirectory, SHORT iFlags, FLOAT fCellWidth, FLOAT fCellHeight), Y_PicturizeBitmap,  \
        0x02)                                                                                                  \
    ROW(ContourFilter, (SHORT nThreshold, SHORT nDeltaDirection, SHORT nMaximumError, SHORT nOption),          \
        yxcom::op::ContourFilter, (Signed(nThreshold), Signed(nDeltaDirection), Signed(nMaximumError), Signed(nOption)), \
        0x06)                                                                                                  \
    ROW(Deskew2, (OLE_COLOR crBack), Y_DeskewBitmap2, (&angle, Rgb(crBack)), 0x02)

// A member's parameters with the I2 result after them.
#define YX_WITH_RESULT(...) (__VA_ARGS__ __VA_OPT__(, ) SHORT *pResult)
// The mapped arguments after the bitmap.
#define YX_THEN_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
