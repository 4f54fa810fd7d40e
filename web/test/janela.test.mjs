// The page that is the window, in Debian's Chromium driven by
// puppeteer-core: focus cycle, exit rules, commands, the modal box, the
// phone layout, and no request once the page has loaded.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { abreServidor } from './servidor.mjs';

const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';
const TELA = process.env.CMC7_WEB_SCREENSHOT
  ?? new URL('../../build-web/web-screenshot.png', import.meta.url).pathname;

let servidor;
let navegador;
let perfil;

before(async () => {
  servidor = await abreServidor();
  perfil = mkdtempSync(join(tmpdir(), 'cmc7-chromium-'));
  navegador = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: perfil,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-default-apps', '--disable-extensions', '--font-render-hinting=none'],
  });
  // The paste tests put their text on the clipboard from the page.
  await navegador.defaultBrowserContext().overridePermissions(servidor.url,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
});

after(async () => {
  await navegador?.close();
  await servidor?.fecha();
  if (perfil) rmSync(perfil, { recursive: true, force: true });
});

// Opens the page and hands it to `corpo`; then checks that nothing was
// asked of the network once the page had loaded.
async function naJanela(corpo, largura = 560, altura = 470) {
  const pagina = await navegador.newPage();
  const erros = [];
  const depois = [];
  let carregada = false;
  pagina.on('pageerror', (e) => erros.push(e.message));
  pagina.on('request', (r) => { if (carregada) depois.push(r.url()); });
  try {
    await pagina.setViewport({ width: largura, height: altura });
    await pagina.goto(`${servidor.url}/page/index.html`, { waitUntil: 'load' });
    await pagina.waitForSelector('html[data-pronta]');
    carregada = true;
    await corpo(pagina);
    assert.deepEqual(depois, [], 'a página pediu algo à rede depois de carregada');
    assert.deepEqual(erros, []);
  } finally {
    await pagina.close();
  }
}

const foco = (p) => p.evaluate(() => document.activeElement?.id ?? '');
const valor = (p, id) => p.$eval(`#${id}`, (el) => (el instanceof HTMLInputElement ? el.value : el.textContent));
const valores = (p, ids) => Promise.all(ids.map((id) => valor(p, id)));
const selecionado = (p) => p.evaluate(() => {
  const el = document.activeElement;
  return el.value.substring(el.selectionStart, el.selectionEnd);
});

async function preenche(p, id, texto) {
  await p.click(`#${id}`, { clickCount: 3 });
  await p.keyboard.press('Backspace');
  await p.keyboard.type(texto);
}

async function pressiona(p, tecla, vezes = 1) {
  for (let i = 0; i < vezes; ++i) await p.keyboard.press(tecla);
}

const CICLO = ['eComp', 'eBanco', 'eAgencia', 'eRazao', 'eConta', 'eCheque', 'eTipif', 'btGerar',
  'eBanda', 'btValida', 'btSair', 'cComp', 'cBanco', 'cAgencia', 'cConta', 'cCheque'];
// Tab also stops at the buttons that read a photo or the camera, below the
// box, after the window's own controls.
const CICLO_DO_TAB = [...CICLO, 'btFoto', 'btCamera'];

