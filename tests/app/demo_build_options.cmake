# scripts/run builds nivora-demo with options of its own. The window demo's
# test runs the demo of the test build and stands in for each of them: no OCR
# engine (the engine's models are taken away, so it cannot be made, as in a
# build without OpenCV); no tests and no benchmarks change no program. An
# option beyond these is a build that no test has run.
#   cmake -DRUN_SCRIPT=<scripts/run> -P demo_build_options.cmake

cmake_minimum_required(VERSION 3.25)

file(READ ${RUN_SCRIPT} script)
string(REGEX MATCHALL "-D[A-Za-z_0-9]+=[^ \t\n\\\\]+" options "${script}")
set(covered
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DNIVORA_BUILD_TESTS=OFF
  -DNIVORA_BUILD_BENCH=OFF
  -DNIVORA_WITH_OPENCV=OFF)
if(NOT options)
  message(FATAL_ERROR "no -D option found in ${RUN_SCRIPT}: this check no longer reads it right")
endif()
foreach(option IN LISTS options)
  if(NOT option IN_LIST covered)
    message(FATAL_ERROR "${RUN_SCRIPT} builds the demo with ${option}, which no test stands in for: "
      "make app_window_demo_test run the demo as that option leaves it, then list the option here")
  endif()
endforeach()
message(STATUS "scripts/run's options, each stood in for by the window demo's test: ${options}")
