#!/usr/bin/python3
"""Draws a picture of a tides_coastdata run: every position coloured by the interpolated
amplitude of one constituent (left) and by its phase on a cyclic colour map centred on the
phases shown (right), over the outline of the mesh (its boundary edges: the coast, the
islands, the open boundary) and, when few enough elements are in view, the mesh itself. The
colour scales come from the positions inside the mesh only; the positions that drew the
outside-the-mesh warning are drawn in grey, apart from the scales, and counted in the title. Run it in the case directory after the tool,
or give the directory; it writes tides.png there, or the -o file in the format of its
extension (.png, .pdf, .svg). The run's files are read by run_files.py and the mesh's
geometry comes from mesh_outline.py beside it; the drawing needs matplotlib (Debian:
python3-matplotlib, python3-numpy).

usage: plot_run.py [DIR] [-c NAME|NUMBER] [-q elevation|east|north] [--bbox LON0 LON1 LAT0 LAT1]
                   [-o FILE]
"""

import argparse
import math
import os
import sys

import numpy as np

import mesh_outline
from run_files import Run, RunError

QUANTITIES = {  # name: (column of the amplitude in a tides.out row, label, unit)
    'elevation': (0, 'elevation', 'm'),
    'east': (2, 'east velocity', 'm/s'),
    'north': (4, 'north velocity', 'm/s'),
}

DPI = 110
PANEL_HEIGHTS, PANEL_WIDTHS = (2.5, 5.6), (1.5, 7.5)  # inches of a map panel, least and most
MARGINS = {'left': 0.9, 'bar_gap': 0.15, 'bar': 0.2, 'between': 1.9, 'right': 1.1,
           'bottom': 0.75, 'top': 1.6}  # inches around and between the panels
SMALLEST_FIGURE_WIDTH = 11.0
VECTOR_RASTER_DPI = 200  # markers of a large run inside a PDF or SVG are an image at this density
VECTOR_FORMATS = ('pdf', 'svg', 'svgz', 'eps', 'ps', 'pgf')

OUTLINE_COLOUR, MESH_COLOUR, OUTSIDE_COLOUR = '#1b2733', '#b5c4cf', '0.45'
MANY = 20000  # above this many markers, one artist per colour level instead of a scatter
MESH_IN_VIEW = 30000  # the mesh's own edges are drawn when at most this many elements are in view
ROUND_PHASES = 15.0  # degrees: phases without a gap this wide go all the way round the circle
PHASE_SPANS = ((10.0, 5.0), (15.0, 5.0), (30.0, 10.0), (45.0, 15.0), (60.0, 20.0), (90.0, 30.0))  # half, step


def draw_markers(ax, xy, value, cmap, norm, size, edge_colour, edge_width, rasterized):
    """Markers coloured by value. A scatter strokes and fills every marker on its own, which
    takes seconds for hundreds of thousands; past MANY the values are put into the colour
    map's levels and each level is drawn as one line of markers, which looks the same at
    that density."""
    if len(xy) <= MANY:
        ax.scatter(xy[:, 0], xy[:, 1], c=np.ma.masked_invalid(value), cmap=cmap, norm=norm, s=size,
                   marker='o', edgecolors=edge_colour, linewidths=edge_width,
                   plotnonfinite=True, zorder=3, rasterized=rasterized)
        return
    levels = cmap.N
    finite = np.isfinite(value)
    level = np.full(len(value), levels, dtype=np.int64)  # the last group: no value
    level[finite] = np.clip((np.ma.getdata(norm(value[finite])) * levels).astype(np.int64),
                            0, levels - 1)
    order = np.argsort(level, kind='stable')
    bounds = np.searchsorted(level[order], np.arange(levels + 2))
    for lv in range(levels + 1):
        chosen = order[bounds[lv]:bounds[lv + 1]]
        if chosen.size:
            colour = cmap.get_bad() if lv == levels else cmap((lv + 0.5) / levels)
            ax.plot(xy[chosen, 0], xy[chosen, 1], linestyle='', marker='o',
                    markersize=math.sqrt(size), markerfacecolor=colour,
                    markeredgecolor=edge_colour if edge_width else colour,
                    markeredgewidth=edge_width, zorder=3, rasterized=rasterized)


