// Memory pool: many small allocations released together. Objects that live
// as long as a transport, stream or codec take their memory from one pool, so
// nothing is freed piecemeal and the hot paths never allocate.
#pragma once

#include "engine/base/pj_types.h"

struct pj_pool_t;

// A name containing "%p" gets the pool's address in its place.
pj_pool_t* pj_pool_create(const char* name, pj_size_t initial_size, pj_size_t increment_size);
void pj_pool_release(pj_pool_t* pool);
const char* pj_pool_getobjname(const pj_pool_t* pool);

// Aligned to 8 bytes; nullptr only when memory runs out.
void* pj_pool_alloc(pj_pool_t* pool, pj_size_t size);
void* pj_pool_zalloc(pj_pool_t* pool, pj_size_t size);
void* pj_pool_calloc(pj_pool_t* pool, pj_size_t count, pj_size_t elem_size);
// Bytes handed out so far, and bytes reserved from the system.
pj_size_t pj_pool_get_used_size(const pj_pool_t* pool);
pj_size_t pj_pool_get_capacity(const pj_pool_t* pool);

#define PJ_POOL_ALLOC_T(pool, type) static_cast<type*>(pj_pool_alloc(pool, sizeof(type)))
#define PJ_POOL_ZALLOC_T(pool, type) static_cast<type*>(pj_pool_zalloc(pool, sizeof(type)))

// Copies text into the pool (dst->ptr is not NUL-terminated by pj_strdup).
pj_str_t* pj_strdup(pj_pool_t* pool, pj_str_t* dst, const pj_str_t* src);
pj_str_t* pj_strdup_with_null(pj_pool_t* pool, pj_str_t* dst, const pj_str_t* src);
pj_str_t* pj_strdup2(pj_pool_t* pool, pj_str_t* dst, const char* src);
pj_str_t* pj_strdup2_with_null(pj_pool_t* pool, pj_str_t* dst, const char* src);
