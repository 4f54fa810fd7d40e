"""Reading a band text through the module: le, valida and the Extrai*."""

import pytest

import cmc7
from cmc7 import TCMC7

EXEMPLO = ("237", "2862", "048", "000173", "0000982642")  # banco, agencia, compe, cheque, conta
INVALIDO = "CMC7 Inválido !"


@pytest.mark.parametrize(
    ("texto", "valida", "partes"),
    [
        ("<23728624<0480001735>900009826421:", True, EXEMPLO),
        ("237 2862 4 048 000173 5 9 0000982642 1", True, EXEMPLO),
        ("Banda: <23728624<0480001735>900009826421:", True, EXEMPLO),
        ("¹²³<23728624<0480001735>9000098²26421:", True, EXEMPLO),  # superscripts are not digits
        ("<23728624>0480001735>9*466*00982642:", True, ("237", "2862", "048", "000173", "4660098264")),
        # A wrong check digit: invalid, the parts still there.
        ("<23728624<0480001735>900009826422:", False, EXEMPLO),
        ("<23728624<0480001735>800009826421:", False, EXEMPLO),
        ("<23728625<0480001735>900009826421:", False, EXEMPLO),
        # Not 30 digits: no parts.
        ("CMC7 <23728624<0480001735>900009826421:", False, None),
        ("<23728624<0480001735>90000982642:", False, None),
        ("", False, None),
        ("BANDA", False, None),
    ],
)
def test_textos_de_banda(texto, valida, partes):
    r = cmc7.le(texto)
    assert cmc7.valida(texto) is valida
    assert r.valida is valida
    assert TCMC7.ValidaCMC7(texto) is valida
    assert r.tem_banda is (partes is not None)
    extraidas = tuple(
        f(texto)
        for f in (TCMC7.ExtraiBanco, TCMC7.ExtraiAgencia, TCMC7.ExtraiCompe, TCMC7.ExtraiCheque, TCMC7.ExtraiConta)
    )
    campos = (r.banco, r.agencia, r.compe, r.cheque, r.conta)
    if partes is None:
        assert extraidas == (INVALIDO,) * 5
        assert campos == ("",) * 5
        assert r.numeros == ""
        assert r.verificadores == ()
    else:
        assert extraidas == partes
        assert campos == partes
        assert r.numeros == TCMC7.SoNumeros(texto)
        assert r.digitos == 30


@pytest.mark.parametrize(
    ("texto", "errado"),
    [
        ("<23728624<0480001735>900009826421:", None),
        ("<23728625<0480001735>900009826421:", (8, "5", "4")),
        ("<23728624<0480001735>800009826421:", (19, "8", "9")),
        ("<23728624<0480001735>900009826422:", (30, "2", "1")),
    ],
)
def test_verificadores_dizem_qual_digito_esta_errado(texto, errado):
    r = cmc7.le(texto)
    assert [v.posicao for v in r.verificadores] == [8, 19, 30]
    errados = [(v.posicao, v.lido, v.calculado) for v in r.verificadores if not v.certo]
    assert errados == ([] if errado is None else [errado])


def test_conta_os_digitos_quando_nao_ha_banda():
    assert cmc7.le("<23728624<0480001735>90000982642:").digitos == 29
    assert cmc7.le("1" * 400).digitos == 255  # only the first 255 characters are read


@pytest.mark.parametrize("enchimento", [" ", "€", "中", "😀"])
def test_so_os_primeiros_255_caracteres_contam(enchimento):
    # Every character is one byte of the engine's text, whatever it is in
    # UTF-8 or UTF-16: a band ending at character 255 counts, one pushed past
    # it does not.
    banda = "<23728624<0480001735>900009826421:"
    cabe = enchimento * (255 - len(banda)) + banda
    assert cmc7.valida(cabe)
    assert cmc7.le(cabe).conta == "0000982642"
    assert not cmc7.valida(enchimento * 2 + cabe)
    assert TCMC7.ExtraiConta(enchimento * 2 + cabe) == INVALIDO


def test_resultados_sao_imutaveis_e_comparaveis():
    a = cmc7.le("<23728624<0480001735>900009826421:")
    b = cmc7.le("237 2862 4 048 000173 5 9 0000982642 1")
    assert a == b and hash(a) == hash(b)
    assert a != cmc7.le("<23728624<0480001735>900009826422:")
    assert a != "237286240480001735900009826421"
    assert len({a, b}) == 1
    with pytest.raises(AttributeError):
        a.conta = "0"  # type: ignore[misc]
    with pytest.raises(AttributeError):
        a.verificadores[0].lido = "1"  # type: ignore[misc]
    with pytest.raises(AttributeError):
        cmc7.digitos().c1 = "1"  # type: ignore[misc]
    with pytest.raises(TypeError):
        cmc7.Leitura()  # only the engine makes them
    assert "conta='0000982642'" in repr(a)
    assert "posicao=30" in repr(cmc7.le("<23728624<0480001735>900009826422:"))