def draw_outside(ax, xy, size, rasterized):
    """The positions outside the mesh: hollow grey rings while they are few, grey dots the size
    of a pixel when they are many, so that they mark the places without hiding the outline."""
    if len(xy) == 0:
        return
    if len(xy) <= 3000:
        ax.scatter(xy[:, 0], xy[:, 1], s=size, marker='o', facecolors='none',
                   edgecolors=OUTSIDE_COLOUR, linewidths=1.2, zorder=2, rasterized=rasterized)
    else:
        ax.plot(xy[:, 0], xy[:, 1], linestyle='', marker='.', markersize=1.5, markeredgewidth=0,
                color=OUTSIDE_COLOUR, alpha=0.6, zorder=2, rasterized=rasterized)


def full_view(run):
    """The mesh and every position, with a margin around them."""
    everything = np.concatenate([run.nodes, run.positions])
    everything = everything[np.isfinite(everything).all(axis=1)]
    lo, hi = everything.min(axis=0), everything.max(axis=0)
    pad = 0.03 * max(hi[0] - lo[0], hi[1] - lo[1], 1e-6)
    return (lo[0] - pad, hi[0] + pad), (lo[1] - pad, hi[1] + pad)


def map_aspect(ylim):
    """The shape of a map in degrees: a degree of longitude drawn cos(latitude) times as wide
    as a degree of latitude; coordinates past 80 degrees of latitude are taken as plane ones."""
    if -80.0 < ylim[0] and ylim[1] < 80.0:
        return 1.0 / math.cos(math.radians(0.5 * (ylim[0] + ylim[1])))
    return 1.0


def in_view(xy, xlim, ylim):
    return (xy[:, 0] >= xlim[0]) & (xy[:, 0] <= xlim[1]) & (xy[:, 1] >= ylim[0]) & (xy[:, 1] <= ylim[1])


def colour_range(values):
    """The range of the finite values, widened when they are all equal so that the colour bar
    still has a span; (0, 1) when there is none."""
    finite = values[np.isfinite(values)]
    if finite.size == 0:
        return 0.0, 1.0
    low, high = float(finite.min()), float(finite.max())
    if low == high:
        half = max(abs(low) * 1e-3, 1e-6)
        return low - half, high + half
    return low, high


class PhaseScale:
    """The phase panel's colour scale: phases from centre - half to centre + half, ticks every
    `step` degrees. Its centre is opposite the largest gap between neighbouring phases (the
    finite ones) around the circle, so that phases on both sides of 0/360 sit together in the
    middle of the colour bar, not at its two ends. Phases that go all the way round (no gap of
    ROUND_PHASES) take the whole circle from 0 to 360 on the cyclic map; phases within 90
    degrees of their centre take the narrowest span of PHASE_SPANS that holds them, on the
    cyclic map's part without its light ends (whose two ends would look alike), so that a
    spread of a few tens of degrees is not one colour; others take the whole circle around
    their centre. The centre is a round phase (a multiple of the step; of 15 degrees on the
    whole circle) where one keeps every phase in the span."""

    def __init__(self, phases):
        self.centre, self.half, self.step = 180.0, 180.0, 45.0
        p = np.sort(np.mod(phases[np.isfinite(phases)].astype(np.float64), 360.0))
        if p.size == 0:
            return
        gaps = np.diff(np.concatenate([p, [p[0] + 360.0]]))
        k = int(np.argmax(gaps))
        gap_start, gap = p[k], gaps[k]
        if gap < ROUND_PHASES:
            return
        exact = np.mod(gap_start + 0.5 * gap - 180.0, 360.0)
        reach = 0.5 * (360.0 - gap)  # from the exact centre to the farthest phase
        for half, step in PHASE_SPANS:
            centre = round(exact / step) * step
            if reach + abs(centre - exact) <= half:
                self.centre, self.half, self.step = float(np.mod(centre, 360.0)), half, step
                return
        self.half = 180.0
        for shift in sorted(range(-12, 13), key=abs):
            centre = (round(exact / 15.0) + shift) * 15.0
            if np.mod(centre + 180.0 - gap_start, 360.0) <= gap:  # the bar's ends lie in the gap
                self.centre = float(np.mod(centre, 360.0))
                return
        self.centre = float(exact)

    @property
    def range(self):
        return self.centre - self.half, self.centre + self.half

    def colour_map(self):
        import matplotlib
        from matplotlib.colors import ListedColormap
        cyclic = matplotlib.colormaps['twilight']
        if self.half == 180.0:
            return cyclic.copy()
        return ListedColormap(cyclic(np.linspace(0.1, 0.9, 256)))

    def ticks(self):
        low, high = self.range
        return np.arange(math.ceil(low / self.step) * self.step, high + 1e-9, self.step)


