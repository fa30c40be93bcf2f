// yxconvert: converts image files between the formats the plug-ins of this
// build read and write, and prints what the engine knows of a file.
// Run `yxconvert --help` for the options.
#include <yx/yxfile.h>
#include <yx/yxveckernel.h>

#include "yxconvert_late.h"
#include "yxconvert_dicom.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#ifndef YX_VERSION
#define YX_VERSION "0"
#endif

namespace {

// ---- formats ------------------------------------------------------------------------------

struct Format {
    int number;
    const char *names; // what --format takes, comma-separated; the first is shown
    const char *code;  // the plug-in that serves it
    const char *description;
    bool pages;        // a save can append pages
};

// Every format number a plug-in of the toolkit reports or takes. --list shows
// the ones this build reads and writes; --info names the rest too.
constexpr Format kFormats[] = {
    {FILE_PCX, "PCX,DCX", "PCX", "PCX (DCX with pages)", true},
    {FILE_GIF, "GIF", "GIF", "GIF", true},
    {FILE_TIF, "TIF,TIFF", "TIF", "TIFF", true},
    {FILE_TGA, "TGA", "TGA", "Targa", false},
    {FILE_CMP, "CMP", "CMP", "CMP", false},
    {FILE_BMP, "BMP", "BMP", "Windows bitmap", false},
    {FILE_JFIF, "JPG,JPEG,JFIF,JPE", "CMP", "JPEG (JFIF)", false},
    {FILE_JTIF, "TIFF-JPEG", "CMP", "TIFF with JPEG pages", true},
    {FILE_OS2, "OS2", "BMP", "OS/2 bitmap", false},
    {FILE_WMF, "WMF", "WMF", "Windows metafile", false},
    {FILE_EPS, "EPS", "EPS", "Encapsulated PostScript", false},
    {FILE_TIFLZW, "TIFF-LZW", "TIF", "TIFF, LZW", true},
    {FILE_YORL, "CMP-20", "CMP", "CMP (older header)", false},
    {FILE_YORL1JFIF, "JPEG-411", "CMP", "JPEG (JFIF) 4:1:1", false},
    {FILE_YORL1JTIF, "TIFF-JPEG-411", "CMP", "TIFF with JPEG 4:1:1 pages", true},
    {FILE_YORL2JFIF, "JPEG-422", "CMP", "JPEG (JFIF) 4:2:2", false},
    {FILE_YORL2JTIF, "TIFF-JPEG-422", "CMP", "TIFF with JPEG 4:2:2 pages", true},
    {FILE_CCITT, "TIFF-CCITT", "TIF", "TIFF, CCITT modified Huffman", true},
    {FILE_YORL1BIT, "YMB", "YMB", "YMB bi-level", false},
    {FILE_CCITT_GROUP3_1DIM, "TIFF-G3", "TIF", "TIFF, CCITT group 3 1D", true},
    {FILE_CCITT_GROUP3_2DIM, "TIFF-G3-2D", "TIF", "TIFF, CCITT group 3 2D", true},
    {FILE_CCITT_GROUP4, "TIFF-G4", "TIF", "TIFF, CCITT group 4", true},
    {FILE_YORL1BITA, "YMA", "YMA", "YMA bi-level", false},
    {FILE_CALS, "CALS", "CAL", "CALS raster", false},
    {FILE_MAC, "MAC", "MAC", "MacPaint", false},
    {FILE_IMG, "IMG", "IMG", "GEM image", false},
    {FILE_MSP, "MSP", "MSP", "Microsoft Paint", false},
    {FILE_WPG, "WPG", "WPG", "WordPerfect graphic", false},
    {FILE_RAS, "RAS,SUN", "RAS", "Sun raster", false},
    {FILE_PCT, "PCT,PICT", "PCT", "Macintosh PICT", false},
    {FILE_PCD, "PCD", "PCD", "Photo CD", false},
    {FILE_DXF, "DXF", "DXF", "AutoCAD DXF", false},
    {FILE_AVI, "AVI", "AVI", "AVI video (frames as pages)", false},
    {FILE_MPEG1, "MPG,MPEG,M1V", "MPG", "MPEG-1 video (frames as pages)", false},
    {FILE_MPEG2, "MPEG2,M2V,VOB", "MPG", "MPEG-2 video (frames as pages)", false},
    {FILE_FLI, "FLI", "FLC", "Autodesk FLI", false},
    {FILE_CGM, "CGM", "CGM", "CGM metafile", false},
    {FILE_FAX_G3_1D, "FAX-G3,G3", "FAX", "raw fax, group 3 1D", false},
    {FILE_FAX_G3_2D, "FAX-G3-2D", "FAX", "raw fax, group 3 2D", false},
    {FILE_FAX_G4, "FAX-G4,G4", "FAX", "raw fax, group 4", false},
    {FILE_WFX_G3_1D, "WFX,WFX-G3", "WFX", "WinFax, group 3", true},
    {FILE_WFX_G4, "WFX-G4", "WFX", "WinFax, group 4", true},
    {FILE_ICA_G3_1D, "ICA,ICA-G3", "ICA", "IOCA in MO:DCA, group 3 1D", false},
    {FILE_ICA_G3_2D, "ICA-G3-2D", "ICA", "IOCA in MO:DCA, group 3 2D", false},
    {FILE_ICA_G4, "ICA-G4", "ICA", "IOCA in MO:DCA, group 4", false},
    {FILE_OS2_2, "OS2-2", "BMP", "OS/2 2.x bitmap", false},
    {FILE_PNG, "PNG", "PNG", "PNG", false},
    {FILE_PSD, "PSD", "PSD", "Photoshop", false},
    {FILE_RAWICA_G3_1D, "RAWICA-G3", "ICA", "bare IOCA, group 3 1D", false},
    {FILE_RAWICA_G3_2D, "RAWICA-G3-2D", "ICA", "bare IOCA, group 3 2D", false},
    {FILE_RAWICA_G4, "RAWICA-G4", "ICA", "bare IOCA, group 4", false},
    {FILE_FPX, "FPX", "FPX", "FlashPix", true},
    {FILE_FPX_SINGLE_COLOR, "FPX-SINGLE,FPX-SINGLE-COLOR", "FPX", "FlashPix, single-colour tiles", true},
    {FILE_FPX_JPEG, "FPX-JPEG", "FPX", "FlashPix, JPEG tiles", true},
    {FILE_FPX_JPEG_QFACTOR, "FPX-JPEG-Q", "FPX", "FlashPix, JPEG tiles of a chosen quality", true},
    {FILE_BMP_RLE, "BMP-RLE,BMP_RLE", "BMP", "Windows bitmap, run-length coded", false},
    {FILE_TIF_CMYK, "TIFF-CMYK", "TIF", "TIFF, CMYK", true},
    {FILE_TIFLZW_CMYK, "TIFF-LZW-CMYK", "TIF", "TIFF, CMYK, LZW", true},
    {FILE_TIF_PACKBITS, "TIFF-PACKBITS", "TIF", "TIFF, PackBits", true},
    {FILE_TIF_PACKBITS_CMYK, "TIFF-PACKBITS-CMYK", "TIF", "TIFF, CMYK, PackBits", true},
    {FILE_DICOM_GRAY, "DICOM", "DIC", "DICOM, gray", false},
    {FILE_DICOM_COLOR, "DICOM-COLOR", "DIC", "DICOM, colour", false},
    {FILE_DICOM_RLE_GRAY, "DICOM-RLE", "DIC", "DICOM, gray, RLE", false},
    {FILE_DICOM_RLE_COLOR, "DICOM-RLE-COLOR", "DIC", "DICOM, colour, RLE", false},
    {FILE_DICOM_JPEG_GRAY, "DICOM-JPEG", "DIC", "DICOM, gray, JPEG", false},
    {FILE_DICOM_JPEG_COLOR, "DICOM-JPEG-COLOR", "DIC", "DICOM, colour, JPEG", false},
    {FILE_WIN_ICO, "ICO", "BMP", "Windows icon", true},
    {FILE_WIN_CUR, "CUR", "BMP", "Windows cursor", true},
    {FILE_TIF_YCC, "TIFF-YCC", "TIF", "TIFF, YCbCr", true},
    {FILE_TIFLZW_YCC, "TIFF-LZW-YCC", "TIF", "TIFF, YCbCr, LZW", true},
    {FILE_TIF_PACKBITS_YCC, "TIFF-PACKBITS-YCC", "TIF", "TIFF, YCbCr, PackBits", true},
    {FILE_EXIF, "EXIF-TIFF", "TIF", "Exif TIFF", false},
    {FILE_EXIF_YCC, "EXIF-TIFF-YCC", "TIF", "Exif TIFF, YCbCr", false},
    {FILE_EXIF_JPEG, "EXIF,EXIF-JPEG", "CMP", "Exif JPEG", false},
    {FILE_AWD, "AWD", "AWD", "fax document (AWD)", false},
    {FILE_EXIF_JPEG_411, "EXIF-JPEG-411", "CMP", "Exif JPEG 4:1:1", false},
    {FILE_PBM_ASCII, "PBM-ASCII,PBM_ASCII", "PNM", "PBM, text", false},
    {FILE_PBM_BINARY, "PBM", "PNM", "PBM", false},
    {FILE_PGM_ASCII, "PGM-ASCII,PGM_ASCII", "PNM", "PGM, text", false},
    {FILE_PGM_BINARY, "PGM", "PNM", "PGM", false},
    {FILE_PPM_ASCII, "PPM-ASCII,PPM_ASCII", "PNM", "PPM, text", false},
    {FILE_PPM_BINARY, "PPM,PNM", "PNM", "PPM", false},
    {FILE_CUT, "CUT", "CUT", "Dr. Halo CUT", false},
    {FILE_XPM, "XPM", "XPM", "X pixmap", false},
    {FILE_XBM, "XBM", "XBM", "X bitmap", false},
    {FILE_IFF_ILBM, "IFF,ILBM,LBM", "IFF", "IFF ILBM", true},
    {FILE_IFF_CAT, "IFF-CAT", "IFF", "IFF CAT of ILBM pictures", true},
    {FILE_XWD, "XWD-READ", "XWD", "X window dump", false},
    {FILE_CLP, "CLP", "CLP", "Windows clipboard file", false},
    {FILE_JBIG, "JBG,JBIG", "JBG", "JBIG", false},
    {FILE_EMF, "EMF", "WMF", "enhanced metafile", false},
    {FILE_ICA_IBM_MMR, "ICA-MMR", "ICA", "IOCA in MO:DCA, IBM MMR", false},
    {FILE_RAWICA_IBM_MMR, "RAWICA-MMR", "ICA", "bare IOCA, IBM MMR", false},
    {FILE_ANI, "ANI", "ANI", "animated cursor", true},
    {FILE_LASERDATA, "LASERDATA", "FAX", "LaserData fax", false},
    {FILE_CALS4, "CALS4", "CAL", "CALS type 4", false},
    {FILE_CALS2, "CALS2", "CAL", "CALS type 2", false},
    {FILE_CALS3, "CALS3", "TIF", "CALS type 3", false},
    {FILE_XWD10, "XWD10", "XWD", "X10 window dump", false},
    {FILE_XWD11, "XWD,XWD11", "XWD", "X11 window dump", false},
    {FILE_FLC, "FLC", "FLC", "Autodesk FLC", true},
    {FILE_KDC, "KDC", "TIF", "Kodak KDC", false},
    {FILE_TIF_CMP, "TIFF-CMP", "CMP", "TIFF with CMP pages", true},
    {FILE_TIF_JBIG, "TIFF-JBIG", "TIF", "TIFF with JBIG pages", true},
    {FILE_TIF_UNKNOWN, "TIFF-OTHER", "TIF", "TIFF of a compression no plug-in here reads", false},
    {FILE_SGI, "SGI,RGB", "SGI", "SGI image", false},
    {FILE_SGI_RLE, "SGI-RLE", "SGI", "SGI image, run-length coded", false},
    {FILE_RAS_PDF, "PDF", "PDF", "PDF, raster pages", true},
    {FILE_RAS_PDF_G3_1D, "PDF-G3", "PDF", "PDF, CCITT group 3 pages", true},
    {FILE_RAS_PDF_G3_2D, "PDF-G3-2D", "PDF", "PDF, CCITT group 3 2D pages", true},
    {FILE_RAS_PDF_G4, "PDF-G4", "PDF", "PDF, CCITT group 4 pages", true},
    {FILE_RAS_PDF_JPEG, "PDF-JPEG", "PDF", "PDF, JPEG pages", true},
    {FILE_RAS_PDF_JPEG_422, "PDF-JPEG-422", "PDF", "PDF, JPEG 4:2:2 pages", true},
    {FILE_RAS_PDF_JPEG_411, "PDF-JPEG-411", "PDF", "PDF, JPEG 4:1:1 pages", true},
    {FILE_RAW, "RAW", "RAW", "raw data", false},
};

// The plug-ins, by the code of their module (yxf<code>.so), as --list shows them.
struct Plugin {
    const char *code, *description;
};
constexpr Plugin kPlugins[] = {
    {"BMP", "Windows and OS/2 bitmaps, icons, cursors"}, {"PNM", "PBM, PGM, PPM, PAM"},
    {"GIF", "GIF 87a and 89a, animations"}, {"TIF", "TIFF (none, LZW, PackBits, CCITT, JPEG, JBIG), Exif TIFF"},
    {"CMP", "JPEG (JFIF, Exif, lossless, progressive), CMP"}, {"JBG", "JBIG"}, {"PCX", "PCX, DCX"},
    {"TGA", "Targa"}, {"PSD", "Photoshop"}, {"ANI", "animated cursors"}, {"FLC", "Autodesk FLI and FLC"},
    {"CLP", "Windows clipboard files"}, {"RAS", "Sun raster"}, {"SGI", "SGI images"}, {"XWD", "X window dumps"},
    {"XPM", "X pixmaps"}, {"XBM", "X bitmaps"}, {"RAW", "raw data described by the caller"},
    {"IFF", "IFF ILBM and CAT"}, {"MAC", "MacPaint"}, {"IMG", "GEM images"}, {"MSP", "Microsoft Paint"},
    {"CUT", "Dr. Halo CUT"}, {"WPG", "WordPerfect graphics"}, {"PCT", "Macintosh PICT bitmaps"},
    {"YMB", "YMB bi-level"}, {"YMA", "YMA bi-level"}, {"FAX", "raw CCITT fax, LaserData"},
    {"ICA", "IOCA, bare or in MO:DCA"}, {"WFX", "WinFax"}, {"AWD", "fax documents (AWD)"},
    {"AVI", "AVI video frames"}, {"MPG", "MPEG-1 and MPEG-2 video frames"}, {"PCD", "Photo CD"}, {"PNG", "PNG"}, {"WMF", "Windows metafiles"},
    {"EPS", "Encapsulated PostScript"}, {"CAL", "CALS raster"}, {"DIC", "DICOM"}, {"FPX", "FlashPix"},
    {"DXF", "AutoCAD DXF"}, {"CGM", "CGM metafiles"}, {"PDF", "PDF, PostScript and EPS pages"},
    {"PLT", "HP-GL plotter files"}, {"DWF", "Autodesk DWF"}, {"DRW", "DRW drawings"},
    {"DWG", "AutoCAD DWG (R13 and R14)"}, {"DGN", "MicroStation DGN"}, {"VEC", "vector dump"},
};

const Plugin *FindPlugin(const std::string &code) {
    for (const auto &p : kPlugins)
        if (code == p.code) return &p;
    return nullptr;
}

// Formats the vector plug-ins write drawings in: with a drawing as IN, OUT in
// one of them is converted drawing to drawing through the vector kernel.
constexpr Format kDrawingFormats[] = {
    {FILE_DXF, "DXF", "DXF", "AutoCAD DXF (R12)", false},
    {FILE_PLT, "PLT,HPGL,HGL", "PLT", "HP-GL plotter file", false},
    {FILE_CGM, "CGM", "CGM", "CGM metafile", false},
    {FILE_DWF, "DWF", "DWF", "Autodesk DWF", false},
    {FILE_DRW, "DRW", "DRW", "DRW drawing", false},
    {FILE_VECTOR_DUMP, "VEC,VECDUMP", "VEC", "vector dump", false},
    {FILE_WMF, "WMF", "WMF", "Windows metafile", false},
    {FILE_EMF, "EMF", "WMF", "enhanced metafile", false},
};

// Folder suffixes OUT may end in that are not a format name.
struct Extension {
    const char *ext;
    int format;
};
constexpr Extension kExtensions[] = {
    {"TIF", FILE_TIF}, {"TIFF", FILE_TIF}, {"JPG", FILE_JFIF}, {"JPEG", FILE_JFIF}, {"JPE", FILE_JFIF},
    {"JFIF", FILE_JFIF}, {"PNM", FILE_PPM_BINARY}, {"XWD", FILE_XWD11}, {"LBM", FILE_IFF_ILBM},
    {"RGB", FILE_SGI}, {"BW", FILE_SGI}, {"JBG", FILE_JBIG}, {"PICT", FILE_PCT}, {"ICO", FILE_WIN_ICO},
    {"DCM", FILE_DICOM_GRAY},
};

std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const Format *FindFormat(int number) {
    for (const auto &f : kFormats)
        if (f.number == number) return &f;
    return nullptr;
}

const Format *FindDrawingFormat(int number) {
    for (const auto &f : kDrawingFormats)
        if (f.number == number) return &f;
    return nullptr;
}

bool NameListed(const char *list, const std::string &u) {
    const std::string names = list;
    size_t start = 0;
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        if (comma == std::string::npos) comma = names.size();
        if (names.compare(start, comma - start, u) == 0) return true;
        start = comma + 1;
    }
    return false;
}

