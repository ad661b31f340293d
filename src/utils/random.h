#pragma once

#include <cstdint>
#include <random>

namespace nivora::utils {

// The one source of randomness for pacing and human-like input; seeded in
// tests so that a failure reproduces.
class Random {
public:
    Random();  // seeded from the system
    explicit Random(std::uint64_t seed);

    // Uniform in [lo, hi].
    double uniform(double lo, double hi);
    // Uniform whole number in [lo, hi].
    long long randint(long long lo, long long hi);
    // True with probability p.
    bool chance(double p);

    std::mt19937_64& engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};

}  // namespace nivora::utils
