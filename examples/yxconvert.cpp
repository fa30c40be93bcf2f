// yxconvert: converts an image file to another format through the file format
// engine, or prints what the engine knows of a file.
//
//   yxconvert IN OUT [--format NAME|NUMBER] [--bpp N] [--quality Q] [--page N] [--info]
//   yxconvert IN --info
#include <yx/yxfile.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct FormatName {
    const char *name;
    int format;
};

// Names accepted by --format, and the extensions OUT may end in.
constexpr FormatName kFormats[] = {
    {"BMP", FILE_BMP},       {"OS2", FILE_OS2},         {"OS2_2", FILE_OS2_2},     {"BMP_RLE", FILE_BMP_RLE},
    {"ICO", FILE_WIN_ICO},   {"CUR", FILE_WIN_CUR},     {"PBM", FILE_PBM_BINARY},  {"PGM", FILE_PGM_BINARY},
    {"PPM", FILE_PPM_BINARY}, {"PNM", FILE_PPM_BINARY}, {"PBM_ASCII", FILE_PBM_ASCII},
    {"PGM_ASCII", FILE_PGM_ASCII}, {"PPM_ASCII", FILE_PPM_ASCII}, {"TIF", FILE_TIF}, {"TIFF", FILE_TIF},
    {"PCX", FILE_PCX},       {"GIF", FILE_GIF},         {"TGA", FILE_TGA},         {"JPG", FILE_JFIF},
    {"JPEG", FILE_JFIF},     {"CMP", FILE_CMP},         {"PNG", FILE_PNG},         {"RAS", FILE_RAS},
    {"SGI", FILE_SGI},       {"XWD", FILE_XWD},         {"PSD", FILE_PSD},         {"XPM", FILE_XPM},
    {"XBM", FILE_XBM},       {"WPG", FILE_WPG},         {"PCT", FILE_PCT},         {"JBG", FILE_JBIG},
};

const char *StatusText(int status) {
    switch (status) {
    case 0: return "failure";
    case -1: return "not enough memory";
    case -2: return "invalid bitmap";
    case -4: return "error seeking";
    case -5: return "error writing";
    case -7: return "error reading";
    case -9: return "invalid or unknown file format";
    case -10: return "file cannot be opened";
    case -13: return "invalid parameter";
    case -14: return "file cannot be created";
    case -16: return "feature not available (no plug-in for this format?)";
    case -27: return "bits per pixel not supported";
    case -28: return "tile outside the image";
    case -310: return "page not found";
    default: return "error";
    }
}

int Fail(const char *what, const char *file, int status) {
    std::fprintf(stderr, "yxconvert: %s '%s' failed: status %d (%s)\n", what, file, status, StatusText(status));
    return 1;
}

bool ParseInt(const char *s, int &out) {
    if (!s || !*s) return false;
    char *end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (*end || v < -2147483647L || v > 2147483647L) return false;
    out = static_cast<int>(v);
    return true;
}

std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int FormatFromName(const std::string &name) {
    int number = 0;
    if (ParseInt(name.c_str(), number)) return number;
    const std::string u = Upper(name);
    for (const auto &f : kFormats)
        if (u == f.name) return f.format;
    return -1;
}

int FormatFromExtension(const char *file) {
    const char *dot = std::strrchr(file, '.');
    const char *slash = std::strrchr(file, '/');
    if (!dot || (slash && dot < slash)) return -1;
    return FormatFromName(dot + 1);
}

const char *OrderText(int order) {
    switch (order) {
    case ORDER_RGB: return "RGB";
    case ORDER_BGR: return "BGR";
    case ORDER_GRAY: return "gray";
    default: return "?";
    }
}

void PrintInfo(const char *file, const struct_file_information &fi) {
    std::printf("%s\n", file);
    std::printf("  format:          %d\n", fi.Format);
    std::printf("  size:            %d x %d\n", fi.Width, fi.Height);
    std::printf("  bits per pixel:  %d\n", fi.BitsPerPixel);
    std::printf("  colour order:    %s\n", OrderText(fi.Order));
    std::printf("  compression:     %.20s\n", fi.Compression);
    std::printf("  page:            %d of %d\n", fi.PageNumber, fi.TotalPages);
    std::printf("  resolution:      %d x %d dpi\n", fi.XResolution, fi.YResolution);
    std::printf("  view perspective %d\n", fi.ViewPerspective);
    std::printf("  file size:       %d bytes, %d bytes in memory\n", fi.SizeDisk, fi.SizeMem);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: yxconvert IN OUT [--format NAME|NUMBER] [--bpp N] [--quality Q] [--page N] [--info]\n"
                 "       yxconvert IN --info\n"
                 "Converts IN to OUT; the format comes from --format or from OUT's extension.\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    const char *in = nullptr, *out = nullptr;
    int format = -1, bpp = 0, quality = 2, page = 0;
    bool info = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](int &target) {
            if (i + 1 >= argc || !ParseInt(argv[i + 1], target)) return false;
            ++i;
            return true;
        };
        if (a == "--info") {
            info = true;
        } else if (a == "--format") {
            if (i + 1 >= argc || (format = FormatFromName(argv[i + 1])) < 0) {
                std::fprintf(stderr, "yxconvert: unknown format '%s'\n", i + 1 < argc ? argv[i + 1] : "");
                return 2;
            }
            ++i;
        } else if (a == "--bpp") {
            if (!value(bpp)) return Usage();
        } else if (a == "--quality") {
            if (!value(quality)) return Usage();
        } else if (a == "--page") {
            if (!value(page)) return Usage();
        } else if (a == "-h" || a == "--help") {
            return Usage();
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            std::fprintf(stderr, "yxconvert: unknown option '%s'\n", a.c_str());
            return Usage();
        } else if (!in) {
            in = argv[i];
        } else if (!out) {
            out = argv[i];
        } else {
            return Usage();
        }
    }
    if (!in || (!out && !info)) return Usage();

    _LOADFILEOPTION load;
    Y_GetDefaultLoadFileOption(&load);
    load.PageNumber = page;
    if (info) {
        struct_file_information fi{};
        int status = Y_FileInfo(in, &fi, FILEINFO_TOTALPAGES, &load);
        if (status != YX_OK) return Fail("reading information of", in, status);
        PrintInfo(in, fi);
        if (!out) return 0;
    }

    if (format < 0) format = FormatFromExtension(out);
    if (format < 0) {
        std::fprintf(stderr, "yxconvert: cannot tell the format of '%s': give --format\n", out);
        return 2;
    }
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    struct_file_information fi{};
    int status = Y_LoadBitmap(in, &bmp, 0, ORDER_BGR, &load, &fi);
    if (status != YX_OK) return Fail("loading", in, status);
    status = Y_SaveFile(out, &bmp, format, bpp, quality, SAVE_OPTIMIZED_PALETTE, nullptr, nullptr, nullptr);
    Y_FreeBitmap(&bmp);
    if (status != YX_OK) return Fail("saving", out, status);
    std::printf("%s -> %s (format %d)\n", in, out, format);
    return 0;
}
