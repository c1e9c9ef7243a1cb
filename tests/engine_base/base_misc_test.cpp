/*
 * Checks the small base services one at a time: fixed status numbers and their text, string
 * comparison with and without case, the seeded random generator, the memory pool, and the manual
 * clock. Each test stands alone. The clock test turns manual mode on and then off again, so later
 * tests see the normal clock.
 */
#include "engine/base/pj_clock.h"
#include "engine/base/pj_errno.h"
#include "engine/base/pj_pool.h"
#include "engine/base/pj_rand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace {

TEST(StatusCodes, HaveTheFixedNumbersAndTexts) {
    EXPECT_EQ(PJ_EINVAL, 70004);
    EXPECT_EQ(PJ_EINVALIDOP, 70013);
    EXPECT_EQ(PJMEDIA_CODEC_EUNSUP, 220080);
    EXPECT_EQ(PJMEDIA_CODEC_EPCMTOOSHORT, 220083);
    EXPECT_EQ(PJMEDIA_CODEC_EFRMINLEN, 220084);
    char buf[80];
    EXPECT_NE(std::string(pj_strerror(PJ_EINVAL, buf, sizeof(buf)).ptr).find("Invalid argument"), std::string::npos);
    char tiny[6];
    // With a 6-byte buffer the text is cut to 5 characters so the last byte can hold the
    // terminator, and slen gives the cut length rather than the full message length.
    pj_str_t cut = pj_strerror(PJMEDIA_CODEC_EUNSUP, tiny, sizeof(tiny));
    EXPECT_EQ(cut.slen, 5);
    EXPECT_EQ(tiny[5], '\0');
}

TEST(Strings, CompareWithAndWithoutCase) {
    struct Case {
        const char* a;
        const char* b;
        int exact;
        int nocase;
    };
    const Case cases[] = {
        {"g729a", "g729a", 0, 0}, {"G729A", "g729a", -1, 0}, {"speex", "speexx", -1, -1},
        {"", "", 0, 0},           {"pcmu", "PCMA", 1, 1},
    };
    for (const auto& c : cases) {
        pj_str_t a = pj_cstr(c.a), b = pj_cstr(c.b);
        // Only the sign of a comparison is promised, so each result is folded to -1, 0 or 1 before
        // it is compared with the table. "G729A" against "g729a" is -1 exactly because 'G' sorts
        // before 'g', but 0 without case.
        EXPECT_EQ(pj_strcmp(&a, &b) < 0 ? -1 : pj_strcmp(&a, &b) > 0 ? 1 : 0, c.exact) << c.a;
        EXPECT_EQ(pj_stricmp(&a, &b) < 0 ? -1 : pj_stricmp(&a, &b) > 0 ? 1 : 0, c.nocase) << c.a;
    }
    pj_str_t id = pj_cstr("G729A/8000/1");
    // Only the first n characters are compared. "g7" matches the start of "G729A/8000/1"
    // regardless of case, while "g722" differs at the fourth character.
    EXPECT_EQ(pj_strnicmp2(&id, "g7", 2), 0);
    EXPECT_NE(pj_strnicmp2(&id, "g722", 4), 0);
}

TEST(Random, SameSeedSameSequenceAndSpread) {
    pj_srand(123);
    const int a1 = pj_rand(), a2 = pj_rand();
    // Reseeding with the same value must replay the sequence from its start.
    pj_srand(123);
    EXPECT_EQ(pj_rand(), a1);
    EXPECT_EQ(pj_rand(), a2);
    // Seeds 0..999 (the millisecond part of a time) should spread over 0..1023.
    std::set<int> firsts;
    // The first values of 1000 consecutive seeds, taken modulo 1024, must fall into more than 500
    // distinct buckets. The check fails if many seeds collapse onto the same first values.
    for (unsigned s = 0; s < 1000; ++s) {
        pj_srand(s);
        const int r = pj_rand();
        ASSERT_GE(r, 0);
        firsts.insert(r % 1024);
    }
    EXPECT_GT(firsts.size(), 500u);
}

TEST(Pool, AllocatesAlignedAndCopiesText) {
    // The %p in the name pattern becomes the pool's address, so the name starts "g729a0x" and must
    // stay under 32 characters. The pool starts at 64 bytes and grows in 64-byte steps.
    pj_pool_t* pool = pj_pool_create("g729a%p", 64, 64);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(std::strncmp(pj_pool_getobjname(pool), "g729a0x", 7), 0);
    EXPECT_LT(std::strlen(pj_pool_getobjname(pool)), 32u);
    // Sizes 7, 14, ..., 343 are mostly not multiples of 8, yet every returned pointer must still
    // sit on an 8-byte boundary. Their total soon passes the 64-byte block, so the pool must grow.
    for (int i = 1; i < 50; ++i) {
        void* p = pj_pool_zalloc(pool, static_cast<pj_size_t>(i * 7));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
    }
    void* big = pj_pool_alloc(pool, 5000);  // larger than the increment
    ASSERT_NE(big, nullptr);
    // Writing the whole block shows that all 5000 bytes are really usable.
    std::memset(big, 0xAB, 5000);
    pj_str_t s;
    // The copy is terminated, so slen counts 11 characters and ptr can also be read as a C string.
    pj_strdup2_with_null(pool, &s, "13800138000");
    EXPECT_EQ(s.slen, 11);
    EXPECT_STREQ(s.ptr, "13800138000");
    pj_pool_release(pool);
}

TEST(Clock, ManualModeMovesOnlyWhenAdvanced) {
    // In manual mode both clocks move only through pj_clock_advance, so a 1250 ms step appears
    // exactly in both the tick count and the wall time.
    pj_clock_set_manual(true);
    pj_time_val t0, w0, t1, w1;
    pj_gettickcount(&t0);
    pj_gettimeofday(&w0);
    pj_clock_advance(1250);
    pj_gettickcount(&t1);
    pj_gettimeofday(&w1);
    EXPECT_EQ(PJ_TIME_VAL_MSEC(t1) - PJ_TIME_VAL_MSEC(t0), 1250);
    EXPECT_EQ(PJ_TIME_VAL_MSEC(w1) - PJ_TIME_VAL_MSEC(w0), 1250);
    pj_time_val wall{1700000000, 999};
    // Setting the wall time replaces it outright with the given seconds and milliseconds.
    pj_clock_set_wall(&wall);
    pj_gettimeofday(&w1);
    EXPECT_EQ(w1.sec, 1700000000);
    EXPECT_EQ(w1.msec, 999);
    pj_clock_set_manual(false);

    // Normalizing 1 s and -1500 ms borrows from the seconds, and the total stays 1000 - 1500 =
    // -500 ms.
    pj_time_val t{1, -1500};
    pj_time_val_normalize(&t);
    EXPECT_EQ(PJ_TIME_VAL_MSEC(t), -500);
}

}  // namespace
