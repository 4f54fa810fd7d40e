// The package's picture functions: the band drawn as SVG and as a raster,
// read back from pictures in RGBA and in grey, and what they refuse.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { desenhaSvg, desenhaImagem, leImagem, valida } from '../index.js';
import { carregaGerador, rgba } from './imagens.mjs';

const BANDA = '<23728624<0480001735>946600982642:';

let gera;

// The band's corners as read lie within `folga` pixels of where the
// generator put them.
function cantosPerto(lidos, certos, folga) {
  lidos.forEach((p, k) => {
    const d = Math.hypot(p.x - certos[k].x, p.y - certos[k].y);
    assert.ok(d <= folga, `canto ${k}: (${p.x.toFixed(1)}, ${p.y.toFixed(1)}) a ${d.toFixed(1)} px de `
      + `(${certos[k].x.toFixed(1)}, ${certos[k].y.toFixed(1)})`);
  });
}

function lidaCerta(r, banda = BANDA) {
  assert.equal(r.motivo, '');
  assert.equal(r.lida, true);
  assert.equal(r.encontrada, true);
  assert.equal(r.texto, banda);
  assert.deepEqual(r.incertas, []);
  assert.equal(r.confiancas.length, banda.length);
  for (const c of r.confiancas) assert.ok(c > 0 && c <= 1, `confiança ${c}`);
  assert.equal(r.leitura.valida, true);
  assert.equal(r.leitura.numeros, banda.replace(/\D/g, ''));
}

describe('desenhaSvg', () => {
  test('os traços cortados no contorno, 36 posições em milímetros, e o texto fica no título', () => {
    const svg = desenhaSvg(BANDA);
    // 36 positions (a blank after the second '<' and after '>'): 35 pitches
    // of 3.175 mm, the last character's 2.35 mm, 3 mm margins.
    assert.match(svg, /^<\?xml version="1.0" encoding="UTF-8"\?>\n<svg xmlns="http:\/\/www.w3.org\/2000\/svg" width="119.475mm" height="8.85mm" viewBox="0 0 119.475 8.85">/);
    // The white background, then at least one piece of each stroke.
    assert.ok((svg.match(/<rect /g) ?? []).length > 1 + 7 * BANDA.length);
    assert.match(svg, /<title>Banda CMC-7: &lt;23728624&lt;0480001735&gt;946600982642:<\/title>/);
  });

  const recusas = [
    // texto, posição, parte da mensagem
    ['', 0, 'banda vazia'],
    ['<1a:', 3, "o caractere 'a' na posição 3"],
    ['<12 3:', 4, "o caractere ' ' na posição 4"],
    ['<1é', 3, "o caractere 'é' na posição 3"],
    ['€', 1, "o caractere '€' na posição 1"], // Windows-1252 has it: named as typed, not as a byte
    ['12\n', 3, 'de código 10'],
  ];
  for (const [texto, posicao, parte] of recusas) {
    test(`recusa ${JSON.stringify(texto)} com RangeError na posição ${posicao}`, () => {
      assert.throws(() => desenhaSvg(texto), (e) => {
        assert.ok(e instanceof RangeError);
        assert.equal(e.posicao, posicao);
        assert.ok(e.message.startsWith('desenhaSvg: ') && e.message.includes(parte), e.message);
        return true;
      });
    });
  }

  test('o que não é texto dá TypeError em português', () => {
    for (const valor of [undefined, null, 12, ['<1:']]) {
      assert.throws(() => desenhaSvg(valor), { name: 'TypeError', message: /^desenhaSvg: a banda deve ser um texto/ });
    }
  });
});

describe('desenhaImagem e leImagem', () => {
  const resolucoes = [72, 150, 250, 300, 400];
  for (const dpi of resolucoes) {
    test(`a banda desenhada a ${dpi} dpi`, () => {
      const img = desenhaImagem(BANDA, dpi);
      assert.equal(img.data.length, img.width * img.height);
      const largura = (img.width / dpi) * 25.4; // the band and its margins, in mm
      assert.ok(largura > 34 * 3.175 && largura < 34 * 3.175 + 20, `${largura} mm`);
      if (dpi >= 250) lidaCerta(leImagem(img));
    });
  }

  test('resolução fora de 72 a 2400, ou que não é número', () => {
    for (const dpi of [71, 2401, NaN, Infinity]) {
      assert.throws(() => desenhaImagem(BANDA, dpi), { name: 'RangeError', message: /resolução fora do intervalo/ });
    }
    assert.throws(() => desenhaImagem(BANDA, '300'), { name: 'TypeError' });
    assert.throws(() => desenhaImagem('<1x'), (e) => e instanceof RangeError && e.posicao === 3);
  });
});

