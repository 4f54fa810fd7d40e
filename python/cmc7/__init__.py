"""A banda CMC-7 dos cheques brasileiros.

Gera a banda a partir dos campos da linha superior do cheque, diz se um texto
de banda (como a leitora de cheques o entrega, com separadores e tudo) é uma
banda válida, separa suas partes e calcula os dígitos da linha superior; lê a
banda numa imagem do cheque e desenha a banda em SVG ou PNG.  Todas as regras
são as do motor TCMC7 em C++, compilado neste módulo.

    >>> import cmc7
    >>> cmc7.gera(banco="237", agencia="2862", compe="48", cheque="173", conta="982642")
    '<23728624<0480001735>900009826421:'
    >>> cmc7.valida("237 2862 4 048 000173 5 9 0000982642 1")
    True
    >>> cmc7.le("<23728624<0480001735>900009826421:").conta
    '0000982642'
    >>> png = cmc7.desenha("<23728624<0480001735>900009826421:", formato="png")
    >>> cmc7.le_imagem(png).leitura.conta
    '0000982642'

Os textos passam como Windows-1252, como na janela: cada caractere vira um
byte, e os que a página de código não tem viram "?".  bytes passam como estão.
"""

from ._cmc7 import (
    Leitura,
    LeituraImagem,
    LinhaSuperior,
    TCMC7,
    Verificador,
    apara,
    completa_zeros,
    desenha,
    digitos,
    gera,
    le,
    le_imagem,
    valida,
    valida_lote,
)

__all__ = [
    "Leitura",
    "LeituraImagem",
    "LinhaSuperior",
    "TCMC7",
    "Verificador",
    "apara",
    "completa_zeros",
    "desenha",
    "digitos",
    "gera",
    "le",
    "le_imagem",
    "valida",
    "valida_lote",
]
