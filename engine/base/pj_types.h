// Basic types of the engine, in the C style of the library layer it stands in for.
#pragma once

#include <cstddef>

typedef int pj_status_t;
typedef int pj_bool_t;
typedef long pj_ssize_t;
typedef unsigned long pj_size_t;
typedef unsigned char pj_uint8_t;
typedef unsigned short pj_uint16_t;
typedef unsigned int pj_uint32_t;
typedef int pj_int32_t;
typedef short pj_int16_t;

#define PJ_SUCCESS 0
#define PJ_TRUE 1
#define PJ_FALSE 0

#define PJ_ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))

// Text with length; not necessarily NUL-terminated.
struct pj_str_t {
    char* ptr;
    pj_ssize_t slen;
};

// Wraps a NUL-terminated text without copying it.
pj_str_t pj_str(char* text);
// Same for constant text; the result must not be written through.
pj_str_t pj_cstr(const char* text);

int pj_strcmp(const pj_str_t* a, const pj_str_t* b);
int pj_strcmp2(const pj_str_t* a, const char* b);
int pj_stricmp(const pj_str_t* a, const pj_str_t* b);
int pj_stricmp2(const pj_str_t* a, const char* b);
// Case-insensitive compare of at most n leading characters.
int pj_strnicmp(const pj_str_t* a, const pj_str_t* b, pj_size_t n);
int pj_strnicmp2(const pj_str_t* a, const char* b, pj_size_t n);

// Copies into a caller-given buffer of `size` bytes, always NUL-terminated,
// truncating when needed; returns the number of characters copied.
pj_size_t pj_str_copy_to(char* dst, pj_size_t size, const pj_str_t* src);

// Assertion hook: failures are logged at level 1 and abort the program in
// debug builds. Tests may switch aborting off to exercise the returned status.
void pj_assert_fail(const char* expr, const char* file, int line);
void pj_assert_set_abort(pj_bool_t abort_on_failure);

#define pj_assert(expr)                                         \
    do {                                                        \
        if (!(expr)) pj_assert_fail(#expr, __FILE__, __LINE__); \
    } while (0)

#define PJ_ASSERT_RETURN(expr, retval)                 \
    do {                                               \
        if (!(expr)) {                                 \
            pj_assert_fail(#expr, __FILE__, __LINE__); \
            return retval;                             \
        }                                              \
    } while (0)

#define PJ_ASSERT_ON_FAIL(expr, exec_on_fail)          \
    do {                                               \
        if (!(expr)) {                                 \
            pj_assert_fail(#expr, __FILE__, __LINE__); \
            exec_on_fail;                              \
        }                                              \
    } while (0)

#define PJ_UNUSED_ARG(arg) (void)(arg)