bool ParseInt(const char *s, int &out) {
    if (!s || !*s) return false;
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (*end || errno || v < -2147483647L || v > 2147483647L) return false;
    out = static_cast<int>(v);
    return true;
}

// A --format argument: a name from the table or a number; -1 when unknown.
int FormatFromName(const std::string &name) {
    int number = 0;
    if (ParseInt(name.c_str(), number)) return number > 0 ? number : -1;
    const std::string u = Upper(name);
    for (const auto &f : kFormats)
        if (NameListed(f.names, u)) return f.number;
    for (const auto &f : kDrawingFormats)
        if (NameListed(f.names, u)) return f.number;
    return -1;
}

int FormatFromExtension(const std::string &file) {
    const size_t dot = file.rfind('.'), slash = file.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return -1;
    const std::string ext = Upper(file.substr(dot + 1));
    for (const auto &e : kExtensions)
        if (ext == e.ext) return e.format;
    const int f = FormatFromName(ext);
    return f > 0 && (FindFormat(f) || FindDrawingFormat(f)) ? f : -1;
}

// Formats the engine reports that no plug-in of this build writes: drawings,
// EPS previews and other kinds only read.
struct ReadName {
    int number;
    const char *description;
};
constexpr ReadName kReadNames[] = {
    {FILE_DWG, "AutoCAD DWG"},
    {FILE_INTERGRAPH_VECTOR, "MicroStation DGN"},
    {FILE_INTERGRAPH_RLE, "Intergraph run-length raster"},
    {FILE_RASTER_DUMP, "raster dump"},
    {FILE_EPSTIFF, "Encapsulated PostScript, TIFF preview"},
    {FILE_EPSWMF, "Encapsulated PostScript, WMF preview"},
    {FILE_TIF_DXF, "TIFF with DXF pages"},
    {FILE_POSTSCRIPT, "PostScript"},
};

std::string FormatText(int number) {
    const Format *f = FindFormat(number);
    if (!f) f = FindDrawingFormat(number);
    const char *text = f ? f->description : nullptr;
    for (const auto &r : kReadNames)
        if (!text && r.number == number) text = r.description;
    return std::to_string(number) + " (" + (text ? text : "unknown to yxconvert") + ")";
}

// Drawings: rendered to a size the tool picks (--size, --dpi, or the
// drawing's extent fitted into 2048 pixels).
bool IsDrawing(int f) {
    return f == FILE_DXF || f == FILE_DWG || f == FILE_INTERGRAPH_VECTOR || f == FILE_DRW || f == FILE_DWF ||
           f == FILE_PLT || f == FILE_CGM || f == FILE_WMF || f == FILE_EMF || f == FILE_VECTOR_DUMP ||
           f == FILE_TIF_DXF;
}
bool IsMetafile(int f) { return f == FILE_WMF || f == FILE_EMF; }

bool IsJpegFamily(int f) {
    return f == FILE_JFIF || f == FILE_JTIF || (f >= FILE_YORL1JFIF && f <= FILE_YORL2JTIF) ||
           f == FILE_EXIF_JPEG || f == FILE_EXIF_JPEG_411;
}
bool IsCmpFamily(int f) { return f == FILE_CMP || f == FILE_YORL || f == FILE_TIF_CMP; }
bool LosslessAllowed(int f) {
    return f == FILE_JFIF || f == FILE_JTIF || (f >= FILE_YORL1JFIF && f <= FILE_YORL2JTIF) ||
           f == FILE_DICOM_JPEG_GRAY || f == FILE_DICOM_JPEG_COLOR;
}
// Formats that keep 16-bit gray samples as they are.
bool Keeps16BitGray(int f) {
    return f == FILE_PGM_BINARY || f == FILE_PGM_ASCII || f == FILE_TIF || f == FILE_TIFLZW ||
           f == FILE_TIF_PACKBITS || ydcm::IsDicomGray(f);
}

// ---- statuses -----------------------------------------------------------------------------

struct StatusText {
    int status;
    const char *name;
    const char *meaning;
};

