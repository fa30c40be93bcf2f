include(YxInstall)

# Test programs that draw through Mesa or reach fontconfig give those
# libraries' process-wide allocations to the leak checker's suppressions:
# yx_wgl_lsan(test...)
set(YX_WGL_LSAN_SUPP ${CMAKE_SOURCE_DIR}/scripts/lsan.supp CACHE INTERNAL "")
function(yx_wgl_lsan)
  foreach(t ${ARGN})
    if(TEST ${t})
      set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT LSAN_OPTIONS=suppressions=${YX_WGL_LSAN_SUPP}:use_tls=0:print_suppressions=0)
    endif()
  endforeach()
endfunction()

# yx_python_client(TEST...): tests that run python3 over the toolkit's
# libraries. In the sanitizer build the runtimes load first: the interpreter
# itself is not instrumented, and its own allocations are not our leaks.
function(yx_python_client)
  if(NOT YX_SANITIZE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE asan
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so OUTPUT_VARIABLE ubsan
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT "LD_PRELOAD=${asan}:${ubsan};ASAN_OPTIONS=detect_leaks=0")
endfunction()

# yx_add_library(NAME SOURCES... [LINKS libs...] [HEADERS_IN folders...]): a
# shared C library libNAME.so exporting only what YX_API marks; installed
# versioned (cmake/YxInstall.cmake).
function(yx_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS;HEADERS_IN" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:include>)
  target_compile_definitions(${name} PRIVATE YX_BUILDING_LIBRARY)
  if(A_LINKS)
    target_link_libraries(${name} PUBLIC ${A_LINKS})
  endif()
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  yx_install_library(${name} LINKS ${A_LINKS} HEADERS_IN ${A_HEADERS_IN})
endfunction()

# yx_test_program(TARGET TEST...): TARGET is a test program and TEST runs it.
# Without YX_TEST_PROGRAMS the program is not built and its tests are only
# labelled, so that `ctest -LE program` runs the rest.
function(yx_test_program target)
  if(NOT YX_TEST_PROGRAMS)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  if(ARGN)
    set_property(TEST ${ARGN} APPEND PROPERTY LABELS program)
  endif()
endfunction()

# yx_clang_test_code(TARGET): with YX_CLANG_TESTS, the sanitizer build compiles
# the target through clang (cmake/clang_cxx), which compiles test code in about
# half g++'s time; g++ still links it, with its own sanitizer runtime.
function(yx_clang_test_code target)
  if(NOT YX_CLANG_TESTS)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
    ${PROJECT_SOURCE_DIR}/cmake/clang_cxx ${YX_CLANG_CXX} ${CMAKE_CXX_COMPILER_LAUNCHER} --)
endfunction()

