// Runs the built tool's picture commands, desenha and le-imagem, on pictures
// made here, and checks what they print, write and how they exit.
#include "ImageFiles.h"
#include "WebpWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// status starts at -1, which no finished run produces. Run stores the exit code there, or 128 plus
// the signal number for a killed process.
struct Result {
    int status = -1;
    std::string out, err;
};

// Binary mode keeps CR LF and picture bytes unchanged. A file that cannot be opened gives an empty
// string, which lets a test poll for output that does not exist yet.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a folder of its own and starts the real executable in a child process, so that
// arguments, streams, files and exit status are checked as a shell would see them.
class ImageTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name together keep tests that run at the same time in
        // separate processes out of each other's files.
        dir_ = fs::temp_directory_path() / ("cmc7-imagens-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // Symbolic links are removed as links; the devices that some tests point them at are left
    // alone.
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string File(const std::string& name, const std::string& content) const
    {
        // The temporary stream is closed at the end of this statement, so the content is in the
        // file before the path is returned and the tool can read it.
        std::ofstream(dir_ / name, std::ios::binary) << content;
        return Path(name);
    }

    // Runs cmc7 with `input` on standard input; standard output to a file,
    // or to `device`, or to a pipe nobody reads.
    Result Run(const std::vector<std::string>& words, const std::string& input = "", const std::string& device = "",
               bool closedPipe = false) const
    {
        // These three files lie in the test folder and are rewritten by every call. A test that
        // lists the folder must therefore expect them or remove them first.
        const std::string in = File("entrada", input), out = Path("saida"), err = Path("erros");
        int fds[2] = {-1, -1};
        if (closedPipe) {
            EXPECT_EQ(::pipe(fds), 0);
        }
        const pid_t pid = ::fork();
        // The child sets up its three standard streams by number and then hands over to Exec,
        // which does not return, so no test code after this block runs twice.
        if (pid == 0) {
            ::dup2(::open(in.c_str(), O_RDONLY), 0);
            // The child keeps only its copy on descriptor 1. If it kept the reading end as well,
            // it would be a reader of its own pipe and a write would not raise SIGPIPE.
            if (closedPipe) {
                ::dup2(fds[1], 1);
                ::close(fds[0]);
                ::close(fds[1]);
            } else {
                ::dup2(::open(device.empty() ? out.c_str() : device.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            }
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            Exec(words, tool_);
        }
        // The parent drops its own copies too, as it neither reads the output nor writes to it.
        if (closedPipe) {
            ::close(fds[0]);
            ::close(fds[1]);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        Result r;
        // This follows the shell's convention: a child ended by SIGPIPE, signal 13, is reported as
        // 128 + 13 = 141.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Output sent to a device or to the closed pipe is not captured; reading the file here
        // would return what an earlier run had left in it.
        r.out = device.empty() && !closedPipe ? Slurp(out) : "";
        r.err = Slurp(err);
        return r;
    }

    // Replaces the calling process, so it is to be called in a forked child. The default for tool
    // is the built one; a test that changes tool_ reaches Exec through Run, which passes it on.
    static void Exec(const std::vector<std::string>& words, const std::string& tool = CMC7_TOOL)
    {
        // execv takes pointers to non-const characters but does not write through them, which
        // makes the casts acceptable. The array borrows the strings, so words and tool must stay
        // alive until the call.
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const std::string& w : words) {
            argv.push_back(const_cast<char*>(w.c_str()));
        }
        // execv finds the end of the arguments by this null pointer. If it fails, _exit leaves
        // with 127 without running the exit handlers or flushing the buffers inherited from the
        // test process.
        argv.push_back(nullptr);
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }

    // The names in the test folder, temporary files included.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        // A directory is listed in no particular order, so the names are sorted to compare with a
        // fixed list. The order is by bytes: banda.PNG comes before banda.jpeg.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A picture drawn by the tool, decoded.
    cmc7::GrayImage Drawn(const std::string& band, const std::string& dpi = "300")
    {
        // The picture passes through a PNG file, which is lossless, so the returned pixels are
        // those the tool drew. The file is removed afterwards to keep the folder's listing free of
        // it.
        const std::string png = Path("desenho.png");
        EXPECT_EQ(Run({"desenha", "--banda", band, "--dpi", dpi, "--saida", png}).status, 0);
        cmc7::GrayImage g;
        // The reader returns an error text, empty on success, and hands over each page through the
        // callback; the page is moved out because it is a temporary.
        EXPECT_EQ(cmc7::LeArquivoImagem(png, [&](cmc7::PaginaImagem&& p) { g = std::move(p.Imagem); }), "");
        fs::remove(png);
        return g;
    }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        return File(name, std::string(bytes.begin(), bytes.end()));
    }

    fs::path dir_;
    // A test may point this at a copy of the tool, as the one about the missing helper program
    // does.
    std::string tool_ = CMC7_TOOL; // the cmc7 that Run runs
};

// The band carries 237 and 2862 in its first group, 048, 000173 and the type 5 in the second, and
// 4660098264 in the third, each group with check digits among them. It has 34 characters, a number
// that later checks rely on.
const std::string kBand = "<23728624<0480001735>946600982642:";
const std::string kHeader = "arquivo\tpagina\tbanda\tsituacao\tmotivo\tcompe\tbanco\tagencia\tcheque\tconta\n";
// The last five cells of a valid row for kBand, in the order of kHeader: compe, banco, agencia,
// cheque, conta.
const std::string kParts = "048\t237\t2862\t000173\t4660098264";

TEST_F(ImageTool, AjudaMostraOsComandos)
{
    const Result general = Run({"--help"});
    // The line break and the two spaces tie the match to an entry in the command list, so a
    // mention of the word elsewhere in the help would not do.
    EXPECT_NE(general.out.find("\n  desenha "), std::string::npos);
    EXPECT_NE(general.out.find("\n  le-imagem ARQUIVO..."), std::string::npos);
    for (const std::string command : {"desenha", "le-imagem"}) {
        const Result help = Run({command, "--help"});
        EXPECT_EQ(help.status, 0);
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        EXPECT_EQ(help.out.rfind("Uso: cmc7 " + command + " ", 0), 0U) << help.out;
    }
}

TEST_F(ImageTool, SemOProgramaAuxiliarUmaMensagem)
{
    // A cmc7 copied alone has no cmc7-imagens beside it: the picture
    // commands say so, the others work as ever.
    tool_ = Path("cmc7");
    // Only the main program is copied into the test folder, which leaves the helper out of its
    // reach.
    fs::copy_file(CMC7_TOOL, tool_);
    for (const std::string command : {"desenha", "le-imagem"}) {
        const Result r = Run({command, "--help"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "cmc7: " + command +
                             ": o programa auxiliar cmc7-imagens não pôde ser executado: arquivo não encontrado\n");
    }
    // digitos needs no pictures, so it has to succeed without the helper.
    EXPECT_EQ(Run({"digitos", "--banco", "1"}).status, 0);
}

// ---- desenha ----

// The resolution a picture file records, in dots per inch (rounded), read
// from its own header: PNG pHYs (per metre), JFIF density (per inch),
// TIFF XResolution and YResolution with ResolutionUnit inch; 0 when it
// records none, -1 when X and Y differ.
long RecordedDpi(const std::string& b)
{
    // Reading past the end gives 0, so a short or damaged file leads to a wrong answer and a
    // failed check, not to an access outside the string.
    const auto u8 = [&](std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0U; };
    // Reads n bytes with the most significant first: 01 2C gives 300.
    const auto big = [&](std::size_t i, int n) {
        std::uint64_t v = 0;
        for (int k = 0; k < n; ++k) {
            v = v << 8 | u8(i + static_cast<std::size_t>(k));
        }
        return v;
    };
    // Two different densities would stretch the picture, so they give -1, which equals no
    // resolution that a test asks for.
    const auto fromXY = [](double x, double y) { return x != y ? -1L : std::lround(x); };
    if (b.rfind("\x89PNG", 0) == 0) {
        // After the four letters come X and Y, four bytes each, and the unit, where 1 means metre.
        // 300 dpi is stored as 11811 per metre, and 11811 × 0.0254 = 299.9994 rounds back to 300.
        const std::size_t at = b.find("pHYs");
        return at == std::string::npos || u8(at + 12) != 1 ? 0
            : fromXY(static_cast<double>(big(at + 4, 4)) * 0.0254, static_cast<double>(big(at + 8, 4)) * 0.0254);
    }
    // The explicit length of 5 keeps the zero byte that ends the JFIF name. The unit follows at
    // byte 13, 1 meaning inch, then X at 14 and Y at 16.
    if (b.rfind("\xFF\xD8\xFF\xE0", 0) == 0 && b.compare(6, 5, std::string("JFIF\0", 5)) == 0) {
        return u8(13) != 1 ? 0 : fromXY(static_cast<double>(big(14, 2)), static_cast<double>(big(16, 2)));
    }
    // TIFF starts with II for little-endian and MM for big-endian numbers, and all later fields
    // follow that choice. Bytes that are neither PNG nor JFIF are read as TIFF without a further
    // check.
    const bool little = b.rfind("II", 0) == 0;
    const auto num = [&](std::size_t i, int n) {
        if (!little) {
            return big(i, n);
        }
        std::uint64_t v = 0;
        for (int k = n; k-- > 0;) {
            v = v << 8 | u8(i + static_cast<std::size_t>(k));
        }
        return v;
    };
    // Bytes 4 to 7 hold the offset of the first directory; only that one is read, so a later
    // page's resolution is not looked at.
    const std::size_t ifd = num(4, 4);
    double x = 0, y = 0;
    std::uint64_t unit = 2; // inch, when not given
    for (std::uint64_t e = 0; e < num(ifd, 2); ++e) {
        // A directory is a two-byte count followed by entries of 12 bytes: tag, type, number of
        // values, and at byte 8 the value or its offset.
        const std::size_t at = ifd + 2 + 12 * e;
        const std::uint64_t tag = num(at, 2);
        const std::size_t value = num(at + 8, 4);
        // The resolutions are fractions of two four-byte numbers stored elsewhere. This is worked
        // out for entries of other kinds as well, where the offset means nothing; u8 then limits
        // the reading and the 1 prevents a division by zero.
        const double rational = static_cast<double>(num(value, 4)) / static_cast<double>(std::max<std::uint64_t>(1, num(value + 4, 4)));
        x = tag == 282 ? rational : x;
        y = tag == 283 ? rational : y;
        // The unit is a two-byte number that fits in the entry itself, so it is read in place and
        // not through an offset.
        unit = tag == 296 ? num(at + 8, 2) : unit;
    }
    return unit != 2 ? 0 : fromXY(x, y);
}


TEST_F(ImageTool, DesenhaEmCadaFormato)
{
    const Result svg = Run({"desenha", "--banda", kBand});
    EXPECT_EQ(svg.status, 0);
    EXPECT_EQ(svg.out.rfind("<?xml", 0), 0U);
    EXPECT_NE(svg.out.find("</svg>"), std::string::npos);
    EXPECT_EQ(svg.err, "");

    // The extensions cover both spellings of JPEG and TIFF and an upper-case one, so the choice of
    // format must not depend on case. The resolutions vary to show that --dpi reaches the file's
    // header.
    const struct {
        std::string name;
        std::string dpi;
        cmc7::FormatoImagem format;
    } cases[] = {
        {"banda.png", "300", cmc7::FormatoImagem::Png},
        {"banda.PNG", "600", cmc7::FormatoImagem::Png},
        {"banda.jpg", "300", cmc7::FormatoImagem::Jpeg},
        {"banda.jpeg", "200", cmc7::FormatoImagem::Jpeg},
        {"banda.tif", "300", cmc7::FormatoImagem::Tiff},
        {"banda.tiff", "200", cmc7::FormatoImagem::Tiff},
    };
    int width300 = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Run({"desenha", "--banda", kBand, "--dpi", c.dpi, "--saida", Path(c.name)});
        EXPECT_EQ(r.status, 0);
        // With --saida nothing may appear on either stream; adding the two texts checks both at
        // once.
        EXPECT_EQ(r.out + r.err, "");
        const std::string bytes = Slurp(Path(c.name));
        // The content is examined, not the name, so a file with the right extension and the wrong
        // encoding would fail.
        EXPECT_EQ(cmc7::DetectaFormato({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}), c.format);
        EXPECT_EQ(RecordedDpi(bytes), std::stol(c.dpi));
        int width = 0;
        EXPECT_EQ(cmc7::LeArquivoImagem(Path(c.name), [&](cmc7::PaginaImagem&& p) { width = p.Imagem.width; }), "");
        if (c.dpi == "300") {
            // The first case at 300 dpi, banda.png, sets the reference; the JPEG and the TIFF at
            // 300 dpi must then have the same width.
            width300 = width300 == 0 ? width : width300;
            EXPECT_EQ(width, width300); // the same band at the same resolution
        }
    }
    EXPECT_GT(width300, 1000); // more than 100 mm at 300 dpi

    // Without the two blank positions the band is two pitches shorter.
    const Result curta = Run({"desenha", "--banda", kBand, "--sem-brancos", "--saida", Path("curta.png")});
    EXPECT_EQ(curta.status, 0);
    int largura = 0;
    EXPECT_EQ(cmc7::LeArquivoImagem(Path("curta.png"), [&](cmc7::PaginaImagem&& p) { largura = p.Imagem.width; }), "");
    // One position is 3.175 mm wide, so two are 2 × 3.175 × 300 / 25.4 = 75 pixels at 300 dpi. The
    // margin of 2 allows for rounding of both widths.
    EXPECT_NEAR(width300 - largura, 2 * 3.175 * 300 / 25.4, 2);
    // Run's own files go first, so that the list below shows only pictures and would reveal a
    // temporary file that was not cleaned up.
    fs::remove(Path("saida"));
    fs::remove(Path("erros"));
    fs::remove(Path("entrada"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"banda.PNG", "banda.jpeg", "banda.jpg", "banda.png", "banda.tif",
                                                 "banda.tiff", "curta.png"})); // nothing else left behind
}

