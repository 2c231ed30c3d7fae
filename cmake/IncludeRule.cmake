# fail_on_includes(<rule> <regex> <files...>): fails, naming the rule, when one
# of the files has an #include line matching the regex.
function(fail_on_includes rule regex)
  set(bad "")
  foreach(f ${ARGN})
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*${regex}")
    if(hits)
      list(APPEND bad "${f}: ${hits}")
    endif()
  endforeach()
  if(bad)
    message(FATAL_ERROR "${rule}:\n${bad}")
  endif()
endfunction()
