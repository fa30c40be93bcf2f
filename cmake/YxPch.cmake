# Most of a library file's compile time is parsing the standard headers it
# shares with every other file of its target. Targets of several C++ files get
# one precompiled header of those each (made once a target, same flags, so it
# is always taken); test programs already share googletest's.
# Making one costs about as much as parsing the headers seven or eight times.
set(YX_PCH_MIN_SOURCES 8 CACHE STRING "Compiler runs (files or unity units) a target needs before it gets a precompiled header")

set(YX_STD_PCH_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <map> <memory> <mutex> <set> <sstream> <string> <unordered_map> <utility> <vector>)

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
    get_target_property(unity ${t} UNITY_BUILD)
    get_target_property(batch ${t} UNITY_BUILD_BATCH_SIZE)
    get_target_property(srcdir ${t} SOURCE_DIR)
    # what counts is the compiler runs: under a unity build a unit of files
    # loads the header once, files kept out of the units once each
    set(n 0)
    set(pooled 0)
    foreach(s ${sources})
      if(s MATCHES "\\.(cpp|cc|cxx)$")
        set(alone OFF)
        if(unity AND NOT s MATCHES "^\\$<")
          get_source_file_property(alone ${s} TARGET_DIRECTORY ${t} SKIP_UNITY_BUILD_INCLUSION)
        endif()
        if(unity AND NOT alone AND NOT s MATCHES "^\\$<")
          math(EXPR pooled "${pooled} + 1")
        else()
          math(EXPR n "${n} + 1")
        endif()
      endif()
    endforeach()
    if(pooled GREATER 0)
      if(NOT batch OR batch LESS 1)
        set(batch ${pooled})
      endif()
      math(EXPR n "${n} + (${pooled} + ${batch} - 1) / ${batch}")
    endif()
    if(n GREATER_EQUAL YX_PCH_MIN_SOURCES)
      foreach(h ${YX_STD_PCH_HEADERS})
        target_precompile_headers(${t} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
      endforeach()
      # a file with an optimisation level of its own parses the headers itself:
      # GCC 12 crashes loading a header made at -O1 into a file built at -O3
      foreach(s ${sources})
        if(s MATCHES "\\.(cpp|cc|cxx)$" AND NOT s MATCHES "^\\$<")
          get_source_file_property(own_opts ${s} TARGET_DIRECTORY ${t} COMPILE_OPTIONS)
          if(own_opts MATCHES "-O[0-3s]")
            set_source_files_properties(${s} TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
          endif()
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
