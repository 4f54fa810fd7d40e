"""Judging many lines in one call."""

import pytest

import cmc7

VALIDA = "<23728624<0480001735>900009826421:"
ERRADA = "<23728624<0480001735>900009826422:"


@pytest.mark.parametrize(
    ("buffer", "veredictos"),
    [
        (b"", []),
        (b"\n", [False]),
        (VALIDA.encode(), [True]),  # a last line without LF counts
        (f"{VALIDA}\n".encode(), [True]),  # ... and a final LF opens no new line
        (f"{VALIDA}\r\n{ERRADA}\r\n\r\n{VALIDA}".encode(), [True, False, False, True]),
        (f"{VALIDA}\n\n{VALIDA}\n".encode(), [True, False, True]),
        (b"\x00" + VALIDA.encode() + b"\x00\n\xff", [True, False]),
        ((" " * 300 + VALIDA + "\n" + VALIDA).encode(), [False, True]),  # 255 bytes per line
        (f"{VALIDA}\r{VALIDA}\n".encode(), [True, True]),  # a CR alone ends a line too
        (f"{VALIDA}\r\r\n{ERRADA}\n\r".encode(), [True, False, False, False]),  # CR, CR LF, LF, CR
    ],
)
def test_buffer_de_linhas(buffer, veredictos):
    assert cmc7.valida_lote(buffer) == veredictos
    assert cmc7.valida_lote(bytearray(buffer)) == veredictos
    assert cmc7.valida_lote(memoryview(buffer)) == veredictos
    assert cmc7.valida_lote(buffer.decode("latin-1").replace("\x80", "€")) == veredictos


def test_iteravel_de_linhas():
    linhas = [VALIDA, ERRADA, b"237 2862 4 048 000173 5 9 0000982642 1", "", f"Banda: {VALIDA}\n", "€" * 300 + VALIDA]
    esperado = [True, False, True, False, True, False]
    assert cmc7.valida_lote(linhas) == esperado
    assert cmc7.valida_lote(iter(linhas)) == esperado
    assert cmc7.valida_lote(tuple(linhas)) == esperado
    assert cmc7.valida_lote(l for l in linhas) == esperado
    assert cmc7.valida_lote([]) == []
    # An item is one line, LF or not: the engine reads it whole.
    assert cmc7.valida_lote([f"{VALIDA}\n{VALIDA}"]) == [False]


def test_arquivo_lido_de_qualquer_jeito_da_o_mesmo(tmp_path):
    conteudo = "\r\n".join([VALIDA, ERRADA, "Agência: " + VALIDA, "ção", VALIDA.replace("<", "€")]) + "\r\n"
    caminho = tmp_path / "capturas.txt"
    caminho.write_bytes(conteudo.encode("cp1252"))
    esperado = [True, False, True, False, True]
    assert cmc7.valida_lote(caminho.read_bytes()) == esperado
    with open(caminho, encoding="cp1252", newline="") as f:
        assert cmc7.valida_lote(f) == esperado
    with open(caminho, "rb") as f:
        assert cmc7.valida_lote(f) == esperado
    assert [cmc7.valida(l) for l in conteudo.split("\r\n")[:-1]] == esperado


def test_linha_que_nao_e_texto():
    with pytest.raises(TypeError, match=r"^linhas: a linha 3 deveria ser str ou bytes, mas é NoneType$"):
        cmc7.valida_lote([VALIDA, VALIDA, None])
    with pytest.raises(TypeError, match="linhas: esperado um iterável"):
        cmc7.valida_lote(42)
    with pytest.raises(TypeError, match="linhas: buffer não contíguo"):
        cmc7.valida_lote(memoryview(VALIDA.encode())[::2])


def test_erro_do_iteravel_chega_inteiro():
    def linhas():
        yield VALIDA
        raise OSError("leitora desligada")

    with pytest.raises(OSError, match="leitora desligada"):
        cmc7.valida_lote(linhas())


def test_um_milhao_de_linhas_numa_chamada():
    bloco = f"{VALIDA}\n{ERRADA}\n237 2862 4 048 000173 5 9 0000982642 1\n\n".encode()
    veredictos = cmc7.valida_lote(bloco * 250_000)
    assert len(veredictos) == 1_000_000
    assert sum(veredictos) == 500_000
    assert veredictos[-4:] == [True, False, True, False]
