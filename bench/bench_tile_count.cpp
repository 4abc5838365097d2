// Counting the tiles of an area must not enumerate them: a country at every zoom level
// should cost about as much as a street.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "core/area.h"

namespace {

using namespace korvane;

void countArea(benchmark::State& state, const char* area) {
    const LatLngList vertices = strToArray(area);
    ZoomLevelArray zooms{};
    zooms.fill(true);
    for (auto _ : state) {
        std::int64_t total = 0;
        TileBounds bounds = calculateTileBounds(zooms, vertices, Tiling::WebMercator, total);
        benchmark::DoNotOptimize(bounds);
        benchmark::DoNotOptimize(total);
    }
}

// China's bounding rectangle, and a small town rectangle.
BENCHMARK_CAPTURE(countArea, country_rectangle_22_zooms, "73.5,53.5,135.0,18.0");
BENCHMARK_CAPTURE(countArea, town_rectangle_22_zooms, "110.56641,25.41847,109.93469,25.02091");
// A 100-vertex polygon.
BENCHMARK_CAPTURE(countArea, polygon_100_vertices_22_zooms, [] {
    static std::string text;
    for (int i = 0; i < 100; ++i) {
        const double angle = i * 3.14159265358979 / 50;
        text += std::to_string(110 + 5 * std::cos(angle)) + "," + std::to_string(30 + 5 * std::sin(angle)) +
                (i < 99 ? "," : "");
    }
    return text.c_str();
}());

}  // namespace
