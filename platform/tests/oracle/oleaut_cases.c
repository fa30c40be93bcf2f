/* Automation cases whose answers the COM oracle tabulates: coercions through
 * VariantChangeTypeEx (locale 0x409) and safe-array bounds, elements and
 * locks. The same source runs under Wine (oleaut_oracle.c, built with MinGW)
 * and against our own layer (com_oracle_test.cpp), printing one line a case;
 * the two outputs must be equal. Plain C over the documented API only. */
#include <math.h>
#include <stdio.h>
#include <string.h>

/* Receives one finished line with no newline at its end. The text lies in a stack buffer of the
   function that calls it, so an emitter that keeps lines must copy them. ctx is handed through
   untouched from oa_run. */
typedef void (*oa_emit)(const char *line, void *ctx);

/* VARTYPE and the other Automation types have to be declared before this point, as the headers
   included above are C library ones only. A type without a case prints as "?" rather than failing. */
static const char *oa_vt_name(VARTYPE vt) {
    switch (vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I1: return "I1";
    case VT_UI1: return "UI1";
    case VT_I2: return "I2";
    case VT_UI2: return "UI2";
    case VT_I4: return "I4";
    case VT_UI4: return "UI4";
    case VT_I8: return "I8";
    case VT_UI8: return "UI8";
    case VT_INT: return "INT";
    case VT_UINT: return "UINT";
    case VT_R4: return "R4";
    case VT_R8: return "R8";
    case VT_CY: return "CY";
    case VT_DATE: return "DATE";
    case VT_BSTR: return "BSTR";
    case VT_BOOL: return "BOOL";
    case VT_DECIMAL: return "DECIMAL";
    case VT_ERROR: return "ERROR";
    default: return "?";
    }
}

/* The value of a variant as text that reads back exactly. */
static void oa_value(const VARIANT *v, char *out, size_t size) {
    /* vt selects which union member is read. The casts make each argument match its printf format
       whatever integer types the Automation headers use underneath. */
    switch (v->vt) {
    /* A failed conversion also prints "-" as its value, so the HRESULT on the line is what tells
       the two apart. */
    case VT_EMPTY: snprintf(out, size, "-"); break;
    case VT_NULL: snprintf(out, size, "null"); break;
    case VT_I1: snprintf(out, size, "%d", (int)v->cVal); break;
    case VT_UI1: snprintf(out, size, "%u", (unsigned)v->bVal); break;
    case VT_I2: snprintf(out, size, "%d", (int)v->iVal); break;
    case VT_UI2: snprintf(out, size, "%u", (unsigned)v->uiVal); break;
    case VT_I4: snprintf(out, size, "%ld", (long)v->lVal); break;
    case VT_UI4: snprintf(out, size, "%lu", (unsigned long)v->ulVal); break;
    case VT_INT: snprintf(out, size, "%d", (int)v->intVal); break;
    case VT_UINT: snprintf(out, size, "%u", (unsigned)v->uintVal); break;
    case VT_I8: snprintf(out, size, "%lld", (long long)v->llVal); break;
    case VT_UI8: snprintf(out, size, "%llu", (unsigned long long)v->ullVal); break;
    /* Nine significant digits are enough to restore any float and seventeen any double; with
       fewer, two different results could print alike. For instance 0.1f prints as 0.100000001. */
    case VT_R4: snprintf(out, size, "%.9g", (double)v->fltVal); break;
    case VT_R8: snprintf(out, size, "%.17g", v->dblVal); break;
    case VT_DATE: snprintf(out, size, "%.17g", v->date); break;
    /* A currency value is an integer count of ten-thousandths. Printing the raw integer avoids a
       rounding step: 1.2345 appears as 12345/10000. */
    case VT_CY: snprintf(out, size, "%lld/10000", (long long)v->cyVal.int64); break;
    case VT_BOOL: snprintf(out, size, "%d", (int)v->boolVal); break;
    case VT_DECIMAL:
        /* The 96-bit magnitude is printed as its high 32 bits, a colon and its low 64 bits, then
           the power of ten that divides it. A value of -1.5 held as 15 with scale 1 gives
           -0:15/10^1, so equal numbers with different scales stay distinguishable. */
        snprintf(out, size, "%s%lu:%llu/10^%u", v->decVal.sign ? "-" : "", (unsigned long)v->decVal.Hi32,
                 (unsigned long long)v->decVal.Lo64, (unsigned)v->decVal.scale);
        break;
    case VT_BSTR: {
        size_t o = 0;
        UINT i, n = SysStringLen(v->bstrVal);
        if (o + 1 < size) out[o++] = '"';
        /* Eight bytes are held back for the longest step: six for an escape, one for the closing
           quote and one for the terminator. With size 256 the last character starts at offset 247
           at most, and an escape there ends at 253. Longer strings are cut but still closed. */
        for (i = 0; i < n && o + 8 < size; ++i) {
            unsigned c = v->bstrVal[i];
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') out[o++] = (char)c;
            else o += (size_t)snprintf(out + o, size - o, "\\u%04X", c);
        }
        if (o + 1 < size) out[o++] = '"';
        out[o] = 0;
        break;
    }
    default: snprintf(out, size, "?"); break;
    }
}

