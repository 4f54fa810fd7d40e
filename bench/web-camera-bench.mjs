// The page's picture reading, measured:
//
//   node bench/web-camera-bench.mjs [--quadros N] [--antes WEB_DIR] [--nativo BUILD_DIR]
//
// 1. The page's first load: the bytes the tests' static server sent until
//    the page was ready in Debian's headless Chromium, and, with --antes,
//    the same for another copy of web/ (say, main's, built).
// 2. Milliseconds per 1280 x 720 camera frame read by the WebAssembly reader
//    in the page's worker in Chromium, next to the same frames read by the
//    same package in Node in this run (the reference: the ratio says what
//    the browser costs, whatever the machine's speed this minute), each
//    frame also handed over as the camera hands it: an ImageBitmap drawn and
//    read back, and a VideoFrame whose luma plane is taken as it is.
// 3. With --nativo BUILD_DIR (a CMake build with -DCMC7_BUILD_BENCH=ON):
//    the WebAssembly reader against the native one on the same generated
//    pictures, written as PGM by the native generator (bench/out/fotos/):
//    exact, rejected and wrong counts of each, and every picture where the
//    two differ.
//
// Needs the package and the test generator built (web/scripts/build.sh,
// default build folder build-web).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from '../web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js';
import { abreServidor } from '../web/test/servidor.mjs';
import { carregaGerador, lePgm } from '../web/test/imagens.mjs';
import { leImagem } from '../web/index.js';

const topo = fileURLToPath(new URL('..', import.meta.url));
const args = process.argv.slice(2);
const opcao = (nome, padrao) => {
  const i = args.indexOf(nome);
  return i === -1 ? padrao : args[i + 1];
};
const QUADROS = Number(opcao('--quadros', 24));
const ANTES = opcao('--antes', null);
const NATIVO = opcao('--nativo', null);

const BANDA = '<23728624<0480001735>946600982642:';
const mediana = (v) => { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const f1 = (x) => x.toFixed(1);

function programaNativo() {
  const programa = join(NATIVO, 'bench', 'cmc7_read_pictures');
  if (!existsSync(programa)) {
    console.error(`${programa} não existe: construa com -DCMC7_BUILD_BENCH=ON`);
    process.exit(2);
  }
  return programa;
}

const perfil = mkdtempSync(join(tmpdir(), 'cmc7-bench-chromium-'));
const navegador = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  userDataDir: perfil,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps', '--disable-extensions'],
});

// ---- 1. First load ----------------------------------------------------------------

// Every body the server sent until the page was ready (the test server
// compresses nothing and the cache is off), the worker's requests included.
async function primeiraCarga(raiz) {
  const servidor = await abreServidor(raiz);
  const pagina = await navegador.newPage();
  try {
    await pagina.setCacheEnabled(false);
    await pagina.goto(`${servidor.url}/page/index.html`, { waitUntil: 'load' });
    await pagina.waitForSelector('html[data-pronta]');
    await new Promise((ok) => setTimeout(ok, 300));
    return {
      bytes: servidor.servidos.reduce((soma, s) => soma + s.bytes, 0),
      pedidos: servidor.servidos.length,
      arquivos: servidor.servidos.map((s) => s.caminho),
    };
  } finally {
    await pagina.close();
    await servidor.fecha();
  }
}

const depois = await primeiraCarga(join(topo, 'web'));
console.log(`primeira carga: ${depois.pedidos} pedidos, ${(depois.bytes / 1024).toFixed(1)} KiB transferidos `
  + `(${depois.arquivos.join(' ')})`);
if (ANTES) {
  const antes = await primeiraCarga(ANTES);
  console.log(`antes (${ANTES}): ${antes.pedidos} pedidos, ${(antes.bytes / 1024).toFixed(1)} KiB; `
    + `diferença ${((depois.bytes - antes.bytes) / 1024).toFixed(1)} KiB`);
}

