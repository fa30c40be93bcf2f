// A classic-DWF codec of the plug-in's own: a file object over stream
// actions that reads the opcode stream one object at a time and hands each
// to a per-object action, and writes the header, colours, background,
// polylines and ellipses, deflated after the header.
//
// The stream, after the 12-byte header "(DWF V06.00)":
//   white space            skipped between opcodes
//   0x03 i                 colour: entry i of the colour map
//   'C' i | r,g,b,a        colour in ASCII
//   0x0C, 'l'              line: two points, 16- or 32-bit, relative
//   0x10, 'p'              polyline: count, points (16- or 32-bit, relative)
//   0x14, 't'              polytriangle (triangle strip), as polylines
//   0x19, 'y'              polygon, as polylines
//   'L' / 'P' / 'T' / 'Y'  the same four in ASCII, absolute: "P 3 0,0 5,5 9,0"
//   'e', 0x05              outline / filled ellipse: point (32-bit, relative),
//                          major, minor (u32), start (u16), end (u32), tilt (u16)
//   'E'                    outline ellipse in ASCII: "E x,y major,minor start,end"
//   0x18                   text: point (32-bit, relative), length (u16), bytes
//   'V' 0|1                visibility of what follows
//   'z'                    the rest of the file is a zlib stream
//   (Name ...)             extended ASCII: Background, Layer, Viewport, Font,
//                          Text, FilledEllipse, EndOfDWF; unknown ones skipped
// A count byte of 0 is followed by a 16-bit count, 256 added. Binary numbers
// are little-endian. Relative points add to the last point of the stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yx::dwf {

// Result numbers of the file operations.
enum Result {
    kSuccess = 0,
    kWaitingForData = 1,
    kCorruptFile = 2,
    kEndOfFile = 3,
    kReadError = 4,
    kOutOfMemory = 5,
    kAlreadyOpen = 6,
    kNotOpen = 7,
    kWriteError = 8,
    kOpenError = 9,
    kInternalError = 10,
    kEndOfDwf = 16,
};

struct LogicalPoint {
    int32_t x, y;
};

// Colour word: blue in the lowest byte, then green, red and alpha.
using RgbaWord = uint32_t;

struct Font {
    int32_t height = 0;
    int32_t rotation = 0; // degrees
    bool bold = false, italic = false, underline = false;
    int32_t charset = 0, pitchAndFamily = 0;
    std::string name;
};

struct Rendition {
    bool visible = true;
    RgbaWord color = 0xFF000000; // opaque black
    Font font;
};

struct Ellipse {
    LogicalPoint position;
    uint32_t major, minor;
    uint16_t start;
    uint32_t end;
    uint16_t tilt;
};

class File;

// Stream and object actions; each answers a result number.
struct Actions {
    int (*open)(File &) = nullptr;
    int (*close)(File &) = nullptr;
    // Reads up to n bytes; *got is what came. 0 when all n came, else 4.
    int (*read)(File &, void *buf, int n, int *got) = nullptr;
    int (*write)(File &, const void *buf, int n) = nullptr;
    int (*seek)(File &, int distance, int *moved) = nullptr;
    int (*background)(File &, RgbaWord) = nullptr;
    int (*layer)(File &, int number, const std::string &name) = nullptr;
    int (*viewport)(File &) = nullptr;
    int (*polyline)(File &, const std::vector<LogicalPoint> &) = nullptr;
    int (*polygon)(File &, const std::vector<LogicalPoint> &) = nullptr;
    int (*polytriangle)(File &, const std::vector<LogicalPoint> &) = nullptr;
    int (*filledEllipse)(File &, const Ellipse &) = nullptr;
    int (*outlineEllipse)(File &, const Ellipse &) = nullptr;
    int (*text)(File &, LogicalPoint, const std::string &) = nullptr;
};

class File {
public:
    enum Mode { kRead = 1, kWrite = 2 };
    File();
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    void set_filename(const char *name) { m_name = name; }
    void set_file_mode(Mode m) { m_mode = m; }
    void set_stream_user_data(void *p) { m_user = p; }
    void *stream_user_data() const { return m_user; }
    Actions &actions() { return m_act; }
    // Writing: deflate everything after the header.
    void set_compression(bool on) { m_compress = on; }

    int open();
    int close();
    // Reads the next object and runs its action: 0, 16 at the end of the
    // drawing, or a failure.
    int process_next_object();
    const Rendition &rendition() const { return m_rendition; }
    Rendition &desired_rendition() { return m_desired; }

    // Writing. Colours are indices of the default 256-entry colour map.
    int write_color(int index);
    int write_background(int index);
    int write_polyline(const LogicalPoint *pts, int n);
    int write_ellipse(const Ellipse &e, bool filled);

    // The default colour map (the writer palette).
    static RgbaWord MapEntry(int index);

private:
    // reading
    int Byte(int *c);
    int Bytes(void *p, size_t n);
    int FillRaw();
    int FillInflated();
    int SkipSpace(int *c);
    int Number(long long *v, bool *found);
    int AsciiPoint(LogicalPoint *p);
    int Points(bool wide, std::vector<LogicalPoint> &out);
    int AsciiPoints(std::vector<LogicalPoint> &out);
    int Extended();
    int Token(std::string &t);
    int SkipToClose(int depth);
    int Quoted(std::string &s);
    int BinaryEllipse(Ellipse &e);
    // writing
    int Raw(const void *p, size_t n);
    int Out(const void *p, size_t n);
    int Flush(bool finish);
    int Relative(LogicalPoint p, uint8_t *out);

    std::string m_name;
    Mode m_mode = kRead;
    void *m_user = nullptr;
    Actions m_act;
    bool m_open = false, m_compress = false;
    Rendition m_rendition, m_desired;
    LogicalPoint m_last{0, 0};
    int m_writtenColor = -1;
    int m_lastDelimiter = ' '; // the byte that ended the last number or name
    // input
    std::vector<uint8_t> m_raw;   // bytes from the read action
    size_t m_rawPos = 0;
    bool m_rawEnd = false;
    int m_rawResult = 0; // what the read action said at the end
    bool m_inflating = false;
    void *m_z = nullptr; // z_stream
    std::vector<uint8_t> m_plain; // inflated bytes
    size_t m_plainPos = 0;
    uint64_t m_inflated = 0, m_consumed = 0;
    // output
    std::vector<uint8_t> m_out;
};

} // namespace yx::dwf
