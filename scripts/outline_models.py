#!/usr/bin/python3
"""Builds the data the band drawing and the band reader carry as source.

    scripts/outline_models.py contornos   # imaging/CharacterOutlines.inc, from the font lines
    scripts/outline_models.py modelo BUILD_DIR
                                           # imaging/OutlineModel.inc, from features that
                                           # BUILD_DIR/bench/cmc7_outline_features extracts

Both stages are deterministic: run again on the same inputs, they write the
same files.  They need Debian's python3-numpy and python3-pil only.

The outlines come from lines of characters rendered in a CMC-7 font
(../shared/data/cmc7-font-lines, BSD 3-Clause, copyright 2019
DoubangoTelecom); the notice is copied into every file derived from them.
"""
import csv
import os
import subprocess
import sys

import numpy as np

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINHAS = os.environ.get("CMC7_LINHAS_FONTE", os.path.join(RAIZ, "..", "shared", "data", "cmc7-font-lines"))
ALTURAS = 24  # rows of an outline, top to bottom
ORDEM = "0123456789<>:"


def aviso_licenca():
    texto = open(os.path.join(LINHAS, "LICENSE"), encoding="utf-8").read().strip()
    return "\n".join(("// " + l).rstrip() for l in texto.splitlines())


def tracos_da_linha(tinta):
    """Column runs of ink, grouped into characters of seven strokes."""
    colunas = tinta.any(axis=0)
    corridas, x, w = [], 0, len(colunas)
    while x < w:
        if colunas[x]:
            a = x
            while x < w and colunas[x]:
                x += 1
            corridas.append((a, x))
        else:
            x += 1
    if not corridas:
        return []
    caracteres, atual = [], [corridas[0]]
    for a, b in corridas[1:]:
        if a - atual[-1][1] > 9:
            caracteres.append(atual)
            atual = [(a, b)]
        else:
            atual.append((a, b))
    caracteres.append(atual)
    # The font draws one more, shorter stroke ahead of '>': the code is in
    # the last seven.
    return [c[-7:] if len(c) == 8 else c for c in caracteres]


def contornos():
    from PIL import Image

    linhas = list(csv.DictReader(open(os.path.join(LINHAS, "rotulos.tsv"), encoding="utf-8"), delimiter="\t"))
    soma = {c: np.zeros((7, ALTURAS)) for c in ORDEM}
    conta = {c: 0 for c in ORDEM}
    usadas = 0
    for linha in linhas:
        img = np.asarray(Image.open(os.path.join(LINHAS, linha["arquivo"])).convert("L"))
        tinta = img < 128
        texto = linha["texto"].replace(" ", "")
        caracteres = tracos_da_linha(tinta)
        if len(caracteres) != len(texto) or any(len(c) != 7 for c in caracteres):
            continue
        usadas += 1
        com_tinta = np.where(tinta.any(axis=1))[0]
        topo, base = com_tinta.min(), com_tinta.max() + 1
        altura = base - topo
        for ch, tracos in zip(texto, caracteres):
            if ch not in soma:
                continue
            for k, (a, b) in enumerate(tracos):
                perfil = tinta[topo:base, a:b].mean(axis=1)
                for j in range(ALTURAS):
                    y0 = int(j * altura / ALTURAS)
                    y1 = max(y0 + 1, int(np.ceil((j + 1) * altura / ALTURAS)))
                    soma[ch][k, j] += perfil[y0:y1].mean()
            conta[ch] += 1
    saida = [
        "// The printed outline of every character: for each of its seven strokes,",
        "// the rows (of %d, top to bottom over a digit's height) that carry ink." % ALTURAS,
        "// Bit j of a mask is row j.  Written by scripts/outline_models.py from",
        "// %d lines rendered in a CMC-7 font (%s instances per character);" % (usadas, min(conta.values())),
        "// do not edit by hand.  Derived from pictures under this notice:",
        "//",
        aviso_licenca(),
        "",
        "// clang-format off",
    ]
    for ch in ORDEM:
        media = soma[ch] / max(1, conta[ch])
        mascaras = []
        for k in range(7):
            m = 0
            for j in range(ALTURAS):
                if media[k, j] >= 0.5:
                    m |= 1 << j
            mascaras.append("0x%06X" % m)
        saida.append("{'%s', {%s}}," % (ch, ", ".join(mascaras)))
    saida.append("// clang-format on")
    caminho = os.path.join(RAIZ, "imaging", "CharacterOutlines.inc")
    open(caminho, "w", encoding="utf-8").write("\n".join(saida) + "\n")
    print("escrito", caminho, "de", usadas, "linhas")


ENTRADAS = 144
CLASSES = 14
OCULTAS = 64


def le_caracteristicas(caminho):
    registro = np.dtype([("rotulo", np.uint8), ("grade", np.float32, (ENTRADAS,))])
    dados = np.fromfile(caminho, dtype=registro)
    return dados["grade"].astype(np.float32), dados["rotulo"].astype(np.int64)


