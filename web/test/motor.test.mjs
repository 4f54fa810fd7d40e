// The package against the engine's cases: reading, generating, the top
// line, Windows-1252 crossing, the batch path and the argument checks.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  valida, leBanda, gera, dvAgencia, modulo11, completaZeros, apara, completaLinha, validaLinhas, areaDeLinhas,
  TEXTO_MAX,
} from '../index.js';

const BANDA = '<23728624<0480001735>900009826421:';
const PARTES = { banco: '237', agencia: '2862', compe: '048', cheque: '000173', conta: '0000982642' };
const SEM_PARTES = { banco: '', agencia: '', compe: '', cheque: '', conta: '' };

describe('leBanda e valida', () => {
  const casos = [
    // texto, válida, dígitos, partes
    [BANDA, true, 30, PARTES],
    ['237 2862 4 048 000173 5 9 0000982642 1', true, 30, PARTES],
    ['237286240480001735900009826421', true, 30, PARTES],
    [`Banda: ${BANDA}`, true, 30, PARTES],
    ['<23728624<0480001735>9000098²26421:', true, 30, PARTES], // superscript two is no digit
    ['¹²³<23728624<0480001735>900009826421:¹', true, 30, PARTES],
    ['<23728624>0480001735>9*466*00982642:', true, 30, { ...PARTES, conta: '4660098264' }],
    ['<23728624<0480001735>900009826422:', false, 30, PARTES], // position 30
    ['<23728624<0480001735>800009826421:', false, 30, PARTES], // position 19
    ['<23728625<0480001735>900009826421:', false, 30, PARTES], // position 8
    [`CMC7 ${BANDA}`, false, 31, SEM_PARTES],
    ['<23728624<0480001735>90000982642:', false, 29, SEM_PARTES],
    ['', false, 0, SEM_PARTES],
    ['BANDA', false, 0, SEM_PARTES],
  ];
  for (const [texto, valida_, digitos, partes] of casos) {
    test(JSON.stringify(texto), () => {
      const r = leBanda(texto);
      assert.equal(valida(texto), valida_);
      assert.equal(r.valida, valida_);
      assert.equal(r.digitos, digitos);
      assert.deepEqual(
        { banco: r.banco, agencia: r.agencia, compe: r.compe, cheque: r.cheque, conta: r.conta }, partes);
      assert.equal(r.numeros.length, digitos === 30 ? 30 : 0);
      assert.equal(r.verificadores.length, digitos === 30 ? 3 : 0);
    });
  }

  test('diz qual dígito verificador está errado e qual deveria ser', () => {
    assert.deepEqual(leBanda('<23728625<0480001735>900009826422:').verificadores, [
      { posicao: 8, lido: '5', calculado: '4', certo: false },
      { posicao: 19, lido: '9', calculado: '9', certo: true },
      { posicao: 30, lido: '2', calculado: '1', certo: false },
    ]);
  });

  test('só os primeiros 255 caracteres contam, como na janela', () => {
    assert.equal(TEXTO_MAX, 255);
    const cabe = ' '.repeat(255 - BANDA.length) + BANDA;
    assert.equal(valida(cabe), true);
    assert.equal(valida(`  ${cabe}`), false); // the ":" and the last digit fall past 255
    // Digits past the 255th character are not counted, so 31 digits there stay a band.
    assert.equal(valida(`${cabe}7`), true);
    // A character outside Windows-1252 is one byte ("?"), even when JavaScript holds it in two units.
    assert.equal(valida('😀'.repeat(255 - BANDA.length) + BANDA), true);
    assert.equal(valida('😀'.repeat(257 - BANDA.length) + BANDA), false);
  });

  test('caracteres fora do Windows-1252 viram "?" e não são dígitos', () => {
    assert.equal(valida('٢٣٧' + BANDA), true); // Arabic-Indic digits are not band digits
    assert.equal(leBanda(`€${BANDA}😀`).digitos, 30);
    assert.equal(valida('\uD800' + BANDA), true); // a lone surrogate, too
  });
});

