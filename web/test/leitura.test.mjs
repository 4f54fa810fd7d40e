// Reading the band from a photo or the camera in the page, in Debian's
// headless Chromium: photos chosen through the file input (JPEG, PNG, a
// JPEG stored sideways with its EXIF orientation, pictures without a band,
// a file that is no picture), the camera fed by Chromium's fake capture
// device with clips made of generated cheques, and where the controls sit.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { abreServidor } from './servidor.mjs';
import { desenhaImagem } from '../index.js';
import { carregaGerador, giraAEsquerda, y4m, PASTA_BUILD } from './imagens.mjs';

const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';
const TELA = process.env.CMC7_WEB_FOTO_SCREENSHOT ?? join(PASTA_BUILD, 'web-foto-screenshot.png');
const BANDA = '<23728624<0480001735>946600982642:';
const PARTES = ['048', '237', '2862', '4660098264', '000173']; // Comp, Banco, Agência, Conta, Cheque
const IDS_PARTES = ['cComp', 'cBanco', 'cAgencia', 'cConta', 'cCheque'];
const OUTRA = '<34101234<0180000055>800000000000:'; // what eBanda held before a failed reading

let servidor;
let pasta;
let gera;
const navegadores = [];

before(async () => {
  servidor = await abreServidor();
  pasta = mkdtempSync(join(tmpdir(), 'cmc7-leitura-'));
  gera = await carregaGerador();
});

after(async () => {
  for (const n of navegadores) await n.close();
  await servidor?.fecha();
  if (pasta) rmSync(pasta, { recursive: true, force: true });
});

async function abreNavegador(extras = []) {
  const perfil = mkdtempSync(join(pasta, 'perfil-'));
  const n = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: perfil,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-default-apps', '--disable-extensions', '--font-render-hinting=none', ...extras],
  });
  navegadores.push(n);
  return n;
}

// Opens the page and hands it to `corpo`; then checks that nothing was
// asked of the network once the page was ready, and that no script failed.
async function naPagina(navegador, corpo, largura = 560, altura = 600, preparo = null) {
  const pagina = await navegador.newPage();
  const erros = [];
  const depois = [];
  let pronta = false;
  pagina.on('pageerror', (e) => erros.push(e.message));
  pagina.on('request', (r) => { if (pronta && !r.url().startsWith('data:')) depois.push(r.url()); });
  try {
    await pagina.setViewport({ width: largura, height: altura });
    if (preparo !== null) await pagina.evaluateOnNewDocument(preparo);
    await pagina.goto(`${servidor.url}/page/index.html`, { waitUntil: 'load' });
    await pagina.waitForSelector('html[data-pronta]');
    pronta = true;
    await corpo(pagina);
    assert.deepEqual(depois, [], 'a página pediu algo à rede depois de pronta');
    assert.deepEqual(erros, []);
  } finally {
    await pagina.close();
  }
}

const valor = (p, id) => p.$eval(`#${id}`, (el) => (el instanceof HTMLInputElement ? el.value : el.textContent));
const valores = (p, ids) => Promise.all(ids.map((id) => valor(p, id)));

// The page's state a failed reading must leave as it was.
const estado = (p) => valores(p, ['eBanda', ...IDS_PARTES, 'Gerada2']);

// Waits for the reading to end; its message and kind ("ok" or "erro").
async function resultado(p) {
  await p.waitForFunction(() => ['ok', 'erro'].includes(document.getElementById('situacaoLeitura').dataset.tipo),
    { timeout: 20000 });
  return p.$eval('#situacaoLeitura', (el) => ({ tipo: el.dataset.tipo, texto: el.textContent }));
}

// ---- Pictures as files ---------------------------------------------------------

