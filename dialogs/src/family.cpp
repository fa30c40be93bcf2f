// The modal run, help, preview painting and number readers the dialogs share.
#include "family.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace yxdlg {

int RunDialog(HWND hOwner, int nTemplate, DLGPROC proc, Common &rec) {
    Y_InitBitmap(&rec.preview, 0, 0, 0);
    EnsureTemplates();
    INT_PTR r;
    {
        CallGuard guard(rec.keepPaint ? nullptr : rec.bitmap);
        r = DialogBoxParamA(Module(), MAKEINTRESOURCEA(nTemplate), hOwner, proc, reinterpret_cast<LPARAM>(&rec));
        if (Allocated(&rec.preview)) Y_FreeBitmap(&rec.preview);
    }
    if (r == -1) return YX_ERR_DLG_CREATE;
    return rec.result;
}

void AddContextHelp(HWND hDlg) {
    SetWindowLongPtrA(hDlg, GWL_EXSTYLE, GetWindowLongPtrA(hDlg, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
}

bool OnHelp(const Common &rec, LPARAM lParam) {
    if (!rec.help) return false;
    const auto *hi = reinterpret_cast<const HELPINFO *>(lParam);
    rec.help(rec.helpCode, hi ? hi->iCtrlId : -1, rec.user);
    return true;
}

void OnHelpButton(const Common &rec) {
    if (rec.help) rec.help(rec.helpCode, -1, rec.user);
}

void Cancel(HWND hDlg, Common &rec) {
    rec.cancelled = true;
    rec.result = YX_ERR_DLG_CANCELLED;
    EndDialog(hDlg, IDCANCEL);
}

void Fail(HWND hDlg, Common &rec, int nStatus) {
    rec.result = nStatus;
    rec.cancelled = true;
    EndDialog(hDlg, IDCANCEL);
}

int Waiting(const std::function<int()> &op) {
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const int st = op();
    SetCursor(old);
    return st;
}

void PaintPreview(HWND hDlg, Common &rec, const DRAWITEMSTRUCT *pItem,
                  const std::function<int(struct_YORL_Bitmap *)> &op) {
    if (rec.cancelled || !pItem) return;
    struct_YORL_Bitmap work;
    Y_InitBitmap(&work, 0, 0, 0);
    if (!Allocated(&rec.preview)) return;
    int st = Waiting([&] { return Y_CopyBitmap(&work, &rec.preview); });
    if (st == YX_OK && Allocated(&work)) {
        st = Waiting([&] { return op(&work); });
        if (st == YX_OK) st = DrawPreview(pItem->hDC, pItem->rcItem, &work);
    }
    if (Allocated(&work)) Y_FreeBitmap(&work);
    if (st != YX_OK) Fail(hDlg, rec, st);
}

bool StartPreview(HWND hDlg, Common &rec, int nId, int nBox, bool bAlways) {
    const int st = PreparePreview(rec.bitmap, &rec.preview, nBox, bAlways);
    if (st != YX_OK) {
        Fail(hDlg, rec, st);
        return false;
    }
    // painted once the copy is there (the item may have painted before)
    if (HWND c = GetDlgItem(hDlg, nId)) InvalidateRect(c, nullptr, FALSE);
    return true;
}

void Redraw(HWND hDlg, int nId) {
    if (HWND c = GetDlgItem(hDlg, nId)) {
        InvalidateRect(c, nullptr, FALSE);
        UpdateWindow(c);
    }
}

void Refuse(HWND hDlg, int nId) {
    MessageBeep(0);
    HWND c = GetDlgItem(hDlg, nId);
    SetFocus(c);
    SendMessageA(c, EM_SETSEL, 0, -1);
}

bool ReadHundredths(const char *pszText, int nLo, int nHi, int *pnValue) {
    char buf[16] = {};
    std::strncpy(buf, pszText ? pszText : "", 15);
    const char *p = buf;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // a decimal number only: sign, digits, point, digits, exponent
    const char *q = p;
    if (*q == '+' || *q == '-') ++q;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q, ++digits;
    if (*q == '.') {
        ++q;
        while (std::isdigit(static_cast<unsigned char>(*q))) ++q, ++digits;
    }
    if (!digits) return false;
    if (*q == 'e' || *q == 'E') {
        const char *e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (std::isdigit(static_cast<unsigned char>(*e))) {
            while (std::isdigit(static_cast<unsigned char>(*e))) ++e;
            q = e;
        }
    }
    const std::string number(p, q);
    // to the nearest hundredth, halves away from zero: adding 0.5 and
    // truncating would read every typed negative whole number 0.01 too high
    const double v = std::strtod(number.c_str(), nullptr) * 100.0;
    if (!std::isfinite(v)) return false;
    const double t = std::round(v);
    if (t < nLo || t > nHi) return false;
    *pnValue = static_cast<int>(t);
    return true;
}

bool ReadHundredths(HWND hDlg, int nId, int nLo, int nHi, int *pnValue) {
    char buf[64] = {};
    GetDlgItemTextA(hDlg, nId, buf, sizeof buf);
    return ReadHundredths(buf, nLo, nHi, pnValue);
}

bool ReadInt(HWND hDlg, int nId, int nLo, int nHi, int *pnValue) {
    BOOL ok = FALSE;
    const int v = static_cast<int>(GetDlgItemInt(hDlg, nId, &ok, TRUE));
    if (!ok || v < nLo || v > nHi) return false;
    *pnValue = v;
    return true;
}

void ShowHundredths(HWND hDlg, int nId, int nValue) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", nValue / 100.0);
    SetDlgItemTextA(hDlg, nId, buf);
}

int ScrollTo(int nCode, int nThumb, int nValue, int nLo, int nHi, int nLine, int nPage) {
    int v = nValue;
    switch (nCode) {
    case SB_LINELEFT: v -= nLine; break;
    case SB_LINERIGHT: v += nLine; break;
    case SB_PAGELEFT: v -= nPage; break;
    case SB_PAGERIGHT: v += nPage; break;
    case SB_LEFT: v = nLo; break;
    case SB_RIGHT: v = nHi; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: v = nThumb; break;
    default: return nValue;
    }
    return std::clamp(v, nLo, nHi);
}

} // namespace yxdlg
