// Morton order of the positions for the batch locator (see visiting_order.h): a key per position
// from its cell, the bits of column and row interleaved, and a radix sort of key and index.
#include "locate/visiting_order.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tides {

namespace {

// The 15 bits of v spread to the even bits of a 32-bit word.
std::uint32_t spread_bits(std::uint32_t v) {
    v = (v | v << 8) & 0x00ff00ffu;
    v = (v | v << 4) & 0x0f0f0f0fu;
    v = (v | v << 2) & 0x33333333u;
    v = (v | v << 1) & 0x55555555u;
    return v;
}

}  // namespace

std::vector<std::uint32_t> visiting_order(const float* x, const float* y, std::size_t n) {
    float xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(std::isfinite(x[i]) && std::isfinite(y[i]))) continue;
        xlo = std::min(xlo, x[i]);
        xhi = std::max(xhi, x[i]);
        ylo = std::min(ylo, y[i]);
        yhi = std::max(yhi, y[i]);
    }
    // In double, so that the widest spans of floats neither overflow nor lose the scale.
    const double sx = xhi > xlo ? 32767.0 / (static_cast<double>(xhi) - xlo) : 0.0;
    const double sy = yhi > ylo ? 32767.0 / (static_cast<double>(yhi) - ylo) : 0.0;
    std::vector<std::uint64_t> keyed(n), other(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t key = 0xffffffffu;
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            const auto column = static_cast<std::uint32_t>((x[i] - static_cast<double>(xlo)) * sx);
            const auto row = static_cast<std::uint32_t>((y[i] - static_cast<double>(ylo)) * sy);
            key = spread_bits(std::min(column, 32767u)) | spread_bits(std::min(row, 32767u)) << 1;
        }
        keyed[i] = key << 32 | i;
    }
    // Four passes of eight bits over the key, stable, so that equal keys keep the list order.
    for (int shift = 32; shift < 64; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (std::uint64_t k : keyed) ++start[((k >> shift) & 0xff) + 1];
        for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
        for (std::uint64_t k : keyed) other[start[(k >> shift) & 0xff]++] = k;
        keyed.swap(other);
    }
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(keyed[i]);
    return order;
}

}  // namespace tides
