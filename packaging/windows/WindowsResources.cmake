# The executable's resources on Windows: the version resource, the icon and
# the per-monitor DPI manifest, generated from src/version.h so the number is
# written in one place only.
#
# In a project: include() it and call nivora_windows_resources(<dir>), which
# sets NIVORA_RC and NIVORA_MANIFEST.
# From a script: cmake -DOUT_DIR=<dir> -P packaging/windows/WindowsResources.cmake

set(NIVORA_PACKAGING_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(NIVORA_REPO_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

# APP_VERSION of src/version.h: four dot-separated whole numbers.
function(nivora_app_version out_var)
  set(header ${NIVORA_REPO_ROOT}/src/version.h)
  file(STRINGS ${header} line REGEX "^#define APP_VERSION \"")
  if(NOT line MATCHES "^#define APP_VERSION \"([0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+)\"")
    message(FATAL_ERROR "${header}: APP_VERSION is not four dot-separated numbers")
  endif()
  set(${out_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

function(nivora_windows_resources out_dir)
  nivora_app_version(NIVORA_VERSION)
  string(REPLACE "." "," NIVORA_VERSION_COMMAS ${NIVORA_VERSION})
  set(NIVORA_ICON ${NIVORA_REPO_ROOT}/assets/Nivora.ico)
  set(NIVORA_MANIFEST ${out_dir}/nivora.manifest)
  configure_file(${NIVORA_PACKAGING_WINDOWS_DIR}/nivora.manifest.in ${NIVORA_MANIFEST} @ONLY)
  configure_file(${NIVORA_PACKAGING_WINDOWS_DIR}/nivora.rc.in ${out_dir}/nivora.rc @ONLY)
  set(NIVORA_RC ${out_dir}/nivora.rc PARENT_SCOPE)
  set(NIVORA_MANIFEST ${NIVORA_MANIFEST} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT OUT_DIR)
    message(FATAL_ERROR "usage: cmake -DOUT_DIR=<dir> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  get_filename_component(OUT_DIR ${OUT_DIR} ABSOLUTE)
  nivora_windows_resources(${OUT_DIR})
  message(STATUS "${NIVORA_RC}")
endif()
