// Generates fax_tables.cpp: the lookup tables of the CCITT decoder and the
// code lists of the encoder, from the code words of ITU-T T.4 / T.6.
//   mkfaxtables OUT.cpp          writes the file
//   mkfaxtables --check OUT.cpp  exits 1 when OUT.cpp differs from what it would write
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Def {
    int run;
    const char *bits;
};

// Terminating codes 0..63 and make-up codes 64..1728 of each colour.
const Def kWhite[] = {
    {0, "00110101"},   {1, "000111"},     {2, "0111"},       {3, "1000"},       {4, "1011"},
    {5, "1100"},       {6, "1110"},       {7, "1111"},       {8, "10011"},      {9, "10100"},
    {10, "00111"},     {11, "01000"},     {12, "001000"},    {13, "000011"},    {14, "110100"},
    {15, "110101"},    {16, "101010"},    {17, "101011"},    {18, "0100111"},   {19, "0001100"},
    {20, "0001000"},   {21, "0010111"},   {22, "0000011"},   {23, "0000100"},   {24, "0101000"},
    {25, "0101011"},   {26, "0010011"},   {27, "0100100"},   {28, "0011000"},   {29, "00000010"},
    {30, "00000011"},  {31, "00011010"},  {32, "00011011"},  {33, "00010010"},  {34, "00010011"},
    {35, "00010100"},  {36, "00010101"},  {37, "00010110"},  {38, "00010111"},  {39, "00101000"},
    {40, "00101001"},  {41, "00101010"},  {42, "00101011"},  {43, "00101100"},  {44, "00101101"},
    {45, "00000100"},  {46, "00000101"},  {47, "00001010"},  {48, "00001011"},  {49, "01010010"},
    {50, "01010011"},  {51, "01010100"},  {52, "01010101"},  {53, "00100100"},  {54, "00100101"},
    {55, "01011000"},  {56, "01011001"},  {57, "01011010"},  {58, "01011011"},  {59, "01001010"},
    {60, "01001011"},  {61, "00110010"},  {62, "00110011"},  {63, "00110100"},
    {64, "11011"},     {128, "10010"},    {192, "010111"},   {256, "0110111"},  {320, "00110110"},
    {384, "00110111"}, {448, "01100100"}, {512, "01100101"}, {576, "01101000"}, {640, "01100111"},
    {704, "011001100"},  {768, "011001101"},  {832, "011010010"},  {896, "011010011"},
    {960, "011010100"},  {1024, "011010101"}, {1088, "011010110"}, {1152, "011010111"},
    {1216, "011011000"}, {1280, "011011001"}, {1344, "011011010"}, {1408, "011011011"},
    {1472, "010011000"}, {1536, "010011001"}, {1600, "010011010"}, {1664, "011000"},
    {1728, "010011011"},
};

const Def kBlack[] = {
    {0, "0000110111"},    {1, "010"},           {2, "11"},            {3, "10"},
    {4, "011"},           {5, "0011"},          {6, "0010"},          {7, "00011"},
    {8, "000101"},        {9, "000100"},        {10, "0000100"},      {11, "0000101"},
    {12, "0000111"},      {13, "00000100"},     {14, "00000111"},     {15, "000011000"},
    {16, "0000010111"},   {17, "0000011000"},   {18, "0000001000"},   {19, "00001100111"},
    {20, "00001101000"},  {21, "00001101100"},  {22, "00000110111"},  {23, "00000101000"},
    {24, "00000010111"},  {25, "00000011000"},  {26, "000011001010"}, {27, "000011001011"},
    {28, "000011001100"}, {29, "000011001101"}, {30, "000001101000"}, {31, "000001101001"},
    {32, "000001101010"}, {33, "000001101011"}, {34, "000011010010"}, {35, "000011010011"},
    {36, "000011010100"}, {37, "000011010101"}, {38, "000011010110"}, {39, "000011010111"},
    {40, "000001101100"}, {41, "000001101101"}, {42, "000011011010"}, {43, "000011011011"},
    {44, "000001010100"}, {45, "000001010101"}, {46, "000001010110"}, {47, "000001010111"},
    {48, "000001100100"}, {49, "000001100101"}, {50, "000001010010"}, {51, "000001010011"},
    {52, "000000100100"}, {53, "000000110111"}, {54, "000000111000"}, {55, "000000100111"},
    {56, "000000101000"}, {57, "000001011000"}, {58, "000001011001"}, {59, "000000101011"},
    {60, "000000101100"}, {61, "000001011010"}, {62, "000001100110"}, {63, "000001100111"},
    {64, "0000001111"},      {128, "000011001000"},   {192, "000011001001"},   {256, "000001011011"},
    {320, "000000110011"},   {384, "000000110100"},   {448, "000000110101"},   {512, "0000001101100"},
    {576, "0000001101101"},  {640, "0000001001010"},  {704, "0000001001011"},  {768, "0000001001100"},
    {832, "0000001001101"},  {896, "0000001110010"},  {960, "0000001110011"},  {1024, "0000001110100"},
    {1088, "0000001110101"}, {1152, "0000001110110"}, {1216, "0000001110111"}, {1280, "0000001010010"},
    {1344, "0000001010011"}, {1408, "0000001010100"}, {1472, "0000001010101"}, {1536, "0000001011010"},
    {1600, "0000001011011"}, {1664, "0000001100100"}, {1728, "0000001100101"},
};

