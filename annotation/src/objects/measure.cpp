// Measurement: ruler lines and protractor angles with their labels, and the
// measuring, naming, node, grouping and automation settings.
#include "ann_internal.h"
#include "properties.h"
#include "shapes.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <clocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace yx::ann {
namespace {

// Turns the points of rulers, cross products and protractors into lengths and angles with label
// text, and holds the getters and setters for these and related settings. UpdateMeasurements,
// called by the geometry update, sends each kind to MeasureLine or MeasureAngle, which store a
// value and a string built by FormatLabel. Object setters check their arguments and then pass a
// lambda to PropertyWalk together with a set of allowed kinds; getters test such sets with InSet.
// Settings of the automation object are reached through Automation, which turns away other kinds.
constexpr uint32_t K(uint32_t k) { return 1u << k; }
// Each set holds one bit per object kind, so membership is a single bit test and a kind number
// must stay below 32.
constexpr uint32_t kSetMeasuring = K(16) | K(17) | K(18) | K(20);
constexpr uint32_t kSetNodes = K(5) | K(10) | K(11) | K(16) | K(23);
constexpr uint32_t kSetProtractor = K(16) | K(20);
constexpr uint32_t kSetPushpin = K(22);
constexpr uint32_t kSetContainer = K(0);

constexpr int kMenuRuler = 52, kMenuNodes = 56, kMenuName = 58, kMenuSecondary = 60;

// The user's formatting for labels, kept apart from the process locale.
locale_t g_userLocale = nullptr;

// Units per inch, indexed by the unit number, because MeasureLine first divides pixels by the
// resolution to get inches. The abbreviations below must keep the same order.
const double kUnitFactor[10] = {1, 1.0 / 12, 1.0 / 36, 25400, 25.4, 2.54, 0.0254, 1440, 72, 1};
const char *const kUnitAbbrev[10] = {"in", "ft", "yd", "\xB5m", "mm", "cm", "m", "twips", "pt", "pixels"};
// Indexed by the angle unit. The radian text brings its own space because the angle format puts
// none between number and unit.
const char *const kAngleAbbrev[2] = {"\xB0", " rad"};

constexpr double kPi = 3.14159265358979, kTwoPi = 6.28318530717958, kHalfPi = 1.570796326794895,
                 kInvPi = 0.318309886183791;

// Stricter than kSetMeasuring, which also admits the automation object. Code that reads
// kindData.measure needs this test, not the set.
bool IsMeasuring(uint32_t k) { return k == ANN_OBJECT_RULER || k == ANN_OBJECT_CROSSPRODUCT || k == ANN_OBJECT_PROTRACTOR; }

std::string FormatLabel(const char *fmt, int precision, double v, const char *abbrev) {
    // a precision read from a file is untrusted: a double has no more than
    // 17 significant digits, and a huge one made a label of gigabytes
    precision = std::min(precision, 20);
    // uselocale changes the locale of the calling thread only, and its former value is put back
    // below. Without a user locale the current one is used.
    const locale_t prev = g_userLocale ? uselocale(g_userLocale) : nullptr;
    // The first call only measures the text, so the string gets its exact size before the second
    // call writes it. A negative precision counts as none given, which printf turns into 6 digits.
    const int n = std::snprintf(nullptr, 0, fmt, precision, v, abbrev ? abbrev : "");
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::snprintf(s.data(), s.size() + 1, fmt, precision, v, abbrev ? abbrev : "");
    if (prev) uselocale(prev);
    return s;
}

double Direction(const ANNPOINT &from, const ANNPOINT &to) {
    // Equal x is handled apart: the answer is a quarter turn up or down, and two identical points
    // give the positive one.
    if (to.x != from.x) return std::atan2(to.y - from.y, to.x - from.x);
    return to.y >= from.y ? kHalfPi : -kHalfPi;
}

} // namespace

