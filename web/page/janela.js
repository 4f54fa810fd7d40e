// Form1's handlers in the page, each doing what the desktop window's does,
// with every rule asked of the band engine.

// The hints are tooltips, which only a pointer reaches.  Each is also
// written out in the list of hints the phone layout shows, and is its
// field's description for a screen reader.
for (const campo of document.querySelectorAll('#Form1 [title]')) {
  const termo = document.createElement('dt');
  termo.textContent = campo.closest('.campo').querySelector('.legenda').textContent;
  const dica = document.createElement('dd');
  dica.id = `dica-${campo.id}`;
  dica.textContent = campo.title;
  campo.setAttribute('aria-describedby', dica.id);
  document.querySelector('#dicas dl').append(termo, dica);
}

// Without the engine nothing on the window works: say so above it and turn
// every control off.
let motor;
try {
  motor = await import('../index.js');
} catch (erro) {
  document.getElementById('semMotor').hidden = false;
  for (const controle of document.querySelectorAll('#Form1 input, #Form1 button')) controle.disabled = true;
  throw erro;
}
const { completaZeros, dvAgencia, modulo11, gera, apara, leBanda } = motor;

const form = document.getElementById('Form1');
const $ = (id) => document.getElementById(id);
const [eComp, eBanco, eAgencia, eDVAgencia, eC1, eRazao, eConta, eC2, eCheque, eC3, eTipif] =
  ['eComp', 'eBanco', 'eAgencia', 'eDVAgencia', 'eC1', 'eRazao', 'eConta', 'eC2', 'eCheque', 'eC3', 'eTipif'].map($);
const [btGerar, Gerada1, eBanda, btValida, Gerada2, btSair] =
  ['btGerar', 'Gerada1', 'eBanda', 'btValida', 'Gerada2', 'btSair'].map($);
const partes = ['cComp', 'cBanco', 'cAgencia', 'cConta', 'cCheque'].map($);
const [cComp, cBanco, cAgencia, cConta, cCheque] = partes;
const caixa = $('caixa');

// ---- Leaving a top-line field ----------------------------------------------

function eCompExit() {
  eComp.value = completaZeros(eComp.value, 3);
}

function eBancoExit() {
  eBanco.value = completaZeros(eBanco.value, 3);
}

function eAgenciaExit() {
  eAgencia.value = completaZeros(eAgencia.value, 4);
  eDVAgencia.value = dvAgencia(eAgencia.value, eBanco.value);
  eC1.value = modulo11(eComp.value + eBanco.value + eAgencia.value);
}

function eContaExit() {
  eConta.value = completaZeros(eConta.value, 10);
  eC2.value = modulo11(eConta.value);
}

// Bound to both eCheque and eRazao: either way the cheque number is filled
// and C3 recomputed.
function eChequeExit() {
  eCheque.value = completaZeros(eCheque.value, 6);
  eC3.value = modulo11(eCheque.value);
}

const aoSair = new Map([
  [eComp, eCompExit], [eBanco, eBancoExit], [eAgencia, eAgenciaExit],
  [eRazao, eChequeExit], [eConta, eContaExit], [eCheque, eChequeExit],
]);

// ---- Commands -------------------------------------------------------------

function btGerarClick() {
  const prefixo = apara(eRazao.value);
  Gerada1.value = gera({
    banco: eBanco.value, agencia: eAgencia.value, compe: eComp.value,
    cheque: eCheque.value, conta: eConta.value, tipo: eTipif.value, prefixo,
  });
}

function btValidaClick() {
  const leitura = leBanda(eBanda.value);
  if (!leitura.valida) {
    for (const parte of partes) parte.value = '';
    Gerada2.value = 'Banda Magnética Inválida';
    caixa.showModal();
    return;
  }
  cComp.value = leitura.compe;
  cBanco.value = leitura.banco;
  cAgencia.value = leitura.agencia;
  cConta.value = leitura.conta;
  cCheque.value = leitura.cheque;
  Gerada2.value = 'Banda Magnética do Cheque correta!';
}

// A page cannot end its browser: a window opened by a script closes; any
// other shows that it was closed, and can be opened again as new.
function btSairClick() {
  window.close();
  form.hidden = true;
  $('fechada').hidden = false;
  $('btAbrir').focus();
}

$('btAbrir').addEventListener('click', () => {
  form.reset();
  $('fechada').hidden = true;
  form.hidden = false;
  entra(eComp);
});

btGerar.addEventListener('click', btGerarClick);
btValida.addEventListener('click', btValidaClick);
btSair.addEventListener('click', btSairClick);

// ---- Pasting and dropping: each field is one line --------------------------

// Unicode's mandatory line breaks: LF, VT, FF, CR, NEL, LS and PS.
const QUEBRA = /[\n\v\f\r\u0085\u2028\u2029]/;

