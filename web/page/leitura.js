// Reading the band from a photo or from the camera, below the window.  The
// picture reader runs in Workers (leitura-worker.js) over the same
// WebAssembly the page loaded; a band read goes into eBanda and is
// validated as "Validar a Banda" does.  Nothing leaves the device: photos
// and frames are read here, and the workers are started while the page loads,
// so no request is made once it is ready.
import wasmBase64 from '../dist/cmc7-wasm.mjs';

const $ = (id) => document.getElementById(id);
const secao = $('leitura');
const btFoto = $('btFoto');
const eFoto = $('eFoto');
const btCamera = $('btCamera');
const previa = $('previa');
const fotoLida = $('fotoLida');
const situacao = $('situacaoLeitura');
const eBanda = $('eBanda');
const btValida = $('btValida');
const form = $('Form1');

const CAMERA = 'Ler pela câmera';
const PARAR = 'Parar a câmera';

function avisa(texto, tipo = 'info') {
  situacao.textContent = texto;
  situacao.dataset.tipo = tipo;
}

// ---- The worker -------------------------------------------------------------

function bytesDoMotor() {
  const binario = atob(wasmBase64);
  const bytes = new Uint8Array(binario.length);
  for (let i = 0; i < binario.length; ++i) bytes[i] = binario.charCodeAt(i);
  return bytes;
}

// Camera frames are read by up to two workers at once, each with its own
// instance of the reader: on a phone's several cores more frames are read
// each second (one frame still takes as long).
const QUANTOS = Math.max(1, Math.min(2, navigator.hardwareConcurrency || 1));
const trabalhadores = [];
const pendentes = new Map();
let proximoId = 1;

// Starts a worker and waits until its engine is ready; null when this
// browser cannot run it.
function iniciaTrabalhador(wasm) {
  return new Promise((pronto) => {
    let w;
    try {
      w = new Worker(new URL('./leitura-worker.js', import.meta.url), { type: 'module' });
    } catch {
      pronto(null);
      return;
    }
    const t = { w, ocupado: 0 };
    w.onerror = (ev) => {
      ev.preventDefault();
      pronto(null);
      falhaTudo(t);
    };
    w.onmessage = ({ data }) => {
      if (data.tipo === 'pronto') { pronto(t); return; }
      if (data.tipo === 'falhou') { pronto(null); return; }
      const pedido = pendentes.get(data.id);
      if (!pedido) return;
      pendentes.delete(data.id);
      t.ocupado -= 1;
      if (data.erro !== undefined) pedido.falha(data);
      else pedido.ok(data.resultado);
    };
    w.postMessage({ tipo: 'motor', wasm });
  });
}

// A worker stopped (out of memory, say): its pending readings fail, and it
// takes no more.
function falhaTudo(t) {
  for (const [id, pedido] of pendentes) {
    if (pedido.t !== t) continue;
    pendentes.delete(id);
    pedido.falha({ erro: 'o leitor de imagens parou', doUsuario: false });
  }
  const k = trabalhadores.indexOf(t);
  if (k !== -1) trabalhadores.splice(k, 1);
}

// To the least busy worker.
function pede(mensagem, transferir = []) {
  const id = proximoId++;
  return new Promise((ok, falha) => {
    const t = trabalhadores.reduce((a, b) => (b.ocupado < a.ocupado ? b : a), trabalhadores[0]);
    if (t === undefined) {
      falha({ erro: 'o leitor de imagens parou', doUsuario: false });
      return;
    }
    t.ocupado += 1;
    pendentes.set(id, { ok, falha, t });
    try {
      t.w.postMessage({ ...mensagem, id }, transferir);
    } catch (e) {
      // Not sent (a kind of object this browser cannot hand a worker).
      t.ocupado -= 1;
      pendentes.delete(id);
      falha({ erro: String(e?.message ?? e), doUsuario: false, naoEnviado: true });
    }
  });
}

// ---- What is read -------------------------------------------------------------

// A band read fills eBanda and is validated as the button does; anything
// else leaves every field as it was and says why.
function usa(resultado, origem) {
  if (resultado.lida) {
    eBanda.value = resultado.texto;
    btValida.focus();
    btValida.click();
    avisa(`Banda lida ${origem}.`, 'ok');
    return true;
  }
  return false;
}

// ---- A photo --------------------------------------------------------------------

