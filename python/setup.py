"""Builds the compiled part of cmc7 from the engine's own sources.

The engine (../component, its Windows-1252 conversion included) is
compiled into the module, so the package needs nothing installed but
Python itself.  Settings are in pyproject.toml; only
the extension is described here.

Offline, with Debian's python3-setuptools and python3-pybind11:
    pip install --no-build-isolation ./python
"""

import os
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = Path(__file__).resolve().parent
root = here.parent

# Two compile jobs unless CMC7_BUILD_JOBS says otherwise.
ParallelCompile("CMC7_BUILD_JOBS", default=2).install()


def _relative(path: Path) -> str:
    # setuptools wants source paths relative to this folder.
    return os.path.relpath(path, here)


engine = sorted(p for p in (root / "component").glob("*.cpp") if not p.name.endswith("Test.cpp"))
sources = ["Module.cpp", "Text.cpp", *map(_relative, engine)]

setup(
    ext_modules=[
        Pybind11Extension(
            "cmc7._cmc7",
            sources,
            include_dirs=[_relative(root / "component")],
            # A changed header rebuilds the module.
            depends=[_relative(p) for p in (root / "component").glob("*.h")]
            + ["Text.h"],
            cxx_std=20,
        )
    ],
    cmdclass={"build_ext": build_ext},
)
