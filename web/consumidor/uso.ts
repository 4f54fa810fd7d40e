// Type-checked against the package's declarations.
import {
  valida, leBanda, gera, validaLinhas, areaDeLinhas, leImagem, desenhaSvg, desenhaImagem,
  type Leitura, type VeredictoLinhas, type BandaDaImagem, type Ponto,
} from 'cmc7-banda';

const ok: boolean = valida('<23728624<0480001735>900009826421:');
const r: Leitura = leBanda('237286240480001735900009826421');
const digito: string = r.verificadores[0]?.calculado ?? '';
const banda: string = gera({ banco: '237', agencia: '2862', compe: '048', cheque: '000173', conta: '0000098264', tipo: '5' });
const lote: VeredictoLinhas = validaLinhas(new Uint8Array([10]));
const n: number = lote.veredictos[0] ?? 0;
const area: Uint8Array = areaDeLinhas(16);
validaLinhas(area.subarray(0, 8));
// @ts-expect-error the fields are texts
gera({ banco: 237, agencia: '2862', compe: '048', cheque: '000173', conta: '0000098264', tipo: '5' });
const foto: BandaDaImagem = leImagem(desenhaImagem('<1:', 300));
const canto: Ponto = foto.cantos[3];
const confianca: number = foto.confiancas[0] ?? 0;
const svg: string = desenhaSvg('<23728624<0480001735>900009826421:');
leImagem({ data: new Uint8ClampedArray(4), width: 1, height: 1 });
// @ts-expect-error the pixels are bytes in a typed array
leImagem({ data: [0, 0, 0, 255], width: 1, height: 1 });
export { ok, digito, banda, n, area, canto, confianca, svg };