// As in the window, a paste or a drop keeps its text up to the first line
// break, then the field's maximum length applies.  A browser would turn the
// breaks into spaces and keep the rest, so such an insertion is made here.
form.addEventListener('beforeinput', (ev) => {
  if (ev.inputType !== 'insertFromPaste' && ev.inputType !== 'insertFromDrop') return;
  const campo = ev.target;
  if (!(campo instanceof HTMLInputElement)) return;
  const texto = ev.data ?? ev.dataTransfer?.getData('text/plain') ?? '';
  const quebra = texto.search(QUEBRA);
  if (quebra === -1) return; // one line: the browser inserts it and applies the maximum length
  ev.preventDefault();
  insere(campo, texto.slice(0, quebra));
});

// Puts `texto` in place of the field's selection (where a drop lands, the
// selection is the drop point), cut to what the maximum length leaves room
// for, as one step the user can undo.
function insere(campo, texto) {
  const { selectionStart: inicio, selectionEnd: fim } = campo;
  if (campo.maxLength >= 0) {
    const cabe = Math.max(0, campo.maxLength - (campo.value.length - (fim - inicio)));
    texto = texto.slice(0, cabe);
    if (/[\uD800-\uDBFF]$/.test(texto)) texto = texto.slice(0, -1); // never half a character
  }
  if (texto === '' && inicio === fim) return;
  const feito = texto === ''
    ? document.execCommand('delete')
    : document.execCommand('insertText', false, texto);
  if (!feito) {
    campo.setRangeText(texto, inicio, fim, 'end');
    campo.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: texto }));
  }
}

// ---- Focus: Enter moves on as Tab does, in the window's tab order ----------

// The window's controls that take the focus, in tab order: enabled, shown,
// tab stops.
function cicloDaJanela() {
  return [...form.querySelectorAll('input, button')]
    .filter((el) => el.tabIndex > 0 && !el.disabled && el.getClientRects().length > 0)
    .sort((a, b) => a.tabIndex - b.tabIndex);
}

// Tab's cycle: the window's, then the buttons that read the band from a
// photo or the camera (below the box) while they are shown, then the
// window's again.  Enter keeps to the window's own cycle, as in the window:
// it never lands on a button that opens the file chooser or the camera.
function cicloDoTab() {
  const leitura = [...document.querySelectorAll('#leitura button')]
    .filter((el) => !el.disabled && el.getClientRects().length > 0);
  return [...cicloDaJanela(), ...leitura];
}

// An edit reached from the keyboard selects its whole text.
function entra(el) {
  el.focus();
  if (el instanceof HTMLInputElement) el.select();
}

function avanca(passo, controles = cicloDaJanela()) {
  if (controles.length === 0) return;
  const atual = controles.indexOf(document.activeElement);
  const proximo = atual === -1
    ? (passo > 0 ? 0 : controles.length - 1)
    : (atual + passo + controles.length) % controles.length;
  if (controles[proximo] !== document.activeElement) entra(controles[proximo]);
}

function teclaDoCiclo(ev) {
  if (ev.isComposing || ev.ctrlKey || ev.altKey || ev.metaKey) return;
  if (ev.key === 'Tab') {
    ev.preventDefault();
    avanca(ev.shiftKey ? -1 : 1, cicloDoTab());
  } else if (ev.key === 'Enter' && ev.target instanceof HTMLInputElement && form.contains(ev.target)) {
    // On a button Enter presses it, and the focus stays there.
    ev.preventDefault();
    avanca(1);
  }
}

form.addEventListener('keydown', teclaDoCiclo);
$('leitura').addEventListener('keydown', teclaDoCiclo);

form.addEventListener('submit', (ev) => ev.preventDefault());

// The exit rules run whenever the focus leaves the field inside the page,
// not when the page itself loses the focus to another window.
form.addEventListener('focusout', (ev) => {
  const regra = aoSair.get(ev.target);
  if (regra && (ev.relatedTarget !== null || document.hasFocus())) regra();
});

// A click on a label, on the background or on a display field leaves the
// focus where it is; a click on a button gives it the focus first, so the
// field just left is filled before the command runs.
form.addEventListener('mousedown', (ev) => {
  const alvo = ev.target.closest('input, button');
  if (alvo === null || alvo.disabled) {
    ev.preventDefault();
  } else if (alvo instanceof HTMLButtonElement && document.activeElement !== alvo) {
    alvo.focus();
  }
});

// The box keeps its OK button focused, as a modal message box does, even
// when the window behind it is clicked.
caixa.addEventListener('mousedown', (ev) => {
  if (ev.target !== $('caixaOK')) ev.preventDefault();
});

// Reading from a photo or the camera starts its worker now, so that the
// page asks nothing of the network once it is ready.  Without it the
// window works as before.
try {
  await import('./leitura.js');
} catch (erro) {
  console.warn('leitura de fotos indisponível:', erro);
}

// The page is ready once the engine has loaded: the focus goes to eComp.
document.documentElement.dataset.pronta = '1';
entra(eComp);