TEST_F(ImageTool, DesenhaABandaDoGera)
{
    // The short values 48, 173 and 98264 have to be filled with zeros, and the prefix 466 takes
    // the front of the account: 0000098264 becomes 4660098264.
    const Result gera = Run({"gera", "--banco", "237", "--agencia", "2862", "--compe", "48", "--cheque", "173",
                             "--conta", "98264", "--prefixo", "466"});
    ASSERT_EQ(gera.out, kBand + "\n");
    // The same band comes with a line break, without one, with CR LF and between blank lines; all
    // four must draw the same picture as the option does.
    for (const std::string& input : {gera.out, kBand, kBand + "\r\n", "\n" + kBand + "\n\n"}) {
        const Result r = Run({"desenha", "--banda", "-"}, input);
        EXPECT_EQ(r.status, 0) << input;
        EXPECT_EQ(r.out, Run({"desenha", "--banda", kBand}).out) << input;
    }
}

TEST_F(ImageTool, DesenhaRecusaSemDeixarArquivo)
{
    const std::string out = Path("b.png");
    // Each refusal is compared with its full message. Positions count from 1: in <2372A624< the A
    // is the sixth character. The values 71, 300x and nan stand for a number just under the range,
    // trailing text, and a word that number parsers may accept.
    const struct {
        std::vector<std::string> words;
        std::string input;
        std::string err;
    } cases[] = {
        {{"desenha", "--banda", "<2372A624<", "--saida", out}, "",
         "cmc7: desenha: o caractere 'A' na posição 6 não existe na banda CMC-7 (só dígitos, '<', '>' e ':')\n"},
        {{"desenha", "--banda", "", "--saida", out}, "", "cmc7: desenha: banda vazia: não há caracteres para desenhar\n"},
        {{"desenha", "--saida", out}, "", "cmc7: desenha: falta --banda (veja cmc7 desenha --help)\n"},
        {{"desenha", "--banda", kBand, "--formato", "json", "--saida", out}, "",
         "cmc7: desenha: --formato não se aplica: o formato vem da extensão de --saida (veja cmc7 desenha --help)\n"},
        {{"desenha", "--banda", kBand, "--dpi", "71", "--saida", out}, "",
         "cmc7: desenha: resolução inválida: 71 (de 72 a 2400 dpi) (veja cmc7 desenha --help)\n"},
        {{"desenha", "--banda", kBand, "--dpi", "300x", "--saida", out}, "",
         "cmc7: desenha: resolução inválida: 300x (de 72 a 2400 dpi) (veja cmc7 desenha --help)\n"},
        {{"desenha", "--banda", kBand, "--dpi", "nan", "--saida", out}, "",
         "cmc7: desenha: resolução inválida: nan (de 72 a 2400 dpi) (veja cmc7 desenha --help)\n"},
        {{"desenha", "--banda", kBand, "--saida", Path("b.bmp")}, "",
         "cmc7: desenha: extensão desconhecida em " + Path("b.bmp") + " (.svg, .png, .jpg ou .tif) (veja cmc7 desenha --help)\n"},
        {{"desenha", "--banda", kBand, "--saida", Path("semextensao")}, "",
         "cmc7: desenha: extensão desconhecida em " + Path("semextensao") + " (.svg, .png, .jpg ou .tif) (veja cmc7 desenha --help)\n"},
        {{"desenha", "--banda", "-", "--saida", out}, "", "cmc7: desenha: nenhuma banda na entrada padrão\n"},
        {{"desenha", "--banda", "-", "--saida", out}, kBand + "\n" + kBand + "\n",
         "cmc7: desenha: a entrada padrão tem 2 linhas; desenha uma banda por vez\n"},
        {{"desenha", "--banda", kBand, "--saida", Path("nao/existe.png")}, "",
         "cmc7: desenha: " + Path("nao/existe.png") + ": arquivo não encontrado\n"},
        {{"desenha", "--banda", kBand, "--saida", dir_.string() + "/.png"}, "", ""}, // a hidden name is fine
    };
    for (const auto& c : cases) {
        const Result r = Run(c.words, c.input);
        // The third word labels a failure; each case has at least three words, so the index
        // exists.
        EXPECT_EQ(r.err, c.err) << c.words[2];
        // An empty expected message marks the one case that succeeds; the others must all end with
        // 2.
        EXPECT_EQ(r.status, c.err.empty() ? 0 : 2) << c.words[2];
        EXPECT_FALSE(fs::exists(out)) << c.words[2];
    }
    // The last case writes .png beside Run's three files. Nothing else may remain, neither a
    // partial picture nor a temporary one from the failed writes.
    EXPECT_EQ(Names(), (std::vector<std::string>{".png", "entrada", "erros", "saida"}));
}

