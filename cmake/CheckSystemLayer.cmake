# Fails when platform/system includes from the platform layers built on it
# (graphics, ui): those name system's interfaces, never the other way round.
set(bad "")
file(GLOB files ${ROOT}/platform/system/*.h ${ROOT}/platform/system/*.cpp)
foreach(f ${files})
  file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"platform/(graphics|ui)/")
  if(hits)
    list(APPEND bad "${f}: ${hits}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "platform/system includes a layer above it:\n${bad}")
endif()
