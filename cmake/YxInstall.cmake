# Install rules shared by the helpers in YxHelpers.cmake.
#
# Installed tree: headers in include/yx/, every library versioned in lib/
# (libyxNAME.so -> .so.MAJOR -> .so.VERSION, RUNPATH $ORIGIN), the format
# plug-ins beside libyxfile in lib/ (the engine looks in its own folder, as in
# the build tree's out/), programs in bin/ finding lib/ through their RUNPATH,
# and for each library a pkg-config file and a Yorvex::NAME imported target.
include(GNUInstallDirs)

# Installed targets are linked with their final RUNPATH: an RPATH rewritten at
# install time would need a padded build RPATH, whose trailing empty entry
# makes the loader search the current directory.
#
# RUNPATH of installed programs: bin/ to lib/, relative so the tree can move.
file(RELATIVE_PATH YX_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set(YX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Yorvex)
set(YX_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# yx_install_library(NAME [UNVERSIONED] [LINKS public links...]
#                    [HEADERS_IN folders below include/...]): versioned,
# exported as Yorvex::<NAME without "yx">, with NAME.pc requiring the public
# yx links. UNVERSIONED is for a library that is also a module loaded by its
# file name (yxdic.so, the stand-ins the controls link): it keeps that one
# name and NAME.pc links it by it. HEADERS_IN: folders below include/ its
# headers need as well.
function(yx_install_library name)
  cmake_parse_arguments(A "UNVERSIONED" "" "LINKS;HEADERS_IN" ${ARGN})
  string(REGEX REPLACE "^yx" "" export_name ${name})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${export_name} BUILD_WITH_INSTALL_RPATH ON)
  # the source tree's folders are for the build; the installed target has include/
  get_target_property(includes ${name} INTERFACE_INCLUDE_DIRECTORIES)
  if(includes)
    set(wrapped "")
    foreach(i IN LISTS includes)
      if(i MATCHES "^\\$<")
        list(APPEND wrapped "${i}")
      else()
        list(APPEND wrapped "$<BUILD_INTERFACE:${i}>")
      endif()
    endforeach()
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${wrapped}")
  endif()
  target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  set(YX_PC_CFLAGS "-I\${includedir}")
  foreach(h IN LISTS A_HEADERS_IN)
    string(APPEND YX_PC_CFLAGS " -I\${includedir}/${h}")
    target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${h}>)
  endforeach()
  if(A_UNVERSIONED)
    set(YX_PC_LINK "-l:${name}.so")
    set(YX_PC_FILE "${name}.so")
  else()
    set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    set(YX_PC_LINK "-l${name}")
    set(YX_PC_FILE "lib${name}.so")
  endif()
  install(TARGETS ${name} EXPORT YorvexTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  set(requires "")
  foreach(l IN LISTS A_LINKS)
    if(TARGET ${l} AND l MATCHES "^yx")
      list(APPEND requires "${l} = ${PROJECT_VERSION}")
    endif()
  endforeach()
  list(JOIN requires ", " YX_PC_REQUIRES)
  set(YX_PC_NAME ${name})
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(YX_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
  else()
    set(YX_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  endif()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(YX_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
  else()
    set(YX_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  # The prefix is the one given to `cmake --install --prefix`, known only
  # when installing: the template keeps @CMAKE_INSTALL_PREFIX@ for that step.
  set(YX_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
  set(stage ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc.in)
  set(pc ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/yxlib.pc.in ${stage} @ONLY)
  install(CODE "configure_file(\"${stage}\" \"${pc}\" @ONLY)")
  install(FILES ${pc} DESTINATION ${YX_INSTALL_PKGCONFIGDIR})
endfunction()

# yx_install_plugin(TARGET [EXPORTED]): a format plug-in, into the engine's
# folder. EXPORTED: a library links it too (the DICOM engine the CMP codec),
# so the package knows it, as Yorvex::plugin_<TARGET>, without a .pc file.
function(yx_install_plugin target)
  cmake_parse_arguments(A "EXPORTED" "" "" ${ARGN})
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  if(A_EXPORTED)
    set_target_properties(${target} PROPERTIES EXPORT_NAME plugin_${target})
    install(TARGETS ${target} EXPORT YorvexTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  else()
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endfunction()

# yx_install_program(TARGET): a program in bin/ that finds lib/ by RUNPATH;
# the same RUNPATH serves the build tree, where $ORIGIN holds the libraries.
function(yx_install_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${YX_BIN_TO_LIB}:$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
