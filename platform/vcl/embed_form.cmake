# cmake -DIN=<file.form> -DOUT=<file.cpp> -P embed_form.cmake: the form text
# as bytes in a C++ file that registers it under its root class when loaded.
file(READ ${IN} hex HEX)
file(STRINGS ${IN} first LIMIT_COUNT 1)
if(NOT first MATCHES "^[ \t]*(object|inherited|inline)[ \t]+([A-Za-z_][A-Za-z0-9_]*[ \t]*:[ \t]*)?([A-Za-z_][A-Za-z0-9_]*)")
  message(FATAL_ERROR "${IN}: the first line is no object line")
endif()
set(cls ${CMAKE_MATCH_3})
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
get_filename_component(name ${IN} NAME)
string(MAKE_C_IDENTIFIER ${name} id)
file(WRITE ${OUT} "#include <yx/vcl/formfile.h>\nnamespace {\nconst char ${id}[] = {${bytes} 0};\n"
  "const vcl::TFormTextRegistration ${id}_reg(\"${cls}\", ${id}, ${size}, \"${name}\");\n}\n")
