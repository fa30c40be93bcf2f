// A control window as the target of a file dragged onto it: both imaging
// controls take the first file's name the same way and differ only in what
// they do with it.
#pragma once

#include <yx/yxcom.h>

#include <string>

namespace yxview {

class DropHost {
public:
    // the object the target's references go to
    virtual IUnknown *DropOwner() = 0;
    virtual bool DropAllowed() const = 0;
    // The name taken from the data (empty when its block could not be
    // locked: readable is then false); true accepts the drop with the
    // effect offered, false ends it with none.
    virtual bool DroppedFile(const std::string &name, bool readable) = 0;

protected:
    ~DropHost() = default;
};

// The effect a drop takes: copy, else move, else link, of those offered.
DWORD OfferedEffect(DWORD offered);
IDropTarget *NewDropTarget(DropHost &host);
void DeleteDropTarget(IDropTarget *target);

} // namespace yxview
