// Form1's stored layout: every control with its place, size, texts, font,
// colours, flags, tab order, hint and bound handlers, and the CMC7
// component with its stored properties.  Positions are client-area pixels
// at 96 dots per inch.
#include "Form1.h"

namespace {

constexpr TColor kGreen{0, 128, 0};
constexpr TColor kRed{255, 0, 0};
constexpr TColor kBlue{0, 0, 255};
constexpr TColor kBlack{0, 0, 0};

// The colour is a TColorRef, so callers pass either one of the fixed colours above or a
// TSystemColor such as WindowText.
TFontDesc Font(const char* name, int pixels, TColorRef color, bool bold, bool italic = false)
{
    return {name, pixels, color, bold, italic};
}

// These fonts are shared by many controls and copied into each description. They may be filled
// only during start-up, so another source's static initialiser that called Form1Layout could find
// them still empty.
const TFontDesc kHeadingFont = Font("MS Sans Serif", 16, kGreen, true, true);
const TFontDesc kCaptionFont = Font("MS Sans Serif", 11, kRed, true);
const TFontDesc kPartFont = Font("MS Sans Serif", 11, kBlue, true);

// With std::nullopt the description carries no font of its own, as for Label10, Label12 and
// Label15. Fields not set here keep TControlDesc's defaults.
TControlDesc Label(const char* name, int left, int top, int width, int height,
                   const char* caption, std::optional<TFontDesc> font)
{
    TControlDesc d;
    d.kind = TControlKind::Label;
    d.name = name;
    d.left = left, d.top = top, d.width = width, d.height = height;
    d.text = caption;
    d.font = std::move(font);
    return d;
}

// A maxLength of 0 means no limit, which is how eBanda takes a band of any length. An empty onExit
// leaves the field without an exit rule.
TControlDesc Edit(const char* name, int left, int top, int width, int height, const char* text,
                  int maxLength, int tabOrder, const char* onExit = "")
{
    TControlDesc d;
    d.kind = TControlKind::Edit;
    d.name = name;
    d.left = left, d.top = top, d.width = width, d.height = height;
    d.text = text;
    d.maxLength = maxLength;
    d.tabStop = true;
    d.tabOrder = tabOrder;
    d.onExit = onExit;
    return d;
}

// A disabled field that only shows a computed check digit.
TControlDesc Display(const char* name, int left, int width, int tabOrder)
{
    // Top 56 and height 21 put the field in one row with the top line's edits. Edit sets tabStop
    // and a tab order too, but the focus skips the field because it is disabled.
    TControlDesc d = Edit(name, left, 56, width, 21, "0", 1, tabOrder);
    d.enabled = false;
    return d;
}

// Like WithHint and WithFont, this takes a finished description by value and returns the changed
// copy, so the calls nest inside the control list: eBanda is Edit, then WithFont, then WithDrop.
TControlDesc WithDrop(TControlDesc d, const char* onFilesDropped)
{
    d.onFilesDropped = onFilesDropped;
    return d;
}

TControlDesc WithHint(TControlDesc d, const char* hint)
{
    d.hint = hint;
    return d;
}

TControlDesc WithFont(TControlDesc d, const TFontDesc& font)
{
    d.font = font;
    return d;
}

TControlDesc Button(const char* name, int left, int top, int width, int height,
                    const char* caption, const TFontDesc& font, int tabOrder, const char* onClick)
{
    TControlDesc d;
    d.kind = TControlKind::Button;
    d.name = name;
    d.left = left, d.top = top, d.width = width, d.height = height;
    d.text = caption;
    d.font = font;
    d.tabStop = true;
    d.tabOrder = tabOrder;
    d.onClick = onClick;
    return d;
}

// Handler names here must match the names that TForm1's constructor binds, and control names must
// match its FindLabel, FindEdit and FindButton calls. The texts are UTF-8, unlike the single-byte
// escapes in the messages of Form1.cpp.
TFormDesc MakeLayout()
{
    TFormDesc f;
    f.name = "Form1";
    f.caption = "Exemplo de Uso do Componente TCMC7";
    // Width and height are those of the whole window with its frame, as the layout test checks,
    // while the controls' positions count from the client area.
    f.left = 299, f.top = 204, f.width = 507, f.height = 409;
    f.color = TSystemColor::ButtonFace;
    f.font = Font("MS Sans Serif", 11, TSystemColor::WindowText, false);
    // Enter is handled once for the whole form, so no edit names a key handler of its own.
    f.keyPreview = true;
    f.onKeyPress = "EnterPress";

    // Built ahead of the list because clearing tabStop is a change that none of the helpers makes.
    TControlDesc eDVAgencia = WithHint(Display("eDVAgencia", 134, 14, 3), "Dígito da Agência");
    eDVAgencia.tabStop = false;

    // The focus follows each tabOrder and not the place in this list: eRazao stands near the end,
    // yet its order 5 puts it between eAgencia (2) and eConta (6). The orders run from 0 to 19
    // without repeats, disabled fields included. A control added or removed also changes the count
    // that the layout test expects.
    f.controls = {
        Label("Label1", 0, 16, 273, 20, "Digitação do cheque pela Linha1", kHeadingFont),
        Edit("eComp", 8, 56, 33, 21, "000", 3, 0, "eCompExit"),
        Edit("eBanco", 52, 56, 33, 21, "000", 3, 1, "eBancoExit"),
        Edit("eAgencia", 98, 56, 33, 21, "0000", 4, 2, "eAgenciaExit"),
        Display("eC1", 161, 17, 4),
        WithHint(Edit("eConta", 231, 56, 74, 21, "0000000000", 10, 6, "eContaExit"),
                 "Digitar o número da conta com o Dígito.\n"
                 "Não há um critério único para cálculo do DV da Conta.\n"
                 "Quando o DV for \"X\" colocar \"0\" (zero)"),
        Display("eC2", 310, 17, 7),
        Edit("eCheque", 347, 56, 49, 21, "000000", 6, 8, "eChequeExit"),
        Display("eC3", 408, 17, 9),
        Label("Label2", 8, 43, 32, 13, "Comp", kCaptionFont),
        Label("Label3", 52, 43, 37, 13, "Banco", kCaptionFont),
        Label("Label4", 98, 43, 47, 13, "Agência", kCaptionFont),
        Label("Label5", 161, 43, 16, 13, "C1", kCaptionFont),
        Label("Label6", 247, 43, 34, 13, "Conta", kCaptionFont),
        Label("Label7", 310, 43, 16, 13, "C2", kCaptionFont),
        Label("Label8", 347, 43, 44, 13, "Cheque", kCaptionFont),
        Label("Label9", 408, 43, 16, 13, "C3", kCaptionFont),
        Button("btGerar", 8, 96, 105, 25, "Gerar a Banda", Font("MS Sans Serif", 11, kBlue, true), 11,
               "btGerarClick"),
        Label("Gerada1", 120, 100, 10, 18, "0", Font("Tahoma", 15, kBlack, true)),
        Label("Label11", 0, 168, 294, 20, "Capturando com Leitor de Cheques", kHeadingFont),
        WithDrop(WithFont(Edit("eBanda", 8, 192, 321, 24, "", 0, 12), Font("MS Sans Serif", 13, kRed, true)),
                 "eBandaDragDrop"),
        Button("btValida", 8, 264, 121, 25, "Validar a Banda",
               Font("MS Sans Serif", 11, TSystemColor::WindowText, true), 13, "btValidaClick"),
        Label("Gerada2", 136, 268, 7, 16, "0", Font("Arial", 13, kRed, true)),
        Button("btSair", 192, 312, 97, 25, "Fechar",
               Font("MS Sans Serif", 13, TSystemColor::WindowText, true), 14, "btSairClick"),
        Label("Label10", 8, 352, 98, 13, "Componente TCMC7", std::nullopt),
        Label("Label12", 124, 352, 170, 13, "Banda CMC-7 de cheques", std::nullopt),
        WithFont(Edit("cComp", 8, 224, 33, 21, "000", 0, 15), kPartFont),
        WithFont(Edit("cBanco", 56, 224, 33, 21, "000", 0, 16), kPartFont),
        WithFont(Edit("cAgencia", 104, 224, 41, 21, "0000", 0, 17), kPartFont),
        WithFont(Edit("cConta", 160, 224, 89, 21, "0000000000", 0, 18), kPartFont),
        WithFont(Edit("cCheque", 264, 224, 65, 21, "000000", 0, 19), kPartFont),
        eDVAgencia,
        Label("Label13", 187, 43, 37, 13, "Razão", kCaptionFont),
        WithHint(Edit("eRazao", 187, 56, 38, 21, "", 4, 5, "eChequeExit"),
                 "Campo com tamanho variável de acordo com cada banco.\n"
                 "Este campo esta no CMC7 antes do número da conta.\n"
                 "<23728624>0480001735>9*466*00982642:\n"
                 "No caso do Banco acima é 466"),
        Label("Label14", 440, 43, 30, 13, "Tipif.", kCaptionFont),
        WithHint(Edit("eTipif", 440, 56, 17, 21, "5", 1, 10),
                 "5-Comum\n6-Bancário\n7-Salário\n8-Administrativo\n9-Transferência"),
        Label("Label15", 432, 352, 24, 13, "2026", std::nullopt),
    };
    // The component's name must equal the one given to RestoreComponent in TForm1's constructor,
    // which hands each stored property to CMC7.RestoreProperty.
    f.components = {{"CMC7", "TCMC7", {{"Valido", false}}}};
    return f;
}

} // namespace

const TFormDesc& Form1Layout()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Later calls return the same object.
    static const TFormDesc layout = MakeLayout();
    return layout;
}
