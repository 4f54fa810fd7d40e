"""Texts cross as Windows-1252, as the window's fields do; bytes as they are."""

import array

import pytest

import cmc7
from cmc7 import TCMC7

BANDA = "<23728624<0480001735>900009826421:"


@pytest.mark.parametrize(
    ("caractere", "byte"),
    [
        ("0", 0x30),
        ("á", 0xE1),
        ("°", 0xB0),
        ("€", 0x80),  # Windows-1252's own block 0x80-0x9F
        ("“", 0x93),
        ("Ÿ", 0x9F),
        # The five codes Windows-1252 leaves unassigned stand for the control
        # characters of the same number, as the window maps them (Python's
        # cp1252 codec would refuse them).
        ("\x81", 0x81),
        ("\x8d", 0x8D),
        ("\x8f", 0x8F),
        ("\x90", 0x90),
        ("\x9d", 0x9D),
        # Outside the code page: "?".
        ("\x80", ord("?")),  # the Latin-1 control whose byte is the euro sign
        ("\x93", ord("?")),
        ("中", ord("?")),
        ("😀", ord("?")),
        ("\udc80", ord("?")),  # a lone surrogate
        ("１", ord("?")),  # a full-width digit
    ],
)
def test_cada_caractere_vira_um_byte(caractere, byte):
    # ValorDigito shows the byte the engine got: its code minus 48, signed.
    valor = (byte - 48 + 128) % 256 - 128
    assert TCMC7.ValorDigito(caractere) == valor
    assert TCMC7.ValorDigito(bytes([byte])) == valor
    if caractere != "?" and ord("?") != byte:
        assert TCMC7.CharDigito(valor) == caractere  # and back, for every byte of the page


def test_todos_os_bytes_voltam_como_sairam():
    for byte in range(256):
        c = TCMC7.CharDigito((byte - 48 + 128) % 256 - 128)
        assert len(c) == 1
        assert TCMC7.ValorDigito(c) == TCMC7.ValorDigito(bytes([byte]))


@pytest.mark.parametrize(
    "texto",
    [
        f"Banda № {BANDA} ✓",
        f"чек: {BANDA}",
        f"支票 {BANDA} 😀",
        f"{BANDA[:10]}\u200b{BANDA[10:]}",  # a zero-width space between digits
    ],
)
def test_texto_nao_latino_em_volta_da_banda(texto):
    assert cmc7.valida(texto)
    assert cmc7.le(texto).banco == "237"


def test_digitos_de_outras_escritas_nao_sao_digitos():
    assert TCMC7.SoNumeros("١٢٣ １２３ ¹²³ 123") == "123"
    assert not cmc7.valida(BANDA.replace("2", "٢"))


@pytest.mark.parametrize(
    "texto",
    [
        BANDA.encode(),
        bytearray(BANDA.encode()),
        memoryview(BANDA.encode()),
        memoryview(b"xx" + BANDA.encode())[2:],
        BANDA.encode("utf-16-le"),  # not decoded: the NUL bytes are just other bytes
        array.array("B", BANDA.encode()),
    ],
)
def test_bytes_passam_como_estao(texto):
    assert cmc7.valida(texto)
    assert cmc7.le(texto).conta == "0000982642"


def test_bytes_fora_do_utf8_nao_sao_decodificados():
    # A band whose separators are bytes no UTF-8 decoder would accept.
    crua = b"\xab237\xb02862\x804\x81048000173\xff5\x009\x9d0000982642\xe11"
    assert cmc7.valida(crua)
    assert cmc7.le(crua).agencia == "2862"


def test_textos_do_motor_voltam_em_unicode():
    assert TCMC7.ExtraiBanco("x") == "CMC7 Inválido !"
    assert TCMC7.InvalidPart == "CMC7 Inválido !"
    assert TCMC7.InvalidParameters == "Parametros incorretos."
    assert cmc7.apara(b"\x80\xe1 ") == "€á"


@pytest.mark.parametrize("objeto", [None, 123, 1.5, ["1"], object(), memoryview(b"1234")[::2]])
def test_o_que_nao_e_texto_e_recusado_em_portugues(objeto):
    with pytest.raises(TypeError, match="texto: esperado str ou bytes, recebido"):
        cmc7.valida(objeto)
    with pytest.raises(TypeError, match="banda: esperado str ou bytes"):
        TCMC7.ExtraiConta(objeto)
