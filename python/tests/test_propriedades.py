"""Properties over generated inputs, and the component's published properties."""

import string

from hypothesis import given, settings
from hypothesis import strategies as st

import cmc7
from cmc7 import TCMC7


def digitos(minimo, maximo):
    return st.text(alphabet=string.digits, min_size=minimo, max_size=maximo)


@settings(max_examples=300)
@given(
    banco=digitos(0, 3),
    agencia=digitos(0, 4),
    compe=digitos(0, 3),
    cheque=digitos(0, 6),
    conta=digitos(0, 10),
    tipo=digitos(1, 1),
    prefixo=digitos(0, 4),
    brancos=st.sampled_from(["", " ", "\t", " \r\n"]),
)
def test_gera_e_le_devolve_os_mesmos_campos(banco, agencia, compe, cheque, conta, tipo, prefixo, brancos):
    banda = cmc7.gera(
        banco=banco, agencia=agencia, compe=compe, cheque=cheque, conta=conta, tipo=tipo,
        prefixo=brancos + prefixo + brancos,
    )
    r = cmc7.le(banda)
    assert r.valida and len(banda) == 34
    conta10 = conta.zfill(10)
    assert (r.banco, r.agencia, r.compe, r.cheque, r.conta) == (
        banco.zfill(3), agencia.zfill(4), compe.zfill(3), cheque.zfill(6), prefixo + conta10[len(prefixo):],
    )
    assert r.numeros[17] == tipo
    # The band reads the same however a reader lays it out.
    assert cmc7.le(" ".join(r.numeros)) == r
    assert cmc7.valida_lote([banda, banda.encode(), banda[:-2] + str((int(banda[-2]) + 1) % 10) + ":"]) == [
        True, True, False,
    ]


@given(st.one_of(st.text(max_size=400), st.binary(max_size=400)))
def test_as_formas_de_ler_concordam_em_qualquer_texto(texto):
    r = cmc7.le(texto)
    assert cmc7.valida(texto) is r.valida is TCMC7.ValidaCMC7(texto)
    assert r.digitos == len(TCMC7.SoNumeros(texto))
    assert TCMC7.ExtraiConta(texto) == (r.conta if r.tem_banda else TCMC7.InvalidPart)
    assert r.valida == (r.tem_banda and all(v.certo for v in r.verificadores))
    # One line: without its line ends (CR and LF).
    nada = "" if isinstance(texto, str) else b""
    linha = texto
    for fim in ("\r", "\n"):
        linha = linha.replace(fim if isinstance(texto, str) else fim.encode(), nada)
    assert cmc7.valida_lote([texto]) == [r.valida]
    assert cmc7.valida_lote(linha) == [cmc7.valida(linha)] * (len(linha) > 0)


def test_propriedades_publicadas_do_componente():
    c = TCMC7()
    assert (c.CMC7, c.Compe, c.Banco, c.Agencia, c.Conta, c.Cheque, c.Valido) == ("", "", "", "", "", "", False)
    c.CMC7 = "<23728624>0480001735>9*466*00982642:"
    assert (c.Compe, c.Banco, c.Agencia, c.Conta, c.Cheque, c.Valido) == (
        "048", "237", "2862", "4660098264", "000173", True,
    )
    c.AtribuiCMC7(b"lixo")
    assert c.CMC7 == "lixo" and c.Valido is False and c.Conta == "CMC7 Inválido !"
    # The other properties store what they are given and nothing else.
    c.Conta = "ção"
    c.Valido = True
    assert (c.Conta, c.Valido, c.CMC7) == ("ção", True, "lixo")
