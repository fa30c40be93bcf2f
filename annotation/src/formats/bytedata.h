// Values of the native annotation format in its two forms: lines of text
// (numbers in decimal, byte runs in six-bit lines) or coded records (tokens,
// lengths and little-endian values); lock scrambling; bitmap and metafile
// records.
#pragma once

#include "stream.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace yx::ann {

// ---- plain text and numbers -----------------------------------------------
std::string FormatDouble(double v);               // "%.9G" with a three-digit exponent
size_t FormatDouble(double v, char *out);          // the same into 40 bytes; its length
bool ParseU32(std::string_view line, uint32_t *v); // as strtoul in base 10, whole line
bool ParseDouble(std::string_view line, double *v);

// ---- six-bit lines ---------------------------------------------------------
// Appends the encoded lines of n bytes (60 characters and CR LF each).
void EncodeSixBit(const uint8_t *p, uint32_t n, std::string &out);
// The same into out, which has SixBitSize(n) bytes; the length written.
size_t SixBitSize(uint32_t n);
// The exact length EncodeSixBit gives for n bytes.
size_t SixBitLength(uint32_t n);
// packed: whole lines may go through EncodeSixBitLinesPacked.
size_t EncodeSixBit(const uint8_t *p, uint32_t n, char *out, bool packed = false);
// Whether the packed forms below are used: the CPU has them and
// YX_ANN_PORTABLE is not 1 (read at each call; callers keep the answer for
// a save or a load).
bool SixBitPacked();
// Whole lines of 45 bytes as 60 characters and CR LF each. Reads up to 7
// bytes past the last line and writes 2 past its line end, which the
// caller's next bytes overwrite.
void EncodeSixBitLinesPacked(const uint8_t *p, size_t lines, char *out);
// One line of 60 characters (all from 32 to 127, else false) as 45 bytes;
// writes 49 bytes at out.
bool DecodeSixBitLinePacked(const uint8_t *line, uint8_t *out);

// ---- lock scrambling -------------------------------------------------------
uint8_t ScrambleKey();
void SetScrambleKey(uint8_t key);
void Scramble(uint8_t *p, uint32_t n);
void Unscramble(uint8_t *p, uint32_t n);

// ---- metafile bits, from the display library once it has metafiles --------
struct MetafileHooks {
    // the bits of the record's metafile (a Y_OsAlloc block the caller frees)
    int (*bits)(AnnMetaBitmap *m, uint8_t **bits, uint32_t *count);
    // a metafile handle made from bits, or null when the system refuses them
    HANDLE (*fromBits)(const uint8_t *bits, uint32_t count, bool enhanced);
};
MetafileHooks &Metafiles();

// A record's keyword as its text line: the keyword and CR LF, padded with
// zeros, so that it is written with one copy of a fixed size.
struct KeywordText {
    char line[32];
    uint32_t size;
};
constexpr KeywordText MakeKeywordText(const char *keyword) {
    KeywordText k{};
    uint32_t n = 0;
    while (keyword[n]) {
        if (n + 2 >= sizeof k.line) throw "a keyword longer than its line"; // stops the constant table
        k.line[n] = keyword[n];
        ++n;
    }
    k.line[n] = '\r';
    k.line[n + 1] = '\n';
    k.size = n + 2;
    return k;
}

