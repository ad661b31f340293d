# Layering: a target sees only the headers of the layers below it.
#
# Each target gets its own include root under <build>/layers/<target>, holding
# links to exactly the source folders (or single headers) it may include.
# An upward include such as "core/scheduler.h" from data/ then fails to
# compile instead of hiding until link time. Where links cannot be made
# (some Windows set-ups), every target falls back to the whole source tree;
# the Linux build still enforces the rule.

set(NIVORA_SRC ${CMAKE_SOURCE_DIR}/src)

function(nivora_layer target)
  cmake_parse_arguments(ARG "" "" "SEES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  set(ok TRUE)
  foreach(item IN LISTS ARG_SEES)
    get_filename_component(parent ${root}/${item} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${NIVORA_SRC}/${item} ${root}/${item} RESULT res SYMBOLIC)
    if(NOT res EQUAL 0)
      set(ok FALSE)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  if(ok)
    target_include_directories(${target} ${scope} ${root})
  else()
    message(STATUS "layer links unavailable for ${target}; using the whole source tree")
    target_include_directories(${target} ${scope} ${NIVORA_SRC})
  endif()
endfunction()
