#!/usr/bin/env python3
"""Makes the class library's function cells from classlib/cells.txt.

gen_cells.py CELLS INCLUDE_DIR OUT_DIR [ORDINALS.txt ...]

Writes OUT_DIR/include/yx/classlib/cells_gen.h (the exported cells, each typed
as a pointer to the function its public header or companion_protos.h
declares), OUT_DIR/cells_gen.cpp (their definitions and the bind tables) and
OUT_DIR/cells_list.inc (one YX_CELL(bit, cell, function) line per cell).

Every ordinals.txt given whose first line names one of the libraries is
checked: a companion's ordinal must name the cell's function there, and a
function may not sit under another ordinal. A cell whose library keeps an
ordinals.txt binds the name that table gives; a function the table does not
list stays unbound. Libraries without a table bind by the function's name.
"""
import os
import re
import sys


def fail(errors):
    for e in errors:
        sys.stderr.write("gen_cells: %s\n" % e)
    sys.exit(1)


def read_cells(path):
    libs, cells, errors = [], [], []
    by_bit = {}
    for n, line in enumerate(open(path), 1):
        p = line.split()
        if not p or p[0].startswith("#"):
            continue
        where = "%s:%d" % (os.path.basename(path), n)
        if p[0] == "library":
            if len(p) not in (7, 8):
                errors.append("%s: library line needs 6 fields and an optional companion" % where)
                continue
            lib = dict(bit=int(p[1], 16), name=p[2], file=p[3], member=p[4], count=int(p[5]),
                       status=int(p[6]), companion=len(p) == 8 and p[7] == "companion", cells=[])
            libs.append(lib)
            by_bit[lib["bit"]] = lib
            continue
        if len(p) not in (3, 4):
            errors.append("%s: cell line needs bit, function, ordinal [export]" % where)
            continue
        bit = int(p[0], 16)
        if bit not in by_bit:
            errors.append("%s: no library has bit %s" % (where, p[0]))
            continue
        func = p[1]
        if not re.fullmatch(r"Y_\w+", func):
            errors.append("%s: %s is not a Y_ name" % (where, func))
            continue
        ordinal = None if p[2] == "-" else int(p[2])
        lib = by_bit[bit]
        if lib["companion"] and ordinal is None:
            errors.append("%s: companion cell %s needs its ordinal" % (where, func))
        cell = dict(bit=bit, func=func, ordinal=ordinal, export=p[3] if len(p) == 4 else func,
                    cell="_pY_" + func[2:], where=where)
        lib["cells"].append(cell)
        cells.append(cell)
    seen = set()
    for c in cells:
        if c["cell"] in seen:
            errors.append("%s: %s listed twice" % (c["where"], c["func"]))
        seen.add(c["cell"])
    for lib in libs:
        if len(lib["cells"]) != lib["count"]:
            errors.append("library %s lists %d cells, its line says %d" % (lib["name"], len(lib["cells"]), lib["count"]))
    return libs, cells, errors


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def declared_functions(include_dir):
    """function name -> header (file name) of every Y_ function a public header declares."""
    found = {}
    folder = os.path.join(include_dir, "yx")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".h"):
            continue
        text = strip_comments(open(os.path.join(folder, name), errors="replace").read())
        for f in re.findall(r"\b(Y_\w+)\s*\(", text):
            found.setdefault(f, name)
    return found


def read_ordinals(path):
    with open(path) as fh:
        first = fh.readline()
        m = re.match(r"#\s*(\S+?):", first)
        if not m:
            return None, {}, []
        table, errors = {}, []
        for n, line in enumerate(fh, 2):
            p = line.split()
            if not p or p[0].startswith("#"):
                continue
            if len(p) < 2 or not p[0].isdigit():
                errors.append("%s:%d: not an ordinal line" % (path, n))
                continue
            table[int(p[0])] = p[1]
        return m.group(1), table, errors


