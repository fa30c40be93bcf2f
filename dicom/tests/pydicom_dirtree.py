#!/usr/bin/env python3
"""Prints the record hierarchy of each DICOMDIR as pydicom's FileSet reads
it, for dicom_keys_test: "# path", then one "depth<TAB>type<TAB>file ID" line
per record, depth first; "ERROR" when pydicom cannot read the file."""
import sys
import warnings

sys.path.insert(0, '/usr/lib/python3/dist-packages')
warnings.simplefilter('ignore')
import pydicom  # noqa: E402
from pydicom.fileset import FileSet  # noqa: E402


def walk(node, depth, out):
    for child in node.children:
        rec = child._record
        fid = rec.get('ReferencedFileID', None)
        if fid is None or fid == '':
            fid = ''
        elif isinstance(fid, str):
            fid = fid
        else:
            fid = '\\'.join(fid)
        out.append('%d\t%s\t%s' % (depth, str(rec.DirectoryRecordType).strip(), fid))
        walk(child, depth + 1, out)


for path in sys.argv[1:]:
    print('# ' + path)
    try:
        out = []
        walk(FileSet(pydicom.dcmread(path))._tree, 0, out)
        print('\n'.join(out)) if out else None
    except Exception as e:  # noqa: BLE001
        print('ERROR ' + repr(e))
