// The file-save dialog's format table (149 rows) and its companions.
#ifndef YX_DIALOGS_SAVETABLE_H
#define YX_DIALOGS_SAVETABLE_H

#include "dialogs_internal.h"

namespace yxdlg {

constexpr int kRowCount = 149;
// Options of a row or sub-format.
constexpr uint32_t kOptProgressive = 0x1, kOptQuality = 0x2, kOptMultipage = 0x4, kOptStamp = 0x8,
                   kOptLossless = 0x10;

struct SaveSub {
    int text;
    int format;
    uint32_t options;
};
struct SaveRow {
    int text;
    int format;
    int depth;
    int extText;
    uint32_t options;
    int firstSub;
    int subCount;
};

YXDLG_SHARED const SaveRow &Row(int nRow);
YXDLG_SHARED const SaveSub &Sub(const SaveRow &row, int nIndex);
// The built-in list: the row at a position, and a row's position.
YXDLG_SHARED int DisplayRow(int nPosition);
YXDLG_SHARED int DisplayPosition(int nRow);
// 4, 2 or 0 entries of the multipage list for a format.
YXDLG_SHARED int MultipageModes(int nFormat);
// The text slot of a format's default extension; -1 for none.
YXDLG_SHARED int ExtensionText(int nFormat);
YXDLG_SHARED bool QualityValid(int nFormat, int nQuality);
YXDLG_SHARED bool StampFormat(int nFormat);

} // namespace yxdlg

#endif
