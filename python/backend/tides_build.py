"""A PEP 517 build backend for the Python module, with the standard library only: it
configures the project with CMake for the Python that runs it (a Release build of the module
target alone, in a scratch directory), then writes the wheel (the package's files and the
compiled _core, a dist-info with METADATA, WHEEL and RECORD) with zipfile. The version is the
CMake project version, the tool's. Needs cmake, a C++20 compiler, pybind11 (Debian
pybind11-dev or python3-pybind11) and the Python headers (python3-dev)."""
import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NAME = "tides_coastdata"


def _version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(tides_coastdata VERSION ([0-9.]+)", f.read()).group(1)


def _tag():
    python = "cp%d%d" % sys.version_info[:2]
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return "%s-%s-%s" % (python, python + sys.abiflags, platform)


def _metadata():
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: Tidal harmonic constants at arbitrary "
            "positions, from the same exact core as tides_coastdata\nRequires-Python: >=3.9\n"
            "Requires-Dist: numpy\n" % (NAME, _version()))


def get_requires_for_build_wheel(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    info = "%s-%s.dist-info" % (NAME, _version())
    os.makedirs(os.path.join(metadata_directory, info), exist_ok=True)
    with open(os.path.join(metadata_directory, info, "METADATA"), "w") as f:
        f.write(_metadata())
    return info


def _build_package(build):
    jobs = str(os.cpu_count() or 2)
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DTIDES_BUILD_TESTS=OFF",
                    "-DTIDES_BUILD_PYTHON=ON", "-DPython_EXECUTABLE=" + sys.executable], check=True,
                   stdout=sys.stderr)
    subprocess.run(["cmake", "--build", build, "--target", "tides_python_core", "-j", jobs], check=True,
                   stdout=sys.stderr)
    return os.path.join(build, "python", NAME)


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (path, digest, len(data))


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    wheel_name = "%s-%s-%s.whl" % (NAME, version, _tag())
    info = "%s-%s.dist-info" % (NAME, version)
    build = tempfile.mkdtemp(prefix="tides_wheel_")
    try:
        package = _build_package(build)
        files = []
        for name in sorted(os.listdir(package)):
            if name.endswith(".py") or (name.startswith("_core") and name.endswith(".so")):
                with open(os.path.join(package, name), "rb") as f:
                    files.append(("%s/%s" % (NAME, name), f.read()))
        files.append(("%s/METADATA" % info, _metadata().encode()))
        files.append(("%s/WHEEL" % info, ("Wheel-Version: 1.0\nGenerator: tides_build\nRoot-Is-Purelib: false\n"
                                          "Tag: %s\n" % _tag()).encode()))
        record = [_record_line(path, data) for path, data in files] + ["%s/RECORD,," % info]
        files.append(("%s/RECORD" % info, ("\n".join(record) + "\n").encode()))
        with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
            for path, data in files:
                wheel.writestr(path, data)
    finally:
        shutil.rmtree(build, ignore_errors=True)
    return wheel_name
