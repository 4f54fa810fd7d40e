// Runs the built tool on small fixture files and checks what it prints and
// how it exits.
#include "CMC7.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <poll.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one run left behind: the exit code, or 128 plus the signal number when a signal ended the
// tool, and the text of both streams. When standard output went to a pipe or a device, out stays
// empty, whatever was written.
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

// Replaces the calling process with the tool, so it is meant for a forked child. When execv fails,
// _exit leaves with 127 at once: a plain return would run the rest of the test, and its TearDown,
// a second time in the child. The tool keeps the environment, descriptors and resource limits the
// child had, which is how the tests pass CMC7_LEITURA and the limits on.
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

// Gives a test a directory of its own and runs the tool on files in it. Run forks, sets up limits
// and descriptors in the child, lets Exec take over, waits, and reads the streams back from files.
// The runs of one test share the directory, so a later run overwrites stdin, stdout and stderr,
// and the three settings at the end hold for each Run until the test changes them back.
class Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("cmc7-cli-" + std::to_string(::getpid()) + "-"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the content as bytes, so CR and NUL arrive as given, and makes the directories in the
    // name first. The temporary stream is destroyed at the end of its statement, which flushes and
    // closes the file before the path is handed to a run. An existing file of that name is
    // replaced.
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
            // Limits are set after the fork, so they bind the tool and not the test, and they
            // outlast execv. Soft and hard limit are equal, so an unprivileged tool cannot raise
            // them again.
            if (addressSpace_ != 0) {
                const rlimit limit{addressSpace_, addressSpace_};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            if (fileSize_ != 0) {
                const rlimit limit{fileSize_, fileSize_};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            // A descriptor given by the test wins over `how`. Parent and child then share one file
            // offset, so the test can see afterwards how far the tool read.
            if (stdinFd_ >= 0) {
                ::dup2(stdinFd_, 0);
            } else if (how == Stdin::Closed) {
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
        // wait4 reports the usage of this one child, whereas getrusage would give the maximum over
        // the children waited for so far. Linux keeps the peak across execv, so the memory of the
        // forked test process counts as well: a test that measures it must keep its own strings
        // well below the bound.
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        Result r;
        // Follows the shell's rule. An exit code of 143 and a death by SIGTERM look alike here, so
        // the tests that must tell them apart do their own waiting and look at WIFEXITED.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // With a pipe or a device the file stdout may still hold an earlier run's output, so it is
        // not read.
        r.out = to.closedPipe || !to.device.empty() ? "" : Slurp(out);
        r.err = Slurp(err);
        r.maxRssKiB = usage.ru_maxrss;
        return r;
    }

    fs::path dir_;
    rlim_t addressSpace_ = 0; // the tool's address space limit, if any
    rlim_t fileSize_ = 0;     // the tool's file-size limit (ulimit -f), if any
    int stdinFd_ = -1;        // an open description shared with the tool as its standard input
};

// A valid band: bank 237, branch 2862, check digit 4; compe 048, cheque 000173, type 5; check
// digit 9, account 0000982642, check digit 1. With its four signs that is 34 characters for 30
// digits. Changing the 4 at position 8 to 5 gives the invalid band used below.
const std::string kBand = "<23728624<0480001735>900009826421:";
const std::string kParts = "048\t237\t2862\t000173\t0000982642";
const std::string kHeader = "linha\tsituacao\tmotivo\tcompe\tbanco\tagencia\tcheque\tconta\n";

TEST_F(Tool, ValidaWritesOneRowPerLineInEachFormat)
{
    // One line of each kind: valid, wrong check digit, wrong digit count. The second still shows
    // its parts, the third has none, and the CR LF in the input leaves no CR in the row.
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
    // JSON has no header, and the rows left out by --so-invalidas still count: the first object
    // carries 2, the line's place in the input. Missing parts are null here, where TSV and CSV
    // leave the column empty.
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

// Status 0 means that no line was invalid, 1 that at least one was, and 2 that the command could
// not be carried out as asked. An empty file holds no invalid line and so gives 0.
TEST_F(Tool, ValidaExitStatus)
{
    EXPECT_EQ(Run({"valida", File("good.txt", kBand + "\n" + kBand)}).status, 0);
    EXPECT_EQ(Run({"valida", File("bad.txt", kBand + "\nx\n")}).status, 1);
    EXPECT_EQ(Run({"valida", "--formato", "xml"}).status, 2);
    EXPECT_EQ(Run({"valida", "--nada"}).status, 2);
    EXPECT_EQ(Run({"valida", "--formato"}).status, 2);
    EXPECT_EQ(Run({"valida", "--so-invalidas", File("empty.txt", "")}).status, 0);
    // How files are read may be set, mapped or read, with the same rows.
    const std::string two = File("two.txt", kBand + "\nx\n");
    const std::string rows = Run({"valida", two}).out;
    // The variable is set in the test process and reaches the tool through fork and execv. It has
    // to be removed after the last of these runs, or the tests that follow in the same process
    // would run under it.
    for (const char* reading : {"mapa", "leitura"}) {
        ::setenv("CMC7_LEITURA", reading, 1);
        const Result r = Run({"valida", two});
        EXPECT_EQ(r.status, 1) << reading;
        EXPECT_EQ(r.out, rows) << reading;
    }
    ::setenv("CMC7_LEITURA", "mmap", 1);
    const Result unknown = Run({"valida", two});
    ::unsetenv("CMC7_LEITURA");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "cmc7: valida: CMC7_LEITURA deve ser mapa ou leitura, não mmap\n");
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
    // read returns 0 once no write end is open, which is why the parent has closed its own copy
    // before this loop; otherwise it would wait for ever after the tool has gone.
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
    // The length is given because a constructor from a C string would stop at the first NUL: 9
    // bytes up to and including it, 26 for the rest of the band, a newline, then a line of one
    // NUL, 38 in all. The literal is split so that \0 and the 4 do not read as one octal escape.
    const std::string nul(std::string("<2372862\0" "4<0480001735>900009826421:\n\0\n", 38));
    const Result r = Run({"valida", File("nul.txt", nul)});
    EXPECT_EQ(r.out, kHeader + "1\tvalida\t\t" + kParts + "\n2\tinvalida\t0 dígitos, esperados 30\t\t\t\t\t\n");

    // Only the first 255 bytes of a line count.
    const std::string longLines = "ab\n" + kBand + std::string(1 << 20, '9') + "\n"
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
    // With more than one input each row begins with its file, and numbering starts again at 1 in
    // each. An unreadable input makes the status 2 although the rows of the good file, given
    // twice, are there and valid.
    const Result r = Run({"valida", good, missing, dir_.string(), good});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "arquivo\t" + kHeader + good + "\t1\tvalida\t\t" + kParts + "\n" + good + "\t1\tvalida\t\t"
                         + kParts + "\n");
    EXPECT_EQ(r.err, "cmc7: " + missing + ": arquivo não encontrado\ncmc7: " + dir_.string()
                         + ": é um diretório, não um arquivo\n2 linhas: 2 válidas, 0 inválidas\n");
}

TEST_F(Tool, ClosedOutputPipeEndsQuietly)
{
    // The rows must far exceed what a pipe holds, 64 KiB by default on Linux, since the tool may
    // start writing before the parent has closed its read end.
    std::string many;
    for (int i = 0; i < 200000; ++i) {
        many += kBand + "\n";
    }
    const Result r = Run({"valida", File("many.txt", many)}, "", Stdin::Empty, {true, ""});
    // 141 is 128 + 13, SIGPIPE, as a shell reports a command whose reader has left.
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
        // Values 3 to 7 insert nothing and 0 to 2 insert three to one bytes, so on average five
        // lines in eight stay as the engine made them. A line break would split the line and shift
        // the numbering, hence the space. An inserted digit makes 31 or more, which the row must
        // then report without parts.
        for (int k = choice(rng); k < 3; ++k) {
            char c = static_cast<char>(noise(rng));
            if (c == '\n' || c == '\r') {
                c = ' ';
            }
            line.insert(static_cast<std::size_t>(noise(rng)) % (line.size() + 1), 1, c);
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
        // getline gives no field after a final tab, so a row that ends in an empty account comes
        // back one short: seven columns for a line without 30 digits. The resize adds the empty
        // one.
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
    // The prefix takes the place of the first digits of the padded account: 0000098264 with 466
    // becomes 4660098264. The last check digit follows, from 5 to 2, while the one before the
    // account stays 9.
    EXPECT_EQ(with({"--prefixo", "466"}).out, "<23728624<0480001735>946600982642:\n");
    EXPECT_EQ(with({"--prefixo", " 466 ", "--tipo", "5"}).out, "<23728624<0480001735>946600982642:\n");
    const Result short_fields = Run({"gera", "--banco", "237", "--agencia", "2862", "--compe", "48",
                                     "--cheque", "173", "--conta", "98264", "--prefixo", "466"});
    EXPECT_EQ(short_fields.out, "<23728624<0480001735>946600982642:\n");
    const Result badType = with({"--tipo", "X"});
    EXPECT_EQ(badType.status, 1);
    EXPECT_EQ(badType.out, "");
    EXPECT_EQ(badType.err, "cmc7: gera: Parametros incorretos. --tipo: um dígito só (\"X\")\n");
    const Result missing = Run({"gera", "--banco", "237"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "cmc7: gera: falta --agencia (veja cmc7 gera --help)\n");
    // --formato gives the band under its column's name, in each format.
    const std::string band = "<23728624<0480001735>900000982645:";
    const struct {
        std::string format, out;
    } formats[] = {
        {"tsv", "banda\n" + band + "\n"},
        {"csv", "banda\r\n" + band + "\r\n"},
        {"json", "{\"banda\":\"" + band + "\"}\n"},
    };
    for (const auto& f : formats) {
        const Result r = with({"--formato", f.format});
        EXPECT_EQ(r.status, 0) << f.format;
        EXPECT_EQ(r.out, f.out) << f.format;
        EXPECT_EQ(r.err, "") << f.format;
        const Result refused = with({"--formato", f.format, "--tipo", "X"});
        EXPECT_EQ(refused.status, 1) << f.format;
        EXPECT_EQ(refused.out, "") << f.format;
    }
    const Result unknown = with({"--formato", "xml"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "cmc7: gera: formato desconhecido: xml (tsv, csv ou json)\n");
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
                     "3\t\ttipo: um dígito só (\"X\")\n"
                     "4\t\tfalta a coluna prefixo\n"
                     "5\t\taspas abertas e não fechadas na linha\n"
                     "6\t\tfalta a coluna prefixo\n"
                     "7\t\tcoluna vazia: tipo\n");
    // Columns in any order, after a byte order mark; without a tipo column
    // the type is 5.
    const Result noType = Run({"gera", "--arquivo", File("notype.csv", "\xEF\xBB\xBF" "conta,cheque,compe,agencia,banco\n"
                                                                        "0000982642,000173,048,2862,237\n")});
    // The literal above is cut after the byte order mark because \xBF would otherwise take in the
    // c of conta as another hex digit.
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
    // The branch's check digit can be the letter X, so the JSON values are strings. The expected
    // c1 is taken from Modulo11 over compe, bank and branch joined, 000, 001 and 0006; the fields
    // left out count as zeros.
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
    // Pads each field to its width and fixes the type at 5, the tool's default. The expected band
    // thus comes from the engine, so a test that uses it checks how the tool handles its fields,
    // not the check digits themselves: those are pinned by the bands written out in other tests.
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
    // A blank line, or one of spaces and tabs alone, gives no row but is counted, so the row after
    // it carries its true line number. A file of blank lines after the header still gives the
    // output header and status 0. The second half of a record broken inside quotes is judged
    // alone: 62",48,173,98264 has four cells and so lacks conta.
    const struct {
        std::string rows, out;
        int status;
    } cases[] = {
        {"237,2862,48,173,98264\n\n237,2862,48,173,98264\n", "2\t" + b + "\t\n4\t" + b + "\t\n", 0},
        {"\n\n", "", 0},
        {" \t\r\n237,2862,48,173,98264\r\n", "3\t" + b + "\t\n", 0},
        {"237,2862,48,173\n", "2\t\tfalta a coluna conta\n", 1},
        {"237,2862\n" + std::string("237,2862,48,173,98264"), "2\t\tfaltam as colunas compe, cheque, conta\n3\t" + b + "\t\n", 1},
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
    // This file can be opened, but reading it from offset 0 fails with EIO, as nothing is mapped
    // at that address. It therefore exercises an error after a successful open, unlike a missing
    // file.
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
    // A million empty lines make a million rows, each with the reason for 0 digits, from a file of
    // 1 MB: much output for little input.
    const std::string emptyLines(1000000, '\n');
    const std::string lines = File("lines.txt", emptyLines);
    // File names as long as a name and as a path may be.
    const std::string name254 = File(std::string(250, 'n') + ".txt", emptyLines);
    std::string deep;
    // Each round adds 251 bytes, so the loop ends at 2008 after eight. A name of 254 bytes and a
    // path of over 2000 give rows whose file column dwarfs the rest.
    while (deep.size() < 1825) {
        deep += std::string(250, 'd') + "/";
    }
    const std::string deepFile = File(deep + "f.txt", emptyLines);
    std::string bands;
    for (int i = 0; i < 300000; ++i) {
        bands += kBand + "\n";
    }
    const std::string bandFile = File("bands.txt", bands);
    // Two inputs are given where the long name must appear in the rows, since a single input has
    // no file column. The rows for deepFile come to over 2 GB, so a tool that kept its output in
    // memory would show at once.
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
        // 64 MiB, as ru_maxrss is in KiB on Linux. The status is 1 in each case because the empty
        // lines are invalid.
        EXPECT_LT(r.maxRssKiB, 64 * 1024) << words[1] << " " << words.size();
    }
}

// Runs the tool reading from `input` (the write end of a pipe or a
// terminal is handed in); the test writes lines and reads rows as they come.
class LiveRun {
public:
    // Starts the tool with childStdin as its input and a pipe back to the test. The caller keeps
    // its own copy of the descriptor and closes it. Standard error stays the test's. The child
    // inherits whatever else is open, a pipe's write end included, so closing that end in the test
    // need not give the tool an end of input.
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
    // Kills the tool rather than waiting for it to finish, as it may still be waiting for input;
    // waitpid then leaves no zombie.
    ~LiveRun()
    {
        ::close(out_);
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // Reads until the output holds `text`, for at most ten seconds.
    bool WaitFor(const std::string& text)
    {
        // Each round waits up to 100 ms, and at most 100 rounds are made. The text is sought in
        // what has come since the start, so it may arrive in pieces, and one that came during an
        // earlier call is found at once.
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
            // Waiting for the row before writing the next line is the point: a tool that held its
            // rows back until a buffer filled or the input ended would run into the time limit
            // here.
            EXPECT_TRUE(run.WaitFor(format == "tsv" ? "1\tvalida" : "\"linha\":1,")) << format;
            // Had a row been written for the unfinished line, it would say 2 digits; the tsv case
            // asks for 3.
            ASSERT_EQ(::write(in[1], "12", 2), 2); // half a line: no row yet
            ASSERT_EQ(::write(in[1], "3\n", 2), 2);
            EXPECT_TRUE(run.WaitFor(format == "tsv" ? "2\tinvalida\t3 dígitos" : "\"linha\":2,")) << format;
            ::close(in[1]);
        }
        // Through a terminal.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        // The slave side can be opened only after grantpt and unlockpt. The terminal echoes what
        // is written to it back to the master, not into the tool's output pipe, so the rows read
        // stay apart from the input.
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
    const std::string surrogate = File("a\xED\xA0\x80.txt", kBand + "\n");
    const std::string good = File("b.txt", kBand + "\n");
    const Result v = Run({"valida", "--formato", "json", surrogate, good});
    // The three bytes encode a surrogate, which UTF-8 does not allow, and each counts as an
    // ill-formed part of its own: three U+FFFD.
    EXPECT_NE(v.out.find("a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.txt\",\"linha\":1"), std::string::npos) << v.out;
}

TEST_F(Tool, FileNamesInRowsAndMessagesAreUtf8)
{
    const std::string latin1 = File("lote\xE9.txt", kBand + "\n");
    const std::string good = File("março.txt", kBand + "\n");
    const std::string shown = (dir_ / "lote\\xE9.txt").string();
    const std::string row = "\t1\tvalida\t\t" + kParts + "\n";
    const Result tsv = Run({"valida", latin1, good});
    EXPECT_EQ(tsv.out, "arquivo\t" + kHeader + shown + row + good + row);
    const Result csv = Run({"valida", "--formato", "csv", good, latin1});
    EXPECT_NE(csv.out.find("\r\n" + shown + ",1,valida,"), std::string::npos) << csv.out;
    const Result missing = Run({"valida", (dir_ / "falta\xE9.txt").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err.substr(0, missing.err.find('\n')),
              "cmc7: " + (dir_ / "falta\\xE9.txt").string() + ": arquivo não encontrado");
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
        // Each write to /dev/full fails with ENOSPC. Short output that is buffered reaches the
        // device only in the last flush, so the test also covers errors that come as late as that,
        // after the command's work is done.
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
    // Where memory runs out depends on the size, so several are tried. Either ending is right: the
    // full result, or status 2 with a message of the tool's own. "terminate" is what the C++
    // runtime prints for an exception nobody caught.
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

TEST_F(Tool, StandardInputIsReadOnceAndLeftAtItsEnd)
{
    const std::string content = "cabecalho\n" + kBand + "\n" + kBand + "\r\n";
    const std::string file = File("in.txt", content);
    // From 0 the heading counts as a line, an invalid one; from 10 it is skipped. The offset
    // belongs to the open file, which test and tool share, so the test can ask afterwards where
    // the tool left it. Reading moves it, mapping does not, so a tool that maps its input has to
    // move it itself.
    for (const off_t start : {off_t{0}, off_t{10}}) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, start, SEEK_SET), start);
        // Run uses this descriptor in place of its input text; it is set back to -1 so that a
        // later run is not given a closed one.
        stdinFd_ = fd;
        // Twice "-": the second finds the input at its end.
        const Result r = Run({"valida", "--contagem", "-", "-"});
        stdinFd_ = -1;
        EXPECT_EQ(r.err, start == 0 ? "3 linhas: 2 válidas, 1 inválida\n" : "2 linhas: 2 válidas, 0 inválidas\n")
            << start;
        // Whatever reads the input next does not see it again.
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(content.size())) << start;
        ::close(fd);
    }
    const int fd = ::open(file.c_str(), O_RDONLY);
    stdinFd_ = fd;
    const Result rows = Run({"valida", "-", "-"});
    stdinFd_ = -1;
    ::close(fd);
    EXPECT_EQ(rows.out, "arquivo\t" + kHeader + "-\t1\tinvalida\t0 dígitos, esperados 30\t\t\t\t\t\n-\t2\tvalida\t\t"
                            + kParts + "\n-\t3\tvalida\t\t" + kParts + "\n");
}

TEST_F(Tool, FieldsThatAreNotNumbersAreRefused)
{
    // The order of the words matters to one case below, where w[6] is the value of --compe.
    const std::vector<std::string> top = {"gera", "--banco", "237", "--agencia", "2862", "--compe", "48",
                                          "--cheque", "173", "--conta", "98264"};
    // Sets the value that follows the option in the full command, or appends both when the option
    // is not there, as for --tipo and --prefixo.
    const auto gera = [&](const std::string& option, const std::string& value) {
        std::vector<std::string> words = top;
        const auto it = std::find(words.begin(), words.end(), option);
        if (it != words.end()) {
            *(it + 1) = value;
        } else {
            words.insert(words.end(), {option, value});
        }
        return words;
    };
    const std::string refused = "cmc7: gera: Parametros incorretos. ";
    // The limit is the field's width, and a longer value is refused, not cut. A digit means '0' to
    // '9' alone: digits of other scripts, a sign and the spaces around a branch number are refused
    // too. Bytes that are not UTF-8 are quoted as if in Windows-1252, so F5 B5 BB reads õµ», while
    // valid UTF-8 is quoted as it came.
    const struct {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {gera("--conta", ""), refused + "--conta: vazio; só dígitos, no máximo 10\n"},
        {gera("--banco", ""), refused + "--banco: vazio; só dígitos, no máximo 3\n"},
        {gera("--tipo", ""), refused + "--tipo: vazio; um dígito só\n"},
        {gera("--agencia", " 12 "), refused + "--agencia: só dígitos, no máximo 4 (\" 12 \")\n"},
        {gera("--agencia", "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93"), // fullwidth digits
         refused + "--agencia: só dígitos, no máximo 4 (\"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\")\n"},
        {gera("--agencia", "\xD9\xA1\xD9\xA2"), // Arabic-Indic digits
         refused + "--agencia: só dígitos, no máximo 4 (\"\xD9\xA1\xD9\xA2\")\n"},
        {gera("--agencia", "12a4"), refused + "--agencia: só dígitos, no máximo 4 (\"12a4\")\n"},
        {gera("--agencia", "-5"), refused + "--agencia: só dígitos, no máximo 4 (\"-5\")\n"},
        {gera("--agencia", "12345"), refused + "--agencia: só dígitos, no máximo 4 (\"12345\")\n"},
        // The 11th digit of an account is never dropped for the prefix.
        {[&] { auto w = gera("--conta", "12345678901"); w.insert(w.end(), {"--prefixo", "466"}); return w; }(),
         refused + "--conta: só dígitos, no máximo 10 (\"12345678901\")\n"},
        {gera("--prefixo", "4a6"), refused + "--prefixo: só dígitos, no máximo 10 (\"4a6\")\n"},
        {gera("--cheque", "1234567"), refused + "--cheque: só dígitos, no máximo 6 (\"1234567\")\n"},
        // A Windows-1252 byte is quoted as UTF-8; every bad field is named.
        {[&] { auto w = gera("--banco", "2\xE9" "3"); w[6] = "4.8"; return w; }(),
         refused + "--banco: só dígitos, no máximo 3 (\"2é3\"); --compe: só dígitos, no máximo 3 (\"4.8\")\n"},
        {{"digitos", "--agencia", " 12 "}, "cmc7: digitos: --agencia: só dígitos, no máximo 4 (\" 12 \")\n"},
        {{"digitos", "--agencia", "\xEF\xBC\x91\xEF\xBC\x92"},
         "cmc7: digitos: --agencia: só dígitos, no máximo 4 (\"\xEF\xBC\x91\xEF\xBC\x92\")\n"},
        {{"digitos", "--agencia", "\xD9\xA1"}, "cmc7: digitos: --agencia: só dígitos, no máximo 4 (\"\xD9\xA1\")\n"},
        {{"digitos", "--agencia", "-5"}, "cmc7: digitos: --agencia: só dígitos, no máximo 4 (\"-5\")\n"},
        {{"digitos", "--agencia", "12345"}, "cmc7: digitos: --agencia: só dígitos, no máximo 4 (\"12345\")\n"},
        {{"digitos", "--conta", "12345678901"}, "cmc7: digitos: --conta: só dígitos, no máximo 10 (\"12345678901\")\n"},
        {{"digitos", "--banco", "1a", "--cheque", "\xF5\xB5\xBB"},
         "cmc7: digitos: --banco: só dígitos, no máximo 3 (\"1a\"); --cheque: só dígitos, no máximo 6 (\"õµ»\")\n"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.words);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    // The window's rule stays for digitos: an omitted or empty field is zeros.
    const Result empty = Run({"digitos", "--agencia", "", "--banco", "1"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out.substr(empty.out.find('\n') + 1, 13), "000\t001\t0000\t");
}

TEST_F(Tool, GeraCsvCellsMustHoldTheirDigits)
{
    const std::string b = Band("237", "2862", "48", "173", "98264");
    // Cells are counted from 1 with the empty ones included, so ,,x after five columns is field 7.
    // A decimal comma in 982,64 makes a sixth cell, and the row is refused rather than read with
    // 982 as the account. The 300 spaces before a branch number show that the width is checked
    // after trimming.
    const struct {
        std::string row, out;
    } cases[] = {
        {",,,,", "\tcolunas vazias: banco, agencia, compe, cheque, conta"},
        {"237,2862,48,173,", "\tcoluna vazia: conta"},
        {"237,2862,48,173,  ", "\tcoluna vazia: conta"},
        {",2862,,173,98264", "\tcolunas vazias: banco, compe"},
        {"237,28a2,48,173,98264", "\tagencia: só dígitos, no máximo 4 (\"28a2\")"},
        {"237,2862,48,173,12345678901", "\tconta: só dígitos, no máximo 10 (\"12345678901\")"},
        {"237,,48,173,9826-4", "\tcoluna vazia: agencia; conta: só dígitos, no máximo 10 (\"9826-4\")"},
        // Spaces around a value are trimmed, inside quotes or out.
        {" 237 ,\t2862 ,48, \"173\" ,\" 98264 \"", b + "\t"},
        {"237," + std::string(300, ' ') + "2862,48,173,98264", b + "\t"},
        // A control character inside a value is shown as '?'.
        {"237,\"28\x1B" "2\",48,173,98264", "\tagencia: só dígitos, no máximo 4 (\"28?2\")"},
        // Empty cells past the header are a trailing separator...
        {"237,2862,48,173,98264,", b + "\t"},
        {"237,2862,48,173,98264,, ,", b + "\t"},
        // ... a filled one shifts the cells, as an unquoted decimal comma does.
        {"237,2862,48,173,982,64", "\tcampos demais: o cabeçalho tem 5 colunas, e o campo 6 tem valor"},
        {"237,2862,48,173,98264,,x", "\tcampos demais: o cabeçalho tem 5 colunas, e o campo 7 tem valor"},
    };
    for (const auto& c : cases) {
        const Result r = Run({"gera", "--arquivo", File("cells.csv", "banco,agencia,compe,cheque,conta\n" + c.row + "\n")});
        EXPECT_EQ(r.out, "linha\tbanda\tmotivo\n2\t" + c.out + "\n") << c.row;
        EXPECT_EQ(r.status, c.out.front() == '\t' ? 1 : 0) << c.row;
    }
}

TEST_F(Tool, GeraCsvHeaders)
{
    const std::string b = Band("237", "2862", "48", "173", "98264");
    const std::string row = "237,2862,48,173,98264\n";
    // Names are matched without regard to case or accents, in UTF-8 or Windows-1252, with the
    // spaces and quotes around them removed. The header also settles the separator: with
    // semicolons, 12,50 is one cell. The last case is refused for its header alone, before the
    // comma-separated row below it matters.
    const struct {
        std::string csv;
        int status;
        std::string err; // on standard error; otherwise one band on line 2
    } cases[] = {
        {"Banco,Agência,COMPE,Cheque,CONTA\n" + row, 0, ""},
        {"BANCO,AGENCIA,compe,CHEQUE,Conta\n" + row, 0, ""},
        {"banco,Ag\xEAncia,compe,cheque,conta\n" + row, 0, ""}, // Windows-1252
        {"\xEF\xBB\xBF\"banco\",\"agencia\",\"compe\",\"cheque\",\"conta\"\r\n" + row, 0, ""},
        {"\xEF\xBB\xBF\"Banco\" , \"Agência\",compe,cheque,conta\n" + row, 0, ""},
        // Semicolons, as Brazilian spreadsheets save CSV: a comma is then text.
        {"banco;agencia;compe;cheque;conta;valor\n237;2862;48;173;98264;12,50\n", 0, ""},
        {"banco;agencia;compe;cheque;conta\n\"237\" ; 2862;48;173;98264;\n", 0, ""},
        // A repeated column is refused whatever its spelling.
        {"banco,agencia,compe,cheque,conta,Banco\n" + row, 2,
         "a coluna banco aparece mais de uma vez no cabeçalho (banco e Banco)"},
        {"banco,agencia,compe,cheque,conta,AGÊNCIA\n" + row, 2,
         "a coluna agencia aparece mais de uma vez no cabeçalho (agencia e AGÊNCIA)"},
        // So is a repeated column the tool does not use; empty names (cells
        // a spreadsheet leaves after the last column) are no columns.
        {"banco,agencia,compe,cheque,conta,Observação,observacao\n" + row, 2,
         "a coluna Observação aparece mais de uma vez no cabeçalho (Observação e observacao)"},
        {"valor,banco,agencia,compe,cheque,conta,\"VALOR\"\n" + row, 2,
         "a coluna valor aparece mais de uma vez no cabeçalho (valor e VALOR)"},
        {"banco,agencia,compe,cheque,conta,,,\n237,2862,48,173,98264,,,\n", 0, ""},
        {"banco;agencia;compe;cheque\n" + row, 2, "falta a coluna conta no cabeçalho"},
    };
    for (const auto& c : cases) {
        const std::string file = File("head.csv", c.csv);
        const Result r = Run({"gera", "--arquivo", file});
        EXPECT_EQ(r.status, c.status) << c.csv;
        if (c.err.empty()) {
            EXPECT_EQ(r.out, "linha\tbanda\tmotivo\n2\t" + b + "\t\n") << c.csv;
            EXPECT_EQ(r.err, "") << c.csv;
        } else {
            EXPECT_EQ(r.out, "") << c.csv;
            EXPECT_EQ(r.err, "cmc7: " + file + ": " + c.err + "\n") << c.csv;
        }
    }
}

TEST_F(Tool, TextFromTheInputIsUtf8InEveryFormat)
{
    // A header name and a cell in Windows-1252, as a spreadsheet saves them.
    const std::string file = File("cp1252.csv", "banco,agencia,compe,cheque,conta,Observa\xE7\xE3o\n"
                                                "237,2862,48,173,98264\n"
                                                "237,2862,48,173,9826\xE9,x\n");
    // Row 2 has five cells for six columns, so its message quotes the header's name; row 3 has
    // them all, and its message quotes the cell. In CSV only the second message holds a comma and
    // quotes, so it alone is quoted, with its own quotes doubled.
    const struct {
        std::string format, out;
    } cases[] = {
        {"tsv", "linha\tbanda\tmotivo\n2\t\tfalta a coluna Observação\n"
                "3\t\tconta: só dígitos, no máximo 10 (\"9826é\")\n"},
        {"csv", "linha,banda,motivo\r\n2,,falta a coluna Observação\r\n"
                "3,,\"conta: só dígitos, no máximo 10 (\"\"9826é\"\")\"\r\n"},
        {"json", "{\"linha\":2,\"banda\":null,\"motivo\":\"falta a coluna Observação\"}\n"
                 "{\"linha\":3,\"banda\":null,\"motivo\":\"conta: só dígitos, no máximo 10 (\\\"9826é\\\")\"}\n"},
    };
    for (const auto& c : cases) {
        const Result r = Run({"gera", "--formato", c.format, "--arquivo", file});
        EXPECT_EQ(r.out, c.out) << c.format;
        EXPECT_EQ(r.status, 1) << c.format;
    }
}

TEST_F(Tool, OptionsAreNeverDroppedUnheard)
{
    const std::string a = File("a.csv", "banco,agencia,compe,cheque,conta\n237,2862,48,173,98264\n");
    const std::string b = File("b.csv", "banco,agencia,compe,cheque,conta\n341,123,18,42,12345\n");
    const struct {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"gera", "--arquivo", a, "--arquivo", b}, "cmc7: gera: --arquivo dada mais de uma vez (veja cmc7 gera --help)\n"},
        {{"gera", "--arquivo", a, "--banco", "999"},
         "cmc7: gera: --arquivo não se combina com --banco (os campos vêm do arquivo; veja cmc7 gera --help)\n"},
        {{"gera", "--prefixo", "1", "--arquivo=" + a},
         "cmc7: gera: --arquivo não se combina com --prefixo (os campos vêm do arquivo; veja cmc7 gera --help)\n"},
        {{"gera", "--banco", "237", "--banco", "341"}, "cmc7: gera: --banco dada mais de uma vez (veja cmc7 gera --help)\n"},
        {{"valida", "--formato", "csv", "--formato=json"},
         "cmc7: valida: --formato dada mais de uma vez (veja cmc7 valida --help)\n"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.words);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Tool, LinesEndAtCrAtLfOrAtCrLf)
{
    const std::string bad = "<23728625<0480001735>900009826421:";
    // In \r\r\n\n the first CR ends the band, CR LF ends an empty line and LF another: with the
    // last band that makes four lines, two of them invalid for want of digits.
    const struct {
        std::string input, summary;
    } cases[] = {
        {kBand + "\r" + bad + "\r" + kBand + "\r", "3 linhas: 2 válidas, 1 inválida\n"},
        {kBand + "\r\n" + bad + "\r\n" + kBand, "3 linhas: 2 válidas, 1 inválida\n"},
        {kBand + "\n" + bad + "\r" + kBand + "\r\n", "3 linhas: 2 válidas, 1 inválida\n"},
        {kBand + "\r\r\n\n" + kBand, "4 linhas: 2 válidas, 2 inválidas\n"}, // CR, CR LF, LF: two empty lines
        {kBand + "\n\r" + kBand, "3 linhas: 2 válidas, 1 inválida\n"},       // LF then CR: two endings
        {"\r", "1 linha: 0 válidas, 1 inválida\n"},
        {"\r\n", "1 linha: 0 válidas, 1 inválida\n"},
    };
    for (const auto& c : cases) {
        const Result r = Run({"valida", "--so-invalidas", File("ends.txt", c.input)});
        EXPECT_EQ(r.err, c.summary) << c.input;
        EXPECT_EQ(Run({"valida", "--contagem"}, c.input).err, c.summary) << c.input;
    }
    const Result rows = Run({"valida", File("cr.txt", kBand + "\r" + bad + "\r12\r")});
    EXPECT_EQ(rows.out, kHeader + "1\tvalida\t\t" + kParts + "\n"
                            + "2\tinvalida\tdígito verificador da posição 8 é 5, deveria ser 4\t" + kParts + "\n"
                            + "3\tinvalida\t2 dígitos, esperados 30\t\t\t\t\t\n");

    // Lines long enough to cross the batches of a mapped file.
    std::string many;
    // The endings rotate, and the invalid band takes every third place: 20000 lines hold 6667 of
    // the first kind, 6667 of the second and 6666 of the third, so 13334 are valid.
    for (int i = 0; i < 20000; ++i) {
        many += (i % 3 == 0 ? kBand + "\r" : i % 3 == 1 ? kBand + "\r\n" : bad + "\n");
    }
    EXPECT_EQ(Run({"valida", "--contagem", File("many.txt", many)}).out, "linhas\tvalidas\tinvalidas\n20000\t13334\t6666\n");

    // gera --arquivo: the same endings, a blank line skipped.
    const std::string b = Band("237", "2862", "48", "173", "98264");
    const Result gera = Run({"gera", "--arquivo", File("cr.csv", "banco,agencia,compe,cheque,conta\r237,2862,48,173,98264\r"
                                                                 "\r237,2862,48,173,98264\r\n237,2862,48,173,98264")});
    EXPECT_EQ(gera.out, "linha\tbanda\tmotivo\n2\t" + b + "\t\n4\t" + b + "\t\n5\t" + b + "\t\n");
    EXPECT_EQ(gera.status, 0);
}

TEST_F(Tool, LiveRowsForBandsEndedByCr)
{
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    LiveRun run(in[0], {"valida", "-"});
    ::close(in[0]);
    const std::string first = kBand + "\r";
    // The tool cannot know yet whether an LF will follow this CR, and must write the row without
    // waiting for it.
    ASSERT_EQ(::write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    EXPECT_TRUE(run.WaitFor("1\tvalida"));
    // The LF that completes that CR LF comes in a later read: no empty line.
    const std::string second = "\n12\r";
    ASSERT_EQ(::write(in[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
    // Row 2 must be 12. Had the LF at the start of this write counted as an ending, row 2 would be
    // an empty line with 0 digits.
    EXPECT_TRUE(run.WaitFor("2\tinvalida\t2 dígitos"));
    ASSERT_EQ(::write(in[1], "\n3\n", 3), 3);
    EXPECT_TRUE(run.WaitFor("3\tinvalida\t1 dígito,"));
    ::close(in[1]);
}

// Whether a process sleeps (waiting on its input).
bool Sleeping(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may hold spaces or parentheses itself, so the
    // search is for the last one. The state letter comes after the ')' and a space. A process that
    // is gone gives an empty text, and so false.
    const std::size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'S';
}

TEST_F(Tool, StopSignalsEndAtARowBoundaryWithASummary)
{
    const std::string b = Band("237", "2862", "48", "173", "98264");
    // The summary tells the lines finished so far. When interrupted, --contagem gives no totals on
    // standard output, and gera that has not yet read a header writes none of its own.
    const struct {
        std::vector<std::string> words;
        std::string input;
        int signal;
        std::string out, err;
    } cases[] = {
        {{"valida", "-"}, kBand + "\n12\n", SIGINT, kHeader + "1\tvalida\t\t" + kParts + "\n2\tinvalida\t2 dígitos, esperados 30\t\t\t\t\t\n",
         "cmc7: interrompido (SIGINT)\n2 linhas: 1 válida, 1 inválida\n"},
        {{"valida", "--contagem"}, kBand + "\n", SIGTERM, "", "cmc7: interrompido (SIGTERM)\n1 linha: 1 válida, 0 inválidas\n"},
        {{"gera", "--arquivo", "-"}, "banco,agencia,compe,cheque,conta\n237,2862,48,173,98264\n1,2,3,4,\n", SIGTERM,
         "linha\tbanda\tmotivo\n2\t" + b + "\t\n3\t\tcoluna vazia: conta\n",
         "cmc7: interrompido (SIGTERM)\n2 linhas: 1 banda gerada, 1 com motivo\n"},
        {{"gera", "--arquivo", "-"}, "", SIGINT, "", "cmc7: interrompido (SIGINT)\n0 linhas: 0 bandas geradas, 0 com motivo\n"},
    };
    for (const auto& c : cases) {
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::close(in[0]);
            ::close(in[1]);
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            Exec(c.words);
        }
        // The test keeps its write end open, so the tool sees no end of input and only the signal
        // can end it.
        ASSERT_EQ(::write(in[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
        // Signalled once it has read everything and waits for more.
        int unread = 1;
        // Two conditions: the pipe is empty and the tool sleeps. An empty pipe alone could mean
        // that the last bytes are still being worked on. unread starts at 1, so at least one round
        // asks the pipe.
        for (int waited = 0; waited < 10000 && (unread != 0 || !Sleeping(pid)); waited += 20) {
            ::usleep(20000);
            ::ioctl(in[0], FIONREAD, &unread);
        }
        ::usleep(100000);
        ::kill(pid, c.signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(in[0]);
        ::close(in[1]);
        EXPECT_TRUE(WIFEXITED(status)) << c.words[0];
        // The tool ends by itself with 130 for SIGINT or 143 for SIGTERM, the codes a shell would
        // report for the signal; being killed by it would fail the check above.
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << c.words[0];
        EXPECT_EQ(Slurp(out), c.out) << c.words[0];
        EXPECT_EQ(Slurp(err), c.err) << c.words[0];
    }
}

// Whether a process has its own handler for `signal` (bit signal - 1 of
// SigCgt in /proc/PID/status).
bool Catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            // The mask is hexadecimal: SIGTERM, 15, is found by shifting 14 places. stoull skips
            // the white space before the number.
            return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1U) != 0;
        }
    }
    return false;
}

// Processor time a process has taken so far, in clock ticks.
long Ticks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t paren = text.rfind(')');
    if (paren == std::string::npos) {
        return 0;
    }
    // Counting starts at 3 because the process number and the name, fields 1 and 2, lie before the
    // last ')'. Field 3 is a letter; stol is applied from 14 on, so it never meets that one.
    std::istringstream fields(text.substr(paren + 2));
    std::string field;
    long ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        ticks += k >= 14 ? std::stol(field) : 0; // utime and stime
    }
    return ticks;
}

// A line without end, from a device or gigabytes of NUL bytes in a sparse
// file (after lines that are complete): the tool is signalled once it has
// spent a fifth of a second inside that line, and must end in good time
// with the rows and the summary of the complete lines.
TEST_F(Tool, StopSignalsAreHeardInsideAnEndlessLine)
{
    const std::string b = Band("237", "2862", "48", "173", "98264");
    const auto sparse = [&](const std::string& name, const std::string& head) {
        const std::string path = File(name, head);
        std::error_code error;
        // Adds 16 GiB that read as NUL bytes but take almost no disk space. The overload with an
        // error code does not throw; where the file system refuses the size, the empty name makes
        // the ASSERT below fail.
        fs::resize_file(path, head.size() + (std::uintmax_t{16} << 30), error);
        return error ? std::string() : path;
    };
    const std::string bands = sparse("bands.txt", kBand + "\n");
    const std::string csv = sparse("top.csv", "banco,agencia,compe,cheque,conta\n237,2862,48,173,98264\n");
    ASSERT_FALSE(bands.empty() || csv.empty()) << "no room for sparse files";
    const struct {
        std::vector<std::string> words;
        int signal;
        std::string out, err;
        const char* reading = ""; // CMC7_LEITURA: valida's file mapped or read
    } cases[] = {
        {{"gera", "--arquivo", "/dev/zero"}, SIGTERM, "",
         "cmc7: interrompido (SIGTERM)\n0 linhas: 0 bandas geradas, 0 com motivo\n"},
        {{"gera", "--arquivo", csv}, SIGINT, "linha\tbanda\tmotivo\n2\t" + b + "\t\n",
         "cmc7: interrompido (SIGINT)\n1 linha: 1 banda gerada, 0 com motivo\n"},
        {{"gera", "--formato", "json", "--arquivo", "-"}, SIGTERM, "{\"linha\":2,\"banda\":\"" + b + "\",\"motivo\":\"\"}\n",
         "cmc7: interrompido (SIGTERM)\n1 linha: 1 banda gerada, 0 com motivo\n"},
        {{"valida", bands}, SIGTERM, kHeader + "1\tvalida\t\t" + kParts + "\n",
         "cmc7: interrompido (SIGTERM)\n1 linha: 1 válida, 0 inválidas\n", "mapa"},
        {{"valida", bands}, SIGTERM, kHeader + "1\tvalida\t\t" + kParts + "\n",
         "cmc7: interrompido (SIGTERM)\n1 linha: 1 válida, 0 inválidas\n", "leitura"},
        {{"valida", "--contagem", "-"}, SIGINT, "", "cmc7: interrompido (SIGINT)\n1 linha: 1 válida, 0 inválidas\n",
         "mapa"},
        {{"valida", "--contagem", "-"}, SIGINT, "", "cmc7: interrompido (SIGINT)\n1 linha: 1 válida, 0 inválidas\n",
         "leitura"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1] + " " + c.words.back() + " " + c.reading);
        const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
        // "-": standard input is the sparse file of the same command.
        const std::string in = c.words[0] == "gera" ? csv : bands;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(::open(in.c_str(), O_RDONLY), 0);
            ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            ::setenv("CMC7_LEITURA", c.reading, 1);
            Exec(c.words);
        }
        const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        // Both conditions are needed. A signal before the handler is in place would simply kill
        // the tool, and one sent too early could arrive before the tool is inside the long line.
        // With 100 ticks a second, a fifth is 20 ticks; processor time, unlike elapsed time, does
        // not pass while the tool waits for its turn on a busy machine.
        for (int waited = 0; waited < 10000 && !(Catches(pid, c.signal) && Ticks(pid) >= ticksPerSecond / 5);
             waited += 10) {
            ::usleep(10000);
        }
        ::kill(pid, c.signal);
        // Ten seconds is far more than hearing the signal takes, and far
        // less than the rest of the line would.
        int status = 0;
        struct rusage usage {};
        pid_t ended = 0;
        // WNOHANG gives 0 while the tool still runs, so the wait has a limit, and a tool that does
        // not hear the signal fails the test instead of hanging it.
        for (int waited = 0; (ended = ::wait4(pid, &status, WNOHANG, &usage)) == 0 && waited < 10000; waited += 10) {
            ::usleep(10000);
        }
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "still running ten seconds after the signal";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        EXPECT_EQ(Slurp(out), c.out);
        EXPECT_EQ(Slurp(err), c.err);
#if !defined(__SANITIZE_ADDRESS__)
        // The long line may not be gathered in memory, and pages of a mapped file count as
        // resident too while they stay in.
        EXPECT_LT(usage.ru_maxrss, 64 * 1024);
#endif
    }
}

TEST_F(Tool, StopSignalWhileWritingAFileLeavesWholeRows)
{
    std::string bands;
    // A million rows, so that the writing is still going on when the signal comes, soon after the
    // output file stops being empty.
    for (int i = 0; i < 1000000; ++i) {
        bands += kBand + "\n";
    }
    const std::string in = File("bands.txt", bands);
    bands.clear();
    const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        Exec({"valida", "--formato", "csv", in});
    }
    // Signalled as soon as its rows have begun to reach the file.
    for (int waited = 0; waited < 10000000 && (!fs::exists(out) || fs::file_size(out) == 0); waited += 200) {
        ::usleep(200);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    const std::string rows = Slurp(out);
    const std::string summary = Slurp(err);
    ASSERT_EQ(summary.rfind("cmc7: interrompido (SIGTERM)\n", 0), 0U) << summary;
    // The second line of the summary begins with the number of lines judged, and stoull stops at
    // the space after it. Fewer than a million shows that the signal cut the run short.
    const std::uint64_t judged = std::stoull(summary.substr(summary.find('\n') + 1));
    EXPECT_LT(judged, 1000000U);
    EXPECT_EQ(summary.substr(summary.find('\n') + 1),
              std::to_string(judged) + (judged == 1 ? " linha: 1 válida" : " linhas: " + std::to_string(judged) + " válidas")
                  + ", 0 inválidas\n");
    // The header and one whole row for each line judged.
    EXPECT_EQ(static_cast<std::uint64_t>(std::count(rows.begin(), rows.end(), '\n')), judged + 1);
    // The size is worked out from the count: the header, the fixed part of each row, and the
    // digits of its number. For 12 lines the digits are 9 + 3 * 2 = 15. A torn row, or one more
    // than the summary says, would change the total.
    EXPECT_EQ(rows.size(), std::string("linha,situacao,motivo,compe,banco,agencia,cheque,conta\r\n").size()
                               + judged * std::string(",valida,,048,237,2862,000173,0000982642\r\n").size()
                               + [&] {
                                     std::size_t digits = 0;
                                     for (std::uint64_t n = 1; n <= judged; ++n) {
                                         digits += std::to_string(n).size();
                                     }
                                     return digits;
                                 }());
}

TEST_F(Tool, OutputPastTheFileSizeLimitIsAWriteError)
{
    std::string bands, csv = "banco,agencia,compe,cheque,conta\n";
    for (int i = 0; i < 2000; ++i) {
        bands += kBand + "\n";
        csv += "237,2862,48,173,98264\n";
    }
    // Both reports need far more than 4096 bytes. Passing the limit sends SIGXFSZ, which by
    // default kills a process; status 2 and the message show that the tool lives on to see the
    // failed write. The inputs are longer than the limit too, but the test process writes them,
    // and the limit binds the child alone.
    fileSize_ = 4096;
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"valida", File("bands.txt", bands)}, {"gera", "--arquivo", File("top.csv", csv)}}) {
        const Result r = Run(words);
        EXPECT_EQ(r.status, 2) << words[0];
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "cmc7: erro de escrita: arquivo grande demais\n") << words[0];
    }
}

} // namespace