describe('gera', () => {
  const campos = { banco: '237', agencia: '2862', compe: '048', cheque: '000173', conta: '0000098264', tipo: '5' };
  const casos = [
    [{ banco: '000', agencia: '0000', compe: '000', cheque: '000000', conta: '0000000000', tipo: '5' },
      '<00000009<0000000005>000000000000:'],
    [campos, '<23728624<0480001735>900000982645:'],
    [{ ...campos, prefixo: '' }, '<23728624<0480001735>900000982645:'],
    [{ ...campos, prefixo: '466' }, '<23728624<0480001735>946600982642:'],
    [{ ...campos, conta: '0000982642' }, '<23728624<0480001735>900009826421:'],
    [{ ...campos, tipo: '' }, 'Parametros incorretos.'],
    [{ ...campos, banco: '2370' }, 'Parametros incorretos.'],
    [{ ...campos, agencia: '28a2' }, 'Parametros incorretos.'],
    [{ ...campos, prefixo: ' 466' }, 'Parametros incorretos.'], // the window trims it first: apara
  ];
  for (const [c, banda] of casos) {
    test(`${JSON.stringify(c)} → ${banda}`, () => {
      assert.equal(gera(c), banda);
      if (banda.startsWith('<')) assert.equal(valida(banda), true);
    });
  }

  test('recusa o que não for texto, com uma mensagem clara', () => {
    assert.throws(() => gera(), { name: 'TypeError', message: /objeto/ });
    assert.throws(() => gera({ ...campos, banco: 237 }), { name: 'TypeError', message: /banco deve ser um texto/ });
    assert.throws(() => gera({ ...campos, tipo: undefined }), { name: 'TypeError', message: /tipo/ });
  });
});

describe('linha superior', () => {
  test('completaLinha: 18, 341, 123 → 018, 341, 0123 com 6 e 6', () => {
    assert.deepEqual(completaLinha({ compe: '18', banco: '341', agencia: '123' }), {
      compe: '018', banco: '341', agencia: '0123', conta: '0000000000', cheque: '000000',
      dvAgencia: '6', c1: '6', c2: '0', c3: '0',
    });
    const l = completaLinha({ conta: '12345', cheque: '42' });
    assert.deepEqual([l.conta, l.c2, l.cheque, l.c3], ['0000012345', '5', '000042', '6']);
  });

  const zeros = [
    ['', 3, '000'], ['7', 3, '007'], ['1A', 3, '01A'], ['1234', 3, '1234'], ['1', 20, '0000000000001'],
    ['12', 0, '12'], ['12', -5, '12'],
    // Texts come back through Windows-1252: its own characters as they were, others as "?".
    ['é', 2, '0é'], ['€', 2, '0€'], ['😀', 2, '0?'], ['a\uD800', 3, '0a?'],
  ];
  for (const [texto, largura, esperado] of zeros) {
    test(`completaZeros(${JSON.stringify(texto)}, ${largura}) → ${esperado}`, () => {
      assert.equal(completaZeros(texto, largura), esperado);
    });
  }

  test('apara tira só controles e espaços das pontas', () => {
    assert.equal(apara(' \t466\r\n'), '466');
    assert.equal(apara('  '), '');
    assert.equal(apara('\u00A0466'), '\u00A0466'); // no-break space is code 160: kept
  });

  test('completaLinha recusa o que não for um objeto de campos, com uma mensagem clara', () => {
    for (const valor of [null, 5, 'abc', true, 5n, Symbol('campos')]) {
      assert.throws(() => completaLinha(valor), { name: 'TypeError', message: /^completaLinha: os campos devem vir num objeto/ },
        String(valor));
    }
    assert.equal(completaLinha().c1, '0'); // no argument at all: every field empty
    assert.throws(() => completaLinha({ conta: 12345 }), { name: 'TypeError', message: /conta deve ser um texto/ });
  });

  test('dvAgencia e modulo11', () => {
    assert.equal(dvAgencia('0006', '001'), 'X');
    assert.equal(dvAgencia('0006', '000'), '0');
    assert.equal(dvAgencia('0123', '341'), '6');
    assert.equal(modulo11('0183410123'), '6');
    assert.equal(modulo11('000042'), '6');
    assert.throws(() => modulo11(42), TypeError);
    assert.throws(() => completaZeros('1', 2.5), TypeError);
  });
});

