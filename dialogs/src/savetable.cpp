// The file-save dialog's format table and what goes with it: the display
// order of the built-in list, the multipage lists, default extensions,
// quality-factor validity and the formats that carry a stamp.
#include "savetable.h"

#include <yx/yxplugin.h>

#include <iterator>

namespace yxdlg {
namespace {

// Sub-formats of all rows, each row naming its first and how many.
const SaveSub kSubs[] = {
    {512, FILE_YORL, 0xa}, // Non-progressive
    {513, FILE_YORL, 0xb}, // Progressive
    {514, FILE_JFIF, 0xa}, // YUV 4:4:4
    {515, FILE_YORL2JFIF, 0xa}, // YUV 4:2:2
    {516, FILE_YORL1JFIF, 0xa}, // YUV 4:1:1
    {517, FILE_JFIF, 0xb}, // Progressive YUV 4:4:4
    {518, FILE_YORL2JFIF, 0xb}, // Progressive YUV 4:2:2
    {519, FILE_YORL1JFIF, 0xb}, // Progressive YUV 4:1:1
    {520, FILE_JFIF, 0x18}, // Lossless JPEG
    {521, FILE_JFIF, 0xa}, // YUV 4:0:0
    {522, FILE_JFIF, 0x18}, // Lossless JPEG
    {523, FILE_JFIF, 0xa}, // YUV 4:0:0
    {524, FILE_JFIF, 0xb}, // Progressive YUV 4:0:0
    {525, FILE_JFIF, 0x18}, // Lossless JPEG
    {526, FILE_CALS, 0x0}, // CALS Type 1
    {527, FILE_CALS2, 0x0}, // CALS Type 2
    {528, FILE_CALS3, 0x0}, // CALS Type 3
    {529, FILE_CALS4, 0x0}, // CALS Type 4
    {530, FILE_DICOM_GRAY, 0x0}, // Uncompress Grayscale
    {531, FILE_DICOM_COLOR, 0x0}, // Uncompress Color
    {532, FILE_DICOM_RLE_GRAY, 0x0}, // RLE Grayscale
    {533, FILE_DICOM_RLE_COLOR, 0x0}, // RLE Color
    {534, FILE_DICOM_JPEG_GRAY, 0x2}, // Lossy JPEG Grayscale
    {530, FILE_DICOM_GRAY, 0x0}, // Uncompress Grayscale
    {532, FILE_DICOM_RLE_GRAY, 0x0}, // RLE Grayscale
    {535, FILE_DICOM_JPEG_GRAY, 0x10}, // Lossless JPEG Grayscale
    {531, FILE_DICOM_COLOR, 0x0}, // Uncompress Color
    {533, FILE_DICOM_RLE_COLOR, 0x0}, // RLE Color
    {537, FILE_DICOM_JPEG_COLOR, 0x10}, // Lossless JPEG Color
    {536, FILE_DICOM_JPEG_COLOR, 0x2}, // Lossy JPEG Color
    {538, FILE_FAX_G3_1D, 0x0}, // CCITT G3 1D
    {539, FILE_FAX_G3_2D, 0x0}, // CCITT G3 2D
    {540, FILE_FAX_G4, 0x0}, // CCITT G4
    {541, FILE_EXIF, 0x8}, // Uncompressed RGB
    {542, FILE_EXIF_YCC, 0x8}, // Uncompressed YCbCr
    {543, FILE_EXIF_JPEG_411, 0xa}, // JPEG 4:1:1
    {544, FILE_EXIF_JPEG, 0xa}, // JPEG 4:2:2
    {545, FILE_FPX, 0x0}, // Uncompressed
    {546, FILE_FPX_SINGLE_COLOR, 0x0}, // Single Color compression
    {547, FILE_FPX_JPEG, 0x0}, // JPEG default qFactor
    {548, FILE_FPX_JPEG_QFACTOR, 0x2}, // JPEG specify qFactor
    {549, FILE_GIF, 0x0}, // Interlaced GIF 89a
    {550, FILE_GIF, 0x0}, // Non-Interlaced GIF 89a
    {538, FILE_ICA_G3_1D, 0x0}, // CCITT G3 1D
    {539, FILE_ICA_G3_2D, 0x0}, // CCITT G3 2D
    {540, FILE_ICA_G4, 0x0}, // CCITT G4
    {538, FILE_RAWICA_G3_1D, 0x0}, // CCITT G3 1D
    {539, FILE_RAWICA_G3_2D, 0x0}, // CCITT G3 2D
    {540, FILE_RAWICA_G4, 0x0}, // CCITT G4
    {551, FILE_OS2, 0x0}, // Version 1.0
    {552, FILE_OS2_2, 0x0}, // Version 2.0
    {553, FILE_CCITT, 0x4}, // CCITT
    {554, FILE_CCITT_GROUP3_1DIM, 0x4}, // CCITT G3 1D
    {555, FILE_CCITT_GROUP3_2DIM, 0x4}, // CCITT G3 2D
    {556, FILE_CCITT_GROUP4, 0x4}, // CCITT G4
    {557, FILE_TIF, 0x4}, // Uncompressed RGB
    {558, FILE_TIF_PACKBITS, 0x4}, // Packbits (RLE) RGB
    {559, FILE_TIFLZW, 0x4}, // LZW RGB
    {2904, FILE_TIF_JBIG, 0x4}, // JBIG
    {560, FILE_TIF, 0x4}, // Uncompressed
    {561, FILE_TIF_PACKBITS, 0x4}, // Packbits (RLE)
    {562, FILE_TIFLZW, 0x4}, // LZW
    {2905, FILE_TIF_JBIG, 0x4}, // JBIG
    {563, FILE_TIF, 0x4}, // Uncompressed RGB
    {564, FILE_TIF_PACKBITS, 0x4}, // Packbits (RLE) RGB
    {565, FILE_JTIF, 0x6}, // JPEG (Gray) YCbCr
    {566, FILE_JTIF, 0x14}, // Lossless JPEG
    {567, FILE_TIFLZW, 0x4}, // LZW RGB
    {2906, FILE_TIF_JBIG, 0x4}, // JBIG
    {2907, FILE_TIF_CMP, 0xe}, // CMP
    {568, FILE_TIF, 0x4}, // Uncompressed
    {2921, FILE_TIF_PACKBITS, 0x4}, // Packbits (RLE)
    {569, FILE_JTIF, 0x14}, // Lossless JPEG
    {2875, FILE_JTIF, 0x6}, // JPEG (Gray) YCbCr
    {2876, FILE_TIFLZW, 0x4}, // LZW
    {570, FILE_TIF, 0x4}, // Uncompressed
    {571, FILE_TIF_PACKBITS, 0x4}, // Packbits (RLE)
    {572, FILE_JTIF, 0x14}, // Lossless JPEG
    {573, FILE_TIFLZW, 0x4}, // LZW
    {574, FILE_TIF, 0x4}, // Uncompressed RGB
    {575, FILE_TIF_CMYK, 0x4}, // Uncompressed CMYK
    {576, FILE_TIF_YCC, 0x4}, // Uncompressed YCbCr
    {577, FILE_TIF_PACKBITS, 0x4}, // Packbits RGB
    {578, FILE_TIF_PACKBITS_CMYK, 0x4}, // Packbits CMYK
    {579, FILE_TIF_PACKBITS_YCC, 0x4}, // Packbits YCbCr
    {580, FILE_JTIF, 0x6}, // JPEG YCbCr 4:4:4
    {581, FILE_YORL2JTIF, 0x6}, // JPEG YCbCr 4:2:2
    {582, FILE_YORL1JTIF, 0x6}, // JPEG YCbCr 4:1:1
    {583, FILE_JTIF, 0x14}, // Lossless JPEG
    {584, FILE_TIFLZW, 0x4}, // LZW RGB
    {585, FILE_TIFLZW_CMYK, 0x4}, // LZW CMYK
    {586, FILE_TIFLZW_YCC, 0x4}, // LZW YCbCr
    {2908, FILE_TIF_CMP, 0xe}, // CMP
    {2909, FILE_TIF_CMP, 0xf}, // Progressive CMP
    {587, FILE_TIF, 0x4}, // Uncompressed RGB
    {588, FILE_TIF_CMYK, 0x4}, // Uncompressed CMYK
    {589, FILE_TIF_PACKBITS, 0x4}, // Packbits RGB
    {590, FILE_TIF_PACKBITS_CMYK, 0x4}, // Packbits CMYK
    {591, FILE_TIFLZW, 0x4}, // LZW RGB
    {592, FILE_TIFLZW_CMYK, 0x4}, // LZW CMYK
    {593, FILE_BMP, 0x0}, // Uncompressed
    {594, FILE_BMP_RLE, 0x0}, // RLE Compressed
    {595, FILE_WFX_G3_1D, 0x0}, // CCITT G3 1D
    {596, FILE_WFX_G4, 0x0}, // CCITT G4
    {597, FILE_PPM_ASCII, 0x0}, // ASCII
    {598, FILE_PPM_BINARY, 0x0}, // Binary
    {599, FILE_PGM_ASCII, 0x0}, // ASCII
    {600, FILE_PGM_BINARY, 0x0}, // Binary
    {601, FILE_PBM_ASCII, 0x0}, // ASCII
    {602, FILE_PBM_BINARY, 0x0}, // Binary
    {603, FILE_IFF_ILBM, 0x0}, // ILBM RLE Compressed
    {604, FILE_IFF_CAT, 0x4}, // CAT RLE Compressed
    {2871, FILE_TIF, 0x4}, // Uncompressed RGB
    {2872, FILE_TIFLZW, 0x4}, // LZW RGB
    {2873, FILE_TIF, 0x4}, // Uncompressed RGB
    {2874, FILE_TIFLZW, 0x4}, // LZW RGB
    {2919, FILE_SGI, 0x0}, // Uncompressed
    {2920, FILE_SGI_RLE, 0x0}, // RLE Compressed
    {2931, FILE_RAS_PDF, 0x4}, // Uncompressed
    {2932, FILE_RAS_PDF_G3_1D, 0x4}, // CCITT Group3 1D
    {2933, FILE_RAS_PDF_G3_2D, 0x4}, // CCITT Group3 2D
    {2934, FILE_RAS_PDF_G4, 0x4}, // CCITT Group4
    {2935, FILE_RAS_PDF, 0x4}, // Uncompressed
    {2936, FILE_RAS_PDF_JPEG, 0x4}, // Lossless JPEG
    {2937, FILE_RAS_PDF, 0x4}, // Uncompressed
    {2938, FILE_RAS_PDF_JPEG, 0x4}, // JPEG YUV 4:4:4
    {2939, FILE_RAS_PDF_JPEG_422, 0x4}, // JPEG YUV 4:2:2
    {2940, FILE_RAS_PDF_JPEG_411, 0x4}, // JPEG YUV 4:1:1
};

// name text, format, depth, extension text, options, first sub-format, count
const SaveRow kRows[kRowCount] = {
    {392, FILE_YORL, 24, 605, 0xa, 0, 2}, // 0 DLG_FS_YORL24
    {393, FILE_YORL, 8, 605, 0xa, 0, 2}, // 1 DLG_FS_YORL8
    {394, FILE_YORL1BIT, 1, 605, 0x0, 2, 0}, // 2 DLG_FS_YORL1BIT
    {395, FILE_JFIF, 24, 606, 0xa, 2, 7}, // 3 DLG_FS_JFIF24
    {396, FILE_JFIF, 16, 606, 0x18, 9, 0}, // 4 DLG_FS_JFIF16
    {397, FILE_JFIF, 12, 606, 0x8, 9, 2}, // 5 DLG_FS_JFIF12
    {398, FILE_JFIF, 8, 606, 0xa, 11, 3}, // 6 DLG_FS_JFIF8
    {399, FILE_CALS, 1, 607, 0x0, 14, 4}, // 7 DLG_FS_CALS
    {400, FILE_PNG, 1, 608, 0x0, 18, 0}, // 8 DLG_FS_PNG1
    {401, FILE_PNG, 4, 608, 0x0, 18, 0}, // 9 DLG_FS_PNG4
    {402, FILE_PNG, 8, 608, 0x0, 18, 0}, // 10 DLG_FS_PNG8
    {403, FILE_PNG, 24, 608, 0x0, 18, 0}, // 11 DLG_FS_PNG24
    {404, FILE_PNG, 32, 608, 0x0, 18, 0}, // 12 DLG_FS_PNG32
    {405, FILE_DICOM_GRAY, 8, 609, 0x0, 18, 5}, // 13 DLG_FS_DICOM8
    {406, FILE_DICOM_GRAY, 16, 609, 0x0, 23, 3}, // 14 DLG_FS_DICOM16
    {407, FILE_DICOM_COLOR, 24, 609, 0x0, 26, 4}, // 15 DLG_FS_DICOM24
    {408, FILE_FAX_G4, 1, 610, 0x0, 30, 3}, // 16 DLG_FS_FAX
    {409, FILE_EPS, 8, 611, 0x0, 33, 0}, // 17 DLG_FS_EPS
    {410, FILE_EXIF, 24, 612, 0x8, 33, 4}, // 18 DLG_FS_EXIF
    {411, FILE_FPX, 24, 613, 0x0, 37, 4}, // 19 DLG_FS_FPX24
    {412, FILE_FPX, 8, 613, 0x0, 37, 4}, // 20 DLG_FS_FPX8
    {413, FILE_IMG, 1, 614, 0x0, 41, 0}, // 21 DLG_FS_IMG
    {414, FILE_GIF, 1, 615, 0x0, 41, 2}, // 22 DLG_FS_GIF1
    {415, FILE_GIF, 2, 615, 0x0, 41, 2}, // 23 DLG_FS_GIF2
    {416, FILE_GIF, 3, 615, 0x0, 41, 2}, // 24 DLG_FS_GIF3
    {417, FILE_GIF, 4, 615, 0x0, 41, 2}, // 25 DLG_FS_GIF4
    {418, FILE_GIF, 5, 615, 0x0, 41, 2}, // 26 DLG_FS_GIF5
    {419, FILE_GIF, 6, 615, 0x0, 41, 2}, // 27 DLG_FS_GIF6
    {420, FILE_GIF, 7, 615, 0x0, 41, 2}, // 28 DLG_FS_GIF7
    {421, FILE_GIF, 8, 615, 0x0, 41, 2}, // 29 DLG_FS_GIF8
    {422, FILE_ICA_G4, 1, 616, 0x0, 43, 3}, // 30 DLG_FS_IOCA
    {423, FILE_RAWICA_G4, 1, 617, 0x0, 46, 3}, // 31 DLG_FS_MODCA
    {424, FILE_PCT, 1, 618, 0x0, 49, 0}, // 32 DLG_FS_PCT1
    {425, FILE_PCT, 4, 618, 0x0, 49, 0}, // 33 DLG_FS_PCT4
    {426, FILE_PCT, 8, 618, 0x0, 49, 0}, // 34 DLG_FS_PCT8
    {427, FILE_PCT, 24, 618, 0x0, 49, 0}, // 35 DLG_FS_PCT24
    {428, FILE_MAC, 1, 619, 0x0, 49, 0}, // 36 DLG_FS_MAC
    {429, FILE_AWD, 1, 620, 0x0, 49, 0}, // 37 DLG_FS_AWD
    {430, FILE_MSP, 1, 621, 0x0, 49, 0}, // 38 DLG_FS_MSP
    {431, FILE_OS2, 1, 622, 0x0, 49, 2}, // 39 DLG_FS_OS2BMP1
    {432, FILE_OS2, 4, 622, 0x0, 49, 2}, // 40 DLG_FS_OS2BMP4
    {433, FILE_OS2, 8, 622, 0x0, 49, 2}, // 41 DLG_FS_OS2BMP8
    {434, FILE_OS2, 24, 622, 0x0, 49, 2}, // 42 DLG_FS_OS2BMP24
    {435, FILE_PCX, 1, 623, 0x4, 51, 0}, // 43 DLG_FS_PCX1
    {436, FILE_PCX, 4, 623, 0x4, 51, 0}, // 44 DLG_FS_PCX4
    {437, FILE_PCX, 8, 623, 0x4, 51, 0}, // 45 DLG_FS_PCX8
    {438, FILE_PCX, 24, 623, 0x4, 51, 0}, // 46 DLG_FS_PCX24
    {439, FILE_PSD, 1, 624, 0x0, 51, 0}, // 47 DLG_FS_PSD1
    {440, FILE_PSD, 8, 624, 0x0, 51, 0}, // 48 DLG_FS_PSD8
    {441, FILE_PSD, 24, 624, 0x0, 51, 0}, // 49 DLG_FS_PSD24
    {442, FILE_RAS, 1, 625, 0x0, 51, 0}, // 50 DLG_FS_RAS1
    {443, FILE_RAS, 4, 625, 0x0, 51, 0}, // 51 DLG_FS_RAS4
    {444, FILE_RAS, 8, 625, 0x0, 51, 0}, // 52 DLG_FS_RAS8
    {445, FILE_RAS, 24, 625, 0x0, 51, 0}, // 53 DLG_FS_RAS24
    {446, FILE_RAS, 32, 625, 0x0, 51, 0}, // 54 DLG_FS_RAS32
    {447, FILE_TGA, 8, 626, 0x0, 51, 0}, // 55 DLG_FS_TGA8
    {448, FILE_TGA, 16, 626, 0x0, 51, 0}, // 56 DLG_FS_TGA16
    {449, FILE_TGA, 24, 626, 0x0, 51, 0}, // 57 DLG_FS_TGA24
    {450, FILE_TGA, 32, 626, 0x0, 51, 0}, // 58 DLG_FS_TGA32
    {451, FILE_TIF, 1, 627, 0x4, 51, 8}, // 59 DLG_FS_TIFF1
    {452, FILE_TIF, 2, 627, 0x4, 59, 4}, // 60 DLG_FS_TIFF2
    {453, FILE_TIF, 3, 627, 0x4, 59, 4}, // 61 DLG_FS_TIFF3
    {454, FILE_TIF, 4, 627, 0x4, 59, 4}, // 62 DLG_FS_TIFF4
    {455, FILE_TIF, 5, 627, 0x4, 59, 4}, // 63 DLG_FS_TIFF5
    {456, FILE_TIF, 6, 627, 0x4, 59, 4}, // 64 DLG_FS_TIFF6
    {457, FILE_TIF, 7, 627, 0x4, 59, 4}, // 65 DLG_FS_TIFF7
    {458, FILE_TIF, 8, 627, 0x4, 63, 7}, // 66 DLG_FS_TIFF8
    {459, FILE_TIF, 12, 627, 0x4, 70, 5}, // 67 DLG_FS_TIFF12
    {460, FILE_TIF, 16, 627, 0x4, 75, 4}, // 68 DLG_FS_TIFF16
    {461, FILE_TIF, 24, 627, 0x4, 79, 15}, // 69 DLG_FS_TIFF24
    {462, FILE_TIF, 32, 627, 0x4, 94, 6}, // 70 DLG_FS_TIFF32
    {463, FILE_BMP, 1, 628, 0x0, 100, 0}, // 71 DLG_FS_BMP1
    {464, FILE_BMP, 4, 628, 0x0, 100, 2}, // 72 DLG_FS_BMP4
    {465, FILE_BMP, 8, 628, 0x0, 100, 2}, // 73 DLG_FS_BMP8
    {466, FILE_BMP, 16, 628, 0x0, 102, 0}, // 74 DLG_FS_BMP16
    {467, FILE_BMP, 24, 628, 0x0, 102, 0}, // 75 DLG_FS_BMP24
    {468, FILE_BMP, 32, 628, 0x0, 102, 0}, // 76 DLG_FS_BMP32
    {469, FILE_WFX_G4, 1, 629, 0x0, 102, 2}, // 77 DLG_FS_WFX
    {470, FILE_WMF, 8, 630, 0x0, 104, 0}, // 78 DLG_FS_WMF8
    {471, FILE_WMF, 24, 630, 0x0, 104, 0}, // 79 DLG_FS_WMF24
    {472, FILE_EMF, 8, 631, 0x0, 104, 0}, // 80 DLG_FS_EMF8
    {473, FILE_EMF, 24, 631, 0x0, 104, 0}, // 81 DLG_FS_EMF24
    {474, FILE_WPG, 1, 632, 0x0, 104, 0}, // 82 DLG_FS_WPG1
    {475, FILE_WPG, 4, 632, 0x0, 104, 0}, // 83 DLG_FS_WPG4
    {476, FILE_WPG, 8, 632, 0x0, 104, 0}, // 84 DLG_FS_WPG8
    {477, FILE_WIN_ICO, 1, 633, 0x4, 104, 0}, // 85 DLG_FS_ICO1
    {478, FILE_WIN_ICO, 4, 633, 0x4, 104, 0}, // 86 DLG_FS_ICO4
    {479, FILE_WIN_ICO, 8, 633, 0x4, 104, 0}, // 87 DLG_FS_ICO8
    {480, FILE_WIN_ICO, 24, 633, 0x4, 104, 0}, // 88 DLG_FS_ICO24
    {481, FILE_WIN_CUR, 1, 634, 0x4, 104, 0}, // 89 DLG_FS_CUR1
    {482, FILE_WIN_CUR, 4, 634, 0x4, 104, 0}, // 90 DLG_FS_CUR4
    {483, FILE_WIN_CUR, 8, 634, 0x4, 104, 0}, // 91 DLG_FS_CUR8
    {484, FILE_WIN_CUR, 24, 634, 0x4, 104, 0}, // 92 DLG_FS_CUR24
    {485, FILE_JBIG, 1, 635, 0x1, 104, 0}, // 93 DLG_FS_JBIG1
    {486, FILE_JBIG, 2, 635, 0x1, 104, 0}, // 94 DLG_FS_JBIG2
    {487, FILE_JBIG, 3, 635, 0x1, 104, 0}, // 95 DLG_FS_JBIG3
    {488, FILE_JBIG, 4, 635, 0x1, 104, 0}, // 96 DLG_FS_JBIG4
    {489, FILE_JBIG, 5, 635, 0x1, 104, 0}, // 97 DLG_FS_JBIG5
    {490, FILE_JBIG, 6, 635, 0x1, 104, 0}, // 98 DLG_FS_JBIG6
    {491, FILE_JBIG, 7, 635, 0x1, 104, 0}, // 99 DLG_FS_JBIG7
    {492, FILE_JBIG, 8, 635, 0x1, 104, 0}, // 100 DLG_FS_JBIG8
    {493, FILE_CUT, 8, 636, 0x0, 104, 0}, // 101 DLG_FS_CUT
    {494, FILE_PPM_ASCII, 24, 637, 0x0, 104, 2}, // 102 DLG_FS_PPM
    {495, FILE_PGM_ASCII, 8, 638, 0x0, 106, 2}, // 103 DLG_FS_PGM
    {496, FILE_PBM_ASCII, 1, 639, 0x0, 108, 2}, // 104 DLG_FS_PBM
    {497, FILE_IFF_ILBM, 1, 640, 0x0, 110, 2}, // 105 DLG_FS_IFF1
    {498, FILE_IFF_ILBM, 2, 640, 0x0, 110, 2}, // 106 DLG_FS_IFF2
    {499, FILE_IFF_ILBM, 3, 640, 0x0, 110, 2}, // 107 DLG_FS_IFF3
    {500, FILE_IFF_ILBM, 4, 640, 0x0, 110, 2}, // 108 DLG_FS_IFF4
    {501, FILE_IFF_ILBM, 5, 640, 0x0, 110, 2}, // 109 DLG_FS_IFF5
    {502, FILE_IFF_ILBM, 6, 640, 0x0, 110, 2}, // 110 DLG_FS_IFF6
    {503, FILE_IFF_ILBM, 7, 640, 0x0, 110, 2}, // 111 DLG_FS_IFF7
    {504, FILE_IFF_ILBM, 8, 640, 0x0, 110, 2}, // 112 DLG_FS_IFF8
    {505, FILE_IFF_ILBM, 24, 640, 0x0, 110, 2}, // 113 DLG_FS_IFF24
    {506, FILE_XBM, 1, 641, 0x0, 112, 0}, // 114 DLG_FS_XBM
    {507, FILE_XPM, 8, 642, 0x0, 112, 0}, // 115 DLG_FS_XPM8
    {508, FILE_XPM, 16, 642, 0x0, 112, 0}, // 116 DLG_FS_XPM16
    {509, FILE_XPM, 24, 642, 0x0, 112, 0}, // 117 DLG_FS_XPM24
    {510, FILE_XPM, 32, 642, 0x0, 112, 0}, // 118 DLG_FS_XPM32
    {511, FILE_INTERGRAPH_RLE, 1, 643, 0x0, 112, 0}, // 119 DLG_FS_ITG
    {2869, FILE_TIF, 48, 627, 0x4, 112, 2}, // 120 DLG_FS_TIFF48
    {2870, FILE_TIF, 64, 627, 0x4, 114, 2}, // 121 DLG_FS_TIFF64
    {2882, FILE_FLC, 8, 2883, 0x4, 116, 0}, // 122 DLG_FS_FLC8
    {2884, FILE_ANI, 1, 2888, 0x4, 116, 0}, // 123 DLG_FS_ANI1
    {2885, FILE_ANI, 4, 2888, 0x4, 116, 0}, // 124 DLG_FS_ANI4
    {2886, FILE_ANI, 8, 2888, 0x4, 116, 0}, // 125 DLG_FS_ANI8
    {2887, FILE_ANI, 24, 2888, 0x4, 116, 0}, // 126 DLG_FS_ANI24
    {2891, FILE_XWD10, 1, 2900, 0x0, 116, 0}, // 127 DLG_FS_XWD10_1
    {2892, FILE_XWD10, 4, 2900, 0x0, 116, 0}, // 128 DLG_FS_XWD10_4
    {2893, FILE_XWD10, 8, 2900, 0x0, 116, 0}, // 129 DLG_FS_XWD10_8
    {2894, FILE_XWD11, 1, 2900, 0x0, 116, 0}, // 130 DLG_FS_XWD11_1
    {2895, FILE_XWD11, 4, 2900, 0x0, 116, 0}, // 131 DLG_FS_XWD11_4
    {2896, FILE_XWD11, 8, 2900, 0x0, 116, 0}, // 132 DLG_FS_XWD11_8
    {2897, FILE_XWD11, 16, 2900, 0x0, 116, 0}, // 133 DLG_FS_XWD11_16
    {2898, FILE_XWD11, 24, 2900, 0x0, 116, 0}, // 134 DLG_FS_XWD11_24
    {2899, FILE_XWD11, 32, 2900, 0x0, 116, 0}, // 135 DLG_FS_XWD11_32
    {2915, FILE_SGI, 8, 2918, 0x0, 116, 2}, // 136 DLG_FS_SGI8
    {2916, FILE_SGI, 24, 2918, 0x0, 116, 2}, // 137 DLG_FS_SGI24
    {2917, FILE_SGI, 32, 2918, 0x0, 116, 2}, // 138 DLG_FS_SGI32
    {2923, FILE_CLP, 1, 2927, 0x0, 118, 0}, // 139 DLG_FS_CLP1
    {2924, FILE_CLP, 4, 2927, 0x0, 118, 0}, // 140 DLG_FS_CLP4
    {2925, FILE_CLP, 8, 2927, 0x0, 118, 0}, // 141 DLG_FS_CLP8
    {2926, FILE_CLP, 24, 2927, 0x0, 118, 0}, // 142 DLG_FS_CLP24
    {2929, FILE_RAW, 0, 2930, 0x0, 118, 0}, // 143 DLG_FS_RAW
    {2942, FILE_RAS_PDF, 1, 2947, 0x4, 118, 4}, // 144 DLG_FS_PDF1
    {2943, FILE_RAS_PDF, 2, 2947, 0x4, 122, 0}, // 145 DLG_FS_PDF2
    {2944, FILE_RAS_PDF, 4, 2947, 0x4, 122, 0}, // 146 DLG_FS_PDF4
    {2945, FILE_RAS_PDF, 8, 2947, 0x4, 122, 2}, // 147 DLG_FS_PDF8
    {2946, FILE_RAS_PDF, 24, 2947, 0x4, 124, 4}, // 148 DLG_FS_PDF24
};

// Row numbers in the order of the built-in file-type list.
const int kOrder[kRowCount] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  101, 139, 140, 141, 142,
    17,  18,  16,  122, 19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  93,  94,  95,  96,  97,  98,
    99,  100, 105, 106, 107, 108, 109, 110, 111, 112, 113, 119, 30,  31,  32,  33,  34,  35,  36,  37,  38,
    43,  44,  45,  46,  104, 144, 145, 146, 147, 148, 103, 102, 47,  48,  49,  143, 50,  51,  52,  53,  54,
    136, 137, 138, 55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  120, 121,
    39,  40,  41,  42,  71,  72,  73,  74,  75,  76,  89,  90,  91,  92,  85,  86,  87,  88,  123, 124, 125,
    126, 77,  78,  79,  80,  81,  82,  83,  84,  114, 115, 116, 117, 118, 127, 128, 129, 130, 131, 132, 133,
    134, 135};

const int kFourModes[] = {1,  3,  11, 17, 22, 24, 25, 27, 28, 29,  85,  86,  87,  88,  91,  92,  93,  94,
                          95, 112, 119, 134, 138, 139, 146, 147, 148, 149, 150, 151, 152};
const int kTwoModes[] = {2, 69, 70, 80, 81, 82, 83, 99};
const int kStampFormats[] = {10, 20, 21, 23, 96, 97, 98, 101, 138};

struct Ext {
    int text;
    int format;
};
const Ext kExtensions[] = {
    {623, 1},   {615, 2},   {627, 3},   {627, 11},  {627, 17},  {627, 22},  {627, 24},  {627, 25},  {627, 27},
    {627, 28},  {627, 29},  {627, 85},  {627, 86},  {627, 87},  {627, 88},  {627, 93},  {627, 94},  {627, 95},
    {626, 4},   {605, 5},   {605, 20},  {605, 26},  {605, 31},  {628, 6},   {628, 84},  {606, 10},  {606, 21},
    {606, 23},  {606, 30},  {606, 65},  {622, 14},  {622, 74},  {630, 15},  {611, 16},  {611, 63},  {611, 64},
    {607, 50},  {607, 129}, {607, 130}, {607, 131}, {619, 51},  {614, 52},  {621, 53},  {632, 54},  {625, 55},
    {618, 56},  {610, 66},  {610, 67},  {610, 68},  {629, 69},  {629, 70},  {616, 71},  {616, 72},  {616, 73},
    {608, 75},  {624, 76},  {617, 77},  {617, 78},  {617, 79},  {613, 80},  {613, 81},  {613, 82},  {613, 83},
    {609, 89},  {609, 90},  {609, 125}, {609, 126}, {609, 127}, {609, 128}, {633, 91},  {634, 92},  {612, 96},
    {612, 97},  {612, 98},  {612, 101}, {620, 99},  {639, 102}, {639, 103}, {638, 104}, {638, 105}, {637, 106},
    {637, 107}, {636, 108}, {642, 109}, {641, 110}, {640, 111}, {640, 112}, {2927, 114}, {635, 115}, {631, 116},
    {2888, 119}, {643, 122}, {2900, 132}, {2900, 133}, {2883, 134}, {2918, 142}, {2918, 143}, {2947, 146},
    {2947, 147}, {2947, 148}, {2947, 149}, {2947, 150}, {2947, 151}, {2947, 152}, {2930, 153}};

template <size_t N>
bool In(const int (&set)[N], int v) {
    for (int x : set)
        if (x == v) return true;
    return false;
}

} // namespace

const SaveRow &Row(int nRow) { return kRows[nRow]; }
const SaveSub &Sub(const SaveRow &row, int nIndex) { return kSubs[row.firstSub + nIndex]; }
int DisplayRow(int nPosition) { return kOrder[nPosition]; }
int DisplayPosition(int nRow) {
    for (int i = 0; i < kRowCount; ++i)
        if (kOrder[i] == nRow) return i;
    return -1;
}
int MultipageModes(int nFormat) {
    if (In(kFourModes, nFormat)) return 4;
    if (In(kTwoModes, nFormat)) return 2;
    return 0;
}
int ExtensionText(int nFormat) {
    for (const Ext &e : kExtensions)
        if (e.format == nFormat) return e.text;
    return -1;
}
bool QualityValid(int nFormat, int nQuality) {
    switch (nFormat) {
    case 10: case 11: case 21: case 22: case 23: case 24: case 83: case 98: case 101:
        return nQuality >= 2 && nQuality <= 255;
    case 20: return (nQuality >= -9 && nQuality <= -1) || (nQuality >= 2 && nQuality <= 255);
    default: return true;
    }
}
bool StampFormat(int nFormat) { return In(kStampFormats, nFormat); }

} // namespace yxdlg