// A grey picture encoded by Chromium's own encoder ("image/jpeg" or
// "image/png"), as a photo app would save it.
async function codifica(navegador, { data, width, height }, tipo, qualidade = 0.9) {
  const p = await navegador.newPage();
  try {
    const b64 = await p.evaluate(async (cinza, w, h, t, q) => {
      const bin = atob(cinza);
      const img = new ImageData(w, h);
      for (let i = 0; i < bin.length; ++i) {
        const v = bin.charCodeAt(i);
        img.data[4 * i] = img.data[4 * i + 1] = img.data[4 * i + 2] = v;
        img.data[4 * i + 3] = 255;
      }
      const tela = new OffscreenCanvas(w, h);
      tela.getContext('2d').putImageData(img, 0, 0);
      const bytes = new Uint8Array(await (await tela.convertToBlob({ type: t, quality: q })).arrayBuffer());
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    }, Buffer.from(data).toString('base64'), width, height, tipo, qualidade);
    return Buffer.from(b64, 'base64');
  } finally {
    await p.close();
  }
}

// A JPEG with an EXIF block holding only the orientation tag, placed after
// the JFIF header as cameras write it.
function comOrientacao(jpeg, orientacao) {
  const tiff = Buffer.from([
    0x4d, 0x4d, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08, // big-endian, first IFD at 8
    0x00, 0x01, // one entry
    0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, orientacao >> 8, orientacao & 0xff, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, // no next IFD
  ]);
  const corpo = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const app1 = Buffer.concat([Buffer.from([0xff, 0xe1, (corpo.length + 2) >> 8, (corpo.length + 2) & 0xff]), corpo]);
  assert.deepEqual([...jpeg.subarray(0, 2)], [0xff, 0xd8]);
  let p = 2;
  if (jpeg[2] === 0xff && jpeg[3] === 0xe0) p = 4 + jpeg.readUInt16BE(4); // after APP0 (JFIF)
  return Buffer.concat([jpeg.subarray(0, p), app1, jpeg.subarray(p)]);
}

const vista = (p) => p.$eval('#fotoLida', (c) => (c.hidden ? null : c.getAttribute('aria-label')));

async function escolheFoto(p, arquivo) {
  const [escolha] = await Promise.all([p.waitForFileChooser(), p.click('#btFoto')]);
  await escolha.accept([arquivo]);
  return resultado(p);
}