void InitUserLocale() {
    // The empty name asks for the locale set in the user's environment. If that cannot be loaded,
    // the plain C locale takes its place. Repeated calls keep the first result.
    if (!g_userLocale) g_userLocale = newlocale(LC_ALL_MASK, "", nullptr);
    if (!g_userLocale) g_userLocale = newlocale(LC_ALL_MASK, "C", nullptr);
}

void FreeUserLocale() {
    if (g_userLocale) freelocale(g_userLocale);
    // Reset so that later labels do not use a freed locale and InitUserLocale can create a new
    // one.
    g_userLocale = nullptr;
}

int MeasureLine(AnnObject *p, const ANNPOINT *pts, uint32_t n, const Matrix *m, MeasureLabel &label) {
    // A zero scale leaves the object's matrix without an inverse, so the points could not be
    // mapped back.
    if (p->scalarX == 0 || p->scalarY == 0 || n < 2 || !pts) return YX_ERR_PARAMETER;
    // The points go through the inverse and then through m. When m is the object's own matrix the
    // two cancel out, and the length is that of the points as given.
    ANNPOINT a = MapDouble(&p->inverseMatrix, pts[0]), b = MapDouble(&p->inverseMatrix, pts[1]);
    if (m) a = MapDouble(m, a), b = MapDouble(m, b);
    double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
    // A missing resolution is replaced in the object itself, so it stays 150 for later
    // measurements too.
    if (p->bitmapDpiX < 1) p->bitmapDpiX = 150;
    if (p->bitmapDpiY < 1) p->bitmapDpiY = 150;
    // Keeps the unit inside the ten-entry tables.
    if (p->unit > 9) return YX_ERR_PARAMETER;
    if (p->unit != ANN_UNIT_PIXELS) {
        // With 300 pixels at 150 dpi, millimetres give 300 / 150 * 25.4 = 50.8. Each axis uses its
        // own resolution, so this must come before the root is taken.
        dx = dx / p->bitmapDpiX * kUnitFactor[p->unit];
        dy = dy / p->bitmapDpiY * kUnitFactor[p->unit];
    }
    const double len = std::sqrt(dx * dx + dy * dy);
    // The value is stored before the text, so it is current even when the label string cannot be
    // kept.
    label.value = len;
    const std::string text = FormatLabel("%.*f %s", static_cast<int>(p->unitPrecision), len, p->unitAbbrev);
    return SetString(&label.text, text.c_str()) ? 1 : YX_ERR_NO_MEMORY;
}

int MeasureAngle(AnnObject *p) {
    if (p->pointCount < 3) return YX_ERR_PARAMETER;
    ANNPOINT q[3];
    // The points are mapped first, so the angle is the one seen on screen: unequal scales across
    // and down change it.
    for (int i = 0; i < 3; ++i) q[i] = MapDouble(&p->matrix, p->points[i]);
    // The middle point is the vertex, and both directions are taken from it to the outer points.
    double t = std::fabs(Direction(q[1], q[0]) - Direction(q[1], q[2]));
    // Brings the difference into 0..pi. Arms at 170 and -170 degrees differ by 340, which becomes
    // 20; without the acute setting the next line turns that back into 340.
    if (t > kPi) t = kTwoPi - t;
    if (!p->acute) t = kTwoPi - t;
    // The value stored and returned later is in the object's own unit; only degrees need
    // converting from radians.
    if (p->angleUnit == ANN_ANGLE_DEGREES) t = t * kInvPi * 180;
    MeasureLabel &l = p->kindData.measure->angle;
    l.value = t;
    const std::string text = FormatLabel("%.*f%s", static_cast<int>(p->anglePrecision), t, p->angleAbbrev);
    return SetString(&l.text, text.c_str()) ? 1 : YX_ERR_NO_MEMORY;
}

