/* Common definitions for the KEBZO SDK headers: fixed-width types, export and layout-check macros. */
#ifndef KEBZO_BASE_H
#define KEBZO_BASE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
#define KBZ_EXTERN_C extern "C"
#define KBZ_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KBZ_EXTERN_C
#define KBZ_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Marks a function exported from a module library (prog.dll, image_tool.dll). */
#if defined(_WIN32)
#define KBZ_EXPORT KBZ_EXTERN_C __declspec(dllexport)
#else
#define KBZ_EXPORT KBZ_EXTERN_C __attribute__((visibility("default")))
#endif

/* True when pointers are 4 bytes: the documented 32-bit record layouts apply and are checked. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#define KBZ_POINTERS_32 1
#else
#define KBZ_POINTERS_32 0
#endif

#endif
