// Geometry against numpy and scipy: matrix products and inverses, axis
// rotations, transformation records, projections and unit conversions.
// The cases are drawn here; tests/oracle.py answers them all in one run.
#include "vec_testkit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

// own namespace: the tests of a program are compiled as one unit
namespace geometry_test {

using namespace vt;

namespace {

// Checks the kernel's geometry in two ways: against answers computed by a Python script for random
// cases, and against small cases worked by hand. Build draws the inputs, writes them to a text
// file, runs the script and reads the answers back; O keeps that one result for the oracle tests.
// Input and answer are paired by section name and case index, and a case is a bare list of
// numbers, so the order in which Build pushes values must match the indices the tests and the
// script read.
struct Oracle {
    std::map<std::string, std::vector<std::vector<double>>> in, out;
    bool ran = false;
};

constexpr int kCases = 24;

Oracle Build() {
    Oracle o;
    // The fixed seed repeats the same cases on every run with a given standard library, so a
    // failing index can be looked at again.
    std::mt19937 rng(20261217);
    auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    for (int i = 0; i < kCases; ++i) {
        std::vector<double> c;
        // Two 4 x 4 matrices, one after the other; the product test takes the second at offset 16.
        for (int k = 0; k < 32; ++k) c.push_back(u(-10, 10));
        o.in["products"].push_back(c);
        std::vector<double> m;
        // Elements 0, 5, 10 and 15 lie between 3 and 5, while the other three in a row add up to 3
        // at most. That keeps the matrix invertible.
        for (int k = 0; k < 16; ++k) m.push_back(u(-1, 1) + (k % 5 == 0 ? 4 : 0)); // diagonally dominant
        o.in["inverses"].push_back(m);
        o.in["rotations"].push_back({u(-1, 1), u(-1, 1), u(-1, 1), u(-250, 250)});
        std::vector<double> t;
        for (int k = 0; k < 3; ++k) t.push_back(u(-20, 20));                                   // origin
        // The size stays between 0.5 and 3, so a scale may mirror an axis but cannot flatten it to
        // zero.
        for (int k = 0; k < 3; ++k) t.push_back((rng() % 2 ? 1 : -1) * u(0.5, 3));            // scale
        for (int k = 0; k < 3; ++k) t.push_back(u(0, 360));                                    // rotation
        for (int k = 0; k < 6; ++k) t.push_back(u(-50, 50));                                   // translation, point
        o.in["transforms"].push_back(t);
        // Every third case uses perspective. The other choices below go by i % 2 and i % 4, so
        // they combine differently with it.
        const bool persp = i % 3 == 2;
        std::vector<double> p{u(-50, 50), u(-50, 50)};
        // Sides are drawn as whole numbers of at least 10 and survive the rounding below: left
        // -12.3 with width 50 gives right 37.7, and the floors -13 and 37 are still 50 apart.
        p.push_back(p[0] + std::floor(u(10, 800)));
        p.push_back(p[1] + std::floor(u(10, 800)));
        p[0] = std::floor(p[0]);
        p[1] = std::floor(p[1]);
        p[2] = std::floor(p[2]);
        p[3] = std::floor(p[3]);
        p.push_back(std::floor(u(-30, 30)));
        p.push_back(std::floor(u(-30, 30)));
        p.push_back(i % 2);
        // The minimum is never above zero and the x and y maxima are at least 1, so the extents
        // cannot be empty or reversed in the plane.
        for (double v : {u(-100, 0), u(-100, 0), u(-5, 0), u(1, 100), u(1, 100), u(0, 5)}) p.push_back(v); // extent
        for (int k = 0; k < 3; ++k) p.push_back(u(-10, 10));                                               // origin
        // Both camera angles are zero in every fourth case; without perspective these are the
        // front views that the projection test also turns back.
        p.push_back(i % 4 == 0 ? 0 : u(0, 360));
        p.push_back(i % 4 == 0 ? 0 : u(0, 360));
        for (int k = 0; k < 3; ++k) p.push_back(u(-5, 5)); // look-at
        p.push_back(persp ? u(400, 800) : u(0, 50));
        p.push_back(persp ? 1 : 0);
        for (int k = 0; k < 3; ++k) p.push_back(u(0.5, 2));
        for (int k = 0; k < 3; ++k) p.push_back(i % 4 == 1 ? 0 : u(0, 360));
        for (int k = 0; k < 3; ++k) p.push_back(u(-10, 10));
        for (int k = 0; k < 3; ++k) p.push_back(u(-60, 60));
        o.in["projections"].push_back(p);
        // As 5 and 12 share no factor, the target runs through all twelve units as well. Case 1
        // converts unit 1 to 5, while cases 0, 3, 6 and 9 convert a unit to itself.
        o.in["units"].push_back({double(i % 12), u(0.5, 3), double((i * 5) % 12), u(-100, 100), u(-100, 100), u(-1, 1)});
    }
    // mkdtemp writes the chosen name into this array, so it cannot be a string literal. If it
    // fails, ran stays false and out stays empty, which is why the tests assert ran before they
    // look up an answer.
    char dir[] = "/tmp/yxvecgeomXXXXXX";
    if (!mkdtemp(dir)) return o;
    const std::string inPath = std::string(dir) + "/in.txt", outPath = std::string(dir) + "/out.txt";
    {
        // The stream lives in its own block so that it is flushed and closed before the script
        // opens the file.
        std::ofstream f(inPath);
        // Seventeen significant digits bring a double back exactly from text, so both sides
        // compute from the same input.
        f.precision(17);
        for (const char *name : {"products", "inverses", "rotations", "transforms", "projections", "units"}) {
            f << name << " " << o.in[name].size() << "\n";
            for (const auto &c : o.in[name]) {
                for (double v : c) f << v << " ";
                f << "\n";
            }
        }
    }
    const std::string cmd = std::string("/usr/bin/python3 ") + YX_VECTOR_ORACLE + " " + inPath + " " + outPath;
    o.ran = std::system(cmd.c_str()) == 0;
    std::ifstream f(outPath);
    // The answers carry no headings: one line per case, in the section order used for writing.
    // Both lists of names must stay the same.
    for (const char *name : {"products", "inverses", "rotations", "transforms", "projections", "units"})
        for (size_t k = 0; k < o.in[name].size(); ++k) {
            std::string line;
            std::getline(f, line);
            std::istringstream s(line);
            std::vector<double> v;
            double x;
            while (s >> x) v.push_back(x);
            o.out[name].push_back(v);
        }
    // rmdir removes only an empty directory, so the two files go first.
    std::remove(inPath.c_str());
    std::remove(outPath.c_str());
    rmdir(dir);
    return o;
}

// The local static is built on first use, so the script runs once per process whichever oracle
// test comes first.
const Oracle &O() {
    static const Oracle o = Build();
    return o;
}

// The tolerance is absolute near zero and relative for large values: with tol 1e-12 and an
// expected 100 it is 1.01e-10. The size check leaves only this function, and stops a short answer
// line from being read past its end.
void Near(const double *got, const std::vector<double> &want, double tol, const std::string &what) {
    ASSERT_EQ(want.size(), 16u) << what;
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(got[k], want[static_cast<size_t>(k)], tol * (1 + std::fabs(want[static_cast<size_t>(k)])))
            << what << " element " << k;
}

TEST(VectorGeometryOracle, ThePythonOracleRan) { ASSERT_TRUE(O().ran) << "/usr/bin/python3 with numpy and scipy"; }

TEST(VectorGeometryOracle, ProductsAndInverses) {
    const Oracle &o = O();
    ASSERT_TRUE(o.ran);
    for (int i = 0; i < kCases; ++i) {
        const auto &c = o.in.at("products")[static_cast<size_t>(i)];
        double r[16];
        Y_VecMatrixMultiply(r, c.data(), c.data() + 16);
        Near(r, o.out.at("products")[static_cast<size_t>(i)], 1e-12, "product " + std::to_string(i));
        double a[16];
        // The inputs are shared and const, so the in-place product works on a copy.
        std::memcpy(a, c.data(), sizeof a);
        Y_VecMatrixMultiply(a, a, c.data() + 16); // the result may be an operand
        Near(a, o.out.at("products")[static_cast<size_t>(i)], 1e-12, "in place " + std::to_string(i));
        const auto &m = o.in.at("inverses")[static_cast<size_t>(i)];
        double inv[16];
        Y_VecMatrixInverse(inv, m.data());
        Near(inv, o.out.at("inverses")[static_cast<size_t>(i)], 1e-10, "inverse " + std::to_string(i));
    }
}

TEST(VectorGeometryOracle, AxisRotationsWithinTheDegreeFactor) {
    const Oracle &o = O();
    ASSERT_TRUE(o.ran);
    for (int i = 0; i < kCases; ++i) {
        const auto &c = o.in.at("rotations")[static_cast<size_t>(i)];
        const _VECTORPOINT axis = P(c[0], c[1], c[2]);
        double m[16];
        // The axis is passed as drawn, not at unit length, and the angle is in degrees, from -250
        // to 250.
        Y_VecMatrixRotation(m, &axis, c[3]);
        Near(m, o.out.at("rotations")[static_cast<size_t>(i)], 1e-6, "rotation " + std::to_string(i));
    }
}

// The transformation record, through a vertex seen with the view applied.
TEST(VectorGeometryOracle, TransformationRecords) {
    const Oracle &o = O();
    ASSERT_TRUE(o.ran);
    for (int i = 0; i < kCases; ++i) {
        const auto &c = o.in.at("transforms")[static_cast<size_t>(i)];
        Drawing d;
        const _VECTORLAYER l = ActiveLayer(&d);
        const _VECTORPOINT origin = P(c[0], c[1], c[2]), scale = P(c[3], c[4], c[5]), rot = P(c[6], c[7], c[8]),
                           trans = P(c[9], c[10], c[11]);
        Y_VecSetOrigin(&d, &origin);
        Y_VecSetScale(&d, &scale, nullptr, nullptr, 0);
        Y_VecSetRotation(&d, &rot, nullptr, nullptr, 0);
        Y_VecSetTranslation(&d, &trans, nullptr, 0);
        _VECTORVERTEX v{};
        v.Object = Head(VECTOR_VERTEX, 80);
        v.Point = P(c[12], c[13], c[14]);
        v.Pen = Pen();
        _VECTOROBJECT obj;
        ASSERT_EQ(Y_VecAddObject(&d, &l, VECTOR_VERTEX, &v, &obj), YX_OK);
        // The box around a single vertex is a point, so its first corner is the transformed vertex
        // itself.
        _VECTORPOINT a, b;
        ASSERT_EQ(Y_VecGetObjectParallelogram(&d, &obj, &a, &b, VECTOR_FLAGS_VIEW_TRANSFORMED), YX_OK);
        const auto &want = o.out.at("transforms")[static_cast<size_t>(i)];
        EXPECT_NEAR(+a.x, want[0], 1e-9 * (1 + std::fabs(want[0]))) << i;
        EXPECT_NEAR(+a.y, want[1], 1e-9 * (1 + std::fabs(want[1]))) << i;
        EXPECT_NEAR(+a.z, want[2], 1e-9 * (1 + std::fabs(want[2]))) << i;
    }
}

TEST(VectorGeometryOracle, ProjectionsOfRandomPoints) {
    const Oracle &o = O();
    ASSERT_TRUE(o.ran);
    for (int i = 0; i < kCases; ++i) {
        const auto &c = o.in.at("projections")[static_cast<size_t>(i)];
        Drawing d;
        // The values are already whole, so the casts to LONG lose nothing, negative ones included.
        const RECT vp{LONG(c[0]), LONG(c[1]), LONG(c[2]), LONG(c[3])};
        Y_VecSetViewport(&d, &vp);
        const POINT pan{LONG(c[4]), LONG(c[5])};
        Y_VecSetPan(&d, &pan);
        Y_VecSetViewMode(&d, int(c[6]));
        const _VECTORPOINT emin = P(c[7], c[8], c[9]), emax = P(c[10], c[11], c[12]), origin = P(c[13], c[14], c[15]);
        Y_VecSetParallelogram(&d, &emin, &emax);
        Y_VecSetOrigin(&d, &origin);
        _VECTORCAMERA cam{};
        cam.Theta = c[16];
        cam.Phi = c[17];
        cam.LookAt = P(c[18], c[19], c[20]);
        cam.Distance = c[21];
        cam.UsePerspective = int(c[22]);
        Y_VecSetCamera(&d, &cam);
        const _VECTORPOINT scale = P(c[23], c[24], c[25]), rot = P(c[26], c[27], c[28]), trans = P(c[29], c[30], c[31]);
        Y_VecSetScale(&d, &scale, nullptr, nullptr, 0);
        Y_VecSetRotation(&d, &rot, nullptr, nullptr, 0);
        Y_VecSetTranslation(&d, &trans, nullptr, 0);
        const _VECTORPOINT p = P(c[32], c[33], c[34]);
        POINT w;
        ASSERT_EQ(Y_VecLogicalToPhysical(&d, &w, &p), YX_OK);
        const auto &want = o.out.at("projections")[static_cast<size_t>(i)];
        // truncation may fall either side of a whole pixel
        EXPECT_NEAR(+w.x, want[0], 1) << i;
        EXPECT_NEAR(+w.y, want[1], 1) << i;
        // Cases 0, 4, 12 and 16 get here. A pixel holds no depth, so the point found need not be
        // the one started from; it is projected again and the pixels are compared.
        if (c[22] == 0 && c[16] == 0 && c[17] == 0) { // a plain front view turns back
            _VECTORPOINT back;
            ASSERT_EQ(Y_VecPhysicalToLogical(&d, &back, &w), YX_OK);
            POINT again;
            Y_VecLogicalToPhysical(&d, &again, &back);
            EXPECT_NEAR(+again.x, +w.x, 1) << i;
            EXPECT_NEAR(+again.y, +w.y, 1) << i;
        }
    }
}

TEST(VectorGeometryOracle, UnitConversionsBothWays) {
    const Oracle &o = O();
    ASSERT_TRUE(o.ran);
    for (int i = 0; i < kCases; ++i) {
        const auto &c = o.in.at("units")[static_cast<size_t>(i)];
        Drawing d;
        _VECTORUNIT unit{};
        unit.nUnit = int(c[0]);
        unit.Value = c[1];
        ASSERT_EQ(Y_VecSetUnit(&d, &unit), YX_OK);
        const _VECTORPOINT p = P(c[3], c[4], c[5]);
        // The same numbers are converted in both directions, not there and back, so an error in
        // one direction cannot cancel one in the other.
        _VECTORPOINT to{}, from{};
        Y_VecConvertPointToUnits(&d, &to, &p, int(c[2]));
        Y_VecConvertPointFromUnits(&d, &from, &p, int(c[2]));
        const auto &want = o.out.at("units")[static_cast<size_t>(i)];
        const double got[6] = {to.x, to.y, to.z, from.x, from.y, from.z};
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(got[k], want[static_cast<size_t>(k)], 1e-12 * (1 + std::fabs(want[static_cast<size_t>(k)])))
                << "unit " << c[0] << " to " << c[2] << " component " << k;
    }
}

// ---- the Part's own cases --------------------------------------------------------

TEST(VectorGeometry, AnglesOfVectors) {
    // Angles run counter-clockwise from the positive x axis. Two equal points have no direction
    // and give 180, the answer for straight left, not 0.
    const struct {
        double x, y, want;
    } cases[] = {{1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {0, 1, 90}, {0, -1, 270}, {-1, 0, 180},
                 {0, 0, 180}, {2, 0, 0}};
    const _VECTORPOINT o = P(0, 0);
    for (const auto &c : cases) {
        const _VECTORPOINT b = P(c.x, c.y);
        EXPECT_NEAR(Y_VecPointFindAngle(&o, &b), +c.want, 1e-12) << c.x << "," << c.y;
    }
}

TEST(VectorGeometry, PointAndMatrixCases) {
    double a[16], b[16], r[16];
    const _VECTORPOINT two = P(2, 2, 2);
    Y_VecMatrixIdentity(a);
    // Element 12 is the x translation. The point 1 is doubled and then moved, 2 + 5 = 7; the other
    // order would give (1 + 5) x 2 = 12.
    a[12] = 5;
    Y_VecMatrixScale(b, &two);
    Y_VecMatrixMultiply(r, a, b);
    _VECTORPOINT p = P(1, 0, 0);
    Y_VecMatrixMulByPoint(&p, r, &p);
    EXPECT_EQ(+p.x, 7) << "b first, then a";
    // Axes of different length must give identical elements, so the length of the axis has no say
    // in the rotation.
    const _VECTORPOINT z1 = P(0, 0, 1), z2 = P(0, 0, 2);
    Y_VecMatrixRotation(a, &z1, 90);
    Y_VecMatrixRotation(b, &z2, 90);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(a[k], b[k]);
    Y_VecMatrixRotation(a, &z1, -90);
    p = P(1, 0, 0);
    Y_VecMatrixMulByPoint(&p, a, &p);
    EXPECT_NEAR(+p.x, 0, 1e-6);
    EXPECT_NEAR(+p.y, -1, 1e-6);
    Y_VecMatrixIdentity(a);
    // Elements 3 and 15 are now both 1 and the point is divided by 2: 4 becomes 2 and 8 becomes 4.
    // The divisor does not depend on the point's x, which would make it 4 + 1 = 5.
    a[3] = 1;
    p = P(4, 6, 8);
    Y_VecMatrixMulByPoint(&p, a, &p);
    EXPECT_EQ(+p.x, 2);
    EXPECT_EQ(+p.z, 4);
    Y_VecMatrixReset(a);
    Y_VecMatrixInverse(b, a);
    EXPECT_FALSE(std::isfinite(b[0])) << "a singular matrix is not detected";
    _VECTORPOINT c;
    const _VECTORPOINT x = P(1, 0, 0), y = P(0, 1, 0);
    Y_VecPointCross(&c, &x, &y);
    EXPECT_EQ(+c.z, 1);
    // A vector without length stays zero instead of turning into NaN.
    _VECTORPOINT zero = P(0, 0, 0);
    Y_VecPointNormalize(&zero);
    EXPECT_EQ(+zero.x, 0);
}

TEST(VectorGeometry, RotationAnglesAreNormalised) {
    Drawing d;
    // -90 + 360 = 270 and 725 - 720 = 5, but 360 is kept: the upper end belongs to the range. The
    // 720 below also ends at 360, not 0.
    const _VECTORPOINT r = P(-90, 725, 360);
    ASSERT_EQ(Y_VecSetRotation(&d, &r, nullptr, nullptr, 0), YX_OK);
    _VECTORPOINT got;
    Y_VecGetRotation(&d, &got);
    EXPECT_EQ(+got.x, 270);
    EXPECT_EQ(+got.y, 5);
    EXPECT_EQ(+got.z, 360);
    // At this size subtracting 360 changes nothing in a double, so stepping down turn by turn
    // would never end. Only the range of the result is checked.
    const _VECTORPOINT huge = P(-1e300, 1e300, 720);
    ASSERT_EQ(Y_VecSetRotation(&d, &huge, nullptr, nullptr, 0), YX_OK);
    Y_VecGetRotation(&d, &got);
    EXPECT_GE(+got.x, 0);
    EXPECT_LE(+got.y, 360);
    EXPECT_EQ(+got.z, 360);
    _VECTORCAMERA cam{};
    cam.Theta = -30;
    cam.Phi = 750;
    Y_VecSetCamera(&d, &cam);
    Y_VecGetCamera(&d, &cam);
    EXPECT_EQ(+cam.Theta, 330);
    EXPECT_EQ(+cam.Phi, 30);
}

TEST(VectorGeometry, UnitsOfTheDrawing) {
    Drawing d;
    // A new drawing counts 96 units to the inch, so 96 and 192 become 1 and 2.
    const _VECTORPOINT p = P(96, 192, 25.4);
    _VECTORPOINT q;
    Y_VecConvertPointToUnits(&d, &q, &p, VECTOR_UNIT_INCH);
    EXPECT_EQ(+q.x, 1);
    EXPECT_EQ(+q.y, 2);
    Y_VecConvertPointToUnits(&d, &q, &p, VECTOR_UNIT_PIXEL);
    EXPECT_EQ(+q.x, 96);
    // The preset -1 shows whether the call wrote anything; 12 is one past the last unit index.
    q = P(-1, -1, -1);
    Y_VecConvertPointToUnits(&d, &q, &p, 12);
    EXPECT_EQ(+q.x, -1) << "another index leaves the point";
    _VECTORUNIT mm{};
    mm.nUnit = VECTOR_UNIT_MILLIMETER;
    mm.Value = 1;
    std::strcpy(mm.Name, "mm");
    Y_VecSetUnit(&d, &mm);
    const _VECTORPOINT inch = P(25.4, 0, 0);
    Y_VecConvertPointToUnits(&d, &q, &inch, VECTOR_UNIT_INCH);
    EXPECT_NEAR(+q.x, 1, 1e-15);
    _VECTORUNIT back;
    Y_VecGetUnit(&d, &back);
    // nSize was left at zero in the record passed in, so the kernel supplies the 61.
    EXPECT_EQ(+back.nSize, 61);
    EXPECT_STREQ(back.Name, "mm");
}

TEST(VectorGeometry, PixelConversionsSaturate) {
    Drawing d;
    const RECT vp{0, 0, 100, 100};
    Y_VecSetViewport(&d, &vp);
    // Window y grows downwards, so a far negative y ends at the largest pixel value, just as the
    // far positive x does. For NaN only the status is checked.
    const _VECTORPOINT far = P(1e300, -1e300, 0), nan = P(NAN, 0, 0);
    POINT w;
    ASSERT_EQ(Y_VecLogicalToPhysical(&d, &w, &far), YX_OK);
    EXPECT_EQ(+w.x, INT32_MAX);
    EXPECT_EQ(+w.y, INT32_MAX);
    ASSERT_EQ(Y_VecLogicalToPhysical(&d, &w, &nan), YX_OK);
    // Extents this small make the scale so large that even the point 1, 1 goes beyond the int
    // range.
    const _VECTORPOINT lo = P(0, 0), hi = P(1e-300, 1e-300);
    Y_VecSetParallelogram(&d, &lo, &hi);
    const _VECTORPOINT one = P(1, 1, 0);
    ASSERT_EQ(Y_VecLogicalToPhysical(&d, &w, &one), YX_OK);
    EXPECT_EQ(+w.x, INT32_MAX);
    uint32_t W = 4000000000u, H = 10;
    const _VECTORPOINT e2 = P(1e-300, 1e300);
    Y_VecSetParallelogram(&d, &lo, &e2);
    EXPECT_EQ(Y_VecGetSize(&d, 1, &W, &H), YX_OK);
}

TEST(VectorGeometry, ZoomRectScalesAboutTheRectangle) {
    Drawing d;
    const RECT vp{0, 0, 200, 100};
    Y_VecSetViewport(&d, &vp);
    const _VECTORPOINT lo = P(0, 0), hi = P(200, 100);
    Y_VecSetParallelogram(&d, &lo, &hi);
    EventLog log;
    log.Attach(&d);
    // Put in order it spans 50 to 150 by 0 to 50. The 200 x 100 viewport is twice that, hence
    // scale 2; its centre lies 25 pixels above the viewport's centre, which is 25 units up at one
    // unit per pixel.
    const RECT zoom{150, 0, 50, 50}; // unnormalised on purpose
    ASSERT_EQ(Y_VecZoomRect(&d, &zoom), YX_OK);
    _VECTORPOINT s;
    Y_VecGetScale(&d, &s);
    EXPECT_NEAR(+s.x, 2, 1e-9);
    _VECTORPOINT o;
    Y_VecGetOrigin(&d, &o);
    EXPECT_NEAR(+o.x, 0, 1e-6);
    EXPECT_NEAR(+o.y, 25, 1e-6);
    EXPECT_EQ(log.seen.front().code, VECTOREVENT_ZOOMRECT);
    // The zoom moves the origin through a pan of its own, reported inside the zoom event at depth
    // 1.
    EXPECT_EQ(+log.seen[1].code, VECTOREVENT_PAN);
    EXPECT_EQ(+log.seen[1].depth, 1);
    // A rectangle without area gives no finite zoom factor, so it is refused.
    const RECT flat{10, 10, 10, 10};
    EXPECT_EQ(Y_VecZoomRect(&d, &flat), YX_ERR_PARAMETER);
}

} // namespace

} // namespace geometry_test
