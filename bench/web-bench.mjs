// The WebAssembly package against a straightforward JavaScript validator,
// side by side in one Node process on the same generated file: their
// verdict disagreements by class, and their speed per call and per batch.
//
//   node bench/web-bench.mjs [LINES]     (default 1000000; the file is kept in bench/out/)
//   node bench/web-bench.mjs LINES --lote
//       only validaLinhas on the file, best of 5 in processor time: prints
//       the file's path,
//       "validaLinhas NS ns/linha" with the lines in the engine's memory
//       (areaDeLinhas) and the verdicts written into the same array every
//       time (bench/run.sh sets it beside the native batch on the same
//       file), and "validaLinhas de um Buffer NS ns/linha", the plain call
//       on the file read into a Buffer
//
// Needs the package built (web/scripts/build.sh).  The file is generated
// through the package itself, in the mix of bench/BandMix.h (mostly
// valid bands in assorted layouts, some with a changed digit, 29 or 31
// digits, empty lines, garbage), plus two rarer kinds that show where the
// validators differ: a band followed, past the 255th byte, by more digits,
// and a band pushed past the 255th byte by what comes before it.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { valida, validaLinhas, gera, areaDeLinhas } from '../web/index.js';

const linhas = Number(process.argv[2] ?? 1_000_000);
const soLote = process.argv[3] === '--lote';
if (!Number.isInteger(linhas) || linhas <= 0 || (process.argv[3] !== undefined && !soLote)) {
  console.error('uso: node bench/web-bench.mjs [LINHAS [--lote]]');
  process.exit(2);
}

// ---- The straightforward validator: digits of the text, 30 of them, three
// modulus-10 check digits.  Written for this comparison only.
function modulo10(d, primeiro, ultimo) {
  let soma = 0;
  let peso = 2;
  for (let i = ultimo; i >= primeiro; --i) {
    const p = (d.charCodeAt(i) - 48) * peso;
    soma += p > 9 ? p - 9 : p;
    peso = 3 - peso;
  }
  return (10 - (soma % 10)) % 10;
}
function validaJS(texto) {
  const d = texto.replace(/[^0-9]/g, '');
  return d.length === 30
    && modulo10(d, 8, 17) === d.charCodeAt(7) - 48
    && modulo10(d, 0, 6) === d.charCodeAt(18) - 48
    && modulo10(d, 19, 28) === d.charCodeAt(29) - 48;
}
function validaLinhasJS(buffer) {
  const texto = buffer.toString('latin1');
  const partes = texto.split('\n');
  if (texto.endsWith('\n')) partes.pop();
  const veredictos = new Uint8Array(partes.length);
  let validas = 0;
  for (let i = 0; i < partes.length; ++i) {
    const ok = validaJS(partes[i]);
    veredictos[i] = ok ? 1 : 0;
    validas += ok ? 1 : 0;
  }
  return { linhas: partes.length, validas, veredictos };
}

