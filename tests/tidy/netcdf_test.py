#!/usr/bin/python3
"""The NetCDF output opened by xarray: run the tool on the bundled example with --csv, --netcdf
and --max-index, then check the dimensions, the coordinates, the CF attributes, the outside flag,
the distance from the mesh, every value against the CSV (the same floats, bit for bit), the fill
of the positions past the largest index or farther than the default 10 km, the fixed outputs
unchanged, and the current ellipses against an independent
numpy computation: the currents sampled over a cycle, whose largest and smallest lengths, the
direction and instant of the largest and the sense of turning give the ellipse.

usage: netcdf_test.py TOOL WORKDIR   (exit 77, skipped, without numpy, xarray or netCDF4)"""
import csv
import os
import re
import shutil
import subprocess
import sys

try:
    import numpy as np
    import xarray as xr
    import netCDF4  # the engine xarray opens NetCDF-4 files with; read directly for the storage
except ImportError as missing:
    print('skipped: %s' % missing)
    sys.exit(77)

TOOL, WORK = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'examples')
MAX_INDEX = 1.5
MAX_DISTANCE = 10.0  # km, the default
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAIL: ' + what)


def run(args):
    return subprocess.run([TOOL] + args, cwd=WORK, capture_output=True, timeout=60)


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
for name in ('tides.in', 'coastdata.grd', 'coastdata.tdb'):
    shutil.copy(os.path.join(EXAMPLES, name), WORK)
bare = run([])
fixed = {name: open(os.path.join(WORK, name), 'rb').read() for name in ('tides.out', 'tides.dia', 'diag.out')}
tidy = run(['--netcdf', 'out.nc', '--csv', 'out.csv', '--max-index', str(MAX_INDEX)])
check(tidy.returncode == 0 and tidy.stdout == bare.stdout and tidy.stderr == bare.stderr, 'console and status')
for name, content in fixed.items():
    check(open(os.path.join(WORK, name), 'rb').read() == content, name + ' unchanged')

rows = list(csv.reader(open(os.path.join(WORK, 'out.csv'))))
header, rows = rows[0], rows[1:]
ds = xr.open_dataset(os.path.join(WORK, 'out.nc'))
raw = xr.open_dataset(os.path.join(WORK, 'out.nc'), mask_and_scale=False)
names = ['M2', 'S2', 'N2', 'K1', 'O1']
nout = len(rows)

check(dict(ds.sizes) == {'position': nout, 'constituent': len(names)}, 'dimensions %s' % dict(ds.sizes))
check(list(ds.position.values) == list(range(1, nout + 1)), 'position coordinate')
check(list(ds.constituent.values) == names, 'constituent coordinate %s' % list(ds.constituent.values))
check(ds.attrs.get('Conventions') == 'CF-1.8', 'Conventions')
check(float(ds.attrs.get('max_proximity_index')) == MAX_INDEX, 'max_proximity_index')
check(float(ds.attrs.get('max_distance_km')) == MAX_DISTANCE, 'max_distance_km')
check('farther than max_distance_km' in ds.attrs.get('comment', ''), 'the distance limit stated')
distance = ds.distance_km
check(distance.dims == ('position',) and distance.dtype == np.float32 and distance.attrs.get('units') == 'km' and
      bool(distance.attrs.get('long_name')) and raw.distance_km.attrs.get('_FillValue') == np.float32(9.96921e36),
      'distance_km variable %s' % distance.attrs)
check('longitude' in ds.coords and 'latitude' in ds.coords, 'longitude and latitude as coordinates')
check(ds.longitude.attrs.get('units') == 'degrees_east' and ds.latitude.attrs.get('units') == 'degrees_north',
      'coordinate units')
check(ds.longitude.attrs.get('standard_name') == 'longitude', 'standard_name')
check(re.fullmatch(r'tides_coastdata \d+\.\d+\.\d+', ds.attrs.get('source', '')) is not None,
      'source with the version: %r' % ds.attrs.get('source'))
check(re.fullmatch(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ: tides_coastdata --netcdf out\.nc --csv out\.csv '
                   r'--max-index 1\.5', ds.attrs.get('history', '')) is not None, 'history: %r' % ds.attrs.get('history'))
check('mean sea level' in ds.attrs.get('comment', '') and 'mean sea level' in ds.elevation_amplitude.attrs.get('comment', ''),
      'vertical reference stated')
tdb = open(os.path.join(EXAMPLES, 'coastdata.tdb')).read().split('\n')
frequencies = [np.float32(line.split()[0]) for line in tdb[1:1 + len(names)]]
check(ds.frequency.dims == ('constituent',) and ds.frequency.attrs.get('units') == 'rad s-1' and
      list(ds.frequency.values) == frequencies, 'constituent frequencies %s' % list(ds.frequency.values))
flag = ds.outside
check(list(flag.attrs.get('flag_values')) == [0, 1] and flag.attrs.get('flag_meanings') == 'inside_mesh outside_mesh',
      'outside flag attributes')
units = {'elevation_amplitude': 'm', 'elevation_phase': 'degree', 'east_velocity_amplitude': 'm s-1',
         'east_velocity_phase': 'degree', 'north_velocity_amplitude': 'm s-1', 'north_velocity_phase': 'degree',
         'ellipse_semi_major': 'm s-1', 'ellipse_semi_minor': 'm s-1', 'ellipse_inclination': 'degree',
         'ellipse_phase': 'degree'}
