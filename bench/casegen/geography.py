"""The shoreline of a benchmark case: a mainland coast running north-south with land to the
west, a few islands offshore and a circular open boundary around the bay. Everything is an
analytic function of the seed, so "is this point water?" is a vectorised test and no polygon
search is needed. Detail finer than the case's smallest element size is left out (the coast
and the islands are band-limited at a few times that size), so coarse and fine cases of one
seed share one geography at different resolutions. Relies on numpy only.
"""
import numpy as np

XC, YC, R = -70.0, 41.5, 2.0      # centre of the open boundary, on the mean coast; its radius
N_ISLANDS = 7


class Geography:
    def __init__(self, seed, h0):
        rng = np.random.default_rng([seed, 1])
        # Coast x = XC + sum a_k sin(2 pi f_k y + p_k): log-spaced wavelengths from 3 degrees
        # down, amplitudes falling as 1/f (a rough, self-similar shoreline). The random
        # draws never depend on h0: the band limit only drops the finest terms.
        f = 0.33 * 1.45 ** np.arange(26)
        a = 0.14 * (f / f[0]) ** -1.0 * rng.uniform(0.6, 1.4, f.size)
        p = rng.uniform(0.0, 2.0 * np.pi, f.size)
        keep = 1.0 / f >= 8.0 * h0
        self.cf, self.ca, self.cp = f[keep], a[keep], p[keep]
        self.islands = self._place_islands(rng, h0)

    def coast_x(self, y):
        y = np.asarray(y, dtype=np.float64)
        x = np.full(y.shape, XC)
        for f, a, p in zip(self.cf, self.ca, self.cp):
            x += a * np.sin(2.0 * np.pi * f * (y - YC) + p)
        return x

    def _place_islands(self, rng, h0):
        ys = np.linspace(YC - R, YC + R, 4001)
        coast = np.column_stack([self.coast_x(ys), ys])
        islands = []
        while len(islands) < N_ISLANDS:
            r0 = float(np.exp(rng.uniform(np.log(0.04), np.log(0.22))))
            cx, cy = XC + rng.uniform(-0.3, 1.4), YC + rng.uniform(-1.3, 1.3)
            kk = np.arange(2, 14)
            b = 0.3 * kk ** -1.2 * rng.uniform(0.5, 1.5, kk.size)
            b *= min(1.0, 0.55 / b.sum())          # keeps r(theta) above 0.45 r0
            ph = rng.uniform(0.0, 2.0 * np.pi, kk.size)
            shore = np.hypot(coast[:, 0] - cx, coast[:, 1] - cy).min()
            if cx < self.coast_x(cy) + 0.1 or shore < 1.6 * r0 + 0.08:
                continue
            if np.hypot(cx - XC, cy - YC) > R - 1.6 * r0 - 0.15:
                continue
            if any(np.hypot(cx - i[0], cy - i[1]) < 1.6 * (r0 + i[2]) + 0.08 for i in islands):
                continue
            band = 2.0 * np.pi * r0 / kk >= 8.0 * h0
            islands.append((cx, cy, r0, kk[band], b[band], ph[band]))
        return islands

    @staticmethod
    def island_radius(isl, theta):
        cx, cy, r0, kk, b, ph = isl
        r = np.ones_like(theta)
        for k, bk, pk in zip(kk, b, ph):
            r += bk * np.cos(k * theta + pk)
        return r0 * r

    def in_island(self, x, y):
        inside = np.zeros(np.shape(x), dtype=bool)
        for isl in self.islands:
            dx, dy = x - isl[0], y - isl[1]
            rho = np.hypot(dx, dy)
            near = rho < 1.6 * isl[2]
            if near.any():
                inside[near] |= rho[near] < self.island_radius(isl, np.arctan2(dy[near], dx[near]))
        return inside

    def is_water(self, x, y):
        x, y = np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
        return (x > self.coast_x(y)) & (np.hypot(x - XC, y - YC) < R) & ~self.in_island(x, y)


def resample(curve, spacing):
    """Points along a dense polyline (n x 2) at the arc-length steps that `spacing` (one value
    per polyline vertex) asks for: a new point every time the integral of ds/spacing passes an
    integer."""
    seg = np.hypot(*np.diff(curve, axis=0).T)
    steps = np.concatenate([[0.0], np.cumsum(seg / spacing[:-1])])
    marks = np.arange(0.0, steps[-1], 1.0)
    return np.column_stack([np.interp(marks, steps, curve[:, 0]), np.interp(marks, steps, curve[:, 1])])


def shore_points(geo, h0):
    """The mainland coast inside the open boundary and every island shore, at spacing h0."""
    ys = np.arange(YC - R - 0.1, YC + R + 0.1, h0 / 6.0)
    coast = resample(np.column_stack([geo.coast_x(ys), ys]), np.full(ys.size, h0))
    coast = coast[np.hypot(coast[:, 0] - XC, coast[:, 1] - YC) < R]
    parts = [coast]
    for isl in geo.islands:
        th = np.linspace(0.0, 2.0 * np.pi, int(2.0 * np.pi * isl[2] * 3.0 / h0) + 16)
        r = geo.island_radius(isl, th)
        ring = resample(np.column_stack([isl[0] + r * np.cos(th), isl[1] + r * np.sin(th)]),
                        np.full(th.size, h0))
        parts.append(ring)
    return np.concatenate(parts)