// A field's getter, or a method of the bytes given, may itself call the
// package; the call being made must still see its input as it was given.
describe('chamadas ao pacote feitas durante outra chamada', () => {
  const campos = { banco: '237', agencia: '2862', compe: '048', cheque: '000173', conta: '0000098264', tipo: '5', prefixo: '466' };
  const chamadas = [
    ['valida', () => valida(BANDA)],
    ['leBanda', () => leBanda('<99999999<9999999999>999999999999:')],
    ['gera', () => gera({ banco: '999', agencia: '9999', compe: '999', cheque: '999999', conta: '9999999999', tipo: '9' })],
    ['completaLinha', () => completaLinha({ compe: '9', banco: '9', agencia: '9', conta: '9', cheque: '9' })],
    ['dvAgencia', () => dvAgencia('9999', '999')],
    ['apara', () => apara(' 999 ')],
    ['validaLinhas', () => validaLinhas(Buffer.from(`${BANDA}\nxx\n`))],
  ];
  // The same fields, each behind a getter that makes the call first and
  // counts how often it is read.
  function comGetters(valores, chamada, leituras) {
    const objeto = {};
    for (const [nome, valor] of Object.entries(valores)) {
      Object.defineProperty(objeto, nome, {
        enumerable: true,
        get() { leituras[nome] = (leituras[nome] ?? 0) + 1; chamada(); return valor; },
      });
    }
    return objeto;
  }

  for (const [nome, chamada] of chamadas) {
    test(`gera com getters que chamam ${nome}`, () => {
      const leituras = {};
      assert.equal(gera(comGetters(campos, chamada, leituras)), '<23728624<0480001735>946600982642:');
      assert.deepEqual(leituras, Object.fromEntries(Object.keys(campos).map((c) => [c, 1])), 'cada campo lido uma vez');
    });

    test(`completaLinha com getters que chamam ${nome}`, () => {
      const linha = { compe: '18', banco: '341', agencia: '123', conta: '12345', cheque: '42' };
      assert.deepEqual(completaLinha(comGetters(linha, chamada, {})), {
        compe: '018', banco: '341', agencia: '0123', conta: '0000012345', cheque: '000042',
        dvAgencia: '6', c1: '6', c2: '5', c3: '6',
      });
    });
  }

  test('validaLinhas com um Uint8Array cujos métodos chamam o pacote', () => {
    class Intrometida extends Uint8Array {
      subarray(...a) { for (const [, chamada] of chamadas) chamada(); return super.subarray(...a); }
      indexOf(...a) { validaLinhas(Buffer.from('xx\n'.repeat(1000))); return super.indexOf(...a); }
      lastIndexOf(...a) { validaLinhas(Buffer.from('xx\n'.repeat(1000))); return super.lastIndexOf(...a); }
    }
    // Three blocks, the second one line longer than a block.
    const texto = `${BANDA}\nxx\n`.repeat(40000) + ' '.repeat(1 << 20) + `\n${BANDA}\n`.repeat(30000);
    const esperado = validaLinhas(Buffer.from(texto));
    const r = validaLinhas(Intrometida.from(Buffer.from(texto)));
    assert.deepEqual([r.linhas, r.validas], [esperado.linhas, esperado.validas]);
    assert.deepEqual(r.veredictos, esperado.veredictos);
  });
});

