// The scan scripts of the progressive encoder: a fixed script for each
// number of passes (1 to 10), one for three-component images and one for
// gray images. Scripts whose scans all cover 0-63 make a sequential frame
// sent in several scans.
#include "cmp_internal.h"

namespace yx::cmp {
namespace {

// One scan: components (-1 ends the list), Ss, Se, Ah, Al.
struct Scan {
    // A list of three fills the array and has no -1, so a reader must also stop at index 3.
    int8_t c[3];
    // Band and bit positions: a first scan has ah 0 and sends values shifted down by al; a
    // refinement has ah = al + 1 and adds the single bit at al.
    uint8_t ss, se, ah, al;
};

constexpr Scan Y(int ss, int se, int ah, int al) {
    return {{0, -1, -1}, static_cast<uint8_t>(ss), static_cast<uint8_t>(se), static_cast<uint8_t>(ah),
            static_cast<uint8_t>(al)};
}
constexpr Scan C1(int ss, int se, int ah, int al) {
    return {{1, -1, -1}, static_cast<uint8_t>(ss), static_cast<uint8_t>(se), static_cast<uint8_t>(ah),
            static_cast<uint8_t>(al)};
}
constexpr Scan C2(int ss, int se, int ah, int al) {
    return {{2, -1, -1}, static_cast<uint8_t>(ss), static_cast<uint8_t>(se), static_cast<uint8_t>(ah),
            static_cast<uint8_t>(al)};
}
// The tables use this only for 0-0 or 0-63; bands that start above 0 name one component, since an
// EOB run covers blocks of a single component.
constexpr Scan All(int ss, int se, int ah, int al) {
    return {{0, 1, 2}, static_cast<uint8_t>(ss), static_cast<uint8_t>(se), static_cast<uint8_t>(ah),
            static_cast<uint8_t>(al)};
}
constexpr Scan Chroma(int ss, int se, int ah, int al) {
    return {{1, 2, -1}, static_cast<uint8_t>(ss), static_cast<uint8_t>(se), static_cast<uint8_t>(ah),
            static_cast<uint8_t>(al)};
}

// kColour[P - 1] has exactly P scans.
const Scan kColour[10][10] = {
    {All(0, 63, 0, 0)},
    {Y(0, 63, 0, 0), Chroma(0, 63, 0, 0)},
    {Y(0, 63, 0, 0), C2(0, 63, 0, 0), C1(0, 63, 0, 0)},
    {All(0, 0, 0, 0), Y(1, 63, 0, 0), C2(1, 63, 0, 0), C1(1, 63, 0, 0)},
    {All(0, 0, 0, 0), Y(1, 63, 0, 1), C2(1, 63, 0, 0), C1(1, 63, 0, 0), Y(1, 63, 1, 0)},
    {All(0, 0, 0, 1), Y(1, 63, 0, 1), C2(1, 63, 0, 0), C1(1, 63, 0, 0), All(0, 0, 1, 0), Y(1, 63, 1, 0)},
    {All(0, 0, 0, 1), Y(1, 63, 0, 1), C2(1, 63, 0, 1), C1(1, 63, 0, 0), All(0, 0, 1, 0), Y(1, 63, 1, 0),
     C2(1, 63, 1, 0)},
    {All(0, 0, 0, 1), Y(1, 63, 0, 1), C2(1, 63, 0, 1), C1(1, 63, 0, 1), All(0, 0, 1, 0), Y(1, 63, 1, 0),
     C2(1, 63, 1, 0), C1(1, 63, 1, 0)},
    {All(0, 0, 0, 1), Y(1, 5, 0, 1), C2(1, 63, 0, 1), C1(1, 63, 0, 1), Y(6, 63, 0, 1), All(0, 0, 1, 0),
     Y(1, 63, 1, 0), C2(1, 63, 1, 0), C1(1, 63, 1, 0)},
    {All(0, 0, 0, 1), Y(1, 5, 0, 2), C2(1, 63, 0, 1), C1(1, 63, 0, 1), Y(6, 63, 0, 2), Y(1, 63, 2, 1),
     All(0, 0, 1, 0), Y(1, 63, 1, 0), C2(1, 63, 1, 0), C1(1, 63, 1, 0)},
};

// Row P - 1 holds exactly P scans. The unused tail is zero-filled, which reads as component 0
// three times and not as an end mark, so the loop has to stop at P. Successive scans rebuild a
// value: with six passes an AC coefficient of 13 goes out as 13 >> 2 = 3, then bit 0, then bit 1,
// giving binary 1101.
const Scan kGray[10][10] = {
    {Y(0, 63, 0, 0)},
    {Y(0, 0, 0, 0), Y(1, 63, 0, 0)},
    {Y(0, 0, 0, 0), Y(1, 63, 0, 1), Y(1, 63, 1, 0)},
    {Y(0, 0, 0, 1), Y(1, 63, 0, 1), Y(0, 0, 1, 0), Y(1, 63, 1, 0)},
    {Y(0, 0, 0, 1), Y(1, 5, 0, 1), Y(6, 63, 0, 1), Y(0, 0, 1, 0), Y(1, 63, 1, 0)},
    {Y(0, 0, 0, 1), Y(1, 5, 0, 2), Y(6, 63, 0, 2), Y(1, 63, 2, 1), Y(0, 0, 1, 0), Y(1, 63, 1, 0)},
    {Y(0, 0, 0, 1), Y(1, 5, 0, 2), Y(6, 63, 0, 2), Y(1, 5, 2, 1), Y(6, 63, 2, 1), Y(0, 0, 1, 0), Y(1, 63, 1, 0)},
    {Y(0, 0, 0, 1), Y(1, 5, 0, 2), Y(6, 63, 0, 2), Y(1, 5, 2, 1), Y(6, 63, 2, 1), Y(0, 0, 1, 0), Y(1, 5, 1, 0),
     Y(6, 63, 1, 0)},
    {Y(0, 0, 0, 1), Y(1, 5, 0, 2), Y(6, 16, 0, 2), Y(17, 63, 0, 2), Y(1, 5, 2, 1), Y(6, 63, 2, 1), Y(0, 0, 1, 0),
     Y(1, 5, 1, 0), Y(6, 63, 1, 0)},
    {Y(0, 0, 0, 1), Y(1, 5, 0, 2), Y(6, 16, 0, 2), Y(17, 63, 0, 2), Y(1, 5, 2, 1), Y(6, 16, 2, 1),
     Y(17, 63, 2, 1), Y(0, 0, 1, 0), Y(1, 5, 1, 0), Y(6, 63, 1, 0)},
};

} // namespace

// The result stays within 1 to 10, so P - 1 is a valid row of either table.
int CmpPassesOf(int32_t nPasses, int nComponents) {
    if (nPasses == 0) return 1;
    if (nPasses > 10) return 10;
    // A negative count selects a default: the longest colour script, or five scans for gray.
    if (nPasses < 0) return nComponents == 3 ? 10 : 5;
    return nPasses;
}

// False has two causes: a component count without a script, or a script with a scan narrower than
// 0-63. CmpProgressiveStart looks at nScans to tell them apart.
bool CmpMakeScript(YorlCmpThreadData &t, int nPasses, int nComponents) {
    // Leaves before anything in t.enc is changed.
    if (nComponents != 1 && nComponents != 3) return false;
    const int P = CmpPassesOf(nPasses, nComponents);
    const Scan *script = nComponents == 3 ? kColour[P - 1] : kGray[P - 1];
    CmpEncodeState &e = t.enc;
    bool sequential = true;
    for (int i = 0; i < P; ++i) {
        const Scan &s = script[i];
        CmpScanEntry &o = e.aScript[i];
        // Clears nComponents, which the next line uses as its write index.
        o = CmpScanEntry{};
        for (int k = 0; k < 3 && s.c[k] >= 0; ++k) o.c[o.nComponents++] = s.c[k];
        o.nSs = s.ss;
        o.nSe = s.se;
        o.nAh = s.ah;
        o.nAl = s.al;
        o.bStatistics = 1;
        // One narrower scan is enough to clear it: three colour passes stay sequential, four do
        // not because they open with 0-0.
        sequential = sequential && s.ss == 0 && s.se == 63;
    }
    // Entries from P onwards keep their old contents, so this count bounds every walk over
    // aScript.
    e.nScans = P;
    e.nScan = 0;
    return sequential;
}

} // namespace yx::cmp
