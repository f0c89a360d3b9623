#!/usr/bin/python3
"""Tests of tools/mesh_outline.py, the mesh geometry of the picture: the boundary edges of small
meshes (a square of two triangles, a grid with a hole, elements that name a node twice or come
twice) and of the bundled example against a count of every edge's elements, the edges of a
view. Needs numpy only; plot_run_test.py runs these with its own, and this file runs them alone.
Exits 77, which CTest counts as skipped, where numpy is missing.
"""
import collections
import os
import sys
import unittest

try:
    import numpy as np
except ImportError as missing:
    print('skipped: %s (Debian: python3-numpy)' % missing)
    sys.exit(77)

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tools'))
import mesh_outline  # noqa: E402
import run_files  # noqa: E402


def grid_with_hole(n, hole):
    """Nodes of an n x n grid of unit squares, each square two counter-clockwise triangles,
    without the squares (i, j) in `hole`."""
    j, i = np.divmod(np.arange((n + 1) * (n + 1)), n + 1)
    nodes = np.column_stack([i, j]).astype(float)
    triangles = []
    for cj in range(n):
        for ci in range(n):
            if (ci, cj) in hole:
                continue
            a = cj * (n + 1) + ci
            triangles += [[a, a + 1, a + n + 2], [a, a + n + 2, a + n + 1]]
    return nodes, np.array(triangles, dtype=np.int64).reshape(-1, 3)


def undirected(edges):
    return sorted(tuple(sorted(e)) for e in np.asarray(edges).tolist())


def counted_boundary(triangles):
    """The edges with one element, by counting every edge's elements in a dictionary."""
    count = collections.Counter()
    for t in np.asarray(triangles).tolist():
        for a, b in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
            if a != b:
                count[tuple(sorted((a, b)))] += 1
    return sorted(e for e, c in count.items() if c == 1)


class BoundaryEdges(unittest.TestCase):
    def test_small_meshes(self):
        _, holed = grid_with_hole(3, {(1, 1)})
        square_ring = [(0, 1), (1, 2), (2, 3), (4, 8), (3, 7), (7, 11), (11, 15), (14, 15),
                       (13, 14), (12, 13), (8, 12), (0, 4),  # the outer square
                       (5, 6), (6, 10), (9, 10), (5, 9)]    # the hole
        cases = [
            ('square of two triangles', [[0, 1, 2], [0, 2, 3]], [(0, 1), (1, 2), (2, 3), (0, 3)]),
            ('clockwise square', [[0, 2, 1], [0, 3, 2]], [(0, 1), (1, 2), (2, 3), (0, 3)]),
            ('grid with a hole', holed, square_ring),
            ('one triangle', [[4, 7, 9]], [(4, 7), (7, 9), (4, 9)]),
            # the element that names node 2 twice has the sides 1-2 and 2-1: 1-2 is shared
            ('a node named twice', [[0, 1, 2], [1, 2, 2]], [(0, 1), (0, 2)]),
            ('the same element twice', [[0, 1, 2], [0, 1, 2]], []),
            ('no element', np.zeros((0, 3), dtype=np.int64), []),
        ]
        for name, triangles, expected in cases:
            with self.subTest(name):
                edges = mesh_outline.boundary_edges(np.array(triangles, dtype=np.int64))
                self.assertEqual(undirected(edges), sorted(tuple(sorted(e)) for e in expected))

    def test_edges_keep_their_elements_direction(self):
        # Counter-clockwise elements give a counter-clockwise outer ring and a clockwise hole.
        nodes, triangles = grid_with_hole(3, {(1, 1)})
        edges = mesh_outline.boundary_edges(triangles)
        sides = {tuple(e) for e in edges.tolist()}
        self.assertIn((0, 1), sides)   # the outer ring eastwards along the bottom
        self.assertIn((6, 5), sides)   # the hole westwards along its bottom
        turn = {}
        for a, b in edges.tolist():
            turn[a] = b
        self.assertEqual(len(turn), len(edges))  # every boundary node starts one edge

    def test_example_mesh_against_a_count_of_every_edge(self):
        _, triangles = run_files.read_mesh(os.path.join(ROOT, 'examples'))
        found = undirected(mesh_outline.boundary_edges(triangles))
        self.assertEqual(found, counted_boundary(triangles))
        self.assertGreater(len(found), 100)  # the coast, the open boundary and the island


class ViewEdges(unittest.TestCase):
    def test_elements_in_view_and_their_edges_once(self):
        nodes, triangles = grid_with_hole(4, set())
        chosen = mesh_outline.elements_in_view(nodes, triangles, (2.5, 10.0), (-1.0, 0.9))
        self.assertEqual(chosen.sum(), 4)  # both triangles of squares (2, 0) and (3, 0)
        edges = mesh_outline.unique_edges(triangles[chosen])
        self.assertEqual(len(edges), 9)  # 2 squares: 7 sides and 2 diagonals
        path = mesh_outline.polyline(nodes, edges)
        self.assertEqual(path.shape, (27, 2))
        self.assertTrue(np.isnan(path[2::3]).all())


if __name__ == '__main__':
    unittest.main(verbosity=1)
