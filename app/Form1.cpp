#include "Form1.h"

#include "PictureBand.h"

#include <algorithm>

TForm1* Form1 = nullptr;

namespace {

constexpr std::size_t kShortTextMax = 255;

std::string OneCharacter(char c) { return std::string(1, c); }

} // namespace

TForm1::TForm1()
    : TForm(Form1Layout()),
      Label1(FindLabel("Label1")), eComp(FindEdit("eComp")), eBanco(FindEdit("eBanco")),
      eAgencia(FindEdit("eAgencia")), eC1(FindEdit("eC1")), eConta(FindEdit("eConta")),
      eC2(FindEdit("eC2")), eCheque(FindEdit("eCheque")), eC3(FindEdit("eC3")),
      Label2(FindLabel("Label2")), Label3(FindLabel("Label3")), Label4(FindLabel("Label4")),
      Label5(FindLabel("Label5")), Label6(FindLabel("Label6")), Label7(FindLabel("Label7")),
      Label8(FindLabel("Label8")), Label9(FindLabel("Label9")), btGerar(FindButton("btGerar")),
      Gerada1(FindLabel("Gerada1")), Label11(FindLabel("Label11")), eBanda(FindEdit("eBanda")),
      btValida(FindButton("btValida")), Gerada2(FindLabel("Gerada2")), btSair(FindButton("btSair")),
      Label10(FindLabel("Label10")), Label12(FindLabel("Label12")), cComp(FindEdit("cComp")),
      cBanco(FindEdit("cBanco")), cAgencia(FindEdit("cAgencia")), cConta(FindEdit("cConta")),
      cCheque(FindEdit("cCheque")), eDVAgencia(FindEdit("eDVAgencia")), Label13(FindLabel("Label13")),
      eRazao(FindEdit("eRazao")), Label14(FindLabel("Label14")), eTipif(FindEdit("eTipif")),
      Label15(FindLabel("Label15"))
{
    BindKeyPress("EnterPress", [this](TObject* s, char& k) { EnterPress(s, k); });
    BindNotify("btGerarClick", [this](TObject* s) { btGerarClick(s); });
    BindNotify("eCompExit", [this](TObject* s) { eCompExit(s); });
    BindNotify("eBancoExit", [this](TObject* s) { eBancoExit(s); });
    BindNotify("eAgenciaExit", [this](TObject* s) { eAgenciaExit(s); });
    BindNotify("eContaExit", [this](TObject* s) { eContaExit(s); });
    BindNotify("eChequeExit", [this](TObject* s) { eChequeExit(s); });
    BindNotify("btValidaClick", [this](TObject* s) { btValidaClick(s); });
    BindNotify("btSairClick", [this](TObject* s) { btSairClick(s); });
    BindDrop("eBandaDragDrop", [this](TObject* s, const TDropped& d) { eBandaDragDrop(s, d); });
    RestoreComponent("CMC7", [this](std::string_view name, const TPropertyValue& value) {
        return CMC7.RestoreProperty(name, value);
    });
}

// Enter moves to the next field, as Tab does, instead of reaching the field.
void TForm1::EnterPress(TObject* /*Sender*/, char& Key)
{
    if (Key == '\r') {
        Key = '\0';
        FocusNext();
    }
}

std::string TForm1::CompletaZeros(std::string_view Text, int Width)
{
    return TCMC7::CompletaZeros(Text, Width);
}

void TForm1::eCompExit(TObject* /*Sender*/)
{
    WriteText(eComp, CompletaZeros(ReadText(eComp), 3));
}

void TForm1::eBancoExit(TObject* /*Sender*/)
{
    WriteText(eBanco, CompletaZeros(ReadText(eBanco), 3));
}

void TForm1::eAgenciaExit(TObject* /*Sender*/)
{
    WriteText(eAgencia, CompletaZeros(ReadText(eAgencia), 4));
    WriteText(eDVAgencia, OneCharacter(CMC7.DVAgencia(ReadText(eAgencia), ReadText(eBanco))));
    std::string topLine = ReadText(eComp) + ReadText(eBanco) + ReadText(eAgencia);
    topLine.resize(std::min(topLine.size(), kShortTextMax));
    WriteText(eC1, OneCharacter(CMC7.Modulo11(topLine)));
}

