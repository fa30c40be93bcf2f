/* Yorvex special effects (libyxeffects.so): transitions that copy a picture
 * between device contexts step by step. Everything runs on the caller's
 * thread and reports progress to the thread's status callback (an answer
 * other than 1 stops the transition and becomes its result).
 * Ordinals: effects/ordinals.txt. */
#ifndef YX_EFFECTS_H
#define YX_EFFECTS_H

#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <stdint.h>

/* ---- effect codes (class = code / 1000) -------------------------------- */
#define EFX_EFFECT_NONE_CLASS 1000u
#define EFX_EFFECT_NONE 1000u
#define EFX_EFFECT_NO_PICTURE 1001u
#define EFX_EFFECT_WIPE_CLASS 2000u
#define EFX_EFFECT_WIPE_MAX 2554u
#define EFX_EFFECT_WIPE_RECTANGLE_CLASS 3000u
#define EFX_EFFECT_WIPE_CIRCLE_CLASS 4000u
#define EFX_EFFECT_PUSH_CLASS 5000u
#define EFX_EFFECT_PUSH_MAX 5263u
#define EFX_EFFECT_SLIDE_CLASS 6000u
#define EFX_EFFECT_SLIDE_MAX 6525u
#define EFX_EFFECT_ROLL_CLASS 7000u
#define EFX_EFFECT_ROLL_MAX 7263u
#define EFX_EFFECT_ROTATE_CLASS 8000u
#define EFX_EFFECT_ROTATE_MAX 8259u
#define EFX_EFFECT_ZOOM_CLASS 9000u
#define EFX_EFFECT_ZOOM_TO_C 9000u
#define EFX_EFFECT_ZOOM_FROM_C 9001u
#define EFX_EFFECT_DRIP_CLASS 10000u
#define EFX_EFFECT_DRIP_T_TO_B 10000u
#define EFX_EFFECT_DRIP_B_TO_T 10001u
#define EFX_EFFECT_DRIP_L_TO_R 10002u
#define EFX_EFFECT_DRIP_R_TO_L 10003u
#define EFX_EFFECT_BLIND_CLASS 11000u
#define EFX_EFFECT_RANDOM_CLASS 12000u
#define EFX_EFFECT_CHECKERBOARD_CLASS 13000u
#define EFX_EFFECT_BLOCKS_CLASS 14000u
#define EFX_EFFECT_CIRCLE_CLASS 15000u
#define EFX_EFFECT_CIRCLE_MAX 15035u
#define EFX_EFFECT_ELLIPSE_CLASS 16000u
#define EFX_EFFECT_ELLIPSE_MAX 16035u

/* Copies nWidth x nHeight from (nXSrc, nYSrc) of hdcSrc to (nXDest, nYDest)
 * of hdcDest through the transition uEffect (0: 1000), uGrain pixels a step,
 * uDelay ms after each step; pass nPass of uMaxPass (0: 1) paints one dither
 * level; fTransparency leaves out the source pixels of crTransparency; uROP
 * puts the source over a copy of the destination first. 1 done, -13 a bad
 * argument (a grain above 0x7FFFFFFF too), -1 no GDI object, else the status
 * callback's answer. */
YX_API int Y_EfxEffectBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, HDC hdcSrc, int nXSrc,
                          int nYSrc, uint32_t uEffect, uint32_t uGrain, uint32_t uDelay, int nPass, uint32_t uMaxPass,
                          BOOL fTransparency, COLORREF crTransparency, uint32_t uWandWidth, COLORREF crWand,
                          uint32_t uROP);

/* ---- gradient styles (odd line codes, 2004-2007, 3001 and 4001 swap the
 * two colours) ----------------------------------------------------------- */
