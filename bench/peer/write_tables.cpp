// The peer's tides.out: the results header and the constituents' headings first, then the data
// lines a chunk of positions at a time on all threads: each chunk is interpolated for every
// constituent at once (phasors weighted by the barycentric weights and summed in double,
// amplitude and phase back with sqrt and atan2), its lines formatted for every constituent
// into one buffer, and each constituent's run of lines written with pwrite at its offset in
// the file. Every data line is 100 bytes, so the offsets follow from the counts alone.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "parallel.h"
#include "peer.h"

namespace peer {

namespace {

constexpr std::size_t line_width = 100;    // 99 columns and the line end
constexpr std::size_t heading_width = 15;  // "\n\n " + ten characters + "\n\n"
constexpr std::size_t chunk_positions = 1024;

// Fields are rendered right to left from the value scaled and rounded to the nearest integer
// (ties to even) in double precision, to_chars only for what does not fit that (infinities,
// NaN, huge values). A coordinate times 10^6 is exact in double, so its digits are exactly
// rounded; elsewhere, near a halfway point, the last digit may differ from an exactly rounded
// one, which the peer allows itself.
constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

// 10^e for the exponents of 32-bit floats and their five-digit mantissas.
const std::vector<double> powers_of_ten_wide = [] {
    std::vector<double> t(121);
    for (int i = 0; i < 121; ++i) t[i] = std::pow(10.0, i - 60);
    return t;
}();

double ten_to(int e) { return powers_of_ten_wide[static_cast<std::size_t>(std::clamp(e, -60, 60) + 60)]; }

const char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of n right to left ending before p, at least `least` of them; returns the
// first digit written.
char* put_digits(char* p, unsigned long long n, int least) {
    while (n >= 100 || least > 2) {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * (n % 100), 2);
        n /= 100;
        least -= 2;
    }
    if (n >= 10 || least == 2) {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * n, 2);
    } else {
        *--p = static_cast<char>('0' + n);
    }
    return p;
}

// x rounded to the nearest integer, ties to even, for 0 <= x < 2^52 (the default rounding mode).
double round_to_integer(double x) {
    constexpr double shift = 4503599627370496.0;  // 2^52
    return (x + shift) - shift;                   // without fast-math the compiler keeps both steps
}

void put_text(char* out, int width, const char* text, std::size_t length) {
    if (length > static_cast<std::size_t>(width)) {
        std::memset(out, '*', static_cast<std::size_t>(width));
        return;
    }
    std::memset(out, ' ', width - length);
    std::memcpy(out + width - length, text, length);
}

void put_non_finite(char* out, int width, double value) {
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    put_text(out, width, text, static_cast<std::size_t>(r.ptr - text));
}

void put_fixed(char* out, int width, double value, int decimals) {
    const double scaled = std::fabs(value) * powers_of_ten[decimals];
    if (!(scaled < 1e15)) return put_non_finite(out, width, value);
    const auto n = static_cast<unsigned long long>(round_to_integer(scaled));
    const unsigned long long unit = static_cast<unsigned long long>(powers_of_ten[decimals]);
    char text[32];
    char* p = put_digits(text + sizeof text, n % unit, decimals);
    *--p = '.';
    p = put_digits(p, n / unit, 1);
    if (value < 0 && n != 0) *--p = '-';
    put_text(out, width, p, static_cast<std::size_t>(text + sizeof text - p));
}

// 0.ddddde+xx: five significant digits, the exponent that puts the point before the first.
void put_exponent(char* out, int width, double value) {
    const double v = std::fabs(value);
    if (!std::isfinite(v)) return put_non_finite(out, width, value);
    char text[12] = {'-', '0', '.', '0', '0', '0', '0', '0', 'E', '+', '0', '0'};
    if (v != 0.0) {
        // 2^(e2-1) <= v < 2^e2 gives the decimal exponent to within one; the table settles it.
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        const int e2 = static_cast<int>(bits >> 52) - 1022;
        int exponent = ((e2 - 1) * 78913 >> 18) + 1;  // floor((e2 - 1) log10 2) + 1
        if (v >= ten_to(exponent)) ++exponent;
        auto mantissa = static_cast<unsigned>(round_to_integer(v * ten_to(5 - exponent)));
        if (mantissa >= 100000) {
            mantissa = 10000;
            ++exponent;
        }
        put_digits(text + 8, mantissa, 5);
        text[9] = exponent < 0 ? '-' : '+';
        std::memcpy(text + 10, digit_pairs + 2 * (std::abs(exponent) % 100), 2);
    }
    if (value < 0)
        put_text(out, width, text, 12);
    else
        put_text(out, width, text + 1, 11);
}

// Columns 1 to 27 of every data line of a position: its longitude and latitude.
constexpr std::size_t prefix_width = 27;

void render_prefix(char* out, float x, float y) {
    std::memset(out, ' ', prefix_width);
    put_fixed(out + 1, 11, x, 6);
    put_fixed(out + 14, 11, y, 6);
}

