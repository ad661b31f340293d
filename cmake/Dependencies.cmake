find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
find_package(Threads REQUIRED)

if(NIVORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

# ONNX Runtime for the OCR engine: headers and prebuilt libraries that
# scripts/onnxruntime (called by scripts/setup) unpacks. The engine loads the
# library at run time from beside the executables, so it is copied there
# with its licence and third-party notices.
set(NIVORA_ONNXRUNTIME_DIR ${CMAKE_SOURCE_DIR}/third_party/onnxruntime CACHE PATH
  "ONNX Runtime's headers and libraries, as scripts/onnxruntime lays them out")
add_custom_target(onnxruntime_files)
if(NIVORA_WITH_OPENCV)
  if(NOT EXISTS ${NIVORA_ONNXRUNTIME_DIR}/include/onnxruntime_cxx_api.h)
    message(FATAL_ERROR "ONNX Runtime missing in ${NIVORA_ONNXRUNTIME_DIR}: run scripts/setup "
      "(or scripts/onnxruntime), or configure with -DNIVORA_WITH_OPENCV=OFF to build without the OCR engine")
  endif()
  if(WIN32)
    set(NIVORA_ONNXRUNTIME_LIBRARY ${NIVORA_ONNXRUNTIME_DIR}/win-x64/onnxruntime.dll)
  else()
    set(NIVORA_ONNXRUNTIME_LIBRARY ${NIVORA_ONNXRUNTIME_DIR}/linux-x64/libonnxruntime.so.1)
  endif()
  set(bin ${CMAKE_BINARY_DIR}/bin)
  set(copies)
  # The texts beside the library, and (as the models' neighbours) in assets/ocr.
  foreach(pair IN ITEMS "${NIVORA_ONNXRUNTIME_LIBRARY}|${bin}"
      "${NIVORA_ONNXRUNTIME_DIR}/LICENSE|${bin}/onnxruntime_LICENSE.txt"
      "${NIVORA_ONNXRUNTIME_DIR}/ThirdPartyNotices.txt|${bin}/onnxruntime_ThirdPartyNotices.txt"
      "${NIVORA_ONNXRUNTIME_DIR}/LICENSE|${bin}/assets/ocr/onnxruntime_LICENSE.txt"
      "${NIVORA_ONNXRUNTIME_DIR}/ThirdPartyNotices.txt|${bin}/assets/ocr/onnxruntime_ThirdPartyNotices.txt")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    if(to STREQUAL bin)
      get_filename_component(name ${from} NAME)
      set(to ${bin}/${name})
    endif()
    add_custom_command(OUTPUT ${to} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${from} ${to}
      DEPENDS ${from} VERBATIM)
    list(APPEND copies ${to})
  endforeach()
  add_custom_target(onnxruntime_copies DEPENDS ${copies})
  add_dependencies(onnxruntime_files onnxruntime_copies)
endif()
