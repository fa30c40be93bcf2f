/* Test hooks of the ISIS driver-manager stand-in (PIXDFLTN.DLL): the driver's
 * tags, paper, dialogs and pages. Never part of a library's public API. */
#ifndef YX_ISIS_SCRIPT_H
#define YX_ISIS_SCRIPT_H

#include <yx/yxplatform.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Where the driver's pages come from. */
#define YXIS_PAGES_PATTERN 0 /* YxIsisPatternByte, compressed by libtiff when tag 259 asks */
#define YXIS_PAGES_SANE 1    /* libsane's test device, "Color pattern" */

/* Back to the defaults: a 64 x 48 8-bit page of the pattern, no feeder, one
 * page, blocks of 8192 bytes, scanner "Stand-in Scanner". */
YXPLAT_API void YxIsisScriptReset(void);
YXPLAT_API void YxIsisSetTag(uint32_t uTag, int32_t nCurrent, int32_t nDefault);
YXPLAT_API void YxIsisSetAllowed(uint32_t uTag, const int32_t *pValues, int nCount, int32_t nStep);
YXPLAT_API void YxIsisSetText(uint32_t uTag, const char *pszCurrent, const char *pszDefault, const char *pszChoices);
/* pages of a scan; with a feeder tag 1283 carries bit 16 and the paper runs out after them */
YXPLAT_API void YxIsisSetPages(int nPages, int bFeeder, int nSource);
YXPLAT_API void YxIsisSetBlock(int nBytes);
/* rows the driver really sends of each page (0: all), and extra bytes after them */
YXPLAT_API void YxIsisSetShortPage(int nRows, int nExtraBytes);
/* the options dialog cancels; the scanner name (null: none selected) */
YXPLAT_API void YxIsisSetDialogCancels(int bCancel);
YXPLAT_API void YxIsisSetScanner(const char *pszName);
/* the uncompressed sample bytes of the pattern page: page (0-based), byte of
 * the page in chunky order */
YXPLAT_API uint8_t YxIsisPatternByte(int nPage, uint64_t uByte);
/* what the driver saw: the value of the last direct set of a tag (or -1),
 * and the number of pages scanned */
YXPLAT_API int32_t YxIsisLastSet(uint32_t uTag);
YXPLAT_API int YxIsisPagesScanned(void);

#ifdef __cplusplus
}
#endif

#endif
