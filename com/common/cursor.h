// The controls' MousePointer rule: 0-15 the system cursors, anything above
// the MouseIcon picture made a cursor.
#pragma once

#include <yx/yxcomctl.h>

namespace yxcom {

// Sets the cursor for a MousePointer value over the client area; the cursor
// made from the icon last time (*made) is destroyed first. False when none
// was set (a negative value, or no icon to make one of).
bool SetPointerCursor(LONG pointer, IDispatch *icon, HCURSOR *made);
// The same cursor, not set: null when there is none.
HCURSOR PointerCursor(LONG pointer, IDispatch *icon, HCURSOR *made);

// An own copy of a picture, saved into a moveable memory stream and loaded
// back; null for none or on failure.
IDispatch *CopyPicture(IDispatch *picture);

} // namespace yxcom
