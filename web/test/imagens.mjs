// Test pictures for the web tests and benchmarks: the project's generator
// (imaging/testing, built by web/scripts/build.sh into the build folder as
// cmc7-gerador.mjs), and the files made from its pictures: a camera clip
// for Chromium's fake camera, PGM.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const PASTA_BUILD = process.env.CMC7_WEB_BUILD
  ?? fileURLToPath(new URL('../../build-web', import.meta.url));

// The scene's numbers, in the order web/test/Gerador.cpp reads them.
const NUMEROS = ['dpi', 'cheque', 'textoAcima', 'fundo', 'rotacao', 'perspectiva', 'desfoque', 'ruido', 'luz',
  'quebrados', 'caneta', 'borrado', 'bitonal', 'largura', 'altura', 'semente'];
const PADRAO = {
  dpi: 300, cheque: true, textoAcima: true, fundo: false, rotacao: 0, perspectiva: 0, desfoque: 0, ruido: 0,
  luz: 0, quebrados: 0, caneta: false, borrado: -1, bitonal: false, largura: 0, altura: 0, semente: 1,
};

/**
 * The generator: a function from a scene ({banda, dpi, rotacao, ...}, see
 * PADRAO) to a grey picture {data, width, height, cantos}.
 */
export async function carregaGerador() {
  const modulo = join(PASTA_BUILD, 'cmc7-gerador.mjs');
  if (!existsSync(modulo)) {
    throw new Error(`${modulo} não existe: rode web/scripts/build.sh ${PASTA_BUILD}`);
  }
  const { default: criaGerador } = await import(pathToFileURL(modulo));
  const wasmBinary = readFileSync(join(PASTA_BUILD, 'cmc7-gerador.wasm'));
  const g = (await criaGerador({ wasmBinary })).asm;
  return (opcoes = {}) => {
    const cena = { ...PADRAO, ...opcoes };
    const banda = Buffer.from(opcoes.banda ?? '<23728624<0480001735>900009826421:', 'latin1');
    const numeros = new Float64Array(g.memory.buffer, g.cmc7_cena_numeros(), NUMEROS.length);
    NUMEROS.forEach((nome, k) => { numeros[k] = Number(cena[nome]); });
    new Uint8Array(g.memory.buffer, g.cmc7_cena_banda(), banda.length).set(banda);
    g.cmc7_gera_cena(banda.length);
    const width = g.cmc7_figura_largura();
    const height = g.cmc7_figura_altura();
    const data = new Uint8Array(g.memory.buffer, g.cmc7_figura(), width * height).slice();
    const c = new Float64Array(g.memory.buffer, g.cmc7_figura_cantos(), 8);
    const cantos = [0, 1, 2, 3].map((k) => ({ x: c[2 * k], y: c[2 * k + 1] }));
    return { data, width, height, cantos };
  };
}

/** A grey picture as RGBA, as ImageData holds it. */
export function rgba({ data, width, height }) {
  const out = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < data.length; ++i) {
    out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = data[i];
    out[4 * i + 3] = 255;
  }
  return { data: out, width, height };
}

/**
 * The picture turned a quarter to the left, as a phone held upright stores
 * a landscape scene (EXIF orientation 6 then says to turn it back).
 */
export function giraAEsquerda({ data, width, height }) {
  const out = new Uint8Array(data.length);
  // The stored row y' is the upright column width-1-y'.
  for (let y = 0; y < width; ++y) {
    for (let x = 0; x < height; ++x) out[y * height + x] = data[x * width + (width - 1 - y)];
  }
  return { data: out, width: height, height: width };
}

/**
 * A YUV4MPEG2 clip of grey frames for Chromium's fake camera: 4:2:0, luma
 * in studio range (16 to 235), chroma neutral, at `fps` frames a second.
 * Frame sizes must be even.
 */
export function y4m(quadros, fps = 10) {
  const { width, height } = quadros[0];
  if (width % 2 !== 0 || height % 2 !== 0) throw new Error('y4m: a largura e a altura devem ser pares');
  const cabecalho = Buffer.from(`YUV4MPEG2 W${width} H${height} F${fps}:1 Ip A1:1 C420jpeg\n`, 'latin1');
  const croma = (width / 2) * (height / 2);
  const partes = [cabecalho];
  for (const q of quadros) {
    if (q.width !== width || q.height !== height) throw new Error('y4m: quadros de tamanhos diferentes');
    const quadro = Buffer.alloc(6 + width * height + 2 * croma, 128);
    quadro.write('FRAME\n', 0, 'latin1');
    for (let i = 0; i < q.data.length; ++i) quadro[6 + i] = 16 + Math.round((q.data[i] * 219) / 255);
    partes.push(quadro);
  }
  return Buffer.concat(partes);
}

/** A binary PGM (P5, 8 bits) as a grey picture. */
export function lePgm(bytes) {
  let p = 0;
  const campos = [];
  while (campos.length < 4) {
    while (p < bytes.length && /\s/.test(String.fromCharCode(bytes[p]))) ++p;
    if (bytes[p] === 0x23) { // a comment, to the end of its line
      while (p < bytes.length && bytes[p] !== 0x0a) ++p;
      continue;
    }
    const inicio = p;
    while (p < bytes.length && !/\s/.test(String.fromCharCode(bytes[p]))) ++p;
    campos.push(bytes.subarray(inicio, p).toString('latin1'));
  }
  const [magica, w, h, maximo] = campos;
  if (magica !== 'P5' || maximo !== '255') throw new Error('lePgm: só PGM binário de 8 bits');
  const width = Number(w);
  const height = Number(h);
  return { data: new Uint8Array(bytes.subarray(p + 1, p + 1 + width * height)), width, height };
}