describe('ler de uma foto', () => {
  let navegador;
  let deitada;
  let banda300;
  const arquivos = {};

  before(async () => {
    navegador = await abreNavegador();
    banda300 = desenhaImagem(BANDA, 300);
    const foto = gera({ banda: BANDA, dpi: 260, rotacao: 2, perspectiva: 0.03, luz: 0.3, ruido: 3 });
    const escrito = (nome, bytes) => { arquivos[nome] = join(pasta, nome); writeFileSync(arquivos[nome], bytes); };
    escrito('cheque.jpg', await codifica(navegador, foto, 'image/jpeg', 0.85));
    escrito('cheque-invertido.png', await codifica(navegador, gera({ banda: BANDA, dpi: 300, rotacao: 180 }), 'image/png'));
    // Stored as a phone held upright stores a landscape scene, turned a
    // quarter to the left; EXIF orientation 6 says to turn it back.
    deitada = gera({ banda: BANDA, dpi: 300, rotacao: 1 });
    const deLado = await codifica(navegador, giraAEsquerda(deitada), 'image/jpeg', 0.9);
    escrito('de-lado.jpg', comOrientacao(deLado, 6));
    escrito('de-lado-sem-exif.jpg', deLado);
    const paisagem = Uint8Array.from({ length: 800 * 600 }, (_, i) => 90 + ((i % 800) >> 3) + ((i / 800) >> 4));
    escrito('sem-banda.png', await codifica(navegador, { data: paisagem, width: 800, height: 600 }, 'image/png'));
    escrito('texto.jpg', Buffer.from('isto não é uma imagem\n'));
  });

  const lidas = [
    ['uma foto JPEG de um cheque', 'cheque.jpg'],
    ['um PNG de um cheque de cabeça para baixo', 'cheque-invertido.png'],
    ['um JPEG guardado de lado, com a orientação no EXIF', 'de-lado.jpg'],
  ];
  for (const [nome, arquivo] of lidas) {
    test(`${nome}: a banda vai para eBanda e é validada`, () => naPagina(navegador, async (p) => {
      const r = await escolheFoto(p, arquivos[arquivo]);
      assert.deepEqual(r, { tipo: 'ok', texto: 'Banda lida da foto.' });
      assert.equal(await valor(p, 'eBanda'), BANDA);
      assert.deepEqual(await valores(p, IDS_PARTES), PARTES);
      assert.equal(await valor(p, 'Gerada2'), 'Banda Magnética do Cheque correta!');
      assert.equal(await vista(p), 'A foto lida, com a banda marcada em verde');
    }));
  }

  test('a orientação do EXIF é aplicada antes da leitura', () => naPagina(navegador, async (p) => {
    const le = (arquivo) => p.evaluate(async (b64) => {
      const { leFoto } = await import('/page/leitura.js');
      const bin = atob(b64);
      const bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0));
      const r = await leFoto(new Blob([bytes], { type: 'image/jpeg' }));
      return { lida: r.lida, texto: r.texto, largura: r.largura, altura: r.altura, cantos: r.cantos };
    }, readFileSync(arquivo).toString('base64'));
    const comExif = await le(arquivos['de-lado.jpg']);
    assert.deepEqual([comExif.lida, comExif.texto, comExif.largura, comExif.altura],
      [true, BANDA, deitada.width, deitada.height]);
    comExif.cantos.forEach((c, k) => {
      const d = Math.hypot(c.x - deitada.cantos[k].x, c.y - deitada.cantos[k].y);
      assert.ok(d < 20, `canto ${k} a ${d.toFixed(1)} px de onde a banda está`);
    });
    // Without the tag the same pixels are read as stored, on their side.
    const semExif = await le(arquivos['de-lado-sem-exif.jpg']);
    assert.deepEqual([semExif.largura, semExif.altura], [deitada.height, deitada.width]);
  }));

  const falhas = [
    // nome, arquivo, mensagem, a foto mostrada
    ['uma figura sem banda', 'sem-banda.png',
      /^Não foi possível ler a banda desta foto: banda não encontrada\. O campo da banda continua como estava\./,
      'A foto lida, sem banda encontrada'],
    ['um arquivo que não é imagem', 'texto.jpg', /^Não foi possível abrir este arquivo como imagem\./, null],
  ];
  for (const [nome, arquivo, mensagem, mostrada] of falhas) {
    test(`${nome}: uma mensagem, e nenhum campo muda`, () => naPagina(navegador, async (p) => {
      await p.$eval('#eBanda', (el, v) => { el.value = v; }, OUTRA);
      await p.click('#btValida');
      const antes = await estado(p);
      const r = await escolheFoto(p, arquivos[arquivo]);
      assert.equal(r.tipo, 'erro');
      assert.match(r.texto, mensagem);
      assert.deepEqual(await estado(p), antes);
      assert.equal(await p.$eval('#caixa', (d) => d.open), false);
      assert.equal(await vista(p), mostrada);
    }));
  }

  test('uma foto de mais de 16 megapixels é reduzida e lida sem parar a página', () => naPagina(navegador, async (p) => {
    const r = await p.evaluate(async (b64, w, h) => {
      // The band drawn at 300 dpi in the middle of a white 5000 x 3500 photo.
      const bin = atob(b64);
      const banda = new ImageData(w, h);
      for (let i = 0; i < bin.length; ++i) {
        banda.data.fill(bin.charCodeAt(i), 4 * i, 4 * i + 3);
        banda.data[4 * i + 3] = 255;
      }
      const tela = new OffscreenCanvas(5000, 3500);
      const ctx = tela.getContext('2d');
      ctx.fillStyle = '#fff';
      ctx.fillRect(0, 0, 5000, 3500);
      ctx.putImageData(banda, 1800, 1700);
      const foto = await tela.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
      const { leFoto } = await import('/page/leitura.js');
      // The page's own thread keeps running while the worker reads: the
      // longest pause between ticks stays well under the reading's time.
      let ultimo = performance.now();
      let pausa = 0;
      const relogio = setInterval(() => {
        const agora = performance.now();
        pausa = Math.max(pausa, agora - ultimo);
        ultimo = agora;
      }, 5);
      const lida = await leFoto(foto);
      clearInterval(relogio);
      return {
        lida: lida.lida, texto: lida.texto, pixels: lida.largura * lida.altura,
        proporcao: lida.largura / lida.altura, pausa, ms: lida.ms,
      };
    }, Buffer.from(banda300.data).toString('base64'), banda300.width, banda300.height);
    assert.equal(r.texto, BANDA);
    assert.equal(r.lida, true);
    assert.ok(r.pausa < r.ms / 2, `a página parou ${r.pausa.toFixed(0)} ms durante uma leitura de ${r.ms.toFixed(0)} ms`);
    assert.ok(r.pixels <= 16_000_000 && r.pixels > 15_900_000, `${r.pixels} pixels`);
    assert.ok(Math.abs(r.proporcao - 5000 / 3500) < 0.001);
  }));

  test('um PNG transparente é lido sobre papel branco, mesmo depois de uma foto escura', () => naPagina(navegador, async (p) => {
    const r = await p.evaluate(async (b64, w, h) => {
      const { leFoto } = await import('/page/leitura.js');
      const png = async (pinta) => {
        const tela = new OffscreenCanvas(w, h);
        pinta(tela.getContext('2d'));
        return tela.convertToBlob({ type: 'image/png' });
      };
      // First a black photo of the same size, then the band's strokes alone,
      // opaque black on a transparent ground.
      const escura = await leFoto(await png((ctx) => ctx.fillRect(0, 0, w, h)));
      const bin = atob(b64);
      const banda = new ImageData(w, h);
      for (let i = 0; i < bin.length; ++i) banda.data[4 * i + 3] = 255 - bin.charCodeAt(i);
      const transparente = await leFoto(await png((ctx) => ctx.putImageData(banda, 0, 0)));
      return [escura.lida, transparente.texto, transparente.lida];
    }, Buffer.from(banda300.data).toString('base64'), banda300.width, banda300.height);
    assert.deepEqual(r, [false, BANDA, true]);
  }));

  test('a mesma foto escolhida de novo é lida de novo', () => naPagina(navegador, async (p) => {
    await escolheFoto(p, arquivos['cheque.jpg']);
    await p.$eval('#eBanda', (el) => { el.value = ''; });
    await p.$eval('#situacaoLeitura', (el) => { el.dataset.tipo = ''; });
    const r = await escolheFoto(p, arquivos['cheque.jpg']);
    assert.equal(r.tipo, 'ok');
    assert.equal(await valor(p, 'eBanda'), BANDA);
  }));

  test('sem câmera, o botão da câmera diz por quê e volta ao normal', () => naPagina(navegador, async (p) => {
    await p.$eval('#eBanda', (el, v) => { el.value = v; }, OUTRA);
    await p.click('#btCamera');
    const r = await resultado(p);
    assert.equal(r.tipo, 'erro');
    assert.match(r.texto, /câmera/);
    assert.deepEqual(await p.$eval('#btCamera', (b) => [b.textContent, b.getAttribute('aria-pressed')]),
      ['Ler pela câmera', 'false']);
    assert.equal(await valor(p, 'eBanda'), OUTRA);
  }));

  test('a página lida de uma foto, para o README', () => naPagina(navegador, async (p) => {
    await escolheFoto(p, arquivos['cheque.jpg']);
    assert.equal(await valor(p, 'Gerada2'), 'Banda Magnética do Cheque correta!');
    mkdirSync(dirname(TELA), { recursive: true });
    const caixa = await p.evaluate(() => {
      const a = document.querySelector('.moldura').getBoundingClientRect();
      const b = document.getElementById('leitura').getBoundingClientRect();
      return { x: a.left - 8, y: a.top - 8, width: a.width + 16, height: b.bottom - a.top + 16 };
    });
    await p.screenshot({ path: TELA, clip: caixa });
  }, 560, 600));
});