def treina(x, y, semente=1, epocas=40, lote=512, taxa=2e-3, l2=1e-5):
    """A one-hidden-layer network, softmax output, trained with Adam."""
    rng = np.random.default_rng(semente)
    media = x.mean(axis=0)
    escala = 1.0 / (x.std(axis=0) + 1e-3)
    xn = (x - media) * escala
    w1 = rng.normal(0, np.sqrt(2.0 / ENTRADAS), (OCULTAS, ENTRADAS)).astype(np.float32)
    b1 = np.zeros(OCULTAS, np.float32)
    w2 = rng.normal(0, np.sqrt(1.0 / OCULTAS), (CLASSES, OCULTAS)).astype(np.float32)
    b2 = np.zeros(CLASSES, np.float32)
    params = [w1, b1, w2, b2]
    m = [np.zeros_like(p) for p in params]
    v = [np.zeros_like(p) for p in params]
    passo = 0
    n = len(xn)
    for epoca in range(epocas):
        ordem = rng.permutation(n)
        perda = 0.0
        lr = taxa * (0.5 * (1 + np.cos(np.pi * epoca / epocas)))
        for i in range(0, n, lote):
            idx = ordem[i:i + lote]
            xb, yb = xn[idx], y[idx]
            h = np.maximum(0, xb @ w1.T + b1)
            z = h @ w2.T + b2
            z -= z.max(axis=1, keepdims=True)
            p = np.exp(z)
            p /= p.sum(axis=1, keepdims=True)
            perda += -np.log(p[np.arange(len(yb)), yb] + 1e-12).sum()
            g = p
            g[np.arange(len(yb)), yb] -= 1
            g /= len(yb)
            gw2 = g.T @ h + l2 * w2
            gb2 = g.sum(axis=0)
            gh = (g @ w2) * (h > 0)
            gw1 = gh.T @ xb + l2 * w1
            gb1 = gh.sum(axis=0)
            passo += 1
            for k, (p_, g_) in enumerate(zip(params, [gw1, gb1, gw2, gb2])):
                m[k] = 0.9 * m[k] + 0.1 * g_
                v[k] = 0.999 * v[k] + 0.001 * g_ * g_
                mh = m[k] / (1 - 0.9 ** passo)
                vh = v[k] / (1 - 0.999 ** passo)
                p_ -= (lr * mh / (np.sqrt(vh) + 1e-8)).astype(np.float32)
        print("época %d: perda %.4f" % (epoca + 1, perda / n), flush=True)
    return media, escala, params


def probabilidades(modelo, x):
    media, escala, (w1, b1, w2, b2) = modelo
    h = np.maximum(0, ((x - media) * escala) @ w1.T + b1)
    z = h @ w2.T + b2
    p = np.exp(z - z.max(axis=1, keepdims=True))
    return p / p.sum(axis=1, keepdims=True)


def escreve_modelo(modelo, amostras):
    media, escala, (w1, b1, w2, b2) = modelo

    def lista(a):
        return ", ".join("%.7gf" % float(v) for v in np.ravel(a))

    linhas = [
        "// The outline model: a network of %d inputs, %d hidden units and %d classes," % (ENTRADAS, OCULTAS, CLASSES),
        "// trained by scripts/outline_models.py on %d outline grids of characters" % amostras,
        "// read by the band reader in generated bands and in lines rendered in a",
        "// CMC-7 font; do not edit by hand.  Derived from pictures under this notice:",
        "//",
        aviso_licenca(),
        "",
        "// clang-format off",
        "inline constexpr int Ocultas = %d;" % OCULTAS,
        "inline constexpr bool ModeloTreinado = true;",
        "constexpr float Media[%d] = {%s};" % (ENTRADAS, lista(media)),
        "constexpr float Escala[%d] = {%s};" % (ENTRADAS, lista(escala)),
        "constexpr float W1[%d][%d] = {%s};" % (OCULTAS, ENTRADAS, ", ".join("{" + lista(r) + "}" for r in w1)),
        "constexpr float B1[%d] = {%s};" % (OCULTAS, lista(b1)),
        "constexpr float W2[%d][%d] = {%s};" % (CLASSES, OCULTAS, ", ".join("{" + lista(r) + "}" for r in w2)),
        "constexpr float B2[%d] = {%s};" % (CLASSES, lista(b2)),
        "// clang-format on",
    ]
    caminho = os.path.join(RAIZ, "imaging", "OutlineModel.inc")
    open(caminho, "w", encoding="utf-8").write("\n".join(linhas) + "\n")
    print("escrito", caminho)


def modelo(build):
    ferramenta = os.path.join(build, "bench", "cmc7_outline_features")
    dados = os.path.join(build, "outline-features.bin")
    if not os.environ.get("CMC7_REUSA_CARACTERISTICAS"):
        subprocess.run([ferramenta, dados, "400", "2400", "7"], check=True)
    x, y = le_caracteristicas(dados)
    print(len(x), "grades;", np.bincount(y, minlength=CLASSES).tolist())
    rng = np.random.default_rng(3)
    ordem = rng.permutation(len(x))
    corte = len(x) // 10
    teste, treino = ordem[:corte], ordem[corte:]
    m = treina(x[treino], y[treino])
    p = probabilidades(m, x[teste])
    classe, certeza = p.argmax(axis=1), p.max(axis=1)
    print("acerto nas grades deixadas de fora: %.4f" % (classe == y[teste]).mean())
    # What the reader takes alone: a character at 0.98 or more.
    seguras = (certeza >= 0.98) & (classe < 13)
    print("lidas com certeza: %.4f dos caracteres; erradas entre elas: %d de %d" % (
        (seguras & (y[teste] < 13)).sum() / max(1, (y[teste] < 13).sum()),
        (seguras & (classe != y[teste])).sum(), seguras.sum()))
    escreve_modelo(treina(x, y), len(x))


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "contornos":
        contornos()
    elif len(sys.argv) >= 3 and sys.argv[1] == "modelo":
        modelo(sys.argv[2])
    else:
        print(__doc__)
        sys.exit(2)