#define EFX_GRADIENT_LINE_CLASS 1000u
#define EFX_GRADIENT_LINE_L_TO_R 1000u
#define EFX_GRADIENT_LINE_R_TO_L 1001u
#define EFX_GRADIENT_LINE_T_TO_B 1002u
#define EFX_GRADIENT_LINE_B_TO_T 1003u
#define EFX_GRADIENT_LINE_LT_TO_RB 1004u
#define EFX_GRADIENT_LINE_LB_TO_RT 1005u
#define EFX_GRADIENT_LINE_RT_TO_LB 1006u
#define EFX_GRADIENT_LINE_RB_TO_LT 1007u
#define EFX_GRADIENT_LINE2_L_AND_R_TO_C 1008u
#define EFX_GRADIENT_LINE2_C_TO_L_AND_R 1009u
#define EFX_GRADIENT_LINE2_T_AND_B_TO_C 1010u
#define EFX_GRADIENT_LINE2_C_TO_T_AND_B 1011u
#define EFX_GRADIENT_LINE2_LT_AND_RB_TO_C 1012u
#define EFX_GRADIENT_LINE2_C_TO_LT_AND_RB 1013u
#define EFX_GRADIENT_LINE2_RT_AND_LB_TO_C 1014u
#define EFX_GRADIENT_LINE2_C_TO_RT_AND_LB 1015u
#define EFX_GRADIENT_LINE_MAX 1015u
#define EFX_GRADIENT_ANGLE_CLASS 2000u
#define EFX_GRADIENT_ANGLE_TO_LT 2000u
#define EFX_GRADIENT_ANGLE_TO_LB 2001u
#define EFX_GRADIENT_ANGLE_TO_RT 2002u
#define EFX_GRADIENT_ANGLE_TO_RB 2003u
#define EFX_GRADIENT_ANGLE_FROM_LT 2004u
#define EFX_GRADIENT_ANGLE_FROM_LB 2005u
#define EFX_GRADIENT_ANGLE_FROM_RT 2006u
#define EFX_GRADIENT_ANGLE_FROM_RB 2007u
#define EFX_GRADIENT_ANGLE_MAX 2007u
#define EFX_GRADIENT_RECTANGLE_CLASS 3000u
#define EFX_GRADIENT_RECTANGLE_TO_C 3000u
#define EFX_GRADIENT_RECTANGLE_FROM_C 3001u
#define EFX_GRADIENT_RECTANGLE_MAX 3001u
#define EFX_GRADIENT_ELLIPSE_CLASS 4000u
#define EFX_GRADIENT_ELLIPSE_TO_C 4000u
#define EFX_GRADIENT_ELLIPSE_FROM_C 4001u
#define EFX_GRADIENT_ELLIPSE_MAX 4001u
#define EFX_GRADIENT_CON_CLASS 5000u
#define EFX_GRADIENT_CON_FROM_L 5000u
#define EFX_GRADIENT_CON_FROM_R 5001u
#define EFX_GRADIENT_CON_FROM_T 5002u
#define EFX_GRADIENT_CON_FROM_B 5003u
#define EFX_GRADIENT_CON_FROM_LT 5004u
#define EFX_GRADIENT_CON_FROM_LB 5005u
#define EFX_GRADIENT_CON_FROM_RT 5006u
#define EFX_GRADIENT_CON_FROM_RB 5007u
#define EFX_GRADIENT_CON_MAX 5007u

/* Fills the rectangle with uSteps (2-256) flat bands from crStart to crEnd
 * laid out by the style; 1 (also for an empty rectangle), -13 a bad
 * argument or style, -1 a brush failed. */
YX_API int Y_EfxGradientFillRect(HDC hDC, const RECT *pRect, uint32_t uStyle, COLORREF crStart, COLORREF crEnd,
                                 uint32_t uSteps);

/* ---- pattern styles ---------------------------------------------------- */
#define EFX_PATTERN_SOLID 0u
#define EFX_PATTERN_TRANSPARENT 1u
#define EFX_PATTERN_HORZ_LINE 2u
#define EFX_PATTERN_VERT_LINE 3u
#define EFX_PATTERN_DOWNWARD_DIAG 4u
#define EFX_PATTERN_UPWARD_DIAG 5u
#define EFX_PATTERN_CROSS 6u
#define EFX_PATTERN_DIAG_CROSS 7u
#define EFX_PATTERN_MAX 7u

/* Fills the rectangle with crBack (style 0), nothing (1) or the system hatch
 * of the style in crFore over crBack; 1, -13 a bad argument, -1 no brush. */
YX_API int Y_EfxPatternFillRect(HDC hDC, const RECT *pRect, uint32_t uStyle, COLORREF crBack, COLORREF crFore);

