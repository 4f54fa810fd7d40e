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
/** Judges every line of a buffer of bytes (CR, LF or CR LF ends a line; each judged on its first 255 bytes). */
export declare function validaLinhas(bytes: Uint8Array): VeredictoLinhas;