TEST_F(ImageTool, DesenhaTrocaOArquivoInteiroOuNada)
{
    // The old content is plain text, so it cannot be confused with anything the tool writes.
    const std::string out = File("b.png", "antigo");
    // A failing drawing leaves the old file as it was.
    EXPECT_EQ(Run({"desenha", "--banda", "<1X", "--saida", out}).status, 2);
    EXPECT_EQ(Slurp(out), "antigo");
    // A successful one replaces it, and through a link the file linked to.
    fs::create_symlink(out, Path("ligacao.png"));
    EXPECT_EQ(Run({"desenha", "--banda", kBand, "--saida", Path("ligacao.png")}).status, 0);
    EXPECT_TRUE(fs::is_symlink(Path("ligacao.png")));
    // A PNG starts with the byte 0x89 followed by these three letters. Reading the target and not
    // the link shows that the file behind the link was replaced.
    EXPECT_EQ(Slurp(out).substr(1, 3), "PNG");

    // Devices are written in place, never replaced: here through links
    // whose names give the format.
    fs::create_symlink("/dev/full", Path("cheio.png"));
    fs::create_symlink("/dev/null", Path("nulo.png"));
    fs::create_directory(Path("pasta.png"));
    // /dev/full refuses each write with the error for a full disk and /dev/null accepts
    // everything, so both outcomes of writing to a device are reached without a special disk.
    const struct {
        std::string saida;
        int status;
        std::string err;
    } cases[] = {
        {Path("cheio.png"), 2, "cmc7: desenha: " + Path("cheio.png") + ": não há espaço no dispositivo\n"},
        {Path("nulo.png"), 0, ""},
        {Path("pasta.png"), 2, "cmc7: desenha: " + Path("pasta.png") + ": é um diretório, não um arquivo\n"},
        {"/dev/full", 2, "cmc7: desenha: /dev/full: não há espaço no dispositivo\n"}, // as SVG
        {"/dev/null", 0, ""},
    };
    for (const auto& c : cases) {
        const Result r = Run({"desenha", "--banda", kBand, "--saida", c.saida});
        EXPECT_EQ(r.status, c.status) << c.saida;
        EXPECT_EQ(r.err, c.err) << c.saida;
    }
    // These two checks run after the writes: a tool that renamed a temporary file over its target
    // would have turned the link or the device into an ordinary file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_symlink(Path("cheio.png")));
}

