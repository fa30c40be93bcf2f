#!/usr/bin/env bash
# demo_run.sh DICOMDEMO OUT: makes the demo's DICOM files in OUT (pydicom,
# img2dcm, dcmcrle), runs the demo's script over them and leaves its shots
# (OUT/*.png) and the saved file (OUT/saved.dcm) there, with shots of the CT
# slice and the colour picture.
set -euo pipefail
demo=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
/usr/bin/python3 "$here/../tests/make_files.py" "$out"
rm -f "$out/many.dcm" "$out"/*.dump "$out"/*.ppm "$out"/*.bmp
dcmcrle "$out/frames10.dcm" "$out/frames10rle.dcm"
sed "s|@OUT@|$out|g" "$here/demo.steps" > "$out/demo.steps"
env -u DISPLAY "$demo" --script "$out/demo.steps" --shots "$out" "$out/frames10rle.dcm" > "$out/boxes.txt"
# the CT slice and img2dcm's colour picture, each fitted
for name in ct16 colour; do
  sed "s|@NAME@|$name|" "$here/frame.steps" > "$out/$name.steps"
  env -u DISPLAY "$demo" --script "$out/$name.steps" --shots "$out" "$out/$name.dcm" >> "$out/boxes.txt"
done
# the saved file is one dcmtk reads, with its ten frames
dcmftest "$out/saved.dcm" > "$out/dcmftest.txt" || { echo "dcmftest refuses the saved file:" >&2; cat "$out/dcmftest.txt" >&2; exit 1; }
# (the dump is kept whole first: grep -q stopping the pipe early would fail it under pipefail)
dcmdump "$out/saved.dcm" > "$out/saved.txt"
grep -q '(0028,0008) IS \[10\]' "$out/saved.txt" || { echo "the saved file does not hold ten frames" >&2; exit 1; }
