// The data set's trees as the main window shows them.
#include <cstdio>

#include "Mainform.h"

namespace dicomdemo {

namespace {

// Builds the tree nodes for a data set, either as the plain element hierarchy or grouped by
// module, and makes the texts shown for tags and value representations. The component is a cursor:
// each step moves its current element, and the walk relies on returning to the element it went
// down from. Element nodes carry the element handle as Data and module nodes the module code,
// which the delete commands read back. Nodes are added to what the tree already holds, as nothing
// is cleared here.
const uint16_t kKnownVRs[] = {VRCode("AE"), VRCode("AS"), VRCode("AT"), VRCode("CS"), VRCode("DA"), VRCode("DS"), VRCode("DT"),
                              VRCode("FD"), VRCode("FL"), VRCode("IS"), VRCode("LO"), VRCode("LT"), VRCode("OB"), VRCode("OW"),
                              VRCode("PN"), VRCode("SH"), VRCode("SL"), VRCode("SQ"), VRCode("SS"), VRCode("ST"), VRCode("TM"),
                              VRCode("UI"), VRCode("UL"), VRCode("UN"), VRCode("US"), VRCode("UT")};

// Reads the current element without moving to another. A null Parent makes a top-level node.
vcl::TTreeNode *AddNode(TYORLDicom &DS, vcl::TTreeNodes &Nodes, vcl::TTreeNode *Parent) {
  TDICOMDSElement *e = DS.CurrentElement();
  vcl::TTreeNode *n = Parent ? Nodes.AddChildObject(Parent, ElementText(DS, e->Tag()), e->hElement())
                             : Nodes.AddObject(nullptr, ElementText(DS, e->Tag()), e->hElement());
  n->SetImageIndex(kGlyphLeaf);
  n->SetSelectedIndex(kGlyphLeaf);
  return n;
}

void SetGlyph(vcl::TTreeNode *n, int glyph) {
  n->SetImageIndex(glyph);
  n->SetSelectedIndex(glyph);
}

// The current element and the ones after it on its level under Parent; ends
// on the level's parent element.
void WalkLevel(TYORLDicom &DS, vcl::TTreeNodes &Nodes, vcl::TTreeNode *Parent) {
  for (;;) {
    vcl::TTreeNode *n = AddNode(DS, Nodes, Parent);
    // A successful move down means the element has children, so its leaf glyph is replaced before
    // they are added under it.
    if (DS.MoveChildElement() == 1) {
      SetGlyph(n, kGlyphClosed);
      WalkLevel(DS, Nodes, n);  // back on this element afterwards
    }
    if (DS.MoveNextElement(true) != 1) {
      // Stepping back up is what lets the calling level go on with its own next element.
      DS.MoveParentElement();
      return;
    }
  }
}

}  // namespace

// The high byte is the first letter and the low byte the second, so 0x5549 reads as UI. A code not
// in the table reads as UN.
std::string VRCodeText(uint16_t VR) {
  for (uint16_t k : kKnownVRs)
    if (k == VR) return std::string{static_cast<char>(VR >> 8), static_cast<char>(VR & 0xFF)};
  return "UN";
}

std::string ElementText(TYORLDicom &DS, uint32_t Tag) {
  if (DS.FindTag(Tag) == 1) return DS.CurrentTag()->Name();
  return "Item";
}

// For example, 0x7FE00010 gives "Tag: 7FE0:0010 - " followed by the node's text.
std::string TagText(uint32_t Tag, const std::string &NodeText) {
  char t[16];
  std::snprintf(t, sizeof t, "%04X:%04X", static_cast<unsigned>(Tag >> 16), static_cast<unsigned>(Tag & 0xFFFF));
  return "Tag: " + std::string(t) + " - " + NodeText;
}

// Without Siblings only the current element and its subtree are added. FillModuleTree needs this,
// because it picks a module's elements one by one and their neighbours may belong to other
// modules.
void AddElementNodes(TYORLDicom &DS, vcl::TTreeNodes &Nodes, vcl::TTreeNode *Parent, bool Siblings) {
  if (Siblings) {
    WalkLevel(DS, Nodes, Parent);
    return;
  }
  vcl::TTreeNode *n = AddNode(DS, Nodes, Parent);
  if (DS.MoveChildElement() == 1) {
    SetGlyph(n, kGlyphClosed);
    WalkLevel(DS, Nodes, n);
  }
}

bool FillElementTree(TYORLDicom &DS, vcl::TTreeNodes &Nodes) {
  const bool errors = DS.EnableMethodErrors();
  DS.SetEnableMethodErrors(false);
  // the low-level tree is every element of the file: the ones the engine
  // keeps up itself (the transfer syntax, the image description of group
  // 0028, the items of encapsulated pixel data) too
  const bool volatiles = DS.IncludeVolatile;
  // Set before the first move, so that the whole walk sees these elements, and put back afterwards
  // for other users of the component.
  DS.IncludeVolatile = true;
  DS.MoveFirstElement(false);
  const bool ok = DS.MoveRootElement() == 1;
  if (ok) WalkLevel(DS, Nodes, nullptr);
  DS.IncludeVolatile = volatiles;
  DS.SetEnableMethodErrors(errors);
  return ok;
}

int FillModuleTree(TYORLDicom &DS, vcl::TTreeNodes &Nodes) {
  const bool errors = DS.EnableMethodErrors();
  DS.SetEnableMethodErrors(false);
  const int count = DS.ModuleCount();
  // Provides the class that InfoClass returns in the loop, where it is needed to look up the
  // module names.
  DS.GetInfoDS();
  vcl::TTreeNode *last = nullptr;
  for (int i = 0; i < count; ++i) {
    DS.FindIndexModule(static_cast<uint32_t>(i));
    TDICOMDSModule *m = DS.CurrentModule();
    const uint32_t code = m->Module();
    std::string name;
    // If the class doesn't list the module, the node is still added, with an empty name.
    if (DS.FindModuleIOD(DS.InfoClass(), code) == 1) name = DS.CurrentIOD()->Name();
    last = Nodes.AddObject(last, name, reinterpret_cast<void *>(static_cast<uintptr_t>(code)));
    SetGlyph(last, kGlyphClosed);
    const uint32_t n = m->ElementCount();
    for (uint32_t j = 0; j < n; ++j) {
      DS.SetCurrentElement(m->Element(j)->hElement());
      AddElementNodes(DS, Nodes, last, false);
    }
  }
  DS.SetEnableMethodErrors(errors);
  // A negative count skips the loop and is returned as 0, so callers can take the result as a
  // number of nodes.
  return count < 0 ? 0 : count;
}

}  // namespace dicomdemo