// The photo as read, small, with the band outlined where it was found:
// green when read, orange when found but not read.
function mostraFoto(r) {
  const vista = r.vista;
  if (!vista) return;
  fotoLida.width = vista.width;
  fotoLida.height = vista.height;
  const ctx = fotoLida.getContext('2d');
  ctx.drawImage(vista, 0, 0);
  vista.close();
  if (r.encontrada) {
    const k = fotoLida.width / r.largura;
    ctx.lineWidth = 3;
    ctx.strokeStyle = r.lida ? '#1a9e1a' : '#e07b00';
    ctx.beginPath();
    r.cantos.forEach((c, i) => (i === 0 ? ctx.moveTo(c.x * k, c.y * k) : ctx.lineTo(c.x * k, c.y * k)));
    ctx.closePath();
    ctx.stroke();
  }
  fotoLida.hidden = false;
  fotoLida.setAttribute('aria-label', r.lida ? 'A foto lida, com a banda marcada em verde'
    : r.encontrada ? 'A foto lida, com a banda não lida marcada em laranja' : 'A foto lida, sem banda encontrada');
}

let lendoFoto = false;

btFoto.addEventListener('click', () => {
  if (!lendoFoto) eFoto.click();
});

eFoto.addEventListener('change', async () => {
  const arquivo = eFoto.files?.[0];
  eFoto.value = ''; // the same photo chosen again is read again
  if (!arquivo) return;
  if (btCamera.getAttribute('aria-pressed') === 'true') paraCamera();
  lendoFoto = true;
  btFoto.setAttribute('aria-busy', 'true');
  fotoLida.hidden = true;
  avisa('Lendo a banda da foto…');
  try {
    const r = await pede({ tipo: 'foto', arquivo });
    mostraFoto(r);
    if (!usa(r, 'da foto')) {
      avisa(`Não foi possível ler a banda desta foto: ${r.motivo.replace(/\.$/, '')}. O campo da banda continua como estava. `
        + 'Tente outra foto, com a banda inteira, nítida e bem iluminada.', 'erro');
    }
  } catch (e) {
    avisa(e.doUsuario ? e.erro : `Não foi possível ler esta foto (${e.erro}). O campo da banda continua como estava.`,
      'erro');
  } finally {
    lendoFoto = false;
    btFoto.removeAttribute('aria-busy');
  }
});

// ---- The camera, frame after frame ---------------------------------------------

let fluxo = null;
let sessao = 0;

// Stops the camera, or the asking for it; a frame being read is dropped.
function paraCamera() {
  ++sessao;
  if (fluxo !== null) {
    for (const trilha of fluxo.getTracks()) trilha.stop();
    fluxo = null;
  }
  previa.srcObject = null;
  previa.hidden = true;
  btCamera.textContent = CAMERA;
  btCamera.setAttribute('aria-pressed', 'false');
}

function mensagemDaCamera(erro) {
  switch (erro?.name) {
    case 'NotAllowedError':
    case 'SecurityError':
      return 'O navegador não deu acesso à câmera. Permita o uso da câmera para esta página, ou use "Ler de uma foto".';
    case 'NotFoundError':
    case 'OverconstrainedError':
      return 'Nenhuma câmera foi encontrada neste aparelho. Use "Ler de uma foto".';
    case 'NotReadableError':
    case 'AbortError':
      return 'A câmera está em uso por outro programa ou não respondeu. Feche-o e tente de novo.';
    default:
      return `Não foi possível abrir a câmera${erro?.message ? ` (${erro.message})` : ''}.`;
  }
}

// The next frame the camera shows (not the one already read).
function proximoQuadro() {
  if (typeof previa.requestVideoFrameCallback === 'function') {
    return new Promise((ok) => previa.requestVideoFrameCallback(() => ok()));
  }
  return new Promise((ok) => requestAnimationFrame(() => ok()));
}

// The camera's frames go to the workers as VideoFrames where the browser
// has them: a worker then takes the camera's own luma plane as the grey
// picture, with no drawing and no reading back of RGBA pixels (which takes
// longer than the reading itself).  Otherwise, or when the browser cannot
// hand one over, as bitmaps.
let quadrosDeVideo = typeof VideoFrame === 'function';