describe('leImagem de um cheque', () => {
  before(async () => { gera = await carregaGerador(); });

  const cenas = [
    // nome, cena
    ['a 300 dpi, de frente', { dpi: 300 }],
    ['a 300 dpi, de cabeça para baixo', { dpi: 300, rotacao: 180 }],
    ['a 300 dpi, virado 90 graus (mais alto que largo)', { dpi: 300, rotacao: 90 }],
    // The whole cheque in the frame (at 260 dpi its band would run past it).
    ['um quadro de câmera: 220 dpi, torto, em perspectiva, luz desigual, ruído', {
      dpi: 220, rotacao: 3, perspectiva: 0.05, luz: 0.4, ruido: 4, desfoque: 0.03, largura: 1280, altura: 720,
    }],
  ];
  for (const [nome, cena] of cenas) {
    test(nome, () => {
      const fig = gera({ banda: BANDA, ...cena });
      const cinza = leImagem(fig);
      lidaCerta(cinza);
      cantosPerto(cinza.cantos, fig.cantos, (cena.dpi / 25.4) * 1.5);
      // The same picture as RGBA gives the same reading.
      assert.deepEqual(leImagem(rgba(fig)), cinza);
    });
  }

  test('quadros de câmera: o seguinte lido perto do anterior, e sem banda nada é inventado', () => {
    const cena = { banda: BANDA, dpi: 220, rotacao: 2, ruido: 3, largura: 1280, altura: 720 };
    lidaCerta(leImagem(gera(cena)));
    const movida = gera({ ...cena, rotacao: 4, semente: 2 });
    const seguinte = leImagem(movida, { quadro: true });
    lidaCerta(seguinte);
    cantosPerto(seguinte.cantos, movida.cantos, (cena.dpi / 25.4) * 1.5);
    const vazio = { data: new Uint8Array(1280 * 720).fill(200), width: 1280, height: 720 };
    const nada = leImagem(vazio, { quadro: true });
    assert.equal(nada.encontrada, false);
    assert.equal(nada.motivo, 'banda não encontrada');
  });

  test('RGBA transparente conta como papel, não como tinta', () => {
    const fig = gera({ banda: BANDA, cheque: false, dpi: 300 });
    const img = rgba(fig);
    // Ink stays opaque black; paper becomes transparent black.
    for (let i = 0; i < fig.data.length; ++i) {
      const tinta = 255 - fig.data[i];
      img.data.fill(0, 4 * i, 4 * i + 3);
      img.data[4 * i + 3] = tinta;
    }
    lidaCerta(leImagem(img));
  });

  test('uma banda com os dígitos trocados não é lida como válida', () => {
    // The check digit at position 30 of BANDA changed: every character reads
    // clearly, and the band still is not reported as read.
    const errada = `${BANDA.slice(0, 32)}3:`;
    assert.equal(valida(errada), false);
    const r = leImagem(gera({ banda: errada, dpi: 300 }));
    assert.equal(r.encontrada, true);
    assert.equal(r.lida, false);
    assert.equal(r.texto, errada);
    assert.notEqual(r.motivo, '');
  });

  test('um caractere borrado fica incerto e a banda não é lida', () => {
    const r = leImagem(gera({ banda: BANDA, dpi: 300, borrado: 12 }));
    assert.equal(r.lida, false);
    assert.ok(r.incertas.includes(13), `incertas ${r.incertas}`);
    assert.equal(r.texto[12], '?');
    assert.match(r.motivo, /13/);
  });

  test('uma figura grande depois de uma pequena, e de novo uma pequena', () => {
    const pequena = desenhaImagem(BANDA, 300);
    const grande = gera({ banda: BANDA, dpi: 400 });
    lidaCerta(leImagem(pequena));
    lidaCerta(leImagem(grande));
    lidaCerta(leImagem(pequena));
  });
});

describe('leImagem sem banda', () => {
  const semBanda = [
    // nome, pixels, largura, altura
    ['1 × 1', new Uint8Array([0]), 1, 1],
    ['toda branca', new Uint8Array(640 * 480).fill(255), 640, 480],
    ['toda preta', new Uint8Array(640 * 480), 640, 480],
    ['ruído', Uint8Array.from({ length: 640 * 480 }, (_, i) => (i * 2654435761) >>> 24), 640, 480],
    ['listras verticais', Uint8Array.from({ length: 640 * 480 }, (_, i) => ((i % 640) % 4 < 2 ? 0 : 255)), 640, 480],
    ['uma linha só', new Uint8Array(5000).fill(128), 5000, 1],
  ];
  for (const [nome, data, width, height] of semBanda) {
    test(nome, () => {
      const r = leImagem({ data, width, height });
      assert.equal(r.lida, false);
      assert.equal(r.encontrada, false);
      assert.equal(r.texto, '');
      assert.equal(r.motivo, 'banda não encontrada');
      assert.equal(r.leitura.valida, false);
    });
  }
});

describe('leImagem recusa o que não é figura', () => {
  const recusas = [
    // argumento, erro, mensagem
    [null, TypeError, /deve ser um ImageData ou um objeto \{data, width, height\}, não null/],
    ['figura.png', TypeError, /não string/],
    [{ width: 2, height: 2 }, TypeError, /os pixels \(data\) devem vir num Uint8Array/],
    [{ data: [0, 0, 0, 0], width: 2, height: 2 }, TypeError, /os pixels \(data\)/],
    [{ data: new Uint8Array(4), width: 2.5, height: 2 }, TypeError, /números inteiros positivos/],
    [{ data: new Uint8Array(0), width: 0, height: 0 }, TypeError, /números inteiros positivos/],
    [{ data: new Uint8Array(4), width: -2, height: -2 }, TypeError, /números inteiros positivos/],
    [{ data: new Uint8Array(12), width: 2, height: 2 }, TypeError, /12 bytes não formam uma imagem de 2 × 2 \(seriam 16 em RGBA ou 4 em cinza\)/],
    [{ data: new Uint8Array(1), width: 8000, height: 6000 }, RangeError, /imagem grande demais \(8000 × 6000\); o máximo é 40 megapixels/],
  ];
  for (const [arg, Erro, mensagem] of recusas) {
    test(`${JSON.stringify(arg, (k, v) => (v instanceof Uint8Array ? `Uint8Array(${v.length})` : v))}`, () => {
      assert.throws(() => leImagem(arg), (e) => {
        assert.ok(e instanceof Erro, `${e.name}: ${e.message}`);
        assert.ok(e.message.startsWith('leImagem: '));
        assert.match(e.message, mensagem);
        return true;
      });
    });
  }
});
