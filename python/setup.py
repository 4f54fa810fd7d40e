"""Builds the compiled part of cmc7 from the engine's own sources.

The engine (../component, its Windows-1252 conversion included), the
drawing and the picture reader (../imaging) and the picture files
(../imagefiles) are compiled into the module; it links Debian's libpng,
libjpeg, libtiff and libwebp, so the package needs nothing installed but
Python and those libraries.  Settings are in pyproject.toml; only the
extension is described here.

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


folders = [root / "component", root / "imaging", root / "imagefiles"]
library = sorted(p for d in folders for p in d.glob("*.cpp") if not p.name.endswith("Test.cpp"))
sources = ["Module.cpp", "Pictures.cpp", "Pixels.cpp", "Text.cpp", *map(_relative, library)]

setup(
    ext_modules=[
        Pybind11Extension(
            "cmc7._cmc7",
            sources,
            include_dirs=[_relative(d) for d in folders],
            libraries=["png", "jpeg", "tiff", "webp", "webpdemux"],
            # A changed header rebuilds the module.
            depends=[_relative(p) for d in folders for p in d.glob("*.h")] + ["Pictures.h", "Pixels.h", "Text.h"],
            cxx_std=20,
        )
    ],
    cmdclass={"build_ext": build_ext},
)
