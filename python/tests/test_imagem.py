"""The band on paper: desenha draws it, le_imagem reads it back from a path,
a file's bytes or grey pixels, and refuses what is not a picture."""

import array
import errno
import io
import os
import pathlib
import struct
import sys
import threading
import zlib

import pytest
from hypothesis import given
from hypothesis import strategies as st

import cmc7

VALIDA = "<23728624<0480001735>946600982642:"
DIGITO_ERRADO = "<23728625<0480001735>946600982642:"  # the check digit at position 8
PNG_ASSINATURA = b"\x89PNG\r\n\x1a\n"


def largura_png(png):
    # The width in the IHDR chunk, right after the signature.
    assert png.startswith(PNG_ASSINATURA)
    return struct.unpack(">I", png[16:20])[0]


def png_cabecalho(largura, altura):
    # A PNG that is only a header (and an empty end): enough to announce a size.
    def bloco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados))

    ihdr = struct.pack(">IIBBBBB", largura, altura, 8, 0, 0, 0, 0)
    return PNG_ASSINATURA + bloco(b"IHDR", ihdr) + bloco(b"IDAT", zlib.compress(b"\0" * 16)) + bloco(b"IEND", b"")


@pytest.fixture(scope="module")
def png_valida():
    return cmc7.desenha(VALIDA, formato="png", dpi=300)


@pytest.fixture(scope="module")
def pixels_validos(png_valida):
    # Test tools only: PIL decodes the drawn PNG so the pixels can be handed
    # over as arrays; the module itself never needs either.
    np = pytest.importorskip("numpy")
    Image = pytest.importorskip("PIL.Image")
    return np.asarray(Image.open(io.BytesIO(png_valida)).convert("L"))


# ---- desenha ------------------------------------------------------------------


def test_desenha_svg_e_png():
    svg = cmc7.desenha(VALIDA)
    assert isinstance(svg, str)
    assert "<svg" in svg and svg.rstrip().endswith("</svg>")
    assert cmc7.desenha(VALIDA, formato="svg", dpi=1200) == svg  # dpi is for PNG only

    png = cmc7.desenha(VALIDA, formato="png")
    assert isinstance(png, bytes)
    assert largura_png(png) == largura_png(cmc7.desenha(VALIDA, "png", 300))
    # Twice the dots per inch, twice the width (give or take a pixel of rounding).
    assert abs(largura_png(cmc7.desenha(VALIDA, "png", dpi=600)) - 2 * largura_png(png)) <= 2
    assert cmc7.desenha(VALIDA.encode(), "png", 150.0) == cmc7.desenha(VALIDA, "png", 150)


@pytest.mark.parametrize(
    ("argumentos", "erro", "mensagem"),
    [
        ((VALIDA[:5] + "X" + VALIDA[6:],), ValueError, "posição 6"),
        (("",), ValueError, "vazia"),
        (("0" * 300,), ValueError, "longa demais"),
        ((VALIDA, "jpg"), ValueError, 'esperado "svg" ou "png"'),
        ((VALIDA, "PNG "), ValueError, 'esperado "svg" ou "png"'),
        ((VALIDA, b"png"), TypeError, "formato: esperado str"),
        ((VALIDA, "png", 10), ValueError, "resolução"),
        ((VALIDA, "png", 1e9), ValueError, "resolução"),
        ((VALIDA, "png", float("nan")), ValueError, "dpi"),
        ((VALIDA, "png", float("inf")), ValueError, "dpi"),
        ((VALIDA, "png", 10**400), ValueError, "dpi"),
        ((VALIDA, "png", "300"), TypeError, "dpi: esperado int ou float"),
        ((VALIDA, "png", True), TypeError, "dpi: esperado int ou float"),
        ((12345,), TypeError, "texto: esperado str ou bytes"),
    ],
)
def test_desenha_recusa_em_portugues(argumentos, erro, mensagem):
    with pytest.raises(erro, match=mensagem):
        cmc7.desenha(*argumentos)


# ---- le_imagem: drawn bands read back --------------------------------------------


