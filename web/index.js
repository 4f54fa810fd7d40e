// The CMC-7 band engine for JavaScript: the C++ engine TCMC7, compiled to
// WebAssembly, behind functions in the component's vocabulary.
//
// Texts are taken as the desktop window takes its fields: each character
// becomes one Windows-1252 byte ("?" where the code page has none) and only
// the first 255 count.  Every rule (check digits, band layout, zero filling,
// trimming) runs in the engine; this module only carries texts across.
import criaMotor from './dist/cmc7-engine.mjs';
import wasmBase64 from './dist/cmc7-wasm.mjs';
import { criaLeitorDeImagem } from './imagem.js';

export { PIXELS_MAX } from './imagem.js';

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const motor = await criaMotor({ wasmBinary: decodeBase64(wasmBase64) });
const w = motor.asm;
const memory = w.memory;

const UNIDADES_MAX = w.cmc7_unidades_max();
/** Longest text the engine takes or gives, in bytes. */
export const TEXTO_MAX = w.cmc7_texto_max();
const entradas = Array.from({ length: 7 }, (_, k) => w.cmc7_entrada(k));
const saida = w.cmc7_saida();

let u8 = new Uint8Array(memory.buffer);
let u16 = new Uint16Array(memory.buffer);
// The memory grows when a batch needs room; views on it must follow.
function views() {
  if (u8.buffer !== memory.buffer) {
    u8 = new Uint8Array(memory.buffer);
    u16 = new Uint16Array(memory.buffer);
  }
}

function exigeTexto(valor, nome) {
  if (typeof valor !== 'string') {
    throw new TypeError(`${nome} deve ser um texto (string), não ${valor === null ? 'null' : typeof valor}`);
  }
  return valor;
}

// Writes a string's code units into input area k; returns how many.
function escreve(k, texto) {
  const n = texto.length < UNIDADES_MAX ? texto.length : UNIDADES_MAX;
  let p = entradas[k] >>> 1;
  for (let i = 0; i < n; ++i) u16[p++] = texto.charCodeAt(i);
  return n;
}

// Reads the output area: a cursor over its numbers and texts.  The call
// that filled it may have grown the memory.
function leitor() {
  views();
  let p = saida >>> 1;
  return {
    numero: () => u16[p++],
    caractere: () => String.fromCharCode(u16[p++]),
    texto: () => {
      const n = u16[p++];
      const s = String.fromCharCode.apply(null, u16.subarray(p, p + n));
      p += n;
      return s;
    },
  };
}

/**
 * True when the digits of the band text form a valid band: exactly 30
 * digits among its first 255 characters, with their three check digits right.
 */
export function valida(texto) {
  exigeTexto(texto, 'valida: o texto da banda');
  views();
  return w.cmc7_valida(escreve(0, texto)) !== 0;
}

/**
 * Reads a band text once: how many digits, whether it is a valid band, the
 * 30 digits and the five parts (empty unless the text holds exactly 30
 * digits), and the three check digits with the digit read and the digit due.
 */
export function leBanda(texto) {
  exigeTexto(texto, 'leBanda: o texto da banda');
  views();
  w.cmc7_le_banda(escreve(0, texto));
  const r = leitor();
  const digitos = r.numero();
  const valida = r.numero() === 1;
  const verificadores = [];
  for (let k = r.numero(); k > 0; --k) {
    const posicao = r.numero();
    const lido = r.caractere();
    const calculado = r.caractere();
    verificadores.push({ posicao, lido, calculado, certo: lido === calculado });
  }
  const numeros = r.texto();
  const banco = r.texto();
  const agencia = r.texto();
  const compe = r.texto();
  const cheque = r.texto();
  const conta = r.texto();
  return { digitos, valida, numeros, banco, agencia, compe, cheque, conta, verificadores };
}

const CAMPOS_GERA = ['banco', 'agencia', 'compe', 'cheque', 'conta', 'tipo', 'prefixo'];

/**
 * The 34-character formatted band built from the top-line fields, or
 * "Parametros incorretos." when they do not fill one.  The fields are taken
 * as they are (see completaLinha and apara for the window's filling and
 * trimming); `prefixo`, the account prefix, may be left out.
 */
