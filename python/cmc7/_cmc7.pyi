import os
from collections.abc import Iterable
from typing import Any, ClassVar, Literal, Protocol, final, overload

from _typeshed import ReadableBuffer

_Texto = str | bytes | bytearray | memoryview

class _InterfaceDeArray(Protocol):
    # Any object with __array_interface__: uint8, height × width or
    # height × width × 1, 3 or 4 channels.
    @property
    def __array_interface__(self) -> dict[str, Any]: ...

class _ImagemComModo(Protocol):
    # A PIL image in any mode: "L", "RGB" and "RGBA" read as they are, any
    # other converted with convert() first.
    @property
    def mode(self) -> str: ...
    def convert(self, mode: str, /) -> Any: ...

# A path; a file's bytes, or pixels, through the buffer protocol (bytes,
# memoryview, numpy.ndarray of height × width, or height × width × 1, 3 or 4
# channels: grey, RGB or OpenCV's BGR, RGBA or BGRA); pixels with
# __array_interface__; or a PIL image in any mode.
_Imagem = (
    str | os.PathLike[str] | os.PathLike[bytes] | ReadableBuffer | _InterfaceDeArray | _ImagemComModo
)

@final
class Verificador:
    """Um dígito verificador da banda: posição, dígito lido e dígito calculado."""
    @property
    def posicao(self) -> int: ...
    @property
    def lido(self) -> str: ...
    @property
    def calculado(self) -> str: ...
    @property
    def certo(self) -> bool: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@final
class Leitura:
    """Tudo o que um texto de banda diz, lido de uma vez. Imutável."""
    @property
    def digitos(self) -> int: ...
    @property
    def valida(self) -> bool: ...
    @property
    def tem_banda(self) -> bool: ...
    @property
    def numeros(self) -> str: ...
    @property
    def compe(self) -> str: ...
    @property
    def banco(self) -> str: ...
    @property
    def agencia(self) -> str: ...
    @property
    def cheque(self) -> str: ...
    @property
    def conta(self) -> str: ...
    @property
    def verificadores(self) -> tuple[()] | tuple[Verificador, Verificador, Verificador]: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@final
class LinhaSuperior:
    """A linha superior completada com zeros e seus dígitos. Imutável."""
    @property
    def compe(self) -> str: ...
    @property
    def banco(self) -> str: ...
    @property
    def agencia(self) -> str: ...
    @property
    def conta(self) -> str: ...
    @property
    def cheque(self) -> str: ...
    @property
    def dv_agencia(self) -> str: ...
    @property
    def c1(self) -> str: ...
    @property
    def c2(self) -> str: ...
    @property
    def c3(self) -> str: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@final
class LeituraImagem:
    """A banda lida de uma imagem: onde está, o texto, as confianças e a leitura do motor. Imutável."""
    @property
    def encontrada(self) -> bool: ...
    @property
    def lida(self) -> bool: ...
    @property
    def texto(self) -> str: ...
    @property
    def confiancas(self) -> tuple[float, ...]: ...
    @property
    def incertas(self) -> tuple[int, ...]: ...
    @property
    def cantos(
        self,
    ) -> tuple[tuple[float, float], tuple[float, float], tuple[float, float], tuple[float, float]]: ...
    @property
    def leitura(self) -> Leitura: ...
    @property
    def motivo(self) -> str: ...
    @property
    def pagina(self) -> int: ...
    @property
    def paginas(self) -> int: ...

def le_imagem(x: _Imagem) -> LeituraImagem:
    """Lê a banda numa imagem: caminho, bytes de PNG/JPEG/TIFF/WebP, pixels uint8 (cinza, RGB, BGR, RGBA) ou imagem PIL."""

@overload
def desenha(texto: _Texto, formato: Literal["svg"] = "svg", dpi: float = 300) -> str:
    """A banda desenhada em SVG (str)."""

@overload
def desenha(texto: _Texto, formato: Literal["png"], dpi: float = 300) -> bytes:
    """A banda desenhada em PNG (bytes) com dpi pontos por polegada."""

def valida(texto: _Texto) -> bool:
    """Se os dígitos do texto formam uma banda válida."""

