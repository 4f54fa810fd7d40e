// The CMC-7 band engine (TCMC7) in WebAssembly.  Texts are taken as
// Windows-1252: each character one byte ("?" outside the code page), only
// the first 255 counted.

/** Longest text the engine takes or gives, in bytes (255). */
export declare const TEXTO_MAX: number;

/** One check digit of a 30-digit band. */
export interface Verificador {
  /** Band position, counted from 1: 8, 19 or 30. */
  posicao: number;
  /** The digit found there. */
  lido: string;
  /** The digit the modulus-10 rule gives for the digits it covers. */
  calculado: string;
  /** lido === calculado */
  certo: boolean;
}

/** Everything a band text says, read once. */
export interface Leitura {
  /** Digit characters among the first 255. */
  digitos: number;
  /** 30 digits and every check digit right. */
  valida: boolean;
  /** The 30 digits; empty unless the text holds exactly 30. */
  numeros: string;
  /** Band digits 1-3, 4-7, 9-11, 12-17 and 20-29; each empty unless the text holds exactly 30 digits. */
  banco: string;
  agencia: string;
  compe: string;
  cheque: string;
  conta: string;
  /** Positions 8, 19 and 30; empty unless the text holds exactly 30 digits. */
  verificadores: Verificador[];
}

/** The top-line fields, for gera. */
export interface CamposBanda {
  banco: string;
  agencia: string;
  compe: string;
  cheque: string;
  conta: string;
  /** Cheque type: 5 common, 6 bank's, 7 salary, 8 administrative, 9 transfer. */
  tipo: string;
  /** Account prefix that takes the place of the account's first digits; none when left out. */
  prefixo?: string;
}

/** The top line as the window leaves it. */
export interface LinhaSuperior {
  compe: string;
  banco: string;
  agencia: string;
  conta: string;
  cheque: string;
  dvAgencia: string;
  c1: string;
  c2: string;
  c3: string;
}

/** The verdicts of a buffer of lines. */
export interface VeredictoLinhas {
  linhas: number;
  validas: number;
  invalidas: number;
  /** One per line, in order: 1 valid, 0 not. */
  veredictos: Uint8Array;
}

/** True when the digits of the band text form a valid band. */
export declare function valida(texto: string): boolean;
/** Reads a band text once: digits, validity, parts and check digits. */
export declare function leBanda(texto: string): Leitura;
/** The 34-character formatted band, or "Parametros incorretos." when the fields do not fill one. */
export declare function gera(campos: CamposBanda): string;
/** The branch's check digit ("X" for bank 001 and "P" for bank 237 on remainder 10). */
export declare function dvAgencia(agencia: string, banco: string): string;
/** The modulus-11 check digit of the top line's C1, C2 and C3. */
export declare function modulo11(texto: string): string;
/** The text with zeros on its left up to `largura` characters (at most twelve zeros). */
export declare function completaZeros(texto: string, largura: number): string;
/** The text without control characters and spaces (codes 0 to 32) at either end. */
export declare function apara(texto: string): string;
/** The top-line fields zero-filled and their check digits; fields left out count as empty. */
export declare function completaLinha(campos?: Partial<Pick<LinhaSuperior, 'compe' | 'banco' | 'agencia' | 'conta' | 'cheque'>>): LinhaSuperior;
/**
 * Judges every line of a buffer of bytes (CR, LF or CR LF ends a line; each judged on its first 255 bytes).
 * The verdicts go to `veredictos` when given with room for all of them (the result's `veredictos` is then
 * its beginning), to a new array otherwise.
 */
export declare function validaLinhas(bytes: Uint8Array, veredictos?: Uint8Array): VeredictoLinhas;
/**
 * A view of `tamanho` bytes in the engine's own memory: lines written there are judged by
 * validaLinhas without a copy.  One area at a time; a view made before the engine's memory
 * grew is left empty (ask again for a new one).
 */
export declare function areaDeLinhas(tamanho: number): Uint8Array;

/** Largest picture leImagem reads, in pixels (40 megapixels). */
export declare const PIXELS_MAX: number;

/** A picture for leImagem: an ImageData (which has this shape), or pixels row after row. */
export interface Imagem {
  /** width × height × 4 bytes (RGBA, as ImageData holds them) or width × height (grey, 0 black, 255 white). */
  data: Uint8Array | Uint8ClampedArray;
  width: number;
  height: number;
}

/** A point of the picture, in pixels from its top left corner. */
export interface Ponto {
  x: number;
  y: number;
}

/** The band as read from a picture. */
export interface BandaDaImagem {
  /** Characters of the band were found in a row. */
  encontrada: boolean;
  /** Found, every character confident and the three check digits right: only then is `texto` a band to use. */
  lida: boolean;
  /** The band as printed ("<8 digits<10 digits>12 digits:"), "?" for each uncertain character; "" when none was found. */
  texto: string;
  /** One confidence from 0 to 1 per character of `texto`. */
  confiancas: number[];
  /** Positions in `texto` (from 1) of the uncertain characters. */
  incertas: number[];
  /** The band's corners in the picture, in reading order: top left, top right, bottom right, bottom left. */
  cantos: [Ponto, Ponto, Ponto, Ponto];
  /** Why the band was not read, in Portuguese ("banda não encontrada", the uncertain positions, the wrong check digit); "" when it was. */
  motivo: string;
  /** The engine's reading of `texto`. */
  leitura: Leitura;
}

/**
 * Reads the band in a picture of a cheque, at any place, scale and
 * orientation.  Throws a TypeError for what is not a picture and a
 * RangeError for one over PIXELS_MAX pixels.  With `quadro`, the picture
 * is the next frame of a camera stream, read first where the previous
 * reading found the band; only a whole band is looked for in it, so a
 * piece cut off by the frame's edge gives "banda não encontrada".
 */
export declare function leImagem(imagem: Imagem, opcoes?: { quadro?: boolean }): BandaDaImagem;

/** A drawing refused by desenhaSvg. */
export interface ErroDesenho extends RangeError {
  /** Position (from 1) of the first character that cannot be drawn; 0 for an empty text. */
  posicao: number;
}

/**
 * The band as its printed strokes, an SVG document in millimetres.  Throws
 * an ErroDesenho (a RangeError) for an empty text or a character other
 * than digits, "<", ">" and ":".
 */
export declare function desenhaSvg(banda: string): string;

/**
 * The band as a grey picture at `dpi` dots per inch (72 to 2400, 300 when
 * left out): one byte a pixel, 0 black.  Refuses what desenhaSvg refuses,
 * and a resolution out of range (posicao 0).
 */
export declare function desenhaImagem(banda: string, dpi?: number): Imagem & { data: Uint8Array };