describe('validaLinhas', () => {
  const bytes = (texto) => Buffer.from(texto, 'latin1');

  test('lê linhas como a ferramenta de linha de comando', () => {
    const r = validaLinhas(bytes(`${BANDA}\r\nxx\n\n\0${BANDA}\0\n237286240480001735900009826421`));
    assert.deepEqual([...r.veredictos], [1, 0, 0, 1, 1]);
    assert.deepEqual([r.linhas, r.validas, r.invalidas], [5, 3, 2]);
    assert.ok(r.veredictos instanceof Uint8Array);
  });

  test('CR, LF e CR LF terminam uma linha (CR LF conta uma vez)', () => {
    const casos = [
      [`${BANDA}\r${BANDA}\n`, [1, 1]],
      [`${BANDA}\r\r\n${BANDA}`, [1, 0, 1]],
      [`${BANDA}\n\r${BANDA}\r`, [1, 0, 1]],
      ['\r', [0]],
      ['\r\n', [0]],
    ];
    for (const [texto, veredictos] of casos) {
      assert.deepEqual([...validaLinhas(bytes(texto)).veredictos], veredictos, JSON.stringify(texto));
    }
  });

  test('um CR LF na divisa de dois blocos conta uma vez', () => {
    // Lines of 35 bytes up to a CR that is the block's last byte, its LF
    // the next block's first; and a file of CR-ended lines only.
    const linha = `${BANDA}\n`;
    const antes = linha.repeat(Math.floor(((1 << 20) - 1 - BANDA.length) / linha.length));
    const enchimento = 'x'.repeat((1 << 20) - 1 - antes.length - BANDA.length);
    const r = validaLinhas(bytes(`${antes}${enchimento}${BANDA}\r\n${BANDA}\r\n`));
    assert.equal(r.linhas, antes.length / linha.length + 2);
    assert.deepEqual([...r.veredictos.slice(-2)], [1, 1]);
    assert.equal(r.validas, r.linhas);
    const soCR = validaLinhas(bytes(`${BANDA}\r`.repeat(60000)));
    assert.deepEqual([soCR.linhas, soCR.validas], [60000, 60000]);
  });

  test('casos de borda: vazio, só LF, LF no fim', () => {
    assert.equal(validaLinhas(new Uint8Array()).linhas, 0);
    assert.deepEqual([...validaLinhas(bytes('\n')).veredictos], [0]);
    assert.deepEqual([...validaLinhas(bytes(`${BANDA}\n`)).veredictos], [1]);
  });

  test('um arquivo grande dá o mesmo que linha a linha', () => {
    const modelos = [BANDA, 'lixo', '', `Banda: ${BANDA}`, BANDA.replace('9', '8'), ' '.repeat(300) + BANDA];
    const linhas = Array.from({ length: 90000 }, (_, i) => modelos[(i * 7) % modelos.length]);
    const r = validaLinhas(bytes(linhas.join('\n')));
    assert.ok(bytes(linhas.join('\n')).length > 3 << 20, 'several blocks');
    assert.equal(r.linhas, linhas.length);
    assert.deepEqual([...r.veredictos], linhas.map((l) => (valida(l) ? 1 : 0)));
  });

  test('uma linha maior que um bloco é uma linha só, julgada pelo começo', () => {
    const longa = BANDA + ' '.repeat(3 << 20) + '9'; // the digit past 255 bytes does not count
    const r = validaLinhas(bytes(`${longa}\n${BANDA}\n${'x'.repeat(2 << 20)}`));
    assert.deepEqual([...r.veredictos], [1, 1, 0]);
  });

  test('recusa o que não for bytes', () => {
    assert.throws(() => validaLinhas(BANDA), { name: 'TypeError', message: /Uint8Array/ });
  });

  // The batch weighs a line's digits its own way; valida reads a band
  // alone another way.  Every digit of bands in every layout set to every
  // value, each line where the digits fall differently: one verdict each.
  test('julga cada dígito trocado como valida', () => {
    const numeros = [
      { banco: '237', agencia: '2862', compe: '048', cheque: '000173', conta: '0000982642', tipo: '5' },
      { banco: '001', agencia: '9999', compe: '999', cheque: '999999', conta: '9999999999', tipo: '9' },
      { banco: '000', agencia: '0000', compe: '000', cheque: '000000', conta: '0000000000', tipo: '0' },
    ].map((campos) => gera(campos).replace(/[^0-9]/g, ''));
    const linhas = [];
    for (const n of numeros) {
      for (let posicao = 0; posicao < 30; ++posicao) {
        for (let d = 0; d < 10; ++d) {
          const trocado = n.slice(0, posicao) + d + n.slice(posicao + 1);
          const formas = [trocado, `<${trocado.slice(0, 8)}<${trocado.slice(8, 18)}>${trocado.slice(18)}:`,
            `Banda ${trocado.slice(0, 15)} ${trocado.slice(15)}`];
          linhas.push(formas[(posicao + d) % formas.length]);
        }
      }
    }
    assert.ok(linhas.filter((l) => valida(l)).length > 30, 'valid bands among them');
    const r = validaLinhas(bytes(linhas.join('\r\n')));
    assert.deepEqual([...r.veredictos], linhas.map((l) => (valida(l) ? 1 : 0)));
  });
});

