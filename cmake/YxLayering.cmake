# Every arrow between libraries points down: nothing under platform/ links,
# compiles or includes code of the libraries above it (stand-ins, kernel,
# file engine, filters and the rest). yx_check_platform_layer(), called once
# every target exists, writes what the platform's targets link, compile and
# search for headers into the build tree; the test platform_layering reads
# that, scans the platform's files and checks that its headers declare only
# what it defines (cmake/check_platform_layer.cmake).

function(_yx_layer_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s IN LISTS subdirs)
    _yx_layer_targets(${s} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# A path as the check reads it: relative to the source tree when inside it;
# what the build generates (a build folder may lie inside the tree) stays
# absolute, as generated.
function(_yx_layer_path path out)
  cmake_path(ABSOLUTE_PATH path NORMALIZE)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inside)
  cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE generated)
  if(inside AND NOT generated)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The plain items of a property value: generator expressions that only wrap
# an item give it up; install-time entries are dropped.
function(_yx_layer_items value out)
  set(items)
  foreach(v IN LISTS value)
    if(v MATCHES "^\\$<INSTALL_INTERFACE:")
      continue()
    endif()
    string(REGEX REPLACE "^\\$<(BUILD_INTERFACE|LINK_ONLY|TARGET_OBJECTS|TARGET_NAME):(.*)>$" "\\2" v "${v}")
    if(NOT v STREQUAL "")
      list(APPEND items "${v}")
    endif()
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# The plain items of some properties of a target, together.
function(_yx_layer_props target props out)
  set(values)
  foreach(p IN LISTS props)
    get_target_property(v ${target} ${p})
    if(v)
      list(APPEND values ${v})
    endif()
  endforeach()
  _yx_layer_items("${values}" values)
  set(${out} ${values} PARENT_SCOPE)
endfunction()

function(yx_check_platform_layer)
  _yx_layer_targets(${PROJECT_SOURCE_DIR}/platform targets)
  set(lines)
  foreach(t IN LISTS targets)
    get_target_property(tdir ${t} SOURCE_DIR)
    # link items: where the linked target is defined, or the item itself
    _yx_layer_props(${t} "LINK_LIBRARIES;INTERFACE_LINK_LIBRARIES" links)
    foreach(l IN LISTS links)
      if(TARGET ${l})
        get_target_property(alias ${l} ALIASED_TARGET)
        if(alias)
          set(l ${alias})
        endif()
        get_target_property(imported ${l} IMPORTED)
        if(imported)
          set(where IMPORTED)
        else()
          get_target_property(where ${l} SOURCE_DIR)
          _yx_layer_path(${where} where)
        endif()
      elseif(IS_ABSOLUTE "${l}")
        _yx_layer_path(${l} where)
      else()
        set(where NAME)
      endif()
      list(APPEND lines "LINK|${t}|${l}|${where}")
    endforeach()
    # sources, including those of object libraries built in
    _yx_layer_props(${t} SOURCES srcs)
    foreach(s IN LISTS srcs)
      if(TARGET ${s})
        get_target_property(odir ${s} SOURCE_DIR)
        get_target_property(osrcs ${s} SOURCES)
        foreach(o IN LISTS osrcs)
          cmake_path(ABSOLUTE_PATH o BASE_DIRECTORY ${odir})
          _yx_layer_path(${o} o)
          list(APPEND lines "SOURCE|${t}|${o}")
        endforeach()
      else()
        cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${tdir})
        _yx_layer_path(${s} s)
        list(APPEND lines "SOURCE|${t}|${s}")
      endif()
    endforeach()
    # header search folders
    _yx_layer_props(${t} "INCLUDE_DIRECTORIES;INTERFACE_INCLUDE_DIRECTORIES" dirs)
    foreach(d IN LISTS dirs)
      _yx_layer_path(${d} d)
      list(APPEND lines "INCLUDE_DIR|${t}|${d}")
    endforeach()
  endforeach()
  list(JOIN lines "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/platform-layer.txt "${text}\n")

  add_test(NAME platform_layering
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DRECORD=${PROJECT_BINARY_DIR}/platform-layer.txt
            "-DHEADERS=${YX_PLATFORM_HEADERS}" -DLIBRARY=$<TARGET_FILE:yxplatform> -DNM=${CMAKE_NM}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_platform_layer.cmake)
  # The check itself: a made-up platform folder with an arrow of each kind
  # upward must be refused, every arrow named.
  set(bad ${PROJECT_SOURCE_DIR}/tests/layering/upward)
  add_test(NAME platform_layering_refuses
    COMMAND ${CMAKE_COMMAND} -DROOT=${bad} -DRECORD=${bad}/record.txt
            -DHEADERS=yxplatform.h -DLIBRARY=$<TARGET_FILE:yxplatform> -DNM=${CMAKE_NM}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_platform_layer.cmake)
  set_tests_properties(platform_layering_refuses PROPERTIES PASS_REGULAR_EXPRESSION
    "yxplatform links yxkernel \\(kernel\\).*yxplatform links -lyxfile.*yxplatform compiles filters/tiff/fax/fax_decode.cpp.*yxplatform searches standins/faxdoc.*platform/gdi/upward.cpp includes yx/yxkernel.h.*platform/gdi/upward.cpp includes ../../kernel/src/k.h.*include/yx/yxplatform.h declares AVIStreamStart.*7 arrows out of platform/")
endfunction()
