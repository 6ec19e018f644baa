// decimal against double on the work of report sums: adding amounts, price times quantity, shares
// by division, and the text forms the amounts are read from and written to.
#include "pelmarlib/core/Decimal.h"

#include "platform/base/string/CString.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Both the length of the input vectors and the factor in SetItemsProcessed, so the reported rate
// is per single amount, not per pass over the vector.
constexpr int kCount = 1000;

// Amounts with two fraction digits up to 100 000.00, as the report tables hold them.
std::vector<std::u16string> AmountTexts() {
    // The fixed seed gives the same amounts at each call, so the decimal and double benchmarks
    // work on equal data and runs can be compared.
    std::mt19937 rng(42);
    std::vector<std::u16string> texts;
    for (int i = 0; i < kCount; ++i) {
        // The remainder is a whole number of cents from 0 to 9999999, so the largest amount is
        // 99999.99.
        const unsigned cents = rng() % 10000000;
        // The two cent digits are written one by one to keep a leading zero: 1205 cents gives
        // "12", ".", "0" and "5", that is 12.05, where to_string(5) alone would give 12.5.
        std::string s =
            std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) + std::to_string(cents % 10);
        // Widening char by char is enough, as the text holds only ASCII digits and a point.
        texts.emplace_back(s.begin(), s.end());
    }
    return texts;
}

std::vector<decimal> Amounts() {
    std::vector<decimal> v;
    for (const std::u16string& t : AmountTexts())
        v.emplace_back(t.c_str());
    return v;
}

// Converted from the decimals, so both kinds hold the same amounts in the same order.
std::vector<double> AmountDoubles() {
    std::vector<double> v;
    for (const decimal& d : Amounts())
        v.push_back(d.ToDouble());
    return v;
}

void BM_DecimalSum(benchmark::State& state) {
    // Prepared before the loop, so that parsing the texts is not timed.
    const std::vector<decimal> amounts = Amounts();
    for (auto _ : state) {
        // A fresh sum in each iteration keeps its size from growing with the iteration count.
        decimal sum;
        for (const decimal& a : amounts)
            sum += a;
        // Marks the sum as used; otherwise the compiler could drop the additions.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DecimalSum);

// The same additions as BM_DecimalSum after SetDigits(2) on the sum, so the difference between the
// two is what that setting costs.
void BM_DecimalSumRounded(benchmark::State& state) {
    const std::vector<decimal> amounts = Amounts();
    for (auto _ : state) {
        decimal sum;
        sum.SetDigits(2);
        for (const decimal& a : amounts)
            sum += a;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DecimalSumRounded);

void BM_DoubleSum(benchmark::State& state) {
    const std::vector<double> amounts = AmountDoubles();
    for (auto _ : state) {
        double sum = 0;
        for (double a : amounts)
            sum += a;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DoubleSum);

void BM_DecimalMultiply(benchmark::State& state) {
    const std::vector<decimal> amounts = Amounts();
    // One more fraction digit than the amounts have: 12.05 times 3.5 is 42.175.
    const decimal quantity(u"3.5");
    for (auto _ : state) {
        for (const decimal& a : amounts)
            benchmark::DoNotOptimize(a * quantity);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DecimalMultiply);

void BM_DoubleMultiply(benchmark::State& state) {
    const std::vector<double> amounts = AmountDoubles();
    double quantity = 3.5;
    // Hides the value from the compiler, which could otherwise build the known constant into the
    // loop.
    benchmark::DoNotOptimize(quantity);
    for (auto _ : state) {
        for (double a : amounts)
            benchmark::DoNotOptimize(a * quantity);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DoubleMultiply);

// A share that does not come out even: the quotient takes all 28 digits.
void BM_DecimalDivide(benchmark::State& state) {
    const std::vector<decimal> amounts = Amounts();
    const decimal parts(u"7");
    for (auto _ : state) {
        for (const decimal& a : amounts)
            benchmark::DoNotOptimize(a / parts);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DecimalDivide);

// A divisor with many digits, the slow case of the long division.
void BM_DecimalDivideLong(benchmark::State& state) {
    const std::vector<decimal> amounts = Amounts();
    // Given as text because a double keeps only about 17 significant digits, and this divisor has
    // 29.
    const decimal rate(u"1.3883951931889807775246422749");
    for (auto _ : state) {
        for (const decimal& a : amounts)
            benchmark::DoNotOptimize(a / rate);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DecimalDivideLong);

void BM_DoubleDivide(benchmark::State& state) {
    const std::vector<double> amounts = AmountDoubles();
    double parts = 7;
    // As with the quantity in BM_DoubleMultiply, the divisor must not be a constant known to the
    // compiler.
    benchmark::DoNotOptimize(parts);
    for (auto _ : state) {
        for (double a : amounts)
            benchmark::DoNotOptimize(a / parts);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DoubleDivide);

// Times the constructor from text alone, as the texts are made beforehand.
void BM_DecimalFromText(benchmark::State& state) {
    const std::vector<std::u16string> texts = AmountTexts();
    for (auto _ : state) {
        for (const std::u16string& t : texts)
            benchmark::DoNotOptimize(decimal(t.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DecimalFromText);

void BM_DecimalToText(benchmark::State& state) {
    const std::vector<decimal> amounts = Amounts();
    for (auto _ : state) {
        for (const decimal& a : amounts)
            benchmark::DoNotOptimize(a.ToString(2));
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DecimalToText);

void BM_DecimalFromDouble(benchmark::State& state) {
    const std::vector<double> amounts = AmountDoubles();
    for (auto _ : state) {
        for (double a : amounts)
            benchmark::DoNotOptimize(decimal(a));
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DecimalFromDouble);

// The amounts spread evenly from 0 to 99999.99, so about half exceed the limit and the results
// follow no pattern; exactly 50000.00 does not count.
void BM_DecimalCompareWithLong(benchmark::State& state) {
    const std::vector<decimal> amounts = Amounts();
    for (auto _ : state) {
        // Counting the results gives each comparison a use, so one DoNotOptimize after the loop is
        // enough.
        int positive = 0;
        for (const decimal& a : amounts)
            positive += a > 50000;
        benchmark::DoNotOptimize(positive);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DecimalCompareWithLong);

} // namespace
