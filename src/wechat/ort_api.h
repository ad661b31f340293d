#pragma once

// ONNX Runtime's C++ API, bound at run time by load_onnxruntime(): include it
// only through this header, so that every user sees the same settings.

// Two gaps of the 1.21 header under mingw's g++: it spells the calling
// convention _stdcall, which strict C++ modes leave undefined, and it uses one
// code-analysis annotation that it defines only for MSVC.
#if defined(_WIN32) && !defined(_stdcall)
#define _stdcall __stdcall
#endif
#if defined(_WIN32) && !defined(_MSC_VER) && !defined(_Return_type_success_)
#define _Return_type_success_(expression)
#endif
#define ORT_API_MANUAL_INIT
#include <onnxruntime_cxx_api.h>