def around(phases, centre):
    """The phases brought within 180 degrees of the centre, to be coloured on its scale."""
    return centre + np.mod(phases - centre + 180.0, 360.0) - 180.0


def phase_label(degrees, top):
    """A tick of the phase bar named by its phase from 0 to below 360, or 360 at the top of a
    bar that ends there."""
    return '360' if degrees == top and degrees % 360.0 == 0.0 else '%g' % (degrees % 360.0)


def layout(xlim, ylim):
    """The figure's size in inches, the rectangles (in fractions of it) of the two map panels
    and of their colour bars, the area of a panel in square inches, and whether the panels keep
    the shape of a map. Each panel is as tall as it may be for the shape of the view, so that a
    tall bay and a wide strait both fill their panels; a view too narrow or too flat for the
    least sizes is stretched to them instead."""
    shape = (xlim[1] - xlim[0]) / ((ylim[1] - ylim[0]) * map_aspect(ylim))  # width / height
    height = PANEL_HEIGHTS[1]
    width = height * shape
    if width > PANEL_WIDTHS[1]:
        width, height = PANEL_WIDTHS[1], PANEL_WIDTHS[1] / shape
    to_scale = width >= PANEL_WIDTHS[0] and height >= PANEL_HEIGHTS[0]
    width, height = max(width, PANEL_WIDTHS[0]), max(height, PANEL_HEIGHTS[0])
    m = MARGINS
    pair = width + m['bar_gap'] + m['bar']
    figure_width = max(m['left'] + 2 * pair + m['between'] + m['right'], SMALLEST_FIGURE_WIDTH)
    figure_height = m['bottom'] + height + m['top']
    left = (figure_width - 2 * pair - m['between']) / 2
    panels, bars = [], []
    for i in range(2):
        x = left + i * (pair + m['between'])
        panels.append((x / figure_width, m['bottom'] / figure_height,
                       width / figure_width, height / figure_height))
        bars.append(((x + width + m['bar_gap']) / figure_width, m['bottom'] / figure_height,
                     m['bar'] / figure_width, height / figure_height))
    return (figure_width, figure_height), panels, bars, width * height, to_scale


class Picture:
    """What one picture shows: the view, the positions in it and the colour range of the
    amplitude, worked out before anything is drawn."""

    def __init__(self, run, k, quantity, bbox):
        column, self.label, self.unit = QUANTITIES[quantity]
        values = run.values(k)
        self.amplitude, self.phase = values[:, column], values[:, column + 1]
        self.outside = np.zeros(len(run.positions), dtype=bool)
        self.outside[run.outside] = True
        if bbox is None:
            self.xlim, self.ylim = full_view(run)
        else:
            self.xlim, self.ylim = (bbox[0], bbox[1]), (bbox[2], bbox[3])
        self.shown = in_view(run.positions, self.xlim, self.ylim)
        inside = self.shown & ~self.outside
        self.amplitude_range = colour_range(self.amplitude[inside])
        self.phase_scale = PhaseScale(self.phase[inside])
        self.inside_with_value = int(np.isfinite(self.amplitude[inside]).sum())


def thousands(n):
    return '{:,}'.format(int(n))


def title(run, k, picture, zoomed):
    lines = ['tides_coastdata: %s %s (constituent %d of %d), %s positions'
             % (run.names[k], picture.label, k + 1, len(run.names), thousands(len(run.positions))),
             '%s outside the mesh (grey, left out of the colour scales)'
             % thousands(picture.outside.sum())]
    if zoomed:
        lines.append('in view: %s positions, %s of them outside the mesh' % (
            thousands(picture.shown.sum()), thousands((picture.shown & picture.outside).sum())))
    return '\n'.join(lines)


