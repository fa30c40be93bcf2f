/* The document converter (libyxocrconv.so). cventry reads the recognized
 * markup "<base>.xdc" (and the settings file "<base>.@fa" when present) and
 * writes the file named by pszOutput in the form the converter code names:
 * 103 text, 127 text with CR LF line ends, 104 text with the lines of a
 * paragraph joined, 105 text without layout (all UTF-8); 115 RTF, 116 RTF
 * for the Mac, 129 RTF as Word 6.0 wrote it; 132-134 HTML; 118 PostScript;
 * 106 dBase IV; 136 Excel 5.0; 135 Word 97 and 137 Excel 97 through
 * LibreOffice (soffice on the PATH). 0 on success; 3 for a code it does not write; any other
 * non-zero value for an unreadable markup file, a failed conversion or a
 * failed write. A failure leaves no output file. */
#ifndef YX_OCRCONV_H
#define YX_OCRCONV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif
__attribute__((visibility("default"))) int cventry(const char *pszBase, const char *pszOutput,
                                                    const int32_t *pCode);
#ifdef __cplusplus
}
#endif

#endif