describe('foco', () => {
  test('começa em eComp com o texto selecionado', () => naJanela(async (p) => {
    assert.equal(await foco(p), 'eComp');
    assert.equal(await selecionado(p), '000');
  }));

  test('Tab percorre a ordem da janela, pulando os campos de exibição, passa pelos botões de leitura e volta ao início', () => naJanela(async (p) => {
    const visitados = [];
    for (let i = 0; i < CICLO_DO_TAB.length; ++i) {
      await p.keyboard.press('Tab');
      visitados.push(await foco(p));
    }
    assert.deepEqual(visitados, [...CICLO_DO_TAB.slice(1), 'eComp']);
    assert.equal(await selecionado(p), '000');
  }));

  test('Shift+Tab percorre a mesma ordem ao contrário', () => naJanela(async (p) => {
    await p.keyboard.down('Shift');
    const visitados = [];
    for (let i = 0; i < 3; ++i) {
      await p.keyboard.press('Tab');
      visitados.push(await foco(p));
    }
    await p.keyboard.up('Shift');
    assert.deepEqual(visitados, ['btCamera', 'btFoto', 'cCheque']);
  }));

  test('Enter avança como Tab nos campos, sem inserir nada, e seleciona o texto do próximo', () => naJanela(async (p) => {
    const visitados = [];
    for (let i = 0; i < 7; ++i) {
      await p.keyboard.press('Enter');
      visitados.push(await foco(p));
    }
    assert.deepEqual(visitados, CICLO.slice(1, 8)); // ends on btGerar
    assert.equal(await valor(p, 'eTipif'), '5');
    await p.focus('#cConta');
    await pressiona(p, 'Enter', 2);
    assert.equal(await foco(p), 'eComp');
    assert.equal(await selecionado(p), '000');
  }));

  test('Enter num botão aperta o botão e o foco fica nele', () => naJanela(async (p) => {
    await p.focus('#btGerar');
    await p.keyboard.press('Enter');
    assert.equal(await foco(p), 'btGerar');
    assert.equal(await valor(p, 'Gerada1'), '<00000009<0000000005>000000000000:');
    await p.focus('#eBanda');
    await p.keyboard.type('<23728624<0480001735>900009826421:');
    await pressiona(p, 'Enter', 2); // to btValida, then presses it
    assert.equal(await foco(p), 'btValida');
    assert.equal(await valor(p, 'Gerada2'), 'Banda Magnética do Cheque correta!');
  }));

  test('um clique num rótulo ou num campo de exibição não tira o foco do campo', () => naJanela(async (p) => {
    await p.keyboard.type('7');
    await p.click('#Label1');
    await p.click('#eC1');
    assert.equal(await foco(p), 'eComp');
    assert.equal(await valor(p, 'eComp'), '7');
  }));
});

describe('linha superior', () => {
  test('18, 341 e 123 saem como 018, 341 e 0123, com 6 no dígito da agência e 6 em C1', () => naJanela(async (p) => {
    for (const texto of ['18', '341', '123']) {
      await p.keyboard.type(texto);
      await p.keyboard.press('Enter');
    }
    assert.deepEqual(await valores(p, ['eComp', 'eBanco', 'eAgencia', 'eDVAgencia', 'eC1']),
      ['018', '341', '0123', '6', '6']);
    assert.equal(await foco(p), 'eRazao');
  }));

  const casos = [
    // campo, texto digitado, como fica, campo do dígito, dígito
    ['eComp', '', '000', null, null],
    ['eBanco', '7', '007', null, null],
    ['eComp', '1A', '01A', null, null],
    ['eConta', '12345', '0000012345', 'eC2', '5'],
    ['eCheque', '42', '000042', 'eC3', '6'],
    ['eAgencia', '6', '0006', 'eDVAgencia', '0'],
  ];
  for (const [campo, texto, fica, exibe, digito] of casos) {
    test(`${campo}: "${texto}" fica "${fica}" ao sair`, () => naJanela(async (p) => {
      await preenche(p, campo, texto);
      await p.keyboard.press('Tab');
      assert.equal(await valor(p, campo), fica);
      if (exibe) assert.equal(await valor(p, exibe), digito);
    }));
  }

  test('sair de eRazao completa o cheque e recalcula C3, sem mudar eRazao', () => naJanela(async (p) => {
    await preenche(p, 'eCheque', '42');
    await p.click('#eRazao');
    await p.keyboard.type(' 46');
    await p.click('#eConta');
    assert.deepEqual(await valores(p, ['eCheque', 'eC3', 'eRazao']), ['000042', '6', ' 46']);
  }));

  test('mudar o banco depois da agência não muda o dígito nem C1', () => naJanela(async (p) => {
    await preenche(p, 'eAgencia', '6');
    await preenche(p, 'eBanco', '1');
    await p.keyboard.press('Tab');
    assert.deepEqual(await valores(p, ['eBanco', 'eDVAgencia', 'eC1']), ['001', '0', '0']);
    await p.click('#eAgencia');
    await p.keyboard.press('Tab');
    assert.deepEqual(await valores(p, ['eDVAgencia', 'eC1']), ['X', '4']);
  }));

  test('os tamanhos máximos são os da janela', () => naJanela(async (p) => {
    const limites = await p.$$eval('#Form1 input', (els) => Object.fromEntries(els.map((el) => [el.id, el.maxLength])));
    assert.deepEqual(limites, {
      eComp: 3, eBanco: 3, eAgencia: 4, eDVAgencia: 1, eC1: 1, eRazao: 4, eConta: 10, eC2: 1,
      eCheque: 6, eC3: 1, eTipif: 1, eBanda: -1, cComp: -1, cBanco: -1, cAgencia: -1, cConta: -1, cCheque: -1,
    });
    await p.keyboard.type('12345');
    assert.equal(await valor(p, 'eComp'), '123');
  }));

  test('as dicas aparecem como no layout', () => naJanela(async (p) => {
    const dicas = await p.$$eval('[title]', (els) => Object.fromEntries(els.map((el) => [el.id, el.title])));
    assert.deepEqual(dicas, {
      eDVAgencia: 'Dígito da Agência',
      eRazao: 'Campo com tamanho variável de acordo com cada banco.\n'
        + 'Este campo esta no CMC7 antes do número da conta.\n'
        + '<23728624>0480001735>9*466*00982642:\n'
        + 'No caso do Banco acima é 466',
      eConta: 'Digitar o número da conta com o Dígito.\n'
        + 'Não há um critério único para cálculo do DV da Conta.\n'
        + 'Quando o DV for "X" colocar "0" (zero)',
      eTipif: '5-Comum\n6-Bancário\n7-Salário\n8-Administrativo\n9-Transferência',
    });
  }));
});

