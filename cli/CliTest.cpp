// Runs the built tool on small fixture files and checks what it prints and
// how it exits.
#include "CMC7.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <poll.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out, err;
    long maxRssKiB = 0; // peak resident memory of the tool
};

enum class Stdin { Empty, Data, Closed };

// Where the tool's standard output goes: a file read back afterwards, a
// pipe nobody reads, or a device such as /dev/null or /dev/full.
struct Stdout {
    bool closedPipe = false;
    std::string device;
};

void Exec(const std::vector<std::string>& words)
{
    std::vector<char*> argv{const_cast<char*>(CMC7_TOOL)};
    for (const std::string& w : words) {
        argv.push_back(const_cast<char*>(w.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(CMC7_TOOL, argv.data());
    ::_exit(127);
}

class Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("cmc7-cli-" + std::to_string(::getpid()) + "-"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string File(const std::string& name, const std::string& content)
    {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    static std::string Slurp(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs cmc7 with the words; standard input from `input` unless closed.
    Result Run(const std::vector<std::string>& words, const std::string& input = "",
               Stdin how = Stdin::Data, const Stdout& to = {})
    {
        const std::string in = File("stdin", input), out = (dir_ / "stdout").string(),
                          err = (dir_ / "stderr").string();
        int pipeFds[2] = {-1, -1};
        if (to.closedPipe) {
            EXPECT_EQ(::pipe(pipeFds), 0);
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (addressSpace_ != 0) {
                const rlimit limit{addressSpace_, addressSpace_};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            if (how == Stdin::Closed) {
                ::close(0);
            } else {
                ::dup2(::open(how == Stdin::Empty ? "/dev/null" : in.c_str(), O_RDONLY), 0);
            }
            if (to.closedPipe) {
                ::dup2(pipeFds[1], 1);
                ::close(pipeFds[0]);
                ::close(pipeFds[1]);
            } else if (!to.device.empty()) {
                ::dup2(::open(to.device.c_str(), O_WRONLY), 1);
            } else {
                ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            }
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            Exec(words);
        }
        if (to.closedPipe) {
            ::close(pipeFds[0]); // nobody reads: the tool's writes fail with EPIPE
            ::close(pipeFds[1]);
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        Result r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = to.closedPipe || !to.device.empty() ? "" : Slurp(out);
        r.err = Slurp(err);
        r.maxRssKiB = usage.ru_maxrss;
        return r;
    }

    fs::path dir_;
    rlim_t addressSpace_ = 0; // the tool's address space limit, if any
};

const std::string kBand = "<23728624<0480001735>900009826421:";
const std::string kParts = "048\t237\t2862\t000173\t0000982642";
const std::string kHeader = "linha\tsituacao\tmotivo\tcompe\tbanco\tagencia\tcheque\tconta\n";

TEST_F(Tool, ValidaWritesOneRowPerLineInEachFormat)
{
    const std::string file = File("bands.txt", kBand + "\r\n" + "<23728625<0480001735>900009826421:\n" + "12\n");
    Result tsv = Run({"valida", file});
    EXPECT_EQ(tsv.status, 1);
    EXPECT_EQ(tsv.out, kHeader + "1\tvalida\t\t" + kParts + "\n"
                           + "2\tinvalida\tdígito verificador da posição 8 é 5, deveria ser 4\t" + kParts + "\n"
                           + "3\tinvalida\t2 dígitos, esperados 30\t\t\t\t\t\n");
    EXPECT_EQ(tsv.err, "3 linhas: 1 válida, 2 inválidas\n");

    Result csv = Run({"valida", "--formato", "csv", file});
    EXPECT_EQ(csv.out, "linha,situacao,motivo,compe,banco,agencia,cheque,conta\r\n"
                       "1,valida,,048,237,2862,000173,0000982642\r\n"
                       "2,invalida,\"dígito verificador da posição 8 é 5, deveria ser 4\",048,237,2862,000173,0000982642\r\n"
                       "3,invalida,\"2 dígitos, esperados 30\",,,,,\r\n");

    Result json = Run({"valida", "--formato=json", "--so-invalidas", file});
    EXPECT_EQ(json.out,
              "{\"linha\":2,\"situacao\":\"invalida\",\"motivo\":\"dígito verificador da posição 8 é 5, "
              "deveria ser 4\",\"compe\":\"048\",\"banco\":\"237\",\"agencia\":\"2862\",\"cheque\":"
              "\"000173\",\"conta\":\"0000982642\"}\n"
              "{\"linha\":3,\"situacao\":\"invalida\",\"motivo\":\"2 dígitos, esperados 30\",\"compe\":null,"
              "\"banco\":null,\"agencia\":null,\"cheque\":null,\"conta\":null}\n");

    Result count = Run({"valida", "--contagem", file});
    EXPECT_EQ(count.out, "linhas\tvalidas\tinvalidas\n3\t1\t2\n");
    EXPECT_EQ(count.status, 1);
}

TEST_F(Tool, ValidaExitStatus)
{
    EXPECT_EQ(Run({"valida", File("good.txt", kBand + "\n" + kBand)}).status, 0);
    EXPECT_EQ(Run({"valida", File("bad.txt", kBand + "\nx\n")}).status, 1);
    EXPECT_EQ(Run({"valida", "--formato", "xml"}).status, 2);
    EXPECT_EQ(Run({"valida", "--nada"}).status, 2);
    EXPECT_EQ(Run({"valida", "--formato"}).status, 2);
    EXPECT_EQ(Run({"valida", "--so-invalidas", File("empty.txt", "")}).status, 0);
}

TEST_F(Tool, ValidaReadsStandardInput)
{
    const Result r = Run({"valida", "-"}, "237286240480001735900009826421");
    EXPECT_EQ(r.out, kHeader + "1\tvalida\t\t" + kParts + "\n"); // no final newline needed
    EXPECT_EQ(Run({"valida"}, kBand + "\n").status, 0);
    const Result empty = Run({"valida"}, "", Stdin::Empty);
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, kHeader);
    EXPECT_EQ(empty.err, "0 linhas: 0 válidas, 0 inválidas\n");
    const Result closed = Run({"valida"}, "", Stdin::Closed);
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(closed.err, "cmc7: entrada padrão: descritor fechado\n0 linhas: 0 válidas, 0 inválidas\n");
}

TEST_F(Tool, ValidaReadsStandardInputOnFromWhereItStands)
{
    // A file on standard input, its first line already read by another.
    const std::string file = File("in.txt", "cabecalho\n" + kBand + "\n");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        ::lseek(fd, 10, SEEK_SET);
        ::dup2(fd, 0);
        ::dup2(out[1], 1);
        ::close(out[0]);
        Exec({"valida", "-"});
    }
    ::close(out[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) {
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(got, kHeader + "1\tvalida\t\t" + kParts + "\n");
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Tool, ValidaTakesAnyBytes)
{
    const std::string nul(std::string("<2372862\0" "4<0480001735>900009826421:\n\0\n", 38));
    const Result r = Run({"valida", File("nul.txt", nul)});
    EXPECT_EQ(r.out, kHeader + "1\tvalida\t\t" + kParts + "\n2\tinvalida\t0 dígitos, esperados 30\t\t\t\t\t\n");

    // Lone CR inside a line; only the first 255 bytes of a line count.
    const std::string longLines = "a\rb\n" + kBand + std::string(1 << 20, '9') + "\n"
        + std::string(300, ' ') + kBand + "\n";
    const Result l = Run({"valida", "--formato", "json", File("long.txt", longLines)});
    EXPECT_EQ(l.status, 1);
    EXPECT_NE(l.out.find("\"linha\":2,\"situacao\":\"invalida\",\"motivo\":\"251 dígitos"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("\"linha\":3,\"situacao\":\"invalida\",\"motivo\":\"0 dígitos"), std::string::npos);
    EXPECT_EQ(l.err, "3 linhas: 0 válidas, 3 inválidas\n");
}

TEST_F(Tool, UnreadableFilesAreNamedAndTheOthersStillRead)
{
    const std::string good = File("good.txt", kBand + "\n");
    const std::string missing = (dir_ / "missing.txt").string();
    const Result r = Run({"valida", good, missing, dir_.string(), good});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "arquivo\t" + kHeader + good + "\t1\tvalida\t\t" + kParts + "\n" + good + "\t1\tvalida\t\t"
                         + kParts + "\n");
    EXPECT_EQ(r.err, "cmc7: " + missing + ": arquivo não encontrado\ncmc7: " + dir_.string()
                         + ": é um diretório, não um arquivo\n2 linhas: 2 válidas, 0 inválidas\n");
}

TEST_F(Tool, ClosedOutputPipeEndsQuietly)
{
    std::string many;
    for (int i = 0; i < 200000; ++i) {
        many += kBand + "\n";
    }
    const Result r = Run({"valida", File("many.txt", many)}, "", Stdin::Empty, {true, ""});
    EXPECT_EQ(r.status, 141);
    EXPECT_EQ(r.err, "");
}

TEST_F(Tool, RowsAgreeWithTheEngineOnRandomLines)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> digit(0, 9), noise(0, 255), choice(0, 7);
    std::vector<std::string> lines;
    std::string input;
    for (int i = 0; i < 3000; ++i) {
        std::string d;
        for (int k = 0; k < 30; ++k) {
            d += static_cast<char>('0' + digit(rng));
        }
        std::string line = TCMC7::GeraCMC7(d.substr(0, 3), d.substr(3, 4), d.substr(7, 3), d.substr(10, 6),
                                           d.substr(16, 10), d.substr(26, 1), "");
        for (int k = choice(rng); k < 3; ++k) {
            char c = static_cast<char>(noise(rng));
            if (c == '\n') {
                c = ' ';
            }
            line.insert(static_cast<std::size_t>(noise(rng)) % (line.size() + 1), 1, c);
        }
        if (!line.empty() && line.back() == '\r') {
            line += ' ';
        }
        lines.push_back(line);
        input += line + "\n";
    }
    const Result r = Run({"valida", File("random.txt", input)});
    std::istringstream rows(r.out);
    std::string row;
    std::getline(rows, row); // header
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(std::getline(rows, row));
        std::vector<std::string> cols;
        std::istringstream fields(row);
        for (std::string col; std::getline(fields, col, '\t');) {
            cols.push_back(col);
        }
        cols.resize(8);
        const std::string& line = lines[i];
        ASSERT_EQ(cols[0], std::to_string(i + 1));
        ASSERT_EQ(cols[1], TCMC7::ValidaCMC7(line) ? "valida" : "invalida") << line;
        const bool thirty = TCMC7::SoNumeros(line).size() == 30;
        EXPECT_EQ(cols[3], thirty ? TCMC7::ExtraiCompe(line) : "");
        EXPECT_EQ(cols[4], thirty ? TCMC7::ExtraiBanco(line) : "");
        EXPECT_EQ(cols[5], thirty ? TCMC7::ExtraiAgencia(line) : "");
        EXPECT_EQ(cols[6], thirty ? TCMC7::ExtraiCheque(line) : "");
        EXPECT_EQ(cols[7], thirty ? TCMC7::ExtraiConta(line) : "");
    }
    EXPECT_FALSE(std::getline(rows, row));
}

TEST_F(Tool, GeraFillsTheFieldsAsTheWindowDoes)
{
    const std::vector<std::string> fields = {"--banco", "237", "--agencia", "2862", "--compe", "048",
                                             "--cheque", "000173", "--conta", "0000098264"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> words = {"gera"};
        words.insert(words.end(), fields.begin(), fields.end());
        words.insert(words.end(), extra.begin(), extra.end());
        return Run(words);
    };
    EXPECT_EQ(with({}).out, "<23728624<0480001735>900000982645:\n");
    EXPECT_EQ(with({"--prefixo", "466"}).out, "<23728624<0480001735>946600982642:\n");
    EXPECT_EQ(with({"--prefixo", " 466 ", "--tipo", "5"}).out, "<23728624<0480001735>946600982642:\n");
    const Result short_fields = Run({"gera", "--banco", "237", "--agencia", "2862", "--compe", "48",
                                     "--cheque", "173", "--conta", "98264", "--prefixo", "466"});
    EXPECT_EQ(short_fields.out, "<23728624<0480001735>946600982642:\n");
    const Result badType = with({"--tipo", "X"});
    EXPECT_EQ(badType.status, 1);
    EXPECT_EQ(badType.out, "");
    EXPECT_EQ(badType.err, "Parametros incorretos.\n");
    const Result missing = Run({"gera", "--banco", "237"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "cmc7: gera: falta --agencia (veja cmc7 gera --help)\n");
}

TEST_F(Tool, GeraFromACsvFileNeverStopsAtABadRow)
{
    const std::string csv = "banco,agencia,compe,cheque,conta,tipo,prefixo\r\n"
                            "237,2862,48,173,98264,5,466\r\n"
                            "237,2862,48,173,98264,X,\r\n"
                            "237,2862,048,000173,0000982642,5\n"
                            "\"237\",\"28\n62\",1,1,1,5,\n"
                            "1,1,1,1,1,,\n";
    const Result r = Run({"gera", "--arquivo", File("top.csv", csv)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "linha\tbanda\tmotivo\n"
                     "2\t<23728624<0480001735>946600982642:\t\n"
                     "3\t\tParametros incorretos.\n"
                     "4\t\tfalta a coluna prefixo\n"
                     "5\t\taspas abertas e não fechadas na linha\n"
                     "6\t\tfalta a coluna prefixo\n"
                     "7\t\tParametros incorretos.\n");
    // Columns in any order, after a byte order mark; without a tipo column
    // the type is 5.
    const Result noType = Run({"gera", "--arquivo", File("notype.csv", "\xEF\xBB\xBF" "conta,cheque,compe,agencia,banco\n"
                                                                        "0000982642,000173,048,2862,237\n")});
    EXPECT_EQ(noType.out, "linha\tbanda\tmotivo\n2\t<23728624<0480001735>900009826421:\t\n");
    EXPECT_EQ(noType.status, 0);
    const Result noHeader = Run({"gera", "--arquivo", File("nohead.csv", "banco,conta\n1,2\n")});
    EXPECT_EQ(noHeader.status, 2);
    EXPECT_NE(noHeader.err.find("falta a coluna agencia"), std::string::npos);
    EXPECT_EQ(Run({"gera", "--arquivo", (dir_ / "none.csv").string()}).status, 2);
}

TEST_F(Tool, DigitosAsTheWindowShowsThem)
{
    const Result r = Run({"digitos", "--compe", "18", "--banco", "341", "--agencia", "123", "--conta",
                          "12345", "--cheque", "42"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "compe\tbanco\tagencia\tdv_agencia\tc1\tconta\tc2\tcheque\tc3\n"
                     "018\t341\t0123\t6\t6\t0000012345\t5\t000042\t6\n");
    const Result x = Run({"digitos", "--banco", "001", "--agencia", "6", "--formato", "json"});
    EXPECT_EQ(x.out, "{\"compe\":\"000\",\"banco\":\"001\",\"agencia\":\"0006\",\"dv_agencia\":\"X\","
                     "\"c1\":\"" + std::string(1, TCMC7::Modulo11("0000010006")) + "\",\"conta\":\"0000000000\","
                     "\"c2\":\"0\",\"cheque\":\"000000\",\"c3\":\"0\"}\n");
}

TEST_F(Tool, HelpVersionAndUsageErrors)
{
    for (const char* command : {"valida", "gera", "digitos"}) {
        const Result help = Run({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out.rfind(std::string("Uso: cmc7 ") + command, 0), 0U) << help.out;
    }
    EXPECT_EQ(Run({"--version"}).out, "cmc7 1.0.0\n");
    EXPECT_EQ(Run({}).status, 2);
    const Result unknown = Run({"apaga"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "cmc7: comando desconhecido: apaga (valida, gera, digitos, desenha ou le-imagem; veja cmc7 --help)\n");
}

// A band as `gera` makes it from the top-line fields, to compare rows with.
std::string Band(const std::string& banco, const std::string& agencia, const std::string& compe,
                 const std::string& cheque, const std::string& conta, const std::string& prefixo = "")
{
    return TCMC7::GeraCMC7(TCMC7::CompletaZeros(banco, 3), TCMC7::CompletaZeros(agencia, 4),
                           TCMC7::CompletaZeros(compe, 3), TCMC7::CompletaZeros(cheque, 6),
                           TCMC7::CompletaZeros(conta, 10), "5", prefixo);
}

TEST_F(Tool, GeraReadsLongCsvRecordsWhole)
{
    const std::string wide(2000, 'x');
    std::string csv = "banco,agencia,compe,obs,cheque,conta,prefixo\n";
    std::string expected = "linha\tbanda\tmotivo\n";
    for (int i = 0; i < 500; ++i) {
        csv += "237,2862,48," + wide + ",173,98264,466\n";
        expected += std::to_string(i + 2) + "\t<23728624<0480001735>946600982642:\t\n";
    }
    const Result r = Run({"gera", "--arquivo", File("wide.csv", csv)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);

    // A record past the limit is refused, and the next one still read.
    const Result huge = Run({"gera", "--arquivo", File("huge.csv", "banco,agencia,compe,obs,cheque,conta\n"
                                                                    "237,2862,48," + std::string(1 << 20, 'x')
                                                                    + ",173,98264\n237,2862,48,,173,98264\n")});
    EXPECT_EQ(huge.status, 1);
    EXPECT_EQ(huge.out, "linha\tbanda\tmotivo\n2\t\tregistro com mais de 1 MiB\n3\t" + Band("237", "2862", "48", "173", "98264")
                            + "\t\n");
}

TEST_F(Tool, GeraCsvShortRowsBlankLinesAndQuotes)
{
    const std::string b = Band("237", "2862", "48", "173", "98264");
    const struct {
        std::string rows, out;
        int status;
    } cases[] = {
        {"237,2862,48,173,98264\n\n237,2862,48,173,98264\n", "2\t" + b + "\t\n4\t" + b + "\t\n", 0},
        {"\n\n", "", 0},
        {" \t\r\n237,2862,48,173,98264\r\n", "3\t" + b + "\t\n", 0},
        {"237,2862,48,173\n", "2\t\tfalta a coluna conta\n", 1},
        {"237,2862\n" + std::string("237,2862,48,173,98264"), "2\t\tfaltam as colunas compe, cheque, conta\n3\t" + b + "\t\n", 1},
        // An empty cell in a present column is zero-filled.
        {"237,2862,48,173,\n", "2\t" + Band("237", "2862", "48", "173", "") + "\t\n", 0},
        {"\"237\",\"2862\",48,173,\"98264\"\n", "2\t" + b + "\t\n", 0},
        // A quote left open ends with its line; the next lines are read.
        {"237,\"2862,48,173,98264\n237,2862,48,173,98264\n",
         "2\t\taspas abertas e não fechadas na linha\n3\t" + b + "\t\n", 1},
        {"\"237\",\"28\n62\",48,173,98264\n", "2\t\taspas abertas e não fechadas na linha\n3\t\tfalta a coluna conta\n", 1},
        {"\"23\"7,2862,48,173,98264\n", "2\t\ttexto depois das aspas que fecham um campo\n", 1},
    };
    for (const auto& c : cases) {
        const Result r = Run({"gera", "--arquivo", File("rows.csv", "banco,agencia,compe,cheque,conta\n" + c.rows)});
        EXPECT_EQ(r.out, "linha\tbanda\tmotivo\n" + c.out) << c.rows;
        EXPECT_EQ(r.status, c.status) << c.rows;
    }

    // A header after blank lines; a row shorter than a header column that
    // the band does not use is still short.
    const Result late = Run({"gera", "--arquivo", File("late.csv", "\n\nbanco,agencia,compe,cheque,conta,obs\n"
                                                                  "237,2862,48,173,98264,x\n237,2862,48,173,98264\n")});
    EXPECT_EQ(late.out, "linha\tbanda\tmotivo\n4\t" + b + "\t\n5\t\tfalta a coluna obs\n");
    EXPECT_EQ(late.status, 1);

    // A stray quote among thousands of rows costs that row alone.
    std::string many = "banco,agencia,compe,cheque,conta\n";
    for (int i = 2; i <= 5000; ++i) {
        many += i == 4 ? "237,2862,48,\"173,98264\n" : "237,2862,48,173,98264\n";
    }
    const Result stray = Run({"gera", "--arquivo", File("stray.csv", many)});
    EXPECT_EQ(stray.status, 1);
    EXPECT_EQ(std::count(stray.out.begin(), stray.out.end(), '\n'), 5000);
    EXPECT_NE(stray.out.find("\n4\t\taspas abertas e não fechadas na linha\n5\t" + b), std::string::npos);
}

TEST_F(Tool, ReadErrorsAreReportedAsSuch)
{
    const Result gera = Run({"gera", "--arquivo", "/proc/self/mem"});
    EXPECT_EQ(gera.status, 2);
    EXPECT_EQ(gera.err, "cmc7: /proc/self/mem: erro de entrada e saída\n");
    const Result valida = Run({"valida", "/proc/self/mem"});
    EXPECT_EQ(valida.status, 2);
    EXPECT_EQ(valida.err, "cmc7: /proc/self/mem: erro de entrada e saída\n0 linhas: 0 válidas, 0 inválidas\n");
    const Result dir = Run({"gera", "--arquivo", dir_.string()});
    EXPECT_EQ(dir.status, 2);
    EXPECT_EQ(dir.err, "cmc7: " + dir_.string() + ": é um diretório, não um arquivo\n");
}

TEST_F(Tool, PeakMemoryStaysBoundedWhateverTheInput)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own memory hides the tool's";
#endif
    const std::string emptyLines(1000000, '\n');
    const std::string lines = File("lines.txt", emptyLines);
    // File names as long as a name and as a path may be.
    const std::string name254 = File(std::string(250, 'n') + ".txt", emptyLines);
    std::string deep;
    while (deep.size() < 1825) {
        deep += std::string(250, 'd') + "/";
    }
    const std::string deepFile = File(deep + "f.txt", emptyLines);
    std::string bands;
    for (int i = 0; i < 300000; ++i) {
        bands += kBand + "\n";
    }
    const std::string bandFile = File("bands.txt", bands);
    const std::vector<std::vector<std::string>> cases = {
        {"valida", lines},
        {"valida", "--formato", "json", lines},
        {"valida", "--formato", "json", name254, name254},
        {"valida", "--formato", "csv", deepFile, lines},
        {"valida", "--formato", "json", "--so-invalidas", deepFile, deepFile},
        {"valida", "--contagem", deepFile, lines},
        {"valida", "--formato", "json", bandFile, deepFile},
    };
    for (const auto& words : cases) {
        const Result r = Run(words, "", Stdin::Empty, {false, "/dev/null"});
        EXPECT_EQ(r.status, 1) << words[1];
        EXPECT_LT(r.maxRssKiB, 64 * 1024) << words[1] << " " << words.size();
    }
}

// Runs the tool reading from `input` (the write end of a pipe or a
// terminal is handed in); the test writes lines and reads rows as they come.
class LiveRun {
public:
    LiveRun(int childStdin, const std::vector<std::string>& words)
    {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(childStdin, 0);
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            Exec(words);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~LiveRun()
    {
        ::close(out_);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // Reads until the output holds `text`, for at most ten seconds.
    bool WaitFor(const std::string& text)
    {
        for (int waited = 0; got_.find(text) == std::string::npos && waited < 10000; waited += 100) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[4096];
                const ssize_t n = ::read(out_, buf, sizeof buf);
                if (n <= 0) {
                    break;
                }
                got_.append(buf, static_cast<std::size_t>(n));
            }
        }
        return got_.find(text) != std::string::npos;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string got_;
};

TEST_F(Tool, LiveInputRowsComeAsEachLineEnds)
{
    for (const std::string format : {"tsv", "json"}) {
        // Through a pipe.
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        {
            LiveRun run(in[0], {"valida", "--formato", format, "-"});
            ::close(in[0]);
            ASSERT_EQ(::write(in[1], (kBand + "\n").data(), kBand.size() + 1), static_cast<ssize_t>(kBand.size() + 1));
            EXPECT_TRUE(run.WaitFor(format == "tsv" ? "1\tvalida" : "\"linha\":1,")) << format;
            ASSERT_EQ(::write(in[1], "12", 2), 2); // half a line: no row yet
            ASSERT_EQ(::write(in[1], "3\n", 2), 2);
            EXPECT_TRUE(run.WaitFor(format == "tsv" ? "2\tinvalida\t3 dígitos" : "\"linha\":2,")) << format;
            ::close(in[1]);
        }
        // Through a terminal.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        {
            LiveRun run(slave, {"valida", "--formato", format});
            ::close(slave);
            ASSERT_EQ(::write(master, (kBand + "\n").data(), kBand.size() + 1), static_cast<ssize_t>(kBand.size() + 1));
            EXPECT_TRUE(run.WaitFor(format == "tsv" ? "1\tvalida" : "\"linha\":1,")) << format;
            ASSERT_EQ(::write(master, "x\n", 2), 2);
            EXPECT_TRUE(run.WaitFor(format == "tsv" ? "2\tinvalida" : "\"linha\":2,")) << format;
        }
        ::close(master);
    }
}

TEST_F(Tool, JsonIsValidUtf8WhateverTheBytes)
{
    const Result r = Run({"digitos", "--formato", "json", "--agencia", "\xF5\xB5\xBB"});
    EXPECT_NE(r.out.find("\"agencia\":\"0\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""), std::string::npos) << r.out;
    const std::string surrogate = File("a\xED\xA0\x80.txt", kBand + "\n");
    const std::string good = File("b.txt", kBand + "\n");
    const Result v = Run({"valida", "--formato", "json", surrogate, good});
    EXPECT_NE(v.out.find("a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.txt\",\"linha\":1"), std::string::npos) << v.out;
}

TEST_F(Tool, FailedWritesAreErrorsForEveryCommand)
{
    const std::string file = File("bands.txt", kBand + "\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"--version"},
        {"valida", "--help"},
        {"gera", "--help"},
        {"digitos", "--help"},
        {"valida", file},
        {"valida", "--contagem", file},
        {"gera", "--banco", "237", "--agencia", "2862", "--compe", "48", "--cheque", "173", "--conta", "98264"},
        {"gera", "--arquivo", File("top.csv", "banco,agencia,compe,cheque,conta\n1,2,3,4,5\n")},
        {"digitos", "--banco", "1"},
    };
    for (const auto& words : cases) {
        const Result r = Run(words, "", Stdin::Empty, {false, "/dev/full"});
        EXPECT_EQ(r.status, 2) << words[0] << " " << words.back();
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "cmc7: erro de escrita: não há espaço no dispositivo\n")
            << words[0] << " " << words.back();
    }
}

TEST_F(Tool, SystemErrorsAreToldInPortuguese)
{
    const std::string longName = (dir_ / std::string(300, 'n')).string();
    const Result r = Run({"valida", longName});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cmc7: " + longName + ": nome de arquivo longo demais\n0 linhas: 0 válidas, 0 inválidas\n");
#if !defined(__SANITIZE_ADDRESS__) // the sanitizers reserve more than this
    // Threads or memory refused: the work goes on with what is granted, or
    // stops with a message; it never aborts.
    const std::string bands = File("bands.txt", kBand + "\n");
    for (const rlim_t mib : {8U, 12U, 16U, 20U, 24U, 32U}) {
        addressSpace_ = mib << 20;
        const Result starved = Run({"valida", bands});
        if (starved.status == 0) {
            EXPECT_EQ(starved.err, "1 linha: 1 válida, 0 inválidas\n") << mib;
        } else {
            EXPECT_EQ(starved.status, 2) << mib;
            EXPECT_EQ(starved.err.rfind("cmc7: ", 0), 0U) << mib << starved.err;
            EXPECT_EQ(starved.err.find("terminate"), std::string::npos) << mib << starved.err;
        }
    }
#endif
}

} // namespace