TEST_F(ImageTool, DesenhaNaSaidaPadrao)
{
    const Result full = Run({"desenha", "--banda", kBand}, "", "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "cmc7: erro de escrita: não há espaço no dispositivo\n");
    // Writing to a pipe without a reader ends the tool by SIGPIPE, hence 128 + 13 = 141 and no
    // message on standard error.
    const Result closed = Run({"desenha", "--banda", kBand}, "", "", true);
    EXPECT_EQ(closed.status, 141);
    EXPECT_EQ(closed.err, "");
}

// ---- le-imagem ----

// The rows of a TSV output, header left out, split into their cells.
std::vector<std::vector<std::string>> Rows(const std::string& out)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        // Empty cells are kept: two tabs in a row give an empty string, and the text after the
        // last tab is added below even when empty. A row thus has as many cells as the header,
        // which the tests count.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            cells.push_back(line.substr(start, tab - start));
        }
        cells.push_back(line.substr(start));
        rows.push_back(cells);
    }
    return rows;
}

std::vector<std::uint8_t> Png(const cmc7::GrayImage& g)
{
    std::vector<std::uint8_t> bytes;
    std::string erro;
    // A failure is recorded with its text but does not end the test here; the caller then gets
    // whatever bytes there are.
    EXPECT_TRUE(cmc7::CodificaPng(g.view(), 300, bytes, erro)) << erro;
    return bytes;
}