describe('os controles de leitura', () => {
  let navegador;
  let foto;
  before(async () => {
    navegador = await abreNavegador();
    foto = join(pasta, 'teclado.png');
    writeFileSync(foto, await codifica(navegador, desenhaImagem(BANDA, 300), 'image/png'));
  });

  test('ficam abaixo da caixa de 507 × 409, que não muda', () => naPagina(navegador, async (p) => {
    const m = await p.evaluate(() => {
      const r = (el) => { const b = el.getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; };
      const foto = document.getElementById('eFoto');
      return {
        moldura: r(document.querySelector('.moldura')),
        form: r(document.getElementById('Form1')),
        foto: r(document.getElementById('btFoto')),
        camera: r(document.getElementById('btCamera')),
        textos: [document.getElementById('btFoto').textContent, document.getElementById('btCamera').textContent],
        entrada: [foto.type, foto.accept, foto.getAttribute('capture')],
      };
    });
    assert.deepEqual(m.moldura.slice(2), [507, 409]);
    assert.deepEqual(m.form.slice(2), [491, 370]);
    const baseDaCaixa = m.moldura[1] + m.moldura[3];
    for (const b of [m.foto, m.camera]) {
      assert.ok(b[1] >= baseDaCaixa, `botão em ${b[1]}, caixa até ${baseDaCaixa}`);
      assert.ok(b[0] >= m.moldura[0] && b[0] + b[2] <= m.moldura[0] + 507);
    }
    assert.deepEqual(m.textos, ['Ler de uma foto', 'Ler pela câmera']);
    assert.deepEqual(m.entrada, ['file', 'image/*', 'environment']);
  }, 800, 600));

  test('num telefone ficam à vista, rolando a página, e do tamanho de um dedo', () => naPagina(navegador, async (p) => {
    for (const rolagem of [0, 300, 10000]) {
      await p.evaluate((y) => window.scrollTo(0, y), rolagem);
      const botoes = await p.evaluate(() => ['btFoto', 'btCamera'].map((id) => {
        const b = document.getElementById(id).getBoundingClientRect();
        return { id, topo: b.top, base: b.bottom, esquerda: b.left, direita: b.right, altura: b.height };
      }));
      for (const b of botoes) {
        assert.ok(b.topo >= 0 && b.base <= 844 && b.esquerda >= 0 && b.direita <= 390,
          `rolagem ${rolagem}: ${JSON.stringify(b)}`);
        assert.ok(b.altura >= 44, `${b.id}: ${b.altura} px de altura`);
      }
    }
    assert.ok(await p.evaluate(() => document.documentElement.scrollWidth) <= 390);
  }, 390, 844));

  test('sem o worker de leitura, os controles não aparecem e a janela funciona', async () => {
    const p = await navegador.newPage();
    try {
      await p.setRequestInterception(true);
      p.on('request', (r) => (r.url().endsWith('/page/leitura-worker.js') ? r.abort() : r.continue()));
      await p.goto(`${servidor.url}/page/index.html`);
      await p.waitForSelector('html[data-pronta]');
      assert.equal(await p.$eval('#leitura', (s) => s.hidden), true);
      await p.click('#btGerar');
      assert.equal(await valor(p, 'Gerada1'), '<00000009<0000000005>000000000000:');
    } finally {
      await p.close();
    }
  });

  test('o teclado chega aos botões: Tab depois dos controles da janela, e Enter escolhe a foto', () => naPagina(navegador, async (p) => {
    const foco = () => p.evaluate(() => document.activeElement?.id ?? '');
    await p.focus('#cConta');
    const visitados = [];
    for (let i = 0; i < 4; ++i) {
      await p.keyboard.press('Tab');
      visitados.push(await foco());
    }
    assert.deepEqual(visitados, ['cCheque', 'btFoto', 'btCamera', 'eComp']);
    await p.keyboard.down('Shift');
    await p.keyboard.press('Tab');
    await p.keyboard.up('Shift');
    assert.equal(await foco(), 'btCamera');
    await p.keyboard.down('Shift');
    await p.keyboard.press('Tab');
    await p.keyboard.up('Shift');
    assert.equal(await foco(), 'btFoto');
    // Enter on the button asks for the file chooser as a click does (the
    // request is caught here, the chooser itself is the click tests'
    // business), and the photo chosen is read.
    await p.$eval('#eFoto', (el) => el.addEventListener('click', (ev) => {
      window.pedidos = (window.pedidos ?? 0) + 1;
      ev.preventDefault();
    }));
    await p.keyboard.press('Enter');
    assert.equal(await p.evaluate(() => window.pedidos), 1);
    await (await p.$('#eFoto')).uploadFile(foto);
    assert.equal((await resultado(p)).tipo, 'ok');
    assert.equal(await valor(p, 'eBanda'), BANDA);
  }));

  test('fechar a janela esconde os controles; abrir de novo os traz', () => naPagina(navegador, async (p) => {
    await p.click('#btSair');
    assert.equal(await p.$eval('#leitura', (s) => s.hidden), true);
    await p.click('#btAbrir');
    assert.equal(await p.$eval('#leitura', (s) => s.hidden), false);
  }));
});