constexpr StatusText kStatuses[] = {
    {0, "failure", "the operation did not succeed"},
    {-1, "no memory", "not enough memory for the picture"},
    {-2, "invalid bitmap", "the bitmap handed over is not valid"},
    {-4, "seek error", "a position in the file could not be reached (the file is cut short?)"},
    {-5, "write error", "the file could not be written in full (disk full?)"},
    {-7, "read error", "the file ends before its data does (truncated or damaged)"},
    {-8, "no file name", "no file name was given"},
    {-9, "invalid format", "invalid or unknown file format"},
    {-10, "cannot open", "the file cannot be opened (missing, or no permission)"},
    {-11, "out of range", "width or height outside what the format holds"},
    {-12, "sub-type not supported", "the format is known, but not this kind of it"},
    {-13, "invalid parameter", "an option or value the operation does not take"},
    {-14, "cannot create", "the output file cannot be created (folder missing, or no permission)"},
    {-15, "unknown compression", "the file's compression is not one this build reads"},
    {-16, "not available", "no plug-in of this build does this for the format"},
    {-19, "data check error", "the data fail their check (damaged file)"},
    {-21, "quality out of range", "the quality factor is not one this format takes"},
    {-23, "invalid compression", "the compression asked for is not one this format writes"},
    {-27, "bits per pixel not supported", "the format does not hold pictures of this depth"},
    {-28, "outside the picture", "the area asked for lies outside the picture"},
    {-30, "internal error", "an internal table is missing"},
    {-36, "quality out of range", "the quality factor is not one this format takes"},
    {-38, "format not served", "the compression engine does not write this format"},
    {-57, "rows missing", "rows of the picture are missing from the file (damaged)"},
    {-65, "no stamp", "the file has no stamp (thumbnail)"},
    {-70, "bad fax data", "invalid group 3 data (damaged)"},
    {-71, "fax data end", "the group 3 data end too early (damaged)"},
    {-72, "fax data end", "end of code in the fax data (damaged)"},
    {-73, "premature end", "the data end early in a row (truncated)"},
    {-74, "premature end of line", "an end-of-line code comes too early (damaged)"},
    {-75, "premature end of line", "an end-of-line code comes too early (damaged)"},
    {-76, "premature end of line", "an end-of-line code comes too early (damaged)"},
    {-77, "premature end of line", "an end-of-line code comes too early (damaged)"},
    {-140, "bad tag", "a TIFF tag is not valid"},
    {-141, "stamp size", "the stamp is too big or of a depth the format does not take"},
    {-310, "page not found", "the file has no such page"},
    {-311, "only page", "the only page of a file cannot be deleted"},
    {-351, "nothing to do", "there is nothing to write"},
    // the rest of what the engine and its plug-ins answer
    {-3, "no memory", "not enough memory for the picture"},
    {-6, "file missing", "the file is not there"},
    {-20, "invalid format number", "the format number is not one the engine knows"},
    {-29, "stopped", "the operation was stopped (by a callback or the user)"},
    {-31, "codec busy", "the compression engine is busy with another picture"},
    {-32, "bad JPEG table", "a JPEG table is of a kind the codec does not take (damaged)"},
    {-34, "no data", "the compressed data hold no picture"},
    {-37, "bad Exif data", "the Exif block is not valid (damaged)"},
    {-40, "colour kind", "the JPEG's colour kind is not one the codec reads"},
    {-41, "pixel description", "the picture's pixel description is not valid"},
    {-44, "image size", "the JPEG's image size is not valid (damaged)"},
    {-45, "tile size", "the tile size is not valid"},
    {-46, "window", "the area asked for is not inside the picture"},
    {-48, "sampling factors", "the JPEG's sampling factors are not valid (damaged)"},
    {-49, "quantisation table", "a quantisation table is missing or not valid (damaged)"},
    {-50, "DC table", "a DC Huffman table is not valid (damaged)"},
    {-51, "AC table", "an AC Huffman table is not valid (damaged)"},
    {-52, "short segment", "a JPEG segment is shorter than its content (damaged)"},
    {-53, "no source", "the compressed data have no source"},
    {-54, "DC table missing", "a DC Huffman table the scan uses is missing (damaged)"},
    {-55, "AC table missing", "an AC Huffman table the scan uses is missing (damaged)"},
    {-56, "crop", "the crop rectangle lies outside the picture"},
    {-58, "no rows", "the compressed data end before the picture's rows (truncated)"},
    {-59, "request mode", "the request is not one the codec takes for these data"},
    {-62, "corrupt data", "the compressed data are corrupt (damaged)"},
    {-78, "bad version", "the file's version is not one this build reads"},
    {-92, "not enough images", "the operation needs more pictures than were given"},
    {-99, "stopped", "the operation was stopped by its row callback"},
    {-100, "stopped", "the operation was cancelled"},
    {-101, "FlashPix error", "the FlashPix library failed (error 1)"},
    {-103, "FlashPix write error", "the FlashPix storage did not take a write (disk full?)"},
    {-105, "FlashPix argument", "a value is outside what FlashPix takes"},
    {-107, "FlashPix buffer too small", "the buffer is too small for the FlashPix data"},
    {-109, "FlashPix compression", "the FlashPix page's compression is not one this build writes into"},
    {-112, "FlashPix not started", "the FlashPix library is not started"},
    {-113, "FlashPix read only", "the FlashPix picture was opened for reading only"},
    {-119, "FlashPix data not usable", "the FlashPix page or file is missing, short or inconsistent (damaged)"},
    {-131, "FlashPix not created", "the FlashPix file cannot be created or opened for writing"},
    {-142, "stamp corrupted", "the stamp is present but its data are damaged"},
    {-144, "empty", "there is nothing in the picture (an IFF CAT without pictures)"},
    {-145, "unchanged", "the picture has not changed"},
    {-149, "fault", "an unexpected fault stopped the operation"},
    {-290, "buffer too small", "the buffer given is too small"},
    {-309, "DXF plug-in needed", "the DXF plug-in is required for this (not in this build?)"},
    {-319, "JBIG plug-in needed", "the JBIG plug-in is required for this (not in this build?)"},
    {-353, "no vector kernel", "the vector kernel is required for this and did not load"},
    {-360, "MPEG width", "the width is not one the MPEG profile and level take"},
    {-361, "MPEG height", "the height is not one the MPEG profile and level take"},
    {-362, "MPEG aspect ratio", "the aspect ratio code is not valid"},
    {-363, "MPEG bit rate", "the bit rate is above what the level takes"},
    {-364, "MPEG buffer size", "the VBV buffer size is not valid for the level"},
    {-365, "MPEG chroma format", "the chroma format is not valid for the profile"},
    {-366, "MPEG video format", "the video format code is not valid"},
    {-367, "MPEG colour primaries", "the colour primaries code is not valid"},
    {-368, "MPEG transfer", "the transfer characteristics code is not valid"},
    {-369, "MPEG matrix", "the matrix coefficients code is not valid"},
    {-370, "MPEG display width", "the display width is not valid"},
    {-371, "MPEG display height", "the display height is not valid"},
    {-372, "MPEG DC precision", "the intra DC precision is not valid for the profile"},
    {-373, "MPEG frame rate", "the frame rate is not one MPEG takes"},
    {-374, "MPEG motion search", "the motion search range is not valid"},
    {-375, "MPEG profile", "the profile is not valid"},
    {-376, "MPEG level", "the level is not valid"},
    {-377, "MPEG profile", "the profile is not one the encoder writes"},
    {-378, "MPEG profile and level", "the profile and level do not go together"},
    {-379, "MPEG profile", "the Simple profile takes no B pictures"},
    {-380, "MPEG field coding", "the field and repeat settings are not valid for the stream"},
    {-381, "MPEG sample rate", "width x height x frame rate is above what the level takes"},
    {-404, "tag not found", "the file has no such tag"},
    {-500, "drawing locked", "the drawing is locked"},
    {-578, "MPEG GOP", "the GOP length is not a multiple of the B picture distance"},
};

const StatusText *FindStatus(int status) {
    for (const auto &s : kStatuses)
        if (s.status == status) return &s;
    return nullptr;
}

// Statuses that say the data are damaged or cut short rather than unreadable.
bool IsDamage(int status) {
    return status > 1 || status == -7 || status == -4 || status == -19 || status == -57 ||
           (status <= -70 && status >= -77);
}

enum class Step { Load, Info, Save };

// "-11 out of range: an icon is at most 255 pixels wide", with the meaning
// made particular where the step and the format tell more.
std::string Describe(int status, Step step, int format) {
    const StatusText *s = FindStatus(status);
    std::string name = s ? s->name : "error";
    std::string meaning = s ? s->meaning : "a status this tool has no text for";
    if (step == Step::Save) {
        if (status == -11 && (format == FILE_WIN_ICO || format == FILE_WIN_CUR || format == FILE_ANI))
            meaning = "an icon or cursor is at most 255 pixels wide and high";
        else if (status == -11)
            meaning = "the picture is wider or higher than " + FormatText(format) + " holds";
        else if (status == -27 && (format == FILE_DICOM_JPEG_GRAY || format == FILE_DICOM_JPEG_COLOR))
            meaning = "lossy JPEG holds at most 12 bits of gray: give --lossless, or --bpp 8";
        else if (status == -27)
            meaning = FormatText(format) + " does not hold pictures of this depth: give --bpp";
        else if (status == -16)
            meaning = "no plug-in of this build writes " + FormatText(format) + " (see --list)";
        else if (status == -21 && IsJpegFamily(format))
            meaning = "JPEG takes --quality 2 to 255; a 16-bit picture needs --lossless or --bpp 8";
        else if (status == -10 || status == -14)
            meaning = "the output cannot be created (folder missing, or no permission)";
    } else if (status == -16) {
        meaning = "no plug-in of this build reads this kind of file (see --list)";
    }
    return std::to_string(status) + " " + name + ": " + meaning;
}

// ---- signatures of files this build may not read ----------------------------------------

uint16_t Get16(const uint8_t *p, bool le) { return le ? p[0] | p[1] << 8 : p[0] << 8 | p[1]; }
uint32_t Get32(const uint8_t *p, bool le) {
    return le ? p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24 : uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

const char *TiffCompressionName(int c) {
    switch (c) {
    case 1: return "none";
    case 2: return "CCITT modified Huffman";
    case 3: return "CCITT group 3";
    case 4: return "CCITT group 4";
    case 5: return "LZW";
    case 6: return "old-style JPEG";
    case 7: return "JPEG";
    case 8: return "Deflate";
    case 32946: return "Deflate";
    case 32773: return "PackBits";
    case 34661: return "JBIG";
    case 34676: return "SGI LogLuv";
    case 34712: return "JPEG 2000";
    case 34887: return "LERC";
    case 34925: return "LZMA";
    case 50000: return "Zstandard";
    case 50001: return "WebP";
    case 50002: return "JPEG XL";
    default: return "unknown";
    }
}

// What a file's first bytes say it is, when this build cannot read it: empty
// when the signature says nothing more than the status does.
std::string UnsupportedKind(const std::vector<uint8_t> &b) {
    auto starts = [&](std::string_view sig, size_t at = 0) {
        return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
    };
    using namespace std::string_view_literals;
    if (starts("\x89PNG\r\n\x1a\n")) return "PNG files are not supported";
    if (starts("RIFF") && starts("WEBP", 8)) return "WebP files are not supported";
    if (starts("ftyp", 4) && (starts("avif", 8) || starts("avis", 8))) return "AVIF files are not supported";
    if (starts("ftyp", 4) && (starts("heic", 8) || starts("heix", 8) || starts("mif1", 8)))
        return "HEIF files are not supported";
    if (starts("\0\0\0\x0cjP  "sv) || starts("\xff\x4f\xff\x51")) return "JPEG 2000 files are not supported";
    if (starts("\xff\x0a") || starts("\0\0\0\x0cJXL "sv)) return "JPEG XL files are not supported";
    if (starts("DICM", 128)) return "DICOM files are not supported";
    if (starts("\xd7\xcd\xc6\x9a")) return "Windows metafiles are not supported";
    if (starts("\x01\0\0\0"sv) && starts(" EMF", 40)) return "enhanced metafiles are not supported";
    if (starts("v/1\x01")) return "OpenEXR files are not supported";
    if (starts("#?RADIANCE") || starts("#?RGBE")) return "Radiance HDR files are not supported";
    if (starts("qoif")) return "QOI files are not supported";
    if (starts("SIMPLE  =")) return "FITS files are not supported";
    if (starts("AT&TFORM")) return "DjVu files are not supported";
    if (starts("<svg") || (starts("<?xml") && b.size() < 4096)) return "SVG and other XML files are not supported";
    // transport stream packets: 188 bytes, or 192 with a time stamp ahead of each
    if ((b.size() > 376 && b[0] == 0x47 && b[188] == 0x47 && b[376] == 0x47) ||
        (b.size() > 388 && b[4] == 0x47 && b[196] == 0x47 && b[388] == 0x47))
        return "MPEG transport streams are not supported (this build reads MPEG-1 and MPEG-2 video streams and "
               "program streams)";
    if (starts("AutoCAD Binary DXF")) return "binary DXF files are not supported: save the drawing as text (ASCII) DXF";
    if (starts("AC10") && b.size() >= 6) {
        const std::string v(b.begin(), b.begin() + 6);
        static const struct {
            const char *version, *release;
        } kReleases[] = {{"AC1009", "R11/R12"}, {"AC1015", "AutoCAD 2000"}, {"AC1018", "AutoCAD 2004"},
                         {"AC1021", "AutoCAD 2007"}, {"AC1024", "AutoCAD 2010"}, {"AC1027", "AutoCAD 2013"},
                         {"AC1032", "AutoCAD 2018"}};
        if (v != "AC1012" && v != "AC1013" && v != "AC1014") {
            std::string release = "unknown release";
            for (const auto &r : kReleases)
                if (v == r.version) release = r.release;
            return "DWG version " + v + " (" + release + ") is not supported: this build reads R13 and R14 (AC1012 to AC1014)";
        }
    }
    {
        // plotter commands (two capitals and a number or ';') that never start a plot with IN;
        size_t i = 0;
        while (i < b.size() && (b[i] == ';' || b[i] == ' ' || b[i] == '\r' || b[i] == '\n' || b[i] == '\t')) ++i;
        const bool mnemonic = i + 2 < b.size() && std::isupper(b[i]) && std::isupper(b[i + 1]) &&
                              (std::isdigit(b[i + 2]) || b[i + 2] == ';' || b[i + 2] == '-' || b[i + 2] == ',');
        const std::string_view text(reinterpret_cast<const char *>(b.data()), std::min<size_t>(b.size(), 1024));
        if (mnemonic && text.find("IN;") == std::string_view::npos && text.find("IN\n") == std::string_view::npos)
            return "an HP-GL file without IN; (the command that starts a plot) and without a drawing in its first "
                   "1024 bytes is not read";
    }
    if (starts("\xff\xd8\xff")) {
        // the frame marker tells a coding this build refuses
        for (size_t i = 2; i + 4 <= b.size();) {
            if (b[i] != 0xFF) break;
            const uint8_t m = b[i + 1];
            if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01 || m == 0xFF) {
                i += m == 0xFF ? 1 : 2;
                continue;
            }
            if (m >= 0xC9 && m <= 0xCF && m != 0xCC)
                return "arithmetic-coded JPEG is not supported";
            if (m == 0xC3 || m == 0xC5 || m == 0xC6 || m == 0xC7 || m == 0xDE)
                return m == 0xC3 ? std::string() : "hierarchical JPEG is not supported";
            if (m == 0xDA || m == 0xD9) break;
            i += 2 + Get16(&b[i + 2], false);
        }
        return {};
    }
    const bool le = starts("II*\0"sv), be = starts("MM\0*"sv);
    if ((le || be) && b.size() >= 8) {
        const uint32_t ifd = Get32(&b[4], le);
        if (ifd + 2 > b.size()) return {};
        const uint32_t n = Get16(&b[ifd], le);
        for (uint32_t i = 0; i < n && ifd + 2 + i * 12 + 12 <= b.size(); ++i) {
            const uint8_t *e = &b[ifd + 2 + i * 12];
            if (Get16(e, le) != 259) continue;
            const int type = Get16(e + 2, le);
            const int c = type == 3 ? Get16(e + 8, le) : static_cast<int>(Get32(e + 8, le));
            return "TIFF compression " + std::to_string(c) + " (" + TiffCompressionName(c) + ") is not supported";
        }
        return {};
    }
    return {};
}