// A PNG that is only its signature and a header of w × h.
std::string PngHeader(std::uint32_t w, std::uint32_t h)
{
    // The length of 16 is given because the text holds zero bytes: 8 of signature, 4 for the chunk
    // length 13, and 4 for its name.
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {w, h}) {
        // PNG stores numbers with the most significant byte first: 40000 is written as 00 00 9C
        // 40.
        for (int s = 24; s >= 0; s -= 8) {
            b += static_cast<char>(v >> s);
        }
    }
    // These are the last 5 of the header's 13 bytes, with a bit depth of 8 and the rest zero, and
    // then 4 zero bytes in the place of the checksum. No pixel data follows, so a reader has only
    // the size to go by.
    return b + std::string("\x08\0\0\0\0\0\0\0\0", 9);
}

TEST_F(ImageTool, LeImagemLeOQueDesenhaDesenhou)
{
    const std::string other = "<00100017<0010000015>600000000018:"; // gera with every field 1
    const cmc7::GrayImage a = Drawn(kBand);
    // The second band has a different text and a different resolution, so a two-page file also
    // shows that each page is read on its own.
    const cmc7::GrayImage b = Drawn(other, "200");
    std::string erro;
    std::vector<std::uint8_t> tiff;
    // The views refer to the pixels of a and b, which must stay alive until the file has been
    // encoded.
    const cmc7::ImageView pages[] = {a.view(), b.view()};
    ASSERT_TRUE(cmc7::CodificaTiff(pages, true, tiff, erro));
    std::vector<std::string> files;
    for (const std::string ext : {"png", "jpg", "tif"}) {
        for (const std::string dpi : {"200", "300", "600"}) {
            // Three formats at three resolutions make nine files; the two WebP files and the
            // two-page TIFF bring the number to twelve.
            files.push_back(Path("b" + dpi + "." + ext));
            ASSERT_EQ(Run({"desenha", "--banda", kBand, "--dpi", dpi, "--saida", files.back()}).status, 0);
        }
    }
    // WebP, as web pages save pictures: lossy at quality 80, and lossless.
    files.push_back(Write("b200-80.webp", cmc7::testes::Webp(Drawn(kBand, "200").view(), 80)));
    files.push_back(Write("b300.webp", cmc7::testes::Webp(a.view(), cmc7::testes::kSemPerda)));
    files.push_back(Write("duas.tif", tiff));
    std::vector<std::string> words{"le-imagem"};
    words.insert(words.end(), files.begin(), files.end());
    const Result r = Run(words);
    std::string expected = kHeader;
    // The loop stops before the last file, which is the TIFF with two pages and gets its two rows
    // afterwards.
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
        expected += files[i] + "\t1\t" + kBand + "\tvalida\t\t" + kParts + "\n";
    }
    expected += files.back() + "\t1\t" + kBand + "\tvalida\t\t" + kParts + "\n";
    expected += files.back() + "\t2\t" + other + "\tvalida\t\t001\t001\t0001\t000001\t0000000001\n";
    EXPECT_EQ(r.out, expected);
    // Pages are counted, not files: eleven files of one page and one of two give 13.
    EXPECT_EQ(r.err, "13 imagens: 13 válidas, 0 inválidas, 0 com erro\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(ImageTool, LeImagemEntradaRuimNaoImpedeAsOutras)
{
    const cmc7::GrayImage band = Drawn(kBand);
    std::vector<std::uint8_t> jpeg;
    std::string erro;
    ASSERT_TRUE(cmc7::CodificaJpeg(band.view(), 90, jpeg, erro));
    // Half of the file keeps a valid start, so the format is recognised and the failure comes from
    // the missing data.
    jpeg.resize(jpeg.size() / 2);
    std::vector<std::uint8_t> webp = cmc7::testes::Webp(band.view(), 80);
    webp.resize(webp.size() / 2);
    // A dark blot over part of the twelfth character.
    cmc7::GrayImage smudged = band;
    // The 34 characters and the two blank positions share the width, so a thirty-sixth of it is
    // one position. The blot is a sixtieth of the width and covers the middle half of the height,
    // enough to spoil one character while the others stay readable.
    const int x0 = band.width * 12 / 36;
    for (int y = band.height / 4; y < band.height * 3 / 4; ++y) {
        for (int x = x0; x < x0 + band.width / 60; ++x) {
            smudged(x, y) = 40;
        }
    }
    fs::create_directory(Path("pasta"));
    // An empty page goes with a file that yields no picture at all, and its state is erro. A
    // picture that was decoded has page 1 and is valida or invalida. The good file comes last, so
    // it also shows that the nine failures before it did not stop the run.
    const struct {
        std::string file;
        std::string page;
        std::string situacao;
        std::string motivo; // empty: not checked
    } cases[] = {
        {File("texto.png", "não sou imagem\n"), "", "erro", "não é uma imagem PNG, JPEG, TIFF ou WebP"},
        {Write("truncado.jpg", jpeg), "", "erro", "JPEG truncado"},
        {Write("truncado.webp", webp), "", "erro", "WebP truncado"},
        {File("som.webp", std::string("RIFF\x04\0\0\0WAVE", 12)), "", "erro", "não é uma imagem PNG, JPEG, TIFF ou WebP"},
        {File("zero.png", PngHeader(0, 0)), "", "erro", "imagem de 0 × 0, sem pixels"},
        {File("enorme.png", PngHeader(40000, 40000)), "", "erro",
         "imagem de 40000 × 40000 pixels passa do limite de 100 megapixels"},
        {File("vazio.png", ""), "", "erro", "arquivo vazio"},
        {Path("pasta"), "", "erro", "é um diretório, não um arquivo"},
        {Path("nao-existe.png"), "", "erro", "arquivo não encontrado"},
        {Write("branco.png", Png(cmc7::GrayImage(900, 300))), "1", "invalida", "banda não encontrada"},
        {Write("borrado.png", Png(smudged)), "1", "invalida", ""},
        {Write("boa.png", Png(band)), "1", "valida", ""},
    };
    std::vector<std::string> words{"le-imagem"};
    for (const auto& c : cases) {
        words.push_back(c.file);
    }
    const Result r = Run(words);
    const auto rows = Rows(r.out);
    // This ends the test when it fails, because the loop below uses the same index for rows and
    // cases.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& c = cases[i];
        ASSERT_EQ(rows[i].size(), 10U) << c.file;
        EXPECT_EQ(rows[i][0], c.file);
        EXPECT_EQ(rows[i][1], c.page) << c.file;
        EXPECT_EQ(rows[i][3], c.situacao) << c.file;
        if (!c.motivo.empty()) {
            EXPECT_EQ(rows[i][4], c.motivo) << c.file;
        }
        // The reason must be there for each row that is not valid and empty for the valid one;
        // this also covers the smudged picture, whose exact reason is left open.
        EXPECT_EQ(rows[i][4].empty(), c.situacao == "valida") << c.file;
    }
    EXPECT_EQ(r.err, "12 imagens: 1 válida, 2 inválidas, 9 com erro\n");
    // A file that cannot be read weighs more than an invalid band: with both present the status is
    // 2, and with invalid bands alone it is 1.
    EXPECT_EQ(r.status, 2);

    // Without the files that cannot be read, what is left is status 1.
    const Result some = Run({"le-imagem", Path("branco.png"), Path("boa.png")});
    EXPECT_EQ(some.status, 1);
    EXPECT_EQ(some.err, "2 imagens: 1 válida, 1 inválida, 0 com erro\n");
    const Result smudge = Run({"le-imagem", Path("borrado.png")});
    EXPECT_EQ(smudge.status, 1);
    // Cell 2 is the band, in which a character that could not be read appears as a question mark.
    EXPECT_NE(Rows(smudge.out).at(0).at(2).find('?'), std::string::npos) << smudge.out;
}

