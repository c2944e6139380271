"""Builds and installs the Python package regdesc (python/regdesc) with its extension,
compiled by the project's CMake build (target _regdesc). Offline, with the installed
setuptools and pybind11:

    /usr/bin/python3 -m pip install --no-build-isolation .
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    """Configures the project with the Python module on and builds only the module."""

    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release", "-DREGDESC_BUILD_TESTS=OFF",
            "-DREGDESC_BUILD_PYTHON=ON", "-DPython_EXECUTABLE=" + sys.executable,
        ]
        if shutil.which("ccache"):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        subprocess.check_call(configure)
        jobs = os.environ.get("REGDESC_JOBS", "2")
        subprocess.check_call(["cmake", "--build", str(build), "-j", jobs, "--target", "_regdesc"])
        built = sorted((build / "python" / "regdesc").glob("_regdesc*.so"))
        if not built:
            raise RuntimeError("the CMake build made no _regdesc module in " + str(build))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[-1], target)


setup(
    name="regdesc",
    version="0.1.0",
    description="Local image descriptors for image regions, on NumPy arrays",
    packages=["regdesc"],
    package_dir={"": "python"},
    package_data={"regdesc": ["py.typed"]},
    ext_modules=[Extension("regdesc._regdesc", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy"],
    zip_safe=False,
)
