// The annotation kind classes: each fixes its kind, creates objects of it
// and offers the operations of that kind, forwarding to YAnnotation.
#ifndef YX_CLASSLIB_ANNKINDS_H
#define YX_CLASSLIB_ANNKINDS_H

// What every kind class has: creating and from-handle constructors (the
// latter clears the caller's variable when it takes the handle), the
// factory and Create().
#define YX_ANN_KIND(C)                                                                                                 \
public:                                                                                                                \
    explicit C(UINT uCreate);                                                                                          \
    explicit C(void *&hObject);                                                                                        \
    ~C();                                                                                                              \
    static C *Yorl_Create##C();                                                                                        \
    virtual int Create();

#define YX_ANN_LINE                                                                                                    \
    virtual UINT GetLineStyle() { return YAnnotation::GetLineStyle(); }                                                \
    virtual int SetLineStyle(UINT uStyle, UINT uFlags) { return YAnnotation::SetLineStyle(uStyle, uFlags); }           \
    virtual double GetLineWidth() { return YAnnotation::GetLineWidth(); }                                              \
    virtual int SetLineWidth(double dWidth, UINT uFlags) { return YAnnotation::SetLineWidth(dWidth, uFlags); }
#define YX_ANN_TEXT                                                                                                    \
    virtual int GetText(char *pszText) { return YAnnotation::GetText(pszText); }                                       \
    virtual UINT GetTextLen() { return YAnnotation::GetTextLen(); }                                                    \
    virtual int SetText(char *pszText, UINT uFlags) { return YAnnotation::SetText(pszText, uFlags); }
#define YX_ANN_FILL                                                                                                    \
    virtual UINT GetFillPattern() { return YAnnotation::GetFillPattern(); }                                            \
    virtual int SetFillPattern(UINT uPattern, UINT uFlags) { return YAnnotation::SetFillPattern(uPattern, uFlags); }
#define YX_ANN_POINTS                                                                                                  \
    virtual UINT GetPointCount() { return YAnnotation::GetPointCount(); }                                              \
    virtual int GetPoints(ANNPOINT *pPoints) { return YAnnotation::GetPoints(pPoints); }                               \
    virtual int SetPoints(ANNPOINT *pPoints, UINT uCount) { return YAnnotation::SetPoints(pPoints, uCount); }          \
    virtual int SetNodes(UINT uShow, UINT uGap, UINT uFlags) { return YAnnotation::SetNodes(uShow, uGap, uFlags); }    \
    virtual int GetNodes(UINT *puShow, UINT *puGap) { return YAnnotation::GetNodes(puShow, puGap); }
#define YX_ANN_GETBITMAP                                                                                               \
    virtual int GetBitmap(struct_YORL_Bitmap *pBitmap) { return YAnnotation::GetBitmap(pBitmap); }                     \
    virtual int GetBitmap(YBitmapBase *pBitmap) { return YAnnotation::GetBitmap(pBitmap); }
#define YX_ANN_SETBITMAP                                                                                               \
    virtual int SetBitmap(struct_YORL_Bitmap *pBitmap, UINT uFlags) { return YAnnotation::SetBitmap(pBitmap, uFlags); } \
    virtual int SetBitmap(YBitmapBase *pBitmap, UINT uFlags);
#define YX_ANN_TRANSPARENT                                                                                             \
    virtual int SetTransparent(UINT uValue, UINT uFlags) { return YAnnotation::SetTransparent(uValue, uFlags); }       \
    virtual int GetTransparent() { return YAnnotation::GetTransparent(); }
#define YX_ANN_TRANSPARENTCOLOR                                                                                        \
    virtual int SetTransparentColor(COLORREF crColor, UINT uFlags) {                                                   \
        return YAnnotation::SetTransparentColor(crColor, uFlags);                                                      \
    }                                                                                                                  \
    virtual int GetTransparentColor(COLORREF *pcrColor) { return YAnnotation::GetTransparentColor(pcrColor); }