class RecordWriter {
public:
    // Where the bytes go: the stream (gathered and written in large pieces)
    // or one block of Y_OsAlloc that grows as it is written (handed out at
    // the end without a copy).
    enum class Sink { Stream, Block };
    RecordWriter(AnnStream *s, bool coded) : s_(s), coded_(coded), packed_(!coded && SixBitPacked()) {}
    // hint: the size the block probably reaches (its first capacity)
    static RecordWriter IntoBlock(bool coded, size_t hint) { return RecordWriter(Sink::Block, coded, hint); }
    RecordWriter(const RecordWriter &) = delete;
    RecordWriter &operator=(const RecordWriter &) = delete;
    ~RecordWriter();
    // The block sink's bytes, trimmed to their size (null when none or
    // without memory); the caller frees them with Y_OsFree.
    uint8_t *TakeBlock();
    bool coded() const { return coded_; }
    // Bytes written so far (all sinks).
    uint64_t Total() const { return total_ + used_; }
    // Writes what is held back; every save ends with it (-5 when short).
    int Flush();
    // A record's head: the keyword line, or the token and the value's length.
    int Begin(uint16_t token, const KeywordText &keyword, uint32_t length) {
        if (!coded_) {
            char *o = Room(sizeof keyword.line);
            if (!o) return YX_ERR_NO_MEMORY;
            std::memcpy(o, keyword.line, sizeof keyword.line);
            used_ += keyword.size;
            return 1;
        }
        char *o = Room(6);
        if (!o) return YX_ERR_NO_MEMORY;
        o[0] = static_cast<char>(token);
        o[1] = static_cast<char>(token >> 8);
        PutLE32(o + 2, length);
        used_ += 6;
        return 1;
    }
    int U32(uint32_t v) {
        if (!coded_) return U32Text(v);
        char *o = Room(4);
        if (!o) return YX_ERR_NO_MEMORY;
        PutLE32(o, v);
        used_ += 4;
        return 1;
    }
    int Bool(int v) {
        char *o = Room(4);
        if (!o) return YX_ERR_NO_MEMORY;
        if (!coded_) {
            std::memcpy(o, v ? "1\r\n" : "0\r\n", 4);
            used_ += 3;
            return 1;
        }
        o[0] = v ? 1 : 0;
        used_ += 1;
        return 1;
    }
    int Double(double v) {
        if (!coded_) return DoubleText(v);
        char *o = Room(8);
        if (!o) return YX_ERR_NO_MEMORY;
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        PutLE32(o, static_cast<uint32_t>(bits));
        PutLE32(o + 4, static_cast<uint32_t>(bits >> 32));
        used_ += 8;
        return 1;
    }
    // Writing in place: a cursor with at least n bytes of room up to *end
    // (null without memory); Commit keeps the bytes up to a cursor.
    char *Reserve(size_t n, char **end) {
        char *o = Room(n);
        if (o) *end = buf_ + cap_;
        return o;
    }
    void Commit(const char *o) { used_ = static_cast<size_t>(o - buf_); }
    // The text of a number (at most 40 bytes) at o; its length.
    size_t NumberText(double v, char *o);
    int Run(const uint8_t *p, uint32_t n);      // text: six-bit lines; coded: the bytes
    int Line(const char *text);                 // text only
    int String(uint16_t token, const KeywordText &keyword, const char *s, bool scrambled);
    int Bitmap(uint16_t token, const KeywordText &keyword, struct_YORL_Bitmap *b, bool scramble);
    int Metafile(uint16_t token, const KeywordText &keyword, AnnMetaBitmap *m);

private:
    // Small records are gathered and written in large pieces.
    static constexpr size_t kWriteChunk = size_t(1) << 16;
    RecordWriter(Sink sink, bool coded, size_t hint)
        : s_(nullptr), coded_(coded), packed_(!coded && SixBitPacked()), sink_(sink), hint_(hint) {}
    static void PutLE32(char *p, uint32_t v) {
        p[0] = static_cast<char>(v);
        p[1] = static_cast<char>(v >> 8);
        p[2] = static_cast<char>(v >> 16);
        p[3] = static_cast<char>(v >> 24);
    }
    int U32Text(uint32_t v);
    int LineOf(const char *text, size_t n);
    int DoubleText(double v);
    int Raw(const void *p, uint32_t n);
    // n bytes at the end of what is held, or null; used_ += n commits them
    char *Room(size_t n) { return used_ + n <= cap_ ? buf_ + used_ : MoreRoom(n); }
    char *MoreRoom(size_t n);
    AnnStream *s_;
    bool coded_;
    bool packed_;
    Sink sink_ = Sink::Stream;
    std::unique_ptr<char[]> own_;
    char *buf_ = nullptr;
    size_t used_ = 0, cap_ = 0;
    uint64_t total_ = 0; // bytes passed on before buf_
    size_t hint_ = 0;
    // numbers formatted lately, by their bits
    struct Recent {
        uint64_t bits = 0;
        uint8_t size = 0;
        char text[24];
    };
    static constexpr size_t kRecent = 8;
    Recent recent_[kRecent];
};

class RecordReader {
public:
    RecordReader(AnnStream *s, bool coded) : s_(s), coded_(coded), packed_(!coded && SixBitPacked()) {}
    bool coded() const { return coded_; }
    AnnStream *stream() { return s_; }
    // A text line: up to 80 bytes, the content up to the first control byte;
    // the control bytes after it are the line end. 1, or -7 at the end.
    int Line(std::string &line);
    // The same line without a copy where the stream allows (valid until the
    // next read).
    int LineView(const char **text, uint32_t *length);
    int U32(uint32_t *v);
    int Bool(int32_t *v);
    int Double(double *v);
    int Run(uint8_t *p, uint32_t n);
    // A string of n bytes (text: the length line first; coded: n is the
    // record length). *out gets a new string or null for an empty one.
    int String(uint32_t codedLength, char **out, bool scrambled);
    int Bitmap(uint32_t codedLength, struct_YORL_Bitmap *b, bool unscramble);
    int Metafile(uint32_t codedLength, AnnMetaBitmap *m);

private:
    uint32_t WholeLines(uint8_t *p, uint32_t n);
    AnnStream *s_;
    bool coded_;
    bool packed_;
    std::string line_;
};

} // namespace yx::ann
