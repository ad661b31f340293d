# Windows x64 with Debian's mingw-w64 (POSIX threads), for proving the
# Windows code paths on Linux. Programs are linked statically, so nothing has
# to be copied beside them, and run under Wine when tests run.
#
# The libraries come from NIVORA_MINGW_PREFIX, which scripts/mingw-deps fills
# from Debian's source packages (default: build-mingw/deps/prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NIVORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NIVORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NIVORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NIVORA_MINGW_TRIPLET}-windres)

if(NOT NIVORA_MINGW_PREFIX)
  set(NIVORA_MINGW_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../../build-mingw/deps/prefix)
endif()
get_filename_component(NIVORA_MINGW_PREFIX ${NIVORA_MINGW_PREFIX} ABSOLUTE)
# Checks that CMake compiles on its own see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NIVORA_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${NIVORA_MINGW_TRIPLET} ${NIVORA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${NIVORA_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Static libraries: their headers must not expect a DLL.
set(NIVORA_STATIC_DEPS "-DXML_STATIC -DZIP_STATIC -DUTF8PROC_STATIC")
set(CMAKE_C_FLAGS_INIT "${NIVORA_STATIC_DEPS}")
set(CMAKE_CXX_FLAGS_INIT "${NIVORA_STATIC_DEPS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)  # libz.a, not the import library of zlib1.dll
# The static libraries that use zlib (libzip, FreeType) do not name it; zlib
# closes every link line, before the system libraries.
set(NIVORA_SYSTEM_LIBRARIES "-lz -lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32")
set(CMAKE_C_STANDARD_LIBRARIES "${NIVORA_SYSTEM_LIBRARIES}")
set(CMAKE_CXX_STANDARD_LIBRARIES "${NIVORA_SYSTEM_LIBRARIES}")

find_program(NIVORA_WINE wine)
if(NIVORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NIVORA_WINE})
endif()
