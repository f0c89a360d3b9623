// Times the element index against the plain scan on a graded random mesh (graded_mesh.h): the
// build, one pass of single-threaded queries over positions of which 3% lie outside (in holes or
// beyond the outer rim), the same positions shifted by 360 degrees in longitude (all far
// outside), and the scan on a subset; every subset result is checked against the scan. Times are
// the best of three runs. Then, on a few far positions, how many elements the scan's own rounding
// leaves in doubt against each form of the bound (element_bound.h).
// usage: locator_bench [RADIAL ANGULAR POSITIONS SCAN_SUBSET [COVERING DIAGONALS]]  (default: the
// full-size case); with COVERING or DIAGONALS, that many large elements are added over the mesh
// and the far positions are left out.
//        locator_bench --case DIR [DUMP]: the mesh and positions of a case folder (coastdata.grd
// and tides.in, node numbers taken as slots), the build and one pass over the positions in the
// run's visiting order, both on one thread and the best of five; DUMP receives, position by
// position, the element chosen and the bits of its index, for comparing two builds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graded_mesh.h"
#include "locate/element_index.h"
#include "locate/element_locator.h"
#include "locate/visiting_order.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Position {
    float x, y;
};

std::vector<Position> positions_for(const tides_test::GradedMesh& g, const tides_test::GradedMeshOptions& o,
                                    int count) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const tides::Mesh& m = g.mesh;
    std::vector<Position> out;
    for (int i = 0; i < count; ++i) {
        if (i % 100 < 97 || g.hole_centres.empty()) {
            const auto j = static_cast<std::size_t>(1 + rng() % static_cast<unsigned>(m.ne));
            double b1 = unit(rng), b2 = unit(rng);
            if (b1 + b2 > 1.0) b1 = 1.0 - b1, b2 = 1.0 - b2;
            const double b3 = 1.0 - b1 - b2;
            const auto n1 = static_cast<std::size_t>(m.nm1[j]), n2 = static_cast<std::size_t>(m.nm2[j]),
                       n3 = static_cast<std::size_t>(m.nm3[j]);
            out.push_back({static_cast<float>(b1 * m.x[n1] + b2 * m.x[n2] + b3 * m.x[n3]),
                           static_cast<float>(b1 * m.y[n1] + b2 * m.y[n2] + b3 * m.y[n3])});
        } else if (i % 2 == 0) {
            const auto& h = g.hole_centres[rng() % g.hole_centres.size()];
            out.push_back({h.first, h.second});
        } else {
            const double t = unit(rng) * 1.5, r = o.outer_radius * (1.0 + 0.05 * unit(rng));
            out.push_back({static_cast<float>(o.x0 + r * std::cos(t)), static_cast<float>(o.y0 + r * std::sin(t))});
        }
    }
    return out;
}

bool same(const tides::ElementChoice& a, bool fa, const tides::ElementChoice& b, bool fb) {
    if (fa != fb || std::memcmp(&a.aemin, &b.aemin, sizeof(float)) != 0) return false;
    if (!fa) return true;
    return a.nne == b.nne && a.n1 == b.n1 && a.n2 == b.n2 && a.n3 == b.n3 &&
           std::memcmp(&a.area, &b.area, sizeof(float)) == 0;
}

struct Pass {
    double seconds;
    tides::SearchCounts counts;
    double checksum;
};

// The best of three passes: the machine may be shared.
Pass query_all(const tides::ElementIndex& index, const std::vector<Position>& ps) {
    Pass best{1e30, {}, 0.0};
    for (int run = 0; run < 3; ++run) {
        Pass pass{0.0, {}, 0.0};
        const auto start = Clock::now();
        for (const Position& p : ps) {
            tides::ElementChoice c;
            if (tides::locate_by_index(index, p.x, p.y, c, &pass.counts)) pass.checksum += c.nne;
        }
        pass.seconds = seconds_since(start);
        if (pass.seconds < best.seconds) best = pass;
    }
    return best;
}