describe('colar e soltar', () => {
  const BANDA = '<23728624>0480001735>9*466*00982642:';
  // Non-ASCII code units as \\uXXXX on both sides: the DevTools protocol
  // does not carry U+2028 and U+0085 back from the page as they are.
  const visivel = (texto) => texto.replace(/[^\x20-\x7e]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
  const exato = (p, id) => p.$eval(`#${id}`, (el) => el.value.replace(/[^\x20-\x7e]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`));

  // campo, texto colado sobre todo o conteúdo, como fica
  const casos = [
    ['eConta', '12\n34', '12'],
    ['eConta', '12\r\n34', '12'],
    ['eConta', '12\r34', '12'],
    ['eConta', '12\u202834', '12'],
    ['eConta', '12\u202934', '12'],
    ['eConta', '12\v34\f56', '12'],
    ['eConta', '12\u008534', '12'],
    ['eConta', '\n34', ''],
    ['eConta', '12 34', '12 34'],
    ['eComp', '12345\n6', '123'], // the line first, then the maximum length
    ['eComp', '12345', '123'],
    ['eBanda', `${BANDA}\nXYZ`, BANDA],
    ['eBanda', `${BANDA}\r\n`, BANDA],
  ];
  for (const [campo, texto, fica] of casos) {
    test(`colar ${visivel(JSON.stringify(texto))} em ${campo} deixa ${JSON.stringify(fica)}`, () => naJanela(async (p) => {
      await p.evaluate((t) => navigator.clipboard.writeText(t), texto);
      await p.click(`#${campo}`, { clickCount: 3 });
      await p.keyboard.down('Control');
      await p.keyboard.press('KeyV');
      await p.keyboard.up('Control');
      assert.equal(await exato(p, campo), visivel(fica));
    }));
  }

  test('colar no meio do texto fica no lugar do que estava selecionado', () => naJanela(async (p) => {
    await p.evaluate((t) => navigator.clipboard.writeText(t), '77\n88');
    await p.$eval('#eBanda', (el) => { el.value = 'AAAABBBB'; el.focus(); el.setSelectionRange(3, 5); });
    await p.keyboard.down('Control');
    await p.keyboard.press('KeyV');
    await p.keyboard.up('Control');
    assert.equal(await exato(p, 'eBanda'), 'AAA77BBB');
    await p.keyboard.down('Control');
    await p.keyboard.press('KeyZ');
    await p.keyboard.up('Control');
    assert.equal(await exato(p, 'eBanda'), 'AAAABBBB', 'desfazer volta ao texto de antes');
  }));

  test('soltar um texto de várias linhas no campo da banda deixa só a primeira', () => naJanela(async (p) => {
    const { x, y } = await (await p.$('#eBanda')).boundingBox();
    const sessao = await p.createCDPSession();
    const data = { items: [{ mimeType: 'text/plain', data: `${BANDA}\r\nXYZ` }], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await sessao.send('Input.dispatchDragEvent', { type, x: x + 5, y: y + 5, data });
    }
    assert.equal(await exato(p, 'eBanda'), BANDA);
  }));
});