// The measurements of the geometry update; a measurement that cannot be
// made keeps the previous one.
void UpdateMeasurements(AnnObject *p) {
    if (!p->kindData.measure || !IsMeasuring(p->kind)) return;
    MeasureData &md = *p->kindData.measure;
    switch (p->kind) {
    case ANN_OBJECT_RULER: MeasureLine(p, p->points, p->pointCount, &p->matrix, md.length1); break;
    case ANN_OBJECT_CROSSPRODUCT:
        // Points 0 and 1 form the first line and 3 and 4 the second; point 2 is the centre, so all
        // five must be there.
        if (p->pointCount >= 5) {
            MeasureLine(p, p->points, 2, &p->matrix, md.length1);
            MeasureLine(p, p->points + 3, 2, &p->matrix, md.length2);
        }
        break;
    case ANN_OBJECT_PROTRACTOR:
        // The arm lengths are worked out only while they are shown. Both arms share the vertex, so
        // the pairs are points 0 and 1, then 1 and 2.
        if ((p->showFlags & ANN_SHOW_LENGTH) && p->pointCount >= 3) {
            MeasureLine(p, p->points, 2, &p->matrix, md.length1);
            MeasureLine(p, p->points + 1, 2, &p->matrix, md.length2);
        }
        if (p->pointCount > 2) MeasureAngle(p);
        break;
    default: break;
    }
}

} // namespace yx::ann

using namespace yx::ann;

namespace {

template <class T> int Read(ANNHANDLE h, uint32_t set, T *out, T (*get)(AnnObject *)) {
    AnnObject *p = Resolve(h);
    if (!p || !out) return YX_ERR_PARAMETER;
    // The kind is tested before get runs, so a getter may rely on the members of the kinds in its
    // set.
    if (!InSet(set, p->kind)) return YX_ERR_NOT_AVAILABLE;
    *out = get(p);
    return 1;
}

AnnObject *Automation(ANNHANDLE h) {
    AnnObject *p = Resolve(h);
    // Null stands for a bad handle, another kind or missing automation data alike, so callers need
    // one test before using kindData.automation.
    return p && p->kind == ANN_OBJECT_AUTOMATION && p->kindData.automation ? p : nullptr;
}

} // namespace

