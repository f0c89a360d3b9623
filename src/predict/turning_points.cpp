// The scan, the brackets and their refinement. The loops over instants or brackets are built
// in clones for AVX-512, AVX2 and plain SSE2 and the processor's widest is taken at load time
// (on x86-64 with GCC; elsewhere the plain build, which the compiler may still vectorise);
// each vector lane holds one instant (or one bracket) and does the same sequence of roundings
// as the plain loop (no contraction), so every clone gives the same bits. Branches are kept
// out of the loops (plain & and |, selects) so that they vectorise.
#include "predict/turning_points.h"

#include <algorithm>
#include <cmath>

#include "predict/degree.h"

namespace tides::predict {

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TIDES_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define TIDES_VECTOR_CLONES
#endif

namespace {

constexpr std::size_t max_degree = 24;

// e[j] = sum_k zr a + zi b, d[j] = sum_k zr tb - zi ta, two constituents at a time (each
// pair's terms added together first), which halves the traffic of e and d.
TIDES_VECTOR_CLONES
void scan_sums(std::size_t n, std::size_t nhc, const double* __restrict zr, const double* __restrict zi,
               const double* __restrict a, const double* __restrict b, const double* __restrict ta,
               const double* __restrict tb, double* __restrict e, double* __restrict d) {
    for (std::size_t j = 0; j < n; ++j) e[j] = d[j] = 0.0;
    std::size_t k = 0;
    for (; k + 1 < nhc; k += 2) {
        const double* __restrict r0 = zr + k * n;
        const double* __restrict i0 = zi + k * n;
        const double* __restrict r1 = r0 + n;
        const double* __restrict i1 = i0 + n;
        const double a0 = a[k], b0 = b[k], ta0 = ta[k], tb0 = tb[k];
        const double a1 = a[k + 1], b1 = b[k + 1], ta1 = ta[k + 1], tb1 = tb[k + 1];
        for (std::size_t j = 0; j < n; ++j) {
            e[j] += (r0[j] * a0 + i0[j] * b0) + (r1[j] * a1 + i1[j] * b1);
            d[j] += (r0[j] * tb0 - i0[j] * ta0) + (r1[j] * tb1 - i1[j] * ta1);
        }
    }
    if (k < nhc) {
        const double* __restrict r = zr + k * n;
        const double* __restrict i = zi + k * n;
        const double ak = a[k], bk = b[k], tak = ta[k], tbk = tb[k];
        for (std::size_t j = 0; j < n; ++j) {
            e[j] += r[j] * ak + i[j] * bk;
            d[j] += r[j] * tbk - i[j] * tak;
        }
    }
}

// The cubic through (e0, d0) and (e1, d1) over the step s in [0, 1] has the derivative
// d0 + c1 s + c2 s^2; a pair is possible where the signs at the ends agree and that
// quadratic's extremum s* = -c1 / (2 c2) lies inside the step with the other sign, its value
// there being d0 - c1^2 / (4 c2). The tests are multiplied out, so no division is needed.
TIDES_VECTOR_CLONES
void mark_intervals(std::size_t n, const double* __restrict e, const double* __restrict d,
                    std::int64_t* __restrict flags) {
    for (std::size_t j = 0; j + 1 < n; ++j) {
        const double d0 = d[j], d1 = d[j + 1], de = e[j + 1] - e[j];
        const double c1 = 6.0 * de - 4.0 * d0 - 2.0 * d1;
        const double c2 = 3.0 * d0 + 3.0 * d1 - 6.0 * de;
        const double g = d0 * (4.0 * c2 * d0 - c1 * c1) * c2;  // < 0: the extremum's sign is not d0's
        // Plain & and |, not && and ||, so that the loop has no branch.
        const std::int64_t change = static_cast<std::int64_t>(d0 > 0.0) ^ static_cast<std::int64_t>(d1 > 0.0);
        const std::int64_t pair = static_cast<std::int64_t>(c1 * c2 < 0.0) &
                                  static_cast<std::int64_t>(std::abs(c1) < 2.0 * std::abs(c2)) &
                                  static_cast<std::int64_t>(g < 0.0) & (change ^ 1);
        flags[j] = change | (pair << 1);
    }
}

// The products p_k = z_k conj(c_k) at each bracket's first instant jj[b].
TIDES_VECTOR_CLONES
void bracket_products(std::size_t nb, std::size_t nhc, std::size_t n, const double* __restrict zr,
                      const double* __restrict zi, const std::uint32_t* __restrict jj, const double* __restrict a,
                      const double* __restrict b, double* __restrict pr, double* __restrict pi) {
    for (std::size_t k = 0; k < nhc; ++k) {
        const double* __restrict r = zr + k * n;
        const double* __restrict i = zi + k * n;
        const double ak = a[k], bk = b[k];
        for (std::size_t q = 0; q < nb; ++q) {
            const double zrq = r[jj[q]], ziq = i[jj[q]];
            pr[k * nb + q] = zrq * ak + ziq * bk;
            pi[k * nb + q] = ziq * ak - zrq * bk;
        }
    }
}

// coef[m * nb + b] = sum_k weight[m * nhc + k] (m even ? pr : pi)[k * nb + b], two
// constituents at a time as in the scan.
TIDES_VECTOR_CLONES
void series_coefficients(std::size_t nb, std::size_t nhc, std::size_t degree, const double* __restrict weight,
                         const double* __restrict pr, const double* __restrict pi, double* __restrict coef) {
    for (std::size_t m = 0; m <= degree; ++m) {
        double* __restrict c = coef + m * nb;
        const double* __restrict p = (m % 2 == 0 ? pr : pi);
        const double* __restrict w = weight + m * nhc;
        for (std::size_t b = 0; b < nb; ++b) c[b] = 0.0;
        std::size_t k = 0;
        for (; k + 1 < nhc; k += 2) {
            const double w0 = w[k], w1 = w[k + 1];
            const double* __restrict p0 = p + k * nb;
            const double* __restrict p1 = p0 + nb;
            for (std::size_t b = 0; b < nb; ++b) c[b] += w0 * p0[b] + w1 * p1[b];
        }
        if (k < nhc) {
            const double w0 = w[k];
            const double* __restrict p0 = p + k * nb;
            for (std::size_t b = 0; b < nb; ++b) c[b] += w0 * p0[b];
        }
    }
}

// Newton's steps on the series' derivative from tau, kept inside [lo, hi] by bisection where
// a step would leave it; then the series' value there. The series and its first two
// derivatives are summed by Horner's rule for all brackets at once, degree by degree, so that
// the loops run along the brackets. p0, p1, p2: scratch of nb each.
constexpr int newton_steps = 3;

TIDES_VECTOR_CLONES
void refine_brackets(std::size_t nb, std::size_t degree, const double* __restrict coef, double* __restrict lo,
                     double* __restrict hi, const double* __restrict rising, double* __restrict tau,
                     double* __restrict value, double* __restrict p0, double* __restrict p1, double* __restrict p2) {
    const double* __restrict top = coef + degree * nb;
    for (int step = 0; step < newton_steps; ++step) {
        for (std::size_t b = 0; b < nb; ++b) p0[b] = top[b], p1[b] = 0.0, p2[b] = 0.0;
        for (std::size_t m = degree; m-- > 0;) {
            const double* __restrict c = coef + m * nb;
            for (std::size_t b = 0; b < nb; ++b) {
                const double x = tau[b];
                p2[b] = p2[b] * x + p1[b];
                p1[b] = p1[b] * x + p0[b];
                p0[b] = p0[b] * x + c[b];
            }
        }
        for (std::size_t b = 0; b < nb; ++b) {
            const double x = tau[b];
            const bool before = (p1[b] > 0.0) == (rising[b] > 0.0);
            const double l = before ? x : lo[b], h = before ? hi[b] : x;
            const double next = x - p1[b] / (2.0 * p2[b]);
            tau[b] = (next >= l && next <= h) ? next : 0.5 * (l + h);
            lo[b] = l;
            hi[b] = h;
        }
    }
    for (std::size_t b = 0; b < nb; ++b) value[b] = top[b];
    for (std::size_t m = degree; m-- > 0;) {
        const double* __restrict c = coef + m * nb;
        for (std::size_t b = 0; b < nb; ++b) value[b] = value[b] * tau[b] + c[b];
    }
}

// The series' derivative at x, for one bracket.
double series_slope(const double* coef, std::size_t nb, std::size_t b, std::size_t degree, double x) {
    double p0 = coef[degree * nb + b], p1 = 0.0;
    for (std::size_t m = degree; m-- > 0;) {
        p1 = p1 * x + p0;
        p0 = p0 * x + coef[m * nb + b];
    }
    return p1;
}

}  // namespace

std::size_t steps_per_day(const TideModel& model) {
    double fastest = 0.0;
    for (double w : speeds(model)) fastest = std::max(fastest, std::abs(w) * 3600.0 / degree);
    return std::max<std::size_t>(24, static_cast<std::size_t>(std::ceil(24.0 * fastest / 60.0)));
}

TurningPointSearch turning_point_search(const TideModel& model, const DayGrid& grid) {
    TurningPointSearch search;
    search.nhc = model.size();
    search.step = grid.step();
    double fastest = 0.0;
    for (double w : speeds(model)) {
        search.theta.push_back(w * search.step);
        fastest = std::max(fastest, std::abs(w * search.step));
    }
    // The first dropped term of the series, fastest^(m+1) / (m+1)!, below 1e-7.
    search.degree = 3;
    double term = std::pow(fastest, 4) / 24.0;
    while (search.degree < max_degree && term > 1e-7) {
        ++search.degree;
        term = term * fastest / static_cast<double>(search.degree + 1);
    }
    search.weight.assign((search.degree + 1) * search.nhc, 0.0);
    static constexpr double sign[4] = {1.0, -1.0, -1.0, 1.0};
    for (std::size_t k = 0; k < search.nhc; ++k) {
        double w = 1.0;
        for (std::size_t m = 0; m <= search.degree; ++m) {
            search.weight[m * search.nhc + k] = sign[m % 4] * w;
            w = w * search.theta[k] / static_cast<double>(m + 1);
        }
    }
    return search;
}

PositionTerms position_terms(const TurningPointSearch& search, const double* a, const double* b) {
    PositionTerms t;
    t.a.assign(a, a + search.nhc);
    t.b.assign(b, b + search.nhc);
    for (std::size_t k = 0; k < search.nhc; ++k) {
        t.ta.push_back(search.theta[k] * a[k]);
        t.tb.push_back(search.theta[k] * b[k]);
    }
    return t;
}

void find_turning_points(const RotatingFrame& frame, const DayGrid& grid, const TurningPointSearch& search,
                         const PositionTerms& terms, ScanBuffers& buf, std::vector<TurningPoint>& out) {
    const std::size_t n = frame.ninstants, nhc = search.nhc;
    if (n < 2) return;
    buf.e.resize(n);
    buf.d.resize(n);
    buf.flags.resize(n - 1);
    scan_sums(n, nhc, frame.zr.data(), frame.zi.data(), terms.a.data(), terms.b.data(), terms.ta.data(),
              terms.tb.data(), buf.e.data(), buf.d.data());
    mark_intervals(n, buf.e.data(), buf.d.data(), buf.flags.data());

    // The flagged intervals, gathered without a branch per interval.
    buf.flagged.resize(n);
    std::size_t nflagged = 0;
    for (std::size_t j = 0; j + 1 < n; ++j) {
        buf.flagged[nflagged] = static_cast<std::uint32_t>(j);
        nflagged += buf.flags[j] != 0;
    }
    // Each flagged interval gives one bracket, or two for a possible pair, straight into the
    // side-by-side arrays: first instants, lo, hi, rising (+1 before a high water, -1 before
    // a low), tau, value and three of scratch; `paired` marks a pair's halves.
    std::size_t nb = 0;
    for (std::size_t q = 0; q < nflagged; ++q) nb += (buf.flags[buf.flagged[q]] & 1) ? 1 : 2;
    if (nb == 0) return;
    buf.jj.resize(nb);
    buf.paired.resize(nb);
    buf.tau.resize(9 * nb);
    double* lo = buf.tau.data();
    double* hi = lo + nb;
    double* rising = hi + nb;
    double* tau = rising + nb;
    std::size_t b = 0;
    const auto bracket = [&](std::uint32_t j, double l, double h, double guess, bool up, bool paired) {
        buf.jj[b] = j, lo[b] = l, hi[b] = h, rising[b] = up ? 1.0 : -1.0, tau[b] = guess;
        buf.paired[b] = paired;
        ++b;
    };
    for (std::size_t q = 0; q < nflagged; ++q) {
        const std::uint32_t j = buf.flagged[q];
        const double d0 = buf.d[j], d1 = buf.d[j + 1];
        const bool up = d0 > 0.0;
        if (buf.flags[j] & 1) {
            bracket(j, 0.0, 1.0, d0 / (d0 - d1), up, false);
        } else {
            const double de = buf.e[j + 1] - buf.e[j];
            const double c1 = 6.0 * de - 4.0 * d0 - 2.0 * d1, c2 = 3.0 * d0 + 3.0 * d1 - 6.0 * de;
            const double s = -c1 / (2.0 * c2);
            bracket(j, 0.0, s, 0.5 * s, up, true);
            bracket(j, s, 1.0, 0.5 * (s + 1.0), !up, true);
        }
    }
    double* value = tau + nb;
    double* scratch = value + nb;
    buf.pr.resize(nhc * nb);
    buf.pi.resize(nhc * nb);
    buf.coef.resize((search.degree + 1) * nb);
    bracket_products(nb, nhc, n, frame.zr.data(), frame.zi.data(), buf.jj.data(), terms.a.data(), terms.b.data(),
                     buf.pr.data(), buf.pi.data());
    series_coefficients(nb, nhc, search.degree, search.weight.data(), buf.pr.data(), buf.pi.data(), buf.coef.data());
    // A pair's halves hold a sign change of the series' derivative each, or the pair is none.
    std::vector<char>& keep = buf.keep;
    keep.assign(nb, 1);
    for (std::size_t b = 0; b < nb; ++b) {
        if (!buf.paired[b]) continue;
        const bool change = (series_slope(buf.coef.data(), nb, b, search.degree, lo[b]) > 0.0) !=
                            (series_slope(buf.coef.data(), nb, b, search.degree, hi[b]) > 0.0);
        if (!change) keep[b] = 0, keep[lo[b] == 0.0 ? b + 1 : b - 1] = 0;
    }
    refine_brackets(nb, search.degree, buf.coef.data(), lo, hi, rising, tau, value, scratch, scratch + nb,
                    scratch + 2 * nb);

    const double step = search.step;
    for (std::size_t b = 0; b < nb; ++b) {
        if (!keep[b]) continue;
        const double t = grid.start + static_cast<double>(frame.first_instant + buf.jj[b]) * step + tau[b] * step;
        out.push_back({t, value[b], rising[b] > 0.0});
    }
}

}  // namespace tides::predict
