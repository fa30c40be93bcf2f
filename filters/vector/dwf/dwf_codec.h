// A classic-DWF (W2D opcode stream) codec of the plug-in's own: a file
// object over stream actions that reads the opcode stream one object at a
// time and hands each to a per-object action, and writes the header,
// colours, background, polylines and ellipses, deflated after the header.
//
// File: the 12-byte header "(DWF Vnn.nn)" ("(W2D Vnn.nn)" accepted), then
// opcodes up to "(EndOfDWF)". White space (space, tab, CR, LF) may stand
// between opcodes. Upper-case letters are ASCII opcodes with decimal
// operands and absolute points "x,y"; control bytes and lower-case letters
// are binary opcodes, little-endian, whose points are relative: each adds to
// the last point of the stream (binary or ASCII). A binary count is one
// byte; 0 means a 16-bit count follows, to which 256 is added.
//
//   C i | C r,g,b,a    colour: entry i of the colour map, or RGBA
//   'c' i8             colour: entry i of the colour map
//   0x03 b,g,r,a       colour: RGBA, one byte each
//   V / v              visibility on / off
//   F / f              fill on / off: ellipses and circles are filled
//   L p p              line                  'l' 2 x (i32,i32)   0x0C 2 x (i16,i16)
//   P n p..            polyline              'p' count, (i32,i32)..   0x10 count, (i16,i16)..
//   T n p..            polytriangle (strip)  't' ...                  0x14 ...
//   Y n p..            polygon               'y' ...                  0x19 ...
//   M n p..            polymarker (skipped)  'm' ...
//   R p r              circle                'r' (i32,i32) u32        0x12 (i16,i16) u16
//   E p maj,min s,e [t] ellipse              'e' (i32,i32) u32 maj, u32 min, u16 start, u16 end, u16 tilt
//                      angles in 65536ths of a turn; an end not above the
//                      start is one turn more (0,0 is a whole ellipse)
//   0x18 (i32,i32) str text                  str: i32 count, count UTF-16 units
//   0x17 i32           line weight (skipped)
//   (Name ...)         extended ASCII: Background <colour>, ColorMap n
//                      <r,g,b,a>.., Layer n "name", Viewport, Font (Name "x")
//                      (Height n) (Rotation n) (Style bold italic underline)
//                      (Charset n) (Pitch n) (Family n), Text p "str",
//                      EndOfDWF; any other is skipped to its closing ')'
//   { i32 size, u16 op, data, }   extended binary; size counts from op to
//                      the closing '}'. 0x0001 colour map: count, count x
//                      (b,g,r,a). 0x0011 zlib: a zlib stream, then '}' (the
//                      size is not needed to read it). Others are skipped.
// Strings in ASCII are quoted with " or '.
#pragma once

#include <array>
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

// Extended binary opcodes.
enum : uint16_t { kExColorMap = 0x0001, kExZlib = 0x0011 };

struct LogicalPoint {
    int32_t x, y;
};

// Colour word: blue in the lowest byte, then green, red and alpha.
using RgbaWord = uint32_t;

struct Font {
    int32_t height = 0;
    int32_t rotation = 0; // degrees (the file holds 65536ths of a turn)
    bool bold = false, italic = false, underline = false;
    int32_t charset = 0, pitchAndFamily = 0;
    std::string name;
};

struct Rendition {
    bool visible = true;
    bool fill = false;
    RgbaWord color = 0xFF000000; // opaque black
    Font font;
};

struct Ellipse {
    LogicalPoint position;
    uint32_t major, minor;
    uint16_t start;
    uint32_t end; // read: above start, up to start + 65536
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
    void Unget(int c) { m_unget = c; }
    int FillRaw();
    int FillInflated();
    int SkipSpace(int *c);
    int Number(long long *v, bool *found);
    int AsciiPoint(LogicalPoint *p);
    int AsciiColor(RgbaWord *c);
    int Count(size_t *n);
    int Points(bool wide, std::vector<LogicalPoint> &out);
    int AsciiPoints(std::vector<LogicalPoint> &out);
    int RelativePoint(bool wide, LogicalPoint *p);
    int Extended();
    int ExtendedBinary();
    int Token(std::string &t);
    int SkipToClose(int depth);
    int Quoted(std::string &s);
    int BinaryString(std::string &s);
    int Ellipse32(Ellipse &e);
    int AsciiEllipse(Ellipse &e);
    int Circle(int op, Ellipse &e);
    int HandEllipse(Ellipse &e);
    // writing
    int Raw(const void *p, size_t n);
    int Out(const void *p, size_t n);
    int Deflate(bool finish);

    std::string m_name;
    Mode m_mode = kRead;
    void *m_user = nullptr;
    Actions m_act;
    bool m_open = false, m_compress = false;
    Rendition m_rendition, m_desired;
    std::array<RgbaWord, 256> m_map{};
    LogicalPoint m_last{0, 0};
    int m_writtenColor = -1;
    bool m_writtenFill = false;
    int m_lastDelimiter = ' '; // the byte that ended the last number or name
    int m_unget = -1;
    int m_openBraces = 0; // compressed sections whose '}' is still to come
    // input
    std::vector<uint8_t> m_raw; // bytes from the read action
    size_t m_rawPos = 0;
    bool m_inflating = false;
    void *m_z = nullptr; // z_stream
    std::vector<uint8_t> m_plain; // inflated bytes
    size_t m_plainPos = 0;
    uint64_t m_inflated = 0, m_consumed = 0;
    // output
    std::vector<uint8_t> m_out, m_packed;
    std::vector<LogicalPoint> m_pts; // the points of the object being read
};

} // namespace yx::dwf
