#pragma once
// Hash table sizes: a prime not less than a wanted count, from a table of every hundredth prime
// (the (100*i + 101)-th prime at entry i: 547, 1229, ... 29003927).

// The smallest table prime not less than n; 547 for any n up to 547; n itself above the table.
int PrimeNumber(int n);