describe('gerar a banda', () => {
  const campos = [['eBanco', '237'], ['eAgencia', '2862'], ['eComp', '48'], ['eCheque', '173'], ['eConta', '98264']];
  const casos = [
    ['sem prefixo', '', '<23728624<0480001735>900000982645:'],
    ['com o prefixo 466', '466', '<23728624<0480001735>946600982642:'],
    ['com o prefixo 466 e um branco depois', '466 ', '<23728624<0480001735>946600982642:'],
    ['com um prefixo só de brancos', '  ', '<23728624<0480001735>900000982645:'],
  ];
  for (const [nome, prefixo, banda] of casos) {
    test(nome, () => naJanela(async (p) => {
      for (const [id, texto] of campos) await preenche(p, id, texto);
      await preenche(p, 'eRazao', prefixo);
      await p.click('#btGerar'); // leaving eRazao by the click fills eCheque first
      assert.equal(await valor(p, 'Gerada1'), banda);
      assert.equal(await valor(p, 'eBanda'), '', 'gerar não mexe no campo da banda');
    }));
  }

  test('o clique no botão completa o campo que perdeu o foco antes de gerar', () => naJanela(async (p) => {
    for (const [id, texto] of campos) await preenche(p, id, texto);
    await preenche(p, 'eRazao', '466');
    await preenche(p, 'eCheque', '173');
    await p.click('#btGerar');
    assert.equal(await valor(p, 'eCheque'), '000173');
    assert.equal(await valor(p, 'Gerada1'), '<23728624<0480001735>946600982642:');
  }));

  test('com eTipif vazio, "Parametros incorretos."', () => naJanela(async (p) => {
    await preenche(p, 'eTipif', '');
    await p.click('#btGerar');
    assert.equal(await valor(p, 'Gerada1'), 'Parametros incorretos.');
  }));
});

describe('validar a banda', () => {
  const partes = ['cComp', 'cBanco', 'cAgencia', 'cConta', 'cCheque'];

  for (const banda of ['<23728624>0480001735>9*466*00982642:', '<23728624<0480001735>946600982642:',
    '237286240480001735946600982642']) {
    test(`banda válida: ${banda}`, () => naJanela(async (p) => {
      await preenche(p, 'eBanda', banda);
      await p.click('#btValida');
      assert.deepEqual(await valores(p, partes), ['048', '237', '2862', '4660098264', '000173']);
      assert.equal(await valor(p, 'Gerada2'), 'Banda Magnética do Cheque correta!');
      assert.equal(await p.$eval('#caixa', (d) => d.open), false);
    }));
  }

  for (const banda of ['<23728624>0480001735>9*466*00982643:', '']) {
    test(`banda inválida: "${banda}" esvazia as partes e mostra a caixa`, () => naJanela(async (p) => {
      await preenche(p, 'eBanda', '<23728624>0480001735>9*466*00982642:');
      await p.click('#btValida');
      await preenche(p, 'eBanda', banda);
      await p.click('#btValida');
      assert.deepEqual(await valores(p, partes), ['', '', '', '', '']);
      assert.equal(await valor(p, 'Gerada2'), 'Banda Magnética Inválida');
      assert.equal(await p.$eval('#caixa', (d) => d.open), true);
      assert.equal(await valor(p, 'caixaTexto'), 'BANDA INVÁLIDA !');
      // Modal: a click on the window does nothing until the box is closed.
      await p.click('#btGerar').catch(() => {});
      assert.equal(await valor(p, 'Gerada1'), '0');
      await p.keyboard.press('Enter');
      assert.equal(await p.$eval('#caixa', (d) => d.open), false);
      assert.equal(await foco(p), 'btValida');
    }));
  }
});