@pytest.mark.parametrize(
    "banda",
    [
        VALIDA,
        cmc7.gera(banco="001", agencia="0001", compe="018", cheque="000001", conta="0000000001"),
        cmc7.gera(banco="999", agencia="9999", compe="999", cheque="999999", conta="9999999999", tipo="9"),
        cmc7.gera(banco="341", agencia="0123", compe="018", cheque="123456", conta="0000012345", prefixo="7"),
    ],
)
@pytest.mark.parametrize("dpi", [200, 300, 400, 600])
def test_banda_desenhada_volta_lida(banda, dpi):
    r = cmc7.le_imagem(cmc7.desenha(banda, formato="png", dpi=dpi))
    assert (r.encontrada, r.lida, r.texto, r.motivo) == (True, True, banda, "")
    assert r.leitura == cmc7.le(banda)
    assert r.leitura.valida
    assert len(r.confiancas) == len(banda)
    assert all(0.0 <= c <= 1.0 for c in r.confiancas)
    assert r.incertas == ()
    assert (r.pagina, r.paginas) == (1, 1)


def test_cantos_em_volta_da_banda(png_valida):
    r = cmc7.le_imagem(png_valida)
    largura = largura_png(png_valida)
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = r.cantos
    # Reading order on an upright picture: left before right, top above bottom.
    assert x0 < x1 and x3 < x2 and y0 < y3 and y1 < y2
    assert all(0 <= x <= largura for x, _ in r.cantos)


def test_digito_errado_e_lido_como_impresso():
    r = cmc7.le_imagem(cmc7.desenha(DIGITO_ERRADO, "png"))
    assert (r.encontrada, r.lida, r.texto) == (True, False, DIGITO_ERRADO)
    assert not r.leitura.valida
    assert [(v.posicao, v.certo) for v in r.leitura.verificadores] == [(8, False), (19, True), (30, True)]
    assert r.motivo  # says which check digit fails


def test_imagem_sem_banda():
    Image = pytest.importorskip("PIL.Image")
    r = cmc7.le_imagem(Image.new("L", (900, 300), 255))
    assert (r.encontrada, r.lida, r.texto, r.confiancas, r.incertas) == (False, False, "", (), ())
    assert r.leitura.digitos == 0
    assert "não encontrada" in r.motivo


# ---- le_imagem: every way of handing the picture over -------------------------------


def _formas_de_arquivo(tmp_path, png):
    arquivo = tmp_path / "cheque ção.png"
    arquivo.write_bytes(png)
    return {
        "caminho str": str(arquivo),
        "pathlib.Path": arquivo,
        "os.PathLike de bytes": type("Caminho", (), {"__fspath__": lambda self: os.fsencode(arquivo)})(),
        "bytes": png,
        "bytearray": bytearray(png),
        "memoryview": memoryview(png),
        "memoryview em passos": memoryview(bytes(b for c in png for b in (c, 0)))[::2],
    }


@pytest.mark.parametrize(
    "forma",
    ["caminho str", "pathlib.Path", "os.PathLike de bytes", "bytes", "bytearray", "memoryview", "memoryview em passos"],
)
def test_arquivo_de_qualquer_forma(tmp_path, png_valida, forma):
    r = cmc7.le_imagem(_formas_de_arquivo(tmp_path, png_valida)[forma])
    assert (r.lida, r.texto) == (True, VALIDA)


@pytest.mark.parametrize("formato", ["JPEG", "TIFF", "WEBP"])
def test_outros_formatos_de_arquivo(pixels_validos, formato):
    Image = pytest.importorskip("PIL.Image")
    saida = io.BytesIO()
    Image.fromarray(pixels_validos).save(saida, format=formato)
    assert cmc7.le_imagem(saida.getvalue()).texto == VALIDA


@pytest.mark.parametrize("opcoes", [{"quality": 80}, {"lossless": True}], ids=["com perda", "sem perda"])
def test_webp_pelo_caminho(tmp_path, pixels_validos, opcoes):
    # As a web page may save a cut-out band: black ink, the paper transparent
    # (read as white).
    np = pytest.importorskip("numpy")
    Image = pytest.importorskip("PIL.Image")
    tinta = np.zeros(pixels_validos.shape, np.uint8)
    rgba = np.dstack([tinta, tinta, tinta, 255 - pixels_validos])
    arquivo = tmp_path / "banda recortada.webp"
    Image.fromarray(rgba, "RGBA").save(arquivo, **opcoes)
    r = cmc7.le_imagem(arquivo)
    assert (r.lida, r.texto, r.paginas) == (True, VALIDA, 1)