// ---- input and output ---------------------------------------------------------------------

// The input: a named file, or standard input read whole and loaded from memory.
struct Input {
    std::string name; // "-" for standard input
    std::vector<uint8_t> bytes;
    bool memory = false;

    int Open() {
        if (name != "-") return YX_OK;
        memory = true;
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        if (std::ferror(stdin)) return YX_ERR_READ;
        if (bytes.size() > 0x7FFFFFF0u) return YX_ERR_NO_MEMORY;
        return YX_OK;
    }
    const char *Shown() const { return memory ? "(standard input)" : name.c_str(); }
    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }

    int Info(struct_file_information &fi, _LOADFILEOPTION &load) {
        fi = {};
        int s = Ask(fi, load, FILEINFO_TOTALPAGES);
        if (s == YX_OK && fi.Width == 0 && fi.Height == 0) {
            // a plotter file counts its pages without measuring them: measure as well
            const int pages = fi.TotalPages;
            struct_file_information sized{};
            if (Ask(sized, load, 0) == YX_OK) {
                fi = sized;
                fi.TotalPages = pages;
            }
        }
        return s;
    }
    int Ask(struct_file_information &fi, _LOADFILEOPTION &load, uint32_t flags) {
        return memory ? Y_FileInfoMemory(bytes.data(), &fi, Size(), flags, &load)
                      : Y_FileInfo(name.c_str(), &fi, flags, &load);
    }
    int Load(struct_YORL_Bitmap &bmp, uint32_t flags, _LOADFILEOPTION &load, struct_file_information &fi) {
        // gray stays gray: 12- and 16-bit gray samples keep every bit
        return memory ? Y_LoadMemory(bytes.data(), &bmp, 0, ORDER_BGRORGRAY, flags, nullptr, nullptr, Size(), &load, &fi)
                      : Y_LoadFile(name.c_str(), &bmp, 0, ORDER_BGRORGRAY, flags, nullptr, nullptr, &load, &fi);
    }
    int Comment(int index, std::vector<uint8_t> &out, _LOADFILEOPTION &load) {
        const bool mem = MetaInMemory();
        const int size = mem ? Y_ReadFileCommentMemory(bytes.data(), index, nullptr, 0, Size(), &load)
                             : Y_ReadFileComment(name.c_str(), index, nullptr, 0, &load);
        if (size <= 0 || size > (1 << 24)) return size;
        out.assign(static_cast<size_t>(size), 0);
        return mem ? Y_ReadFileCommentMemory(bytes.data(), index, out.data(), size, Size(), &load)
                   : Y_ReadFileComment(name.c_str(), index, out.data(), size, &load);
    }
    int Tag(uint16_t tag, uint16_t *type, uint32_t *count, void *data, _LOADFILEOPTION &load) {
        return MetaInMemory() ? Y_ReadFileTagMemory(bytes.data(), tag, type, count, data, Size(), &load)
                              : Y_ReadFileTag(name.c_str(), tag, type, count, data, &load);
    }
    // Comments and tags are asked for one by one, each request reading the
    // file again: a file of a few megabytes is read once and asked in memory.
    bool MetaInMemory() {
        if (memory || metaTried) return memory || !bytes.empty();
        metaTried = true;
        struct stat st{};
        if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > (8 << 20))
            return false;
        FILE *f = std::fopen(name.c_str(), "rb");
        if (!f) return false;
        bytes.resize(static_cast<size_t>(st.st_size));
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        std::fclose(f);
        // only TIFF, JPEG and GIF files, whose plug-ins read memory as they read files
        const auto starts = [&](const char *sig, size_t n) {
            return bytes.size() >= n && std::memcmp(bytes.data(), sig, n) == 0;
        };
        if (!starts("II*\0", 4) && !starts("MM\0*", 4) && !starts("\xFF\xD8\xFF", 3) && !starts("GIF8", 4))
            bytes.clear();
        return !bytes.empty();
    }
    bool metaTried = false;
    std::vector<uint8_t> Head() {
        if (memory) return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 65536));
        std::vector<uint8_t> b(65536);
        FILE *f = std::fopen(name.c_str(), "rb");
        if (!f) return {};
        b.resize(std::fread(b.data(), 1, b.size(), f));
        std::fclose(f);
        return b;
    }
};

struct Options {
    std::string in, out; // out "-" is standard output
    int format = -1;
    int bpp = 0;
    int quality = 2;
    bool qualityGiven = false;
    bool lossless = false;
    bool info = false;
    bool acceptDamaged = false;
    bool whole = false; // --no-stream
    int firstPage = 0, lastPage = 0; // 0: the first page; lastPage -1: to the last
    int width = 0, height = 0;       // --size: the box a drawing is fitted into
    int dpi = 0;                     // --dpi: a metafile's or document's resolution
    bool append = false;             // --append: pages go after OUT's own
};

// A drawing is rendered at the size the options ask: other drawings than
// metafiles by their extent fitted into --size (or 2048 x 2048), set before
// the input is first described (raster plug-ins take no viewport); a
// metafile at --dpi, or fitted into the box by its own resolution, for which
// the input is described again. A metafile is first described at 96 dots
// per inch: at its own units per inch it may be too large to describe at all.
constexpr int kProbeDpi = 96;
void DrawingBox(const Options &o) {
    Y_2DSetViewport(o.width > 0 ? o.width : 2048, o.height > 0 ? o.height : 2048);
    Y_2DSetViewMode(0);
    Y_SetWMFResolution(o.dpi > 0 ? o.dpi : kProbeDpi);
}
bool IsDocument(int f) { return f == FILE_RAS_PDF || f == FILE_POSTSCRIPT || f == FILE_EPS; }
void SetDocumentDpi(int dpi) {
    FILEPDFOPTIONS p{};
    if (Y_GetPDFOptions(&p, sizeof p) != YX_OK) return;
    p.nXResolution = p.nYResolution = dpi;
    Y_SetPDFOptions(&p);
}
// PDF and PostScript pages: rendered at --dpi, or at the resolution that
// fits them into --size, through the PDF options (96 dots per inch else).
int FitDocument(const Options &o, Input &in, _LOADFILEOPTION &load, struct_file_information &fi) {
    if (!IsDocument(fi.Format) || (o.dpi <= 0 && o.width <= 0)) return YX_OK;
    if (o.dpi > 0) {
        SetDocumentDpi(o.dpi);
        return in.Info(fi, load);
    }
    if (fi.Width <= 0 || fi.Height <= 0 || fi.XResolution <= 0) return YX_OK;
    const double scale = std::min(static_cast<double>(o.width) / fi.Width, static_cast<double>(o.height) / fi.Height);
    const int res = static_cast<int>(std::clamp(fi.XResolution * scale, 1.0, 10000.0));
    struct_file_information more{};
    SetDocumentDpi(res + 1);
    if (in.Info(more, load) != YX_OK || more.Width > o.width || more.Height > o.height) SetDocumentDpi(res);
    return in.Info(fi, load);
}

int FitDrawing(const Options &o, Input &in, _LOADFILEOPTION &load, struct_file_information &fi) {
    if (IsDocument(fi.Format)) return FitDocument(o, in, load, fi);
    if (!IsDrawing(fi.Format)) return YX_OK;
    const int boxW = o.width > 0 ? o.width : 2048, boxH = o.height > 0 ? o.height : 2048;
    const int pages = fi.TotalPages;
    if (!IsMetafile(fi.Format)) {
        if (o.dpi > 0)
            std::fprintf(stderr, "yxconvert: warning: a drawing of %s has no size in inches: --dpi is for "
                                 "metafiles; fitted into %d x %d pixels (give --size)\n",
                         FormatText(fi.Format).c_str(), boxW, boxH);
        return YX_OK;
    }
    if (o.dpi > 0 || fi.Width <= 0 || fi.Height <= 0) return YX_OK;
    // the resolution that fits the box, in whole dots per inch: one more may still fit
    const double scale = std::min(static_cast<double>(boxW) / fi.Width, static_cast<double>(boxH) / fi.Height);
    const int res = static_cast<int>(std::clamp(kProbeDpi * scale, 1.0, 1e6));
    struct_file_information more{};
    Y_SetWMFResolution(res + 1);
    if (in.Info(more, load) != YX_OK || more.Width > boxW || more.Height > boxH) Y_SetWMFResolution(res);
    const int s = in.Info(fi, load);
    if (fi.TotalPages < pages) fi.TotalPages = pages;
    return s;
}

int Fail(const char *what, const char *file, int status, Step step, int format = 0) {
    std::fprintf(stderr, "yxconvert: %s '%s' failed: %s\n", what, file, Describe(status, step, format).c_str());
    return 1;
}

// A PDF file whose trailer names an /Encrypt dictionary: looked for in its
// first and last 64 KB (the trailer, or a cross-reference stream's dictionary).
bool PdfEncrypted(Input &in) {
    std::vector<uint8_t> head = in.Head();
    if (head.size() < 5 || std::memcmp(head.data(), "%PDF-", 5) != 0) return false;
    std::vector<uint8_t> tail;
    if (in.memory) {
        tail.assign(in.bytes.end() - static_cast<std::ptrdiff_t>(std::min<size_t>(in.bytes.size(), 65536)), in.bytes.end());
    } else if (FILE *f = std::fopen(in.name.c_str(), "rb")) {
        if (std::fseek(f, 0, SEEK_END) == 0) {
            const long size = std::ftell(f);
            const long from = size > 65536 ? size - 65536 : 0;
            if (size > 0 && std::fseek(f, from, SEEK_SET) == 0) {
                tail.resize(static_cast<size_t>(size - from));
                tail.resize(std::fread(tail.data(), 1, tail.size(), f));
            }
        }
        std::fclose(f);
    }
    const auto has = [](const std::vector<uint8_t> &b) {
        return std::string_view(reinterpret_cast<const char *>(b.data()), b.size()).find("/Encrypt") !=
               std::string_view::npos;
    };
    return has(head) || has(tail);
}