describe('fechar', () => {
  test('"Fechar" fecha a janela; abrir de novo a traz como nova', () => naJanela(async (p) => {
    await p.keyboard.type('1');
    await p.click('#btSair');
    assert.equal(await p.$eval('#Form1', (f) => f.hidden), true);
    assert.equal(await valor(p, 'eComp'), '001', 'a regra de saída correu antes');
    await p.click('#btAbrir');
    assert.deepEqual(await valores(p, ['eComp', 'Gerada1', 'eDVAgencia']), ['000', '0', '0']);
    assert.equal(await foco(p), 'eComp');
  }));
});

describe('layout', () => {
  test('na tela larga cada controle fica onde a janela o põe', () => naJanela(async (p) => {
    const caixas = await p.evaluate(() => {
      const base = document.getElementById('Form1').getBoundingClientRect();
      const caixa = (id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return [r.left - base.left, r.top - base.top, r.width, r.height];
      };
      return Object.fromEntries(['eComp', 'eDVAgencia', 'eTipif', 'btGerar', 'eBanda', 'cCheque', 'btValida', 'btSair']
        .map((id) => [id, caixa(id)]));
    });
    assert.deepEqual(caixas, {
      eComp: [8, 56, 33, 21], eDVAgencia: [134, 56, 14, 21], eTipif: [440, 56, 17, 21],
      btGerar: [8, 96, 105, 25], eBanda: [8, 192, 321, 24], cCheque: [264, 224, 65, 21],
      btValida: [8, 264, 121, 25], btSair: [192, 312, 97, 25],
    });
  }));

  test('na tela larga só aparecem os controles e rótulos da janela', () => naJanela(async (p) => {
    const mostrados = await p.$$eval('#Form1 [id]', (els) => els.filter((el) => el.getClientRects().length > 0)
      .map((el) => el.id).sort());
    assert.deepEqual(mostrados, ['Label1', 'Label2', 'Label3', 'Label4', 'Label5', 'Label6', 'Label7', 'Label8',
      'Label9', 'Label10', 'Label11', 'Label12', 'Label13', 'Label14', 'Label15',
      'eComp', 'eBanco', 'eAgencia', 'eDVAgencia', 'eC1', 'eRazao', 'eConta', 'eC2', 'eCheque', 'eC3', 'eTipif',
      'btGerar', 'Gerada1', 'eBanda', 'cComp', 'cBanco', 'cAgencia', 'cConta', 'cCheque', 'btValida', 'Gerada2',
      'btSair'].sort());
  }));

  test('a moldura mede 507 × 409 como a janela, com a área cliente de 491 × 370 dentro', () => naJanela(async (p) => {
    const medidas = await p.evaluate(() => {
      const fora = document.querySelector('.moldura').getBoundingClientRect();
      const dentro = document.getElementById('Form1').getBoundingClientRect();
      return {
        moldura: [fora.width, fora.height],
        cliente: [dentro.width, dentro.height],
        bordas: [dentro.left - fora.left, dentro.top - fora.top, fora.right - dentro.right, fora.bottom - dentro.bottom],
      };
    });
    // Left, top (border and title bar), right and bottom edges of the frame.
    assert.deepEqual(medidas, { moldura: [507, 409], cliente: [491, 370], bordas: [8, 31, 8, 8] });
  }));

  test('a janela inteira cabe a partir de 520 pixels de largura', () => naJanela(async (p) => {
    assert.equal(await p.evaluate(() => document.documentElement.scrollWidth), 520);
    assert.equal(await p.$eval('#eBanda', (el) => getComputedStyle(el).position), 'absolute');
  }, 520));

  test('num telefone tudo cabe na largura e continua funcionando', () => naJanela(async (p) => {
    const medidas = await p.evaluate(() => ({
      largura: document.documentElement.scrollWidth,
      fora: [...document.querySelectorAll('#Form1 input, #Form1 button')]
        .filter((el) => { const r = el.getBoundingClientRect(); return r.left < 0 || r.right > innerWidth || r.width === 0; })
        .map((el) => el.id),
      alvos: Math.min(...[...document.querySelectorAll('#Form1 input:not(:disabled), #Form1 button')]
        .map((el) => el.getBoundingClientRect().height)),
    }));
    assert.ok(medidas.largura <= 390, `largura ${medidas.largura}`);
    assert.deepEqual(medidas.fora, []);
    assert.ok(medidas.alvos >= 36, `altura mínima ${medidas.alvos}`);
    await p.keyboard.type('18');
    await p.keyboard.press('Enter');
    assert.equal(await valor(p, 'eComp'), '018');
    assert.equal(await foco(p), 'eBanco');
  }, 390, 844));

  test('num telefone as partes da banda têm legendas, na ordem da banda', () => naJanela(async (p) => {
    await preenche(p, 'eBanda', '<23728624>0480001735>9*466*00982642:');
    await p.click('#btValida');
    // Each part field in reading order: its accessible name, the visible
    // text just above it, and its value.
    const partes = await p.$$eval('.parte', (els) => els
      .map((el) => ({ el, r: el.getBoundingClientRect() }))
      .sort((a, b) => a.r.top - b.r.top || a.r.left - b.r.left)
      .map(({ el, r }) => {
        const acima = [...document.querySelectorAll('#Form1 *')].find((x) => {
          const q = x.getBoundingClientRect();
          return x.children.length === 0 && x.textContent.trim() !== '' && q.width > 0 && q.bottom <= r.top + 1 && q.bottom >= r.top - 8
            && q.left < r.right && q.right > r.left;
        });
        return { id: el.id, acima: acima?.textContent.trim(), valor: el.value };
      }));
    const nomes = [];
    for (const { id } of partes) nomes.push((await p.accessibility.snapshot({ root: await p.$(`#${id}`) })).name);
    assert.deepEqual(partes.map(({ acima, valor: v }) => [acima, v]), [
      ['Banco', '237'], ['Agência', '2862'], ['Comp', '048'], ['Cheque', '000173'], ['Conta', '4660098264'],
    ]);
    assert.deepEqual(nomes, ['Banco', 'Agência', 'Comp', 'Cheque', 'Conta']);
  }, 390, 844));

  test('num telefone as dicas se alcançam sem passar o mouse', () => naJanela(async (p) => {
    const campos = await p.$$eval('#Form1 [title]', (els) => els.map((el) => [el.id, el.title]));
    assert.equal(campos.length, 4);
    // Read by a screen reader with the field, and shown with a tap.
    for (const [id, dica] of campos) {
      const { description } = await p.accessibility.snapshot({ root: await p.$(`#${id}`) });
      assert.equal(description, dica.replace(/\n/g, ' '), id);
    }
    await p.tap('#dicas summary');
    const mostradas = await p.$$eval('#Form1 [title]', (els) => els.map((el) => {
      const dica = document.getElementById(el.getAttribute('aria-describedby'));
      const r = dica.getBoundingClientRect();
      return [el.id, dica.innerText, r.width > 0 && r.left >= 0 && r.right <= innerWidth];
    }));
    assert.deepEqual(mostradas, campos.map(([id, dica]) => [id, dica, true]));
  }, 390, 844));

  test('num telefone todo texto tem contraste AA (4,5:1), os campos de exibição também', () => naJanela(async (p) => {
    await p.click('#btValida'); // an invalid band: the red message and the box
    await p.keyboard.press('Enter');
    await p.tap('#dicas summary');
    const fracos = await p.evaluate(() => {
      const cores = (texto) => (texto.match(/rgba?\([^)]*\)/g) ?? []).map((c) => c.match(/[\d.]+/g).map(Number));
      const luz = ([r, g, b]) => {
        const f = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
        return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
      };
      // The colours behind an element: a gradient's every stop, else the
      // first opaque background among it and its ancestors.
      const fundos = (el) => {
        for (; el; el = el.parentElement) {
          const estilo = getComputedStyle(el);
          const gradiente = cores(estilo.backgroundImage);
          if (gradiente.length > 0) return gradiente;
          const [cor] = cores(estilo.backgroundColor);
          if (cor.length < 4 || cor[3] === 1) return [cor];
        }
        return [[255, 255, 255]];
      };
      const temTexto = (el) => (el instanceof HTMLInputElement ? el.value !== ''
        : [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== ''));
      return [...document.querySelectorAll('#Form1 *')]
        .filter((el) => el.getClientRects().length > 0 && temTexto(el))
        .map((el) => {
          const estilo = getComputedStyle(el);
          const [texto] = cores(estilo.webkitTextFillColor);
          const l = luz(texto);
          const razao = Math.min(...fundos(el).map((f) => {
            const m = luz(f);
            return (Math.max(l, m) + 0.05) / (Math.min(l, m) + 0.05);
          })) * Number(estilo.opacity);
          return [el.id || el.className || el.tagName, Math.round(razao * 100) / 100];
        })
        .filter(([, razao]) => razao < 4.5);
    });
    assert.deepEqual(fracos, []);
  }, 390, 844));
});

