// The dialog texts the library starts with, in index order.
#include "vecdlg_internal.h"

namespace vecdlg {

// Supplies the starting wording of the dialogs as one constant array in which a text's position is
// its identity. Inserting or removing an entry in the middle would relabel everything after it.
// InitTransform in transform.cpp adds 0 to 5 to a first id to label its six buttons, so runs such
// as "+ X" to "- Z" at 8 to 13 and "+ Theta" to "- Distance" at 14 to 19 have to stay unbroken and
// in that order. Repeated words, such as "Name" at 47, 52, 62 and 64, are separate slots and can't
// be merged. kTextCount fixes the length: an extra entry fails to compile, while a short list
// leaves null pointers at the end. The texts at 202 and 203 each carry one %s for a name.
const char *const kDefaultTexts[kTextCount] = {
    "OK", // 0
    "Cancel", // 1
    "Help", // 2
    "Preview", // 3
    "Scale", // 4
    "Rotate", // 5
    "Translate", // 6
    "Camera", // 7
    "+ X", // 8
    "- X", // 9
    "+ Y", // 10
    "- Y", // 11
    "+ Z", // 12
    "- Z", // 13
    "+ Theta", // 14
    "- Theta", // 15
    "+ Phi", // 16
    "- Phi", // 17
    "+ Distance", // 18
    "- Distance", // 19
    "All", // 20
    "Perspective", // 21
    "Reset", // 22
    "Render Options", // 23
    "Lights", // 24
    "Use lights", // 25
    "Ambient Color", // 26
    "Polygon Mode", // 27
    "Points", // 28
    "Lines", // 29
    "Filled", // 30
    "Filled and Always Draw Raster", // 31
    "View Mode Options", // 32
    "View Mode", // 33
    "Fit", // 34
    "Snap", // 35
    "Hit Test Options", // 36
    "Distance", // 37
    "Options", // 38
    "Closed figures", // 39
    "Ignore selected", // 40
    "Layers", // 41
    "New", // 42
    "Edit", // 43
    "Delete", // 44
    "Yes", // 45
    "No", // 46
    "Name", // 47
    "Active", // 48
    "Visible", // 49
    "Locked", // 50
    "Layer", // 51
    "Name", // 52
    "Current Active Layer", // 53
    "Visible", // 54
    "Locked", // 55
    "Groups", // 56
    "New", // 57
    "Edit", // 58
    "Delete", // 59
    "Yes", // 60
    "No", // 61
    "Name", // 62
    "Group", // 63
    "Name", // 64
    "General", // 65
    "Selection", // 66
    "Selected", // 67
    "Raster Operation", // 68
    "Blackness", // 69
    "Not Merge Pen", // 70
    "Mask Not Pen", // 71
    "Not Copy Pen", // 72
    "Mask Pen Not", // 73
    "Invert", // 74
    "Xor Pen", // 75
    "Not Mask", // 76
    "Mask Pen", // 77
    "Not Xor Pen", // 78
    "Nop", // 79
    "Merge Not Pen", // 80
    "Copy Pen", // 81
    "Merge Pen Not", // 82
    "Merge Pen", // 83
    "Whiteness", // 84
    "Pen", // 85
    "Style", // 86
    "Width", // 87
    "Color", // 88
    "Solid", // 89
    "Dash", // 90
    "Dot", // 91
    "Dash-Dot", // 92
    "Dast-Dot-Dot", // 93
    "Transparent", // 94
    "Inside Frame", // 95
    "Brush", // 96
    "Style", // 97
    "Hatch", // 98
    "Color", // 99
    "Solid", // 100
    "Transparent", // 101
    "Hatched", // 102
    "Horizontal", // 103
    "Vertical", // 104
    "Forward Diagonal", // 105
    "Backward Diagonal", // 106
    "Corss", // 107
    "Diaginal Cross", // 108
    "Vertex", // 109
    "Location", // 110
    "Line", // 111
    "Start Point", // 112
    "End Point", // 113
    "Rectangle", // 114
    "Start Point", // 115
    "End Point", // 116
    "Poly Line", // 117
    "Point", // 118
    "New", // 119
    "Delete", // 120
    "Poly Bezier", // 121
    "Points", // 122
    "New", // 123
    "Delete", // 124
    "Polygon", // 125
    "Points", // 126
    "New", // 127
    "Delete", // 128
    "Fill Mode", // 129
    "Alternate", // 130
    "Winding", // 131
    "Ellipse", // 132
    "Center", // 133
    "Radius", // 134
    "Circle", // 135
    "Center", // 136
    "Radius", // 137
    "Arc", // 138
    "Center", // 139
    "Radius", // 140
    "Angles", // 141
    "Start", // 142
    "Sweep", // 143
    "Text", // 144
    "Point", // 145
    "Horizontal", // 146
    "Vertical", // 147
    "Hit Test Rectangle", // 148
    "Text", // 149
    "Font", // 150
    "Font...", // 151
    "Char Width", // 152
    "Char Height", // 153
    "Left", // 154
    "Right", // 155
    "Center", // 156
    "Top", // 157
    "Bottom", // 158
    "Center", // 159
    "Pie", // 160
    "Chord", // 161
    "Center", // 162
    "Radius", // 163
    "Angles", // 164
    "Start", // 165
    "Sweep", // 166
    "Poly Draw", // 167
    "Points", // 168
    "New", // 169
    "Delete", // 170
    "Type", // 171
    "Close Figure", // 172
    "Move To", // 173
    "Line To", // 174
    "Bezier To", // 175
    "Raster", // 176
    "Point 1", // 177
    "Point 2", // 178
    "Bitmap", // 179
    "Clone", // 180
    "Point", // 181
    "Scale", // 182
    "Rotation", // 183
    "Attributes", // 184
    "Use Pen", // 185
    "Use Brush", // 186
    "Use Point as Origin", // 187
    "Group", // 188
    "Elliptical Arc", // 189
    "Center", // 190
    "Angles", // 191
    "Start", // 192
    "Sweep", // 193
    "Radius", // 194
    "Vector is locked!", // 195
    "", // 196
    "Layer not found!", // 197
    "Layer already exists!", // 198
    "Group not found!", // 199
    "Group already exists!", // 200
    "Out of memory!", // 201
    "This will delete all objects inside layer:\n%s\n\nAre you sure you want to continue?", // 202
    "This will delete all clones of this group:\n%s\n\nAre you sure you want to continue?", // 203
    "Cannot finish this operation", // 204
    "Cannot load bitmap!", // 205
};

} // namespace vecdlg