// ---- 2. Camera frames in Chromium ----------------------------------------------------

const gera = await carregaGerador();
const quadros = [];
for (let i = 0; i < QUADROS; ++i) {
  // A cheque held close to a camera, its band across most of the frame
  // (240 to 280 dpi on the paper), a little turned and askew, some noise;
  // frames differ as a hand moves.
  quadros.push(gera({
    banda: BANDA, dpi: 240 + (i % 5) * 10, largura: 1280, altura: 720, rotacao: (i % 7) - 3,
    perspectiva: 0.03 * (i % 3), ruido: 3, luz: 0.3, desfoque: 0.02, semente: 100 + i,
  }));
}

const servidor = await abreServidor(join(topo, 'web'));
const pagina = await navegador.newPage();
await pagina.goto(`${servidor.url}/page/index.html`);
await pagina.waitForSelector('html[data-pronta]');
// Each frame's time is the fastest of RODADAS rounds after one that warms
// up (the browser compiles the module's hot functions again as they run):
// what the frame costs, with the machine's other load left out as far as
// it can be.
const RODADAS = 3;
const menor = (lista, i, ms) => { lista[i] = Math.min(lista[i] ?? Infinity, ms); };
const noNavegador = [];
const idaEVolta = [];
const comoCamera = [];
const comoVideo = [];
let lidasNavegador = 0;
for (let rodada = 0; rodada <= RODADAS; ++rodada) {
  for (const [i, q] of quadros.entries()) {
    const r = await pagina.evaluate(async (b64, width, height) => {
      const { lePixels, leQuadro } = await import('/page/leitura.js');
      const bin = atob(b64);
      const data = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; ++i) data[i] = bin.charCodeAt(i);
      let t0 = performance.now();
      const res = await lePixels({ data, width, height });
      const total = performance.now() - t0;
      // As the camera's frames go: an ImageBitmap handed to the worker,
      // drawn on its canvas, its pixels read back, then the reader.
      const rgba = new ImageData(width, height);
      for (let i = 0; i < data.length; ++i) {
        rgba.data.fill(data[i], 4 * i, 4 * i + 3);
        rgba.data[4 * i + 3] = 255;
      }
      const bitmap = await createImageBitmap(rgba);
      t0 = performance.now();
      await leQuadro(bitmap);
      const camera = performance.now() - t0;
      // As a camera's VideoFrame goes (I420, its luma the grey picture).
      const i420 = new Uint8Array(width * height * 1.5).fill(128);
      i420.set(data);
      const video = new VideoFrame(i420, { format: 'I420', codedWidth: width, codedHeight: height, timestamp: 0 });
      t0 = performance.now();
      await leQuadro(video);
      return { ms: res.ms, total, camera, video: performance.now() - t0, lida: res.lida };
    }, Buffer.from(q.data).toString('base64'), q.width, q.height);
    if (rodada > 0) {
      menor(noNavegador, i, r.ms);
      menor(idaEVolta, i, r.total);
      menor(comoCamera, i, r.camera);
      menor(comoVideo, i, r.video);
      lidasNavegador += rodada === RODADAS && r.lida ? 1 : 0;
    }
  }
}
await pagina.close();
await servidor.fecha();

const noNode = [];
let lidasNode = 0;
for (let rodada = 0; rodada <= RODADAS; ++rodada) {
  for (const [i, q] of quadros.entries()) {
    const t0 = performance.now();
    const r = leImagem(q);
    if (rodada > 0) {
      menor(noNode, i, performance.now() - t0);
      lidasNode += rodada === RODADAS && r.lida ? 1 : 0;
    }
  }
}
// Frame for frame: the median of each frame's own ratio.  (The median of
// the times alone falls between the frames read, which stop at the band,
// and those not, which try every line, and swings with either.)
const razoes = (a, b) => mediana(a.map((x, i) => x / b[i])).toFixed(2);
const soma = (v) => v.reduce((s, x) => s + x, 0);
console.log(`quadro 1280 x 720 (${quadros.length} quadros, mediana): Chromium ${f1(mediana(noNavegador))} ms no worker `
  + `(${f1(mediana(idaEVolta))} ms com a ida e a volta à página; como quadros da câmera, ${f1(mediana(comoVideo))} ms `
  + `em VideoFrame I420 e ${f1(mediana(comoCamera))} ms em ImageBitmap), Node ${f1(mediana(noNode))} ms; Chromium/Node quadro a quadro ${razoes(noNavegador, noNode)}, `
  + `no total ${(soma(noNavegador) / soma(noNode)).toFixed(2)}; lidos ${lidasNavegador} e ${lidasNode}`);
