# Where the program's files go when installed, and the packages cpack makes
# of them. Included after the nivora target is defined.
#
# Windows (the product): Nivora.exe with its DLLs, Qt plugins and
# locator_config.json at the top of the folder and assets/ beside it, OCR
# models in assets/ocr. The program's root folder (config.json, data/,
# logs/) is its own folder, so the package is a folder the user can put
# anywhere writable. cpack makes a ZIP of it. The installer is not made
# here: CPack's NSIS template asks for administrator rights and installs for
# all users, where the folders beside the executable are not the user's to
# write. scripts/windows-installer makes a per-user installer of the release
# package folder instead.
# Elsewhere: bin/nivora with share/nivora/assets, as a tarball.
# Only the product is installed: nivora-demo (which links the simulator), the
# tools and the tests have no install rule and stay out of every package.
include(${CMAKE_CURRENT_LIST_DIR}/windows/WindowsResources.cmake)
nivora_app_version(NIVORA_PACKAGE_VERSION)

if(WIN32)
  set(NIVORA_INSTALL_BIN .)
  set(NIVORA_INSTALL_ASSETS assets)
else()
  set(NIVORA_INSTALL_BIN bin)
  set(NIVORA_INSTALL_ASSETS share/nivora/assets)
endif()

if(WIN32 AND NOT CMAKE_CROSSCOMPILING)
  install(TARGETS nivora RUNTIME DESTINATION ${NIVORA_INSTALL_BIN} RUNTIME_DEPENDENCY_SET nivora_runtime)
  # The DLLs of the libraries (vcpkg puts them in its bin folder); Windows' own stay out.
  set(NIVORA_RUNTIME_DIRS)
  if(DEFINED VCPKG_INSTALLED_DIR AND DEFINED VCPKG_TARGET_TRIPLET)
    set(NIVORA_VCPKG_ROOT ${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET})
    list(APPEND NIVORA_RUNTIME_DIRS ${NIVORA_VCPKG_ROOT}/bin)
  endif()
  install(RUNTIME_DEPENDENCY_SET nivora_runtime
    DESTINATION ${NIVORA_INSTALL_BIN}
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES "[/\\\\][Ss][Yy][Ss][Tt][Ee][Mm]32[/\\\\]"
    DIRECTORIES ${NIVORA_RUNTIME_DIRS})
  # Qt loads its platform, style and image plugins from folders beside the
  # executable; the .ico reader shows the window icon. Without the platform
  # plugin the program does not start at all.
  set(NIVORA_QT_PLUGIN_CANDIDATES)
  if(NIVORA_VCPKG_ROOT)
    list(APPEND NIVORA_QT_PLUGIN_CANDIDATES ${NIVORA_VCPKG_ROOT}/Qt6/plugins ${NIVORA_VCPKG_ROOT}/plugins)
  endif()
  if(Qt6_DIR)
    list(APPEND NIVORA_QT_PLUGIN_CANDIDATES ${Qt6_DIR}/../../../plugins ${Qt6_DIR}/../../../Qt6/plugins)
  endif()
  find_path(NIVORA_QT_PLUGINS platforms/qwindows.dll PATHS ${NIVORA_QT_PLUGIN_CANDIDATES} NO_DEFAULT_PATH)
  if(NIVORA_QT_PLUGINS)
    install(DIRECTORY ${NIVORA_QT_PLUGINS}/platforms DESTINATION ${NIVORA_INSTALL_BIN}
      FILES_MATCHING PATTERN "qwindows.dll")
    install(DIRECTORY ${NIVORA_QT_PLUGINS}/styles DESTINATION ${NIVORA_INSTALL_BIN} OPTIONAL
      FILES_MATCHING PATTERN "*.dll")
    install(DIRECTORY ${NIVORA_QT_PLUGINS}/imageformats DESTINATION ${NIVORA_INSTALL_BIN}
      FILES_MATCHING PATTERN "qico.dll")
  elseif(NIVORA_BUILD_UI)
    message(WARNING "Qt's plugins (platforms/qwindows.dll) not found: a package made now would not start")
  endif()
  if(MSVC)
    # The C++ runtime, so the program starts on a machine without the redistributable.
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${NIVORA_INSTALL_BIN})
    include(InstallRequiredSystemLibraries)
  endif()
else()
  install(TARGETS nivora RUNTIME DESTINATION ${NIVORA_INSTALL_BIN})
endif()

# Everything the build puts beside the program in assets/: the icon, and the
# OCR models in assets/ocr.
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/assets/ DESTINATION ${NIVORA_INSTALL_ASSETS})
# The locator's anchor words, titles and thresholds: beside the executable on
# Windows, as in the build folder; in the assets folder elsewhere, the
# locator's second place to look.
if(EXISTS ${CMAKE_SOURCE_DIR}/src/wechat/locator_config.json)
  if(WIN32)
    set(NIVORA_INSTALL_LOCATOR ${NIVORA_INSTALL_BIN})
  else()
    set(NIVORA_INSTALL_LOCATOR ${NIVORA_INSTALL_ASSETS})
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/src/wechat/locator_config.json DESTINATION ${NIVORA_INSTALL_LOCATOR})
endif()

set(CPACK_PACKAGE_NAME Nivora)
set(CPACK_PACKAGE_VENDOR Nivora)
set(CPACK_PACKAGE_VERSION ${NIVORA_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Nivora")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Nivora)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME Nivora-${NIVORA_PACKAGE_VERSION}-win64)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_PACKAGE_FILE_NAME Nivora-${NIVORA_PACKAGE_VERSION}-${CMAKE_SYSTEM_NAME})
  set(CPACK_GENERATOR TGZ)
endif()

include(CPack)
