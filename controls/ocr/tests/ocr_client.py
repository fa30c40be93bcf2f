#!/usr/bin/env python3
"""OCR from a ctypes client, as a script author uses it, beside what the
tesseract command reads of the same page rendered here by ImageMagick.

The C interface: a document opened, a page recognized, the standard text
equal to tesseract's words, the saved markup read by a reader of its records
(words and word boxes against tesseract's tsv), a questioning recognition
answered by a Python callback, the refused format and option.

The control: registered in a temporary registry, given the page by the main
control's Bitmap, RecognizeOCR with RecognizeEvent answered by a Python
sink that corrects the first word, the result saved, and the raised errors
with their texts.

  ocr_client.py LIBYXPLATFORM LIBYXOCR LIBYXOCX
"""
import ctypes as C
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    'comclient', os.path.join(HERE, '..', '..', '..', 'platform', 'tests', 'com', 'comclient.py'))
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)

OCROPT_VERIFIER_MODE, OCROPT_VERIFIER_THRESHOLD = 5, 6
FILE_AMI_PRO_20, FILE_ASCII_STANDARD, FILE_XDOC = 200, 203, 240
OCRSTATUS_QUESTION, OCRSTATUS_POSTPROCESS = 2, 4
OCRCMD_ACCEPT_WORD = 1
DIID_Events = cc.GUID.parse('497FFCDA-A662-48BA-84BE-BF04DDC12B2A')
TEXT = 'Bright morning over water\nCalm evening under stars'


class RECOGNIZEDATA(C.Structure):
    _fields_ = [(n, C.c_int32) for n in ('nStatus', 'nPercent', 'nWordLeft', 'nWordTop', 'nWordWidth', 'nWordHeight',
                                         'nGroupLeft', 'nGroupTop', 'nGroupWidth', 'nGroupHeight', 'nVerifierFlags')]


CALLBACK = C.CFUNCTYPE(C.c_int, C.POINTER(RECOGNIZEDATA), C.c_void_p, C.c_void_p, C.c_void_p, C.c_void_p)


def tool(cmd, tmp):
    env = dict(os.environ, HOME=tmp, TMPDIR=tmp, OMP_THREAD_LIMIT='1')
    res = subprocess.run(cmd, shell=True, env=env, capture_output=True)
    if res.returncode != 0:
        raise RuntimeError(f'{cmd}: {res.stderr.decode(errors="replace")}')
    return res.stdout.decode('utf-8')


def tesseract_words(png, tmp):
    """tesseract's words of the page, and its word boxes (left, top, right, bottom)."""
    words = tool(f'tesseract {png} - -l eng 2>/dev/null', tmp).split()
    boxes = []
    for line in tool(f'tesseract {png} - -l eng tsv 2>/dev/null', tmp).splitlines()[1:]:
        f = line.split('\t')
        if len(f) >= 12 and f[0] == '5' and f[11].strip():
            left, top, w, h = map(int, f[6:10])
            boxes.append((f[11], (left, top, left + w - 1, top + h - 1)))
    return words, boxes