/* Widens each byte to one character, without any code page conversion. Text beyond 127 characters
   is cut. The caller owns the result and releases it with SysFreeString, or through VariantClear
   once a variant holds it. */
static BSTR oa_bstr(const char *s) {
    OLECHAR buf[128];
    size_t i, n = strlen(s);
    if (n > 127) n = 127;
    /* Going through unsigned char keeps bytes from 0x80 up from being sign-extended into values
       such as 0xFFE9. */
    for (i = 0; i < n; ++i) buf[i] = (OLECHAR)(unsigned char)s[i];
    return SysAllocStringLen(buf, (UINT)n);
}

/* The order here is the order of the output lines, 15 for each source value. A change alters the
   output on both sides, so both have to be produced again before they are compared. */
static const VARTYPE oa_targets[] = {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_I8, VT_UI8, VT_R4,
                                     VT_R8, VT_CY,  VT_DATE, VT_BSTR, VT_BOOL, VT_DECIMAL};

/* Converts one source to each target type into a separate variant, so src keeps its value through
   the whole loop and remains the caller's to clear. */
static void oa_convert(const char *label, VARIANT *src, oa_emit emit, void *ctx) {
    size_t t;
    for (t = 0; t < sizeof oa_targets / sizeof oa_targets[0]; ++t) {
        VARIANT dst;
        char value[256], line[512];
        HRESULT hr;
        /* The conversion treats dst as a valid variant and releases what it holds, so it must not
           start as stack garbage. */
        VariantInit(&dst);
        hr = VariantChangeTypeEx(&dst, src, 0x409, 0, oa_targets[t]);
        /* After a failure dst has no result worth comparing, so only the HRESULT carries the
           answer. */
        if (SUCCEEDED(hr)) oa_value(&dst, value, sizeof value);
        else snprintf(value, sizeof value, "-");
        snprintf(line, sizeof line, "%s -> %s = %08X %s", label, oa_vt_name(oa_targets[t]), (unsigned)hr, value);
        emit(line, ctx);
        /* The VT_BSTR target allocates a string; without this call each source would leak one. */
        VariantClear(&dst);
    }
}

/* Texts into single targets: exponent letters, hexadecimal values beyond 31
 * bits, the #TRUE# forms in other cases and a rounding of small fractions. */
