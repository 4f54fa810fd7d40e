#!/usr/bin/env bash
# The Python module: builds it in its own build tree and runs its tests with
# Debian's Python, then installs the package from the source tree with pip
# (offline, Debian's setuptools and pybind11; the picture files linked to
# Debian's libpng, libjpeg, libtiff and libwebp) into a throwaway virtual
# environment and uses it there, pictures included.
set -euo pipefail
cd "$(dirname "$0")/.."
python=/usr/bin/python3 # Debian's, with pybind11, pytest and hypothesis

scripts/build.sh build-python -DCMC7_WERROR=ON -DCMC7_BUILD_PYTHON=ON -DCMC7_BUILD_APP=OFF \
  -DCMC7_BUILD_CLI=OFF -DCMC7_BUILD_TESTS=OFF "-DPython3_EXECUTABLE=$python"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
HYPOTHESIS_STORAGE_DIRECTORY="$tmp/hypothesis" PYTHONDONTWRITEBYTECODE=1 \
  PYTHONPATH="$PWD/build-python/python" "$python" -m pytest -q -p no:cacheprovider python/tests

"$python" -m venv --system-site-packages "$tmp/venv"
"$tmp/venv/bin/pip" install --quiet --no-index --no-build-isolation ./python
cd "$tmp"
"$tmp/venv/bin/python" - <<'PY'
import pathlib, sys
import cmc7

package = pathlib.Path(cmc7.__file__).parent
assert package.is_relative_to(sys.prefix), f"cmc7 came from {package}, not the virtual environment"
assert (package / "py.typed").exists() and (package / "_cmc7.pyi").exists(), "stubs not installed"
assert cmc7.gera(banco="237", agencia="2862", compe="48", cheque="173", conta="98264", prefixo="466") \
    == "<23728624<0480001735>946600982642:"
assert cmc7.valida_lote(b"237 2862 4 048 000173 5 9 0000982642 1\nx") == [True, False]
png = cmc7.desenha("<23728624<0480001735>946600982642:", formato="png")
assert cmc7.le_imagem(png).leitura.conta == "4660098264", "le_imagem did not read the drawn band back"
print(f"pip install ./python: cmc7 importado de {package}")
PY
