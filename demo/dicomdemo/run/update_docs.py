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
with open(docs + "/dicomdemo.md", "w") as f:
    f.write("\n".join(lines).rstrip("\n") + "\n")
