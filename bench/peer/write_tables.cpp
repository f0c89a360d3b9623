// The peer's tides.out: every position interpolated for every constituent at once by all
// threads (phasors weighted by the barycentric weights, amplitude and phase back with sqrt and
// atan2), then one table per constituent in the tool's layout, its data lines all of one width
// so that each thread renders its positions straight into their place. A
// writer thread writes one table while the next is rendered.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "parallel.h"
#include "peer.h"

namespace peer {

namespace {

constexpr std::size_t line_width = 100;  // 99 columns and the line end

// Fields are rendered right to left from the value rounded to an integer in double precision,
// to_chars only for what does not fit that (infinities, NaN, huge values); near a halfway point
// the last digit may differ from an exactly rounded one, which the peer allows itself.
constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

// 10^e for the exponents of 32-bit floats and their five-digit mantissas.
const std::vector<double> powers_of_ten_wide = [] {
    std::vector<double> t(121);
    for (int i = 0; i < 121; ++i) t[i] = std::pow(10.0, i - 60);
    return t;
}();

double ten_to(int e) { return powers_of_ten_wide[static_cast<std::size_t>(e + 60)]; }

void put_text(char* out, int width, const char* text, std::size_t length) {
    if (length > static_cast<std::size_t>(width)) {
        std::memset(out, '*', static_cast<std::size_t>(width));
        return;
    }
    std::memset(out, ' ', width - length);
    std::memcpy(out + width - length, text, length);
}

void put_fixed(char* out, int width, float value, int decimals) {
    const double scaled = std::nearbyint(static_cast<double>(value) * powers_of_ten[decimals]);
    if (!(std::fabs(scaled) < 1e15)) {
        char text[64];
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
        put_text(out, width, text, static_cast<std::size_t>(r.ptr - text));
        return;
    }
    unsigned long long n = static_cast<unsigned long long>(std::fabs(scaled));
    char* p = out + width;
    for (int d = 0; d < decimals; ++d, n /= 10) *--p = static_cast<char>('0' + n % 10);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && p > out);
    if (value < 0 && p > out) *--p = '-';
    if (n > 0) std::memset(out, '*', static_cast<std::size_t>(width));
    else std::memset(out, ' ', static_cast<std::size_t>(p - out));
}

// 0.ddddde+xx: five significant digits, the exponent that puts the point before the first.
void put_exponent(char* out, int width, float value) {
    char text[16] = "0.00000E+00";
    const double v = std::fabs(static_cast<double>(value));
    if (!std::isfinite(v)) {
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
        put_text(out, width, text, static_cast<std::size_t>(r.ptr - text));
        return;
    }
    std::size_t length = 11;
    if (v != 0.0) {
        // 2^(e2-1) <= v < 2^e2 gives the decimal exponent to within one; the table settles it.
        int e2 = 0;
        std::frexp(v, &e2);
        int exponent = static_cast<int>(std::floor((e2 - 1) * 0.30102999566398120)) + 1;
        if (v >= ten_to(exponent)) ++exponent;
        double mantissa = std::nearbyint(v * ten_to(5 - exponent));
        if (mantissa >= 1e5) {
            mantissa = 1e4;
            ++exponent;
        }
        unsigned n = static_cast<unsigned>(mantissa);
        for (int d = 6; d >= 2; --d, n /= 10) text[d] = static_cast<char>('0' + n % 10);
        text[8] = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        text[9] = static_cast<char>('0' + magnitude / 10 % 10);
        text[10] = static_cast<char>('0' + magnitude % 10);
    }
    if (value < 0) {
        std::memmove(text + 1, text, length++);
        text[0] = '-';
    }
    put_text(out, width, text, length);
}

// Columns 1 to 27 of every data line of a position: its longitude and latitude, rendered once
// and copied into each table.
constexpr std::size_t prefix_width = 27;

void render_prefix(char* out, float x, float y) {
    std::memset(out, ' ', prefix_width);
    put_fixed(out + 1, 11, x, 6);
    put_fixed(out + 14, 11, y, 6);
}

void render_line(char* out, const char* prefix, const float* values) {
    std::memcpy(out, prefix, prefix_width);
    std::memset(out + prefix_width, ' ', line_width - 1 - prefix_width);
    for (int q = 0; q < 3; ++q) {
        put_exponent(out + 27 + 25 * q, 12, values[2 * q]);
        put_fixed(out + 41 + 25 * q, 8, values[2 * q + 1], 3);
    }
    out[line_width - 1] = '\n';
}

void write_all(int fd, const std::string& name, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size < (std::size_t{1} << 30) ? size : (std::size_t{1} << 30));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail(name, std::strerror(errno));
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

// Amplitude and phase of the three quantities, six floats per constituent and position, the
// table of constituent k from 6 * k * nout. A position's three nodes are read once for all
// constituents, their phasors side by side.
std::vector<float> interpolate(const Positions& positions, const Harmonics& harmonics,
                               const std::vector<Placement>& placements, const Mesh& mesh) {
    const std::size_t nout = positions.x.size(), nhc = static_cast<std::size_t>(harmonics.nhc);
    std::vector<float> values(6 * nhc * nout, 0.0f);
    parallel_pieces(nout, 4096, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const Placement& p = placements[i];
            if (p.element < 0) continue;
            const float* node[3];
            for (int s = 0; s < 3; ++s) {
                node[s] = harmonics.phasors.data() + 6 * nhc * mesh.nodes[3 * static_cast<std::size_t>(p.element) + s];
            }
            for (std::size_t k = 0; k < nhc; ++k) {
                float* out = values.data() + 6 * (k * nout + i);
                for (int q = 0; q < 6; q += 2) {
                    const std::size_t at = 6 * k + q;
                    const float re = p.weight[0] * node[0][at] + p.weight[1] * node[1][at] + p.weight[2] * node[2][at];
                    const float im =
                        p.weight[0] * node[0][at + 1] + p.weight[1] * node[1][at + 1] + p.weight[2] * node[2][at + 1];
                    float phase = std::atan2(im, re) * (180.0f / 3.14159265f);
                    if (phase < 0) phase += 360.0f;
                    out[q] = std::sqrt(re * re + im * im);
                    out[q + 1] = phase;
                }
            }
        }
    });
    return values;
}

}  // namespace

