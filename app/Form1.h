// The example window: types a cheque's top line, generates its band,
// validates a band captured by a cheque reader (or read from a picture
// dropped on the band field) and shows its parts.
#pragma once

#include "CMC7.h"
#include "PictureBand.h"
#include "Toolkit.h"

#include <functional>
#include <string>
#include <string_view>

// The window's stored layout description.
const TFormDesc& Form1Layout();

class TForm1 : public TForm {
public:
    TForm1();

    TLabel* Label1;
    TEdit* eComp;
    TEdit* eBanco;
    TEdit* eAgencia;
    TEdit* eC1;
    TEdit* eConta;
    TEdit* eC2;
    TEdit* eCheque;
    TEdit* eC3;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label8;
    TLabel* Label9;
    TButton* btGerar;
    TLabel* Gerada1;
    TLabel* Label11;
    TEdit* eBanda;
    TButton* btValida;
    TLabel* Gerada2;
    TCMC7 CMC7;
    TButton* btSair;
    TLabel* Label10;
    TLabel* Label12;
    TEdit* cComp;
    TEdit* cBanco;
    TEdit* cAgencia;
    TEdit* cConta;
    TEdit* cCheque;
    TEdit* eDVAgencia;
    TLabel* Label13;
    TEdit* eRazao;
    TLabel* Label14;
    TEdit* eTipif;
    TLabel* Label15;

    void EnterPress(TObject* Sender, char& Key);
    void btGerarClick(TObject* Sender);
    void eCompExit(TObject* Sender);
    void eBancoExit(TObject* Sender);
    void eAgenciaExit(TObject* Sender);
    void eContaExit(TObject* Sender);
    void eChequeExit(TObject* Sender);
    void btValidaClick(TObject* Sender);
    void eBandaDragDrop(TObject* Sender, const TDropped& Dropped);
    void btSairClick(TObject* Sender);

    // Text with zeros on its left up to Width characters (at most twelve
    // zeros are added; a longer text is left as it is).
    static std::string CompletaZeros(std::string_view Text, int Width);

    // How a dropped picture is read, in the background; the tests put a
    // reader they can hold in its place.
    std::function<TBandaDaImagem(const std::string& caminho)> LeImagem = LeBandaDaImagem;

private:
    // The band read from a dropped picture, back on the window's thread;
    // `bandaAntes` is what the band field held when the picture was dropped.
    void ImagemLida(const std::string& bandaAntes, const TBandaDaImagem& lida);

    bool lendoImagem_ = false;
};

extern TForm1* Form1;