static void oa_pairs(oa_emit emit, void *ctx) {
    /* These texts also stand in the list in oa_variants, and the line format is the same, so such
       lines occur twice in the variant table. The output has to be compared as a sequence, not
       looked up by label. */
    static const struct {
        const char *text;
        VARTYPE vt;
    } pairs[] = {{"1d3", VT_I2},        {"1d3", VT_I4},         {"1D3", VT_R8},         {"1d3", VT_R8},
                 {"&HFFFFFFFF", VT_R4}, {"&HFFFFFFFF", VT_R8},  {"&HFFFFFFFF", VT_BOOL}, {"&H80000000", VT_I4},
                 {"#true#", VT_BOOL},   {"#True#", VT_BOOL},    {"#false#", VT_BOOL},   {"#TRUE#", VT_BOOL},
                 {"0.007", VT_I2},      {"0.007", VT_UI1}};
    size_t i;
    for (i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) {
        VARIANT src, dst;
        char value[256], line[512];
        HRESULT hr;
        VariantInit(&src);
        VariantInit(&dst);
        src.vt = VT_BSTR;
        /* src takes ownership of the string, and the VariantClear at the end of the round frees
           it. */
        src.bstrVal = oa_bstr(pairs[i].text);
        hr = VariantChangeTypeEx(&dst, &src, 0x409, 0, pairs[i].vt);
        if (SUCCEEDED(hr)) oa_value(&dst, value, sizeof value);
        else snprintf(value, sizeof value, "-");
        snprintf(line, sizeof line, "BSTR \"%s\" -> %s = %08X %s", pairs[i].text, oa_vt_name(pairs[i].vt),
                 (unsigned)hr, value);
        emit(line, ctx);
        VariantClear(&dst);
        VariantClear(&src);
    }
}

static void oa_variants(oa_emit emit, void *ctx) {
    /* The halves separate rounding rules: 0.5, 1.5 and 2.5 become 0, 2 and 2 when rounding to
       even, but 1, 2 and 3 when rounding half up. The others sit at or just past the limits of the
       integer, currency and date targets; 32767.5 rounds to 32768, one too many for I2, while
       32766.5 can still fit. */
    static const double r8[] = {0.0, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 127.5, 128.5, 255.5, 256.0, -128.5,
                                32767.5, 32766.5, 32768.0, -32768.5, -32769.0, 65535.5, 2147483647.5,
                                2147483646.5, -2147483648.5, 4294967295.5, 1e10, -1e10, 1e20, 1e-5, 0.1,
                                922337203685477.5807, 2958465.5, -657434.5, 1.0 / 3.0};
    static const float r4[] = {0.5f, 1.5f, 2.5f, 32767.5f, 1e10f, 3.4e38f, 1e-7f, 0.1f};
    /* Limits of the 8-, 16- and 32-bit types with their neighbours. The minimum is written as a
       subtraction because 2147483648 does not fit a 32-bit long. */
    static const long i4[] = {0, 1, -1, 127, 128, 255, 256, -129, 32767, 32768, -32768, -32769, 65535, 65536,
                              2147483647L, -2147483647L - 1};
    /* Under locale 0x409 the comma groups digits and the month comes first, so "1/2/2000" means 2
       January. Changing the locale passed to the conversion would change the meaning of these
       cases. */
    static const char *const text[] = {"12", " 12 ", "12 ", "+7", "-3", "1,5", "1,234", "1,234,567", "1.5", "2.5",
                                       "-2.5", "0.5", "1e3", "1E-2", "&H10", "&h7FFF", "&HFFFF", "&O17", "&H",
                                       "", " ", "abc", "12abc", "32767", "32768", "-32769", "4294967295",
                                       "9223372036854775807", "True", "False", "true", "#TRUE#", "1/2/2000",
                                       "2000-01-02", "12:30:00", "1/2/2000 3:04:05 PM", "12:30 AM", "25:00",
                                       "2/30/2000", "$12", "1.23456789012345678", "0x10", ".5", "5.", "1.5e",
                                       "--1", "1d3", "1D3", "&HFFFFFFFF", "&H80000000", "&O37777777777",
                                       "#true#", "#True#", "#false#", "0.007"};
    /* Dates count days from 30 December 1899, and the fraction is the time of day even below zero:
       -1.25 is 29 December 1899 at 06:00. 0.999999 lies under a tenth of a second before midnight,
       which tests the carry when seconds are rounded. */
    static const double dates[] = {0.0, 1.5, -1.25, 36526.75, 2958465.999, 0.999999};
    /* Raw ten-thousandths: 25000 is 2.5 and 35000 is 3.5, a pair of ties for rounding, and
       327675000 is 32767.5 at the I2 limit. */
    static const long long cy[] = {12345, -15000, 25000, 35000, 327675000LL, 0};
    char label[128];
    VARIANT v;
    size_t i;
    for (i = 0; i < sizeof r8 / sizeof r8[0]; ++i) {
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = r8[i];
        snprintf(label, sizeof label, "R8 %.17g", r8[i]);
        oa_convert(label, &v, emit, ctx);
    }
    {
        /* The labels are spelled out because C runtimes differ in how printf writes NaN and
           infinity, which would make equal cases look different. */
        static const char *const names[] = {"nan", "inf", "-inf"};
        double special[3];
        special[0] = NAN;
        special[1] = INFINITY;
        special[2] = -INFINITY;
        for (i = 0; i < 3; ++i) {
            VariantInit(&v);
            v.vt = VT_R8;
            v.dblVal = special[i];
            snprintf(label, sizeof label, "R8 %s", names[i]);
            oa_convert(label, &v, emit, ctx);
        }
    }
    for (i = 0; i < sizeof r4 / sizeof r4[0]; ++i) {
        VariantInit(&v);
        v.vt = VT_R4;
        v.fltVal = r4[i];
        snprintf(label, sizeof label, "R4 %.9g", (double)r4[i]);
        oa_convert(label, &v, emit, ctx);
    }
    for (i = 0; i < sizeof i4 / sizeof i4[0]; ++i) {
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = i4[i];
        snprintf(label, sizeof label, "I4 %ld", i4[i]);
        oa_convert(label, &v, emit, ctx);
    }
    for (i = 0; i < sizeof text / sizeof text[0]; ++i) {
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = oa_bstr(text[i]);
        snprintf(label, sizeof label, "BSTR \"%s\"", text[i]);
        oa_convert(label, &v, emit, ctx);
        /* Only this loop clears v, since the string is the only source value here that owns
           memory. */
        VariantClear(&v);
    }
    for (i = 0; i < 2; ++i) {
        VariantInit(&v);
        v.vt = VT_BOOL;
        /* VARIANT_TRUE is -1, so the labels read "BOOL 0" and "BOOL -1". */
        v.boolVal = i ? VARIANT_TRUE : VARIANT_FALSE;
        snprintf(label, sizeof label, "BOOL %d", (int)v.boolVal);
        oa_convert(label, &v, emit, ctx);
    }
    for (i = 0; i < sizeof dates / sizeof dates[0]; ++i) {
        VariantInit(&v);
        v.vt = VT_DATE;
        v.date = dates[i];
        snprintf(label, sizeof label, "DATE %.17g", dates[i]);
        oa_convert(label, &v, emit, ctx);
    }
    for (i = 0; i < sizeof cy / sizeof cy[0]; ++i) {
        VariantInit(&v);
        v.vt = VT_CY;
        v.cyVal.int64 = cy[i];
        snprintf(label, sizeof label, "CY %lld/10000", cy[i]);
        oa_convert(label, &v, emit, ctx);
    }
    VariantInit(&v);
    oa_convert("EMPTY", &v, emit, ctx);
    v.vt = VT_NULL;
    oa_convert("NULL", &v, emit, ctx);
    oa_pairs(emit, ctx);
}

