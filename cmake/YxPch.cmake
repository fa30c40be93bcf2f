# Most of a library file's compile time is parsing the standard headers it
# shares with every other file of its target. Targets of several C++ files get
# one precompiled header of those each (made once a target, same flags, so it
# is always taken); test programs already share googletest's.
set(YX_PCH_MIN_SOURCES 4 CACHE STRING "C++ files a target needs before it gets a precompiled header")

set(YX_STD_PCH_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <map> <memory> <mutex> <set> <sstream> <string> <unordered_map> <utility> <vector>)

function(yx_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    yx_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(yx_precompile_std_headers)
  yx_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reused)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    set(n 0)
    foreach(s ${sources})
      if(s MATCHES "\\.(cpp|cc|cxx)$")
        math(EXPR n "${n} + 1")
      endif()
    endforeach()
    if(n GREATER_EQUAL YX_PCH_MIN_SOURCES)
      foreach(h ${YX_STD_PCH_HEADERS})
        target_precompile_headers(${t} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
      endforeach()
    endif()
  endforeach()
endfunction()
