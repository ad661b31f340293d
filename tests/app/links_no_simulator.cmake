# Fails when the product program holds code of the simulator or the demo, or
# FreeType or fontconfig (the simulator's font rendering), linked in or loaded
# at run time.
#   cmake -DPROGRAM=<Nivora.exe or nivora> -DNM=<nm> -DOBJDUMP=<objdump> -P links_no_simulator.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols ERROR_VARIABLE nm_errors RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${PROGRAM}: ${nm_errors}")
endif()
# A program without symbols would pass by saying nothing.
string(FIND "${symbols}" "nivora::wechat::" product_code)
if(product_code EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} lists no symbol of nivora::wechat: it cannot be checked")
endif()
string(REGEX MATCHALL "nivora::([a-z_]+::)?(sim|demo)::[^\n]*" simulator "${symbols}")
list(LENGTH simulator simulator_count)
# FreeType or fontconfig linked in statically (the Windows builds link FreeType so).
string(REGEX MATCHALL "[ _](FT_Init_FreeType|FcInit)[^\n]*" font_symbols "${symbols}")

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers ERROR_VARIABLE objdump_errors
  RESULT_VARIABLE objdump_result)
if(NOT objdump_result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}: ${objdump_errors}")
endif()
# ELF: "NEEDED libfoo.so.6"; PE: "DLL Name: libfoo-6.dll".
string(REGEX MATCHALL "(NEEDED|DLL Name:)[ \t]+[^ \t\n]+" needed "${headers}")
list(TRANSFORM needed REPLACE "^(NEEDED|DLL Name:)[ \t]+" "")
set(fonts)
foreach(library IN LISTS needed)
  string(TOLOWER "${library}" lower)
  if(lower MATCHES "freetype|fontconfig")
    list(APPEND fonts ${library})
  endif()
endforeach()

list(JOIN needed ", " needed_text)
message(STATUS "${PROGRAM}: ${simulator_count} symbols of nivora::sim or nivora::demo; loads ${needed_text}")
if(simulator_count GREATER 0)
  list(SUBLIST simulator 0 5 shown)
  list(JOIN shown "\n  " shown_text)
  message(FATAL_ERROR "the product holds ${simulator_count} symbols of the simulator or the demo, e.g.\n  ${shown_text}")
endif()
if(fonts)
  message(FATAL_ERROR "the product loads the simulator's font libraries: ${fonts}")
endif()
if(font_symbols)
  message(FATAL_ERROR "the product links the simulator's font libraries: ${font_symbols}")
endif()