void write_tables(const std::string& name, const Positions& positions, const Harmonics& harmonics,
                  const std::vector<Placement>& placements, const Mesh& mesh) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(name, std::strerror(errno));
    static const char header[] =
        "\n\n        Constituent             Elevation                East Velocity            North Velocity\n"
        "           Name/              Amplitude     Phase      Amplitude     Phase      Amplitude     Phase\n"
        "     Lon          Lat            (m)        (deg)         (m/s)      (deg)         (m/s)      (deg)\n\n";
    write_all(fd, name, header, sizeof header - 1);

    const std::size_t nout = positions.x.size();
    if (nout > 0) {
        const std::vector<float> values = interpolate(positions, harmonics, placements, mesh);
        std::vector<char> prefixes(nout * prefix_width);
        parallel_pieces(nout, 4096, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) render_prefix(&prefixes[i * prefix_width], positions.x[i], positions.y[i]);
        });
        std::vector<char> tables[2];
        std::thread writer;
        for (std::size_t k = 0; k < static_cast<std::size_t>(harmonics.nhc); ++k) {
            std::vector<char>& table = tables[k % 2];
            const std::string heading = "\n\n " + harmonics.names[k] + "\n\n";
            table.resize(heading.size() + nout * line_width);
            std::memcpy(table.data(), heading.data(), heading.size());
            char* lines = table.data() + heading.size();
            parallel_pieces(nout, 4096, [&](std::size_t first, std::size_t last) {
                for (std::size_t i = first; i < last; ++i) {
                    render_line(lines + i * line_width, &prefixes[i * prefix_width], values.data() + 6 * (k * nout + i));
                }
            });
            if (writer.joinable()) writer.join();
            writer = std::thread([&, fd] { write_all(fd, name, table.data(), table.size()); });
        }
        if (writer.joinable()) writer.join();
    }
    if (::close(fd) != 0) fail(name, std::strerror(errno));
}

}  // namespace peer
