#!/usr/bin/python3
"""Writes aci_colors.inc: the colour index table of DXF and DWG drawings. Entries 10-249 are the
standard AutoCAD Color Index values (taken from python3-ezdxf's copy of the
table); 0-9 and 250-255 are this reader's own."""
from ezdxf import colors

own = {0: (255, 255, 255), 1: (255, 0, 0), 2: (255, 255, 0), 3: (0, 255, 0), 4: (0, 255, 255), 5: (0, 0, 255),
       6: (255, 0, 255), 7: (0, 0, 0), 8: (127, 127, 127), 9: (127, 127, 127), 250: (84, 84, 84),
       251: (118, 118, 118), 252: (152, 152, 152), 253: (186, 186, 186), 254: (220, 220, 220), 255: (127, 127, 127)}
rows = []
for i in range(256):
    r, g, b = own[i] if i in own else colors.int2rgb(colors.DXF_DEFAULT_COLORS[i])
    rows.append("{%d, %d, %d}" % (r, g, b))
with open("aci_colors.inc", "w") as f:
    f.write("// Made by make_aci_colors.py: red, green, blue of colour numbers 0-255.\n")
    for k in range(0, 256, 8):
        f.write("    " + ", ".join(rows[k:k + 8]) + ",\n")