class YXCL_API YAnnPointer : public YAnnotation {
    YX_ANN_KIND(YAnnPointer)
    YX_ANN_LINE
};
class YXCL_API YAnnAudioClip : public YAnnotation {
    YX_ANN_KIND(YAnnAudioClip)
    YX_ANN_TEXT
};
class YXCL_API YAnnButton : public YAnnotation {
    YX_ANN_KIND(YAnnButton)
    YX_ANN_TEXT
};
class YXCL_API YAnnEllipse : public YAnnotation {
    YX_ANN_KIND(YAnnEllipse)
    YX_ANN_FILL
    YX_ANN_LINE
};
class YXCL_API YAnnFreehand : public YAnnotation {
    YX_ANN_KIND(YAnnFreehand)
    YX_ANN_LINE
    YX_ANN_POINTS
};
class YXCL_API YAnnHilite : public YAnnotation {
    YX_ANN_KIND(YAnnHilite)
};
class YXCL_API YAnnHotSpot : public YAnnotation {
    YX_ANN_KIND(YAnnHotSpot)
};
class YXCL_API YAnnLine : public YAnnotation {
    YX_ANN_KIND(YAnnLine)
    YX_ANN_LINE
};
class YXCL_API YAnnNote : public YAnnotation {
    YX_ANN_KIND(YAnnNote)
    YX_ANN_TEXT
};
class YXCL_API YAnnPolygon : public YAnnotation {
    YX_ANN_KIND(YAnnPolygon)
    virtual UINT GetPolyFillMode() { return YAnnotation::GetPolyFillMode(); }
    virtual int SetPolyFillMode(UINT uMode, UINT uFlags) { return YAnnotation::SetPolyFillMode(uMode, uFlags); }
    YX_ANN_FILL
    YX_ANN_LINE
    YX_ANN_POINTS
};
class YXCL_API YAnnPolyline : public YAnnotation {
    YX_ANN_KIND(YAnnPolyline)
    YX_ANN_LINE
    YX_ANN_POINTS
};
class YXCL_API YAnnRectangle : public YAnnotation {
    YX_ANN_KIND(YAnnRectangle)
    YX_ANN_FILL
    YX_ANN_LINE
};
class YXCL_API YAnnRedact : public YAnnotation {
    YX_ANN_KIND(YAnnRedact)
    // Takes the burnt-in object out of the bitmap again.
    virtual int Unrealize(struct_YORL_Bitmap *pBitmap, RECT *pRect) { return YAnnotation::Unrealize(pBitmap, pRect); }
    virtual int Unrealize(YBitmapBase *pBitmap, RECT *pRect);
};
class YXCL_API YAnnStamp : public YAnnotation {
    YX_ANN_KIND(YAnnStamp)
    YX_ANN_GETBITMAP
    YX_ANN_SETBITMAP
    YX_ANN_TRANSPARENT
    YX_ANN_FILL
    YX_ANN_LINE
    YX_ANN_TEXT
    virtual int SetMetafile(HMETAFILE hMetafile, UINT uType, UINT uFlags) {
        return YAnnotation::SetMetafile(hMetafile, uType, uFlags);
    }
    virtual int GetMetafile(HMETAFILE *phMetafile) { return YAnnotation::GetMetafile(phMetafile); }
    YX_ANN_TRANSPARENTCOLOR
    // The engine's table of stamp pictures; no object needed.
    static int SetPredefinedMetafile(UINT uIndex, HMETAFILE hMetafile);
    static int GetPredefinedMetafile(UINT uIndex, HMETAFILE *phMetafile, UINT *puValue);
};
class YXCL_API YAnnText : public YAnnotation {
    YX_ANN_KIND(YAnnText)
    YX_ANN_TEXT
};
class YXCL_API YAnnRuler : public YAnnotation {
    YX_ANN_KIND(YAnnRuler)
    YX_ANN_LINE
    virtual double GetGaugeLength() { return YAnnotation::GetGaugeLength(); }
    virtual int SetGaugeLength(double dLength, UINT uFlags) { return YAnnotation::SetGaugeLength(dLength, uFlags); }
    // The first distance only.
    virtual int GetDistance(double *pdDistance) { return YAnnotation::GetDistance(pdDistance, nullptr); }
    virtual UINT GetUnit(char *pszAbbreviation, UINT *puPrecision) {
        return YAnnotation::GetUnit(pszAbbreviation, puPrecision);
    }
    virtual UINT GetUnitLen() { return YAnnotation::GetUnitLen(); }
    virtual int SetUnit(UINT uUnit, char *pszAbbreviation, UINT uPrecision, UINT uFlags) {
        return YAnnotation::SetUnit(uUnit, pszAbbreviation, uPrecision, uFlags);
    }
    virtual int GetText(char *pszText) { return YAnnotation::GetText(pszText); }
    virtual UINT GetTextLen() { return YAnnotation::GetTextLen(); }
    virtual int SetShowFlags(UINT uShowFlags, UINT uFlags) { return YAnnotation::SetShowFlags(uShowFlags, uFlags); }
    virtual int GetShowFlags(UINT *puShowFlags) { return YAnnotation::GetShowFlags(puShowFlags); }
    virtual int SetPoints(ANNPOINT *pPoints, UINT uCount) { return YAnnotation::SetPoints(pPoints, uCount); }
    virtual int GetPoints(ANNPOINT *pPoints) { return YAnnotation::GetPoints(pPoints); }
};
class YXCL_API YAnnCrossProduct : public YAnnRuler {
    YX_ANN_KIND(YAnnCrossProduct)
    virtual UINT GetPointCount() { return YAnnotation::GetPointCount(); }
    using YAnnRuler::GetDistance;
    virtual int GetDistance(double *pdDistance, double *pdDistance2) {
        return YAnnotation::GetDistance(pdDistance, pdDistance2);
    }
};
class YXCL_API YAnnPoint : public YAnnotation {
    YX_ANN_KIND(YAnnPoint)
    YX_ANN_GETBITMAP
    YX_ANN_SETBITMAP
    YX_ANN_TRANSPARENT
    YX_ANN_TRANSPARENTCOLOR
    virtual int GetPoints(ANNPOINT *pPoint) { return YAnnotation::GetPoints(pPoint); }
    // A point object has one point.
    virtual int SetPoints(ANNPOINT *pPoint) { return YAnnotation::SetPoints(pPoint, 1); }
};
class YXCL_API YAnnProtractor : public YAnnRuler {
    YX_ANN_KIND(YAnnProtractor)
    virtual UINT GetPointCount() { return YAnnotation::GetPointCount(); }
    virtual int SetProtractorOptions(UINT uAcute, UINT uUnit, char *pszAbbreviation, UINT uPrecision,
                                     double dArcRadius, UINT uFlags) {
        return YAnnotation::SetProtractorOptions(uAcute, uUnit, pszAbbreviation, uPrecision, dArcRadius, uFlags);
    }
    virtual int GetProtractorOptions(UINT *puAcute, UINT *puUnit, UINT *puLength, char *pszAbbreviation,
                                     UINT *puPrecision, double *pdArcRadius) {
        return YAnnotation::GetProtractorOptions(puAcute, puUnit, puLength, pszAbbreviation, puPrecision,
                                                 pdArcRadius);
    }
    virtual int GetAngle(double *pdAngle) { return YAnnotation::GetAngle(pdAngle); }
    using YAnnRuler::GetDistance;
    virtual int GetDistance(double *pdDistance, double *pdDistance2) {
        return YAnnotation::GetDistance(pdDistance, pdDistance2);
    }
};
class YXCL_API YAnnVideo : public YAnnotation {
    YX_ANN_KIND(YAnnVideo)
    int GetText(char *pszText) { return YAnnotation::GetText(pszText); }
    UINT GetTextLen() { return YAnnotation::GetTextLen(); }
    int SetText(char *pszText, UINT uFlags) { return YAnnotation::SetText(pszText, uFlags); }
};
class YXCL_API YAnnPushPin : public YAnnNote {
    YX_ANN_KIND(YAnnPushPin)
    YX_ANN_SETBITMAP
    YX_ANN_GETBITMAP
    virtual int SetSecondaryBitmap(struct_YORL_Bitmap *pBitmap, UINT uFlags) {
        return YAnnotation::SetSecondaryBitmap(pBitmap, uFlags);
    }
    virtual int SetSecondaryBitmap(YBitmapBase *pBitmap, UINT uFlags);
    virtual int GetSecondaryBitmap(struct_YORL_Bitmap *pBitmap) { return YAnnotation::GetSecondaryBitmap(pBitmap); }
    virtual int GetSecondaryBitmap(YBitmapBase *pBitmap) { return YAnnotation::GetSecondaryBitmap(pBitmap); }
};
class YXCL_API YAnnFreehandHotSpot : public YAnnFreehand {
    YX_ANN_KIND(YAnnFreehandHotSpot)
};

#endif