for (const [largura, altura] of [[560, 470], [390, 844]]) {
  test(`sem o motor, a página diz no alto que não vai funcionar e desliga os controles (${largura} × ${altura})`, async () => {
    const p = await navegador.newPage();
    try {
      await p.setViewport({ width: largura, height: altura });
      await p.setRequestInterception(true);
      p.on('request', (r) => (r.url().endsWith('/dist/cmc7-wasm.mjs') ? r.abort() : r.continue()));
      await p.goto(`${servidor.url}/page/index.html`);
      const aviso = await p.waitForSelector('#semMotor:not([hidden])');
      assert.match(await aviso.evaluate((el) => el.textContent), /não conseguiu carregar o motor/);
      const estado = await p.evaluate(() => {
        const r = document.getElementById('semMotor').getBoundingClientRect();
        return {
          noAlto: r.top >= 0 && r.bottom <= document.querySelector('.moldura').getBoundingClientRect().top,
          ligados: [...document.querySelectorAll('#Form1 input, #Form1 button')].filter((el) => !el.disabled)
            .map((el) => el.id),
        };
      });
      assert.deepEqual(estado, { noAlto: true, ligados: [] });
    } finally {
      await p.close();
    }
  });
}

test('a página como a janela, para o README', () => naJanela(async (p) => {
  const teclas = ['48', 'Enter', '237', 'Enter', '2862', 'Enter', '466', 'Enter', '98264', 'Enter',
    '173', 'Enter', 'Enter', 'Enter', 'Tab', '<23728624>0480001735>9*466*00982642:', 'Enter', 'Enter'];
  for (const t of teclas) {
    if (t === 'Enter' || t === 'Tab') await p.keyboard.press(t);
    else await p.keyboard.type(t);
  }
  assert.equal(await valor(p, 'Gerada1'), '<23728624<0480001735>946600982642:');
  assert.equal(await valor(p, 'Gerada2'), 'Banda Magnética do Cheque correta!');
  mkdirSync(dirname(TELA), { recursive: true });
  await (await p.$('.moldura')).screenshot({ path: TELA });
}));
