/*
 * Turns the argument list into a PutCommand, a HelpRequest or a UsageError, and holds the usage
 * texts. Options come first, and each number is checked against its range before it is stored. The
 * first argument that is not an option ends them, and from there exactly three words must remain:
 * address, verb, file. The first error found ends the parse, so a half-filled command never
 * reaches the caller.
 */
#include "tools/zutftp/CommandLine.h"

#include <algorithm>
#include <cctype>

#include "protocol/DecimalInRange.h"

namespace zu::tftp {

namespace {

// On failure value is left untouched, so callers must test the result first. The bounds are cast
// to uint32_t and must therefore not be negative.
bool parseNumber(const std::string& text, long min, long max, long& value) {
    const auto number =
        proto::decimalInRange(text, static_cast<uint32_t>(min), static_cast<uint32_t>(max));
    if (number) value = static_cast<long>(*number);
    return number.has_value();
}

std::string lower(std::string s) {
    // std::tolower is undefined for a negative char, which a byte of accented text can be, hence
    // the unsigned char parameter.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::string usageText() { return "Uso: zutftp -i <endereço> put <arquivo>"; }

std::string helpText() {
    // Appended rather than added with operator+: GCC 12 warns falsely (-Warray-bounds) about the
    // inlined copy of a long literal into the sum.
    std::string text = usageText();
    // The ranges and defaults are written out by hand, so a change to a limit or default must be
    // repeated here.
    text.append(
        "\n"
        "Envia <arquivo> por TFTP (modo octet) ao servidor em <endereço>.\n"
        "A primeira linha da saída padrão diz o resultado; o progresso sai na saída de erro.\n"
        "\n"
        "Opções:\n"
        "  -i            modo binário (octet), o único usado; pode ser omitida\n"
        "  -h, --help    mostra esta ajuda\n"
        "Para testes e diagnóstico:\n"
        "  -p <porta>    porta do servidor (padrão 69)\n"
        "  -t <ms>       espera inicial por resposta, até medir a ida e volta (padrão 1000)\n"
        "  -r <número>   reenvios seguidos sem progresso antes de desistir (padrão 5)\n"
        "  -n            sem opções TFTP (RFC 1350, blocos de 512 bytes)\n"
        "  -b <bytes>    tamanho de bloco oferecido (blksize, 8 a 65464; padrão 1428)\n"
        "  -w <blocos>   janela oferecida (windowsize, 1 a 65535; padrão 16)");
    return text;
}

cli::Parsed<PutCommand> parseCommandLine(const std::vector<std::string>& args) {
    PutCommand cmd;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty string or a lone "-" is too short to be an option and ends them too. In "-p
        // 6969 host put -x", 6969 is consumed below as the value, host becomes the first
        // positional word and -x the third.
        if (!positional.empty() || a.size() < 2 || a[0] != '-') {
            // Everything from the address on is positional, so a file named "-x" still works.
            positional.push_back(a);
            continue;
        }
        // Answers at once, so later arguments are not checked; an error in an earlier option still
        // wins.
        if (a == "-h" || a == "--help") return HelpRequest{};
        if (a == "-i") continue;
        if (a == "-n") {
            cmd.options.offerOptions = false;
            continue;
        }
        // Tested before the value is looked for, so an unknown last option is not reported as
        // lacking one. It also leaves -w as the only case for the final else.
        if (a != "-p" && a != "-t" && a != "-r" && a != "-b" && a != "-w")
            return UsageError{"Erro: opção desconhecida \"" + a + "\". " + usageText()};
        if (i + 1 >= args.size())
            return UsageError{"Erro: falta o valor da opção " + a + ". " + usageText()};
        long v = 0;
        // The next argument is the value whatever it looks like: in "-p -h", -h is read as the
        // port, not as a request for help.
        const std::string& value = args[++i];
        if (a == "-p") {
            if (!parseNumber(value, 1, 65535, v))
                return UsageError{"Erro: porta inválida \"" + value + "\""};
            cmd.options.port = static_cast<uint16_t>(v);
        } else if (a == "-t") {
            if (!parseNumber(value, 1, 60000, v))
                return UsageError{"Erro: tempo de espera inválido \"" + value + "\""};
            cmd.options.timeout = std::chrono::milliseconds(v);
        } else if (a == "-r") {
            if (!parseNumber(value, 0, 100, v))
                return UsageError{"Erro: número de reenvios inválido \"" + value + "\""};
            cmd.options.retries = static_cast<int>(v);
        } else if (a == "-b") {
            if (!parseNumber(value, static_cast<long>(kMinBlockSize),
                             static_cast<long>(kMaxBlockSize), v))
                return UsageError{"Erro: tamanho de bloco inválido \"" + value + "\""};
            cmd.options.blockSize = static_cast<std::size_t>(v);
        } else {
            if (!parseNumber(value, static_cast<long>(kMinWindowSize),
                             static_cast<long>(kMaxWindowSize), v))
                return UsageError{"Erro: tamanho de janela inválido \"" + value + "\""};
            cmd.options.windowSize = static_cast<uint16_t>(v);
        }
    }
    // Also catches an empty argument list and options with nothing after them.
    if (positional.size() != 3) return UsageError{"Erro: argumentos inválidos. " + usageText()};
    // Only the comparison ignores case, so "PUT" works; an unknown verb is quoted as typed.
    const std::string verb = lower(positional[1]);
    if (verb == "get") return UsageError{"Erro: zutftp só envia arquivos (put). " + usageText()};
    if (verb != "put")
        return UsageError{"Erro: comando desconhecido \"" + positional[1] + "\". " + usageText()};
    cmd.host = positional[0];
    cmd.localPath = positional[2];
    return cmd;
}

}  // namespace zu::tftp
