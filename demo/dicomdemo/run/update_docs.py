# update_docs.py SHOTS DOCS: the demo's five pictures into DOCS/images and
# the page DOCS/dicomdemo.md with one line per picture.
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pictures import PICTURES  # noqa: E402

shots, docs = sys.argv[1], sys.argv[2]
os.makedirs(docs + "/images", exist_ok=True)
lines = [
    "# The DICOM demo",
    "",
    "`dicomdemo [--script STEPS] [--shots DIR] [FILE]` opens a DICOM file and shows its data set as a tree of",
    "modules or of elements, the selected element's value as text or as frames, and lets you view, process,",
    "edit and save it. `scripts/demo` runs it by the script in `demo/dicomdemo/run/demo.steps` and made these",
    "pictures (`scripts/demo --update-docs` makes them again).",
    "",
]
for name, text in PICTURES:
    shutil.copyfile(shots + "/" + name + ".png", docs + "/images/dicomdemo-" + name + ".png")
    lines += ["![%s](images/dicomdemo-%s.png) %s." % (name, name, text), ""]
lines += [
    "## On a desktop",
    "",
    "With `DISPLAY` set and `YX_PRESENT=x11` (docs/display.md), `dicomdemo FILE` opens its main window on",
    "the X display and a person works it with the mouse and the keys:",
    "",
    "- Click a menu on the bar, or press Alt with its underlined letter (Alt+F, Alt+I, ...). In an open",
    "  menu, Up and Down move, Enter or a click chooses, the underlined letter chooses its item, Right",
    "  opens a submenu (Zoom In, Zoom Out) and otherwise goes on to the next menu of the bar, Left goes back",
    "  out of a submenu or to the menu before, Escape closes one level. Resting the pointer on Zoom In or",
    "  Zoom Out opens its submenu; moving it along the bar opens the menu under it.",
    "- The Image and Processing menus come once an element shown as frames is selected: View > Low-level",
    "  Tree, then the Pixel Data node (End in the tree selects it; a click or the arrow keys select any",
    "  node, a double click edits it).",
    "- A frame larger than the panel shows at normal size from its top left, with scroll bars: their",
    "  arrows step, the trough pages, the thumb drags. Image > Fit shows all of it.",
    "- The low-level tree shows every element of the file, those the engine keeps up itself (the",
    "  transfer syntax, the image description of group 0028, the items of encapsulated pixel data) too.",
    "  A value of undefined length reads \"undef.\" in the Bytes field.",
    "- The menu shortcuts (Ctrl+O, Ctrl+S) work in `--script` runs but not yet on a display: use Alt+F",
    "  and the menu.",
    "",
    "`dicomdemo_desktop_test` runs it so under an Xvfb of its own (xdotool for the input, xwd for the",
    "screen): it opens every menu and submenu by a click after selecting the frames of a 10-frame file,",
    "walks the bar with the arrow keys, and scrolls a 1024 x 1024 frame.",
    "",
]
with open(docs + "/dicomdemo.md", "w") as f:
    f.write("\n".join(lines).rstrip("\n") + "\n")