TEST_F(ImageTool, LeImagemEmCsvEJson)
{
    // The comma in the name forces quotes around the first CSV cell, just as the comma in the
    // error text does for the reason of the other file.
    const std::string good = Write("boa, de novo.png", Png(Drawn(kBand)));
    const std::string bad = File("ruim.png", "x");
    const Result csv = Run({"le-imagem", "--formato", "csv", good, bad});
    EXPECT_EQ(csv.out, "arquivo,pagina,banda,situacao,motivo,compe,banco,agencia,cheque,conta\r\n"
                       "\"" + good + "\",1," + kBand + ",valida,,048,237,2862,000173,4660098264\r\n" +
                       bad + ",,,erro,\"não é uma imagem PNG, JPEG, TIFF ou WebP\",,,,,\r\n");
    EXPECT_EQ(csv.status, 2);

    const Result json = Run({"le-imagem", "--formato", "json", bad, good});
    // JSON output is one object per line, so the first line break separates the failed file's row
    // from the good one's. In the failed row the missing values are null, not empty strings.
    const auto end = json.out.find('\n');
    EXPECT_EQ(json.out.substr(0, end + 1),
              "{\"arquivo\":\"" + bad + "\",\"pagina\":null,\"banda\":null,\"situacao\":\"erro\","
              "\"motivo\":\"não é uma imagem PNG, JPEG, TIFF ou WebP\",\"compe\":null,\"banco\":null,\"agencia\":null,"
              "\"cheque\":null,\"conta\":null,\"cantos\":null,\"confiancas\":null}\n");
    const std::string row = json.out.substr(end + 1);
    // Only the start of the row is compared, up to the corners, because the corner positions and
    // confidences are measured values.
    EXPECT_EQ(row.rfind("{\"arquivo\":\"" + good + "\",\"pagina\":1,\"banda\":\"" + kBand +
                            "\",\"situacao\":\"valida\",\"motivo\":\"\",\"compe\":\"048\",\"banco\":\"237\","
                            "\"agencia\":\"2862\",\"cheque\":\"000173\",\"conta\":\"4660098264\",\"cantos\":[[",
                        0),
              0U)
        << row;
    // Four corners of two numbers, then one confidence per character.
    const auto cantos = row.find("\"cantos\":");
    const auto confiancas = row.find(",\"confiancas\":[");
    ASSERT_NE(confiancas, std::string::npos);
    // One bracket opens the list and one opens each of the four corners, which makes five; the
    // range ends before the confidences, whose own bracket is not counted.
    EXPECT_EQ(std::count(row.begin() + static_cast<std::ptrdiff_t>(cantos), row.begin() + static_cast<std::ptrdiff_t>(confiancas), '['), 5);
    // 34 confidences have 33 commas between them, and the range begins with the comma before the
    // key, which gives 34, the length of kBand.
    EXPECT_EQ(std::count(row.begin() + static_cast<std::ptrdiff_t>(confiancas), row.end(), ','),
              static_cast<std::ptrdiff_t>(kBand.size())); // the one before the key and one between each
    EXPECT_EQ(row.substr(row.size() - 3), "]}\n");
}

