// The DICOM demo's main window: the data set's module and element trees and
// the value panel.
#pragma once

#include <yx/vcl/comctrls.h>

#include <cstdint>
#include <string>

#include "Dicomvcl.h"

namespace dicomdemo {

using yorlvcl::TDICOMDSElement;
using yorlvcl::TDICOMDSModule;
using yorlvcl::TYORLDicom;

// Glyphs of the tree's image list.
enum : int { kGlyphLeaf = 0, kGlyphClosed = 1, kGlyphOpen = 2 };

// The two letters of a VR code, "UN" for a code outside the demo's list.
std::string VRCodeText(uint16_t VR);
// A node's text: the tag's name from the tag table, or "Item".
std::string ElementText(TYORLDicom &DS, uint32_t Tag);
// "Tag: gggg:eeee - text"
std::string TagText(uint32_t Tag, const std::string &NodeText);

// The component's current element as a last child of Parent (a top-level
// node when null), with everything below it. With Siblings the elements
// after it on its level follow, and the walk ends on their parent. Siblings
// are walked in a loop and only depth recurses, so a sequence of many items
// costs no stack.
void AddElementNodes(TYORLDicom &DS, vcl::TTreeNodes &Nodes, vcl::TTreeNode *Parent, bool Siblings);
// The low-level tree: every element from the root; false when the data set
// has no root element.
bool FillElementTree(TYORLDicom &DS, vcl::TTreeNodes &Nodes);
// The module tree: one node per module of the data set's class with the
// module's elements below; answers the module count (0: nothing added).
int FillModuleTree(TYORLDicom &DS, vcl::TTreeNodes &Nodes);

}  // namespace dicomdemo
