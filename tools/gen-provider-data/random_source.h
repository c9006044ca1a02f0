#pragma once
// A seeded pseudo-random source whose sequence is fixed by this code alone (xoshiro256**
// seeded through splitmix64): the standard library's distributions differ between
// implementations, and the data set must come out byte for byte the same everywhere.

#include <array>
#include <cstdint>
#include <span>

namespace gen {

class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed)
    {
        std::uint64_t x = seed;
        for (std::uint64_t &word : m_state) {
            x += 0x9e3779b97f4a7c15ULL;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }

    std::uint64_t next()
    {
        const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // Uniform in [0, n); n > 0. Rejection keeps it unbiased.
    std::uint64_t below(std::uint64_t n)
    {
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        std::uint64_t v;
        do
            v = next();
        while (v >= limit);
        return v % n;
    }

    // Uniform in [low, high], both included.
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        return low + std::int64_t(below(std::uint64_t(high - low) + 1));
    }

    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * 0x1.0p-53; }

    bool chance(double probability) { return unit() < probability; }

    template <typename T> const T &pick(std::span<const T> items)
    {
        return items[below(items.size())];
    }
    template <typename T, std::size_t N> const T &pick(const std::array<T, N> &items)
    {
        return items[below(N)];
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::array<std::uint64_t, 4> m_state{};
};

} // namespace gen
