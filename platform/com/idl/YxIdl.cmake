# yx_com_idl(VAR FILE.idl [IMPORTS OTHER.idl...]): runs the IDL compiler
# over FILE.idl into the current binary folder; VAR names the generated
# source, VAR_DIR the folder that holds the generated header. IMPORTS are
# the files FILE.idl imports from other folders (found there, and rebuilt
# after).
set(YX_IDL_TOOL ${CMAKE_CURRENT_LIST_DIR}/yxidl.py)
# the compiler's search options and the dependencies for imported files
function(yx_idl_imports search deps)
  set(s "")
  set(d "")
  foreach(i ${ARGN})
    get_filename_component(iabs ${i} ABSOLUTE)
    get_filename_component(idir ${iabs} DIRECTORY)
    list(APPEND s -I ${idir})
    list(APPEND d ${iabs})
  endforeach()
  set(${search} ${s} PARENT_SCOPE)
  set(${deps} ${d} PARENT_SCOPE)
endfunction()
function(yx_com_idl var idl)
  cmake_parse_arguments(A "" "" "IMPORTS" ${ARGN})
  get_filename_component(stem ${idl} NAME_WE)
  get_filename_component(abs ${idl} ABSOLUTE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/idl)
  yx_idl_imports(search deps ${A_IMPORTS})
  add_custom_command(OUTPUT ${dir}/${stem}.h ${dir}/${stem}_i.cpp
    COMMAND python3 ${YX_IDL_TOOL} ${abs} --out ${dir} ${search}
    DEPENDS ${abs} ${YX_IDL_TOOL} ${deps}
    COMMENT "IDL ${stem}" VERBATIM)
  set(${var} ${dir}/${stem}_i.cpp PARENT_SCOPE)
  set(${var}_DIR ${dir} PARENT_SCOPE)
endfunction()

# yx_com_unbuilt(VAR FILE.idl [IMPORTS OTHER.idl...]): a class per dispatch
# or dual interface of FILE.idl answering every member as not built yet
# (gen_unbuilt.py), for a server to derive from; VAR names the generated
# header (beside yx_com_idl's).
set(YX_UNBUILT_TOOL ${CMAKE_CURRENT_LIST_DIR}/gen_unbuilt.py)
function(yx_com_unbuilt var idl)
  cmake_parse_arguments(A "" "" "IMPORTS" ${ARGN})
  get_filename_component(stem ${idl} NAME_WE)
  get_filename_component(abs ${idl} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/idl/${stem}_unbuilt.h)
  yx_idl_imports(search deps ${A_IMPORTS})
  add_custom_command(OUTPUT ${out}
    COMMAND python3 ${YX_UNBUILT_TOOL} ${YX_IDL_TOOL} ${abs} ${out} ${search}
    DEPENDS ${abs} ${YX_UNBUILT_TOOL} ${YX_IDL_TOOL} ${deps}
    COMMENT "IDL ${stem} (members not built)" VERBATIM)
  set(${var} ${out} PARENT_SCOPE)
endfunction()