// Make-up codes 1792..2560, shared by both colours.
const Def kExtended[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

// Two-dimensional mode codes; the numbers are those of fax_tables.h.
const Def kModes[] = {
    {1, "0001"},    // pass
    {2, "001"},     // horizontal
    {3, "1"},       // V0
    {4, "011"},     // VR1
    {5, "000011"},  // VR2
    {6, "0000011"}, // VR3
    {7, "010"},     // VL1
    {8, "000010"},  // VL2
    {9, "0000010"}, // VL3
    {10, "0000001"}, // extension (uncompressed mode and others)
    {11, "0000000"}, // seven zeros: EOL, EOFB or damage
};

int Fail(const char *what, int run) {
    std::fprintf(stderr, "mkfaxtables: %s (run %d)\n", what, run);
    return 1;
}

unsigned Value(const char *bits) {
    unsigned v = 0;
    for (const char *p = bits; *p; ++p) v = v * 2 + (*p == '1');
    return v;
}

// Fills a lookup of 2^nBits entries: entry = length << 12 | run. Fails on an
// overlap (the code set must be prefix free).
int Build(std::vector<unsigned> &t, int nBits, const std::vector<Def> &defs) {
    t.assign(1u << nBits, 0);
    for (const Def &d : defs) {
        const int len = static_cast<int>(std::strlen(d.bits));
        if (len > nBits) return Fail("code longer than the lookup", d.run);
        const unsigned first = Value(d.bits) << (nBits - len);
        for (unsigned i = 0; i < (1u << (nBits - len)); ++i) {
            if (t[first + i]) return Fail("codes overlap", d.run);
            t[first + i] = static_cast<unsigned>(len) << 12 | static_cast<unsigned>(d.run);
        }
    }
    // Every pattern must be a code, but those starting with eight zeros (EOL and fill).
    for (unsigned i = 0; i < t.size(); ++i)
        if (!t[i] && (i >> (nBits - 8)) != 0) return Fail("pattern without code", static_cast<int>(i));
    return 0;
}

void Table(std::ostringstream &o, const char *type, const char *name, const std::vector<unsigned> &t) {
    o << "const " << type << " " << name << "[" << t.size() << "] = {";
    for (size_t i = 0; i < t.size(); ++i) o << (i % 12 ? " " : "\n    ") << "0x" << std::hex << t[i] << std::dec << ",";
    o << "\n};\n\n";
}

void Codes(std::ostringstream &o, const char *name, const std::vector<Def> &defs) {
    o << "const FaxCode " << name << "[" << defs.size() << "] = {";
    for (size_t i = 0; i < defs.size(); ++i)
        o << (i % 6 ? " " : "\n    ") << "{0x" << std::hex << Value(defs[i].bits) << std::dec << ", "
          << std::strlen(defs[i].bits) << "},";
    o << "\n};\n\n";
}

} // namespace

int main(int argc, char **argv) {
    bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: mkfaxtables [--check] fax_tables.cpp\n");
        return 2;
    }
    const char *out = argv[argc - 1];

    std::vector<Def> white(std::begin(kWhite), std::end(kWhite));
    std::vector<Def> black(std::begin(kBlack), std::end(kBlack));
    white.insert(white.end(), std::begin(kExtended), std::end(kExtended));
    black.insert(black.end(), std::begin(kExtended), std::end(kExtended));
    for (size_t i = 0; i < white.size(); ++i) {
        const int want = i < 64 ? static_cast<int>(i) : static_cast<int>(i - 63) * 64;
        if (white[i].run != want) return Fail("white list out of order", white[i].run);
        if (black[i].run != want) return Fail("black list out of order", black[i].run);
    }

    std::vector<unsigned> tw, tb, tm;
    if (Build(tw, 12, white) || Build(tb, 13, black)) return 1;
    std::vector<Def> modes(std::begin(kModes), std::end(kModes));
    if (Build(tm, 7, modes)) return 1;
    // mode lookups hold (length << 4 | mode) in one byte
    for (unsigned &e : tm) e = (e >> 12) << 4 | (e & 0xF);

    std::ostringstream o;
    o << "// Generated by tools/mkfaxtables.cpp from the code words of ITU-T T.4 and T.6.\n"
         "// Do not edit: change the generator and run it again.\n"
         "#include \"fax_tables.h\"\n\nnamespace yx::fax {\n\n"
         "// Decoder lookups, indexed by the next 12 (white) or 13 (black) bits:\n"
         "// length << 12 | run; 0 where the bits begin with eight zeros (EOL or fill).\n";
    Table(o, "uint16_t", "kWhiteLookup", tw);
    Table(o, "uint16_t", "kBlackLookup", tb);
    o << "// Mode lookup, indexed by the next 7 bits: length << 4 | mode.\n";
    Table(o, "uint8_t", "kModeLookup", tm);
    o << "// Encoder codes: runs 0..63, then make-up codes 64, 128, ... 2560.\n";
    Codes(o, "kWhiteCodes", white);
    Codes(o, "kBlackCodes", black);
    o << "} // namespace yx::fax\n";

    if (check) {
        std::ifstream in(out, std::ios::binary);
        std::stringstream have;
        have << in.rdbuf();
        if (have.str() != o.str()) {
            std::fprintf(stderr, "mkfaxtables: %s is not what the generator writes\n", out);
            return 1;
        }
        return 0;
    }
    std::ofstream f(out, std::ios::binary);
    f << o.str();
    return f ? 0 : 1;
}
