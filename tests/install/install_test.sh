#!/usr/bin/env bash
# Installs a build into a scratch prefix, checks the installed tree against
# the README's table of libraries, then builds the consumer programs against
# it (find_package and pkg-config) and runs each on a BMP made by netpbm:
# every PPM they write must hold the BMP's pixels exactly. It registers every
# COM server and control of the prefix and creates every class by ProgID.
# With --sanitize FLAGS (the sanitized build) the consumers are built with
# those flags, and every program runs with leak checks on (--lsan-supp).
set -euo pipefail
sanitize="" lsan_supp=""

while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2 ;;
    --source) source=$2 ;;
    --work) work=$2 ;;
    --libdir) libdir=$2 ;;
    --bindir) bindir=$2 ;;
    --version) version=$2 ;;
    --cmake) cmake=$2 ;;
    --generator) generator=$2 ;;
    --make-program) make_program=$2 ;;
    --cc) cc=$2 ;;
    --cxx) cxx=$2 ;;
    --readme) readme=$2 ;;
    --sanitize) sanitize=$2 ;;
    --lsan-supp) lsan_supp=$2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done

fail() { echo "FAIL: $*" >&2; exit 1; }
docs=$source/../../docs
for tool in ppmtobmp pnmfile pnmtoplainpnm pgmramp pnmdepth pgmtoppm pkg-config readelf; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs it)"
done

rm -rf "$work"
mkdir -p "$work"
if [ -n "$sanitize" ]; then
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$lsan_supp:use_tls=0:print_suppressions=0
  # the code blocks of docs/ compile with cc and load libraries into python3:
  # compilers that add the flags, and an interpreter that loads the runtime
  # first (python3 itself is not instrumented, its allocations not our leaks)
  mkdir -p "$work/sanbin"
  for c in cc gcc c++ g++; do
    real=$cc; case $c in c++ | g++) real=$cxx ;; esac
    printf '#!/bin/sh\nexec %s %s "$@"\n' "$real" "$sanitize" >"$work/sanbin/$c"
  done
  runtime="$("$cc" -print-file-name=libasan.so):$("$cc" -print-file-name=libubsan.so)"
  printf '#!/bin/sh\nLD_PRELOAD=%s ASAN_OPTIONS=detect_leaks=0 exec %s "$@"\n' "$runtime" "$(command -v python3)" \
    >"$work/sanbin/python3"
  chmod +x "$work/sanbin"/*
fi
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
lib=$prefix/$libdir
major=${version%%.*}

# ---- the installed tree ------------------------------------------------------
dynamic() { readelf -d "$1" | sed -n "s/.*($2).*\[\(.*\)\]/\1/p"; }
versioned=()

for so in "$lib"/lib*.so."$version"; do
  versioned+=("$(basename "$so" ".so.$version" | sed 's/^lib//')")
done
for want in yxplatform yxkernel yxfile; do
  case " ${versioned[*]} " in *" $want "*) ;; *) fail "lib$want.so.$version is not installed" ;; esac
done
for name in "${versioned[@]}"; do
  so=$lib/lib$name.so
  [ -f "$so.$version" ] && [ ! -L "$so.$version" ] || fail "lib$name.so.$version is not installed"
  [ "$(readlink "$so.$major")" = "lib$name.so.$version" ] || fail "lib$name.so.$major does not point at .so.$version"
  [ "$(readlink "$so")" = "lib$name.so.$major" ] || fail "lib$name.so does not point at .so.$major"
  [ "$(dynamic "$so.$version" SONAME)" = "lib$name.so.$major" ] || fail "soname of lib$name"
  [ "$(dynamic "$so.$version" RUNPATH)" = '$ORIGIN' ] || fail "RUNPATH of lib$name: $(dynamic "$so.$version" RUNPATH)"
  [ -f "$lib/pkgconfig/$name.pc" ] || fail "$name.pc is not installed"
  # the build tree's copy too: an empty entry would search the current directory
  [ "$(dynamic "$build/out/lib$name.so.$version" RUNPATH)" = '$ORIGIN' ] || fail "RUNPATH of lib$name in the build tree"
done
[ "$(dynamic "$lib/libyxfile.so.$version" NEEDED | grep -c '^libyx')" -ge 1 ] || fail "libyxfile needs no Yorvex library?"
if dynamic "$lib/libyxfile.so.$version" NEEDED | grep '^libyx' | grep -qv "\.so\.$major\$"; then
  fail "libyxfile needs an unversioned library"
fi

# Every plug-in of the build, beside the engine, finding the kernel there.
plugins=0
for built in "$build"/out/yxf*.so; do
  [ -e "$built" ] || continue
  module=$lib/$(basename "$built")
  [ -f "$module" ] || fail "plug-in $(basename "$built") is not installed beside libyxfile"
  [ "$(dynamic "$module" RUNPATH)" = '$ORIGIN' ] || fail "RUNPATH of $(basename "$built")"
  plugins=$((plugins + 1))
done
# and the signatures the plug-ins' builds put beside them
for built in "$build"/out/yxf*.sig; do
  [ -e "$built" ] || continue
  cmp -s "$built" "$lib/$(basename "$built")" || fail "signature $(basename "$built") is not installed beside its plug-in"
done
# The stand-ins the libraries load by name, from their own folder; the
# scanner managers stay in the build tree (the README says why).
for f in avifil32.so awview32.so awdenc32.so pcdlib32.so yxfpxlib.so yxgsdll.so yxgshelper libyxocrengine.so \
         libyxocrconv.so urlmon.dll yxbrowserplugin.so; do
  [ -f "$lib/$f" ] || fail "$f is not installed beside the libraries that load it"
done
for f in TWAIN_32.DLL PIXDFLTN.DLL; do
  [ ! -e "$lib/$f" ] || fail "$f is installed, but the README leaves it out of the installed tree"
done
[ -f "$lib/yxfbmp.so" ] || fail "the BMP plug-in is not installed"
[ -f "$lib/yxfpnm.so" ] || fail "the PNM plug-in is not installed"

# The public headers and nothing else: no test hooks, no internal headers.
# (the class library's folder also gets the cells header its build generates,
# and yx/vclpkg/ the unit headers of the VCL packages)
{ (cd "$source/../../include/yx" && find . -name '*.h'); echo ./classlib/cells_gen.h; echo ./classlib/companion_protos.h
  for h in "$source"/../../vcl/*/*.h; do
    case $h in *_loadenv.h) ;; *) echo "./vclpkg/$(basename "$h")" ;; esac
  done; } |
  sort >"$work/headers.expected"