fill = np.float32(9.96921e36)
for var, unit in units.items():
    check(ds[var].dims == ('position', 'constituent'), var + ' dimensions')
    check(ds[var].dtype == np.float32, var + ' type')
    check(ds[var].attrs.get('units') == unit, var + ' units')
    check(bool(ds[var].attrs.get('long_name')), var + ' long_name')
    check(raw[var].attrs.get('_FillValue') == fill, var + ' _FillValue')
# Compression: every numeric variable over position deflated with shuffle in chunks of whole
# positions; the string variable unfiltered.
nc = netCDF4.Dataset(os.path.join(WORK, 'out.nc'))
for var in list(units) + ['position', 'longitude', 'latitude', 'outside', 'proximity_index', 'element', 'distance_km']:
    filters = nc[var].filters()
    check(filters.get('zlib') and filters.get('shuffle'), var + ' deflate and shuffle %s' % filters)
    chunks = nc[var].chunking()
    check(chunks != 'contiguous' and chunks[0] == len(nc.dimensions['position']) and
          list(chunks[1:]) == ([len(names)] if var in units else []), var + ' chunks %s' % chunks)
check(not nc['constituent'].filters().get('zlib'), 'constituent names unfiltered')
nc.close()

f32 = lambda text: np.float32(text)
same = lambda a, b: np.asarray(a, np.float32).tobytes() == np.asarray(b, np.float32).tobytes()
masked = 0
for i, row in enumerate(rows):
    check(int(row[0]) == i + 1, 'row number')
    check(same(ds.longitude.values[i], f32(row[1])) and same(ds.latitude.values[i], f32(row[2])), 'position %d' % (i + 1))
    check(int(ds.outside.values[i]) == int(row[3]), 'outside flag %d' % (i + 1))
    check(same(ds.proximity_index.values[i], f32(row[4])), 'index %d' % (i + 1))
    check(int(ds.element.values[i]) == int(row[5]), 'element %d' % (i + 1))
    check(header[6] == 'distance_km' and same(ds.distance_km.values[i], f32(row[6])), 'distance %d' % (i + 1))
    check((float(row[6]) == 0) == (row[3] == '0'), 'distance 0 exactly inside, at %d' % (i + 1))
    missing = float(row[4]) > MAX_INDEX or float(row[6]) > MAX_DISTANCE
    masked += missing
    for k, name in enumerate(names):
        for v, var in enumerate(units):
            text = row[7 + 10 * k + v]
            column = header[7 + 10 * k + v]
            check(column.startswith(name + '_' + var + '_'), 'column ' + column)
            if missing:
                check(text == '' and np.isnan(ds[var].values[i, k]) and same(raw[var].values[i, k], fill),
                      'fill of %s at position %d' % (column, i + 1))
            else:
                check(same(ds[var].values[i, k], f32(text)), '%s at position %d' % (column, i + 1))
check(0 < masked < int(sum(ds.outside.values)), 'some positions, not all outside ones, past the index: %d' % masked)

# The ellipses against the sampled currents, at the positions that have values.
wt = np.linspace(0.0, 2.0 * np.pi, 7200, endpoint=False)
have = ~np.isnan(ds.ellipse_semi_major.values)
for i, k in zip(*np.nonzero(have)):
    au, gu = float(ds.east_velocity_amplitude[i, k]), np.radians(float(ds.east_velocity_phase[i, k]))
    av, gv = float(ds.north_velocity_amplitude[i, k]), np.radians(float(ds.north_velocity_phase[i, k]))
    u, v = au * np.cos(wt - gu), av * np.cos(wt - gv)
    speed = np.hypot(u, v)
    top = int(np.argmax(speed))
    turning = np.sum(u * np.gradient(v) - v * np.gradient(u))
    major, minor = float(ds.ellipse_semi_major[i, k]), float(ds.ellipse_semi_minor[i, k])
    scale = max(au, av)
    check(abs(major - speed.max()) <= 1e-5 * scale, 'semi-major %d %d' % (i, k))
    check(abs(abs(minor) - speed.min()) <= 2e-3 * scale, 'semi-minor %d %d' % (i, k))
    if abs(minor) > 1e-3 * scale:
        check((minor > 0) == (turning > 0), 'sense of turning %d %d' % (i, k))
    if major - abs(minor) > 1e-2 * scale:  # a direction only where the ellipse has one
        direction = np.degrees(np.arctan2(v[top], u[top])) % 180.0
        gap = abs(direction - float(ds.ellipse_inclination[i, k])) % 180.0
        check(min(gap, 180.0 - gap) < 0.1, 'inclination %d %d' % (i, k))
        # The largest current along the inclination comes when wt is the phase (or half a turn on).
        along = u * np.cos(np.radians(float(ds.ellipse_inclination[i, k]))) + \
            v * np.sin(np.radians(float(ds.ellipse_inclination[i, k])))
        instant = np.degrees(wt[int(np.argmax(along))])
        gap = abs(instant - float(ds.ellipse_phase[i, k])) % 360.0
        check(min(gap, 360.0 - gap) < 0.1, 'phase %d %d' % (i, k))

print('NetCDF file %d bytes, CSV %d bytes: %.2f of its size' % (
    os.path.getsize(os.path.join(WORK, 'out.nc')), os.path.getsize(os.path.join(WORK, 'out.csv')),
    os.path.getsize(os.path.join(WORK, 'out.nc')) / os.path.getsize(os.path.join(WORK, 'out.csv'))))
print('%d checks failed' % len(failures) if failures else 'netcdf output: all checks passed')
sys.exit(1 if failures else 0)