// ---- The camera ------------------------------------------------------------------

// A browser whose fake camera plays `quadros` as a clip.
async function comCamera(nome, quadros) {
  const clipe = join(pasta, nome);
  writeFileSync(clipe, y4m(quadros, 10));
  return abreNavegador(['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
    `--use-file-for-fake-video-capture=${clipe}`]);
}

const QUADRO = { largura: 1280, altura: 720 };

describe('ler pela câmera', () => {
  // The frames go to the reader as VideoFrames (their luma plane read as
  // it is), or as bitmaps where the browser has no VideoFrame.
  for (const [modo, preparo] of [['', null], [' (sem VideoFrame)', () => { delete window.VideoFrame; }]]) {
    test(`lê quadro após quadro até ver uma banda válida, e para${modo}`, async () => {
      // Frames without the band first (the cheque not yet under the camera,
      // then one seen too blurred to read), then the cheque held still.
      const quadros = [
        ...[1, 2].map((s) => ({ data: new Uint8Array(1280 * 720).fill(150 + s * 10), width: 1280, height: 720 })),
        gera({ banda: BANDA, dpi: 250, ...QUADRO, desfoque: 0.4, semente: 3 }),
        ...[4, 5, 6].map((s) => gera({ banda: BANDA, dpi: 250 + 5 * s, ...QUADRO, rotacao: s - 5, perspectiva: 0.03,
          ruido: 3, luz: 0.3, semente: s })),
      ];
      const navegador = await comCamera('com-banda.y4m', quadros);
      await naPagina(navegador, async (p) => {
        assert.equal(await p.evaluate(() => typeof VideoFrame), preparo === null ? 'function' : 'undefined');
        await p.click('#btCamera');
        const r = await resultado(p);
        assert.deepEqual(r, { tipo: 'ok', texto: 'Banda lida pela câmera.' });
        assert.equal(await valor(p, 'eBanda'), BANDA);
        assert.deepEqual(await valores(p, IDS_PARTES), PARTES);
        assert.equal(await valor(p, 'Gerada2'), 'Banda Magnética do Cheque correta!');
        // Reading stopped: the camera is off and the button is back.
        const fim = await p.evaluate(() => ({
          botao: document.getElementById('btCamera').textContent,
          previa: document.getElementById('previa').hidden,
          fluxo: document.getElementById('previa').srcObject,
        }));
        assert.deepEqual(fim, { botao: 'Ler pela câmera', previa: true, fluxo: null });
      }, 560, 600, preparo);
    });
  }

  test('sem banda à vista continua lendo, e "Parar a câmera" para sem mudar nada', async () => {
    const quadros = [1, 2, 3].map((s) => gera({ banda: BANDA, dpi: 250, ...QUADRO, desfoque: 0.5, semente: s }));
    const navegador = await comCamera('sem-banda.y4m', quadros);
    await naPagina(navegador, async (p) => {
      await p.$eval('#eBanda', (el, v) => { el.value = v; }, OUTRA);
      const antes = await estado(p);
      await p.click('#btCamera');
      await p.waitForFunction(() => Number(document.getElementById('leitura').dataset.quadros ?? 0) >= 5,
        { timeout: 20000 });
      assert.equal(await p.$eval('#btCamera', (b) => b.textContent), 'Parar a câmera');
      const trilha = await p.evaluate(() => {
        const t = document.getElementById('previa').srcObject.getVideoTracks()[0];
        window.trilhaDaCamera = t;
        return t.getSettings().facingMode ?? null; // a wish, which the fake camera need not meet
      });
      assert.ok(trilha === null || typeof trilha === 'string');
      await p.click('#btCamera');
      assert.deepEqual(await p.evaluate(() => [
        document.getElementById('situacaoLeitura').textContent, window.trilhaDaCamera.readyState,
        document.getElementById('btCamera').textContent]), ['Câmera parada.', 'ended', 'Ler pela câmera']);
      assert.deepEqual(await estado(p), antes);
    });
  });
});