(cd "$prefix/include/yx" && find . ! -type d | sort) >"$work/headers.installed"
diff -u "$work/headers.expected" "$work/headers.installed" || fail "installed headers differ from include/yx"
[ -z "$(find "$prefix" -name '*testing*' -o -name '*_internal.h')" ] || fail "test hooks or internal headers installed"

[ -x "$prefix/$bindir/yxconvert" ] || fail "yxconvert is not installed"
rel=$(realpath --relative-to="$prefix/$bindir" "$lib")
[ "$(dynamic "$prefix/$bindir/yxconvert" RUNPATH)" = "\$ORIGIN/$rel:\$ORIGIN" ] ||
  fail "RUNPATH of yxconvert: $(dynamic "$prefix/$bindir/yxconvert" RUNPATH)"
cmp -s "$source/../../LICENSE" "$prefix/share/doc/yorvex/LICENSE" || fail "the licence is not in share/doc/yorvex"
for f in YorvexConfig.cmake YorvexConfigVersion.cmake YorvexTargets.cmake; do
  [ -f "$lib/cmake/Yorvex/$f" ] || fail "$f is not installed"
done

# ---- every library of the README's table: installed, a .pc file, a CMake target -----
# Its first column names libyxNAME.so (versioned) and yxNAME.so (kept under
# the one name it is also loaded by: the DICOM engine, the stand-ins).
table=$(awk '/^## Libraries/ { on = 1; next } on && /^## / { exit } on && /^\| `/' "$readme" | cut -d'|' -f2 |
        grep -o '`\(lib\)\?yx[a-z0-9_]*\.so`' | tr -d '`' | sort -u)
[ "$(printf '%s\n' "$table" | wc -l)" -ge 40 ] || fail "the README's table of libraries was not found in $readme"
libraries=()
for file in $table; do
  case $file in
    lib*)
      name=${file#lib}; name=${name%.so}
      [ -f "$lib/$file.$version" ] || fail "$file of the README's table is not installed"
      ;;
    *)
      name=${file%.so}
      [ -f "$lib/$file" ] || fail "$file of the README's table is not installed"
      [ "$(dynamic "$lib/$file" SONAME)" = "$file" ] || fail "soname of $file: $(dynamic "$lib/$file" SONAME)"
      [ "$(dynamic "$lib/$file" RUNPATH)" = '$ORIGIN' ] || fail "RUNPATH of $file"
      ;;
  esac
  libraries+=("$name")
  [ -f "$lib/pkgconfig/$name.pc" ] || fail "$name has no $name.pc"
