// The picture reader off the page's thread, so that reading a photo or
// frame after frame of the camera never freezes the window.  The page hands
// over the engine's WebAssembly bytes it has already loaded (they are not
// downloaded again), then photos (a File or Blob, decoded here with its
// EXIF orientation applied) and camera frames (VideoFrame or ImageBitmap).
import criaMotor from '../dist/cmc7-engine.mjs';
import { criaLeitorDeImagem } from '../imagem.js';

// A photo larger than this is scaled down before reading: a band needs far
// fewer pixels, and a 48-megapixel photo would take 192 MB as RGBA.
const PIXELS_FOTO = 16_000_000;
// The width of the copy of a photo the page shows.
const LARGURA_VISTA = 480;

let leImagem = null;
let tela = null;
let contexto = null;

// The pixels of a bitmap, through one canvas kept for frames of one size.
function pixels(bitmap) {
  if (tela === null || tela.width !== bitmap.width || tela.height !== bitmap.height) {
    tela = new OffscreenCanvas(bitmap.width, bitmap.height);
    contexto = tela.getContext('2d', { willReadFrequently: true });
  }
  // Cleared first: a transparent photo must not show the last frame
  // through (transparent pixels are read as paper).
  contexto.clearRect(0, 0, tela.width, tela.height);
  contexto.drawImage(bitmap, 0, 0);
  bitmap.close();
  return contexto.getImageData(0, 0, tela.width, tela.height);
}

// Formats whose first plane is 8-bit luma at full size: the grey picture
// itself.
const COM_LUMA = new Set(['I420', 'I420A', 'I422', 'I444', 'NV12']);

// The grey pixels of a camera frame: a VideoFrame's luma plane where it has
// one, else through the canvas; a bitmap through the canvas.
async function pixelsDoQuadro(quadro) {
  if (typeof VideoFrame !== 'function' || !(quadro instanceof VideoFrame)) return pixels(quadro);
  try {
    if (!COM_LUMA.has(quadro.format)) {
      const bitmap = await createImageBitmap(quadro);
      return pixels(bitmap);
    }
    const { width, height } = quadro.visibleRect;
    const todos = new Uint8Array(quadro.allocationSize());
    const [luma] = await quadro.copyTo(todos);
    if (luma.stride === width) return { data: todos.subarray(luma.offset, luma.offset + width * height), width, height };
    const data = new Uint8Array(width * height);
    for (let y = 0; y < height; ++y) {
      data.set(todos.subarray(luma.offset + y * luma.stride, luma.offset + y * luma.stride + width), y * width);
    }
    return { data, width, height };
  } finally {
    quadro.close();
  }
}

class ErroFoto extends Error {}

async function decodifica(arquivo) {
  let bitmap;
  try {
    // "from-image" applies the orientation in the file's EXIF, so a photo
    // stored sideways is read upright (it is also the default).
    bitmap = await createImageBitmap(arquivo, { imageOrientation: 'from-image' });
  } catch {
    throw new ErroFoto('Não foi possível abrir este arquivo como imagem. Escolha uma foto '
      + '(JPEG, PNG ou outro formato que o navegador mostre).');
  }
  const total = bitmap.width * bitmap.height;
  if (total > PIXELS_FOTO) {
    const escala = Math.sqrt(PIXELS_FOTO / total);
    const menor = await createImageBitmap(bitmap, {
      resizeWidth: Math.max(1, Math.floor(bitmap.width * escala)),
      resizeHeight: Math.max(1, Math.floor(bitmap.height * escala)),
      resizeQuality: 'high',
    });
    bitmap.close();
    bitmap = menor;
  }
  return bitmap;
}

// The reading, with the size of the picture as read (a photo's after its
// orientation) and the milliseconds the reader took.
function le(imagem, opcoes) {
  const inicio = performance.now();
  const r = leImagem(imagem, opcoes);
  return { ...r, largura: imagem.width, altura: imagem.height, ms: performance.now() - inicio };
}

let bytesDoMotor = null;

async function carrega() {
  const motor = await criaMotor({ wasmBinary: bytesDoMotor });
  ({ leImagem } = criaLeitorDeImagem(motor.asm));
}

self.onmessage = async ({ data }) => {
  if (data.tipo === 'motor') {
    try {
      bytesDoMotor = data.wasm;
      await carrega();
      self.postMessage({ tipo: 'pronto' });
    } catch (e) {
      self.postMessage({ tipo: 'falhou', mensagem: String(e?.message ?? e) });
    }
    return;
  }
  const { id } = data;
  try {
    if (leImagem === null) throw new Error('o leitor ainda não foi carregado');
    let resultado;
    const transferir = [];
    if (data.tipo === 'foto') {
      const bitmap = await decodifica(data.arquivo);
      // A small copy of the photo as read, for the page to show where the
      // band was found.
      const escala = Math.min(1, LARGURA_VISTA / bitmap.width);
      const vista = await createImageBitmap(bitmap, {
        resizeWidth: Math.max(1, Math.round(bitmap.width * escala)),
        resizeHeight: Math.max(1, Math.round(bitmap.height * escala)),
        resizeQuality: 'medium',
      });
      resultado = { ...le(pixels(bitmap)), vista };
      transferir.push(vista);
    } else if (data.tipo === 'quadro') {
      // Frame after frame: read first where the last frame's band was.
      resultado = le(await pixelsDoQuadro(data.quadro), { quadro: true });
    } else if (data.tipo === 'pixels') {
      resultado = le(data.imagem);
    } else {
      throw new Error(`pedido desconhecido: ${data.tipo}`);
    }
    self.postMessage({ id, resultado }, transferir);
  } catch (e) {
    data.quadro?.close?.();
    self.postMessage({ id, erro: String(e?.message ?? e), doUsuario: e instanceof ErroFoto });
    // A trap in the WebAssembly (memory refused, say) leaves its instance
    // unusable: the next picture gets a fresh one.
    if (e instanceof WebAssembly.RuntimeError) {
      leImagem = null;
      await carrega().catch(() => {});
    }
  }
};