def resolve(libs, ordinal_files):
    errors = []
    tables = {}
    for path in ordinal_files:
        file, table, errs = read_ordinals(path)
        errors += errs
        if file:
            tables[file] = (path, table)
    for lib in libs:
        if lib["file"] not in tables:
            for c in lib["cells"]:
                c["bind"] = c["export"]
            continue
        path, table = tables[lib["file"]]
        by_name = {}
        for o, name in table.items():
            by_name.setdefault(name, o)
        for c in lib["cells"]:
            c["bind"] = None
            if c["ordinal"] is not None:
                named = table.get(c["ordinal"])
                if named is not None and named != c["export"]:
                    errors.append("%s: ordinal %d is %s there, the cell %s wants %s"
                                  % (path, c["ordinal"], named, c["cell"], c["export"]))
                elif c["export"] in by_name and by_name[c["export"]] != c["ordinal"]:
                    errors.append("%s: %s is ordinal %d there, the cells give %d"
                                  % (path, c["export"], by_name[c["export"]], c["ordinal"]))
                elif named is not None:
                    c["bind"] = named
            elif c["export"] in by_name:
                c["bind"] = table[by_name[c["export"]]]
    return errors


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path) and open(path).read() == text:
        return
    with open(path + ".tmp", "w") as fh:
        fh.write(text)
    os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    cells_path, include_dir, out_dir = argv[1:4]
    libs, cells, errors = read_cells(cells_path)
    if errors:
        fail(errors)
    errors = resolve(libs, argv[4:])
    if errors:
        fail(errors)
    declared = declared_functions(include_dir)
    headers = sorted({declared[c["export"]] for c in cells if c["export"] in declared})

    h = ["// Generated by classlib/tools/gen_cells.py from classlib/cells.txt; do not edit.",
         "#ifndef YX_CLASSLIB_CELLS_GEN_H", "#define YX_CLASSLIB_CELLS_GEN_H", "",
         "#include <yx/classlib/defs.h>"]
    h += ["#include <yx/%s>" % name for name in headers]
    h += ['#include "companion_protos.h"', "", 'extern "C" {']
    for lib in libs:
        h.append("")
        h.append("// %s (bit 0x%x, %s)" % (lib["name"], lib["bit"], lib["file"]))
        for c in lib["cells"]:
            h.append("YXCL_API extern decltype(&%s) %s;" % (c["export"], c["cell"]))
    h += ["}", "", "#endif", ""]

    cpp = ["// Generated by classlib/tools/gen_cells.py from classlib/cells.txt; do not edit.",
           '#include "binding.h"', "", 'extern "C" {']
    for c in cells:
        cpp.append("decltype(&%s) %s = nullptr;" % (c["export"], c["cell"]))
    cpp += ["}", "", "namespace yx::classlib {", "namespace {"]
    for lib in libs:
        cpp.append("const CellBind kCells_%s[] = {" % lib["name"])
        for c in lib["cells"]:
            bind = '"%s"' % c["bind"] if c["bind"] else "nullptr"
            cpp.append("    {&%s, sizeof %s, %s}," % (c["cell"], c["cell"], bind))
        cpp.append("};")
    cpp += ["} // namespace", "", "const LibraryRow kLibraries[kLibraryCount] = {"]
    for lib in libs:
        cpp.append('    {0x%xUL, "%s", &YBase::%s, kCells_%s, %d, %d, %s},'
                   % (lib["bit"], lib["file"], lib["member"], lib["name"], len(lib["cells"]),
                      lib["status"], "true" if lib["companion"] else "false"))
    cpp += ["};", "", "} // namespace yx::classlib", ""]
    if len(libs) != 21:
        fail(["expected 21 libraries, cells.txt has %d" % len(libs)])

    lst = ["// Generated by classlib/tools/gen_cells.py from classlib/cells.txt; do not edit.",
           "// YX_CELL(bit, cell, function bound or empty string)"]
    for c in cells:
        lst.append('YX_CELL(0x%xUL, %s, "%s")' % (c["bit"], c["cell"], c["bind"] or ""))
    lst.append("")

    write_if_changed(os.path.join(out_dir, "include", "yx", "classlib", "cells_gen.h"), "\n".join(h))
    write_if_changed(os.path.join(out_dir, "cells_gen.cpp"), "\n".join(cpp))
    write_if_changed(os.path.join(out_dir, "cells_list.inc"), "\n".join(lst))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
