/*
 * Rounds a wanted count up to a prime by binary search in a table that a sieve fills on the first
 * call needing it.
 */
#include "pelmarlib/core/PrimeNumber.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kTableSize = 17999;
constexpr int kLargestPrime = 29003927;

// Sieved once on first use instead of carried as 18,000 literals.
const std::vector<int>& PrimeTable() {
    static const std::vector<int> table = [] {
        std::vector<bool> composite(static_cast<size_t>(kLargestPrime) + 1, false);
        std::vector<int> result;
        result.reserve(kTableSize);
        int nCount = 0;
        for (int i = 2; i <= kLargestPrime && static_cast<int>(result.size()) < kTableSize; ++i) {
            if (composite[static_cast<size_t>(i)])
                continue;
            ++nCount;
            // Count 101 stores 547 and count 201 stores 1229; the primes between are passed over.
            if (nCount >= 101 && (nCount - 101) % 100 == 0)
                result.push_back(i);
            // Smaller multiples already carry a smaller factor's mark. The square needs 64 bits:
            // from i = 46341 on it overflows an int.
            for (long long j = static_cast<long long>(i) * i; j <= kLargestPrime; j += i)
                composite[static_cast<size_t>(j)] = true;
        }
        return result;
    }();
    return table;
}

} // namespace

int PrimeNumber(int n) {
    if (n > kLargestPrime)
        return n;
    const std::vector<int>& table = PrimeTable();
    // For 548 this finds 1229.
    const auto it = std::lower_bound(table.begin(), table.end(), n);
    return it == table.end() ? n : *it;
}