// Frame after frame while the camera is on, as many in flight as there are
// workers; the first band read stops it.
async function lePelaCamera(minha) {
  const emVoo = new Set();
  while (minha === sessao) {
    if (trabalhadores.length === 0) {
      paraCamera();
      avisa('A leitura pela câmera parou: o leitor de imagens parou.', 'erro');
      return;
    }
    if (emVoo.size >= trabalhadores.length) {
      await Promise.race(emVoo);
      continue;
    }
    await proximoQuadro();
    if (minha !== sessao) return;
    if (previa.readyState < 2 || previa.videoWidth === 0) continue;
    let quadro;
    const deVideo = quadrosDeVideo;
    try {
      quadro = deVideo ? new VideoFrame(previa) : await createImageBitmap(previa);
    } catch {
      continue; // the video between two sizes; the next frame will do
    }
    if (minha !== sessao) {
      quadro.close();
      return;
    }
    const leitura = pede({ tipo: 'quadro', quadro }, [quadro]).then((r) => {
      if (minha !== sessao) return;
      secao.dataset.quadros = String(Number(secao.dataset.quadros ?? 0) + 1); // frames read, for a look from outside
      if (r.lida) {
        paraCamera();
        usa(r, 'pela câmera');
      }
    }, (e) => {
      if (deVideo && e?.naoEnviado) {
        quadro.close();
        quadrosDeVideo = false; // bitmaps from the next frame on
        return;
      }
      if (minha !== sessao) return;
      paraCamera();
      avisa(`A leitura pela câmera parou: ${e?.erro ?? e?.message ?? e}.`, 'erro');
    }).finally(() => emVoo.delete(leitura));
    emVoo.add(leitura);
  }
}

async function abreCamera() {
  const minha = ++sessao;
  btCamera.textContent = PARAR;
  btCamera.setAttribute('aria-pressed', 'true');
  avisa('Abrindo a câmera…');
  let novo;
  try {
    // The rear camera as a wish, not a demand: a laptop has only one.
    novo = await navigator.mediaDevices.getUserMedia({
      audio: false,
      video: { facingMode: 'environment', width: { ideal: 1920 }, height: { ideal: 1080 } },
    });
  } catch (e) {
    if (minha === sessao) {
      btCamera.textContent = CAMERA;
      btCamera.setAttribute('aria-pressed', 'false');
      avisa(mensagemDaCamera(e), 'erro');
    }
    return;
  }
  if (minha !== sessao) { // stopped while the browser asked
    for (const trilha of novo.getTracks()) trilha.stop();
    return;
  }
  fluxo = novo;
  fotoLida.hidden = true;
  for (const trilha of fluxo.getVideoTracks()) {
    trilha.addEventListener('ended', () => {
      if (fluxo === novo) {
        paraCamera();
        avisa('A câmera foi desligada.', 'erro');
      }
    });
  }
  previa.srcObject = fluxo;
  previa.hidden = false;
  try {
    await previa.play();
  } catch {
    // Autoplay of a muted inline video is allowed; frames still arrive.
  }
  avisa('Aponte a câmera para a banda, no pé do cheque, de perto e sem sombra…');
  lePelaCamera(minha);
}

btCamera.addEventListener('click', () => {
  if (btCamera.getAttribute('aria-pressed') === 'true') {
    paraCamera();
    avisa('Câmera parada.');
  } else {
    abreCamera();
  }
});

// The window closed: the camera too, and the controls go with it.
new MutationObserver(() => {
  if (form.hidden) paraCamera();
  secao.hidden = form.hidden;
}).observe(form, { attributes: true, attributeFilter: ['hidden'] });

window.addEventListener('pagehide', paraCamera);

// ---- Ready -------------------------------------------------------------------------

{
  const wasm = bytesDoMotor();
  const prontos = await Promise.all(Array.from({ length: QUANTOS }, () => iniciaTrabalhador(wasm)));
  trabalhadores.push(...prontos.filter((t) => t !== null));
}
if (trabalhadores.length > 0) {
  btCamera.hidden = typeof navigator.mediaDevices?.getUserMedia !== 'function';
  secao.hidden = form.hidden;
}

// For tests and the benchmark: the worker's whole answer, with the size
// of the picture read and the reader's milliseconds.
export function lePixels(imagem) {
  return pede({ tipo: 'pixels', imagem });
}
export function leFoto(arquivo) {
  return pede({ tipo: 'foto', arquivo });
}
export function leQuadro(quadro) {
  return pede({ tipo: 'quadro', quadro }, [quadro]);
}