// ---- The file -------------------------------------------------------------
function gerador(semente) {
  let s = semente >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function geraArquivo(n) {
  const aleatorio = gerador(20261215);
  const inteiro = (k) => Math.floor(aleatorio() * k);
  const digitos = (k) => Array.from({ length: k }, () => String(inteiro(10))).join('');
  const saida = [];
  for (let i = 0; i < n; ++i) {
    const banda = gera({
      banco: digitos(3), agencia: digitos(4), compe: digitos(3), cheque: digitos(6), conta: digitos(10),
      tipo: '5', prefixo: inteiro(100) < 20 ? digitos(3) : '',
    });
    const d = banda.replace(/[^0-9]/g, '');
    const p = inteiro(1000);
    let linha;
    if (p < 898) {
      linha = [banda, `${d.slice(0, 3)} ${d.slice(3, 7)} ${d[7]} ${d.slice(8, 11)} ${d.slice(11, 17)} `
        + `${d[17]} ${d[18]} ${d.slice(19, 29)} ${d[29]}`, d, `Banda: ${banda}`][inteiro(4)];
    } else if (p < 928) {
      const k = 1 + inteiro(7);
      linha = banda.slice(0, k) + String((Number(banda[k]) + 1) % 10) + banda.slice(k + 1);
    } else if (p < 948) {
      linha = banda.slice(0, 20) + banda.slice(21);
    } else if (p < 968) {
      linha = `${banda.slice(0, 20)}7${banda.slice(20)}`;
    } else if (p < 978) {
      linha = '';
    } else if (p < 998) {
      linha = Array.from({ length: 20 + inteiro(25) }, () => String.fromCharCode(33 + inteiro(94))).join('');
    } else if (p < 999) {
      linha = `${banda}${' '.repeat(240)}Lote 12`; // digits past the 255th byte
    } else {
      linha = `${'-'.repeat(240)}${banda}`; // the band pushed past the 255th byte
    }
    saida.push(linha);
  }
  return `${saida.join('\n')}\n`;
}

mkdirSync(new URL('./out/', import.meta.url), { recursive: true });
const arquivo = new URL(`./out/web-bands-${linhas}.txt`, import.meta.url);
if (!existsSync(arquivo)) writeFileSync(arquivo, geraArquivo(linhas), 'latin1');
const buffer = readFileSync(arquivo);
if (soLote) {
  // The lines in the engine's own memory (areaDeLinhas) and the verdicts
  // written into one array every time, as the native batch has its lines
  // in its own memory and clears and refills one vector; and the plain
  // call, lines copied in from a Buffer block by block, verdicts in a new
  // array.
  const area = areaDeLinhas(buffer.length);
  area.set(buffer);
  const destino = new Uint8Array(linhas + 1);
  let melhorArea = Infinity;
  let melhorBuffer = Infinity;
  let n = 0;
  // Processor time, as the native benchmark counts it: on a machine
  // shared with other work the wall clock says more of the others.
  const tempo = (bytes, veredictos) => {
    const t0 = process.cpuUsage();
    n = validaLinhas(bytes, veredictos).linhas;
    const t = process.cpuUsage(t0);
    return (t.user + t.system) * 1000;
  };
  for (let k = 0; k < 5; ++k) {
    melhorArea = Math.min(melhorArea, tempo(area, destino));
    melhorBuffer = Math.min(melhorBuffer, tempo(buffer));
  }
  console.log(arquivo.pathname);
  console.log(`validaLinhas ${(melhorArea / n).toFixed(2)} ns/linha`);
  console.log(`validaLinhas de um Buffer ${(melhorBuffer / n).toFixed(2)} ns/linha`);
  process.exit(0);
}
const textos = buffer.toString('latin1').split('\n');
textos.pop();
console.log(`arquivo: ${arquivo.pathname} (${(buffer.length / 1e6).toFixed(1)} MB, ${textos.length} linhas)`);

// ---- Verdicts side by side --------------------------------------------------
const nosso = validaLinhas(buffer);
const deles = validaLinhasJS(buffer);
if (nosso.linhas !== deles.linhas) throw new Error(`linhas: ${nosso.linhas} e ${deles.linhas}`);
const classes = new Map();
for (let i = 0; i < nosso.linhas; ++i) {
  if (nosso.veredictos[i] === deles.veredictos[i]) continue;
  const longa = Buffer.byteLength(textos[i], 'latin1') > 255 ? 'linha com mais de 255 bytes' : 'outra';
  const chave = `${longa}: motor ${nosso.veredictos[i] ? 'válida' : 'inválida'}, JS ${deles.veredictos[i] ? 'válida' : 'inválida'}`;
  classes.set(chave, (classes.get(chave) ?? 0) + 1);
}
console.log(`válidas: motor ${nosso.validas}, JS ${deles.validas}; discordâncias: ${[...classes.values()].reduce((a, b) => a + b, 0)}`);
for (const [chave, n] of classes) console.log(`  ${chave}: ${n}`);
for (let i = 0; i < textos.length; ++i) {
  if (valida(textos[i]) !== (nosso.veredictos[i] === 1)) throw new Error(`linha ${i + 1}: valida e validaLinhas discordam`);
}

// ---- Speed: best of several interleaved runs --------------------------------
function melhor(vezes, f) {
  let melhorTempo = Infinity;
  for (let k = 0; k < vezes; ++k) {
    const t0 = process.hrtime.bigint();
    f();
    const t = Number(process.hrtime.bigint() - t0) / 1e9;
    if (t < melhorTempo) melhorTempo = t;
  }
  return melhorTempo;
}
function porChamada(f) {
  return () => {
    let n = 0;
    for (let i = 0; i < textos.length; ++i) n += f(textos[i]) ? 1 : 0;
    return n;
  };
}

let chamadaMotor = Infinity;
let chamadaJS = Infinity;
let loteMotor = Infinity;
let loteJS = Infinity;
for (let rodada = 0; rodada < 5; ++rodada) {
  chamadaJS = Math.min(chamadaJS, melhor(1, porChamada(validaJS)));
  chamadaMotor = Math.min(chamadaMotor, melhor(1, porChamada(valida)));
  loteJS = Math.min(loteJS, melhor(1, () => validaLinhasJS(buffer)));
  loteMotor = Math.min(loteMotor, melhor(1, () => validaLinhas(buffer)));
}
const ns = (t) => ((t / textos.length) * 1e9).toFixed(0);
const meta = (razao, alvo) => `(meta: pelo menos ${alvo}x: ${razao >= alvo ? 'atingida' : 'NÃO atingida'})`;
console.log(`por chamada   JS ${ns(chamadaJS)} ns/linha, motor valida() ${ns(chamadaMotor)} ns/linha:`
  + ` motor ${(chamadaJS / chamadaMotor).toFixed(2)}x ${meta(chamadaJS / chamadaMotor, 1)}`);
console.log(`lote          JS split+valida ${(loteJS * 1e3).toFixed(0)} ms, motor validaLinhas() ${(loteMotor * 1e3).toFixed(0)} ms:`
  + ` motor ${(loteJS / loteMotor).toFixed(1)}x ${meta(loteJS / loteMotor, 20)}`);
console.log(`lote contra chamadas JS uma a uma: ${(chamadaJS / loteMotor).toFixed(1)}x`);