YX_API int Y_AnnSetUnit(ANNHANDLE h, uint32_t uUnit, const char *pszAbbrev, uint32_t uPrecision, uint32_t uFlags) try {
    AnnObject *p = Resolve(h);
    // Checked before the table lookup below, which uses the unit as its index. A precision up to
    // 200 is accepted and stored, though FormatLabel prints at most 20 digits.
    if (!p || uUnit > 9 || uPrecision > 200) return YX_ERR_PARAMETER;
    // Null picks the standard abbreviation; an empty string is taken as the caller's choice.
    const char *abbrev = pszAbbrev ? pszAbbrev : kUnitAbbrev[uUnit];
    PropDef def{kSetMeasuring, kMenuRuler};
    def.skipOthers = true;
    // The user flag is removed because no user list is passed on.
    return PropertyWalk(p, uFlags & ~ANN_FLAG_USER, def, nullptr, [&](AnnObject *o) {
        o->unit = uUnit;
        o->unitPrecision = uPrecision;
        return SetString(&o->unitAbbrev, abbrev) ? 1 : YX_ERR_NO_MEMORY;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetUnit(ANNHANDLE h, uint32_t *puUnit, char *pszAbbrev, uint32_t *puPrecision) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    if (!InSet(kSetMeasuring, p->kind)) return YX_ERR_NOT_AVAILABLE;
    if (puUnit) *puUnit = p->unit;
    if (pszAbbrev) std::strcpy(pszAbbrev, p->unitAbbrev ? p->unitAbbrev : "");
    if (puPrecision) *puPrecision = p->unitPrecision;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetUnitLen(ANNHANDLE h, uint32_t *puLen) try {
    return Read<uint32_t>(h, kSetMeasuring, puLen, [](AnnObject *p) {
        // Counts without the final zero, so a buffer for Y_AnnGetUnit needs one byte more.
        return p->unitAbbrev ? static_cast<uint32_t>(std::strlen(p->unitAbbrev)) : 0u;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetDistance(ANNHANDLE h, double *pdFirst, double *pdSecond) try {
    AnnObject *p = Resolve(h);
    if (!p || !pdFirst) return YX_ERR_PARAMETER;
    if (!InSet(kSetMeasuring, p->kind)) return YX_ERR_NOT_AVAILABLE;
    // the automation object measures nothing
    const bool m = IsMeasuring(p->kind);
    *pdFirst = m ? p->kindData.measure->length1.value : 0;
    // UpdateMeasurements fills the second length for cross products and protractors, not for a
    // ruler.
    if (pdSecond) *pdSecond = m ? p->kindData.measure->length2.value : 0;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetGaugeLength(ANNHANDLE h, double dLength, uint32_t uFlags) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, uFlags, PropDef{kSetMeasuring, kMenuRuler}, nullptr, [&](AnnObject *o) {
        o->gaugeLength = dLength;
        // The length is kept twice, in the object and in its measure data; the automation object
        // has only the first.
        if (IsMeasuring(o->kind)) o->kindData.measure->pixelGaugeLength = dLength;
        return 1;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetGaugeLength(ANNHANDLE h, double *pd) try {
    return Read<double>(h, kSetMeasuring, pd, [](AnnObject *p) { return p->gaugeLength; });
} YX_CATCH(-1)

YX_API int Y_AnnSetNodes(ANNHANDLE h, int bShow, uint32_t uGap, uint32_t uFlags) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, uFlags, PropDef{kSetNodes, kMenuNodes}, nullptr, [&](AnnObject *o) {
        o->showNodes = bShow;
        // The gap is the number of points skipped between handles, so 3 marks every fourth point.
        // Hiding the nodes leaves the stored gap alone.
        if (bShow) o->nodeGap = uGap;
        return 1;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetNodes(ANNHANDLE h, int *pbShow, uint32_t *puGap) try {
    AnnObject *p = Resolve(h);
    if (!p || !pbShow || !puGap) return YX_ERR_PARAMETER;
    if (!InSet(kSetNodes, p->kind)) return YX_ERR_NOT_AVAILABLE;
    *pbShow = p->showNodes;
    *puGap = p->nodeGap;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetProtractorOptions(ANNHANDLE h, int bAcute, uint32_t uAngleUnit, const char *pszAbbrev,
                                     uint32_t uPrecision, double dArcRadius, uint32_t uFlags) try {
    AnnObject *p = Resolve(h);
    // The angle unit indexes a two-entry table below, so values above 1 are refused here.
    if (!p || uAngleUnit > 1 || uPrecision > 200) return YX_ERR_PARAMETER;
    const char *abbrev = pszAbbrev ? pszAbbrev : kAngleAbbrev[uAngleUnit];
    PropDef def{kSetProtractor, kNoMenuItem};
    def.skipOthers = true;
    // The other flags are dropped, among them the menu and user filters, for which this call
    // passes no item or list.
    const uint32_t flags = uFlags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE);
    return PropertyWalk(p, flags, def, nullptr, [&](AnnObject *o) {
        o->acute = bAcute;
        o->angleUnit = uAngleUnit;
        o->anglePrecision = uPrecision;
        o->arcRadius = dArcRadius;
        return SetString(&o->angleAbbrev, abbrev) ? 1 : YX_ERR_NO_MEMORY;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetProtractorOptions(ANNHANDLE h, int *pbAcute, uint32_t *puAngleUnit, uint32_t *puAbbrevLen,
                                     char *pszAbbrev, uint32_t *puPrecision, double *pdArcRadius) try {
    AnnObject *p = Resolve(h);
    // Another kind answers YX_ERR_PARAMETER here, while the other getters in this group answer
    // YX_ERR_NOT_AVAILABLE.
    if (!p || !InSet(kSetProtractor, p->kind)) return YX_ERR_PARAMETER;
    if (pbAcute) *pbAcute = p->acute;
    if (puAngleUnit) *puAngleUnit = p->angleUnit;
    if (puAbbrevLen) *puAbbrevLen = p->angleAbbrev ? static_cast<uint32_t>(std::strlen(p->angleAbbrev)) : 0;
    if (pszAbbrev) std::strcpy(pszAbbrev, p->angleAbbrev ? p->angleAbbrev : "");
    if (puPrecision) *puPrecision = p->anglePrecision;
    if (pdArcRadius) *pdArcRadius = p->arcRadius;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetAngle(ANNHANDLE h, double *pd) try {
    AnnObject *p = Resolve(h);
    if (!p || !pd) return YX_ERR_PARAMETER;
    // Only a protractor has an angle. The value is the one from the last measurement, in degrees
    // or radians according to angleUnit.
    if (p->kind != ANN_OBJECT_PROTRACTOR) return YX_ERR_NOT_AVAILABLE;
    *pd = p->kindData.measure->angle.value;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetShowFlags(ANNHANDLE h, uint32_t uShow, uint32_t uFlags) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, uFlags, PropDef{kSetMeasuring, kMenuRuler}, nullptr, [&](AnnObject *o) {
        o->showFlags = uShow;
        return 1;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetShowFlags(ANNHANDLE h, uint32_t *pu) try {
    return Read<uint32_t>(h, kSetMeasuring, pu, [](AnnObject *p) { return p->showFlags; });
} YX_CATCH(-1)

YX_API int Y_AnnSetName(ANNHANDLE h, int bShow, const char *pszName, uint32_t uFlags) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    // The pointer value -1 is a marker for leaving the name alone. It must never be read as a
    // string, so it is tested before SetString.
    const bool keep = pszName == reinterpret_cast<const char *>(static_cast<intptr_t>(-1));
    return PropertyWalk(p, uFlags, PropDef{kSetNamed, kMenuName}, nullptr, [&](AnnObject *o) {
        // Showing or hiding applies even when the name itself is kept.
        o->showName = bShow;
        if (keep) return 1;
        return SetString(&o->name, pszName) ? 1 : YX_ERR_NO_MEMORY;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetName(ANNHANDLE h, int *pbShow, uint32_t *puLen, char *pszName) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    if (pbShow) *pbShow = p->showName;
    // The show setting can be asked of any kind; the kind matters only once the name or its length
    // is wanted.
    if (!puLen && !pszName) return 1;
    if (!InSet(kSetNamed, p->kind)) return YX_ERR_NOT_AVAILABLE;
    if (puLen) *puLen = p->name ? static_cast<uint32_t>(std::strlen(p->name)) : 0;
    if (pszName) std::strcpy(pszName, p->name ? p->name : "");
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetSecondaryBitmap(ANNHANDLE h, struct_YORL_Bitmap *pBitmap, uint32_t uFlags) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, uFlags, PropDef{kSetPushpin, kMenuSecondary}, nullptr,
                        [&](AnnObject *o) { return CopyBitmapInto(o->kindData.secondaryBitmap, pBitmap); });
} YX_CATCH(-1)

YX_API int Y_AnnGetSecondaryBitmap(ANNHANDLE h, struct_YORL_Bitmap *pBitmap) try {
    AnnObject *p = Resolve(h);
    if (!p || !pBitmap) return YX_ERR_PARAMETER;
    if (!InSet(kSetPushpin, p->kind)) return YX_ERR_NOT_AVAILABLE;
    std::memset(pBitmap, 0, sizeof *pBitmap);
    // The output is already zeroed, so a missing bitmap leaves no stale fields. Otherwise the
    // structure is copied member by member, and any pointer in it still refers to the object's
    // data.
    if (!(p->kindData.secondaryBitmap->uFlags & 1)) return YX_ERR_BITMAP;
    *pBitmap = *p->kindData.secondaryBitmap;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetGrouping(ANNHANDLE h, int bGrouping, uint32_t uFlags) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return PropertyWalk(p, uFlags, PropDef{kSetContainer, kNoMenuItem}, nullptr, [&](AnnObject *o) {
        o->grouping = bGrouping;
        return 1;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetGrouping(ANNHANDLE h, int *pb) try {
    return Read<int>(h, kSetContainer, pb, [](AnnObject *p) { return static_cast<int>(p->grouping); });
} YX_CATCH(-1)

YX_API int Y_AnnSetAutoOptions(ANNHANDLE h, uint32_t uOptions) try {
    AnnObject *a = Automation(h);
    if (!a) return YX_ERR_PARAMETER;
    uint32_t &f = a->kindData.automation->autoFlags;
    // The caller's bit 1 is kept as bit 2 of autoFlags and the other bits survive: flags of 5
    // become 7 when the option is on and return to 5 when it is off.
    f = (uOptions & 1) ? f | 2u : f & ~2u;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetAutoOptions(ANNHANDLE h, uint32_t *puOptions) try {
    AnnObject *a = Automation(h);
    if (!a || !puOptions) return YX_ERR_PARAMETER;
    *puOptions = (a->kindData.automation->autoFlags & 2) ? 1 : 0;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetAutoDialogFontSize(ANNHANDLE h, int nSize) try {
    AnnObject *a = Automation(h);
    // Zero is refused; a negative size is accepted and stored as given.
    if (!a || nSize == 0) return YX_ERR_PARAMETER;
    AutomationData &ad = *a->kindData.automation;
    ad.dialogFontSize = nSize;
    // The former font is owned by the automation data and is released before its handle is
    // replaced.
    if (ad.dialogFont) DeleteObject(reinterpret_cast<HGDIOBJ>(ad.dialogFont));
    // A face name set among the automation texts wins over the built-in default.
    const char *face = ad.autoTexts && ad.autoTexts[ANN_AUTOTEXT_DIALOG_FONT] ? ad.autoTexts[ANN_AUTOTEXT_DIALOG_FONT]
                                                                              : "MS Sans Serif";
    // Only the magnitude reaches the font, so 12 and -12 give the same one, while the getter
    // returns the signed size.
    ad.dialogFont = CreateFontA(nSize < 0 ? -nSize : nSize, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, face);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetAutoDialogFontSize(ANNHANDLE h, int *pnSize) try {
    AnnObject *a = Automation(h);
    if (!a || !pnSize) return YX_ERR_PARAMETER;
    *pnSize = a->kindData.automation->dialogFontSize;
    return 1;
} YX_CATCH(-1)

namespace {
// Returns the address of the colour, so the setter and the getter share one mapping from kind to
// field. Notes and pushpins share a colour, and kinds without their own use the automation
// object's backColor. The object must have passed Automation first.
COLORREF *AutoBack(AnnObject *a, uint32_t kind) {
    AutomationData &ad = *a->kindData.automation;
    switch (kind) {
    case ANN_OBJECT_HILITE: return &ad.hiliteBackColor;
    case ANN_OBJECT_NOTE: case ANN_OBJECT_PUSHPIN: return &ad.noteBackColor;
    case ANN_OBJECT_REDACT: return &ad.redactBackColor;
    default: return &a->backColor;
    }
}
} // namespace

YX_API int Y_AnnSetAutoBackColor(ANNHANDLE h, uint32_t uKind, COLORREF crColor) try {
    AnnObject *a = Automation(h);
    // This test also guards AutoBack, which reads the automation data without checking it.
    if (!a) return YX_ERR_PARAMETER;
    *AutoBack(a, uKind) = crColor;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetAutoBackColor(ANNHANDLE h, uint32_t uKind, COLORREF *pcr) try {
    AnnObject *a = Automation(h);
    if (!a || !pcr) return YX_ERR_PARAMETER;
    *pcr = *AutoBack(a, uKind);
    return 1;
} YX_CATCH(-1)
