/*
 * Bump allocator: each pool owns a list of malloc'd blocks and carves 8-byte-aligned pieces from
 * the newest one, adding a block when that one runs short. Nothing is freed until pj_pool_release
 * frees every block at once. The string helpers copy text into pool memory the same way and fill a
 * pj_str_t with the copy.
 */
#include "engine/base/pj_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr pj_size_t kAlign = 8;

struct Block {
    unsigned char* data;
    pj_size_t size;
    pj_size_t used;
};

pj_size_t align_up(pj_size_t n) {
    // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
    return (n + kAlign - 1) & ~(kAlign - 1);
}

}  // namespace

struct pj_pool_t {
    char name[32];
    pj_size_t increment;
    pj_size_t used = 0;
    pj_size_t capacity = 0;
    std::vector<Block> blocks;
};

namespace {

bool add_block(pj_pool_t* pool, pj_size_t at_least) {
    // A block is at least the increment, and larger when one request needs more; with increment
    // 1000, a 1504-byte request gets a 1504-byte block.
    pj_size_t size = pool->increment > at_least ? pool->increment : at_least;
    size = align_up(size);
    auto* data = static_cast<unsigned char*>(std::malloc(size));
    if (!data) return false;
    pool->blocks.push_back({data, size, 0});
    pool->capacity += size;
    return true;
}

}  // namespace

pj_pool_t* pj_pool_create(const char* name, pj_size_t initial_size, pj_size_t increment_size) {
    auto* pool = new pj_pool_t;
    const char* pattern = name ? name : "pool%p";
    // Only the first "%p" is replaced, and the result is cut to 31 characters to fit name.
    const char* mark = std::strstr(pattern, "%p");
    if (mark) {
        char address[24];
        std::snprintf(address, sizeof(address), "%p", static_cast<void*>(pool));
        std::snprintf(pool->name, sizeof(pool->name), "%.*s%s%s", static_cast<int>(mark - pattern), pattern, address,
                      mark + 2);
    } else {
        std::snprintf(pool->name, sizeof(pool->name), "%s", pattern);
    }
    // An increment of 0 means 1000 bytes.
    pool->increment = increment_size ? increment_size : 1000;
    // With initial_size 0 no block exists until the first allocation.
    if (initial_size && !add_block(pool, initial_size)) {
        delete pool;
        return nullptr;
    }
    return pool;
}

void pj_pool_release(pj_pool_t* pool) {
    if (!pool) return;
    for (auto& b : pool->blocks) std::free(b.data);
    delete pool;
}

const char* pj_pool_getobjname(const pj_pool_t* pool) {
    return pool->name;
}

void* pj_pool_alloc(pj_pool_t* pool, pj_size_t size) {
    // A zero-byte request still takes 8 bytes, so each call returns a distinct pointer.
    const pj_size_t need = align_up(size ? size : 1);
    // Only the newest block is tried; space left in older blocks is never used again.
    if (pool->blocks.empty() || pool->blocks.back().size - pool->blocks.back().used < need) {
        if (!add_block(pool, need)) return nullptr;
    }
    Block& b = pool->blocks.back();
    void* p = b.data + b.used;
    b.used += need;
    pool->used += need;
    return p;
}

void* pj_pool_zalloc(pj_pool_t* pool, pj_size_t size) {
    void* p = pj_pool_alloc(pool, size);
    // Clears the requested size only, not the alignment padding.
    if (p) std::memset(p, 0, size);
    return p;
}

void* pj_pool_calloc(pj_pool_t* pool, pj_size_t count, pj_size_t elem_size) {
    // Rejects a count * elem_size that would wrap around pj_size_t.
    if (elem_size && count > static_cast<pj_size_t>(-1) / elem_size) return nullptr;
    return pj_pool_zalloc(pool, count * elem_size);
}

pj_size_t pj_pool_get_used_size(const pj_pool_t* pool) {
    return pool->used;
}

pj_size_t pj_pool_get_capacity(const pj_pool_t* pool) {
    return pool->capacity;
}

namespace {

pj_str_t* copy_text(pj_pool_t* pool, pj_str_t* dst, const char* src, pj_ssize_t len, bool with_null) {
    // A negative length copies nothing.
    if (len < 0) len = 0;
    const pj_size_t n = static_cast<pj_size_t>(len);
    char* p = static_cast<char*>(pj_pool_alloc(pool, n + (with_null ? 1 : 0)));
    if (!p) {
        // On failure dst is left empty rather than pointing at its old text.
        dst->ptr = nullptr;
        dst->slen = 0;
        return dst;
    }
    if (n) std::memcpy(p, src, n);
    // The terminator is stored past slen and not counted in it.
    if (with_null) p[n] = '\0';
    dst->ptr = p;
    dst->slen = len;
    return dst;
}

}  // namespace

pj_str_t* pj_strdup(pj_pool_t* pool, pj_str_t* dst, const pj_str_t* src) {
    return copy_text(pool, dst, src->ptr, src->slen, false);
}

pj_str_t* pj_strdup_with_null(pj_pool_t* pool, pj_str_t* dst, const pj_str_t* src) {
    return copy_text(pool, dst, src->ptr, src->slen, true);
}

pj_str_t* pj_strdup2(pj_pool_t* pool, pj_str_t* dst, const char* src) {
    return copy_text(pool, dst, src, src ? static_cast<pj_ssize_t>(std::strlen(src)) : 0, false);
}

pj_str_t* pj_strdup2_with_null(pj_pool_t* pool, pj_str_t* dst, const char* src) {
    return copy_text(pool, dst, src, src ? static_cast<pj_ssize_t>(std::strlen(src)) : 0, true);
}
