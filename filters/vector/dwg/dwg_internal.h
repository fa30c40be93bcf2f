// The DWG (R13, R14) plug-in: the bit reader, the file's sections read into
// object records, and the drawing built from those records.
#pragma once

#include <vec_frame.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yx::dwg {

struct HandleRef {
    uint8_t code = 0;
    uint8_t count = 0;
    uint32_t value = 0;
};

// Object data, most significant bit first; every read past the end is -7.
class BitReader {
public:
    BitReader(const uint8_t *p, size_t n) : m_p(p), m_bits(uint64_t{n} * 8) {}
    uint64_t Left() const { return m_bits - m_pos; }
    int Bits(int n, uint32_t *v);
    int B(int32_t *v);
    int BB(uint8_t *v);
    int BS(int16_t *v);
    int BL(int32_t *v);
    int BD(double *v);
    int RC(uint8_t *v);
    int RS(int16_t *v);
    int RL(int32_t *v);
    int RD(double *v);
    int P2BD(_VECTORPOINT *p);
    int P3BD(_VECTORPOINT *p);
    int P2RD(_VECTORPOINT *p);
    int P3RD(_VECTORPOINT *p);
    int H(HandleRef *h);
    int T(std::string *s);
    int Skip(uint64_t bits);

private:
    const uint8_t *m_p;
    uint64_t m_bits;
    uint64_t m_pos = 0;
};

// Field codes of the generic field reader.
enum Field { kB = 0, kBB, kBS, kBL, kBD, k2BD, k3BD, kRC, kRS, kRD, kRL, k2RD, k3RD, kH = 15, kT = 16 };

// One object of the map with what its reader took from it.
struct Obj {
    int32_t index = 0;
    uint32_t offset = 0;
    uint32_t handle = 0;
    int32_t size = 0;
    int32_t type = 0;
    bool read = false; // an entity reader took it
    // common entity fields
    uint8_t mode = 0;
    int16_t color = 0;
    uint32_t layerH = 0, nextH = 0;
    // the type's own fields: points, numbers, counts, handles, text
    _VECTORPOINT p[4]{};
    double d[6]{};
    int32_t n[4]{};
    uint32_t h[4]{};
    std::string text;
    std::vector<_VECTORPOINT> pts;
    std::vector<uint32_t> entries; // control objects' entry handles
    // what building assigned
    _VECTORLAYER layer{};
    _VECTORGROUP group{};
    bool hasLayer = false, hasGroup = false;
};

struct Extents {
    _VECTORPOINT lo{}, hi{};
};

struct State {
    YFILE f = -1;
    int64_t fileSize = 0;
    _VECTORHANDLE *d = nullptr;
    bool info = false;
    int version = 0;
    bool fourLocators = false;
    uint32_t loc[3][2]{}; // offset and size of the header, class and map sections
    Extents ext;
    std::vector<std::string> classDxf; // DXF names by class position
    std::vector<Obj> objs;
    std::vector<std::pair<uint32_t, int32_t>> byHandle; // sorted
    int blockControl = -1, layerControl = -1;
    std::vector<uint8_t> buf;

    // The object of a handle value, or null.
    Obj *Find(uint32_t handle);
};

// Reads the file into the state: header only in info mode, else every
// object (layers and groups are made as their objects are read).
int ReadDwg(State &st);
// Builds the drawing from the records.
int BuildDwg(State &st);

// Red, green, blue of colour numbers 0-255, and the palette made of them.
extern const uint8_t kColors[256][3];
COLORREF ColorOf(int n);
HPALETTE MakePalette();

// The text passes of texts and multiline texts.
std::string TextPass(const std::string &s, bool *underline);
std::string MTextPass(const std::string &s, bool *underline, std::string *face);

} // namespace yx::dwg