done
# and every versioned library is in the table, and nothing else has a .pc file
for name in "${versioned[@]}"; do
  case " ${libraries[*]} " in *" $name "*) ;; *) fail "lib$name.so is installed but not in the README's table" ;; esac
done
for pc in "$lib"/pkgconfig/*.pc; do
  case " ${libraries[*]} " in *" $(basename "$pc" .pc) "*) ;; *) fail "$(basename "$pc") names no library of the README's table" ;; esac
done

# ---- the public headers: quiet as C99 (but for the C++ ones) and as C++17 ---------
mkdir -p "$work/headers"
for h in "$prefix"/include/yx/*.h; do
  n=$(basename "$h" .h)
  printf '#include <yx/%s.h>\nint main(void) { return 0; }\n' "$n" >"$work/headers/$n.c"
  cp "$work/headers/$n.c" "$work/headers/$n.cpp"
  if ! grep -q '^#error ".* is a C++ header' "$h"; then
    "$cc" -std=c99 -Wall -Wextra -pedantic -Werror -I"$prefix/include" -c "$work/headers/$n.c" \
      -o "$work/headers/$n.o" 2>"$work/headers/$n.c.log" || { cat "$work/headers/$n.c.log"; fail "yx/$n.h as C99"; }
  fi
  "$cxx" -std=c++17 -Wall -Wextra -pedantic -Werror -I"$prefix/include" -c "$work/headers/$n.cpp" \
    -o "$work/headers/$n.o" 2>"$work/headers/$n.cpp.log" || { cat "$work/headers/$n.cpp.log"; fail "yx/$n.h as C++17"; }
done
# the VCL packages' unit headers, through the flags of their .pc files, with
# the build's own warnings (the component layer's headers name the parameters
# of their empty virtual handlers)
vclflags=$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --cflags yxvcladd_d5 yxvclannotate_d5 yxvcldicom_d5 yxvclscan_d5)
for h in "$prefix"/include/yx/vclpkg/*.h; do
  n=$(basename "$h" .h)
  printf '#include <%s.h>\nint main() { return 0; }\n' "$n" >"$work/headers/vcl_$n.cpp"
  # shellcheck disable=SC2086 # the flags are words
  "$cxx" -std=c++20 -Wall -Wextra -Wno-unused-parameter -Werror $vclflags -c "$work/headers/vcl_$n.cpp" -o "$work/headers/vcl_$n.o" \
    2>"$work/headers/vcl_$n.log" || { cat "$work/headers/vcl_$n.log"; fail "yx/vclpkg/$n.h as C++20"; }
done

# ---- a BMP with a palette, made by netpbm --------------------------------------
# 13 x 5 (rows padded) in 20 colours: ppmtobmp writes 8 bits with a palette.
{
  echo P3; echo 13 5; echo 255
  for y in 0 1 2 3 4; do
    for x in $(seq 0 12); do
      v=$(( (x * 7 + y * 3) % 20 ))
      echo "$(( v * 13 )) $(( 255 - v * 11 )) $(( (v * v) % 256 ))"
    done
  done
} >"$work/source.ppm"
ppmtobmp "$work/source.ppm" >"$work/source.bmp" 2>"$work/ppmtobmp.log"
grep -q "Writing 8 bits per pixel" "$work/ppmtobmp.log" || fail "ppmtobmp did not write 8 bits: $(cat "$work/ppmtobmp.log")"
pnmtoplainpnm "$work/source.ppm" >"$work/source.plain"

# OUT must be a PPM of the given kind with the source's pixels.
check_ppm() {
  local out=$1 kind=$2
  [ -s "$out" ] || fail "$out was not written"
  pnmfile "$out" | grep -q "PPM $kind, 13 by 5 *maxval 255" || fail "$out: $(pnmfile "$out")"
  pnmtoplainpnm "$out" | cmp -s - "$work/source.plain" || fail "$out: pixels differ from the source"
}

# The installed yxconvert finds the installed plug-ins.
"$prefix/$bindir/yxconvert" "$work/source.bmp" "$work/yxconvert.ppm" >/dev/null
check_ppm "$work/yxconvert.ppm" raw

# A 16-bit gray PGM whose samples are multiples of 257: gray, each sample's
# high byte, in every channel of the PPM (not 32 levels of 5-5-5 colour).
pgmramp -lr 40 3 | pnmdepth 65535 >"$work/gray16.pgm"
pgmramp -lr 40 3 | pgmtoppm white | pnmtoplainpnm >"$work/gray16.plain"
check_gray() {
  [ -s "$1" ] || fail "$1 was not written"
  pnmtoplainpnm "$1" | cmp -s - "$work/gray16.plain" || fail "$1: 16-bit gray did not stay gray"
}

# ---- consumer 1: CMake find_package ---------------------------------------------
sanitize_cmake=()
[ -z "$sanitize" ] || sanitize_cmake=(-DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize")
if ! "$cmake" -S "$source/consumer" -B "$work/consumer" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
     -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release "${sanitize_cmake[@]}" \
     -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/consumer-configure.log" 2>&1; then
  cat "$work/consumer-configure.log"; fail "configuring the find_package consumer"
fi
found=$(sed -n 's/^Yorvex_DIR:PATH=//p' "$work/consumer/CMakeCache.txt")
[ "$(realpath "$found")" = "$(realpath "$lib/cmake/Yorvex")" ] || fail "find_package found Yorvex in $found"
"$cmake" --build "$work/consumer" >"$work/consumer-build.log" 2>&1 || { cat "$work/consumer-build.log"; fail "building the find_package consumer"; }
"$work/consumer/example" "$work/source.bmp" "$work/cmake-example.ppm"
check_ppm "$work/cmake-example.ppm" raw
"$work/consumer/example" "$work/gray16.pgm" "$work/cmake-gray16.ppm"
check_gray "$work/cmake-gray16.ppm"
info=$("$work/consumer/consumer" "$work/source.bmp" "$work/cmake-consumer.ppm")
[ "$info" = "13 x 5, 8 bits per pixel" ] || fail "consumer printed '$info'"
check_ppm "$work/cmake-consumer.ppm" plain

# A version the package does not offer is refused.
mkdir -p "$work/newer"
echo 'cmake_minimum_required(VERSION 3.16)
project(Newer NONE)
find_package(Yorvex '"$((major + 1))"'.0 CONFIG REQUIRED)' >"$work/newer/CMakeLists.txt"
if "$cmake" -S "$work/newer" -B "$work/newer/build" -DCMAKE_PREFIX_PATH="$prefix" >"$work/newer.log" 2>&1; then
  fail "find_package accepted Yorvex $((major + 1)).0"
fi
grep -q "considered but not accepted" "$work/newer.log" || { cat "$work/newer.log"; fail "find_package of a newer version"; }

# ---- consumer 2: pkg-config and the compiler --------------------------------------
export PKG_CONFIG_PATH=$lib/pkgconfig
[ "$(pkg-config --modversion yxfile)" = "$version" ] || fail "pkg-config version of yxfile"
flags=$(pkg-config --cflags --libs yxfile)
for want in "-I$prefix/include" "-L$lib" -lyxfile -lyxkernel -lyxplatform; do
  case " $flags " in *" $want "*) ;; *) fail "pkg-config --cflags --libs yxfile lacks $want: $flags" ;; esac
done
# shellcheck disable=SC2086 # the flags are words
# as the README shows it, warnings of the public headers counting as errors
"$cc" -std=c11 -Wall -Wextra -Werror $sanitize "$source/example.c" $flags -Wl,-rpath,"$lib" -o "$work/pkgconfig-example"
"$work/pkgconfig-example" "$work/source.bmp" "$work/pkgconfig-example.ppm"
check_ppm "$work/pkgconfig-example.ppm" raw
"$work/pkgconfig-example" "$work/gray16.pgm" "$work/pkgconfig-gray16.ppm"
check_gray "$work/pkgconfig-gray16.ppm"

# ---- every library through both routes ---------------------------------------------
# A program linked against every library (none dropped as unneeded) loads
# them all from the prefix: once through pkg-config, once through
# find_package with every library a component.
echo 'int main(void) { return 0; }' >"$work/all.c"
all_pc=$(pkg-config --cflags --libs "${libraries[@]}") || fail "pkg-config does not find every library"
# shellcheck disable=SC2086 # the flags are words
"$cc" $sanitize "$work/all.c" -Wl,--no-as-needed $all_pc -Wl,-rpath,"$lib" -o "$work/all-pkgconfig" || fail "linking every library through pkg-config"
for name in "${libraries[@]}"; do
  dynamic "$work/all-pkgconfig" NEEDED | grep -qx "lib$name.so.$major\|$name.so" || fail "the pkg-config program does not need $name"
done
env -u LD_LIBRARY_PATH "$work/all-pkgconfig" || fail "the program of every library does not start"

components=()
for name in "${libraries[@]}"; do components+=("${name#yx}"); done
mkdir -p "$work/all"
cp "$work/all.c" "$work/all/every.c"
{
  echo 'cmake_minimum_required(VERSION 3.16)'
  echo 'project(AllYorvex C)'
  echo "find_package(Yorvex $version CONFIG REQUIRED COMPONENTS ${components[*]})"
  echo 'add_executable(every every.c)'
  echo 'target_link_options(every PRIVATE -Wl,--no-as-needed)'
  printf 'target_link_libraries(every PRIVATE'
  for c in "${components[@]}"; do printf ' Yorvex::%s' "$c"; done
  echo ')'
} >"$work/all/CMakeLists.txt"
if ! "$cmake" -S "$work/all" -B "$work/all/build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
     -DCMAKE_C_COMPILER="$cc" "${sanitize_cmake[@]}" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
     >"$work/all-configure.log" 2>&1; then
  cat "$work/all-configure.log"; fail "find_package with every component"
fi
"$cmake" --build "$work/all/build" >"$work/all-build.log" 2>&1 || { cat "$work/all-build.log"; fail "linking every Yorvex:: target"; }
env -u LD_LIBRARY_PATH "$work/all/build/every" || fail "the find_package program of every library does not start"
# a component that is not there is refused
sed -i 's/COMPONENTS /COMPONENTS nosuchlibrary /' "$work/all/CMakeLists.txt"
if "$cmake" -S "$work/all" -B "$work/all/build2" -DCMAKE_PREFIX_PATH="$prefix" >"$work/all-missing.log" 2>&1; then
  fail "find_package accepted the component nosuchlibrary"
fi

# ---- every installed tool answers --help from the prefix --------------------------
tools=0
for tool in "$prefix/$bindir"/*; do
  # the launcher's words are what it opens, so it has no options to ask
  [ "$(basename "$tool")" = yxlauncher ] && continue
  # asked for, the usage goes to standard output
  out=$(cd "$work" && env -u LD_LIBRARY_PATH "$tool" --help 2>"$work/help.err") || fail "$(basename "$tool") --help: $(cat "$work/help.err")"
  case $out in *usage*) ;; *) fail "$(basename "$tool") --help prints no usage on standard output: $out" ;; esac
  # its row in the tools table of docs/libraries.md names the pages that
  # describe it, and they name every long option its --help gives
  name=$(basename "$tool")
  row=$(awk -v t="| \`$name\` |" '/^## Tools/ { on = 1; next } on && index($0, t) == 1' "$docs/libraries.md")
  [ -n "$row" ] || fail "$name has no row in the tools table of docs/libraries.md"
  pages=$(printf '%s\n' "$row" | grep -o '([a-z-]*\.md' | tr -d '(' | sort -u)
  for opt in $(printf '%s\n' "$out" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    case $opt in --help | --version) continue ;; esac
    # shellcheck disable=SC2046 # one word a page
    grep -qw -- "$opt" $(for pg in $pages; do echo "$docs/$pg"; done) ||
      fail "$name --help names $opt, which its docs page ($pages) does not"
  done
  tools=$((tools + 1))
done
for want in yxconvert yxmpegenc yxcomsh yxregsvr yxnphost yxdicomscu yxdicomscp; do
  [ -x "$prefix/$bindir/$want" ] || fail "$want is not installed"
done

# ---- every server and control registered from the prefix, every class created -----
# A COM server exports DllRegisterServer; each one the README's table reaches
# "by ProgID" must be one, and each registers classes.
registry=$work/registry
rm -rf "$registry"
servers=()
for so in "$lib"/*.so; do
  # (grep reads all: -q would leave readelf a broken pipe, a failure under pipefail)
  readelf --dyn-syms -W "$so" | grep ' DllRegisterServer$' >/dev/null || continue
  before=$(grep -c '^\[HKEY_CLASSES_ROOT\\CLSID\\{[^\\]*}\]$' "$registry/registry.reg" 2>/dev/null || true)
  out=$(YX_REGISTRY_DIR=$registry "$prefix/$bindir/yxregsvr" "$so" 2>&1) || fail "yxregsvr $(basename "$so"): $out"
  after=$(grep -c '^\[HKEY_CLASSES_ROOT\\CLSID\\{[^\\]*}\]$' "$registry/registry.reg")
  [ "$after" -gt "${before:-0}" ] || fail "yxregsvr $(basename "$so") registered no class"
  servers+=("$(basename "$so")")
done
for file in $(awk '/^## Libraries/ { on = 1; next } on && /^## / { exit } on && /^\| `/ && / by ProgID /' "$readme" |
              cut -d'|' -f2 | grep -o '`[a-z0-9_]*\.so`' | tr -d '`'); do
  case " ${servers[*]} " in *" $file "*) ;; *) fail "$file is reached by ProgID but registers nothing" ;; esac
done
[ ${#servers[@]} -ge 25 ] || fail "only ${#servers[@]} COM servers registered: ${servers[*]}"
# every class the registry knows has a ProgID, and each is created through it
progids=$(sed -n 's/^\[HKEY_CLASSES_ROOT\\\([^\\]*\)\\CLSID\]$/\1/p' "$registry/registry.reg" | grep -vx CLSID)
classes=$(grep -c '^\[HKEY_CLASSES_ROOT\\CLSID\\{[^\\]*}\]$' "$registry/registry.reg")
named=$(for p in $progids; do
          awk -v key="[HKEY_CLASSES_ROOT\\$p\\CLSID]" '$0 == key { getline; print; exit }' "$registry/registry.reg"
        done | sort -u | wc -l)
[ "$named" = "$classes" ] || fail "$classes classes registered, $named of them with a ProgID"
# shellcheck disable=SC2086 # the flags are words
"$cc" -std=c11 -Wall -Wextra -Werror $sanitize "$source/create_all.c" $(pkg-config --cflags --libs yxplatform) \
  -Wl,-rpath,"$lib" -o "$work/create_all" || fail "building the ProgID client"
# shellcheck disable=SC2086 # one argument a ProgID
out=$(cd "$work" && YX_REGISTRY_DIR=$registry env -u LD_LIBRARY_PATH "$work/create_all" $progids 2>&1) ||
  fail "classes not created by ProgID: $out"

# The control through yxcomsh, its events printed on the way; gone after -u.
out=$(cd "$work" && YX_REGISTRY_DIR=$registry "$prefix/$bindir/yxcomsh" Yorl.YorlCtrl.121 'PaintEffect = 3' PaintEffect 2>&1) ||
  fail "yxcomsh over the registered control: $out"
[ "$(printf '%s\n' "$out" | grep -v '^event ')" = "PaintEffect = 3" ] || fail "yxcomsh printed '$out'"
if YX_REGISTRY_DIR=$registry "$prefix/$bindir/yxregsvr" "$work/all.c" >/dev/null 2>&1; then
  fail "yxregsvr took a file that is no library"
fi
out=$(YX_REGISTRY_DIR=$registry "$prefix/$bindir/yxregsvr" -u "$lib/libyxocx.so" 2>&1) || fail "yxregsvr -u: $out"
if (cd "$work" && YX_REGISTRY_DIR=$registry "$prefix/$bindir/yxcomsh" Yorl.YorlCtrl.121 PaintEffect >/dev/null 2>&1); then
  fail "yxcomsh still creates the control after yxregsvr -u"
fi
if env -u YX_REGISTRY_DIR "$prefix/$bindir/yxregsvr" "$lib/libyxocx.so" >/dev/null 2>&1; then
  fail "yxregsvr registered without YX_REGISTRY_DIR"
fi

# ---- the code blocks of the pages in docs/, run against the prefix -----------------
[ -z "$sanitize" ] || PATH=$work/sanbin:$PATH
bash "$source/docs_blocks.sh" "$prefix" "$work/docs" "$source"/../../docs/*.md || fail "a code block of docs/"

echo "installed tree, $plugins plug-in(s), ${#libraries[@]} libraries, ${#servers[@]} COM servers," \
  "$(printf '%s\n' $progids | wc -l) ProgIDs, $tools tools and both consumers: ok"
