"""Generating a band and the top line's check digits through the module."""

import pytest

import cmc7
from cmc7 import TCMC7

CHEQUE = dict(banco="237", agencia="2862", compe="048", cheque="000173", conta="0000982642")


@pytest.mark.parametrize(
    ("campos", "banda"),
    [
        (CHEQUE, "<23728624<0480001735>900009826421:"),
        ({**CHEQUE, "prefixo": "466"}, "<23728624<0480001735>946609826428:"),
        # Zero filled as the window fills each field when it is left.
        (dict(banco="237", agencia="2862", compe="48", cheque="173", conta="98264"),
         "<23728624<0480001735>900000982645:"),
        (dict(banco="237", agencia="2862", compe="48", cheque="173", conta="98264", prefixo=" 466\t"),
         "<23728624<0480001735>946600982642:"),
        (dict(banco="", agencia="", compe="", cheque="", conta=""), "<00000009<0000000005>000000000000:"),
        ({**CHEQUE, "tipo": "7"}, "<23728620<0480001737>900009826421:"),
        ({**CHEQUE, "banco": b"237", "prefixo": bytearray(b"466")}, "<23728624<0480001735>946609826428:"),
    ],
)
def test_gera_bandas(campos, banda):
    gerada = cmc7.gera(**campos)
    assert gerada == banda
    assert cmc7.valida(gerada)


@pytest.mark.parametrize(
    "mudanca",
    [
        {"banco": "2377"},  # too long: zero filling never cuts
        {"conta": "00009826421"},
        {"conta": "982642", "prefixo": "466"},  # a prefix is not zero filled
        {"agencia": "28a2"},  # letters are not digits
        {"tipo": ""},
        {"tipo": "55"},
        {"cheque": "1 3"},
        {"compe": "٤٨"},  # Arabic-Indic digits are not the band's digits
    ],
)
def test_campos_que_nao_formam_banda_dao_value_error(mudanca):
    campos = {**CHEQUE, **mudanca}
    if "prefixo" in mudanca:
        campos["completa_zeros"] = False
    with pytest.raises(ValueError, match=r"^Parametros incorretos\.$"):
        cmc7.gera(**campos)
    # The component's own name keeps the failure value.
    assert TCMC7.GeraCMC7(
        campos["banco"], campos["agencia"], campos["compe"], campos["cheque"], campos["conta"],
        campos.get("tipo", "5"), campos.get("prefixo", ""),
    ) == "Parametros incorretos."


def test_sem_completar_zeros_os_campos_vao_como_vieram():
    curtos = dict(banco="237", agencia="2862", compe="48", cheque="173", conta="98264")
    with pytest.raises(ValueError, match="Parametros incorretos."):
        cmc7.gera(**curtos, completa_zeros=False)
    assert cmc7.gera(**CHEQUE, completa_zeros=False) == "<23728624<0480001735>900009826421:"


@pytest.mark.parametrize(
    ("chamada", "erro", "mensagem"),
    [
        (lambda: cmc7.gera(**{**CHEQUE, "banco": 237}), TypeError, "banco: esperado str ou bytes, recebido int"),
        (lambda: cmc7.gera(**{**CHEQUE, "prefixo": None}), TypeError, "prefixo: esperado str ou bytes"),
        (lambda: cmc7.gera(**CHEQUE, completa_zeros=1), TypeError, "completa_zeros: esperado bool"),
        (lambda: cmc7.gera("237", "2862", "048", "000173", "0000982642"), TypeError, ""),  # keywords only
        (lambda: cmc7.digitos(conta=982642), TypeError, "conta: esperado str ou bytes"),
        (lambda: cmc7.completa_zeros("1", "3"), TypeError, "largura: esperado int"),
        (lambda: TCMC7.CharDigito(128), ValueError, "de -128 a 127"),
        (lambda: TCMC7.ValorDigito("12"), ValueError, "um único caractere"),
        (lambda: TCMC7.ValorDigito(""), ValueError, "um único caractere"),
    ],
)
def test_argumentos_errados(chamada, erro, mensagem):
    with pytest.raises(erro, match=mensagem):
        chamada()


@pytest.mark.parametrize(
    ("campos", "esperado"),
    [
        (dict(compe="18", banco="341", agencia="123"),
         ("018", "341", "0123", "0000000000", "000000", "6", "6", "0", "0")),
        (dict(compe="48", banco="237", agencia="2862", conta="98264", cheque="173"),
         ("048", "237", "2862", "0000098264", "000173", "2", "8", "4", "2")),
        (dict(banco="001", agencia="6"), ("000", "001", "0006", "0000000000", "000000", "X", "4", "0", "0")),
        (dict(banco="237", agencia="0006"), ("000", "237", "0006", "0000000000", "000000", "P", "8", "0", "0")),
        ({}, ("000", "000", "0000", "0000000000", "000000", "0", "0", "0", "0")),
    ],
)
def test_digitos_da_linha_superior(campos, esperado):
    l = cmc7.digitos(**campos)
    assert (l.compe, l.banco, l.agencia, l.conta, l.cheque, l.dv_agencia, l.c1, l.c2, l.c3) == esperado
    assert l == TCMC7.CompletaLinha(
        campos.get("compe", ""), campos.get("banco", ""), campos.get("agencia", ""),
        campos.get("conta", ""), campos.get("cheque", ""),
    )
    assert l.dv_agencia == TCMC7.DVAgencia(l.agencia, l.banco)
    assert l.c1 == TCMC7.Modulo11(l.compe + l.banco + l.agencia)


@pytest.mark.parametrize(
    ("texto", "largura", "esperado"),
    [
        ("48", 3, "048"),
        ("", 10, "0000000000"),
        ("2377", 3, "2377"),  # never cut
        ("1", 20, "0" * 12 + "1"),  # at most twelve zeros
        ("1", -(2**70), "1"),
        ("1", 2**70, "0" * 12 + "1"),
        ("ção", 5, "00ção"),
    ],
)
def test_completa_zeros(texto, largura, esperado):
    assert cmc7.completa_zeros(texto, largura) == esperado == TCMC7.CompletaZeros(texto, largura)


def test_apara_tira_brancos_e_controles_das_pontas():
    assert cmc7.apara("\t 466 \r\n") == "466"
    assert cmc7.apara(" 4 6 ") == "4 6"
    assert cmc7.apara("\xa0466") == "\xa0466"  # a no-break space is not code 0 to 32