// Columns 28 to 99 and the line end: amplitude and phase of the three quantities.
void render_values(char* out, const double* values) {
    std::memset(out, ' ', line_width - 1 - prefix_width);
    for (int q = 0; q < 3; ++q) {
        put_exponent(out + 25 * q, 12, values[2 * q]);
        put_fixed(out + 14 + 25 * q, 8, values[2 * q + 1], 3);
    }
    out[line_width - 1 - prefix_width] = '\n';
}

void write_at(int fd, const std::string& name, const char* data, std::size_t size, std::size_t offset) {
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail(name, std::strerror(errno));
        data += put;
        size -= static_cast<std::size_t>(put);
        offset += static_cast<std::size_t>(put);
    }
}

// Amplitude and phase of the three quantities of every constituent at one position, six
// doubles per constituent.
void interpolate(const Placement& p, const Mesh& mesh, const Harmonics& harmonics, const NodesInUse& in_use,
                 double* values) {
    const std::size_t nhc = static_cast<std::size_t>(harmonics.nhc);
    if (p.element < 0) {
        std::fill(values, values + 6 * nhc, 0.0);
        return;
    }
    const float* node[3];
    for (int s = 0; s < 3; ++s) {
        const std::int32_t n = mesh.nodes[3 * static_cast<std::size_t>(p.element) + s];
        node[s] = harmonics.phasors.get() + 6 * nhc * static_cast<std::size_t>(in_use.slot[n]);
    }
    constexpr double to_degrees = 180.0 / 3.14159265358979323846;
    for (std::size_t at = 0; at < 6 * nhc; at += 2) {
        const double re = p.weight[0] * node[0][at] + p.weight[1] * node[1][at] + p.weight[2] * node[2][at];
        const double im = p.weight[0] * node[0][at + 1] + p.weight[1] * node[1][at + 1] + p.weight[2] * node[2][at + 1];
        double phase = std::atan2(im, re) * to_degrees;
        if (phase < 0) phase += 360.0;
        values[at] = std::sqrt(re * re + im * im);
        values[at + 1] = phase;
    }
}

// Asks for the node rows of a position that comes a few places later, so that they are in the
// cache when it is interpolated.
void prefetch_rows(const Placement& p, const Mesh& mesh, const Harmonics& harmonics, const NodesInUse& in_use) {
    if (p.element < 0) return;
    const std::size_t row = 6 * static_cast<std::size_t>(harmonics.nhc);
    for (int s = 0; s < 3; ++s) {
        const char* at = reinterpret_cast<const char*>(
            harmonics.phasors.get() +
            row * static_cast<std::size_t>(in_use.slot[mesh.nodes[3 * static_cast<std::size_t>(p.element) + s]]));
        for (std::size_t b = 0; b < row * sizeof(float); b += 64) __builtin_prefetch(at + b);
    }
}

}  // namespace

void write_tables(const std::string& name, const Positions& positions, const Harmonics& harmonics,
                  const std::vector<Placement>& placements, const Mesh& mesh, const NodesInUse& in_use) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(name, std::strerror(errno));
    static const char header[] =
        "\n\n        Constituent             Elevation                East Velocity            North Velocity\n"
        "           Name/              Amplitude     Phase      Amplitude     Phase      Amplitude     Phase\n"
        "     Lon          Lat            (m)        (deg)         (m/s)      (deg)         (m/s)      (deg)\n\n";
    constexpr std::size_t header_size = sizeof header - 1;
    write_at(fd, name, header, header_size, 0);

    const std::size_t nout = positions.x.size(), nhc = static_cast<std::size_t>(harmonics.nhc);
    const std::size_t table_size = heading_width + nout * line_width;
    auto lines_at = [&](std::size_t k) { return header_size + k * table_size + heading_width; };
    if (nout > 0) {
        for (std::size_t k = 0; k < nhc; ++k) {
            const std::string heading = "\n\n " + harmonics.names[k] + "\n\n";
            write_at(fd, name, heading.data(), heading.size(), lines_at(k) - heading_width);
        }
        parallel_pieces(nout, chunk_positions, [&](std::size_t first, std::size_t last) {
            const std::size_t count = last - first;
            std::vector<char> text(nhc * count * line_width);
            std::vector<double> values(6 * nhc);
            constexpr std::size_t ahead = 4;  // positions whose node rows are fetched ahead
            for (std::size_t i = first; i < last; ++i) {
                if (i + ahead < last) prefetch_rows(placements[i + ahead], mesh, harmonics, in_use);
                interpolate(placements[i], mesh, harmonics, in_use, values.data());
                char* line = text.data() + (i - first) * line_width;
                render_prefix(line, positions.x[i], positions.y[i]);
                render_values(line + prefix_width, values.data());
                for (std::size_t k = 1; k < nhc; ++k) {
                    char* other = line + k * count * line_width;
                    std::memcpy(other, line, prefix_width);
                    render_values(other + prefix_width, values.data() + 6 * k);
                }
            }
            for (std::size_t k = 0; k < nhc; ++k) {
                write_at(fd, name, text.data() + k * count * line_width, count * line_width,
                         lines_at(k) + first * line_width);
            }
        });
    }
    if (::close(fd) != 0) fail(name, std::strerror(errno));
}

}  // namespace peer