/* ---- painting with an effect -------------------------------------------
 * The picture is painted into an off-screen DC first and revealed by
 * Y_EfxEffectBlt. 1 done (also when nothing of it shows), -1 a DC or bitmap
 * could not be made, -2 no bitmap (Y_PaintRgnDCEffect), -13 a bad argument,
 * else the status of the paint or fill, or the status callback's answer. */

/* pSrc (null: the whole bitmap) stretched onto pDst; only the part of it
 * in pSrcClip (null: pSrc) and in pDstClip and the DC's clip box changes.
 * A transparent colour is matched against the picture as painted. */
YX_API int Y_EfxPaintBitmap(HDC hdc, struct_YORL_Bitmap *pBitmap, const RECT *pSrc, const RECT *pSrcClip,
                            const RECT *pDst, const RECT *pDstClip, uint32_t uEffect, uint32_t uGrain, uint32_t uDelay,
                            int nPass, uint32_t uMaxPass, BOOL fTransparency, COLORREF crTransparency,
                            uint32_t uWandWidth, COLORREF crWand, uint32_t uROP);
/* uTransition 1000 and above: a gradient style (crBack to crFore in
 * uGradientSteps bands); below: 0 the solid crBack, k the pattern style
 * k + 1 in crFore over crBack. */
YX_API int Y_EfxPaintTransition(HDC hdc, uint32_t uTransition, COLORREF crBack, COLORREF crFore,
                                uint32_t uGradientSteps, const RECT *pRect, uint32_t uEffect, uint32_t uGrain,
                                uint32_t uDelay, int nPass, uint32_t uMaxPass, BOOL fTransparency,
                                COLORREF crTransparency, uint32_t uWandWidth, COLORREF crWand, uint32_t uROP);
/* While held (fHold TRUE) the calling thread's Y_EfxPaintBitmap reuses the
 * picture it painted for its last call when a call comes with the same DC,
 * bitmap record, pixel memory, rectangles, clip box and paint settings: the
 * passes of one paint then paint the picture once. The caller promises that
 * the pixels do not change meanwhile, or forgets the picture (FALSE, then
 * TRUE again). FALSE forgets it and ends holding. Returns the state before. */
YX_API BOOL Y_EfxHoldPicture(BOOL fHold);
/* Y_EfxPaintBitmap in one step of grain 1, no delay, one pass. */
YX_API int Y_PaintDCEffect(HDC hdc, struct_YORL_Bitmap *pBitmap, const RECT *pSrc, const RECT *pSrcClip,
                           const RECT *pDst, const RECT *pDstClip, uint32_t uROP, uint32_t uEffect);
/* As Y_PaintDCEffect, changing only the pixels inside the bitmap's region. */
YX_API int Y_PaintRgnDCEffect(HDC hdc, struct_YORL_Bitmap *pBitmap, const RECT *pSrc, const RECT *pSrcClip,
                              const RECT *pDst, const RECT *pDstClip, uint32_t uROP, uint32_t uEffect);

/* ---- three-dimensional frames -------------------------------------------
 * From the outside in: the outer bevel (uOuterWidth rings), the flat band
 * in crFrame, the inner bevel. A bevel is inset (shadow at the top and
 * left) or raised (swapped): uFlags bits 0-3 inner, 4-7 outer, 0 inset, 1
 * raised; 0x100 writes the rectangle left inside back to *pRect. 1 (also
 * for a null DC, which draws nothing), -13 a bad argument. */
#define EFX_INNERSTYLE_INSET 0u
#define EFX_INNERSTYLE_RAISED 1u
#define EFX_OUTERSTYLE_INSET 0u
#define EFX_OUTERSTYLE_RAISED 1u
YX_API int Y_EfxDrawFrame(HDC hdc, RECT *pRect, uint32_t uFlags, uint32_t uFrameWidth, COLORREF crFrame,
                          uint32_t uInnerWidth, COLORREF crInnerShadow, COLORREF crInnerHilite, uint32_t uOuterWidth,
                          COLORREF crOuterShadow, COLORREF crOuterHilite);