def le(texto: _Texto) -> Leitura:
    """Lê o texto de banda uma vez só."""

def gera(
    *,
    banco: _Texto,
    agencia: _Texto,
    compe: _Texto,
    cheque: _Texto,
    conta: _Texto,
    tipo: _Texto = "5",
    prefixo: _Texto = "",
    completa_zeros: bool = True,
) -> str:
    """A banda formatada; ValueError("Parametros incorretos.") se os campos não formam uma banda."""

def digitos(
    *,
    compe: _Texto = "",
    banco: _Texto = "",
    agencia: _Texto = "",
    conta: _Texto = "",
    cheque: _Texto = "",
) -> LinhaSuperior:
    """A linha superior completada com zeros, o dígito da agência e C1, C2, C3."""

def valida_lote(linhas: _Texto | Iterable[_Texto]) -> list[bool]:
    """Um veredicto por linha, numa chamada só."""

def completa_zeros(texto: _Texto, largura: int) -> str:
    """O texto com zeros à esquerda até largura caracteres (no máximo doze zeros)."""

def apara(texto: _Texto) -> str:
    """O texto sem controles e espaços nas pontas."""

class TCMC7:
    """O componente com os nomes de sempre; falhas são valores, nunca exceções."""

    ShortTextMax: ClassVar[int]
    BandDigits: ClassVar[int]
    InvalidPart: ClassVar[str]
    InvalidParameters: ClassVar[str]

    def __init__(self) -> None: ...
    @staticmethod
    def ValorDigito(c: _Texto) -> int: ...
    @staticmethod
    def CharDigito(valor: int) -> str: ...
    @staticmethod
    def Modulo10(texto: _Texto) -> str: ...
    @staticmethod
    def Modulo11(texto: _Texto) -> str: ...
    @staticmethod
    def DVAgencia(agencia: _Texto, banco: _Texto) -> str: ...
    @staticmethod
    def SoNumeros(texto: _Texto) -> str: ...
    @staticmethod
    def ValidaCMC7(banda: _Texto) -> bool: ...
    @staticmethod
    def ExtraiBanco(banda: _Texto) -> str: ...
    @staticmethod
    def ExtraiAgencia(banda: _Texto) -> str: ...
    @staticmethod
    def ExtraiCompe(banda: _Texto) -> str: ...
    @staticmethod
    def ExtraiCheque(banda: _Texto) -> str: ...
    @staticmethod
    def ExtraiConta(banda: _Texto) -> str: ...
    @staticmethod
    def LeBanda(banda: _Texto) -> Leitura: ...
    @staticmethod
    def CompletaZeros(texto: _Texto, largura: int) -> str: ...
    @staticmethod
    def Apara(texto: _Texto) -> str: ...
    @staticmethod
    def CompletaLinha(
        compe: _Texto, banco: _Texto, agencia: _Texto, conta: _Texto, cheque: _Texto
    ) -> LinhaSuperior: ...
    @staticmethod
    def GeraCMC7(
        banco: _Texto,
        agencia: _Texto,
        compe: _Texto,
        cheque: _Texto,
        conta: _Texto,
        tipo: _Texto,
        prefixo: _Texto,
    ) -> str: ...
    def AtribuiCMC7(self, banda: _Texto) -> None: ...
    @property
    def CMC7(self) -> str: ...
    @CMC7.setter
    def CMC7(self, banda: _Texto) -> None: ...
    @property
    def Compe(self) -> str: ...
    @Compe.setter
    def Compe(self, valor: _Texto) -> None: ...
    @property
    def Banco(self) -> str: ...
    @Banco.setter
    def Banco(self, valor: _Texto) -> None: ...
    @property
    def Agencia(self) -> str: ...
    @Agencia.setter
    def Agencia(self, valor: _Texto) -> None: ...
    @property
    def Conta(self) -> str: ...
    @Conta.setter
    def Conta(self, valor: _Texto) -> None: ...
    @property
    def Cheque(self) -> str: ...
    @Cheque.setter
    def Cheque(self, valor: _Texto) -> None: ...
    @property
    def Valido(self) -> bool: ...
    @Valido.setter
    def Valido(self, valor: bool) -> None: ...
