"""The analytic tide of a benchmark case: eleven constituents, each with an elevation and an
east and north velocity (amplitude, phase in degrees) at any point. The semidiurnal tide is a
wave running north along the coast, its phase turning through more than 360 degrees over the
bay; the diurnal tide turns once around an amphidromic point offshore, where its amplitude
vanishes; the shallow-water tides grow towards the shore and wrap fastest. Velocities are
strongest near the shore. Relies on numpy only.
"""
import numpy as np

from . import geography as gg

# name, speed (degrees per hour), nodal factor, equilibrium argument (degrees), amplitude (m),
# phase at the bay's centre (degrees), family
CONSTITUENTS = [
    ("M2", 28.9841042, 1.0127, 213.48726500, 1.05, 330.0, "semi"),
    ("S2", 30.0000000, 1.0000, 0.00000000, 0.21, 12.0, "semi"),
    ("N2", 28.4397295, 1.0127, 97.30219610, 0.24, 298.0, "semi"),
    ("K2", 30.0821373, 0.7818, 182.14507350, 0.06, 15.0, "semi"),
    ("K1", 15.0410686, 0.9226, 11.92504880, 0.14, 185.0, "diurnal"),
    ("O1", 13.9430356, 0.8637, 198.15811920, 0.11, 170.0, "diurnal"),
    ("P1", 14.9589314, 1.0000, 349.62068350, 0.045, 182.0, "diurnal"),
    ("Q1", 13.3986609, 0.8637, 282.51640370, 0.022, 160.0, "diurnal"),
    ("M4", 57.9682084, 1.0256, 66.97453000, 0.035, 80.0, "shallow"),
    ("MS4", 58.9841042, 1.0127, 213.48726500, 0.018, 140.0, "shallow"),
    ("MN4", 57.4238337, 1.0256, 310.78946110, 0.012, 50.0, "shallow"),
]
AMPHIDROME = (gg.XC + 0.9, gg.YC - 0.4)


def frequency(speed):
    """Degrees per hour to radians per second."""
    return speed * np.pi / 180.0 / 3600.0


def tide(x, y, d):
    """Per constituent, a (6, n) array: elevation amplitude, phase, east amplitude, phase,
    north amplitude, phase, at points x, y lying at distance d from the shore."""
    u, v = x - gg.XC, y - gg.YC
    near = np.exp(-d / 0.25)
    ra = np.hypot(x - AMPHIDROME[0], y - AMPHIDROME[1])
    turn = np.degrees(np.arctan2(y - AMPHIDROME[1], x - AMPHIDROME[0]))
    out = []
    for k, (_, _, _, _, amp, pha, family) in enumerate(CONSTITUENTS):
        if family == "semi":
            ea = amp * (0.65 + 0.55 * near) * (1.0 + 0.12 * np.sin(1.3 * v + k))
            ep = pha + 105.0 * v + 22.0 * u
        elif family == "diurnal":
            ea = amp * (0.08 + 0.7 * ra) * (1.0 + 0.25 * near)
            ep = pha - turn + 8.0 * u
        else:
            ea = amp * (0.15 + 2.5 * np.exp(-d / 0.08)) * (1.0 + 0.2 * np.cos(2.1 * v))
            ep = pha + 210.0 * v + 70.0 * d
        speed = amp / 1.05
        ua = speed * (0.04 + 0.55 * near) * (1.0 + 0.3 * np.cos(2.0 * v + k))
        va = speed * (0.06 + 0.85 * near) * (1.0 + 0.2 * np.sin(1.7 * u - k))
        out.append(np.array([ea, ep, ua, ep + 95.0 + 20.0 * u, va, ep + 80.0 - 15.0 * v]))
    return out
