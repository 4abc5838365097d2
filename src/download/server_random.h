#pragma once

#include <cstdint>
#include <random>

namespace korvane {

// Source of the random server numbers in tile URLs. Tests and `--seed` inject a seeded one.
class ServerRandom {
public:
    virtual ~ServerRandom() = default;
    // A whole number drawn uniformly from lowest..highest, both included.
    virtual int next(int lowest, int highest) = 0;
};

// Draws from a per-thread generator seeded by the system; safe from any thread.
class SystemServerRandom final : public ServerRandom {
public:
    int next(int lowest, int highest) override;
};

// Repeatable sequence for a fixed seed. Not thread-safe: one instance per thread.
class SeededServerRandom final : public ServerRandom {
public:
    explicit SeededServerRandom(std::uint32_t seed) : m_engine(seed) {}
    int next(int lowest, int highest) override;

private:
    std::mt19937 m_engine;
};

}  // namespace korvane