int check_against_scan(const tides::Mesh& mesh, const tides::ElementIndex& index, const std::vector<Position>& ps,
                       int subset, double& scan_seconds) {
    int mismatches = 0;
    const std::size_t stride = std::max<std::size_t>(1, ps.size() / static_cast<std::size_t>(subset));
    scan_seconds = 0.0;
    for (std::size_t i = 0; i < ps.size(); i += stride) {
        tides::ElementChoice a, b;
        const auto start = Clock::now();
        const bool fa = tides::locate_by_scan(mesh, ps[i].x, ps[i].y, a);
        scan_seconds += seconds_since(start);
        const bool fb = tides::locate_by_index(index, ps[i].x, ps[i].y, b);
        if (!same(a, fa, b, fb)) ++mismatches;
    }
    return mismatches;
}

// One line: time per position, what the search looked at, and the check of a subset.
void report(const char* name, const tides::Mesh& mesh, const tides::ElementIndex& index,
            const std::vector<Position>& ps, int subset) {
    const Pass pass = query_all(index, ps);
    double scan_seconds = 0.0;
    const int bad = check_against_scan(mesh, index, ps, subset, scan_seconds);
    const double n = static_cast<double>(ps.size());
    const std::size_t stride = std::max<std::size_t>(1, ps.size() / static_cast<std::size_t>(subset));
    const std::size_t checked = (ps.size() + stride - 1) / stride;
    std::printf(
        "%-24s %7.0f ns/position (%.2f s for %zu), %.1f bounds and %.1f elements per position; "
        "scan %.0f us/position; %d of %zu differ from the scan\n",
        name, pass.seconds / n * 1e9, pass.seconds, ps.size(), pass.counts.groups / n, pass.counts.elements / n,
        scan_seconds / static_cast<double>(checked) * 1e6, bad, checked);
}

// How far the scan's own rounding decides the answer at a far position: for each element, its
// exact index (in double, where the products of float differences are exact), the bound on the
// rounding of its computed index by the near form of element_bound.h (2u + e_l + 2g (Dx H + W Dy
// + Dx Dy) / |l|) and by the far form (which halves the exact index and leaves the Dx Dy term
// out); then how many elements a certificate per element of each kind must examine, those whose
// lower bound does not exceed the best computed index, and how many a far form without the
// factor one half would.
struct Rounding {
    double noise = 0.0;      // near-form bound over the exact index, at the best element
    double within = 0.0;     // elements whose exact index lies within their near bound of the best
    double near_form = 0.0;  // elements left by the near form alone
    double both = 0.0;       // left by the larger of the two forms (what the index uses)
    double whole = 0.0;      // left by the larger of the near form and a far form of full gain
    double joined = 0.0;     // left by one form that keeps what a3 certainly adds beyond its error
};

