"""A million calls do not grow the process."""

import os

import pytest

import cmc7
from cmc7 import TCMC7

VALIDA = "<23728624<0480001735>900009826421:"


def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def chamadas(n):
    # Every path that makes or converts an object: texts and bytes in, texts
    # and result objects out, the ValueError of gera, a TypeError.
    for i in range(n // 10):
        cmc7.valida(VALIDA)
        cmc7.le(b"237 2862 4 048 000173 5 9 0000982642 1").verificadores
        cmc7.gera(banco="237", agencia="2862", compe="48", cheque="173", conta="98264", prefixo="466")
        try:
            cmc7.gera(banco="2377", agencia="2862", compe="48", cheque="173", conta="98264")
        except ValueError:
            pass
        try:
            cmc7.valida(i)
        except TypeError:
            pass
        cmc7.digitos(compe="18", banco="341", agencia="123")
        cmc7.valida_lote([VALIDA, "ção €"])
        cmc7.valida_lote(b"x\n" + VALIDA.encode())
        TCMC7.ExtraiConta("中")
        TCMC7().CMC7 = VALIDA


@pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="sem /proc/self/statm")
def test_um_milhao_de_chamadas_nao_fazem_o_processo_crescer():
    chamadas(100_000)  # warm up: caches, allocator pools
    antes = rss()
    chamadas(1_000_000)
    cresceu = rss() - antes
    # A leak of a single small object per call would be tens of megabytes.
    assert cresceu < 4 * 1024 * 1024, f"cresceu {cresceu} bytes"