void TForm1::eContaExit(TObject* /*Sender*/)
{
    WriteText(eConta, CompletaZeros(ReadText(eConta), 10));
    WriteText(eC2, OneCharacter(CMC7.Modulo11(ReadText(eConta))));
}

// Bound to both eCheque and eRazao: either way the cheque number is filled
// and C3 recomputed.
void TForm1::eChequeExit(TObject* /*Sender*/)
{
    WriteText(eCheque, CompletaZeros(ReadText(eCheque), 6));
    WriteText(eC3, OneCharacter(CMC7.Modulo11(ReadText(eCheque))));
}

void TForm1::btGerarClick(TObject* /*Sender*/)
{
    const std::string prefixo = TCMC7::Apara(ReadText(eRazao));
    WriteText(Gerada1, CMC7.GeraCMC7(ReadText(eBanco), ReadText(eAgencia), ReadText(eComp),
                                     ReadText(eCheque), ReadText(eConta), ReadText(eTipif),
                                     prefixo));
}

void TForm1::btValidaClick(TObject* /*Sender*/)
{
    const std::string banda = ReadText(eBanda);
    if (!CMC7.ValidaCMC7(banda)) {
        for (TEdit* part : {cComp, cBanco, cAgencia, cConta, cCheque}) {
            WriteText(part, "");
        }
        WriteText(Gerada2, "Banda Magn\xE9tica Inv\xE1lida");
        MessageBox("BANDA INV\xC1LIDA !");
        return;
    }
    WriteText(cComp, CMC7.ExtraiCompe(banda));
    WriteText(cBanco, CMC7.ExtraiBanco(banda));
    WriteText(cAgencia, CMC7.ExtraiAgencia(banda));
    WriteText(cConta, CMC7.ExtraiConta(banda));
    WriteText(cCheque, CMC7.ExtraiCheque(banda));
    WriteText(Gerada2, "Banda Magn\xE9tica do Cheque correta!");
}

// A picture file dropped on the band field: it is read in the background,
// the window working meanwhile; its band goes into the field as a cheque
// reader would put it there, and is validated as "Validar a Banda" does.
// Without a band, or with anything but one picture of this computer, a
// message says so and the field keeps what it held.  One picture at a time.
void TForm1::eBandaDragDrop(TObject* /*Sender*/, const TDropped& Dropped)
{
    if (lendoImagem_) {
        MessageBox("Uma imagem ainda est\xE1 sendo lida; solte a pr\xF3xima quando a leitura terminar.");
        return;
    }
    if (Dropped.Files.size() + Dropped.Others.size() != 1) {
        MessageBox("Solte um \xFAnico arquivo de imagem (PNG, JPEG, TIFF ou WebP) sobre a banda.");
        return;
    }
    if (Dropped.Files.empty()) {
        MessageBox("S\xF3 arquivos deste computador podem ser lidos; salve a imagem antes de solt\xE1-la:\n"
                   + Dropped.Others.front());
        return;
    }
    lendoImagem_ = true;
    RunInBackground([this, le = LeImagem, caminho = Dropped.Files.front(), antes = ReadText(eBanda)]() -> TBackgroundResult {
        TBandaDaImagem lida = le ? le(caminho) : TBandaDaImagem{};
        return [this, antes, lida = std::move(lida)] { ImagemLida(antes, lida); };
    });
}

// The band read lands in the field only if the field still holds what it
// held at the drop: what the user typed or pasted meanwhile stands.
void TForm1::ImagemLida(const std::string& bandaAntes, const TBandaDaImagem& lida)
{
    lendoImagem_ = false;
    if (!lida.Encontrada) {
        MessageBox(lida.Mensagem.empty() ? std::string("N\xE3o foi poss\xEDvel ler a imagem.") : lida.Mensagem);
        return;
    }
    if (ReadText(eBanda) != bandaAntes) {
        MessageBox("A banda foi alterada enquanto a imagem era lida, e ficou como est\xE1. A banda da imagem \xE9:\n"
                   + lida.Banda);
        return;
    }
    WriteText(eBanda, lida.Banda);
    btValidaClick(eBanda);
}

void TForm1::btSairClick(TObject* /*Sender*/)
{
    Terminate();
}
