# Fails when platform/system includes from the platform layers built on it
# (graphics, ui): those name system's interfaces, never the other way round.
include(${CMAKE_CURRENT_LIST_DIR}/IncludeRule.cmake)
file(GLOB files ${ROOT}/platform/system/*.h ${ROOT}/platform/system/*.cpp)
fail_on_includes("platform/system includes a layer above it" "\"platform/(graphics|ui)/" ${files})
