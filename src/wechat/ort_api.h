#pragma once

// ONNX Runtime's C++ API, bound at run time by load_onnxruntime(): include it
// only through this header, so that every user sees the same settings.

// The 1.21 header spells the calling convention _stdcall, which mingw's g++
// leaves undefined in strict C++ modes.
#if defined(_WIN32) && !defined(_stdcall)
#define _stdcall __stdcall
#endif
#define ORT_API_MANUAL_INIT
#include <onnxruntime_cxx_api.h>
