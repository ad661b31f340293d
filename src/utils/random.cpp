#include "utils/random.h"

#include <utility>

namespace nivora::utils {

Random::Random() : engine_(std::random_device{}()) {}

Random::Random(std::uint64_t seed) : engine_(seed) {}

double Random::uniform(double lo, double hi)
{
    if (hi < lo) {
        std::swap(lo, hi);
    }
    if (lo == hi) {
        return lo;
    }
    return std::uniform_real_distribution<double>(lo, hi)(engine_);
}

long long Random::randint(long long lo, long long hi)
{
    if (hi < lo) {
        std::swap(lo, hi);
    }
    return std::uniform_int_distribution<long long>(lo, hi)(engine_);
}

bool Random::chance(double p) { return uniform(0.0, 1.0) < p; }

}  // namespace nivora::utils