def _formas_de_pixels(a):
    np = pytest.importorskip("numpy")
    Image = pytest.importorskip("PIL.Image")
    altura, largura = a.shape
    largo = np.full((altura + 6, 2 * largura + 5), 255, np.uint8)
    largo[3 : 3 + altura, 4 : 4 + 2 * largura : 2] = a
    fortran = np.asfortranarray(a)
    return {
        "numpy": a,
        "numpy recortado": largo[3 : 3 + altura, 4 : 4 + 2 * largura : 2],
        "numpy em Fortran": fortran,
        "numpy girado 180 graus": np.ascontiguousarray(a[::-1, ::-1])[::-1, ::-1],
        "memoryview 2-D": memoryview(a.tobytes()).cast("B", a.shape),
        "PIL modo L": Image.fromarray(a),
        "__array_interface__ com endereço": type(
            "Pixels", (), {"__array_interface__": property(lambda self, a=fortran: a.__array_interface__)}
        )(),
    }


@pytest.mark.parametrize(
    "forma",
    [
        "numpy",
        "numpy recortado",
        "numpy em Fortran",
        "numpy girado 180 graus",
        "memoryview 2-D",
        "PIL modo L",
        "__array_interface__ com endereço",
    ],
)
def test_pixels_de_qualquer_forma(pixels_validos, forma):
    r = cmc7.le_imagem(_formas_de_pixels(pixels_validos)[forma])
    assert (r.lida, r.texto) == (True, VALIDA)
    assert (r.pagina, r.paginas) == (1, 1)


def test_imagem_de_cabeca_para_baixo(pixels_validos):
    # Negative strides: the rows and the pixels walked backwards.
    r = cmc7.le_imagem(pixels_validos[::-1, ::-1])
    assert r.texto == VALIDA
    altura, largura = pixels_validos.shape
    (x0, y0), _, _, _ = r.cantos
    assert x0 > largura / 2  # the band's start is on the right of the turned picture


