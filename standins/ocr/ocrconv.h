/* The document converter (libyxocrconv.so). cventry reads the recognized
 * markup "<base>.xdc" (and the settings file "<base>.@fa" when present) and
 * writes the file named by pszOutput in the form the converter code names:
 * 103 text, 127 text with CR LF line ends, 104 text with the lines of a
 * paragraph joined, 105 text without layout, 115 RTF, 132-134 HTML. Text is
 * written as UTF-8. 0 on success; any other code, an unreadable markup file
 * or a failed write answers non-zero and leaves no output file. */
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
