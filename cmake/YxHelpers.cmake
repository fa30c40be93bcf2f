# yx_add_library(NAME SOURCES... [LINKS libs...]): a shared C library libNAME.so
# exporting only what YX_API marks.
function(yx_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:include>)
  target_compile_definitions(${name} PRIVATE YX_BUILDING_LIBRARY)
  if(A_LINKS)
    target_link_libraries(${name} PUBLIC ${A_LINKS})
  endif()
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# yx_add_gtest(NAME SOURCES... [LINKS libs...]): one test program run by ctest.
function(yx_add_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${A_LINKS})
  target_compile_definitions(${name} PRIVATE
    YX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    YX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