if (NATIVO) {
  // The same frames read by the native reader, as a second reference.
  const pasta = join(topo, 'bench', 'out', 'quadros');
  mkdirSync(pasta, { recursive: true });
  const arquivos = quadros.map((q, i) => {
    const arquivo = join(pasta, `${String(i).padStart(3, '0')}.pgm`);
    writeFileSync(arquivo, Buffer.concat([Buffer.from(`P5\n${q.width} ${q.height}\n255\n`), q.data]));
    return arquivo;
  });
  const linhas = execFileSync(programaNativo(), ['--le', ...arquivos], { encoding: 'utf8' }).trim().split('\n');
  const ms = linhas.map((l) => Number(l.split('\t')[3]));
  const lidas = linhas.filter((l) => l.split('\t')[2] === '1').length;
  console.log(`os mesmos quadros no leitor nativo: ${f1(mediana(ms))} ms (mediana de 5 leituras de cada), lidos ${lidas}; `
    + `Chromium/nativo quadro a quadro ${razoes(noNavegador, ms)}, no total ${(soma(noNavegador) / soma(ms)).toFixed(2)}; `
    + `Node/nativo quadro a quadro ${razoes(noNode, ms)}`);
}
await navegador.close();
rmSync(perfil, { recursive: true, force: true });

// ---- 3. WebAssembly against native ----------------------------------------------------

if (NATIVO) {
  const programa = programaNativo();
  const pasta = join(topo, 'bench', 'out', 'fotos');
  mkdirSync(pasta, { recursive: true });
  // The native program generates every case of its matrix, writes it as
  // PGM and prints one line per picture: file, category, band expected,
  // band read (or nothing) and whether it was read.
  const linhas = execFileSync(programa, [pasta], { encoding: 'utf8', maxBuffer: 1 << 26 }).trim().split('\n');
  const conta = () => ({ exatas: 0, rejeitadas: 0, erradas: 0 });
  const nativo = conta();
  const wasm = conta();
  const diferentes = [];
  const julga = (c, lida, texto, esperada) => {
    if (!lida) c.rejeitadas += 1;
    else if (texto === esperada) c.exatas += 1;
    else c.erradas += 1;
  };
  for (const linha of linhas) {
    const [arquivo, esperada, textoNativo, lidaNativo] = linha.split('\t');
    julga(nativo, lidaNativo === '1', textoNativo, esperada);
    const r = leImagem(lePgm(readFileSync(arquivo)));
    julga(wasm, r.lida, r.texto, esperada);
    if (r.texto !== textoNativo || (r.lida ? '1' : '0') !== lidaNativo) {
      diferentes.push(`${arquivo}: nativo "${textoNativo}" ${lidaNativo}, WebAssembly "${r.texto}" ${r.lida ? 1 : 0}`);
    }
  }
  const txt = (c) => `${c.exatas} exatas, ${c.rejeitadas} rejeitadas, ${c.erradas} erradas`;
  console.log(`${linhas.length} figuras: nativo ${txt(nativo)}; WebAssembly ${txt(wasm)}`);
  for (const d of diferentes) console.log(`  difere: ${d}`);
  if (diferentes.length > 0) process.exitCode = 1;
}