def add_legend(fig, heading, inches, mesh_drawn, element_count):
    """The keys to the outline, the mesh when it is drawn and the two kinds of position, in two
    columns under the title's lines."""
    from matplotlib.lines import Line2D
    keys = [
        Line2D([], [], color=OUTLINE_COLOUR, linewidth=1.6, label='mesh outline (coast, islands, '
               'open boundary)'),
        Line2D([], [], linestyle='', marker='o', markersize=8, markerfacecolor='#7fbf7b',
               markeredgecolor='black', label='position in the mesh'),
        Line2D([], [], linestyle='', marker='o', markersize=8, markerfacecolor='none',
               markeredgecolor=OUTSIDE_COLOUR, markeredgewidth=1.2,
               label='outside the mesh (warned, extrapolated, not coloured)'),
    ]
    if mesh_drawn:
        keys.insert(1, Line2D([], [], color=MESH_COLOUR, linewidth=1.2,
                              label='mesh (%s elements)' % thousands(element_count)))
    fig.legend(handles=keys, loc='upper center', ncol=2, frameon=False, fontsize=11,
               bbox_to_anchor=(0.5, 1.0 - (0.16 + 0.23 * heading.count('\n')) / inches[1]))


def draw(run, k, quantity, output, bbox=None):
    """Writes the picture and returns what it shows (a Picture)."""
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt
    from matplotlib.cm import ScalarMappable
    from matplotlib.colors import Normalize

    picture = Picture(run, k, quantity, bbox)
    xy = run.positions
    shown_inside = picture.shown & ~picture.outside
    shown_outside = picture.shown & picture.outside
    count = int(picture.shown.sum())
    vector = os.path.splitext(output)[1][1:].lower() in VECTOR_FORMATS
    rasterized = vector and count > MANY

    outline = mesh_outline.polyline(run.nodes, mesh_outline.boundary_edges(run.triangles))
    seen = run.triangles[mesh_outline.elements_in_view(run.nodes, run.triangles,
                                                       picture.xlim, picture.ylim)]
    mesh_edges = mesh_outline.unique_edges(seen) if len(seen) <= MESH_IN_VIEW else None
    if mesh_edges is not None:
        mesh_xy = mesh_outline.polyline(run.nodes, mesh_edges)
        mesh_width = float(np.clip(40.0 / math.sqrt(max(len(mesh_edges), 1)), 0.15, 0.8))

    edge = 0.6 if count <= 3000 else 0.0
    outline_width = 1.4 if len(seen) <= MESH_IN_VIEW else 0.8

    plt.rcParams.update({'font.size': 11, 'axes.titlesize': 13})
    inches, panel_rects, bar_rects, panel_area, to_scale = layout(picture.xlim, picture.ylim)
    # markers share out half of a panel's area, within a dot and a bead
    size = float(np.clip(0.5 * panel_area * 72.0 ** 2 / max(count, 1), 2.0, 90.0))
    fig = plt.figure(figsize=inches, dpi=DPI)
    axes = [fig.add_axes(rect) for rect in panel_rects]
    name = run.names[k]
    panels = [
        (axes[0], picture.amplitude, matplotlib.colormaps['viridis'].copy(), picture.amplitude_range,
         '%s %s amplitude' % (name, picture.label), 'amplitude (%s)' % picture.unit),
        (axes[1], around(picture.phase, picture.phase_scale.centre), picture.phase_scale.colour_map(),
         picture.phase_scale.range,
         '%s %s phase' % (name, picture.label), 'phase (degrees)'),
    ]
    for (ax, value, cmap, (vmin, vmax), what, bar_label), bar_rect in zip(panels, bar_rects):
        cmap.set_bad('#ff00ff')  # a value too wide for its field in tides.out
        norm = Normalize(vmin, vmax)
        if mesh_edges is not None:
            ax.plot(mesh_xy[:, 0], mesh_xy[:, 1], color=MESH_COLOUR, linewidth=mesh_width, zorder=1)
        draw_outside(ax, xy[shown_outside], size, rasterized)
        draw_markers(ax, xy[shown_inside], value[shown_inside], cmap, norm, size, 'black', edge,
                     rasterized)
        ax.plot(outline[:, 0], outline[:, 1], color=OUTLINE_COLOUR, linewidth=outline_width,
                solid_capstyle='round', zorder=4)
        if count <= 60:
            for i in np.flatnonzero(picture.shown):
                ax.annotate(str(i + 1), tuple(xy[i]), xytext=(6, 5), textcoords='offset points',
                            fontsize=8, color='0.25', zorder=5)
        ax.set_xlim(*picture.xlim)
        ax.set_ylim(*picture.ylim)
        ax.set_aspect(map_aspect(picture.ylim) if to_scale else 'auto', adjustable='box')
        ax.locator_params(nbins=6)
        ax.set_xlabel('longitude (degrees)')
        ax.set_ylabel('latitude (degrees)')
        ax.set_title(what)
        ax.grid(True, color='0.9', linewidth=0.6)
        ax.set_axisbelow(True)
        bar = fig.colorbar(ScalarMappable(norm, cmap), cax=fig.add_axes(bar_rect))
        bar.set_label('%s %s' % (name, bar_label))
        if ax is axes[1]:  # named by their phases from 0 to 360
            ticks = picture.phase_scale.ticks()
            bar.set_ticks(ticks, labels=[phase_label(t, vmax) for t in ticks])

    heading = title(run, k, picture, bbox is not None)
    fig.suptitle(heading, fontsize=13, y=1.0 - 0.08 / inches[1], verticalalignment='top')
    add_legend(fig, heading, inches, mesh_edges is not None, len(run.triangles))
    fig.savefig(output, dpi=VECTOR_RASTER_DPI if vector else DPI)
    plt.close(fig)
    return picture