TEST_F(ImageTool, LeImagemDaEntradaPadraoEErrosDeUso)
{
    const auto png = Png(Drawn(kBand));
    // The picture goes in as raw bytes, zero bytes included, since the string is built from the
    // whole range. The file column then shows the dash as it was given.
    const Result stdinRead = Run({"le-imagem", "-"}, std::string(png.begin(), png.end()));
    EXPECT_EQ(stdinRead.out, kHeader + "-\t1\t" + kBand + "\tvalida\t\t" + kParts + "\n");
    EXPECT_EQ(stdinRead.status, 0);

    const struct {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"le-imagem"}, "cmc7: le-imagem: falta ARQUIVO (ou - para a entrada padrão) (veja cmc7 le-imagem --help)\n"},
        {{"le-imagem", "--formato", "xml", "a.png"}, "cmc7: le-imagem: formato desconhecido: xml (tsv, csv ou json)\n"},
        {{"le-imagem", "--dpi", "3", "a.png"}, "cmc7: le-imagem: opção desconhecida: --dpi (veja cmc7 le-imagem --help)\n"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.words);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        // A usage error must leave standard output empty, without even the header, so that a
        // program reading it does not take it for a result.
        EXPECT_EQ(r.out, "");
    }
    // The file does not exist, but its error row still has to be written. The full device makes
    // that fail, and the message about writing is then all that standard error holds.
    const Result full = Run({"le-imagem", Path("nada.png")}, "", "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "cmc7: erro de escrita: não há espaço no dispositivo\n");
    const Result closed = Run({"le-imagem", Path("nada.png")}, "", "", true);
    EXPECT_EQ(closed.status, 141);
}

