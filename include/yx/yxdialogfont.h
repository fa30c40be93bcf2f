/* The font the toolkit's dialog libraries show their dialogs in unless the
 * caller gives one: "Helv" (the platform's sans face), 8 points at the
 * screen's vertical resolution, normal weight, stroke precision, draft
 * quality. A new font each call; the caller deletes it. */
#ifndef YX_DIALOGFONT_H
#define YX_DIALOGFONT_H

#include <yx/yxplatform.h>

YXPLAT_API HFONT YxCreateDialogFont(void);

#endif