def markup_words(text):
    """The words of saved markup with their boxes in pixels: a [b;...] record
    gives the box of the text run that follows it, in 1/254 inch of the
    resolution the [p;...] record names."""
    out, box, dpi = [], None, 0
    for rec, run in re.findall(r'\[([^\]]*)\]([^\[]*)', text.replace('[[', '\x01')):
        fields = rec.split(';')
        if fields[0] == 'p' and len(fields) >= 6:
            dpi = int(fields[4])
        if fields[0] == 'b' and len(fields) >= 5:
            box = tuple(int(v) * dpi // 254 for v in fields[1:5])
        run = run.replace('\x01', '[').strip()
        if run and box:
            out.append((run, box))
            box = None
    return out


class Ocr:
    """The C interface of libyxocr.so with the kernel and file engine beside it."""

    def __init__(self, path):
        out = os.path.dirname(path)
        self.f = C.CDLL(os.path.join(out, 'libyxfile.so'))
        self.k = C.CDLL(os.path.join(out, 'libyxkernel.so'))
        self.o = C.CDLL(path)
        self.o.Y_InitDoc.argtypes = self.o.Y_FreeDoc.argtypes = [C.POINTER(C.c_void_p)]
        self.o.Y_SetOptionOCR.argtypes = [C.POINTER(C.c_void_p), C.c_int, C.c_int, C.c_char_p]
        self.o.Y_RecognizeOCR.argtypes = [C.c_void_p, C.POINTER(C.c_void_p), C.c_int, CALLBACK, C.c_void_p]
        self.o.Y_SaveDoc.argtypes = [C.c_char_p, C.POINTER(C.c_void_p), C.c_int]

    def page(self, pbm):
        rec = C.create_string_buffer(512)
        cc.check(self.f.Y_LoadBitmap(pbm.encode(), rec, 0, 0, None, None) == 1, f'load {pbm}')
        return rec

    def free(self, rec):
        self.k.Y_FreeBitmap(rec)


def c_interface(ocr, png, pbm, tmp, words, boxes):
    doc = C.c_void_p()
    ocr.o.Y_InitDoc(C.byref(doc))
    cc.check(bool(doc.value), 'Y_InitDoc')
    bmp = ocr.page(pbm)
    cc.check(ocr.o.Y_RecognizeOCR(bmp, C.byref(doc), 0, CALLBACK(), None) == 1, 'Y_RecognizeOCR')
    ocr.free(bmp)
    out = os.path.join(tmp, 'page.txt')
    cc.check(ocr.o.Y_SaveDoc(out.encode(), C.byref(doc), FILE_ASCII_STANDARD) == 1, 'standard text saved')
    got = open(out, encoding='utf-8').read().split()
    cc.check(got == words, f'the words tesseract reads: {got} against {words}')
    xdoc = os.path.join(tmp, 'page.xdc')
    cc.check(ocr.o.Y_SaveDoc(xdoc.encode(), C.byref(doc), FILE_XDOC) == 1, 'markup saved')
    marked = markup_words(open(xdoc, encoding='latin-1').read())
    cc.check([w for w, _ in marked] == [w for w, _ in boxes], f'the markup\'s words: {marked}')
    for (w, ours), (_, theirs) in zip(marked, boxes):
        cc.check(max(abs(a - b) for a, b in zip(ours, theirs)) <= 2, f'box of {w}: {ours} against {theirs}')
    # a format the converter does not write, and an option that does not exist
    none = os.path.join(tmp, 'none.out')
    cc.check(ocr.o.Y_SaveDoc(none.encode(), C.byref(doc), FILE_AMI_PRO_20) == -5 and not os.path.exists(none),
             'FILE_AMI_PRO_20 answers -5 and writes nothing')
    cc.check(ocr.o.Y_SetOptionOCR(C.byref(doc), 99, 0, None) == -194, 'option 99 answers -194')

    # questions for every word, the first answered with a correction
    cc.check(ocr.o.Y_SetOptionOCR(C.byref(doc), OCROPT_VERIFIER_MODE, 2, None) == 1, 'verify by word')
    cc.check(ocr.o.Y_SetOptionOCR(C.byref(doc), OCROPT_VERIFIER_THRESHOLD, 101, None) == 1, 'threshold 101')
    asked = []

    def answer(data, bitmap, text, mask, user):
        if data[0].nStatus == OCRSTATUS_QUESTION:
            asked.append(C.string_at(text).decode('latin-1'))
            if len(asked) == 1:
                C.memmove(text, b'Zebra\0', 6)
        return OCRCMD_ACCEPT_WORD

    keep = CALLBACK(answer)
    bmp = ocr.page(pbm)
    cc.check(ocr.o.Y_RecognizeOCR(bmp, C.byref(doc), 0, keep, None) == 1, 'a questioning recognition')
    ocr.free(bmp)
    cc.check(asked == words, f'every word asked: {asked}')
    cc.check(ocr.o.Y_SaveDoc(out.encode(), C.byref(doc), FILE_ASCII_STANDARD) == 1, 'both pages saved')
    got = open(out, encoding='utf-8').read().split()
    cc.check(got == words + ['Zebra'] + words[1:], f'the correction in the second page: {got}')
    ocr.o.Y_FreeDoc(C.byref(doc))
    cc.check(not os.listdir(tmp + '/private'), 'nothing left in the temporary folder')


class Answering(cc.Sink):
    """RecognizeEvent as a script's handler answers it: the first question
    gets a corrected word, the others and every post-processing run keep
    their text."""

    def __init__(self, client, control):
        super().__init__(client, DIID_Events)
        self.control = control
        self.questions = 0

    def invoke(self, this, dispid, riid, lcid, flags, dp, res, ei, argerr):
        super().invoke(this, dispid, riid, lcid, flags, dp, res, ei, argerr)
        args = self.log[-1][1]
        status, text = args[3], args[1]
        if status == OCRSTATUS_QUESTION:
            self.questions += 1
            if self.questions == 1:
                text = 'Zebra'
        self.control.put('TextRecognizeEvent', text)
        self.control.put('StatusRecognizeEvent', C.c_int16(OCRCMD_ACCEPT_WORD).value)
        return cc.S_OK


def control(c, ocr_so, ocx_so, pbm, tmp, words):
    for server in (ocr_so, ocx_so):
        cc.check(c.register(server)[1] == cc.S_OK, f'DllRegisterServer of {os.path.basename(server)}')
    hr, main = c.create('Yorl.YorlCtrl.121')
    cc.check(hr == cc.S_OK, 'the main control')
    hr, d = c.create('YorlOcr.YorlOcrCtrl.121')
    cc.check(hr == cc.S_OK, 'the OCR control by ProgID')
    if not main or not d:
        return
    cc.check(d.call('EnableMethodErrors')[:2] == (cc.S_OK, 0), 'errors off at first')
    cc.check(d.call('RecognizeOCR', 0)[:2] == (cc.S_OK, 20002), 'no image: 20002')
    cc.check(main.call('Load', pbm, 0, 1, 1)[:2] == (cc.S_OK, 0), 'the main control loads the page')
    handle = main.call('Bitmap')[1]
    cc.check(d.put('Bitmap', handle) == cc.S_OK, 'the page handed over')
    main.release()
    for name, value in (('EnableRecognizeEvent', True), ('VerifierMode', 2), ('VerifierThreshold', 101)):
        cc.check(d.put(name, value) == cc.S_OK, f'{name} put')
    sink = Answering(c, d)
    cc.check(sink.connect(d.obj) == cc.S_OK, 'the event sink connected')
    cc.check(d.call('RecognizeOCR', 0)[:2] == (cc.S_OK, 0), 'RecognizeOCR')
    sink.disconnect()
    statuses = {args[3] for _, args in sink.log}
    cc.check(sink.questions == len(words) and OCRSTATUS_POSTPROCESS in statuses,
             f'{sink.questions} questions and post-processing')
    cc.check(all(dispid == 1 and len(args) == 13 for dispid, args in sink.log), 'RecognizeEvent with 13 arguments')
    out = os.path.join(tmp, 'control.txt')
    cc.check(d.call('SaveDoc', out, FILE_ASCII_STANDARD)[:2] == (cc.S_OK, 0), 'SaveDoc')
    got = open(out, encoding='utf-8').read().split()
    cc.check(got == ['Zebra'] + words[1:], f'the handler\'s correction saved: {got}')

    # raised errors carry the number and the text
    cc.check(d.put('EnableMethodErrors', True) == cc.S_OK, 'errors on')
    hr, _, text = d.call('SaveDoc', os.path.join(tmp, 'x.doc'), FILE_AMI_PRO_20)
    cc.check(hr == cc.DISP_E_EXCEPTION and text == 'Yorl Error: FILE_AMI_PRO_20 (Ami Pro 2.0) files cannot be written',
             f'raised: {text}')
    zones = C.c_int16(0)
    out_arg = cc.VARIANT()
    out_arg.vt, out_arg.u.p = cc.VT_I2 | cc.VT_BYREF, C.addressof(zones)
    hr, _, text = d.call('InfoPage', 5, out_arg)
    cc.check(hr == cc.DISP_E_EXCEPTION and text == 'Yorl Error: Invalid page', f'raised: {text}')
    cc.check(d.put('PolygonSize', -1) == cc.DISP_E_EXCEPTION, 'PolygonSize -1 raises')
    cc.check(d.release() == 0, 'last release')
    c.lib.CoFreeUnusedLibraries()
    cc.check(c.lib.YxComLiveObjects() == 0, 'live objects back to 0')
    cc.check(c.register(ocr_so, unregister=True)[1] == cc.S_OK, 'DllUnregisterServer')


def main():
    platform, ocr_so, ocx_so = sys.argv[1:4]
    tmp = tempfile.mkdtemp(prefix='yxocrclient')
    try:
        os.mkdir(tmp + '/private')
        os.environ['TMPDIR'] = tmp + '/private'
        os.environ['OMP_THREAD_LIMIT'] = '1'
        png, pbm = os.path.join(tmp, 'page.png'), os.path.join(tmp, 'page.pbm')
        tool('convert -density 300 -units PixelsPerInch -font Liberation-Serif -fill black -size 1300x300 xc:white '
             f'-pointsize 12 -interline-spacing 45 -annotate +60+100 "{TEXT}" -threshold 50% -type Bilevel {png} '
             f'&& convert {png} {pbm}', tmp)
        words, boxes = tesseract_words(png, tmp)
        cc.check(words == TEXT.split(), f'tesseract reads the page: {words}')
        c = cc.Client(platform)
        c_interface(Ocr(ocr_so), png, pbm, tmp, words, boxes)
        with cc.TempRegistry('yxocrclientreg'):
            cc.check(c.lib.CoInitializeEx(None, 2) == cc.S_OK, 'CoInitializeEx')
            control(c, ocr_so, ocx_so, pbm, tmp, words)
            c.lib.CoUninitialize()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f'{cc.passed} passed, {len(cc.failures)} failed')
    return 1 if cc.failures else 0


if __name__ == '__main__':
    sys.exit(main())
