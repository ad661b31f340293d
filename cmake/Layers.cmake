# Layering: a target sees only the headers of its own folder and of the
# libraries it depends on, directly or through them.
#
# Each target gets its own include root under <build>/layers/<target>, holding
# links to exactly those source folders. An upward include such as
# "core/scheduler.h" from data/ then fails to compile instead of hiding until
# link time. Where links cannot be made (some Windows set-ups), the target
# falls back to the whole source tree with a warning; the Linux build still
# enforces the rule.

set(NIVORA_SRC ${CMAKE_SOURCE_DIR}/src)

# The folders a target may include: its own and, recursively, those of the
# nivora libraries it depends on. Other dependencies (imported targets) add
# no folder.
function(nivora_visible_folders out)
  set(folders)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      get_property(dep_folders GLOBAL PROPERTY NIVORA_FOLDERS_${dep})
      list(APPEND folders ${dep_folders})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# Builds <build>/layers/<target> with links to `folders` (paths under src/,
# plus version.h, which every layer may read) and puts it on the include path.
function(nivora_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  # A folder inside another listed one (data/xlsx in data) comes with it.
  set(items)
  foreach(item IN LISTS ARGN)
    set(nested FALSE)
    foreach(other IN LISTS ARGN)
      string(FIND "${item}" "${other}/" at)
      if(at EQUAL 0)
        set(nested TRUE)
      endif()
    endforeach()
    if(NOT nested)
      list(APPEND items ${item})
    endif()
  endforeach()
  set(ok TRUE)
  foreach(item IN LISTS items ITEMS version.h)
    get_filename_component(parent ${root}/${item} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${NIVORA_SRC}/${item} ${root}/${item} RESULT res SYMBOLIC)
    if(NOT res EQUAL 0)
      set(ok FALSE)
    endif()
  endforeach()
  if(ok)
    target_include_directories(${target} ${scope} ${root})
  else()
    message(WARNING "symbolic links unavailable: ${target} sees the whole source tree, so wrong-way includes are not caught")
    target_include_directories(${target} ${scope} ${NIVORA_SRC})
  endif()
endfunction()

# nivora_library(<name> [FOLDER <dir under src>] SOURCES <files...>
#                [DEPENDS <nivora libraries...>] [LIBS <other public libs...>]
#                [PRIVATE_LIBS <libs...>])
#
# One static library of a layer: links its dependencies and gives it an
# include root with its own folder (default: the current source folder) and
# the folders of everything it depends on.
function(nivora_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;DEPENDS;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_FOLDER)
    file(RELATIVE_PATH ARG_FOLDER ${NIVORA_SRC} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  nivora_visible_folders(folders ${ARG_DEPENDS})
  list(APPEND folders ${ARG_FOLDER})
  list(REMOVE_DUPLICATES folders)
  set_property(GLOBAL PROPERTY NIVORA_FOLDERS_${name} ${folders})
  nivora_include_root(${name} PUBLIC ${folders})
endfunction()

# nivora_executable(<name> SOURCES <files...> DEPENDS <nivora libraries...>
#                   [FOLDERS <extra dirs under src>] [LIBS <other libs...>])
#
# An executable that sees the folders of the libraries it links, plus FOLDERS
# (its own sources' folder when they include each other by layer path).
function(nivora_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;FOLDERS;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} ${ARG_LIBS})
  nivora_visible_folders(folders ${ARG_DEPENDS})
  list(APPEND folders ${ARG_FOLDERS})
  list(REMOVE_DUPLICATES folders)
  nivora_include_root(${name} PRIVATE ${folders})
endfunction()
