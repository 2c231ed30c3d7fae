# Test helpers shared by every folder.
if(BRIXEL_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# brixel_add_tests(<name> DIR <folder with *.cpp> LIBS <libs...>)
# One GoogleTest executable from every .cpp in the folder; each test case is a CTest test.
function(brixel_add_tests name)
  if(NOT BRIXEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE BRIXEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1"
               TIMEOUT 300)
endfunction()

# brixel_add_fuzzer(<name> SOURCE <file> LIBS <libs...> CORPUS <folder>)
# With BRIXEL_FUZZ (clang) a libFuzzer binary; always a replay test that feeds
# every seed of the corpus through the same entry point.
function(brixel_add_fuzzer name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  if(BRIXEL_FUZZ)
    add_executable(${name} ${F_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
  endif()
  if(BRIXEL_TESTS)
    add_executable(${name}_replay ${F_SOURCE} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
    add_test(NAME ${name}_seeds COMMAND ${name}_replay ${F_CORPUS})
  endif()
endfunction()

# brixel_add_library(<name> LIBS <libs...>): a static library from every .cpp of
# the calling folder (not its tests), with its tests from tests/.
function(brixel_add_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  brixel_add_tests(${name}_tests DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests LIBS ${name})
endfunction()
