/*
 * Turns the argument list of zuconf into a checked Command, a help request or a usage error. A
 * table of rules per verb says which options and how many sources fit. parseCommandLine reads the
 * arguments in one pass, filling the Command and collecting files and single diff terminals as
 * sources in the order given. Only then does placeSources check combinations and assign the
 * sources, because options may come in any order. Errors travel back as values holding a
 * Portuguese message, and the first one found ends the parsing.
 */
#include "zuconf/CommandLine.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "protocol/DecimalInRange.h"

namespace zu::conf {
namespace {

// The bounds are cast to unsigned, so callers must pass non-negative ones. An empty result means
// the text was refused, and each caller words its own error.
std::optional<long> number(const std::string& text, long min, long max) {
    const auto v =
        proto::decimalInRange(text, static_cast<uint32_t>(min), static_cast<uint32_t>(max));
    if (!v) return std::nullopt;
    return static_cast<long>(*v);
}

// Puts the short usage line after the message, so callers pass only the reason, without a final
// period.
UsageError usage(const std::string& what) { return {"Erro: " + what + ". " + usageText()}; }

// How many files (or -t N sources) each verb takes, and which options it accepts.
struct VerbRule {
    Command::Verb verb;
    // An exact count, checked in placeSources, with two exceptions there: diff against a list of
    // terminals, and show --template without a file. For diff, a -t with one number counts as one
    // of the two.
    size_t positional;
    // Also makes -t mandatory, unless --all is given. It is false for diff, where -t is optional
    // and is let through by a test on the verb instead.
    bool terminals;  // takes -t
    bool writes;     // takes --dry-run, --force and the backup options
    bool identity;   // takes --keep-identity and --copy-identity
    bool reads;      // reads files: takes --prefer-fields and --prefer-record
};

// Both list and report map to the List verb, so code that must tell them apart looks at the word
// typed, args[0]. The map is built on the first call and lives on, which lets the parser keep a
// reference to a rule.
const std::map<std::string, VerbRule>& verbs() {
    static const std::map<std::string, VerbRule> rules{
        {"list", {Command::Verb::List, 0, false, false, false, false}},
        {"report", {Command::Verb::List, 0, false, false, false, false}},
        {"get", {Command::Verb::Get, 0, true, false, false, false}},
        {"show", {Command::Verb::Show, 1, false, false, false, true}},
        {"diff", {Command::Verb::Diff, 2, false, false, false, true}},
        {"put", {Command::Verb::Put, 1, true, true, true, true}},
        {"apply", {Command::Verb::Apply, 1, true, true, true, true}},
        {"restore", {Command::Verb::Restore, 1, false, true, false, true}},
    };
    return rules;
}

}  // namespace

// One line without a break, since usage() appends it to every error message.
std::string usageText() {
    return "Uso: zuconf list | get -t LISTA|--all [-o ARQUIVO|PASTA] | show ARQUIVO | "
           "show --template [ARQUIVO] [-o MODELO] | diff A B | "
           "put -t N ARQUIVO | apply ARQUIVO -t LISTA | restore PASTA (zuconf --help mostra tudo)";
}

// The default names quoted here for get, terminal-N.zuconf and the current folder, are set in
// placeSources; a change to one needs the other.
std::string helpText() {
    return "Uso:\n"
           "  zuconf list [--wait S] [--expect N] [--format text|csv|json]\n"
           "  zuconf report [--wait S] [--expect N] [--format text|csv|json]\n"
           "  zuconf get -t N [-o ARQUIVO] [--no-secrets]\n"
           "  zuconf get -t LISTA | --all [-o PASTA]     (um arquivo por terminal na pasta)\n"
           "  zuconf show ARQUIVO [--show-secrets]\n"
           "  zuconf show --template [ARQUIVO] [-o MODELO]   (um modelo do arquivo, ou sem\n"
           "               ARQUIVO um registro inicial para preencher, sem terminal)\n"
           "  zuconf diff A B [--show-secrets]          (A e B: ARQUIVO ou -t N)\n"
           "  zuconf diff ARQUIVO -t LISTA [--show-secrets]   (o arquivo contra cada terminal)\n"
           "  zuconf put -t N ARQUIVO [--keep-identity | --copy-identity] [--force] [--dry-run]\n"
           "  zuconf apply ARQUIVO -t LISTA [--keep-identity | --copy-identity] [--force]\n"
           "               [--dry-run]                                 (LISTA: 3,5,7-12)\n"
           "  zuconf restore PASTA [--force] [--dry-run]   (os arquivos de uma cópia de "
           "segurança)\n"
           "\n"
           "Guarda, compara e grava configurações de terminais pelo link (ZUCOMM_PORT,\n"
           "ZUCOMM_BIND), como \"Pedir Configuração Atual\" e \"Salvar Nova Configuração\".\n"
           "\n"
           "Opções:\n"
           "  -t N | LISTA       terminal(is) pelo número\n"
           "  --all              get: todos os terminais conectados em --wait segundos\n"
           "  --no-secrets       get: um modelo, sem a senha do administrador e as chaves da\n"
           "                     rede sem fio; cada terminal gravado com ele mantém as suas\n"
           "  --template         show: grava o modelo em -o MODELO ou o escreve na saída\n"
           "  -o ARQUIVO|PASTA   arquivo gravado por get (padrão: terminal-N.zuconf); com uma\n"
           "                     lista ou --all, a pasta (padrão: a atual)\n"
           "  --keep-identity    mantém o IP do terminal, o MAC, o teclado, o display e os\n"
           "                     bytes fora da tela de cada terminal gravado (o padrão quando\n"
           "                     são vários terminais)\n"
           "  --copy-identity    grava o IP do terminal e o MAC do arquivo como estão\n"
           "  --force            grava também um terminal que já tem a mesma configuração\n"
           "  --no-backup        não salva antes a configuração atual de cada terminal\n"
           "  --backup-dir PASTA onde ficam as pastas datadas das cópias (padrão zuconf-copias)\n"
           "  --prefer-fields    num arquivo cujas linhas [campos] e [registro] discordam,\n"
           "                     valem os campos\n"
           "  --prefer-record    ... vale o registro em hexadecimal\n"
           "  --dry-run          mostra as diferenças e não grava nada\n"
           "  --show-secrets     mostra a senha do administrador e as chaves da rede sem fio\n"
           "  --wait S           espera até S segundos pelos terminais (padrão 5)\n"
           "  --expect N         list, get --all: termina assim que N terminais conectarem\n"
           "  --format F         list: text (padrão), ou csv e json com o que cada terminal\n"
           "                     informa (display, teclado, SSID, rede, tamanho do registro);\n"
           "                     report dá o mesmo numa tabela de texto\n"
           "  --reconnect S      espera até S segundos a volta de um terminal gravado (padrão 30)\n"
           "  -h, --help         mostra esta ajuda\n"
           "\n"
           "Saída: 0 feito (diff: iguais), 1 falhou ou diferente, 2 erro de uso ou de arquivo.";
}

// Splits at commas and expands ranges into a set, so the result is sorted and free of duplicates:
// "7-9,3,8" gives 3, 7, 8, 9. One bad item refuses the whole text. A returned list holds at least
// one number, which lets the callers use front() and read an empty cmd.terminals as no list given.
std::optional<std::vector<int>> parseTerminalList(const std::string& text) {
    std::set<int> out;
    size_t start = 0;
    // The comparison includes the end, so an empty text and the empty item after a trailing comma
    // are also put through number() instead of being skipped.
    while (start <= text.size()) {
        // After the last comma find() gives npos, which is cut to the text's length; start then
        // becomes one past it and the loop ends.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        const size_t dash = item.find('-');
        const auto first = number(item.substr(0, dash), 0, 255);
        // A single number is a range of one, so "5" runs from 5 to 5. A reversed range such as
        // "12-7" is refused by the test below.
        const auto last = dash == std::string::npos ? first : number(item.substr(dash + 1), 0, 255);
        if (!first || !last || *last < *first) return std::nullopt;
        for (long t = *first; t <= *last; ++t) out.insert(int(t));
        start = comma + 1;
    }
    return std::vector<int>(out.begin(), out.end());
}

namespace {

// "-t": one terminal, or a list for get and apply; diff takes it as one of its two sources.
std::optional<UsageError> takeTerminals(const VerbRule& r, const std::string& value, Command& cmd,
                                        std::vector<Source>& sources) {
    const auto list = parseTerminalList(value);
    // What counts for put is the size after expansion, so "4-4" passes and "4,5" does not.
    const bool single = r.verb == Command::Verb::Put;
    if (!list || (single && list->size() != 1))
        return usage("terminal inválido \"" + value + "\"" +
                     (single ? " (um número de 0 a 255)" : " (por exemplo 3,5,7-12)"));
    // One number becomes a source beside the files, keeping its place: "diff A -t 3" compares A
    // with 3, "diff -t 3 A" the other way round, and "diff -t 3 -t 4" two terminals. A longer list
    // goes to cmd.terminals, which is how placeSources recognises one file against many.
    if (r.verb == Command::Verb::Diff && list->size() == 1) {
        sources.push_back({{}, list->front()});
    } else {
        if (!cmd.terminals.empty()) return usage("-t repetido");
        cmd.terminals = *list;
    }
    return std::nullopt;
}

// Once every argument is read: the files and terminals the command works on.
std::optional<UsageError> placeSources(const VerbRule& r, const std::string& verbName,
                                       const std::vector<Source>& sources, bool output,
                                       Command& cmd) {
    // diff FILE -t LIST: one file against each terminal of the list.
    const bool againstMany = r.verb == Command::Verb::Diff && !cmd.terminals.empty();
    // The one source must be a file: "diff -t 3 -t 4-6" has a single source too, but it is a
    // terminal and is refused.
    if (againstMany && (sources.size() != 1 || sources[0].terminal >= 0))
        return usage("diff com uma lista de terminais compara um arquivo com cada um");
    // show --template: the file is optional (without it, the starting record).
    const bool optionalFile = cmd.makeTemplate && sources.size() < r.positional;
    // The template exception covers only too few files; "show --template A B" is still refused.
    if (sources.size() != r.positional && !againstMany && !optionalFile)
        return usage(r.positional == 0 ? "argumento a mais"
                                       : "número de arquivos errado para " + verbName);
    if (cmd.allTerminals && !cmd.terminals.empty()) return usage("-t e --all juntos");
    // Past this check get has --all or at least one terminal, which the default file name below
    // relies on.
    if (r.terminals && cmd.terminals.empty() && !cmd.allTerminals) return usage("falta -t");
    if (cmd.keepIdentity && cmd.copyIdentity)
        return usage("--keep-identity e --copy-identity juntos");
    // Only the first side is filled here; the other sides are the numbers in cmd.terminals.
    if (againstMany) {
        cmd.a = sources[0];
    } else if (r.verb == Command::Verb::Diff) {
        cmd.a = sources[0];
        cmd.b = sources[1];
    } else if (r.positional == 1 && !sources.empty()) {
        // Leaves cmd.file untouched when show --template came without a file. For get, which takes
        // no positional file, the field holds the value of -o instead.
        cmd.file = sources[0].file;
    }
    // Can't be decided while reading -o, since --template may follow it.
    if (r.verb == Command::Verb::Show && output && !cmd.makeTemplate)
        return usage("-o com show só junto de --template");
    if (cmd.makeTemplate && cmd.showSecrets) return usage("um modelo não tem segredos a mostrar");
    if (r.verb == Command::Verb::Get) {
        // With --all the target is a folder however many terminals turn up. Without -o, "-t 7"
        // goes to terminal-7.zuconf and "-t 7,8" to the current folder.
        cmd.toFolder = cmd.allTerminals || cmd.terminals.size() > 1;
        if (!output)
            cmd.file = cmd.toFolder
                           ? "."
                           : "terminal-" + std::to_string(cmd.terminals.front()) + ".zuconf";
    }
    return std::nullopt;
}

}  // namespace

// Expects the arguments without the program name, so args[0] is the verb.
cli::Parsed<Command> parseCommandLine(const std::vector<std::string>& args) {
    if (args.empty()) return usage("falta o comando");
    // Help wins over everything else, wherever it stands: "put --help" gives the help and not an
    // error about the missing terminal.
    if (std::find_if(args.begin(), args.end(),
                     [](const std::string& a) { return a == "-h" || a == "--help"; }) != args.end())
        return HelpRequest{};
    const auto rule = verbs().find(args[0]);
    if (rule == verbs().end()) return usage("comando desconhecido \"" + args[0] + "\"");
    const VerbRule& r = rule->second;

    Command cmd;
    cmd.verb = r.verb;
    // report: list's inventory as a table to read.
    if (args[0] == "report") cmd.format = Command::Format::Table;
    std::vector<Source> sources;
    // Remembers that -o was given, for the checks and defaults that must wait until all arguments
    // are read.
    bool output = false;
    // Each branch tests the option together with the verb's right to it, so an option of another
    // verb falls through to the unknown-option error. Options with a value step i past it, so a
    // value that starts with a dash is not read as an option.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--keep-identity" && r.identity) {
            cmd.keepIdentity = true;
        } else if (a == "--copy-identity" && r.identity) {
            cmd.copyIdentity = true;
        } else if (a == "--dry-run" && r.writes) {
            cmd.dryRun = true;
        } else if (a == "--force" && r.writes) {
            cmd.force = true;
        } else if (a == "--no-backup" && r.writes) {
            cmd.backup = false;
        } else if (a == "--backup-dir" && r.writes) {
            if (!hasValue) return usage("falta a pasta de --backup-dir");
            cmd.backupFolder = args[++i];
        } else if ((a == "--prefer-fields" || a == "--prefer-record") && r.reads) {
            const FileSide side = a == "--prefer-fields" ? FileSide::Fields : FileSide::Record;
            // Repeating the same preference is accepted; only two different ones conflict.
            if (cmd.prefer != FileSide::None && cmd.prefer != side)
                return usage("--prefer-fields e --prefer-record juntos");
            cmd.prefer = side;
        } else if (a == "--all" && r.verb == Command::Verb::Get) {
            cmd.allTerminals = true;
        } else if (a == "--no-secrets" && r.verb == Command::Verb::Get) {
            cmd.noSecrets = true;
        } else if (a == "--template" && r.verb == Command::Verb::Show) {
            cmd.makeTemplate = true;
        } else if (a == "--expect" &&
                   (r.verb == Command::Verb::List || r.verb == Command::Verb::Get)) {
            if (!hasValue) return usage("falta o valor de --expect");
            const auto n = number(args[++i], 1, 256);
            // The index already stands on the value here, so the message quotes the value and not
            // the option.
            if (!n) return usage("número inválido \"" + args[i] + "\" (de 1 a 256)");
            cmd.expect = int(*n);
        } else if (a == "--format" && r.verb == Command::Verb::List) {
            if (!hasValue) return usage("falta o valor de --format");
            const std::string& f = args[++i];
            if (f == "text") {
                // Naming the default format explicitly must not change report, which keeps its
                // table.
                cmd.format = args[0] == "report" ? Command::Format::Table : Command::Format::Text;
            } else if (f == "csv") {
                cmd.format = Command::Format::Csv;
            } else if (f == "json") {
                cmd.format = Command::Format::Json;
            } else {
                return usage("formato inválido \"" + f + "\" (text, csv ou json)");
            }
        } else if (a == "--show-secrets") {
            cmd.showSecrets = true;
        } else if (a == "--wait" || a == "--reconnect") {
            if (!hasValue) return usage("falta o valor de " + a);
            const auto s = number(args[++i], 0, 3600);
            if (!s) return usage("tempo inválido \"" + args[i] + "\" (segundos de 0 a 3600)");
            (a == "--wait" ? cmd.wait : cmd.reconnect) = std::chrono::seconds(*s);
        } else if (a == "-o" && (r.verb == Command::Verb::Get || r.verb == Command::Verb::Show)) {
            // The value goes to cmd.file for get but to cmd.output for show, whose cmd.file is the
            // file it reads.
            if (!hasValue) return usage("falta o arquivo de -o");
            (r.verb == Command::Verb::Get ? cmd.file : cmd.output) = args[++i];
            output = true;
        } else if (a == "-t" && (r.terminals || r.verb == Command::Verb::Diff)) {
            if (!hasValue) return usage("falta o número do terminal");
            if (auto error = takeTerminals(r, args[++i], cmd, sources)) return *error;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short for this branch and is taken as a file name.
            return usage("opção desconhecida \"" + a + "\"");
        } else {
            // The terminal number -1 marks a file; placeSources tells files from terminals by its
            // sign.
            sources.push_back({a, -1});
        }
    }
    if (auto error = placeSources(r, args[0], sources, output, cmd)) return *error;
    return cmd;
}

}  // namespace zu::conf
