import struct, sys
out = sys.argv[1]
U = lambda v: struct.pack("<I", v & 0xFFFFFFFF)
def mark(t, l, tp, r, b, hl=0):
    a = U(t) + U(l) + U(tp) + U(r) + U(b) + b"\x10\x20\x30\0" + b"\x40\x50\x60\0" + U(hl) + U(0) + U(2) + U(0) + U(0)
    font = U(12) + U(0)*3 + U(700) + b"\1\0\0\1" + b"\0"*4 + b"Arial".ljust(32, b"\0")
    a += font + U(0) + U(0) + U(1) + U(0x000FF83F) + b"\0"*40
    return U(5) + U(164) + a
def named(name, data, t=6):
    return U(t) + U(12) + name.ljust(8, b"\0") + U(len(data)) + data
def dib(w, h):
    stride = (w*3+3)//4*4
    d = U(40) + U(w) + U(h) + b"\1\0\x18\0" + U(0) + U(stride*h) + U(2835)*2 + U(0)*2
    return d + bytes((x*37) & 255 for x in range(stride*h))
seeds = {
 "three_marks": mark(3,10,10,60,40) + named(b"OiGroup", b"[Untitled]\0") + named(b"OiIndex", b"0".ljust(10,b"\0"))
   + named(b"OiAnoDat", U(2)+U(2)+U(0)+U(0)+U(50)+U(30)) + mark(6,100,10,150,40,1) + mark(7,10,100,200,140)
   + named(b"OiAnText", U(0)+U(1000)+U(1000)+U(6)+b"Hello\0") + named(b"Global", b"xyz", 2),
 "stamp_dib": mark(1,0,0,40,20) + named(b"OiAnoDat", U(6)+U(1000)+b"\0"*48) + named(b"OiDIB", dib(3,2)),
 "private": mark(5,0,0,300,200) + named(b"OiIndex", b"0".ljust(10,b"\0"))
   + named(b"YorlDat", b"BEGINOBJECT\r\n0\r\nFATHER\r\n0\r\nGROUPING\r\n1\r\nENDOBJECT\r\n")
   + mark(4,5,5,50,50) + named(b"OiIndex", b"1".ljust(10,b"\0")) + named(b"OiAnoDat", U(3)+U(3)+U(0)+U(0)+U(40)+U(5)+U(5)+U(40))
   + named(b"YorlDat", b"BEGINOBJECT\r\n10\r\nFATHER\r\n0\r\nTAG\r\n7\r\nENDOBJECT\r\n"),
 "filename": mark(9,0,0,30,20) + named(b"OiFilNam", b"/tmp/none.bmp\0"),
}
for k, v in seeds.items():
    open(f"{out}/{k}", "wb").write(v)