Rounding rounding_at(const tides::Mesh& m, float xo, float yo) {
    constexpr double u = 0x1p-24, g = 4 * u / (1 - 4 * u);
    const auto count = static_cast<std::size_t>(m.ne);
    std::vector<double> exact(count + 1), near_error(count + 1), far_error(count + 1), joined(count + 1);
    float best = 1e25f;
    std::int32_t best_j = 0;
    for (std::int32_t j = 1; j <= m.ne; ++j) {
        const auto n1 = static_cast<std::size_t>(m.nm1[static_cast<std::size_t>(j)]),
                   n2 = static_cast<std::size_t>(m.nm2[static_cast<std::size_t>(j)]),
                   n3 = static_cast<std::size_t>(m.nm3[static_cast<std::size_t>(j)]);
        const double x1 = m.x[n1], y1 = m.y[n1], x2 = m.x[n2], y2 = m.y[n2], x3 = m.x[n3], y3 = m.y[n3];
        const double l = (x1 - x3) * (y2 - y3) - (x3 - x2) * (y3 - y1);
        const double a1 = (xo - x3) * (y2 - y3) - (x3 - x2) * (y3 - yo);
        const double a2 = (x1 - x3) * (yo - y3) - (x3 - xo) * (y3 - y1);
        const double a3 = (x1 - xo) * (y2 - yo) - (xo - x2) * (yo - y1);
        const auto k = static_cast<std::size_t>(j);
        if (l == 0.0) {
            exact[k] = 1e300;
            continue;
        }
        exact[k] = (std::fabs(a1) + std::fabs(a2) + std::fabs(a3) - std::fabs(l)) / std::fabs(l);
        const double w = std::max({x1, x2, x3}) - std::min({x1, x2, x3}),
                     h = std::max({y1, y2, y3}) - std::min({y1, y2, y3});
        const double dx = std::max({std::fabs(xo - x1), std::fabs(xo - x2), std::fabs(xo - x3)});
        const double dy = std::max({std::fabs(yo - y1), std::fabs(yo - y2), std::fabs(yo - y3)});
        const double e_l = 2 * g * w * h / std::fabs(l), linear = 2 * g * (dx * h + w * dy) / std::fabs(l);
        near_error[k] = 2 * u + e_l + linear + 2 * g * dx * dy / std::fabs(l);
        far_error[k] = 1 + e_l + linear;
        // s~ >= |a1| + |a2| - E_12 + max(0, |a3| - E_3): a3 counts only where it stands above its error.
        const double e_3 = 2 * g * (dx * dy + (dx + w) * (dy + h)) / std::fabs(l);
        joined[k] = (std::fabs(a1) + std::fabs(a2)) / std::fabs(l) - linear +
                    std::max(0.0, std::fabs(a3) / std::fabs(l) - e_3) - 1 - e_l - 2 * u;
        const float computed = tides::proximity_index(m, j, xo, yo).ae;
        if (computed < best) best = computed, best_j = j;
    }
    Rounding r;
    r.noise = near_error[static_cast<std::size_t>(best_j)] / exact[static_cast<std::size_t>(best_j)];
    for (std::size_t k = 1; k <= count; ++k) {
        const double near_bound = exact[k] - near_error[k];
        r.within += std::fabs(exact[k] - best) <= near_error[k] ? 1 : 0;
        r.near_form += near_bound <= best ? 1 : 0;
        r.both += std::max(near_bound, exact[k] / 2 - far_error[k]) <= best ? 1 : 0;
        r.whole += std::max(near_bound, exact[k] - far_error[k]) <= best ? 1 : 0;
        r.joined += std::max(near_bound, joined[k]) <= best ? 1 : 0;
    }
    return r;
}

}  // namespace

// Large elements over small ones: `covering` triangles that each hold the whole mesh and
// `diagonals` long thin ones (a third of the mesh long, aspect 100) across it.
void add_large_elements(tides::Mesh& m, const tides_test::GradedMeshOptions& o, int covering, int diagonals) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto node = [&](double x, double y) {
        m.x.push_back(static_cast<float>(x));
        m.y.push_back(static_cast<float>(y));
        return ++m.np;
    };
    const auto element = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
        m.nm1.push_back(a);
        m.nm2.push_back(b);
        m.nm3.push_back(c);
        ++m.ne;
    };
    const double r = o.outer_radius;
    for (int k = 0; k < covering; ++k) {
        const double s = 0.1 * r * unit(rng);
        element(node(o.x0 - 2 * r - s, o.y0 - r), node(o.x0 + 3 * r + s, o.y0 - r), node(o.x0, o.y0 + 3 * r + s));
    }
    for (int k = 0; k < diagonals; ++k) {
        const double x = o.x0 + 0.5 * r * unit(rng), y = o.y0 + 0.5 * r * unit(rng), len = r / 3, w = len / 100;
        element(node(x, y), node(x + len, y + len), node(x + len - w, y + len + w));
    }
}