def _formas_coloridas(a):
    # The band on light blue paper, in every layout a caller may hold colour
    # pixels in: OpenCV's blue-green-red order as a reversed view and as a
    # copy, transparency over white, and PIL images of other modes.
    np = pytest.importorskip("numpy")
    Image = pytest.importorskip("PIL.Image")
    altura, largura = a.shape
    papel = np.array([205, 225, 250], np.uint16)
    rgb = (a[:, :, None].astype(np.uint16) * papel // 255).astype(np.uint8)
    bgr = rgb[:, :, ::-1]
    # Black ink on transparent paper: read over white it is the band; with
    # the alpha left out it would be black all over.
    tinta = np.zeros((altura, largura, 4), np.uint8)
    tinta[:, :, 3] = 255 - a
    planos = np.ascontiguousarray(np.moveaxis(rgb, 2, 0))  # 3 × altura × largura
    moldura = np.full((altura + 8, largura + 10, 4), 255, np.uint8)
    moldura[5 : 5 + altura, 3 : 3 + largura, :3] = rgb
    return {
        "RGB": rgb,
        "BGR, a vista invertida do OpenCV": bgr,
        "BGR contíguo": np.ascontiguousarray(bgr),
        "RGBA transparente": tinta,
        "BGRA recortado de uma moldura": moldura[5 : 5 + altura, 3 : 3 + largura, 2::-1],
        "canais em planos": np.moveaxis(planos, 0, 2),
        "altura × largura × 1": a[:, :, None],
        "girado 180 graus": np.ascontiguousarray(rgb[::-1, ::-1])[::-1, ::-1],
        "memoryview 3-D": memoryview(rgb.tobytes()).cast("B", rgb.shape),
        "PIL RGB": Image.fromarray(rgb),
        "PIL RGBA transparente": Image.fromarray(tinta),
        "PIL LA": Image.fromarray(np.dstack([np.zeros_like(a), 255 - a])),
        "PIL paleta": Image.fromarray(rgb).convert("P", palette=Image.ADAPTIVE),
        "PIL paleta com transparência": Image.fromarray(a).convert("P").copy(),
        "PIL 1 bit": Image.fromarray(a).convert("1", dither=Image.NONE),
        "PIL CMYK": Image.fromarray(rgb).convert("CMYK"),
        "PIL 16 bits": Image.fromarray(a.astype(np.uint16) * 257),
        "PIL YCbCr": Image.fromarray(rgb).convert("YCbCr"),
        "__array_interface__ BGR com endereço": type(
            "Pixels", (), {"__array_interface__": property(lambda self, b=bgr: b.__array_interface__)}
        )(),
        "__array_interface__ RGB em bytes": type(
            "Pixels",
            (),
            {"__array_interface__": {"shape": rgb.shape, "typestr": "|u1", "data": rgb.tobytes(), "version": 3}},
        )(),
    }


@pytest.mark.parametrize(
    "forma",
    [
        "RGB",
        "BGR, a vista invertida do OpenCV",
        "BGR contíguo",
        "RGBA transparente",
        "BGRA recortado de uma moldura",
        "canais em planos",
        "altura × largura × 1",
        "girado 180 graus",
        "memoryview 3-D",
        "PIL RGB",
        "PIL RGBA transparente",
        "PIL LA",
        "PIL paleta",
        "PIL paleta com transparência",
        "PIL 1 bit",
        "PIL CMYK",
        "PIL 16 bits",
        "PIL YCbCr",
        "__array_interface__ BGR com endereço",
        "__array_interface__ RGB em bytes",
    ],
)
def test_pixels_coloridos_de_qualquer_forma(pixels_validos, forma):
    x = _formas_coloridas(pixels_validos)[forma]
    if forma == "PIL paleta com transparência":
        # The white entry transparent: the paper shows white behind it all the same.
        x.info["transparency"] = x.getpixel((0, 0))
    r = cmc7.le_imagem(x)
    assert (r.lida, r.texto) == (True, VALIDA)
    assert (r.pagina, r.paginas) == (1, 1)


def test_cor_vira_luminancia(pixels_validos):
    # Ink that is dark only in blue reads in RGB order and in BGR alike (the
    # band is dark either way); yellow ink, as light as the paper in luma,
    # shows no band, which no single channel alone would say.
    np = pytest.importorskip("numpy")
    a = pixels_validos[:, :, None] >= 128
    azul = np.where(a, np.uint8(255), np.array([40, 40, 255], np.uint8)).astype(np.uint8)
    amarelo = np.where(a, np.uint8(255), np.array([255, 255, 150], np.uint8)).astype(np.uint8)
    assert cmc7.le_imagem(azul[:, :, ::-1]).texto == VALIDA
    assert cmc7.le_imagem(azul).encontrada is True
    assert cmc7.le_imagem(amarelo).encontrada is False


@pytest.mark.parametrize(
    ("paginas", "pagina", "texto"),
    [
        (["branca", "valida"], 2, VALIDA),
        (["errada", "valida"], 2, VALIDA),
        (["branca", "errada", "branca"], 2, DIGITO_ERRADO),
        (["valida", "errada", "valida"], 1, VALIDA),
        (["branca", "branca"], 1, ""),
    ],
)
def test_tiff_de_varias_paginas(pixels_validos, paginas, pagina, texto):
    Image = pytest.importorskip("PIL.Image")
    np = pytest.importorskip("numpy")
    errada = np.asarray(Image.open(io.BytesIO(cmc7.desenha(DIGITO_ERRADO, "png", 300))).convert("L"))
    feitas = {
        "branca": Image.new("L", (pixels_validos.shape[1], pixels_validos.shape[0]), 255),
        "valida": Image.fromarray(pixels_validos),
        "errada": Image.fromarray(errada),
    }
    imagens = [feitas[p] for p in paginas]
    saida = io.BytesIO()
    imagens[0].save(saida, format="TIFF", save_all=True, append_images=imagens[1:])
    r = cmc7.le_imagem(saida.getvalue())
    assert (r.pagina, r.paginas, r.texto) == (pagina, len(paginas), texto)


def test_pagina_quebrada_so_importa_sem_banda_valida(pixels_validos):
    # The end of the file (the second page's directory) cut off.
    Image = pytest.importorskip("PIL.Image")
    valida = Image.fromarray(pixels_validos)
    branca = Image.new("L", valida.size, 255)

    def cortado(paginas):
        saida = io.BytesIO()
        paginas[0].save(saida, format="TIFF", save_all=True, append_images=paginas[1:])
        return saida.getvalue()[:-50]

    r = cmc7.le_imagem(cortado([valida, branca]))
    assert (r.lida, r.pagina) == (True, 1)
    # The band may be on the page that cannot be read: not "no band".
    with pytest.raises(ValueError, match="não foi possível ler a imagem"):
        cmc7.le_imagem(cortado([branca, valida]))


# ---- le_imagem: what is refused ----------------------------------------------------


def _fechada(imagem):
    imagem.close()
    return imagem


def _recusados():
    np = pytest.importorskip("numpy")
    Image = pytest.importorskip("PIL.Image")
    png = cmc7.desenha(VALIDA, "png")
    webp = io.BytesIO()
    Image.open(io.BytesIO(png)).save(webp, format="WEBP", quality=80)
    webp = webp.getvalue()
    return {
        "não é imagem": (b"<23728624<0480001735>946600982642:\n", ValueError, "não é uma imagem PNG, JPEG, TIFF ou WebP"),
        "vazio": (b"", ValueError, "não foi possível ler a imagem"),
        "PNG truncado": (png[: len(png) // 2], ValueError, "não foi possível ler a imagem"),
        "WebP truncado": (webp[: len(webp) // 2], ValueError, "WebP truncado"),
        "cabeçalho enorme": (png_cabecalho(200_000, 200_000), ValueError, "limite"),
        "0 × 0": (np.zeros((0, 0), np.uint8), ValueError, "imagem vazia"),
        "0 × 5": (memoryview(np.zeros((0, 5), np.uint8)), ValueError, "imagem vazia"),
        "array enorme": (
            np.lib.stride_tricks.as_strided(np.zeros(1, np.uint8), shape=(20_000, 20_000), strides=(0, 0)),
            ValueError,
            "grande demais",
        ),
        "float32": (np.zeros((10, 10), np.float32), TypeError, "uint8"),
        "int16": (np.zeros((10, 10), np.int16), TypeError, "uint8"),
        "int8": (np.zeros((10, 10), np.int8), TypeError, "uint8"),
        "bool": (np.zeros((10, 10), bool), TypeError, "uint8"),
        "1-D de int16": (array.array("h", [1, 2, 3]), TypeError, "uint8"),
        "RGB float32": (np.zeros((10, 10, 3), np.float32), TypeError, "uint8"),
        "RGB int16 ao contrário": (np.zeros((10, 10, 3), np.int16)[:, :, ::-1], TypeError, "uint8"),
        "2 canais": (np.zeros((10, 10, 2), np.uint8), ValueError, "3 dimensões com 2 canais"),
        "5 canais": (np.zeros((10, 10, 5), np.uint8), ValueError, "3 dimensões com 5 canais"),
        "0 canais": (np.zeros((10, 10, 0), np.uint8), ValueError, "3 dimensões com 0 canais"),
        "RGB 0 × 5": (np.zeros((0, 5, 3), np.uint8), ValueError, "imagem vazia"),
        "4-D": (np.zeros((2, 2, 2, 2), np.uint8), ValueError, "4 dimensões"),
        "PIL modo sem conversão": (Image.new("La", (10, 10)), ValueError, "modo 'La' não pôde ser convertida"),
        "PIL fechada": (_fechada(Image.new("RGB", (10, 10))), ValueError, "não entrega seus pixels"),
        "interface de 2 canais": (
            type("Pixels", (), {"__array_interface__": {"shape": (2, 2, 2), "typestr": "|u1", "data": bytes(8)}})(),
            ValueError,
            "3 dimensões com 2 canais",
        ),
        "interface RGB curta": (
            type("Pixels", (), {"__array_interface__": {"shape": (4, 4, 3), "typestr": "|u1", "data": bytes(47)}})(),
            ValueError,
            "mais pixels do que os dados",
        ),
        "interface com passo para trás do início": (
            type(
                "Pixels",
                (),
                {"__array_interface__": {"shape": (2, 2, 3), "typestr": "|u1", "data": bytes(12), "strides": (6, 3, -1)}},
            )(),
            ValueError,
            "mais pixels do que os dados",
        ),
        "interface com passos enormes": (
            type(
                "Pixels",
                (),
                {"__array_interface__": {"shape": (2, 2, 3), "typestr": "|u1", "data": bytes(12), "strides": (2**62, 3, 1)}},
            )(),
            ValueError,
            "mais pixels do que os dados",
        ),
        "interface com passos a menos": (
            type(
                "Pixels",
                (),
                {"__array_interface__": {"shape": (2, 2, 3), "typestr": "|u1", "data": bytes(12), "strides": (6, 3)}},
            )(),
            ValueError,
            "strides de 2 dimensões para uma forma de 3",
        ),
        "interface curta": (
            type("Pixels", (), {"__array_interface__": {"shape": (10, 10), "typestr": "|u1", "data": bytes(50)}})(),
            ValueError,
            "mais pixels do que os dados",
        ),
        "interface int16": (
            type("Pixels", (), {"__array_interface__": {"shape": (2, 2), "typestr": "<i2", "data": bytes(8)}})(),
            TypeError,
            "uint8",
        ),
        "caminho com nulo": ("banda\0.png", ValueError, "caractere nulo"),
        "int": (42, TypeError, "esperado o caminho de um arquivo"),
        "None": (None, TypeError, "esperado o caminho de um arquivo"),
        "lista": ([[0, 255]], TypeError, "esperado o caminho de um arquivo"),
    }


@pytest.mark.parametrize(
    "caso",
    [
        "não é imagem",
        "vazio",
        "PNG truncado",
        "WebP truncado",
        "cabeçalho enorme",
        "0 × 0",
        "0 × 5",
        "array enorme",
        "float32",
        "int16",
        "int8",
        "bool",
        "1-D de int16",
        "RGB float32",
        "RGB int16 ao contrário",
        "2 canais",
        "5 canais",
        "0 canais",
        "RGB 0 × 5",
        "4-D",
        "PIL modo sem conversão",
        "PIL fechada",
        "interface de 2 canais",
        "interface RGB curta",
        "interface com passo para trás do início",
        "interface com passos enormes",
        "interface com passos a menos",
        "interface curta",
        "interface int16",
        "caminho com nulo",
        "int",
        "None",
        "lista",
    ],
)
def test_entradas_recusadas_em_portugues(caso):
    x, erro, mensagem = _recusados()[caso]
    with pytest.raises(erro, match=mensagem):
        cmc7.le_imagem(x)


def test_arquivos_que_nao_se_abrem(tmp_path):
    texto = tmp_path / "banda.png"
    texto.write_text(VALIDA)
    falta = tmp_path / "não existe.png"
    with pytest.raises(FileNotFoundError, match="arquivo não encontrado") as e:
        cmc7.le_imagem(falta)
    assert (e.value.errno, e.value.filename) == (errno.ENOENT, falta)
    with pytest.raises(FileNotFoundError):
        cmc7.le_imagem(str(texto / "dentro"))
    with pytest.raises(IsADirectoryError, match="pasta"):
        cmc7.le_imagem(tmp_path)
    with pytest.raises(ValueError, match="não é uma imagem PNG, JPEG, TIFF ou WebP"):
        cmc7.le_imagem(texto)
    if os.geteuid() != 0:  # root reads whatever the permissions say
        texto.chmod(0)
        with pytest.raises(PermissionError):
            cmc7.le_imagem(texto)


def test_resultado_imutavel(png_valida):
    r = cmc7.le_imagem(png_valida)
    for nome in ("texto", "encontrada", "lida", "cantos", "leitura", "pagina"):
        with pytest.raises(AttributeError):
            setattr(r, nome, None)
    assert repr(r).startswith("LeituraImagem(encontrada=True, lida=True, texto=")


@pytest.mark.parametrize("cor", ["cinza", "BGR"])
def test_le_sem_o_gil(pixels_validos, cor):
    # With the interpreter switching threads only every 100 s, this thread
    # runs while the other is inside le_imagem only if le_imagem let the
    # interpreter lock go.
    np = pytest.importorskip("numpy")
    grande = np.tile(pixels_validos, (3, 2))
    if cor == "BGR":
        grande = np.dstack([grande, grande, grande])[:, :, ::-1]
    dentro = threading.Event()
    fim = threading.Event()
    visto = []

    def trabalho():
        for _ in range(5):
            dentro.set()
            cmc7.le_imagem(grande)
            dentro.clear()
        fim.set()

    antes = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        t = threading.Thread(target=trabalho)
        t.start()
        while not fim.is_set():
            if dentro.is_set():
                visto.append(True)
                break
            fim.wait(0.001)
        t.join()
    finally:
        sys.setswitchinterval(antes)
    assert visto


def test_muitas_leituras_nao_fazem_o_processo_crescer(png_valida, tmp_path):
    if not pathlib.Path("/proc/self/statm").exists():
        pytest.skip("sem /proc/self/statm")
    arquivo = tmp_path / "banda.png"
    arquivo.write_bytes(png_valida)

    def rss():
        return int(pathlib.Path("/proc/self/statm").read_text().split()[1]) * os.sysconf("SC_PAGE_SIZE")

    def leituras(n):
        for _ in range(n):
            cmc7.le_imagem(png_valida).leitura
            cmc7.le_imagem(arquivo)
            cmc7.desenha(VALIDA, "png", 100)
            for errado in (b"x", png_valida[:200], tmp_path / "falta.png"):
                try:
                    cmc7.le_imagem(errado)
                except (ValueError, OSError):
                    pass

    leituras(5)
    antes = rss()
    leituras(40)
    cresceu = rss() - antes
    # A decoded picture (140 kB) left behind by each of the 80 reads would
    # be over 10 MB.
    assert cresceu < 4 * 1024 * 1024, f"cresceu {cresceu} bytes"


# ---- le_imagem: any input at all ------------------------------------------------------

_MAGICAS = [b"", PNG_ASSINATURA, b"\xff\xd8\xff", b"II*\x00", b"MM\x00*"]


@given(st.sampled_from(_MAGICAS), st.binary(max_size=2000))
def test_bytes_quaisquer_dao_leitura_ou_value_error(magica, resto):
    try:
        r = cmc7.le_imagem(magica + resto)
    except ValueError as e:
        assert str(e).startswith("não foi possível ler a imagem: ")
    else:
        assert isinstance(r, cmc7.LeituraImagem)


@given(st.integers(1, 60), st.integers(1, 300), st.binary(min_size=1, max_size=64))
def test_pixels_quaisquer_dao_leitura(altura, largura, semente):
    # Tiny, thin and noisy pictures: a reading, never a crash.
    pixels = (semente * (altura * largura // len(semente) + 1))[: altura * largura]
    r = cmc7.le_imagem(memoryview(pixels).cast("B", (altura, largura)))
    assert len(r.confiancas) == len(r.texto)
    assert r.lida == (r.encontrada and not r.incertas and r.leitura.valida)


@given(
    st.integers(1, 40),
    st.integers(1, 120),
    st.sampled_from([None, 1, 3, 4]),
    st.sampled_from([1, -1, 2, -2]),
    st.sampled_from([1, -1, 3, -2]),
    st.sampled_from([1, -1]),
    st.binary(min_size=1, max_size=64),
)
def test_pixels_coloridos_quaisquer_dao_leitura(altura, largura, canais, passo_y, passo_x, passo_c, semente):
    # Any layout of colour samples, walked forwards or backwards in each
    # dimension: a reading, never a crash nor a read outside the array.
    np = pytest.importorskip("numpy")
    forma = (altura * abs(passo_y), largura * abs(passo_x)) + (() if canais is None else (canais,))
    n = int(np.prod(forma))
    base = np.frombuffer((semente * (n // len(semente) + 1))[:n], np.uint8).reshape(forma)
    vista = base[:: passo_y, :: passo_x] if canais is None else base[:: passo_y, :: passo_x, :: passo_c]
    r = cmc7.le_imagem(vista)
    assert len(r.confiancas) == len(r.texto)