/* ---- text with relief ----------------------------------------------------
 * uFlags: style (0-11) in bits 0-3, horizontal alignment 0x00 left, 0x10
 * centre, 0x20 right, vertical 0x000 top, 0x100 centre, 0x200 bottom,
 * 0x1000 word wrap. The depths offset the shadows of styles 5-7. With
 * hdcFore the text shows that DC's image instead of crText. hFont null:
 * the DC's font. 1, -13 a bad argument; the DC's font, colours, background
 * mode and alignment are as before. */
#define EFX_TEXTSTYLE_NORMAL 0u
#define EFX_TEXTSTYLE_INSETLIGHT 1u
#define EFX_TEXTSTYLE_INSETHEAVY 2u
#define EFX_TEXTSTYLE_RAISEDLIGHT 3u
#define EFX_TEXTSTYLE_RAISEDHEAVY 4u
#define EFX_TEXTSTYLE_DROPSHADOW 5u
#define EFX_TEXTSTYLE_BLOCKSHADOW 6u
#define EFX_TEXTSTYLE_OUTLINEBLOCK 7u
#define EFX_TEXTSTYLE_INSETEXTRALIGHT 8u
#define EFX_TEXTSTYLE_INSETEXTRAHEAVY 9u
#define EFX_TEXTSTYLE_RAISEDEXTRALIGHT 10u
#define EFX_TEXTSTYLE_RAISEDEXTRAHEAVY 11u
#define EFX_TEXTSTYLE_MAX 11u
YX_API int Y_EfxDraw3dText(HDC hdc, const char *pszText, const RECT *pRect, uint32_t uFlags, int32_t nDepthX,
                           int32_t nDepthY, COLORREF crText, COLORREF crShadow, COLORREF crHilite, HFONT hFont,
                           HDC hdcFore);
/* The same in one line turned nAngle tenths of a degree counter-clockwise
 * (0: Y_EfxDraw3dText); word wrap and tabs are not applied. */
YX_API int Y_EfxDrawRotated3dText(HDC hdc, const char *pszText, const RECT *pRect, int32_t nAngle, uint32_t uFlags,
                                  int32_t nDepthX, int32_t nDepthY, COLORREF crText, COLORREF crShadow,
                                  COLORREF crHilite, HFONT hFont, HDC hdcFore);

/* ---- three-dimensional shapes --------------------------------------------
 * A shape painted as layers composed off-screen and copied back in one
 * piece: a drop shadow (nShadowX, nShadowY), an outer bevel band, the shape
 * with its border pen and fill pattern over a background (back style), and
 * an inner bevel band (squares and rectangles with a border only). The
 * tiled backgrounds repeat pImageRect of hdcImage. hRgn is the shape of
 * EFX_SHAPE_REGION, in the target's coordinates like pRect. 1 (also for
 * an empty rectangle, which draws nothing), -13 a bad argument (no DC or
 * rectangle, a tiled background without an image or with an empty image
 * rectangle, a style outside its range), -1 no off-screen copy of the area
 * could be made. */