/* The meaning of a and b depends on the case; a case with nothing to show passes 0. */
static void oa_line(oa_emit emit, void *ctx, const char *what, HRESULT hr, long a, long b) {
    char line[256];
    snprintf(line, sizeof line, "%s = %08X %ld %ld", what, (unsigned)hr, a, b);
    emit(line, ctx);
}

/* The steps form one sequence on a shared array: bounds, indices and lock count left by one step
   are the input of the next, so cases cannot be reordered freely. */
static void oa_safearrays(oa_emit emit, void *ctx) {
    SAFEARRAYBOUND b[2];
    SAFEARRAY *sa;
    LONG lo = 0, hi = 0, ix[2];
    void *p = NULL;
    short s = 7;
    HRESULT hr;
    /* two dimensions: rgsabound[0] is the first dimension as given */
    b[0].cElements = 3;
    b[0].lLbound = -1;
    b[1].cElements = 4;
    b[1].lLbound = 5;
    sa = SafeArrayCreate(VT_I2, 2, b);
    /* Creation returns a pointer and no HRESULT, so the code printed here is chosen by this
       function from whether the pointer is null. */
    oa_line(emit, ctx, "create I2 3@-1 x 4@5", sa ? S_OK : E_OUTOFMEMORY, sa ? (long)SafeArrayGetDim(sa) : 0,
            sa ? (long)SafeArrayGetElemsize(sa) : 0);
    if (!sa) return;
    hr = SafeArrayGetLBound(sa, 1, &lo);
    oa_line(emit, ctx, "lbound 1", hr, lo, 0);
    hr = SafeArrayGetUBound(sa, 1, &hi);
    oa_line(emit, ctx, "ubound 1", hr, hi, 0);
    hr = SafeArrayGetLBound(sa, 2, &lo);
    oa_line(emit, ctx, "lbound 2", hr, lo, 0);
    hr = SafeArrayGetUBound(sa, 2, &hi);
    oa_line(emit, ctx, "ubound 2", hr, hi, 0);
    /* Dimensions are numbered from 1, so 0 and 3 both fall outside this two-dimensional array.
       Only the HRESULT is printed for them, not lo or hi. */
    lo = hi = 99;
    hr = SafeArrayGetLBound(sa, 0, &lo);
    oa_line(emit, ctx, "lbound 0", hr, 0, 0);
    hr = SafeArrayGetUBound(sa, 3, &hi);
    oa_line(emit, ctx, "ubound 3", hr, 0, 0);
    /* Dimension 1 runs from -1 to 1 and dimension 2 from 5 to 8, so [1,8] is the last valid
       element. */
    ix[0] = 1;
    ix[1] = 8;
    hr = SafeArrayPutElement(sa, ix, &s);
    oa_line(emit, ctx, "put [1,8]", hr, 0, 0);
    /* Clearing s first means that a 7 in the next line can only have come from the array. */
    s = 0;
    hr = SafeArrayGetElement(sa, ix, &s);
    oa_line(emit, ctx, "get [1,8]", hr, s, 0);
    ix[0] = 2;
    hr = SafeArrayPutElement(sa, ix, &s);
    oa_line(emit, ctx, "put [2,8]", hr, 0, 0);
    ix[0] = -1;
    ix[1] = 4;
    hr = SafeArrayGetElement(sa, ix, &s);
    oa_line(emit, ctx, "get [-1,4]", hr, 0, 0);
    ix[1] = 5;
    hr = SafeArrayPtrOfIndex(sa, ix, &p);
    oa_line(emit, ctx, "ptrofindex [-1,5]", hr, p == sa->pvData, 0);
    /* One step along dimension 1 shows the memory layout: the offset is 2 bytes when the first
       dimension varies fastest, and would be 8 if the second did. */
    ix[0] = 0;
    hr = SafeArrayPtrOfIndex(sa, ix, &p);
    oa_line(emit, ctx, "ptrofindex [0,5] offset", hr, (long)((char *)p - (char *)sa->pvData), 0);
    hr = SafeArrayLock(sa);
    oa_line(emit, ctx, "lock", hr, (long)sa->cLocks, 0);
    /* Destroying a locked array is refused and leaves it intact; the following steps rely on that
       and go on using sa. */
    hr = SafeArrayDestroy(sa);
    oa_line(emit, ctx, "destroy locked", hr, 0, 0);
    b[0].cElements = 2;
    b[0].lLbound = 0;
    hr = SafeArrayRedim(sa, b);
    oa_line(emit, ctx, "redim locked", hr, 0, 0);
    /* Access takes a lock of its own on top of the one already held, so the count goes to 2, back
       to 1 after unaccess and to 0 after the first unlock. The second unlock then tests a count
       that is already 0. */
    hr = SafeArrayAccessData(sa, &p);
    oa_line(emit, ctx, "access", hr, (long)sa->cLocks, 0);
    hr = SafeArrayUnaccessData(sa);
    oa_line(emit, ctx, "unaccess", hr, (long)sa->cLocks, 0);
    hr = SafeArrayUnlock(sa);
    oa_line(emit, ctx, "unlock", hr, (long)sa->cLocks, 0);
    hr = SafeArrayUnlock(sa);
    oa_line(emit, ctx, "unlock unlocked", hr, (long)sa->cLocks, 0);
    /* redim changes the last dimension (the first in rgsabound) */
    b[0].cElements = 6;
    b[0].lLbound = 2;
    /* This works only now that the lock count is back to 0. Six elements from 2 give bounds 2 to 7
       for dimension 2, while dimension 1 keeps -1 to 1. Both lines below repeat the HRESULT of
       this call. */
    hr = SafeArrayRedim(sa, b);
    SafeArrayGetLBound(sa, 2, &lo);
    SafeArrayGetUBound(sa, 2, &hi);
    oa_line(emit, ctx, "redim 6@2 dim 2", hr, lo, hi);
    SafeArrayGetLBound(sa, 1, &lo);
    SafeArrayGetUBound(sa, 1, &hi);
    oa_line(emit, ctx, "redim 6@2 dim 1", hr, lo, hi);
    hr = SafeArrayDestroy(sa);
    oa_line(emit, ctx, "destroy", hr, 0, 0);

    sa = SafeArrayCreateVector(VT_BSTR, 1, 3);
    /* The element size is that of a pointer, so it differs between 32-bit and 64-bit builds; the
       two outputs are comparable only at the same width. */
    oa_line(emit, ctx, "vector BSTR 3@1", sa ? S_OK : E_OUTOFMEMORY, sa ? (long)sa->cbElements : 0,
            sa ? (long)sa->fFeatures : 0);
    if (sa) {
        BSTR in = oa_bstr("hello"), out = NULL;
        ix[0] = 3;
        /* A BSTR element is passed as the string itself, not by address as the short was above.
           The array stores its own copy. */
        hr = SafeArrayPutElement(sa, ix, in);
        oa_line(emit, ctx, "put [3] BSTR", hr, 0, 0);
        hr = SafeArrayGetElement(sa, ix, &out);
        /* Prints 1 when the returned string is a separate allocation, which the caller must free,
           and then its length, 5 for "hello". */
        oa_line(emit, ctx, "get [3] BSTR copy", hr, out != in, (long)SysStringLen(out));
        SysFreeString(in);
        SysFreeString(out);
        ix[0] = 4;
        hr = SafeArrayPutElement(sa, ix, in);
        oa_line(emit, ctx, "put [4] BSTR", hr, 0, 0);
        SafeArrayGetLBound(sa, 1, &lo);
        SafeArrayGetUBound(sa, 1, &hi);
        oa_line(emit, ctx, "vector bounds", S_OK, lo, hi);
        hr = SafeArrayDestroy(sa);
        oa_line(emit, ctx, "destroy vector", hr, 0, 0);
    }
    sa = SafeArrayCreateVector(VT_VARIANT, 0, 0);
    oa_line(emit, ctx, "vector VARIANT 0@0", sa ? S_OK : E_OUTOFMEMORY, sa ? (long)sa->cbElements : 0, 0);
    if (sa) {
        SafeArrayGetLBound(sa, 1, &lo);
        /* With no elements the upper bound is one below the lower, so bounds of 0 and -1 mark an
           empty vector. */
        hr = SafeArrayGetUBound(sa, 1, &hi);
        oa_line(emit, ctx, "empty vector bounds", hr, lo, hi);
        SafeArrayDestroy(sa);
    }
    b[0].cElements = 0;
    b[0].lLbound = 0;
    sa = SafeArrayCreate(VT_I4, 0, b);
    oa_line(emit, ctx, "create 0 dims", sa ? S_OK : E_INVALIDARG, 0, 0);
    if (sa) SafeArrayDestroy(sa);
    hr = SafeArrayDestroy(NULL);
    oa_line(emit, ctx, "destroy null", hr, 0, 0);
    hr = SafeArrayLock(NULL);
    oa_line(emit, ctx, "lock null", hr, 0, 0);
}

/* Runs one table ("variant" or "safearray"); 0 for an unknown name. */
static int oa_run(const char *table, oa_emit emit, void *ctx) {
    /* Names must match exactly, including case. The return value says only that the table was run;
       failures of single cases appear in the emitted lines. */
    if (!strcmp(table, "variant")) {
        oa_variants(emit, ctx);
        return 1;
    }
    if (!strcmp(table, "safearray")) {
        oa_safearrays(emit, ctx);
        return 1;
    }
    return 0;
}