export function gera(campos) {
  if (campos === null || typeof campos !== 'object') {
    throw new TypeError('gera: os campos devem vir num objeto {banco, agencia, compe, cheque, conta, tipo, prefixo}');
  }
  // Every field is read (once: a getter may do anything, even call this
  // package, which writes the same input areas) before any is written.
  const valores = CAMPOS_GERA.map((nome) => {
    const valor = campos[nome];
    return exigeTexto(nome === 'prefixo' && valor === undefined ? '' : valor, `gera: o campo ${nome}`);
  });
  views();
  const n = valores.map((valor, k) => escreve(k, valor));
  w.cmc7_gera(...n);
  return leitor().texto();
}

/** The branch's check digit, as printed beside it on the top line. */
export function dvAgencia(agencia, banco) {
  exigeTexto(agencia, 'dvAgencia: a agência');
  exigeTexto(banco, 'dvAgencia: o banco');
  views();
  return String.fromCharCode(w.cmc7_dv_agencia(escreve(0, agencia), escreve(1, banco)));
}

/** The modulus-11 check digit of the top line's C1, C2 and C3. */
export function modulo11(texto) {
  exigeTexto(texto, 'modulo11: o texto');
  views();
  return String.fromCharCode(w.cmc7_modulo11(escreve(0, texto)));
}

/** The text with zeros on its left up to `largura` characters (at most twelve zeros). */
export function completaZeros(texto, largura) {
  exigeTexto(texto, 'completaZeros: o texto');
  if (!Number.isInteger(largura)) {
    throw new TypeError('completaZeros: a largura deve ser um número inteiro');
  }
  const limite = 2 ** 31 - 1;
  views();
  w.cmc7_completa_zeros(escreve(0, texto), Math.max(-limite, Math.min(limite, largura)));
  return leitor().texto();
}

/** The text without the control characters and spaces at either end, as the account prefix is taken. */
export function apara(texto) {
  exigeTexto(texto, 'apara: o texto');
  views();
  w.cmc7_apara(escreve(0, texto));
  return leitor().texto();
}

const CAMPOS_LINHA = ['compe', 'banco', 'agencia', 'conta', 'cheque'];

/**
 * The top line as the window leaves it: the fields zero-filled and the
 * check digits printed beside them (the branch's, C1, C2 and C3).  Fields
 * left out count as empty.
 */
export function completaLinha(campos = {}) {
  if (campos === null || typeof campos !== 'object') {
    throw new TypeError('completaLinha: os campos devem vir num objeto {compe, banco, agencia, conta, cheque}');
  }
  // Every field is read before any is written, as in gera.
  const valores = CAMPOS_LINHA.map((nome) => {
    const valor = campos[nome];
    return exigeTexto(valor === undefined ? '' : valor, `completaLinha: o campo ${nome}`);
  });
  views();
  const n = valores.map((valor, k) => escreve(k, valor));
  w.cmc7_completa_linha(...n);
  const r = leitor();
  const linha = {};
  for (const nome of CAMPOS_LINHA) linha[nome] = r.texto();
  linha.dvAgencia = r.caractere();
  linha.c1 = r.caractere();
  linha.c2 = r.caractere();
  linha.c3 = r.caractere();
  return linha;
}

// Lines are handed to the engine a block at a time, each block ending at a
// line's end, so the memory a batch needs stays small whatever its size.
const BLOCO = 1 << 20;
let bloco = 0;

// The area of areaDeLinhas: where it lies in the engine's memory and its
// size; and the memory's buffers that views on it were made on, to tell a
// view left behind when the memory grew.
let area = 0;
let tamanhoDaArea = 0;
const buffersDaArea = new WeakSet();

/**
 * A Uint8Array in the engine's own memory, `tamanho` bytes, for lines that
 * validaLinhas then judges where they are, without copying them: fill it
 * (fs.readSync, a stream's chunks, TextEncoder.encodeInto) and pass it, or
 * a subarray of it, to validaLinhas.  There is one area: asking again for
 * no more bytes gives a new view of the same area, with what it holds;
 * asking for more replaces it.  validaLinhas leaves the engine's memory as
 * it is, but other calls (leImagem, desenhaImagem, a larger area) may grow
 * it, and a view made before then is left empty: validaLinhas refuses it,
 * and areaDeLinhas gives a new one.
 */
