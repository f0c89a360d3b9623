"""The geometry that tools/plot_run.py draws of a mesh: its outline (the boundary edges, those
that belong to exactly one element, which trace the coast, the islands and the open boundary),
the edges of the elements inside a view, and the polylines that draw either as one artist.
Edges are found by sorting one integer key per edge, so a mesh of a million elements takes a
fraction of a second. Relies on numpy only.
"""

import numpy as np


def element_edges(triangles):
    """Every side of every element as (from, to) in the element's own order, without the
    sides that join a node to itself (an element that names a node twice)."""
    start = triangles.ravel()
    end = triangles[:, [1, 2, 0]].ravel()
    proper = start != end
    return np.column_stack([start[proper], end[proper]])


def edge_keys(edges):
    """One integer per edge, the same for both of its directions."""
    low, high = np.minimum(edges[:, 0], edges[:, 1]), np.maximum(edges[:, 0], edges[:, 1])
    base = np.int64(high.max() + 1) if len(high) else np.int64(1)
    return low.astype(np.int64) * base + high


def boundary_edges(triangles):
    """The edges that belong to exactly one element, in their element's direction, as an
    (m, 2) array of node indices; an edge that two or more elements share is inside."""
    edges = element_edges(np.asarray(triangles, dtype=np.int64).reshape(-1, 3))
    if len(edges) == 0:
        return edges
    keys = edge_keys(edges)
    order = np.argsort(keys, kind='stable')
    ordered = keys[order]
    repeated = ordered[1:] == ordered[:-1]
    single = np.ones(len(ordered), dtype=bool)
    single[1:] &= ~repeated
    single[:-1] &= ~repeated
    return edges[order[single]]


def unique_edges(triangles):
    """Every edge of the given elements once (an edge shared by two of them is drawn once)."""
    edges = element_edges(np.asarray(triangles, dtype=np.int64).reshape(-1, 3))
    if len(edges) == 0:
        return edges
    _, first = np.unique(edge_keys(edges), return_index=True)
    return edges[first]


def elements_in_view(nodes, triangles, xlim, ylim):
    """The elements whose bounding box meets the view."""
    x, y = nodes[triangles, 0], nodes[triangles, 1]
    return ((x.max(axis=1) >= xlim[0]) & (x.min(axis=1) <= xlim[1])
            & (y.max(axis=1) >= ylim[0]) & (y.min(axis=1) <= ylim[1]))


def polyline(nodes, edges):
    """The edges as one polyline broken by NaN, so that a single artist draws them all."""
    path = np.full((len(edges), 3, 2), np.nan)
    path[:, 0], path[:, 1] = nodes[edges[:, 0]], nodes[edges[:, 1]]
    return path.reshape(-1, 2)