def summary(run, k, picture, output):
    numbers = ' '.join(str(i + 1) for i in run.outside[:12]) + (' ...' if len(run.outside) > 12 else '')
    text = '%s: %s %s at %d positions' % (output, run.names[k], picture.label, len(run.positions))
    if picture.inside_with_value:
        text += ', amplitude %.5g to %.5g %s inside the mesh%s' % (
            picture.amplitude_range[0], picture.amplitude_range[1], picture.unit,
            ' in view' if picture.shown.sum() < len(run.positions) else '')
    else:
        text += ', no position inside the mesh in view'
    text += '; outside the mesh: %s' % (numbers or 'none')
    return text


def picture_format(output):
    """The format named by the file's extension, or None when the drawing cannot write it."""
    from matplotlib.backend_bases import FigureCanvasBase
    extension = os.path.splitext(output)[1][1:].lower()
    return extension if extension in FigureCanvasBase.get_supported_filetypes() else None


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog='plot_run.py', description='Draw a tides_coastdata run: the positions coloured by the amplitude and the '
                    'phase of one constituent over the outline of the mesh.')
    parser.add_argument('directory', nargs='?', default='.',
                        help='directory of the run (default: the current one)')
    parser.add_argument('-c', '--constituent', metavar='NAME|NUMBER',
                        help='constituent by name (M2, k1, ...) or number from 1 (default: the first)')
    parser.add_argument('-q', '--quantity', choices=sorted(QUANTITIES), default='elevation',
                        help='which amplitude and phase to draw (default: elevation)')
    parser.add_argument('--bbox', nargs=4, type=float, metavar=('LON0', 'LON1', 'LAT0', 'LAT1'),
                        help='draw only this box (LON0 < LON1, LAT0 < LAT1); the amplitude scale '
                             'then comes from the positions inside the mesh in the box')
    parser.add_argument('-o', '--output', metavar='FILE',
                        help='picture to write, in the format of its extension: .png, .pdf or '
                             '.svg (default: tides.png in the directory)')
    args = parser.parse_args(argv)
    output = args.output or os.path.join(args.directory, 'tides.png')
    if picture_format(output) is None:
        parser.error('%s: the extension names no picture format; use .png, .pdf or .svg' % output)
    if args.bbox is not None:
        lon0, lon1, lat0, lat1 = args.bbox
        if not all(math.isfinite(v) for v in args.bbox) or lon0 >= lon1 or lat0 >= lat1:
            parser.error('--bbox %s: needs finite LON0 < LON1 and LAT0 < LAT1'
                         % ' '.join('%g' % v for v in args.bbox))
    try:
        run = Run(args.directory)
        k = run.constituent(args.constituent)
        picture = draw(run, k, args.quantity, output, args.bbox)
    except RunError as error:
        print('plot_run.py: %s' % error, file=sys.stderr)
        return 1
    except OSError as error:  # the picture cannot be written
        print('plot_run.py: %s: %s' % (error.filename or output, error.strerror), file=sys.stderr)
        return 1
    print(summary(run, k, picture, output))
    return 0


if __name__ == '__main__':
    sys.exit(main())