export function areaDeLinhas(tamanho) {
  if (!Number.isInteger(tamanho) || tamanho < 0) {
    throw new TypeError('areaDeLinhas: o tamanho deve ser um número inteiro, 0 ou mais');
  }
  if (tamanho > tamanhoDaArea || area === 0) {
    if (area !== 0) w.free(area);
    area = w.malloc(tamanho + 1);
    tamanhoDaArea = area === 0 ? 0 : tamanho;
    if (area === 0) throw new RangeError('areaDeLinhas: sem memória para a área de linhas');
    // The block a batch of other bytes is copied to and the verdicts of
    // two blocks' lines, room taken now: a batch then leaves the memory,
    // and the view, as they are.
    if (bloco === 0) bloco = w.malloc(BLOCO + 1);
    w.cmc7_reserva_veredictos(2 * (BLOCO + 2));
  }
  views();
  buffersDaArea.add(memory.buffer);
  return new Uint8Array(memory.buffer, area, tamanho);
}

// Where the line that holds bytes[i] ends: the index after its CR, LF or
// CR LF (bytes.length when it has none).  `passo` -1 looks back instead:
// the index after the last line end before i, or -1.
function fimDeLinha(bytes, i, passo, limite) {
  for (; passo > 0 ? i < limite : i >= limite; i += passo) {
    const b = bytes[i];
    if (b === 10 || b === 13) {
      return b === 13 && bytes[i + 1] === 10 ? i + 2 : i + 1;
    }
  }
  return passo > 0 ? bytes.length : -1;
}

/**
 * Judges every line of a buffer (a Uint8Array or a Node Buffer, read as
 * bytes, as the command-line tool reads a file): CR, LF and CR LF each end
 * a line, a last line without an end counts, each is judged on its first
 * 255 bytes.  Returns the counts and one verdict per line (1 valid, 0 not).
 * Lines in the area of areaDeLinhas are judged where they are.  The
 * verdicts go to `veredictos` when it is given and has room for all of
 * them (the result's `veredictos` is then its beginning), so that a caller
 * judging batch after batch reuses one array; to a new array otherwise.
 */
export function validaLinhas(bytes, veredictos) {
  if (!(bytes instanceof Uint8Array)) {
    throw new TypeError('validaLinhas: as linhas devem vir num Uint8Array ou Buffer');
  }
  if (veredictos !== undefined && !(veredictos instanceof Uint8Array)) {
    throw new TypeError('validaLinhas: os veredictos devem ir para um Uint8Array');
  }
  views();
  // Read once, before any verdict is held in the engine: from here on no
  // method of the caller's array (which may call this package) is called.
  const buffer = bytes.buffer;
  const base = bytes.byteOffset;
  const tamanho = bytes.length;
  if (buffer !== memory.buffer && buffersDaArea.has(buffer)) {
    throw new RangeError('validaLinhas: a área de linhas ficou vazia quando a memória do motor cresceu;'
      + ' peça outra vista com areaDeLinhas');
  }
  const linhasDe = new Uint8Array(buffer, base, tamanho);
  let destino = veredictos === undefined ? null
    : new Uint8Array(veredictos.buffer, veredictos.byteOffset, veredictos.length);
  // Within the area: judged in place.
  const emLugar = buffer === memory.buffer && area !== 0 && base >= area && base + tamanho <= area + tamanhoDaArea;
  if (!emLugar && bloco === 0) {
    bloco = w.malloc(BLOCO + 1);
    if (bloco === 0) throw new RangeError('validaLinhas: sem memória para o bloco de linhas');
  }
  // The verdicts stay in the engine, block after block, while the next
  // block's fit beside them in the room it has (a block of n bytes has at
  // most n + 1 lines); then they are taken out at once.
  const partes = [];
  let guardados = 0;
  let escritos = 0;
  let espaco = w.cmc7_reserva_veredictos(0);
  const recolhe = () => {
    views();
    const de = w.cmc7_veredictos();
    const parte = u8.subarray(de, de + guardados);
    if (destino !== null && escritos + guardados <= destino.length) {
      destino.set(parte, escritos);
    } else {
      if (destino !== null) {
        partes.push(destino.slice(0, escritos));
        destino = null;
      }
      partes.push(parte.slice());
    }
    escritos += guardados;
    guardados = 0;
  };
  let validas = 0;
  let linhas = 0;
  let inicio = 0;
  while (inicio < tamanho) {
    let fim = Math.min(inicio + BLOCO, tamanho);
    let proximo = fim;
    if (fim < tamanho) {
      // The block ends after its last line end (a CR LF kept whole, so the
      // block may run one byte over).
      const corte = fimDeLinha(linhasDe, fim - 1, -1, inicio);
      if (corte > inicio) {
        fim = proximo = corte;
      } else {
        // One line longer than a block: its first block stands for it
        // (far more than the bytes the engine reads), the rest is skipped.
        proximo = fimDeLinha(linhasDe, fim, 1, tamanho);
      }
    }
    let onde = base + inicio;
    if (!emLugar) {
      views();
      u8.set(linhasDe.subarray(inicio, fim), bloco);
      onde = bloco;
    }
    if (guardados > 0 && guardados + (fim - inicio) + 1 > espaco) recolhe();
    validas += w.cmc7_valida_linhas(onde, fim - inicio, guardados > 0 ? 1 : 0);
    const total = w.cmc7_veredictos_total();
    linhas += total - guardados;
    guardados = total;
    espaco = w.cmc7_reserva_veredictos(0);
    inicio = proximo;
  }
  if (guardados > 0 || (partes.length === 0 && destino === null)) recolhe();
  let todos;
  if (destino !== null) {
    todos = destino.subarray(0, linhas);
  } else if (partes.length === 1) {
    todos = partes[0];
  } else {
    todos = new Uint8Array(linhas);
    let p = 0;
    for (const parte of partes) {
      todos.set(parte, p);
      p += parte.length;
    }
  }
  return { linhas, validas, invalidas: linhas - validas, veredictos: todos };
}

