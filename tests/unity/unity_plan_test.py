#!/usr/bin/env python3
"""The unity planner keeps apart files whose file-scope names would meet in one unit."""
import os
import subprocess
import sys
import tempfile

PLANNER = sys.argv[1]

CASES = [
    # (files, names of the files the plan must take out: one of each set)
    ({'a.cpp': 'namespace {\nint Clamp(int v) { return v; }\n}\n',
      'b.cpp': 'namespace {\ndouble Clamp(double v) { return v; }\n}\n',
      'c.cpp': 'int Other() { return 1; }\n'}, [{'a.cpp', 'b.cpp'}]),
    ({'a.cpp': 'constexpr int kOne = 1, kField = 2;\n',
      'b.cpp': 'static const int kField = 3;\n'}, [{'a.cpp', 'b.cpp'}]),
    ({'a.cpp': 'struct Span {\n    int x;\n};\n',
      'b.cpp': 'using Span = int;\n'}, [{'a.cpp', 'b.cpp'}]),
    ({'a.cpp': '#define ROW 4\nint F() { return ROW; }\n',
      'b.cpp': 'int G(int ROW) { return ROW; }\n'}, [{'a.cpp', 'b.cpp'}]),
    # an undefined macro, members, exports and comments are no clash
    ({'a.cpp': '#define ROW 4\nint F() { return ROW; }\n#undef ROW\nint Cls::Run() { return 0; }\n'
               'YX_API int Y_Run(void) { return 1; }\n// int Shared(int);\n',
      'b.cpp': 'int G(int ROW) { return ROW; }\nint Cls2::Run() { return 0; }\n/* int Shared(int) {} */\n'}, []),
]


def main():
    bad = 0
    for i, (files, sets) in enumerate(CASES):
        with tempfile.TemporaryDirectory() as d:
            paths = []
            for name, text in files.items():
                p = os.path.join(d, name)
                with open(p, 'w') as f:
                    f.write(text)
                paths.append(p)
            plan = os.path.join(d, 'plan.txt')
            out = os.path.join(d, 'out.cmake')
            with open(plan, 'w') as f:
                f.write('t\t' + d + '\t' + '\t'.join(paths) + '\n')
            subprocess.run([sys.executable, PLANNER, plan, out], check=True)
            with open(out) as f:
                taken = {os.path.basename(l.split('"')[1]) for l in f if l.startswith('set_source_files_properties')}
            want = len(sets)
            ok = len(taken) == want and all(taken & s for s in sets)
            if not ok:
                print(f'case {i}: took out {sorted(taken)}, expected one of each of {sets}')
                bad += 1
    print(f'{len(CASES) - bad} passed, {bad} failed')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
