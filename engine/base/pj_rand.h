// The engine's pseudo-random generator: one process-wide sequence, so that a
// given seed always yields the same numbers (the port offset relies on this).
#pragma once

// Seeds the sequence.
void pj_srand(unsigned int seed);
// Next number, 0 to 2147483647.
int pj_rand(void);