/**
 * The band drawn as its printed strokes, as an SVG document in millimetres
 * (white background, a quiet margin around it).  A text that cannot be
 * drawn (empty, or with a character other than digits, "<", ">" and ":")
 * throws a RangeError saying which character, at which position
 * (`posicao`, counted from 1; 0 when the text as a whole is refused).
 */
export function desenhaSvg(banda) {
  exigeTexto(banda, 'desenhaSvg: a banda');
  views();
  const posicao = w.cmc7_desenha_svg(escreve(0, banda));
  const texto = textoDoDesenho();
  if (posicao >= 0) throw recusa('desenhaSvg', texto, posicao);
  return texto;
}

function textoDoDesenho() {
  views();
  return new TextDecoder().decode(u8.subarray(w.cmc7_desenho(), w.cmc7_desenho() + w.cmc7_desenho_total()));
}

function recusa(funcao, motivo, posicao) {
  const erro = new RangeError(`${funcao}: ${motivo}`);
  erro.posicao = posicao;
  return erro;
}

/**
 * The band drawn as a grey picture at `dpi` dots per inch (72 to 2400),
 * strokes anti-aliased, a quiet margin around it: {data, width, height},
 * one byte a pixel, ready for leImagem or a canvas once made RGBA.  Refuses
 * a text as desenhaSvg does, and a resolution out of range (posicao 0).
 */
export function desenhaImagem(banda, dpi = 300) {
  exigeTexto(banda, 'desenhaImagem: a banda');
  if (typeof dpi !== 'number') {
    throw new TypeError(`desenhaImagem: a resolução deve ser um número de pontos por polegada, não ${typeof dpi}`);
  }
  views();
  const posicao = w.cmc7_desenha_imagem(escreve(0, banda), dpi);
  if (posicao >= 0) throw recusa('desenhaImagem', textoDoDesenho(), posicao);
  const width = w.cmc7_raster_largura();
  const height = w.cmc7_raster_altura();
  views();
  return { data: u8.slice(w.cmc7_raster(), w.cmc7_raster() + width * height), width, height };
}

const imagens = criaLeitorDeImagem(w);

/**
 * Reads the band in a picture (an ImageData, or {data, width, height} in
 * RGBA or grey): the text as printed with "?" for each uncertain
 * character, a confidence per character, the uncertain positions, the
 * band's corners in the picture, whether it was read (found, every
 * character confident, the check digits right), the reason when it was
 * not, and the engine's reading of the text.  With {quadro: true} the
 * picture is the next frame of a camera stream: it is read first along the
 * line where the previous reading found the band, a fraction of a full
 * search while the band stays in view, and only a whole band is looked for
 * (a piece cut off by the frame's edge gives "banda não encontrada").
 */
export function leImagem(imagem, opcoes) {
  const r = imagens.leImagem(imagem, { quadro: opcoes?.quadro === true });
  return { ...r, leitura: leBanda(r.texto) };
}
