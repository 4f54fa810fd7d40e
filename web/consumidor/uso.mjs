// A fresh project's use of the packed package: the same calls a reader of
// the package's README would make.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  valida, leBanda, gera, completaLinha, validaLinhas, areaDeLinhas, desenhaSvg, desenhaImagem, leImagem,
} from 'cmc7-banda';

assert.equal(valida('<23728624<0480001735>900009826421:'), true);
assert.equal(leBanda('<23728624>0480001735>9*466*00982642:').conta, '4660098264');
assert.equal(gera({ banco: '237', agencia: '2862', compe: '048', cheque: '000173', conta: '0000098264', tipo: '5', prefixo: '466' }),
  '<23728624<0480001735>946600982642:');
assert.equal(completaLinha({ compe: '18', banco: '341', agencia: '123' }).c1, '6');
const r = validaLinhas(Buffer.from('<23728624<0480001735>900009826421:\nlixo\n'));
assert.deepEqual([r.linhas, r.validas, [...r.veredictos]], [2, 1, [1, 0]]);
// The same lines written into the engine's memory and judged there.
const linhas = new TextEncoder().encode('<23728624<0480001735>900009826421:\nlixo\n');
const area = areaDeLinhas(linhas.length);
area.set(linhas);
assert.deepEqual([...validaLinhas(area).veredictos], [1, 0]);
// The band drawn and read back from its picture.
const banda = '<23728624<0480001735>946600982642:';
assert.match(desenhaSvg(banda), /^<\?xml[^]*<svg [^]*<\/svg>\n$/);
const lida = leImagem(desenhaImagem(banda, 300));
assert.deepEqual([lida.lida, lida.texto, lida.confiancas.length, lida.cantos.length], [true, banda, 34, 4]);
const pacote = JSON.parse(readFileSync(new URL('./node_modules/cmc7-banda/package.json', import.meta.url)));
console.log(`cmc7-banda ${pacote.version} instalado do pacote e usado: ok`);
