#!/usr/bin/python3
"""Draws a picture of a tides_coastdata run: the mesh, every position coloured by the
interpolated amplitude of one constituent (left) and by its phase on a cyclic colour map
(right), with the positions that drew the outside-the-mesh warning marked apart. Run it in
the case directory after the tool, or give the directory; it writes tides.png there. The
run's files are read by run_files.py beside it; the drawing needs matplotlib (Debian:
python3-matplotlib, python3-numpy).

usage: plot_run.py [DIR] [-c NAME|NUMBER] [-q elevation|east|north] [-o FILE]
"""

import argparse
import math
import os
import sys

import numpy as np

from run_files import Run, RunError

QUANTITIES = {  # name: (column of the amplitude in a tides.out row, label, unit)
    'elevation': (0, 'elevation', 'm'),
    'east': (2, 'east velocity', 'm/s'),
    'north': (4, 'north velocity', 'm/s'),
}

FIGURE_INCHES, DPI = (16.0, 7.0), 100  # 1600 x 700 pixels


def mesh_lines(nodes, triangles):
    """Every edge once, as one polyline broken by NaN: a single artist for the whole mesh."""
    if len(triangles) == 0:
        return np.zeros((0, 2)), 0
    a = triangles.ravel()
    b = triangles[:, [1, 2, 0]].ravel()
    low, high = np.minimum(a, b), np.maximum(a, b)
    keys = np.unique(low * len(nodes) + high)  # an edge shared by two elements is drawn once
    path = np.full((len(keys), 3, 2), np.nan)
    path[:, 0], path[:, 1] = nodes[keys // len(nodes)], nodes[keys % len(nodes)]
    return path.reshape(-1, 2), len(keys)


MESH_COLOUR, WARNED_COLOUR = '#9fb3c2', '#d62728'
MANY = 20000  # above this many markers, one artist per colour level instead of a scatter


def draw_markers(ax, xy, value, cmap, norm, marker, size, edge_colour, edge_width, zorder):
    """Markers coloured by value. A scatter strokes and fills every marker on its own, which
    takes seconds for hundreds of thousands; past MANY the values are put into the colour
    map's levels and each level is drawn as one line of markers, which looks the same at
    that density."""
    if len(xy) <= MANY:
        ax.scatter(xy[:, 0], xy[:, 1], c=np.ma.masked_invalid(value), cmap=cmap, norm=norm, s=size,
                   marker=marker, edgecolors=edge_colour, linewidths=edge_width,
                   plotnonfinite=True, zorder=zorder)
        return
    levels = cmap.N
    finite = np.isfinite(value)
    level = np.full(len(value), levels, dtype=np.int64)  # the last group: no value
    level[finite] = np.clip((norm(value[finite]).filled(0.0) * levels).astype(np.int64), 0, levels - 1)
    order = np.argsort(level, kind='stable')
    bounds = np.searchsorted(level[order], np.arange(levels + 2))
    for lv in range(levels + 1):
        chosen = order[bounds[lv]:bounds[lv + 1]]
        if chosen.size:
            colour = cmap.get_bad() if lv == levels else cmap((lv + 0.5) / levels)
            ax.plot(xy[chosen, 0], xy[chosen, 1], linestyle='', marker=marker,
                    markersize=math.sqrt(size), markerfacecolor=colour,
                    markeredgecolor=edge_colour if edge_width else colour,
                    markeredgewidth=edge_width, zorder=zorder)


def view_limits(run):
    """The mesh and every position, a margin around them, and the shape of a map: a degree
    of longitude drawn cos(latitude) times as wide as a degree of latitude."""
    everything = np.concatenate([run.nodes, run.positions])
    lo, hi = np.nanmin(everything, axis=0), np.nanmax(everything, axis=0)
    pad = 0.03 * max(hi[0] - lo[0], hi[1] - lo[1], 1e-6)
    geographic = -80.0 < lo[1] and hi[1] < 80.0
    aspect = 1.0 / math.cos(math.radians(0.5 * (lo[1] + hi[1]))) if geographic else 1.0
    return (lo[0] - pad, hi[0] + pad), (lo[1] - pad, hi[1] + pad), aspect


def draw(run, k, quantity, output):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    from matplotlib.cm import ScalarMappable
    from matplotlib.colors import Normalize
    from matplotlib.lines import Line2D

    column, label, unit = QUANTITIES[quantity]
    values = run.values(k)
    xy = run.positions
    n = len(xy)
    outside = np.zeros(n, dtype=bool)
    outside[run.outside] = True
    line_xy, edge_count = mesh_lines(run.nodes, run.triangles)
    xlim, ylim, aspect = view_limits(run)

    size = float(np.clip(9000.0 / n, 2.0, 90.0))  # marker area in points squared
    edge = 0.6 if n <= 3000 else 0.0
    mesh_width = float(np.clip(60.0 / math.sqrt(max(edge_count, 1)), 0.15, 0.8))
    amplitude = values[:, column]
    finite = amplitude[np.isfinite(amplitude)]
    amplitude_range = (finite.min(), finite.max()) if finite.size else (0.0, 1.0)

    plt.rcParams.update({'font.size': 11, 'axes.titlesize': 13})
    fig, axes = plt.subplots(1, 2, figsize=FIGURE_INCHES, dpi=DPI)
    fig.subplots_adjust(left=0.05, right=0.98, top=0.85, bottom=0.06, wspace=0.14)
    panels = [
        (axes[0], amplitude, 'viridis', amplitude_range, 'amplitude (%s)' % unit),
        (axes[1], values[:, column + 1], 'twilight', (0.0, 360.0), 'phase (degrees)'),
    ]
    for ax, value, cmap_name, (vmin, vmax), what in panels:
        cmap = matplotlib.colormaps[cmap_name].copy()
        cmap.set_bad('0.55')
        norm = Normalize(vmin, vmax)
        ax.plot(line_xy[:, 0], line_xy[:, 1], color=MESH_COLOUR, linewidth=mesh_width, zorder=1)
        draw_markers(ax, xy[~outside], value[~outside], cmap, norm, 'o', size, 'black', edge, 3)
        draw_markers(ax, xy[outside], value[outside], cmap, norm, 'D', 2.2 * size, WARNED_COLOUR,
                     max(1.6, 2.5 * edge), 4)
        if n <= 60:
            for i, (x, y) in enumerate(xy):
                ax.annotate(str(i + 1), (x, y), xytext=(6, 5), textcoords='offset points',
                            fontsize=8, color='0.25', zorder=5)
        ax.set_xlim(*xlim)
        ax.set_ylim(*ylim)
        ax.set_aspect(aspect, adjustable='datalim')
        ax.set_xlabel('longitude (degrees)')
        ax.set_ylabel('latitude (degrees)')
        ax.set_title('%s %s %s' % (run.names[k], label, what))
        ax.grid(True, color='0.88', linewidth=0.6)
        ax.set_axisbelow(True)
        bar = fig.colorbar(ScalarMappable(norm, cmap), ax=ax, orientation='horizontal',
                           fraction=0.045, pad=0.11, aspect=45)
        if vmax == 360.0:
            bar.set_ticks(np.arange(0, 361, 45))

    fig.suptitle('tides_coastdata: constituent %s (%d of %d), %d positions, %d outside the mesh'
                 % (run.names[k], k + 1, len(run.names), n, outside.sum()), fontsize=15)
    keys = [
        Line2D([], [], color=MESH_COLOUR, linewidth=1.2,
               label='mesh (%d elements)' % len(run.triangles)),
        Line2D([], [], linestyle='', marker='o', markersize=8, markerfacecolor='0.8',
               markeredgecolor='black', label='position in the mesh'),
        Line2D([], [], linestyle='', marker='D', markersize=8, markerfacecolor='0.8',
               markeredgecolor=WARNED_COLOUR, markeredgewidth=1.8,
               label='outside the mesh (warned, extrapolated)'),
    ]
    fig.legend(handles=keys, loc='upper center', bbox_to_anchor=(0.5, 0.94), ncol=3,
               frameon=False, fontsize=11)
    fig.savefig(output, dpi=DPI)
    plt.close(fig)


def summary(run, k, quantity, output):
    column, label, unit = QUANTITIES[quantity]
    amplitude = run.values(k)[:, column]
    finite = amplitude[np.isfinite(amplitude)]
    numbers = ' '.join(str(i + 1) for i in run.outside[:12]) + (' ...' if len(run.outside) > 12 else '')
    text = '%s: %s %s at %d positions' % (output, run.names[k], label, len(run.positions))
    if finite.size:
        text += ', amplitude %.5g to %.5g %s' % (finite.min(), finite.max(), unit)
    text += '; outside the mesh: %s' % (numbers or 'none')
    return text


def main(argv=None):
    parser = argparse.ArgumentParser(
        description='Draw a tides_coastdata run: the mesh and the positions coloured by the '
                    'amplitude and the phase of one constituent.')
    parser.add_argument('directory', nargs='?', default='.',
                        help='directory of the run (default: the current one)')
    parser.add_argument('-c', '--constituent', metavar='NAME|NUMBER',
                        help='constituent by name (M2, k1, ...) or number from 1 (default: the first)')
    parser.add_argument('-q', '--quantity', choices=sorted(QUANTITIES), default='elevation',
                        help='which amplitude and phase to draw (default: elevation)')
    parser.add_argument('-o', '--output', metavar='FILE',
                        help='picture to write (default: tides.png in the directory)')
    args = parser.parse_args(argv)
    output = args.output or os.path.join(args.directory, 'tides.png')
    try:
        run = Run(args.directory)
        k = run.constituent(args.constituent)
        draw(run, k, args.quantity, output)
    except RunError as error:
        print('plot_run.py: %s' % error, file=sys.stderr)
        return 1
    except OSError as error:  # the picture cannot be written
        print('plot_run.py: %s: %s' % (error.filename or output, error.strerror), file=sys.stderr)
        return 1
    print(summary(run, k, args.quantity, output))
    return 0


if __name__ == '__main__':
    sys.exit(main())