#define EFX_SHAPE_SQUARE_CLASS 1000u
#define EFX_SHAPE_SQUARE 1000u
#define EFX_SHAPE_SQUARE_ROUNDED 1001u
#define EFX_SHAPE_SQUARE_MAX 1001u
#define EFX_SHAPE_RECTANGLE_CLASS 2000u
#define EFX_SHAPE_RECTANGLE 2000u
#define EFX_SHAPE_RECTANGLE_ROUNDED 2001u
#define EFX_SHAPE_RECTANGLE_MAX 2001u
#define EFX_SHAPE_PARALLELOGRAM_CLASS 3000u
#define EFX_SHAPE_PARALLELOGRAM_L 3000u
#define EFX_SHAPE_PARALLELOGRAM_R 3001u
#define EFX_SHAPE_PARALLELOGRAM_T 3002u
#define EFX_SHAPE_PARALLELOGRAM_B 3003u
#define EFX_SHAPE_PARALLELOGRAM_MAX 3003u
#define EFX_SHAPE_TRAPEZOID_CLASS 4000u
#define EFX_SHAPE_TRAPEZOID_L 4000u
#define EFX_SHAPE_TRAPEZOID_R 4001u
#define EFX_SHAPE_TRAPEZOID_T 4002u
#define EFX_SHAPE_TRAPEZOID_B 4003u
#define EFX_SHAPE_TRAPEZOID_MAX 4003u
#define EFX_SHAPE_TRIANGLE_CLASS 5000u
#define EFX_SHAPE_TRIANGLE_EQUILATERAL_L 5000u
#define EFX_SHAPE_TRIANGLE_EQUILATERAL_R 5001u
#define EFX_SHAPE_TRIANGLE_EQUILATERAL_T 5002u
#define EFX_SHAPE_TRIANGLE_EQUILATERAL_B 5003u
#define EFX_SHAPE_TRIANGLE_ISOSCELES_L 5004u
#define EFX_SHAPE_TRIANGLE_ISOSCELES_R 5005u
#define EFX_SHAPE_TRIANGLE_ISOSCELES_T 5006u
#define EFX_SHAPE_TRIANGLE_ISOSCELES_B 5007u
#define EFX_SHAPE_TRIANGLE_RIGHT_LT 5008u
#define EFX_SHAPE_TRIANGLE_RIGHT_LB 5009u
#define EFX_SHAPE_TRIANGLE_RIGHT_RT 5010u
#define EFX_SHAPE_TRIANGLE_RIGHT_RB 5011u
#define EFX_SHAPE_TRIANGLE_MAX 5011u
#define EFX_SHAPE_OTHER_CLASS 6000u
#define EFX_SHAPE_OCTAGON 6000u
#define EFX_SHAPE_DIAMOND 6001u
#define EFX_SHAPE_PENTAGON 6002u
#define EFX_SHAPE_HEXAGON 6003u
#define EFX_SHAPE_LINE 6004u
#define EFX_SHAPE_REGION 6005u
#define EFX_SHAPE_OTHER_MAX 6005u
#define EFX_SHAPE_CIRCLE_CLASS 7000u
#define EFX_SHAPE_CIRCLE 7000u
#define EFX_SHAPE_CIRCLE_90_LT 7001u
#define EFX_SHAPE_CIRCLE_90_LB 7002u
#define EFX_SHAPE_CIRCLE_90_RT 7003u
#define EFX_SHAPE_CIRCLE_90_RB 7004u
#define EFX_SHAPE_CIRCLE_180_L 7005u
#define EFX_SHAPE_CIRCLE_180_R 7006u
#define EFX_SHAPE_CIRCLE_180_T 7007u
#define EFX_SHAPE_CIRCLE_180_B 7008u
#define EFX_SHAPE_CIRCLE_270_LT 7009u
#define EFX_SHAPE_CIRCLE_270_LB 7010u
#define EFX_SHAPE_CIRCLE_270_RT 7011u
#define EFX_SHAPE_CIRCLE_270_RB 7012u
#define EFX_SHAPE_CIRCLE_MAX 7012u
#define EFX_SHAPE_ELLIPSE_CLASS 8000u
#define EFX_SHAPE_ELLIPSE 8000u
#define EFX_SHAPE_ELLIPSE_90_LT 8001u
#define EFX_SHAPE_ELLIPSE_90_LB 8002u
#define EFX_SHAPE_ELLIPSE_90_RT 8003u
#define EFX_SHAPE_ELLIPSE_90_RB 8004u
#define EFX_SHAPE_ELLIPSE_180_L 8005u
#define EFX_SHAPE_ELLIPSE_180_R 8006u
#define EFX_SHAPE_ELLIPSE_180_T 8007u
#define EFX_SHAPE_ELLIPSE_180_B 8008u
#define EFX_SHAPE_ELLIPSE_270_LT 8009u
#define EFX_SHAPE_ELLIPSE_270_LB 8010u
#define EFX_SHAPE_ELLIPSE_270_RT 8011u
#define EFX_SHAPE_ELLIPSE_270_RB 8012u
#define EFX_SHAPE_ELLIPSE_MAX 8012u
#define EFX_SHAPE_STAR_CLASS 9000u
#define EFX_SHAPE_STAR4 9000u
#define EFX_SHAPE_STAR5 9001u
#define EFX_SHAPE_STAR8 9002u
#define EFX_SHAPE_STAR16 9003u
#define EFX_SHAPE_STAR24 9004u
#define EFX_SHAPE_STAR32 9005u
#define EFX_SHAPE_STAR_MAX 9005u
#define EFX_SHAPE_CROSS_CLASS 10000u
#define EFX_SHAPE_CROSS_SMALL 10000u
#define EFX_SHAPE_CROSS_MEDIUM 10001u
#define EFX_SHAPE_CROSS_LARGE 10002u
#define EFX_SHAPE_CROSS_MAX 10002u
#define EFX_SHAPE_ARROW_CLASS 11000u
#define EFX_SHAPE_ARROW_L 11000u
#define EFX_SHAPE_ARROW_R 11001u
#define EFX_SHAPE_ARROW_T 11002u
#define EFX_SHAPE_ARROW_B 11003u
#define EFX_SHAPE_ARROW2_L_AND_R 11004u
#define EFX_SHAPE_ARROW2_T_AND_B 11005u
#define EFX_SHAPE_ARROW2_L_AND_T 11006u
#define EFX_SHAPE_ARROW2_L_AND_B 11007u
#define EFX_SHAPE_ARROW2_R_AND_T 11008u
#define EFX_SHAPE_ARROW2_R_AND_B 11009u
#define EFX_SHAPE_ARROW3_L_AND_T_AND_R 11010u
#define EFX_SHAPE_ARROW3_T_AND_R_AND_B 11011u
#define EFX_SHAPE_ARROW3_L_AND_B_AND_R 11012u
#define EFX_SHAPE_ARROW3_L_AND_T_AND_B 11013u
#define EFX_SHAPE_ARROW4_L_AND_T_AND_R_AND_B 11014u
#define EFX_SHAPE_ARROW_MAX 11014u