namespace {

// A case folder read plainly: the tool's readers are not needed for well-formed generated files.
struct CaseInput {
    tides::Mesh mesh;
    std::vector<float> x, y;  // positions, from 0
};

bool read_case(const std::string& dir, CaseInput& in) {
    std::FILE* grd = std::fopen((dir + "/coastdata.grd").c_str(), "r");
    std::FILE* pos = std::fopen((dir + "/tides.in").c_str(), "r");
    if (grd == nullptr || pos == nullptr) return false;
    char line[512];
    tides::Mesh& m = in.mesh;
    bool ok = std::fgets(line, sizeof line, grd) != nullptr && std::fscanf(grd, "%d %d", &m.ne, &m.np) == 2;
    m.x.assign(static_cast<std::size_t>(m.np) + 1, 0.0f);
    m.y.assign(m.x.size(), 0.0f);
    m.node_defined.assign(m.x.size(), 1);
    for (int i = 0; ok && i < m.np; ++i) {
        int number = 0;
        float lon = 0.0f, lat = 0.0f;
        ok = std::fscanf(grd, "%d %f %f%*[^\n]", &number, &lon, &lat) == 3 && number >= 1 && number <= m.np;
        if (ok) m.x[static_cast<std::size_t>(number)] = lon, m.y[static_cast<std::size_t>(number)] = lat;
    }
    m.nm1.assign(static_cast<std::size_t>(m.ne) + 1, 0);
    m.nm2.assign(m.nm1.size(), 0);
    m.nm3.assign(m.nm1.size(), 0);
    for (int i = 0; ok && i < m.ne; ++i) {
        int number = 0, value = 0, a = 0, b = 0, c = 0;
        ok = std::fscanf(grd, "%d %d %d %d %d", &number, &value, &a, &b, &c) == 5 && number >= 1 && number <= m.ne;
        if (ok) {
            const auto j = static_cast<std::size_t>(number);
            m.nm1[j] = a, m.nm2[j] = b, m.nm3[j] = c;
        }
    }
    int count = 0;
    ok = ok && std::fscanf(pos, "%d", &count) == 1;
    for (int i = 0; ok && i < count; ++i) {
        float lon = 0.0f, lat = 0.0f;
        ok = std::fscanf(pos, "%f %f", &lon, &lat) == 2;
        in.x.push_back(lon);
        in.y.push_back(lat);
    }
    std::fclose(grd);
    std::fclose(pos);
    return ok;
}

int run_case(const std::string& dir, const char* dump) {
    CaseInput in;
    if (!read_case(dir, in)) {
        std::fprintf(stderr, "cannot read the case in %s\n", dir.c_str());
        return 1;
    }
    const std::size_t n = in.x.size();
    tides::ElementIndex index;
    double build_seconds = 1e30, search_seconds = 1e30;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        index = tides::build_element_index(in.mesh, 1);
        build_seconds = std::min(build_seconds, seconds_since(start));
    }
    std::vector<std::int32_t> nne(n);
    std::vector<float> aemin(n);
    tides::SearchCounts counts;
    for (int run = 0; run < 5; ++run) {
        tides::SearchCounts pass;
        const auto start = Clock::now();
        const std::vector<std::uint32_t> order = tides::visiting_order(in.x.data(), in.y.data(), n);
        for (const std::uint32_t i : order) {
            tides::ElementChoice c;
            tides::locate_by_index(index, in.x[i], in.y[i], c, &pass);
            nne[i] = c.nne;
            aemin[i] = c.aemin;
        }
        search_seconds = std::min(search_seconds, seconds_since(start));
        counts = pass;
    }
    std::printf(
        "case %s: %d elements, %zu positions; build %.1f ms, locating %.1f ms (one thread, best of 5), "
        "index %.1f MiB, %.2f bounds and %.2f elements per position\n",
        dir.c_str(), in.mesh.ne, n, build_seconds * 1e3, search_seconds * 1e3,
        static_cast<double>(tides::index_bytes(index)) / 1048576.0,
        static_cast<double>(counts.groups) / static_cast<double>(n),
        static_cast<double>(counts.elements) / static_cast<double>(n));
    if (dump != nullptr) {
        std::FILE* out = std::fopen(dump, "w");
        if (out == nullptr) return 1;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &aemin[i], sizeof bits);
            std::fprintf(out, "%d %08x\n", nne[i], bits);
        }
        std::fclose(out);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--case") == 0) return run_case(argv[2], argc >= 4 ? argv[3] : nullptr);
    tides_test::GradedMeshOptions o;
    o.radial = 1073;
    o.angular = 366;
    o.holes = 60;
    int count = 400000, subset = 200, covering = 0, diagonals = 0;
    if (argc == 5 || argc == 7) {
        o.radial = std::atoi(argv[1]);
        o.angular = std::atoi(argv[2]);
        count = std::atoi(argv[3]);
        subset = std::atoi(argv[4]);
    }
    if (argc == 7) {
        covering = std::atoi(argv[5]);
        diagonals = std::atoi(argv[6]);
    }
    tides_test::GradedMesh g = tides_test::graded_mesh(o);
    add_large_elements(g.mesh, o, covering, diagonals);
    if (covering + diagonals > 0) std::printf("with %d covering and %d long diagonal elements\n", covering, diagonals);
    std::printf("mesh: %d elements, %d nodes, element sizes over a factor %.0f\n", g.mesh.ne, g.mesh.np, o.size_ratio);

    tides::ElementIndex index;
    for (int threads : {1, 0}) {
        double build_seconds = 1e30;
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            index = tides::build_element_index(g.mesh, threads);
            build_seconds = std::min(build_seconds, seconds_since(start));
        }
        std::printf("build on %s: %.1f ms (best of 3), index %.1f MiB, %zu always-examined elements\n",
                    threads == 1 ? "one thread" : "every core", build_seconds * 1e3, index_bytes(index) / 1048576.0,
                    index.elements.size() - static_cast<std::size_t>(index.bounded));
    }

    const std::vector<Position> inside = positions_for(g, o, count);
    std::vector<Position> shifted = inside;
    for (Position& p : shifted) p.x += 360.0f;

    const std::pair<const char*, const std::vector<Position>*> lists[] = {{"positions (3% outside)", &inside},
                                                                          {"shifted by 360", &shifted}};
    for (const auto& [name, ps] : lists) {
        report(name, g.mesh, index, *ps, subset);
    }
    if (covering + diagonals > 0) return 0;
    // Far positions: the inside positions moved by a distance d in a random direction, for d from
    // 1e2 to 1e30 (a list in metres against a mesh in degrees is about 1e6 away).
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    const std::size_t far_count = std::min<std::size_t>(inside.size(), 2000);
    for (int e = 2; e <= 30; e += 2) {
        std::vector<Position> far;
        const double d = std::pow(10.0, e);
        for (std::size_t i = 0; i < far_count; ++i) {
            const double t = angle(rng);
            far.push_back(
                {static_cast<float>(inside[i].x + d * std::cos(t)), static_cast<float>(inside[i].y + d * std::sin(t))});
        }
        char name[32];
        std::snprintf(name, sizeof name, "at distance 1e%d", e);
        report(name, g.mesh, index, far, std::min(subset, 50));
    }
    // The scan's rounding at far positions, on a few of them a distance (every element at each).
    for (int e = 2; e <= 8; ++e) {
        Rounding sum;
        const int sample = 8;
        for (int i = 0; i < sample; ++i) {
            const double t = angle(rng), d = std::pow(10.0, e);
            const Rounding r =
                rounding_at(g.mesh, static_cast<float>(inside[static_cast<std::size_t>(i)].x + d * std::cos(t)),
                            static_cast<float>(inside[static_cast<std::size_t>(i)].y + d * std::sin(t)));
            sum.noise += r.noise / sample, sum.within += r.within / sample, sum.near_form += r.near_form / sample;
            sum.both += r.both / sample, sum.whole += r.whole / sample, sum.joined += r.joined / sample;
        }
        std::printf(
            "rounding at distance 1e%d: noise/index %.2g at the best; elements within their rounding of the "
            "best %.1f; left by the near form %.1f, by both forms %.1f, with a far form of full gain %.1f, "
            "by a3 above its error %.1f\n",
            e, sum.noise, sum.within, sum.near_form, sum.both, sum.whole, sum.joined);
    }
    return 0;
}
