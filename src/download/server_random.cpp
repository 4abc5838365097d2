#include "download/server_random.h"

namespace korvane {
namespace {

// libstdc++'s uniform_int_distribution is not specified by the standard; a plain modulo
// of the 32-bit output keeps seeded sequences the same on every platform.
int draw(std::mt19937& engine, int lowest, int highest) {
    if (highest <= lowest) {
        return lowest;
    }
    const auto span = static_cast<std::uint32_t>(highest - lowest + 1);
    return lowest + static_cast<int>(engine() % span);
}

}  // namespace

int SystemServerRandom::next(int lowest, int highest) {
    thread_local std::mt19937 engine{std::random_device{}()};
    return draw(engine, lowest, highest);
}

int SeededServerRandom::next(int lowest, int highest) {
    return draw(m_engine, lowest, highest);
}

}  // namespace korvane