describe('validaLinhas com um destino para os veredictos', () => {
  const texto = Buffer.from(`${BANDA}\nxx\n`.repeat(70000), 'latin1');
  const esperado = validaLinhas(texto);

  test('escritos nele quando cabem, num novo quando não', () => {
    for (const tamanho of [esperado.linhas + 5, esperado.linhas, esperado.linhas - 1, 10, 0]) {
      const destino = new Uint8Array(tamanho);
      const r = validaLinhas(texto, destino);
      assert.deepEqual([r.linhas, r.validas], [esperado.linhas, esperado.validas]);
      assert.deepEqual(r.veredictos, esperado.veredictos, `destino de ${tamanho}`);
      assert.equal(r.veredictos.buffer === destino.buffer, tamanho >= esperado.linhas, `destino de ${tamanho}`);
    }
    const vazio = validaLinhas(new Uint8Array(), new Uint8Array(4));
    assert.equal(vazio.veredictos.length, 0);
    assert.throws(() => validaLinhas(texto, [0, 0]), { name: 'TypeError', message: /veredictos/ });
  });
});

describe('areaDeLinhas', () => {
  const bytes = (texto) => Buffer.from(texto, 'latin1');
  const linhas = Array.from({ length: 150000 }, (_, i) => [BANDA, 'xx', '', BANDA.replace('2', '3')][i % 4]).join('\n');

  test('as linhas escritas nela são julgadas como as de um Buffer', () => {
    const texto = bytes(linhas);
    const area = areaDeLinhas(texto.length);
    assert.equal(area.length, texto.length);
    area.set(texto);
    const esperado = validaLinhas(texto);
    assert.ok(texto.length > 1 << 20, 'several blocks');
    assert.deepEqual(validaLinhas(area), esperado);
    // A part of it; and the same area asked for again, with what it holds.
    assert.deepEqual(validaLinhas(area.subarray(BANDA.length + 1, 100)), validaLinhas(texto.subarray(BANDA.length + 1, 100)));
    const denovo = areaDeLinhas(10);
    assert.equal(denovo.byteOffset, area.byteOffset);
    assert.deepEqual([...denovo], [...texto.subarray(0, 10)]);
  });

  test('uma vista deixada para trás quando a memória cresce é recusada', () => {
    const area = areaDeLinhas(BANDA.length);
    area.set(bytes(BANDA));
    const parte = area.subarray(1);
    // An area as large as the whole memory: the memory grows.
    const maior = areaDeLinhas(area.buffer.byteLength);
    assert.notEqual(maior.buffer, area.buffer);
    assert.throws(() => validaLinhas(area), { name: 'RangeError', message: /areaDeLinhas/ });
    assert.throws(() => validaLinhas(parte), { name: 'RangeError', message: /areaDeLinhas/ });
    maior.set(bytes(`${BANDA}\nxx`));
    assert.deepEqual([...validaLinhas(maior.subarray(0, BANDA.length + 3)).veredictos], [1, 0]);
    assert.throws(() => areaDeLinhas(-1), { name: 'TypeError' });
    assert.throws(() => areaDeLinhas(1.5), { name: 'TypeError' });
  });
});