#define EFX_BACKSTYLE_TRANSPARENT 0u
#define EFX_BACKSTYLE_OPAQUE 1u
#define EFX_BACKSTYLE_TRANSLUCENT 2u
#define EFX_BACKSTYLE_TILED_IMAGE 3u
#define EFX_BACKSTYLE_TRANSLUCENT_TILED_IMAGE 4u
/* painted by the wrappers themselves (into an image DC passed as style 3 or 4) */
#define EFX_BACKSTYLE_GRADIENT 5u
#define EFX_BACKSTYLE_TRANSLUCENT_GRADIENT 6u

#define EFX_BORDERSTYLE_TRANSPARENT 0u
#define EFX_BORDERSTYLE_SOLID 1u
#define EFX_BORDERSTYLE_DASH 2u
#define EFX_BORDERSTYLE_DOT 3u
#define EFX_BORDERSTYLE_DASHDOT 4u
#define EFX_BORDERSTYLE_DASHDOTDOT 5u
#define EFX_BORDERSTYLE_MAX 5u

#define EFX_SHAPE_OUTERSTYLE_NONE 0u
#define EFX_SHAPE_OUTERSTYLE_INSET 1u
#define EFX_SHAPE_OUTERSTYLE_RAISED 2u
#define EFX_SHAPE_INNERSTYLE_NONE 0u
#define EFX_SHAPE_INNERSTYLE_INSET 1u
#define EFX_SHAPE_INNERSTYLE_RAISED 2u

/* uFillStyle takes the EFX_PATTERN_ codes; the two diagonal hatches are the
 * other way round from Y_EfxPatternFillRect's. */
YX_API int Y_EfxDraw3dShape(HDC hdc, uint32_t uShape, const RECT *pRect, COLORREF crBack, HDC hdcImage,
                            const RECT *pImageRect, uint32_t uBackStyle, COLORREF crFore, uint32_t uFillStyle,
                            COLORREF crBorder, uint32_t uBorderStyle, uint32_t uBorderWidth, COLORREF crInnerHilite,
                            COLORREF crInnerShadow, uint32_t uInnerStyle, uint32_t uInnerWidth,
                            COLORREF crOuterHilite, COLORREF crOuterShadow, uint32_t uOuterStyle,
                            uint32_t uOuterWidth, int32_t nShadowX, int32_t nShadowY, COLORREF crShadow, HRGN hRgn);

#endif
