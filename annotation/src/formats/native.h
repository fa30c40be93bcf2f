// The native annotation format (text and coded forms).
#pragma once

#include "stream.h"

namespace yx::ann {

class RecordWriter;
class RecordReader;

// Header, the object with its filtered subtree, end record.
int WriteTree(AnnStream *s, AnnObject *p, bool selectedOnly, bool coded, bool checkMenu, int menuItem);
// The same through a writer of any sink (flushed at the end).
int WriteTreeWith(RecordWriter &w, AnnObject *p, bool selectedOnly, bool checkMenu, int menuItem);
// One object record, BEGINOBJECT to ENDOBJECT; mode F is the variant kept
// inside Wang marks.
int WriteObject(RecordWriter &w, AnnObject *p, bool modeF);
// Property records up to ENDOBJECT into an object with its kind's defaults.
int ReadObject(RecordReader &r, AnnObject *p);
// The records after the header line; the root (with any further top-level
// objects as its following siblings) or a failure with nothing left over.
int ReadTree(AnnStream *s, bool coded, AnnObject **root);
// Frees a loaded root and its following siblings.
void FreeLoadedTree(AnnObject *root);

// A save of any format into a new moveable block of its exact size (nothing
// for a tree without marks in the tag forms).
int AnnSaveToMemory(AnnObject *p, uint32_t format, bool selectedOnly, HGLOBAL *mem, uint32_t *size, bool checkMenu,
                    int menuItem);
// The objects from p on as a placeable Windows metafile.
int AnnWriteMetafile(AnnStream *s, AnnObject *p, bool selectedOnly, bool checkMenu, int menuItem);

} // namespace yx::ann