# yx_add_gtest(NAME [OPTIMISED|UNSANITIZED] SOURCES... [LINKS libs...]): one test
# program run by ctest. OPTIMISED: what it checks shows only in the optimised
# build (time and memory budgets), so it is built and run with YX_TEST_PROGRAMS
# off too. UNSANITIZED: as OPTIMISED, and left out of the sanitizer build: a
# long computation whose result does not depend on the build (an encoder's rate
# over a long sequence), whose code other programs check under the sanitizers.
# Every program reuses one precompiled googletest header: parsing it is about a
# third of a test file's compile time, the largest share of a fresh build.
function(yx_add_gtest name)
  cmake_parse_arguments(A "OPTIMISED;UNSANITIZED" "" "SOURCES;LINKS" ${ARGN})
  if(A_UNSANITIZED)
    if(YX_SANITIZE)
      return()
    endif()
    set(A_OPTIMISED ON)
  endif()
  # Test code is most of the compile time of a build. It is compiled without
  # optimisation and with line tables only (the code under test keeps its
  # flags), and in the sanitizer build with the address sanitizer alone: the
  # undefined-behaviour checks are for the toolkit's code, and at -O0 they
  # make a test file half as dear again. The precompiled header is made with
  # the same options.
  set(opts -Wno-dangling-else -O0 -g1)
  # a lean CI run reads no debugger session: a report still names the test's
  # functions, and the code under test keeps its line tables (a tenth cheaper)
  if(NOT YX_TEST_LINE_TABLES)
    set(opts -Wno-dangling-else -O0 -g0)
  endif()
  if(YX_SANITIZE)
    # the checks of a test's own code made calls rather than inline code: the
    # same checks, a seventh cheaper to compile (a test body is one long
    # function of assertions); and its locals' scope ends not poisoned (their
    # bounds still are, and the toolkit's own code keeps every check): a tenth
    # cheaper again
    list(APPEND opts -fno-sanitize=undefined --param=asan-instrumentation-with-call-threshold=0
                     -fno-sanitize-address-use-after-scope)
  endif()
  if(NOT TARGET yx_gtest_pch)
    add_executable(yx_gtest_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/gtest_pch.cpp)
    target_link_libraries(yx_gtest_pch PRIVATE GTest::gtest)
    target_precompile_headers(yx_gtest_pch PRIVATE <gtest/gtest.h>)
    target_compile_options(yx_gtest_pch PRIVATE ${opts})
    yx_clang_test_code(yx_gtest_pch)
  endif()
  # every test program runs in a scratch home of its own (cmake/test_home.cpp)
  if(NOT TARGET yx_test_home)
    add_library(yx_test_home OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_home.cpp)
  endif()
  add_executable(${name} ${A_SOURCES} $<TARGET_OBJECTS:yx_test_home>)
  # the tests' shared helpers (platform/testing)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testing)
  target_precompile_headers(${name} REUSE_FROM yx_gtest_pch)
  yx_clang_test_code(${name})
  # Loading the precompiled header costs a test file more than compiling its
  # own code, so the files of a program are compiled as one unit; files whose
  # helpers share names with another's keep them in a namespace of their own.
  set(cxx ${A_SOURCES})
  list(FILTER cxx INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(LENGTH cxx cxx_count)
  if(YX_UNITY_TESTS AND cxx_count GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # library sources a test compiles in keep their own unit
    foreach(s ${cxx})
      if(NOT s MATCHES "(^|/)tests/" AND NOT s MATCHES "^\\$<")
        set_source_files_properties(${s} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    # a fixture in an unnamed namespace is fine in the file that is compiled
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # -Wno-dangling-else: from a precompiled header the assertion macros lose
  # their system-header standing, and g++ then flags `if (c) EXPECT_...;`
  target_compile_options(${name} PRIVATE ${opts})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${A_LINKS})
  target_compile_definitions(${name} PRIVATE
    YX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    YX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(YX_GTEST_PER_CASE)
    gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  else()
    # one process a program: the suites' shared fixtures are made once; a
    # program that runs long is split into shards (yx_gtest_shards)
    yx_gtest_shards(${name} shards)
    if(shards GREATER 1)
      set(tests "")
      foreach(i RANGE 1 ${shards})
        set(test ${name})
        if(i GREATER 1)
          set(test ${name}_shard${i})
        endif()
        math(EXPR index "${i} - 1")
        # on the command line rather than in ENVIRONMENT, which a folder may set anew
        add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -E env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index}
          $<TARGET_FILE:${name}>)
        list(APPEND tests ${test})
      endforeach()
      # what the folder sets on the program's test, once it is read, holds for every shard
      cmake_language(EVAL CODE "cmake_language(DEFER CALL yx_copy_shard_properties [[${name}]] ${shards})")
    else()
      add_test(NAME ${name} COMMAND ${name})
      set(tests ${name})
    endif()
    set_tests_properties(${tests} PROPERTIES TIMEOUT 1500)
    if(A_OPTIMISED)
      # its checks are the optimised build's: a lean run of the normal tree keeps it
      set_property(TEST ${tests} APPEND PROPERTY LABELS optimised)
    else()
      yx_test_program(${name} ${tests})
    endif()
  endif()
endfunction()

# yx_gtest_shards(PROGRAM OUT): how many shards the program's test runs as.
# A program the sanitized tree's recorded times (tests/ctest-costs, its shards
# summed) give more than YX_SHARD_SECONDS runs as that many parts of about
# that length, so that ctest can spread it rather than run it alone at the end;
# each part runs every n-th case (googletest's sharding), all parts every case.
set(YX_SHARD_SECONDS 60 CACHE STRING "Recorded sanitized seconds above which a test program runs as shards (0: never)")
set(YX_TEST_COSTS ${CMAKE_SOURCE_DIR}/tests/ctest-costs/build-asan.txt)
function(yx_gtest_shards name out)
  set(${out} 1 PARENT_SCOPE)
  if(NOT YX_SHARD_SECONDS GREATER 0 OR NOT EXISTS ${YX_TEST_COSTS})
    return()
  endif()
  get_property(read GLOBAL PROPERTY YX_TEST_COSTS_READ)
  if(NOT read)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${YX_TEST_COSTS})
    file(STRINGS ${YX_TEST_COSTS} rows REGEX "^[A-Za-z0-9_]+ [0-9]+ [0-9.]+$")
    foreach(row ${rows})
      string(REPLACE " " ";" row "${row}")
      list(GET row 0 test)
      list(GET row 2 secs)
      string(REGEX REPLACE "_shard[0-9]+$" "" program ${test})
      get_property(sum GLOBAL PROPERTY YX_TEST_COST_${program})
      if(NOT sum)
        set(sum 0)
      endif()
      # in hundredths, as written (CMake's arithmetic is on integers)
      if(secs MATCHES "^([0-9]+)\\.([0-9][0-9])")
        set(secs "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
      else()
        string(REGEX REPLACE "\\..*" "" secs ${secs})
        math(EXPR secs "${secs} * 100")
      endif()
      math(EXPR sum "${sum} + ${secs}")
      set_property(GLOBAL PROPERTY YX_TEST_COST_${program} ${sum})
    endforeach()
    set_property(GLOBAL PROPERTY YX_TEST_COSTS_READ ON)
  endif()
  get_property(secs GLOBAL PROPERTY YX_TEST_COST_${name})
  math(EXPR limit "${YX_SHARD_SECONDS} * 100")
  if(secs AND secs GREATER limit)
    math(EXPR n "(${secs} + ${limit} - 1) / ${limit}")
    set(${out} ${n} PARENT_SCOPE)
  endif()
endfunction()

# Run at the end of a folder: the properties its CMakeLists gave the first
# shard's test (the program's own name) go to the other shards too.
function(yx_copy_shard_properties name shards)
  foreach(prop ENVIRONMENT ENVIRONMENT_MODIFICATION TIMEOUT LABELS RESOURCE_LOCK WORKING_DIRECTORY
               RUN_SERIAL PROCESSORS DEPENDS FIXTURES_REQUIRED REQUIRED_FILES SKIP_RETURN_CODE
               WILL_FAIL PASS_REGULAR_EXPRESSION FAIL_REGULAR_EXPRESSION SKIP_REGULAR_EXPRESSION DISABLED)
    get_test_property(${name} ${prop} value)
    if(NOT value STREQUAL "NOTFOUND")
      foreach(i RANGE 2 ${shards})
        set_tests_properties(${name}_shard${i} PROPERTIES ${prop} "${value}")
      endforeach()
    endif()
  endforeach()
endfunction()

# yx_add_alloc_test(NAME SOURCES... [LINKS libs...]): a test program that makes
# the libraries' allocations fail one by one (tests/alloc/fail_alloc.h); it
# replaces operator new, so it is a program of its own.
function(yx_add_alloc_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  yx_add_gtest(${name} SOURCES ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/alloc/fail_alloc.cpp LINKS ${A_LINKS})
  if(TARGET ${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/alloc)
    # seconds normally; a library that hangs once a call failed must not hold CI
    if(NOT YX_GTEST_PER_CASE)
      set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endif()
  endif()
endfunction()

# yx_add_plugin(CODE SOURCES... [LINKS libs...]): the format plug-in module
# yxf<code>.so (lower case) in the common output folder, beside the engine
# that loads it by name; every plug-in links the kernel.
function(yx_add_plugin code)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  string(TOLOWER "${code}" lower)
  set(target yxf${lower})
  add_library(${target} MODULE ${A_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME yxf${lower}
    LIBRARY_OUTPUT_DIRECTORY ${YX_OUT})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(${target} PRIVATE YX_BUILDING_LIBRARY)
  target_link_libraries(${target} PRIVATE yxkernel ${A_LINKS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  yx_install_plugin(${target})
  # How a file must begin for the plug-in to take it, read by the engine from
  # beside the module before it loads the module (see file/src/signature.h).
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${lower}.signature)
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${lower}.signature ${YX_OUT}/${target}.sig COPYONLY)
    install(FILES ${YX_OUT}/${target}.sig DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  # the engine finds its plug-ins beside itself, so building it builds them
  if(TARGET yxfile_plugins)
    add_dependencies(yxfile_plugins ${target})
  endif()
endfunction()

# yx_add_fuzzer(NAME SOURCES... [LINKS libs...]): fuzz_NAME from a file that
# defines LLVMFuzzerTestOneInput. Under YX_FUZZ it is a libFuzzer program;
# otherwise a replay program that ctest runs over tests/data/fuzz-NAME (seeds
# and kept crashers), each file as it is and in YX_FUZZ_MUTATIONS mutations
# (divided by SHARE for a target whose every input reaches many decoders).
function(yx_add_fuzzer name)
  cmake_parse_arguments(A "" "SHARE" "SOURCES;LINKS" ${ARGN})
  set(mutations ${YX_FUZZ_MUTATIONS})
  if(A_SHARE)
    math(EXPR mutations "(${YX_FUZZ_MUTATIONS} + ${A_SHARE} - 1) / ${A_SHARE}")
  endif()
  set(target fuzz_${name})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/fuzz-${name})
  if(YX_FUZZ)
    add_executable(${target} ${A_SOURCES})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  elseif(YX_BUILD_TESTS)
    # the replay driver is compiled once and linked into every target
    if(NOT TARGET yx_fuzz_replay)
      add_library(yx_fuzz_replay OBJECT ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    endif()
    add_executable(${target} ${A_SOURCES} $<TARGET_OBJECTS:yx_fuzz_replay>)
    add_test(NAME fuzz_${name}_corpus COMMAND ${target} --mutations ${mutations} ${corpus})
    set_tests_properties(fuzz_${name}_corpus PROPERTIES TIMEOUT 600)
    yx_test_program(${target} fuzz_${name}_corpus)
  else()
    return()
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${target} PRIVATE ${A_LINKS})
  if(TARGET yxfile_plugins)
    add_dependencies(${target} yxfile_plugins)
  endif()
endfunction()

# Every target defined below a folder, for passes over the whole build.
function(yx_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    yx_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