int FailInput(Input &in, const char *what, int status) {
    // a DICOM file: which kind of DICOM this build does not convert
    const std::string dicom = ydcm::WhyNot(in.name, in.bytes, in.memory, in.Head());
    if (!dicom.empty()) {
        std::fprintf(stderr, "yxconvert: %s: %s (status %d)\n", in.Shown(), dicom.c_str(), status);
        return 1;
    }
    if (status == YX_ERR_FORMAT && PdfEncrypted(in)) {
        std::fprintf(stderr, "yxconvert: %s: the PDF file is encrypted (protected by a password), which this build "
                             "does not read (status %d)\n", in.Shown(), status);
        return 1;
    }
    if (status == YX_ERR_FORMAT || status == YX_ERR_NOT_AVAILABLE || status == -12 || status == -15) {
        const std::string kind = UnsupportedKind(in.Head());
        if (!kind.empty()) {
            std::fprintf(stderr, "yxconvert: %s: %s (status %d)\n", in.Shown(), kind.c_str(), status);
            return 1;
        }
    }
    return Fail(what, in.Shown(), status, Step::Load);
}

// ---- --info --------------------------------------------------------------------------------

const char *PerspectiveText(int vp) {
    switch (vp) {
    case 0: return "top left";
    case 1: return "top right";
    case 2: return "bottom left";
    case 3: return "bottom right";
    case 4: return "turned 90 degrees";
    case 5: return "turned 90 degrees and mirrored";
    case 6: return "turned 180 degrees";
    case 7: return "turned 270 degrees";
    case 8: return "turned 270 degrees and mirrored";
    default: return "unknown";
    }
}

std::string CompressionText(const struct_file_information &fi) {
    std::string c(fi.Compression, strnlen(fi.Compression, sizeof fi.Compression));
    while (!c.empty() && (c.back() == '\n' || c.back() == '\r' || c.back() == ' ')) c.pop_back();
    for (char &ch : c)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return c.empty() ? "none" : c;
}

void PrintInfo(FILE *out, const char *file, const struct_file_information &fi) {
    std::fprintf(out, "%s\n", file);
    std::fprintf(out, "  format:           %s\n", FormatText(fi.Format).c_str());
    std::fprintf(out, "  compression:      %s\n", CompressionText(fi).c_str());
    std::fprintf(out, "  size:             %d x %d pixels\n", fi.Width, fi.Height);
    // the order tells gray from colour only where the depth does not
    if (fi.Order == ORDER_GRAY && fi.BitsPerPixel > 8)
        std::fprintf(out, "  bits per pixel:   %d (gray)\n", fi.BitsPerPixel);
    else
        std::fprintf(out, "  bits per pixel:   %d\n", fi.BitsPerPixel);
    std::fprintf(out, "  page:             %d of %d\n", fi.PageNumber > 0 ? fi.PageNumber : 1,
                fi.TotalPages > 0 ? fi.TotalPages : 1);
    if (fi.XResolution > 0 && fi.YResolution > 0)
        std::fprintf(out, "  resolution:       %d x %d dpi\n", fi.XResolution, fi.YResolution);
    else
        std::fprintf(out, "  resolution:       unknown\n");
    if (fi.ViewPerspective != TOP_LEFT && fi.ViewPerspective != BOTTOM_LEFT)
        std::fprintf(out, "  view perspective: %d (%s)\n", fi.ViewPerspective, PerspectiveText(fi.ViewPerspective));
    const uint64_t mem = (uint64_t{static_cast<uint32_t>(fi.Width)} * static_cast<uint32_t>(fi.BitsPerPixel) + 31) /
                         32 * 4 * static_cast<uint32_t>(fi.Height);
    if (fi.SizeDisk > 0) std::fprintf(out, "  file size:        %d bytes\n", fi.SizeDisk);
    std::fprintf(out, "  in memory:        %llu bytes\n", static_cast<unsigned long long>(mem));
}

// ---- --list --------------------------------------------------------------------------------

std::string EngineFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void *>(&Y_FileInfo), &info) || !info.dli_fname) return {};
    char resolved[4096];
    std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// The plug-ins in the engine's folder, by the engine's own naming of their