// Standard error on a terminal, with more than five files: a progress line,
// wiped before the summary.
TEST_F(ImageTool, LeImagemMostraOAndamentoNoTerminal)
{
    // Six files are the fewest that show progress and five the most that do not, so the two runs
    // check the limit from both sides.
    for (const std::size_t count : {6U, 5U}) {
        std::vector<std::string> words{"le-imagem"};
        for (std::size_t i = 0; i < count; ++i) {
            words.push_back(File("f" + std::to_string(i) + ".png", "x"));
        }
        int master = -1;
        // forkpty gives the child a new terminal as its three standard streams. Standard output is
        // then sent to /dev/null, so what the parent reads from the master side is standard error
        // alone.
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(::open("/dev/null", O_WRONLY), 1);
            Exec(words);
        }
        std::string terminal;
        char buffer[4096];
        // On Linux the read fails once the child has gone and its side of the terminal is closed,
        // so an error ends the loop in the same way as the end of a file.
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
            terminal.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(master);
        // The terminal turns each line feed into CR LF on output, which is why the summary ends
        // differently here than in the tests that read a file.
        const std::string summary = std::to_string(count) + " imagens: 0 válidas, 0 inválidas, " +
                                    std::to_string(count) + " com erro\r\n";
        if (count > 5) {
            EXPECT_NE(terminal.find("\r\033[Kcmc7: lendo 6 de 6 arquivos"), std::string::npos) << terminal;
            // The wiping sequence is 4 characters long: CR, ESC, [ and K. The text must end with
            // it and the summary, so nothing of the progress line is left on the screen.
            EXPECT_EQ(terminal.substr(terminal.size() - summary.size() - 4), "\r\033[K" + summary);
        } else {
            EXPECT_EQ(terminal, summary);
        }
    }
    // Not on a terminal: no progress, whatever the number of files.
    std::vector<std::string> words{"le-imagem"};
    // Eight arguments are well above the limit, and naming one file repeatedly is enough because
    // arguments are counted, not distinct files. Here standard error is a file.
    for (int i = 0; i < 8; ++i) {
        words.push_back(Path("f0.png"));
    }
    EXPECT_EQ(Run(words).err, "8 imagens: 0 válidas, 0 inválidas, 8 com erro\n");
}

// Ctrl-C while le-imagem waits on standard input: the rows made so far
// stay, the files after it are not read, status 130.
TEST_F(ImageTool, LeImagemParaNoCtrlC)
{
    // The same unreadable file stands before and after standard input: its first row shows that
    // finished work is kept, and the lack of a third row shows that the rest was skipped.
    const std::string bad = File("ruim.png", "x");
    int input[2] = {-1, -1};
    ASSERT_EQ(::pipe(input), 0);
    // Output goes to a file that the parent can watch. It polls up to 500 times at 10 ms, about 5
    // seconds, for the first row, so that the signal is sent once the tool has got that far.
    const std::string out = Path("saida"), err = Path("erros");
    const pid_t pid = ::fork();
    // The child must close its copy of the writing end, or standard input could not end while the
    // tool itself held it open. The parent keeps the other copy, so the tool waits on the dash
    // until the parent closes it.
    if (pid == 0) {
        ::dup2(input[0], 0);
        ::close(input[0]);
        ::close(input[1]);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        Exec({"le-imagem", bad, "-", bad});
    }
    ::close(input[0]);
    // The first file's row is written before standard input is read.
    for (int i = 0; i < 500 && Slurp(out).find("ruim.png") == std::string::npos; ++i) {
        ::usleep(10000);
    }
    ::usleep(50000);
    ::kill(pid, SIGINT);
    ::usleep(50000);
    ::close(input[1]); // standard input ends empty
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The tool must exit by itself with 130 and not be killed by the signal; otherwise there would
    // be no summary and no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const auto rows = Rows(Slurp(out));
    // Two rows are needed before they are indexed. The second belongs to the standard input that
    // was being read when the signal came; it ended without data, so it counts as an empty file.
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0][0], bad);
    EXPECT_EQ(rows[1][0], "-");
    EXPECT_EQ(rows[1][4], "arquivo vazio");
    // The notice about the interruption comes before the summary, and the summary counts only the
    // two inputs that were dealt with.
    EXPECT_EQ(Slurp(err), "cmc7: interrompido (SIGINT)\n2 imagens: 0 válidas, 0 inválidas, 2 com erro\n");
}

} // namespace
