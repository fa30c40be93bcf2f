// The draw-effect object's DrawShape onto a Raster's bitmap (the Raster
// lends its context, the mapping is set and put back, the Raster hears of
// the change) beside the same Y_EfxDraw3dShape call on a context over that
// bitmap, in one run.
#include "yxcomraster.h" // the generated headers before the library headers, whose macros share their enumerators
#include "yxcomfxd.h"

#include <yx/yxcomraster.h>
#include <yx/yxeffects.h>
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include "bench_raster.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

BenchServers &TheServer() {
    static BenchServers s{YX_COMRASTER_SO, YX_COMFXD_SO};
    return s;
}

constexpr int kW = 640, kH = 480;
const RECT kShape{40, 30, 240, 180};

void BM_DrawShape(benchmark::State &state) {
    const bool direct = state.range(0) != 0;
    IYorlRaster *raster = TheServer().New<IYorlRaster>(u"YorlRaster.YorlRaster", IID_IYorlRaster);
    auto *fxd = TheServer().New<IYorlRasterFXD>(u"YorlRasterFXD.YorlRasterFXD", IID_IYorlRasterFXD);
    SHORT ret = 0;
    raster->put_ScaleMode(SCALEMODE_PIXEL);
    raster->CreateBitmap(kW, kH, 24, &ret);
    fxd->put_DrawPersistence(VARIANT_TRUE);
    fxd->put_DstRight(kW);
    fxd->put_DstBottom(kH);
    fxd->put_SrcRight(kW);
    fxd->put_SrcBottom(kH);
    fxd->put_ShapeLeft(static_cast<float>(kShape.left));
    fxd->put_ShapeTop(static_cast<float>(kShape.top));
    fxd->put_ShapeWidth(static_cast<float>(kShape.right - kShape.left));
    fxd->put_ShapeHeight(static_cast<float>(kShape.bottom - kShape.top));
    fxd->put_ShapeBackgroundStyle(FXD_BACKSTYLE_OPAQUE);
    fxd->put_ShapeBorderStyle(FXD_BORDERSTYLE_SOLID);
    fxd->put_ShapeBorderThickness(2);
    fxd->put_ShapeOuterBandStyle(FXD_SHAPE_OUTERSTYLE_RAISED);
    fxd->put_ShapeOuterBandThickness(3);
    fxd->put_ShadowXDepth(4);
    fxd->put_ShadowYDepth(4);
    HDC dc = Y_CreateYorlDC(Current(raster));
    for (auto _ : state) {
        int st = 1;
        if (direct) {
            st = Y_EfxDraw3dShape(dc, 8000, &kShape, 0, nullptr, &kShape, 1, 0, 0, 0, 1, 2, 0xFFFFFF, 0x808080, 0, 0,
                                  0xFFFFFF, 0x808080, 2, 3, 4, 4, 0, nullptr);
        } else {
            fxd->DrawShape(raster, 0, FXD_SHAPE_ELLIPSE, 0, &ret);
            st = ret == 0 ? 1 : 0;
        }
        if (st != 1) state.SkipWithError("the drawing failed");
    }
    Y_DeleteYorlDC(dc);
    fxd->Release();
    raster->Release();
}
BENCHMARK(BM_DrawShape)->ArgName("direct")->Arg(0)->Arg(1)->Iterations(1000);

} // namespace

BENCHMARK_MAIN();
