// Reading the band from a picture: the pixels are copied into the
// WebAssembly memory and read there by the project's picture reader.  Kept
// apart from index.js so that a Worker can build it over an engine it
// instantiates itself from bytes it is handed (a page then loads the
// WebAssembly once, see page/leitura.js).

/** Largest picture read, in pixels: 40 megapixels (160 MB as RGBA). */
export const PIXELS_MAX = 40_000_000;

const utf8 = new TextDecoder();

function descreve(valor) {
  if (valor === null) return 'null';
  if (Array.isArray(valor)) return 'uma lista';
  return typeof valor;
}

// The picture's pixels and how many bytes each takes, or a TypeError /
// RangeError in Portuguese saying what is wrong with it.
function confere(imagem) {
  if (imagem === null || typeof imagem !== 'object') {
    throw new TypeError(`leImagem: a imagem deve ser um ImageData ou um objeto {data, width, height}, não ${descreve(imagem)}`);
  }
  const { data, width, height } = imagem;
  if (!(data instanceof Uint8Array || data instanceof Uint8ClampedArray)) {
    throw new TypeError('leImagem: os pixels (data) devem vir num Uint8Array ou Uint8ClampedArray');
  }
  if (!Number.isInteger(width) || !Number.isInteger(height) || width <= 0 || height <= 0) {
    throw new TypeError('leImagem: a largura e a altura (width, height) devem ser números inteiros positivos');
  }
  const pixels = width * height;
  if (pixels > PIXELS_MAX) {
    throw new RangeError(`leImagem: imagem grande demais (${width} × ${height}); o máximo é ${PIXELS_MAX / 1e6} megapixels`);
  }
  if (data.length === pixels * 4) return { data, width, height, canais: 4 };
  if (data.length === pixels) return { data, width, height, canais: 1 };
  throw new TypeError(`leImagem: ${data.length} bytes não formam uma imagem de ${width} × ${height} `
    + `(seriam ${pixels * 4} em RGBA ou ${pixels} em cinza)`);
}

/**
 * The picture functions over an instantiated engine (the exports of the
 * WebAssembly module).
 */
export function criaLeitorDeImagem(w) {
  const memoria = w.memory;

  function bytes(ponteiro, total) {
    return new Uint8Array(memoria.buffer, ponteiro, total);
  }

  /**
   * Reads the band in a picture: an ImageData, or {data, width, height}
   * with 4 bytes a pixel (RGBA) or 1 (grey, 0 black).  With quadro, the
   * picture is the next frame of a camera stream, read first where the
   * previous reading found the band.
   */
  function leImagem(imagem, { quadro = false } = {}) {
    const { data, width, height, canais } = confere(imagem);
    const area = w.cmc7_imagem_area(data.length);
    if (area === 0) {
      throw new RangeError(`leImagem: sem memória para uma imagem de ${width} × ${height}`);
    }
    bytes(area, data.length).set(data);
    const lida = w.cmc7_le_imagem(width, height, canais, quadro ? 1 : 0) === 1;
    // The call may have grown the memory: every view is taken afresh.
    const numeros = new Float64Array(memoria.buffer, w.cmc7_imagem_numeros());
    let p = 0;
    const encontrada = numeros[p++] === 1;
    p++; // read, as returned
    const cantos = [];
    for (let k = 0; k < 4; ++k) {
      cantos.push({ x: numeros[p], y: numeros[p + 1] });
      p += 2;
    }
    const confiancas = Array.from(numeros.subarray(p + 1, p + 1 + numeros[p]));
    p += 1 + confiancas.length;
    const incertas = Array.from(numeros.subarray(p + 1, p + 1 + numeros[p]));
    const texto = utf8.decode(bytes(w.cmc7_imagem_texto(), w.cmc7_imagem_texto_total()));
    const motivo = utf8.decode(bytes(w.cmc7_imagem_motivo(), w.cmc7_imagem_motivo_total()));
    return { encontrada, lida, texto, confiancas, incertas, cantos, motivo };
  }

  return { leImagem };
}