// modules (yxf<code>.so, and yx<code>.so for DICOM), sorted by code.
std::vector<std::string> PluginCodes(const std::string &folder) {
    std::vector<std::string> codes;
    DIR *d = opendir(folder.c_str());
    if (!d) return codes;
    while (const dirent *e = readdir(d)) {
        const std::string n = e->d_name;
        std::string code;
        if (n.size() == 9 && n.compare(0, 3, "yxf") == 0 && n.compare(6, 3, ".so") == 0) code = n.substr(3, 3);
        else if (n == "yxdic.so") code = "dic";
        if (code.empty() || !std::all_of(code.begin(), code.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
            continue;
        codes.push_back(Upper(code));
    }
    closedir(d);
    std::sort(codes.begin(), codes.end());
    return codes;
}

bool PluginPresent(const std::string &folder, const char *code) {
    std::string name = std::strcmp(code, "DIC") == 0 ? "yx" : "yxf";
    for (const char *c = code; *c; ++c) name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    struct stat st{};
    return stat((folder + "/" + name + ".so").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A small colour picture saved in every format into memory: the engine says
// which ones a plug-in writes.
bool Writes(int format, struct_YORL_Bitmap &sample, const std::string &scratch) {
    HGLOBAL mem = nullptr;
    uint32_t size = 0;
    int status = Y_SaveBitmapMemory(&mem, &sample, format, 0, 2, &size, nullptr);
    if (mem) GlobalFree(mem);
    if (status == YX_ERR_NOT_AVAILABLE && !scratch.empty()) {
        // a writer of files only (FlashPix): into a scratch file
        const std::string f = scratch + "/sample";
        status = Y_SaveBitmap(f.c_str(), &sample, format, 0, 2, nullptr);
        unlink(f.c_str());
    }
    return status == YX_OK;
}

bool SavesOnlyByName(const Format &f) { return std::strcmp(f.code, "AWD") == 0; }

int List() {
    const std::string folder = EngineFolder();
    struct_YORL_Bitmap sample;
    Y_InitBitmap(&sample, 16, 16, 24);
    if (Y_AllocateBitmap(&sample, ALLOC_MAPPED) != YX_OK) return Fail("making", "a sample picture", YX_ERR_NO_MEMORY, Step::Save);
    sample.nViewPerspective = TOP_LEFT;
    for (int y = 0; y < 16; ++y) {
        uint8_t row[48];
        for (int x = 0; x < 16; ++x) {
            row[x * 3] = static_cast<uint8_t>(x * 16);
            row[x * 3 + 1] = static_cast<uint8_t>(y * 16);
            row[x * 3 + 2] = 128;
        }
        Y_PutBitmapRow(&sample, row, y, 48);
    }
    std::printf("Reads (plug-ins in %s):\n", folder.c_str());
    for (const std::string &code : PluginCodes(folder)) {
        const Plugin *p = FindPlugin(code);
        std::printf("  %-4s %s\n", code.c_str(), p ? p->description : "(a plug-in yxconvert has no description of)");
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/yxconvert-list-XXXXXX";
    if (!mkdtemp(scratch.data())) scratch.clear();
    std::printf("\nWrites (--format NAME or NUMBER; OUT's extension picks one too):\n");
    for (const auto &f : kFormats) {
        if (!PluginPresent(folder, f.code)) continue;
        if (!SavesOnlyByName(f) && !Writes(f.number, sample, scratch)) continue;
        std::printf("  %-20s %3d  %s%s\n", f.names, f.number, f.description, f.pages ? " [pages]" : "");
    }
    if (!scratch.empty()) rmdir(scratch.c_str());
    Y_FreeBitmap(&sample);
    std::printf("\nWrites drawings (when IN is a drawing too):\n");
    for (const auto &f : kDrawingFormats)
        if (PluginPresent(folder, f.code)) std::printf("  %-20s %3d  %s\n", f.names, f.number, f.description);
    return 0;
}

// ---- usage ---------------------------------------------------------------------------------

void Help() {
    std::printf(
        "usage: yxconvert [options] IN OUT     convert IN to OUT\n"
        "       yxconvert --info [options] IN  describe IN (also with OUT: describe, then convert)\n"
        "       yxconvert --list | --help | --version\n"
        "\n"
        "IN or OUT may be '-' for standard input or output.\n"
        "\n"
        "Options:\n"
        "  --format NAME|NUMBER  format of OUT: a name from --list (TIFF, JPEG, BMP, PGM...)\n"
        "                        or a format number; without it OUT's extension decides\n"
        "  --bpp N               bits per pixel of OUT (1, 4, 8, 16, 24, 32 ... as the format\n"
        "                        takes them); without it the format's own choice, and gray\n"
        "                        pictures of more than 8 bits stay 16-bit where OUT holds that\n"
        "  --quality Q           JPEG and CMP quality factor, from 2 (best, largest file)\n"
        "                        to 255 (smallest file); CMP also takes the presets -1 to\n"
        "                        -9. Default 2\n"
        "  --lossless            lossless JPEG (many readers refuse one; only when asked for)\n"
        "  --page N              convert page N (from 1) of a file of several pages\n"
        "  --page all            every page, into one file of several pages (TIFF, GIF, DCX...)\n"
        "  --page N-M            pages N to M likewise; N- runs to the last page\n"
        "  --info                print format, compression, size, depth, pages and resolution\n"
        "  --size WxH            render a drawing (DXF, DWG, DGN, HP-GL, CGM, WMF ...) to fit\n"
        "                        inside W x H pixels, keeping its shape; without --size or\n"
        "                        --dpi its longer side is 2048 pixels\n"
        "  --dpi N               render a metafile (WMF, EMF) or a PDF or PostScript page at\n"
        "                        N dots per inch (PDF and PostScript pages: 96 without it;\n"
        "                        --size fits them into W x H pixels)\n"
        "  --append              add the pages to OUT's own (TIFF, GIF, PDF ... with pages);\n"
        "                        without it an existing OUT is replaced\n"
        "  --accept-damaged      convert what loads of a truncated or damaged file, with a\n"
        "                        warning, instead of stopping with an error\n"
        "  --no-stream           load the whole picture before saving it (a plain conversion\n"
        "                        otherwise passes a few rows at a time and uses little memory)\n"
        "  --list                the formats this build reads and writes\n"
        "  --help                this text\n"
        "  --version             the toolkit's version\n"
        "\n"
        "Comments and tags of IN (Exif Make, Model, dates...) are carried over where OUT's\n"
        "format keeps them.\n"
        "\n"
        "DICOM (OUT named .dcm, or --format DICOM, DICOM-RLE, DICOM-JPEG and their -COLOR\n"
        "forms): deep gray pages go to 16- and 12-bit outputs as their stored values (the\n"
        "line 'values:' says which); DICOM to DICOM keeps the data set and every frame, and\n"
        "changes only the pixel data, the transfer syntax and the image pixel module.\n"
        "\n"
        "PDF and PostScript (IN): a page is rendered at 96 dots per inch (--dpi, --size),\n"
        "on the page size the document names, else US Letter (EPS: always Letter). A\n"
        "document that runs longer than YX_PS_TIME_LIMIT seconds (20) is stopped. An\n"
        "encrypted PDF is not read. Saving a PDF (OUT) replaces an existing file unless\n"
        "--append is given.\n"
        "\n"
        "Exit status: 0 done, 1 a load or save failed (the status is printed with its\n"
        "meaning), 2 the command line is wrong.\n");
}

int Usage(const char *message, const char *arg = nullptr) {
    if (message) {
        if (arg) std::fprintf(stderr, "yxconvert: %s '%s'\n", message, arg);
        else std::fprintf(stderr, "yxconvert: %s\n", message);
    }
    std::fprintf(stderr, "usage: yxconvert [options] IN OUT; yxconvert --help for the options\n");
    return 2;
}

bool ParsePages(const char *s, Options &o) {
    if (std::strcmp(s, "all") == 0) {
        o.firstPage = 1;
        o.lastPage = -1;
        return true;
    }
    const char *dash = std::strchr(s, '-');
    if (!dash) {
        int n = 0;
        if (!ParseInt(s, n) || n < 1) return false;
        o.firstPage = o.lastPage = n;
        return true;
    }
    int a = 0, b = -1;
    if (!ParseInt(std::string(s, dash).c_str(), a) || a < 1) return false;
    if (dash[1] && (!ParseInt(dash + 1, b) || b < a)) return false;
    o.firstPage = a;
    o.lastPage = b;
    return true;
}

// ---- conversion ----------------------------------------------------------------------------

// Stages the comments of one page of IN for the saves that follow.
void CarryComments(Input &in, int page, int inFormat) {
    _LOADFILEOPTION load;
    Y_GetDefaultLoadFileOption(&load);
    load.PageNumber = page;
    std::vector<uint8_t> text;
    if (inFormat >= FILE_FPX && inFormat <= FILE_FPX_JPEG_QFACTOR) {
        // FlashPix properties: their size by its own request, each a record
        for (int i = CMNT_FPXTITLE; i <= CMNT_FPXSCANNERPIXELSIZE; ++i) {
            uint32_t size = 0;
            if (Y_GetFileCommentSize(in.name.c_str(), i, &size, &load) != YX_OK || size == 0 || size > (1u << 24))
                continue;
            text.assign(size, 0);
            uint32_t used = size;
            if (Y_ReadFileCommentExt(in.name.c_str(), i, nullptr, text.data(), &used, &load) == YX_OK && used > 0)
                Y_SetComment(static_cast<uint32_t>(i), text.data(), used);
        }
        return;
    }
    for (int i = 0; i < CMNT_LAST; ++i) {
        const int n = in.Comment(i, text, load);
        if (n == YX_ERR_NOT_AVAILABLE) break; // the format keeps none
        if (n > 0) Y_SetComment(static_cast<uint32_t>(i), text.data(), static_cast<uint32_t>(n));
    }
}

// Tags that are neither layout nor a comment but belong to the picture: XMP,
// IPTC and the ICC colour profile.
constexpr uint16_t kCarriedTags[] = {700, 33723, 34675};

void CarryTags(Input &in, int page) {
    _LOADFILEOPTION load;
    Y_GetDefaultLoadFileOption(&load);
    load.PageNumber = page;
    for (uint16_t tag : kCarriedTags) {
        uint16_t type = 0;
        uint32_t count = 0;
        int size = in.Tag(tag, &type, &count, nullptr, load);
        if (size == YX_ERR_NOT_AVAILABLE) break; // the format keeps none
        if (size <= 0 || size > (1 << 26) || count == 0) continue;
        std::vector<uint8_t> value(static_cast<size_t>(size) + 8);
        size = in.Tag(tag, &type, &count, value.data(), load);
        if (size > 0) Y_SetTag(tag, type, count, value.data());
    }
}

void ClearStaged() {
    for (uint32_t i = 0; i < CMNT_LAST; ++i) Y_SetComment(i, nullptr, 0);
    Y_SetTag(0, 0, 0, nullptr);
}

// Loads one page into bmp: 0, or the exit status after the message. A
// damaged file's rows that did load are kept with --accept-damaged.
int LoadPage(const Options &o, Input &in, int page, struct_YORL_Bitmap &bmp, struct_file_information &fi) {
    _LOADFILEOPTION load;
    Y_GetDefaultLoadFileOption(&load);
    load.PageNumber = page;
    Y_InitBitmap(&bmp, 0, 0, 0);
    int status = in.Load(bmp, LOAD_ALLOCATE | LOAD_STORE | LOAD_COMPRESSED_1BIT, load, fi);
    if (status == YX_OK) return 0;
    if (!IsDamage(status)) return FailInput(in, "loading", status);
    if (!o.acceptDamaged) {
        std::fprintf(stderr, "yxconvert: '%s' is damaged: %s; --accept-damaged converts what loads\n", in.Shown(),
                     Describe(status, Step::Load, 0).c_str());
        return 1;
    }
    // again into a bitmap of our own, which keeps the rows that arrived
    struct_file_information di{};
    if (in.Info(di, load) != YX_OK || Y_InitBitmap(&bmp, di.Width, di.Height, di.BitsPerPixel) != YX_OK ||
        Y_AllocateBitmap(&bmp, ALLOC_MAPPED) != YX_OK)
        return Fail("loading", in.Shown(), status, Step::Load);
    const int again = in.Load(bmp, LOAD_KEEP_BITMAP | LOAD_STORE, load, fi);
    if (again != YX_OK && !IsDamage(again)) {
        Y_FreeBitmap(&bmp);
        return Fail("loading", in.Shown(), status, Step::Load);
    }
    std::fprintf(stderr, "yxconvert: warning: '%s' is damaged: %s; converted what loaded\n", in.Shown(),
                 Describe(status, Step::Load, 0).c_str());
    return 0;
}

// Bits per pixel of the save: the caller's, or for gray deeper than 8 bits
// the most the format keeps, so that the gray stays gray.
int SaveBits(const Options &o, const struct_YORL_Bitmap &bmp, int format) {
    if (o.bpp) return o.bpp;
    if (bmp.nOrder == ORDER_GRAY && bmp.nBitsPerPixel > 8) {
        if (Keeps16BitGray(format)) return 16;
        // a PPM keeps the samples too, as 16-bit gray triplets
        if (format == FILE_PPM_BINARY || format == FILE_PPM_ASCII) return 48;
        if (IsJpegFamily(format) && o.lossless) return bmp.nBitsPerPixel;
        return 8;
    }
    return 0;
}

int WriteAll(FILE *f, const void *data, size_t n) {
    return std::fwrite(data, 1, n, f) == n && std::fflush(f) == 0 ? YX_OK : YX_ERR_WRITE;
}

// Formats whose plug-in writes the staged comments and tags.
bool KeepsComments(const Format *f) {
    return f && (std::strcmp(f->code, "CMP") == 0 || std::strcmp(f->code, "TIF") == 0 ||
                 std::strcmp(f->code, "GIF") == 0 || std::strcmp(f->code, "FPX") == 0);
}

// ---- streaming -----------------------------------------------------------------------------
//
// A plain conversion (one page, nothing done to the whole picture: same depth,
// no rotation) streams. The load runs on a second thread and hands its rows
// over as they come; the save, on this thread, takes them as the plug-in asks.
// The two take turns and never run at once, and only a window of rows is held.
// Rows asked for in another order than they come, rows sent twice (passes) or
// a damaged file stop the stream; the picture is then converted whole.

// Whether the save would store the picture at its own depth with no step over
// the whole image (the engine's default depth of the format is the source's).
bool KeepsDepth(int format, int src, bool gray) {
    switch (format) {
    case FILE_PPM_BINARY: case FILE_PPM_ASCII: return src == 24;
    case FILE_PGM_BINARY: case FILE_PGM_ASCII: return src == 8;
    case FILE_PBM_BINARY: case FILE_PBM_ASCII: case FILE_CCITT: case FILE_CCITT_GROUP3_1DIM:
    case FILE_CCITT_GROUP3_2DIM: case FILE_CCITT_GROUP4: case FILE_JBIG:
        return src == 1;
    case FILE_BMP: return src == 1 || src == 4 || src == 8 || src == 16 || src == 24 || src == 32;
    case FILE_TIF: case FILE_TIFLZW: case FILE_TIF_PACKBITS: return src != 12 && !(gray && src == 8);
    case FILE_JFIF: case FILE_YORL1JFIF: case FILE_YORL2JFIF: return src == 24;
    case FILE_GIF: return src == 1 || src == 4 || src == 8;
    case FILE_TGA: return src == 8 || src == 16 || src == 24 || src == 32;
    case FILE_PCX: return src == 1 || src == 4 || src == 8 || src == 24;
    default: return false;
    }
}

// The bits of the save when the page can stream (as the whole conversion
// would give them), else -1.
int StreamBits(const Options &o, const struct_file_information &fi, int format) {
    if (fi.ViewPerspective != TOP_LEFT && fi.ViewPerspective != BOTTOM_LEFT) return -1;
    // every load of a document page is a whole interpreter job: a stream that
    // stops would render the page twice
    if (fi.Format == FILE_RAS_PDF || fi.Format == FILE_POSTSCRIPT ||
        (fi.Format == FILE_EPS && fi.ViewPerspective == BOTTOM_LEFT))
        return -1;
    if (fi.Flags & FILEINFO_ROTATED) return -1;
    struct_YORL_Bitmap like{};
    like.nBitsPerPixel = fi.BitsPerPixel;
    like.nOrder = fi.Order;
    const int bits = SaveBits(o, like, format);
    const bool same = bits != 0 ? bits == fi.BitsPerPixel && KeepsDepth(format, bits, fi.Order == ORDER_GRAY)
                                : KeepsDepth(format, fi.BitsPerPixel, fi.Order == ORDER_GRAY);
    return same ? bits : -1;
}

class RowStream {
public:
    // Converts page `page` of `file` into `out`: YX_OK, or a status after
    // which the caller converts the picture whole.
    int Run(const std::string &file, int page, const std::string &out, int format, int bits, int quality) {
        // PPM stores R G B: asked so, a decoder that can writes them in that order
        // (else the load reorders them, in place of the save)
        const int order = format == FILE_PPM_BINARY || format == FILE_PPM_ASCII ? ORDER_RGB : ORDER_FILE;
        std::thread loader([&] { LoadThread(file, page, order); });
        int status = YX_OK;
        {
            std::unique_lock<std::mutex> lock(mu_);
            // the first rows bring the picture's description
            loaderTurn_ = true;
            Pass(lock, false);
            if (!started_ || failed_) status = YX_ERR_PARAMETER;
        }
        if (status == YX_OK) {
            struct_YORL_Bitmap desc = target_; // its palette stays the loader's
            desc.uFlags &= ~BITMAP_ALLOCATED;
            status = Y_SaveFile(out.c_str(), &desc, format, bits, quality, SAVE_OPTIMIZED_PALETTE, Supply, this,
                                nullptr);
        }
        {
            // the load runs to its end (or stops, when the save failed)
            std::unique_lock<std::mutex> lock(mu_);
            if (status != YX_OK) failed_ = true;
            saveDone_ = true;
            loaderTurn_ = true;
            cv_.notify_all();
        }
        loader.join();
        if (status == YX_OK && (failed_ || loadStatus_ != YX_OK)) status = YX_ERR_PARAMETER;
        Y_FreeBitmap(&target_);
        return status;
    }

private:
    // small enough to stay in the cache, and untouched until rows come:
    // fresh pages cost a fault each
    static constexpr size_t kWindowBytes = size_t(512) << 10;
    // a batch of rows at least this large is lent to the save as it is (the
    // loader waits): copying it costs more than the two turns
    static constexpr size_t kLendBytes = size_t(512) << 10;

    void LoadThread(const std::string &file, int page, int order) {
        {
            std::unique_lock<std::mutex> lock(mu_);
            cv_.wait(lock, [&] { return loaderTurn_; });
        }
        _LOADFILEOPTION load;
        Y_GetDefaultLoadFileOption(&load);
        load.PageNumber = page;
        Y_InitBitmap(&target_, 0, 0, 0);
        struct_file_information fi{};
        // rows in the file's own colour order (or the save's): the save puts them into
        // its format's order as it takes them, so they are reordered once, not twice
        const int status = Y_LoadFile(file.c_str(), &target_, 0, order, 0, Deliver, this, &load, &fi);
        std::lock_guard<std::mutex> lock(mu_);
        loadStatus_ = status;
        loadDone_ = true;
        if (status != YX_OK || delivered_ != height_) failed_ = true;
        loaderTurn_ = false;
        cv_.notify_all();
    }

    // Gives the turn to the save and waits for it back (lock held).
    bool ToSave(std::unique_lock<std::mutex> &lock) {
        loaderTurn_ = false;
        Pass(lock, true);
        return !failed_;
    }
    // Wakes the other side and waits until the turn is `turn` again. The
    // lock is let go before the wake: a woken side that found it held would
    // sleep once more, two more switches a turn.
    void Pass(std::unique_lock<std::mutex> &lock, bool turn) {
        lock.unlock();
        cv_.notify_all();
        lock.lock();
        cv_.wait(lock, [&] { return loaderTurn_ == turn; });
    }

    // Load side: rows in the order they come (the first row at either end).
    static int Deliver(struct_file_information *, struct_YORL_Bitmap *bmp, void *rows, uint32_t flags, int row,
                       int count, void *self) {
        return static_cast<RowStream *>(self)->Take(bmp, static_cast<const uint8_t *>(rows), flags, row, count);
    }
    int Take(struct_YORL_Bitmap *bmp, const uint8_t *rows, uint32_t flags, int row, int count) {
        std::unique_lock<std::mutex> lock(mu_);
        if (failed_) return YX_ERR_PARAMETER;
        if (count == 0) return YX_OK;
        if (!(flags & READ_LAST_PASS) || count < 0) return Stop();
        const size_t line = static_cast<size_t>(bmp->nBytesPerLine);
        if (!started_) {
            started_ = true;
            height_ = bmp->nHeight;
            line_ = line;
            direction_ = row == 0 ? 1 : -1;
            first_ = row;
            capacity_ = std::max<size_t>(64, kWindowBytes / std::max<size_t>(line_, 1));
            capacity_ = std::min(capacity_, static_cast<size_t>(std::max(height_, 1)));
            ring_.reset(new (std::nothrow) uint8_t[capacity_ * line_]);
            if (!ring_) return Stop();
        }
        if (line != line_) return Stop();
        // rows must come one after the other
        for (int i = 0; i < count; ++i)
            if ((row + i - first_) * direction_ != delivered_ + i) return Stop();
        if (saveDone_) {
            delivered_ += count;
            return YX_OK;
        }
        if (static_cast<size_t>(count) * line_ >= kLendBytes) return Lend(lock, rows, count);
        for (int i = 0; i < count; ++i) {
            // room: rows the save has gone past make way; a full window is the save's turn
            while (!saveDone_ && delivered_ - held_ >= static_cast<int>(capacity_)) {
                if (held_ < asked_) {
                    ++held_;
                    continue;
                }
                if (saving_ && wanted_ >= delivered_) return Stop(); // it waits for a row beyond the window
                saving_ = true;
                if (!ToSave(lock)) return YX_ERR_PARAMETER;
            }
            if (!saveDone_) Keep(delivered_, rows + static_cast<size_t>(i) * line);
            ++delivered_;
        }
        return YX_OK;
    }
    // The save reads the batch where it lies until it wants a row past it;
    // only the rows it may still ask for then are copied into the window.
    int Lend(std::unique_lock<std::mutex> &lock, const uint8_t *rows, int count) {
        batch_ = rows;
        batchFirst_ = delivered_;
        delivered_ += count;
        saving_ = true;
        const bool going = ToSave(lock);
        batch_ = nullptr;
        if (!going) return YX_ERR_PARAMETER;
        if (saveDone_) return YX_OK;
        // the latest row asked and those after it stay; the window keeps the last of them
        held_ = std::max({held_, asked_, delivered_ - static_cast<int>(capacity_)});
        for (int seq = std::max(held_, batchFirst_); seq < delivered_; ++seq)
            Keep(seq, rows + static_cast<size_t>(seq - batchFirst_) * line_);
        return YX_OK;
    }
    void Keep(int seq, const uint8_t *src) {
        std::memcpy(&ring_[static_cast<size_t>(seq) % capacity_ * line_], src, line_);
    }
    int Stop() {
        failed_ = true;
        loaderTurn_ = false;
        cv_.notify_all();
        return YX_ERR_PARAMETER;
    }

    // Save side: stored rows as the plug-in asks for them.
    static int Supply(struct_YORL_Bitmap *, void *buffer, uint32_t row, uint32_t count, void *self) {
        return static_cast<RowStream *>(self)->Give(static_cast<uint8_t *>(buffer), row, count);
    }
    int Give(uint8_t *buffer, uint32_t row, uint32_t count) {
        std::unique_lock<std::mutex> lock(mu_);
        saving_ = true;
        for (uint32_t i = 0; i < count; ++i) {
            const int r = static_cast<int>(row + i);
            const int seq = (r - first_) * direction_;
            // the first row asked must be the first that came; none is asked again once gone
            if (r < 0 || r >= height_ || (asked_ < 0 && seq != 0) || seq < held_) {
                failed_ = true;
                return YX_ERR_PARAMETER;
            }
            while (seq >= delivered_) {
                if (failed_ || loadDone_) {
                    failed_ = true;
                    return YX_ERR_PARAMETER;
                }
                wanted_ = seq;
                loaderTurn_ = true;
                Pass(lock, false);
            }
            if (failed_ || seq < held_) {
                failed_ = true;
                return YX_ERR_PARAMETER;
            }
            asked_ = std::max(asked_, seq);
            const uint8_t *src = batch_ && seq >= batchFirst_ ? batch_ + static_cast<size_t>(seq - batchFirst_) * line_
                                                              : &ring_[static_cast<size_t>(seq) % capacity_ * line_];
            std::memcpy(buffer + static_cast<size_t>(i) * line_, src, line_);
        }
        return YX_OK;
    }

    std::mutex mu_;
    std::condition_variable cv_;
    bool loaderTurn_ = false, started_ = false, saving_ = false, loadDone_ = false, saveDone_ = false;
    bool failed_ = false;
    int loadStatus_ = YX_OK;
    struct_YORL_Bitmap target_{};
    std::unique_ptr<uint8_t[]> ring_;
    size_t line_ = 0, capacity_ = 0;
    int height_ = 0, first_ = 0, direction_ = 1;
    int delivered_ = 0; // rows that came, counted in the order they come
    int held_ = 0;      // the oldest of them still held
    int asked_ = -1;    // the latest the save asked for
    int wanted_ = -1;   // the one the save waits for
    const uint8_t *batch_ = nullptr; // rows lent by the loader, from batchFirst_ to delivered_
    int batchFirst_ = 0;
};

// The line a finished conversion to a file prints.
void Summary(const Options &o, const Input &in, int format, int first, int last, int total) {
    if (last > first)
        std::printf("%s -> %s (format %s, pages %d to %d)\n", in.Shown(), o.out.c_str(), FormatText(format).c_str(),
                    first, last);
    else if (total > 1 && o.firstPage == 0)
        std::printf("%s -> %s (format %s, page 1 of %d; --page all converts every page)\n", in.Shown(), o.out.c_str(),
                    FormatText(format).c_str(), total);
    else
        std::printf("%s -> %s (format %s)\n", in.Shown(), o.out.c_str(), FormatText(format).c_str());
}

// DICOM to DICOM: the input's data set with new frames, transfer syntax and
// image pixel module; every other element stays.
int ConvertDicom(const Options &o, Input &in, int format, int quality, int first, int last) {
    if (o.out == "-") return Usage("DICOM to DICOM goes to a file, not to standard output");
    ydcm::DataSet src, pix;
    if (!ydcm::Load(src, in.name, in.bytes, in.memory)) return FailInput(in, "reading", YX_ERR_FORMAT);
    ydcm::Frames f;
    f.compression = format == FILE_DICOM_RLE_GRAY || format == FILE_DICOM_RLE_COLOR ? DICOM_IMAGE_COMPRESSION_RLE
                    : format == FILE_DICOM_JPEG_GRAY || format == FILE_DICOM_JPEG_COLOR
                        ? (quality ? DICOM_IMAGE_COMPRESSION_JPEG_LOSSY : DICOM_IMAGE_COMPRESSION_JPEG_LOSSLESS)
                        : DICOM_IMAGE_COMPRESSION_NONE;
    f.bits = o.bpp;
    f.quality = quality;
    bool kept = false;
    const uint16_t status = ydcm::EncodeFrames(src.h, pix.h, first, last, f, kept);
    if (status == DICOM_ERROR_BITSPERPIXEL) return Fail("saving", o.out.c_str(), YX_ERR_BPP, Step::Save, format);
    if (status != DICOM_SUCCESS) {
        std::fprintf(stderr, "yxconvert: '%s': frame %d to %d cannot be stored (DICOM status %u)\n", in.Shown(),
                     first, last, status);
        return 1;
    }
    ydcm::Merge(src.h, pix.h, kept);
    if (ydcm::SaveReplacing(src.h, o.out) != DICOM_SUCCESS) return Fail("saving", o.out.c_str(), -14, Step::Save, format);
    if (last > first)
        std::printf("%s -> %s (format %s, frames %d to %d)\n", in.Shown(), o.out.c_str(), FormatText(format).c_str(),
                    first, last);
    else
        std::printf("%s -> %s (format %s, frame %d)\n", in.Shown(), o.out.c_str(), FormatText(format).c_str(), first);
    std::printf("  data set: kept; %s\n", kept ? "the stored values as they were"
                                                 : "new values: window and rescale written for them");
    return 0;
}

// Converts the pages of IN the options ask for into OUT, one page at a time.
// A save into memory (its status, block and size) handed to standard
// output; the block is freed.
int ToStdout(int status, HGLOBAL mem, uint32_t size) {
    if (status == YX_OK) {
        const void *p = GlobalLock(mem);
        status = p ? WriteAll(stdout, p, size) : YX_ERR_NO_MEMORY;
        GlobalUnlock(mem);
    }
    if (mem) GlobalFree(mem);
    return status;
}

// A drawing saved as a drawing: 0 done, 1 the save failed, -1 IN is no
// drawing (the picture path takes it).
int ConvertDrawing(const Options &o, Input &in, int format) {
    _VECTORHANDLE h;
    if (Y_VecInit(&h) != YX_OK) return -1;
    int status = in.memory ? Y_VecLoadMemory(in.bytes.data(), &h, in.Size(), nullptr, nullptr)
                           : Y_VecLoadFile(in.name.c_str(), &h, nullptr, nullptr);
    if (status != YX_OK) {
        Y_VecFree(&h);
        return -1;
    }
    if (o.out == "-") {
        HGLOBAL mem = nullptr;
        uint32_t size = 0;
        status = Y_VecSaveMemory(&mem, &h, format, &size, nullptr);
        status = ToStdout(status, mem, size);
    } else {
        status = Y_VecSaveFile(o.out.c_str(), &h, format, nullptr);
    }
    h.bLocked = 0;
    Y_VecFree(&h);
    if (status != YX_OK) return Fail("saving", o.out == "-" ? "(standard output)" : o.out.c_str(), status, Step::Save, format);
    return 0;
}

// For the span of a save, the thread's file opens go to the system by name
// through a redirection of its own, so the engine writes the file in place
// (for a scratch file of this run, whose loss costs nothing) instead of
// through its temporary copy.
YFILE OpenInPlace(const char *pszName, int nFlags, int nPermission, void *) {
    return Y_OsOpen(pszName, nFlags, nPermission);
}
class DirectWrites {
public:
    DirectWrites() {
        Y_FilterIO(&open_, &read_, &write_, &seek_, &close_, &user_);
        Y_RedirectIO(OpenInPlace, read_, write_, seek_, close_, user_);
    }
    ~DirectWrites() { Y_RedirectIO(open_, read_, write_, seek_, close_, user_); }
    DirectWrites(const DirectWrites &) = delete;
    DirectWrites &operator=(const DirectWrites &) = delete;

private:
    REDIRECTOPEN open_ = nullptr;
    REDIRECTREAD read_ = nullptr;
    REDIRECTWRITE write_ = nullptr;
    REDIRECTSEEK seek_ = nullptr;
    REDIRECTCLOSE close_ = nullptr;
    void *user_ = nullptr;
};

int Convert(const Options &o, Input &in) {
    const bool toStdout = o.out == "-";
    int format = o.format;
    if (format < 0) format = FormatFromExtension(o.out);
    if (format < 0) return Usage("cannot tell the format of OUT from its name: give --format for", o.out.c_str());
    if (FindDrawingFormat(format)) {
        const int r = ConvertDrawing(o, in, format);
        if (r >= 0) return r;
    }
    const Format *fmt = FindFormat(format);
    const bool dicomByName = o.format < 0 && format == FILE_DICOM_GRAY;
    if (o.lossless && !LosslessAllowed(format)) return Usage("--lossless needs a JPEG format (JPEG, TIFF-JPEG ...)");
    const int quality = o.lossless ? 0 : o.quality;
    // FlashPix JPEG tiles of the quality asked for
    if (format == FILE_FPX_JPEG && o.qualityGiven) format = FILE_FPX_JPEG_QFACTOR, fmt = FindFormat(format);

    // which pages
    _LOADFILEOPTION load;
    Y_GetDefaultLoadFileOption(&load);
    load.PageNumber = o.firstPage > 0 ? o.firstPage : 1;
    struct_file_information fi{};
    DrawingBox(o);
    int status = in.Info(fi, load);
    if (status == YX_OK) status = FitDrawing(o, in, load, fi);
    if (status != YX_OK && !IsDamage(status)) return FailInput(in, "reading", status);
    const int total = fi.TotalPages > 0 ? fi.TotalPages : 1;
    const bool dicomIn = ydcm::IsDicomFormat(fi.Format), dicomOut = ydcm::IsDicomFormat(format);
    // both ends DICOM: every frame unless --page says otherwise
    const int first = o.firstPage > 0 ? o.firstPage : 1;
    const int last = o.lastPage < 0 || (dicomIn && dicomOut && o.firstPage == 0) ? total
                     : (o.lastPage > 0 ? o.lastPage : first);
    if (first > total || last > total) {
        std::fprintf(stderr, "yxconvert: '%s' has %d page%s: there is no page %d\n", in.Shown(), total,
                     total == 1 ? "" : "s", first > total ? first : last);
        return 1;
    }
    if (dicomIn && dicomOut) return ConvertDicom(o, in, format, quality, first, last);
    // deep gray as .pnm: a 16-bit PGM
    if (o.format < 0 && FormatFromExtension(o.out) == FILE_PPM_BINARY && Upper(o.out).size() >= 4 &&
        Upper(o.out).compare(Upper(o.out).size() - 4, 4, ".PNM") == 0 && fi.Order == ORDER_GRAY && fi.BitsPerPixel > 8)
        format = FILE_PGM_BINARY, fmt = FindFormat(format);
    if (last > first && !(fmt && fmt->pages)) {
        std::fprintf(stderr, "yxconvert: %s holds one page: give --page N, or a format with pages\n",
                     FormatText(format).c_str());
        return 2;
    }
    if (last > first && toStdout) return Usage("pages of several pages go to a file, not to standard output");
    if (o.append && !(fmt && fmt->pages)) {
        std::fprintf(stderr, "yxconvert: %s holds one page: --append needs a format with pages\n",
                     FormatText(format).c_str());
        return 2;
    }
    if (o.append && toStdout) return Usage("--append adds pages to a file, not to standard output");
    // Several pages, pages added to a file, and a PDF over an existing one
    // are saved into a scratch file beside OUT, renamed over it once whole:
    // the engine's safe save of each page would copy the growing file again
    // (time growing with the square of the pages), and a PDF writer adds its
    // pages to a PDF of its own. Devices and links are written through.
    std::string target = o.out;
    const bool pdfOut = fmt && std::strcmp(fmt->code, "PDF") == 0;
    struct stat outStat{};
    const bool exists = !toStdout && lstat(o.out.c_str(), &outStat) == 0;
    const bool plain = !exists || S_ISREG(outStat.st_mode);
    if (!toStdout && plain && (last > first || o.append || (pdfOut && exists))) {
        const size_t slash = o.out.rfind('/');
        target = (slash == std::string::npos ? std::string() : o.out.substr(0, slash + 1)) + ".yxconvert_XXXXXX";
        const int fd = mkstemp(target.data());
        if (fd < 0) return Fail("saving", o.out.c_str(), -14, Step::Save, format);
        bool copied = true;
        if (o.append && exists) {
            // the pages go after the file's own
            const int from = open(o.out.c_str(), O_RDONLY | O_CLOEXEC);
            copied = from >= 0 && fchmod(fd, outStat.st_mode & 07777) == 0;
            for (off_t left = outStat.st_size; copied && left > 0;) {
                const ssize_t n = copy_file_range(from, nullptr, fd, nullptr, static_cast<size_t>(left), 0);
                if (n <= 0) copied = false;
                else left -= n;
            }
            if (from >= 0) close(from);
        }
        close(fd);
        if (!copied) {
            unlink(target.c_str());
            return Fail("saving", o.out.c_str(), YX_ERR_WRITE, Step::Save, format);
        }
        if (!(o.append && exists)) unlink(target.c_str()); // the writer makes a new file of that name
    }
    struct Cleanup {
        const std::string &t, &out;
        bool keep = false;
        ~Cleanup() {
            if (!keep && t != out) unlink(t.c_str());
        }
    } cleanup{target, o.out};
    auto finish = [&]() -> int {
        if (target != o.out && std::rename(target.c_str(), o.out.c_str()) != 0)
            return Fail("saving", o.out.c_str(), YX_ERR_WRITE, Step::Save, format);
        cleanup.keep = true;
        return 0;
    };

    // (a drawing or document renders on this thread, whose viewport and resolutions were set)
    const int streamBits = o.whole || o.append || first != last || toStdout || in.memory || dicomIn || dicomOut ||
                                   IsDrawing(fi.Format) || IsDocument(fi.Format)
                               ? -1
                               : StreamBits(o, fi, format);
    // a DICOM input's data set, for what its deep gray words hold (made when
    // first needed: other inputs do not open the DICOM engine)
    std::optional<ydcm::DataSet> source;
    std::string values;
    if (streamBits >= 0) {
        ClearStaged();
        if (KeepsComments(fmt)) {
            CarryComments(in, first, fi.Format);
            CarryTags(in, first);
        }
        RowStream stream;
        if (stream.Run(in.name, first, target, format, streamBits, quality) == YX_OK) {
            ClearStaged();
            if (const int rc = finish(); rc != 0) return rc;
            Summary(o, in, format, first, last, total);
            return 0;
        }
        // not streamable after all (rows in another order, passes, damage): the whole picture
    }

    for (int page = first; page <= last; ++page) {
        struct_YORL_Bitmap bmp;
        if (const int rc = LoadPage(o, in, page, bmp, fi); rc != 0) return rc;
        ClearStaged();
        if (KeepsComments(fmt)) {
            CarryComments(in, page, fi.Format);
            CarryTags(in, page);
        }
        const uint32_t flags = SAVE_OPTIMIZED_PALETTE | (page > first || o.append ? SAVE_APPEND_PAGE : 0u);
        if (dicomByName && bmp.nOrder != ORDER_GRAY && Y_IsGrayScaleBitmap(&bmp) == GRAY_NO)
            format = ydcm::ColourOf(format);
        const int deepBits = SaveBits(o, bmp, format);
        if (dicomIn && bmp.nOrder == ORDER_GRAY && bmp.nBitsPerPixel == 16 && (deepBits == 16 || deepBits == 12)) {
            // deep outputs get the stored values, not the display levels of the window
            ydcm::Deep deep;
            if (!source) source.emplace();
            if ((page > first || ydcm::Load(*source, in.name, in.bytes, in.memory)) &&
                ydcm::Describe(source->h, page, deep))
                values = ydcm::ToStoredValues(bmp, deep, deepBits);
        } else if (dicomOut && bmp.nOrder == ORDER_GRAY && bmp.nBitsPerPixel == 16) {
            ydcm::UnscalePgm(bmp, in.Head());
        }
        const int bits = SaveBits(o, bmp, format);
        if (toStdout) {
            HGLOBAL mem = nullptr;
            uint32_t size = 0;
            status = Y_SaveFileMemory(&mem, &bmp, format, bits, quality, flags, nullptr, nullptr, &size, nullptr);
            status = ToStdout(status, mem, size);
        } else {
            // the scratch file is this run's own: written directly, not copied page by page
            std::optional<DirectWrites> direct;
            if (target != o.out) direct.emplace();
            status = Y_SaveFile(target.c_str(), &bmp, format, bits, quality, flags, nullptr, nullptr, nullptr);
        }
        Y_FreeBitmap(&bmp);
        if (status != YX_OK) {
            ClearStaged();
            return Fail("saving", toStdout ? "(standard output)" : o.out.c_str(), status, Step::Save, format);
        }
    }
    ClearStaged();
    if (!toStdout) {
        if (const int rc = finish(); rc != 0) return rc;
        Summary(o, in, format, first, last, total);
    }
    if (!values.empty()) std::fprintf(toStdout ? stderr : stdout, "  values: %s\n", values.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    bool haveIn = false, haveOut = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--help" || a == "-h") {
            Help();
            return 0;
        } else if (a == "--version") {
            std::printf("yxconvert (Yorvex) %s\n", YX_VERSION);
            return 0;
        } else if (a == "--list") {
            return List();
        } else if (a == "--info") {
            o.info = true;
        } else if (a == "--lossless") {
            o.lossless = true;
        } else if (a == "--accept-damaged") {
            o.acceptDamaged = true;
        } else if (a == "--no-stream") {
            o.whole = true;
        } else if (a == "--append") {
            o.append = true;
        } else if (a == "--format") {
            const char *v = next();
            if (!v) return Usage("--format needs a name or number");
            if ((o.format = FormatFromName(v)) < 0) return Usage("unknown format (see --list):", v);
        } else if (a == "--bpp") {
            const char *v = next();
            if (!v || !ParseInt(v, o.bpp) || o.bpp < 1 || o.bpp > 64)
                return Usage("--bpp takes bits per pixel from 1 to 64, not", v ? v : "");
        } else if (a == "--quality") {
            const char *v = next();
            if (!v || !ParseInt(v, o.quality) || o.quality < -9 || o.quality > 255 || (o.quality >= 0 && o.quality < 2))
                return Usage("--quality takes 2 (best) to 255 (smallest), or -1 to -9 for CMP presets, not",
                             v ? v : "");
            o.qualityGiven = true;
        } else if (a == "--size") {
            const char *v = next();
            int w = 0, h = 0;
            const char *x = v ? std::strchr(v, 'x') : nullptr;
            if (!x || !ParseInt(std::string(v, x).c_str(), w) || !ParseInt(x + 1, h) || w < 1 || h < 1 || w > 65535 ||
                h > 65535)
                return Usage("--size takes WIDTHxHEIGHT in pixels (1 to 65535 each), not", v ? v : "");
            o.width = w;
            o.height = h;
        } else if (a == "--dpi") {
            const char *v = next();
            if (!v || !ParseInt(v, o.dpi) || o.dpi < 1 || o.dpi > 10000)
                return Usage("--dpi takes dots per inch from 1 to 10000, not", v ? v : "");
        } else if (a == "--page") {
            const char *v = next();
            if (!v || !ParsePages(v, o)) return Usage("--page takes N, N-M, N- or all (pages count from 1), not", v ? v : "");
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown option", a.c_str());
        } else if (!haveIn) {
            o.in = a;
            haveIn = true;
        } else if (!haveOut) {
            o.out = a;
            haveOut = true;
        } else {
            return Usage("too many file names:", a.c_str());
        }
    }
    if (!haveIn || (!haveOut && !o.info)) return Usage(nullptr);
    if (o.quality < 0 && haveOut) {
        const int f = o.format >= 0 ? o.format : FormatFromExtension(o.out);
        if (!IsCmpFamily(f)) return Usage("--quality -1 to -9 are CMP presets; JPEG takes 2 to 255");
    }
    if (o.lossless && o.qualityGiven) return Usage("--lossless and --quality exclude each other");
    if (o.dpi > 0 && o.width > 0) return Usage("--dpi and --size exclude each other");

    Input in;
    in.name = o.in;
    if (in.Open() != YX_OK) return Fail("reading", "(standard input)", YX_ERR_READ, Step::Load);
    if (o.info) {
        _LOADFILEOPTION load;
        Y_GetDefaultLoadFileOption(&load);
        load.PageNumber = o.firstPage > 0 ? o.firstPage : 1;
        load.XResolution = load.YResolution = 0; // so that a file without one says so
        struct_file_information fi{};
        DrawingBox(o);
        int status = in.Info(fi, load);
        if (status == YX_OK) status = FitDrawing(o, in, load, fi);
        if (status != YX_OK) return FailInput(in, "reading information of", status);
        if (o.firstPage > 0 && fi.TotalPages > 0 && o.firstPage > fi.TotalPages) {
            std::fprintf(stderr, "yxconvert: '%s' has %d page%s: there is no page %d\n", in.Shown(), fi.TotalPages,
                         fi.TotalPages == 1 ? "" : "s", o.firstPage);
            return 1;
        }
        // with OUT on standard output the description must not mix with the picture
        PrintInfo(haveOut && o.out == "-" ? stderr : stdout, in.Shown(), fi);
        if (!haveOut) return 0;
    }
    return Convert(o, in);
}
