# Fails when a core folder includes Qt: gif/, documents/, platform/system, platform/graphics.
include(${CMAKE_CURRENT_LIST_DIR}/IncludeRule.cmake)
set(files "")
foreach(dir gif documents platform/system platform/graphics)
  file(GLOB_RECURSE found ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
  list(APPEND files ${found})
endforeach()
fail_on_includes("Qt is included from the core" "[<\"](Q[A-Za-z]+|qt[a-z]*/)" ${files})
