// The image-processing members as one table: member, parameters, the
// operation called, the arguments after the bitmap and the request flags.
// ROW members run the shared processing sequence over that call; OWN members
// (size changes, new bitmaps, handed-in bitmaps, painted cells) have steps
// of their own in process.cpp and are only declared from here.
//
// Argument mapping: Signed() widens an I2 with its sign, Unsigned16() takes
// it as an unsigned 16-bit value, Rgb() translates an OLE_COLOR (system
// colours resolved, no palette); &angle receives a measured angle that is
// not kept.
#pragma once

#define YX_PROCESS_TABLE(ROW, OWN)                                                                           \
    ROW(Average, (SHORT iDim), Y_AverageFilterBitmap, (Signed(iDim)), 0x02)                                    \
    ROW(Median, (SHORT iDim), Y_MedianFilterBitmap, (Signed(iDim)), 0x02)                                      \
    ROW(Contrast, (SHORT iChange), Y_ChangeBitmapContrast, (Signed(iChange)), 0x06)                            \
    ROW(Despeckle, (), Y_DespeckleBitmap, (), 0x02)                                                            \
    ROW(Flip, (), Y_FlipBitmap, (), 0x02)                                                                      \
    ROW(Grayscale, (SHORT iBitsPerPixel), Y_GrayScaleBitmap, (Signed(iBitsPerPixel)), 0x06)                    \
    ROW(HistoEqualize, (), Y_HistoEqualizeBitmap, (), 0x06)                                                    \
    ROW(Hue, (SHORT iAngle), Y_ChangeBitmapHue, (Signed(iAngle)), 0x06)                                        \
    ROW(Intensity, (SHORT iChange), Y_ChangeBitmapIntensity, (Signed(iChange)), 0x06)                          \
    ROW(Invert, (), Y_InvertBitmap, (), 0x06)                                                                  \
    ROW(Sharpen, (SHORT iChange), Y_SharpenBitmap, (Signed(iChange)), 0x02)                                    \
    ROW(Saturation, (SHORT iChange), Y_ChangeBitmapSaturation, (Signed(iChange)), 0x06)                        \
    ROW(Reverse, (), Y_ReverseBitmap, (), 0x02)                                                                \
    ROW(Mosaic, (SHORT iDim), Y_MosaicBitmap, (Signed(iDim)), 0x02)                                            \
    ROW(SpatialFilter, (SHORT iType), Y_SpatialFilterBitmap, (YX_SPATIALFLT(Unsigned16(iType))), 0x02)         \
    ROW(BinaryFilter, (SHORT iType), Y_BinaryFilterBitmap, (YX_BINARYFLT(Unsigned16(iType))), 0x02)            \
    ROW(Posterize, (SHORT iLevels), Y_PosterizeBitmap, (Signed(iLevels)), 0x06)                                \
    OWN(Rotate, (LONG iAngle, SHORT iFlags, OLE_COLOR crFill), Y_RotateBitmap, 0x02)                          \
    ROW(Emboss, (SHORT iDirection, SHORT iDepth), Y_EmbossBitmap, (Signed(iDirection), Signed(iDepth)), 0x02)  \
    ROW(AddNoise, (SHORT iRange, SHORT iChannel), Y_AddBitmapNoise, (Signed(iRange), Signed(iChannel)), 0x02)  \
    ROW(IntensityDetect, (SHORT iLow, SHORT iHigh), Y_IntensityDetectBitmap, (Signed(iLow), Signed(iHigh)),    \
        0x06)                                                                                                  \
    ROW(Fill, (OLE_COLOR crFill), Y_FillBitmap, (Rgb(crFill)), 0x02)                                           \
    ROW(StretchIntensity, (), Y_StretchBitmapIntensity, (), 0x06)                                              \
    ROW(Deskew, (), Y_DeskewBitmap, (&angle), 0x02)                                                            \
    ROW(GammaCorrect, (SHORT iGamma), Y_GammaCorrectBitmap, (Signed(iGamma)), 0x06)                            \
    OWN(Shear, (SHORT iAngle, VARIANT_BOOL bHorizontal, OLE_COLOR crFill), Y_ShearBitmap, 0x03)               \
    OWN(CreateBitmap, (FLOAT fWidth, FLOAT fHeight, SHORT iBitsPerPixel), Y_CreateBitmap, 0x07)               \
    ROW(Halftone, (SHORT iType, LONG iAngle), Y_HalfToneBitmapExt, (Signed(iType), iAngle), 0x06)              \
    OWN(Size, (FLOAT fWidth, FLOAT fHeight, SHORT iFlags), Y_SizeBitmap, 0x03)                                \
    OWN(Underlay, (OLE_HANDLE hBitmap, SHORT iFlags), Y_UnderlayBitmap, 0x02)                                 \
    OWN(Combine,                                                                                               \
        (FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight, OLE_HANDLE hBitmap, FLOAT fSrcLeft, FLOAT fSrcTop, \
         LONG iFlags),                                                                                         \
        Y_CombineBitmap, 0x02)                                                                                 \
    OWN(Trim, (FLOAT fLeft, FLOAT fTop, FLOAT fWidth, FLOAT fHeight), Y_CopyBitmapRect, 0x07)                 \
    ROW(HistoContrast, (SHORT iChange), Y_HistoContrastBitmap, (Signed(iChange)), 0x06)                        \
    ROW(Solarize, (SHORT iThreshold), Y_SolarizeBitmap, (Signed(iThreshold)), 0x06)                            \
    OWN(AutoTrim, (SHORT iThreshold), Y_AutoTrimBitmap, 0x03)                                                 \
    ROW(MinFilter, (SHORT iDim), Y_MinFilterBitmap, (Signed(iDim)), 0x02)                                      \
    ROW(MaxFilter, (SHORT iDim), Y_MaxFilterBitmap, (Signed(iDim)), 0x02)                                      \
    ROW(Oilify, (SHORT iDim), Y_OilifyBitmap, (Signed(iDim)), 0x02)                                            \
    OWN(FastRotate, (SHORT iAngle), Y_RotateBitmapViewPerspective, 0x03)                                      \
    OWN(Picturize, (BSTR pszDirectory, SHORT iFlags, FLOAT fCellWidth, FLOAT fCellHeight), Y_PicturizeBitmap,  \
        0x02)                                                                                                  \
    ROW(ContourFilter, (SHORT nThreshold, SHORT nDeltaDirection, SHORT nMaximumError, SHORT nOption),          \
        Y_ContourFilterBitmap, (Signed(nThreshold), Signed(nDeltaDirection), Signed(nMaximumError), Signed(nOption)), \
        0x06)                                                                                                  \
    ROW(Deskew2, (OLE_COLOR crBack), Y_DeskewBitmap2, (&angle, Rgb(crBack)), 0x02)

// A member's parameters with the I2 result after them.
#define YX_WITH_RESULT(...) (__VA_ARGS__ __VA_OPT__(, ) SHORT *pResult)
// The mapped arguments after the bitmap.
#define YX_THEN_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
