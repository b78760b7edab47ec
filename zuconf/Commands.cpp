#include "zuconf/Commands.h"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <memory>
#include <ostream>
#include <thread>

#include "core/UserError.h"
#include "link/Link.h"
#include "protocol/StartingRecord.h"
#include "zuconf/FileFormat.h"
#include "zuconf/Identity.h"
#include "zuconf/Inventory.h"
#include "zuconf/LinkPort.h"
#include "zuconf/PrivateFile.h"
#include "zuconf/RecordDiff.h"
#include "zuconf/SavedFiles.h"

namespace zu::conf {
namespace {

using Clock = TerminalSession::Clock;

// A file of the zuconf format is a few kilobytes; anything much larger is not one.
constexpr qsizetype kMaxFileBytes = 1 << 20;

std::string utf8(const QString& text) { return text.toStdString(); }

// What came from a file, a folder or a terminal, fit to print.
std::string printable(const std::string& text) { return escapeControls(text); }
std::string printable(const QString& text) { return utf8(escapeControls(text)); }

RegConfig recordOf(const std::string& bytes) {
    RegConfig r;
    r.append(bytes);
    return r;
}

SavedConfig loadFile(const std::string& path, FileSide prefer) {
    try {
        return parseFile(readSmallFile(path, kMaxFileBytes), prefer);
    } catch (const UserError& e) {
        // Errors that name a line name the file too.
        if (e.text().startsWith(QStringLiteral("linha ")))
            throw UserError(escapeControls(QString::fromStdString(path)) + QStringLiteral(", ") +
                            e.text());
        throw;
    }
}

void printDifferences(std::ostream& out, const std::vector<Difference>& diffs,
                      const std::string& indent = {}) {
    for (const Difference& d : diffs)
        out << indent << utf8(d.name) << ": " << utf8(d.before) << " -> " << utf8(d.after) << '\n';
}

std::string names(const std::vector<Difference>& diffs) {
    std::string out;
    for (const Difference& d : diffs) out += (out.empty() ? "" : ", ") + utf8(d.name);
    return out;
}

// Opens the link for the length of a command and closes it after.
class LinkScope {
public:
    explicit LinkScope(Environment& env) : m_env(env) {}
    ~LinkScope() {
        if (m_opened) m_env.link.ZuClose();
    }
    LinkScope(const LinkScope&) = delete;
    LinkScope& operator=(const LinkScope&) = delete;

    bool open() {
        if (!m_env.openLink) return true;
        if (m_env.link.ConfigZu(0, 0) == 0) {
            m_env.err << "Erro: o link não abriu: " << whyLinkDidNotOpen() << '\n';
            return false;
        }
        m_opened = true;
        const char* asked = std::getenv("ZUCOMM_PORT");
        if (asked && std::string(asked) == "0")
            m_env.err << "Link aberto na porta " << m_env.link.ZuPorta() << ".\n";
        return true;
    }

private:
    Environment& m_env;
    bool m_opened = false;
};

// How the identity fields (IP Terminal, MAC, keyboard, display) of a written record are taken.
enum class IdentityRule {
    Keep,   // the target's own
    Copy,   // the source's, as they are
    Check,  // the source's, and the target is refused when its addresses would change
};

class Runner {
public:
    Runner(const Command& cmd, Environment& env)
        : m_cmd(cmd), m_env(env), m_session(env.link, env.timing) {}

    int run() {
        switch (m_cmd.verb) {
            case Command::Verb::List:
                return list();
            case Command::Verb::Get:
                return m_cmd.toFolder ? getMany() : get();
            case Command::Verb::Show:
                return show();
            case Command::Verb::Diff:
                return diff();
            case Command::Verb::Put:
            case Command::Verb::Apply:
                return apply();
            case Command::Verb::Restore:
                return restore();
        }
        return kExitError;
    }

private:
    Clock::time_point waitDeadline() const { return Clock::now() + m_cmd.wait; }

    SavedConfig load(const std::string& path) const { return loadFile(path, m_cmd.prefer); }

    bool openLink() {
        if (!m_link) m_link = std::make_unique<LinkScope>(m_env);
        return m_link->open();
    }

    QString now() const {
        if (m_env.now) return QString::fromStdString(m_env.now());
        const QDateTime local = QDateTime::currentDateTime();
        return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    }

    // Waits for one terminal; false (with the message) when it did not connect.
    bool waitForOne(int number) {
        if (m_session.waitFor({number}, waitDeadline()).empty()) return true;
        m_env.err << "Erro: o terminal " << number << " não está conectado (esperado por "
                  << m_cmd.wait.count() << " s).\n";
        return false;
    }

    // The record of a connected terminal; nullopt (with the message) when none came.
    std::optional<RegConfig> readTerminal(int number) {
        const auto bytes = m_session.readRecord(number);
        if (!bytes) {
            m_env.err << "Terminal " << number << ": Nenhuma configuração recebida do terminal.\n";
            return std::nullopt;
        }
        return recordOf(*bytes);
    }

    // A terminal's record into a private file, with its number, address and the date; a
    // template leaves the secrets out.
    void save(int number, const RegConfig& record, const std::string& path,
              bool secretsLeftOut = false) {
        SavedConfig saved;
        saved.secretsLeftOut = secretsLeftOut;
        saved.terminal = number;
        const auto terminal = m_session.find(number);
        saved.address = QString::fromStdString(terminal ? terminal->address : std::string());
        saved.date = now();
        record.copyTo(saved.record);
        writePrivateFile(path, formatFile(saved));
    }

    // The terminals connected once --wait has passed, or as soon as --expect of them are.
    std::vector<ConnectedTerminal> discover() {
        const auto deadline = waitDeadline();
        for (;;) {
            auto terminals = m_session.connected();
            if ((m_cmd.expect > 0 && int(terminals.size()) >= m_cmd.expect) ||
                Clock::now() >= deadline)
                return terminals;
            std::this_thread::sleep_for(m_env.timing.poll);
        }
    }

    // False (with the message) when fewer than --expect terminals came.
    bool enoughCame(size_t found) {
        if (m_cmd.expect <= 0 || int(found) >= m_cmd.expect) return true;
        m_env.err << "Esperados " << m_cmd.expect << " terminais, conectaram " << found << " em "
                  << m_cmd.wait.count() << " s.\n";
        return false;
    }

    int list() {
        if (!openLink()) return kExitError;
        const auto terminals = discover();
        if (terminals.empty()) {
            m_env.err << "Nenhum terminal conectado em " << m_cmd.wait.count() << " s.\n";
            return enoughCame(0) ? kExitOk : kExitFailed;
        }
        if (m_cmd.format == Command::Format::Text) {
            m_env.out << "slot  terminal  endereço\n";
            for (const auto& t : terminals)
                m_env.out << std::setw(4) << t.slot << "  " << std::setw(8) << t.number << "  "
                          << printable(t.address) << '\n';
        } else {
            std::vector<InventoryLine> lines;
            for (const auto& t : terminals) {
                const auto bytes = m_session.readRecord(t.number);
                lines.push_back(
                    inventoryLine(t, bytes ? std::optional(recordOf(*bytes)) : std::nullopt));
            }
            if (m_cmd.format == Command::Format::Csv)
                m_env.out << inventoryCsv(lines);
            else if (m_cmd.format == Command::Format::Json)
                m_env.out << inventoryJson(lines);
            else
                m_env.out << inventoryTable(lines);
        }
        return enoughCame(terminals.size()) ? kExitOk : kExitFailed;
    }

    int get() {
        const int number = m_cmd.terminals.front();
        if (!openLink() || !waitForOne(number)) return kExitError;
        const auto record = readTerminal(number);
        if (!record) return kExitFailed;
        save(number, *record, m_cmd.file, m_cmd.noSecrets);
        m_env.err << "Configuração do terminal " << number << " gravada em " << m_cmd.file << ".\n";
        return kExitOk;
    }

    // get of a list or of every connected terminal: one file each in the folder, a line each.
    int getMany() {
        if (!openLink()) return kExitError;
        std::vector<int> numbers = m_cmd.terminals;
        std::vector<int> missing;
        bool anyFailed = false;
        if (m_cmd.allTerminals) {
            numbers.clear();
            for (const auto& t : discover()) numbers.push_back(t.number);
            anyFailed = !enoughCame(numbers.size());
            std::sort(numbers.begin(), numbers.end());
            numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
            if (numbers.empty()) {
                m_env.err << "Nenhum terminal conectado em " << m_cmd.wait.count() << " s.\n";
                return kExitFailed;
            }
        } else {
            missing = m_session.waitFor(numbers, waitDeadline());
        }
        makeFolder(m_cmd.file);
        m_env.out << "terminal  resultado\n";
        for (size_t i = 0; i < numbers.size(); ++i) {
            const int n = numbers[i];
            m_env.err << "[" << i + 1 << "/" << numbers.size() << "] Terminal " << n << "\n";
            std::string result;
            std::optional<RegConfig> record;
            if (std::find(missing.begin(), missing.end(), n) != missing.end()) {
                result = "falhou: não está conectado";
            } else if (!(record = readTerminal(n))) {
                result = "falhou: não respondeu ao pedido de configuração";
            } else {
                const std::string path = pathIn(m_cmd.file, fileNameFor(n, *record));
                save(n, *record, path, m_cmd.noSecrets);
                result = "salvo em " + path;
            }
            anyFailed = anyFailed || !record;
            m_env.out << std::setw(8) << n << "  " << result << '\n';
        }
        return anyFailed ? kExitFailed : kExitOk;
    }

    // A template of a file, or of the starting record when no file is named: no secrets, the
    // rest as it stands; the terminal, address and date it came from stay with a file's.
    int showTemplate() {
        SavedConfig saved;
        if (!m_cmd.file.empty()) {
            saved = load(m_cmd.file);
        } else {
            saved.date = now();
            saved.record = recordOf(proto::record::startingRecord());
        }
        saved.secretsLeftOut = true;
        const QByteArray text = formatFile(saved);
        if (m_cmd.output.empty()) {
            m_env.out << text.toStdString();
            return kExitOk;
        }
        writePrivateFile(m_cmd.output, text);
        m_env.err << "Modelo gravado em " << m_cmd.output << ".\n";
        return kExitOk;
    }

    int show() {
        if (m_cmd.makeTemplate) return showTemplate();
        const SavedConfig saved = load(m_cmd.file);
        std::ostream& out = m_env.out;
        out << "terminal: " << (saved.terminal >= 0 ? std::to_string(saved.terminal) : "") << '\n';
        out << "endereço: " << printable(saved.address) << '\n';
        out << "data: " << printable(saved.date) << '\n';
        out << "tamanho do registro: " << saved.record.count() << '\n';
        for (const FieldLine& line : describe(saved.record, m_cmd.showSecrets))
            out << utf8(line.name) << ": " << utf8(line.value) << '\n';
        return kExitOk;
    }

    std::optional<RegConfig> load(const Source& source) {
        if (source.terminal < 0) return load(source.file).record;
        if (!openLink() || !waitForOne(source.terminal)) return std::nullopt;
        return readTerminal(source.terminal);
    }

    // One file against each terminal of a list: what differs, terminal by terminal.
    int diffMany() {
        const RegConfig file = load(m_cmd.a.file).record;
        if (!openLink()) return kExitError;
        const std::vector<int> missing = m_session.waitFor(m_cmd.terminals, waitDeadline());
        bool anyDiffers = false;
        bool anyFailed = false;
        for (int n : m_cmd.terminals) {
            m_env.out << "Terminal " << n << ": ";
            std::optional<RegConfig> record;
            if (std::find(missing.begin(), missing.end(), n) != missing.end()) {
                m_env.out << "não está conectado\n";
            } else if (!(record = readTerminal(n))) {
                m_env.out << "não respondeu ao pedido de configuração\n";
            }
            if (!record) {
                anyFailed = true;
                continue;
            }
            const auto diffs = differences(file, *record, m_cmd.showSecrets);
            if (diffs.empty()) {
                m_env.out << "Iguais.\n";
                continue;
            }
            anyDiffers = true;
            m_env.out << diffs.size() << (diffs.size() == 1 ? " diferença" : " diferenças") << '\n';
            printDifferences(m_env.out, diffs, "  ");
        }
        if (anyFailed) return kExitError;
        return anyDiffers ? kExitFailed : kExitOk;
    }

    int diff() {
        if (!m_cmd.terminals.empty()) return diffMany();
        // Files first: a damaged file is reported before any terminal is asked.
        for (const Source* s : {&m_cmd.a, &m_cmd.b})
            if (s->terminal < 0) load(s->file);
        const auto a = load(m_cmd.a);
        if (!a) return kExitError;
        const auto b = load(m_cmd.b);
        if (!b) return kExitError;
        const auto diffs = differences(*a, *b, m_cmd.showSecrets);
        if (diffs.empty()) {
            m_env.out << "Iguais.\n";
            return kExitOk;
        }
        printDifferences(m_env.out, diffs);
        return kExitFailed;
    }

    struct Outcome {
        int terminal = 0;
        std::string result;  // "ok", "simulado", "igual", or why it failed
        bool failed = false;
        bool refused = false;  // the command line must say more before this one is written
        bool sent = false;
        int changed = -1;  // fields changed; -1: not known
        RegConfig written;
        Clock::time_point writtenAt;
    };

    void fail(Outcome& o, const std::string& why) {
        o.failed = true;
        o.result = "falhou: " + why;
        m_env.err << "Terminal " << o.terminal << ": " << why << ".\n";
    }

    // A new dated folder for this command's backups, made at its first write.
    const std::string& backupFolder() {
        if (m_backupFolder.empty())
            m_backupFolder = makeDatedFolder(m_cmd.backupFolder, QDateTime::currentDateTime());
        return m_backupFolder;
    }

    // The record a target gets, or nullopt (the outcome failed) when the rule refuses it.
    std::optional<RegConfig> recordFor(Outcome& o, const RegConfig& source, const RegConfig& now,
                                       IdentityRule rule) {
        if (rule == IdentityRule::Keep) return keepIdentity(source, now);
        RegConfig out;
        source.copyTo(out);
        if (rule == IdentityRule::Copy) return out;
        std::vector<Difference> addresses;
        const QStringList guarded = addressFieldNames();
        for (Difference& d : differences(now, out, m_cmd.showSecrets))
            if (guarded.contains(d.name)) addresses.push_back(std::move(d));
        if (addresses.empty()) return out;
        printDifferences(m_env.err, addresses, "  ");
        o.refused = true;
        fail(o, "o arquivo daria a ele outro " + names(addresses) +
                    " (--keep-identity mantém os do terminal, --copy-identity grava os do "
                    "arquivo)");
        return std::nullopt;
    }

    // Reads the terminal, works out its new record and writes it (or shows what would change),
    // after saving what it held. From a template, the terminal keeps its own secrets.
    void writeOne(Outcome& o, const RegConfig& source, IdentityRule rule, bool fromTemplate,
                  bool present) {
        if (!present) return fail(o, "não está conectado");
        m_env.err << "Terminal " << o.terminal << ": lendo a configuração atual...\n";
        const auto current = m_session.readRecord(o.terminal);
        if (!current) return fail(o, "não respondeu ao pedido de configuração");
        const RegConfig now = recordOf(*current);
        const auto record = recordFor(o, source, now, rule);
        if (!record) return;
        o.written = fromTemplate ? keepSecrets(*record, now) : *record;
        const auto diffs = differences(now, o.written, m_cmd.showSecrets);
        o.changed = int(diffs.size());
        if (m_cmd.dryRun) {
            m_env.out << "Terminal " << o.terminal << ": " << diffs.size()
                      << (diffs.size() == 1 ? " diferença" : " diferenças") << '\n';
            printDifferences(m_env.out, diffs, "  ");
            o.result = "simulado, nada enviado";
            return;
        }
        if (diffs.empty() && !m_cmd.force) {
            // Writing would only restart it.
            m_env.err << "Terminal " << o.terminal
                      << ": já tem esta configuração, nada gravado (--force grava assim mesmo).\n";
            o.result = "igual, não gravado";
            return;
        }
        if (m_cmd.backup) {
            try {
                save(o.terminal, now, pathIn(backupFolder(), fileNameFor(o.terminal, now)));
            } catch (const UserError& e) {
                return fail(o, "cópia de segurança não gravada, nada enviado: " + utf8(e.text()));
            }
        }
        m_env.err << "Terminal " << o.terminal << ": gravando (" << diffs.size()
                  << (diffs.size() == 1 ? " campo alterado" : " campos alterados") << ")...\n";
        if (!m_session.writeRecord(o.terminal, o.written.content()))
            return fail(o, "desconectou durante a gravação");
        o.writtenAt = Clock::now();
        o.sent = true;
        o.result = "gravado";
    }

    // Waits for a written terminal to come back and reads its record again.
    void verifyOne(Outcome& o) {
        m_env.err << "Terminal " << o.terminal << ": conferindo...\n";
        if (!m_session.waitFor({o.terminal}, o.writtenAt + m_cmd.reconnect).empty())
            return fail(o, "não voltou depois da gravação");
        const auto back = m_session.readRecord(o.terminal);
        if (!back) return fail(o, "não respondeu à releitura");
        const auto notTaken = differences(o.written, recordOf(*back), m_cmd.showSecrets);
        if (!notTaken.empty()) {
            printDifferences(m_env.err, notTaken, "  ");
            return fail(o, "campos não gravados: " + names(notTaken));
        }
        o.result = "ok";
    }

    void summary(const std::vector<Outcome>& outcomes) {
        std::ostream& out = m_env.out;
        out << "terminal  campos alterados  resultado\n";
        for (const Outcome& o : outcomes)
            out << std::setw(8) << o.terminal << "  " << std::setw(16)
                << (o.changed >= 0 ? std::to_string(o.changed) : "-") << "  " << o.result << '\n';
        if (!m_backupFolder.empty())
            out << "Cópia de segurança da configuração anterior em " << m_backupFolder << '\n';
    }

    // Writes each terminal its source record, one after the other, then checks them.
    int writeAll(const std::vector<int>& terminals, const std::map<int, SavedConfig>& sources,
                 IdentityRule rule) {
        if (!openLink()) return kExitError;
        const std::vector<int> missing = m_session.waitFor(terminals, waitDeadline());
        if (m_cmd.verb == Command::Verb::Put && !missing.empty()) {
            m_env.err << "Erro: o terminal " << missing.front()
                      << " não está conectado (esperado por " << m_cmd.wait.count() << " s).\n";
            return kExitError;
        }
        std::vector<Outcome> outcomes;
        const size_t total = terminals.size();
        const auto started = Clock::now();
        for (int number : terminals) {
            Outcome o;
            o.terminal = number;
            if (total > 1) m_env.err << "[" << outcomes.size() + 1 << "/" << total << "] ";
            const bool present = std::find(missing.begin(), missing.end(), number) == missing.end();
            const SavedConfig& source = sources.at(number);
            writeOne(o, source.record, rule, source.secretsLeftOut, present);
            outcomes.push_back(std::move(o));
        }
        // The terminals restart after a write: they are checked once all have been written,
        // so that their restarts overlap.
        for (Outcome& o : outcomes)
            if (o.sent) verifyOne(o);
        summary(outcomes);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        m_env.err << total << (total == 1 ? " terminal em " : " terminais em ") << ms.count()
                  << " ms (" << ms.count() / static_cast<long long>(total)
                  << " ms por terminal), depois de conectados.\n";
        const auto any = [&](bool Outcome::*flag) {
            return std::any_of(outcomes.begin(), outcomes.end(),
                               [flag](const Outcome& o) { return o.*flag; });
        };
        if (any(&Outcome::refused)) return kExitError;
        return any(&Outcome::failed) ? kExitFailed : kExitOk;
    }

    int apply() {
        const SavedConfig saved = load(m_cmd.file);
        // One record on several terminals would give them one address: each keeps its own
        // unless the command line says otherwise.
        IdentityRule rule = IdentityRule::Check;
        if (m_cmd.keepIdentity || (m_cmd.terminals.size() > 1 && !m_cmd.copyIdentity))
            rule = IdentityRule::Keep;
        else if (m_cmd.copyIdentity)
            rule = IdentityRule::Copy;
        std::map<int, SavedConfig> sources;
        for (int n : m_cmd.terminals) sources[n] = saved;
        return writeAll(m_cmd.terminals, sources, rule);
    }

    // Writes back the files of a folder (a backup, or get's folder), each to the terminal it
    // names, byte for byte.
    int restore() {
        std::map<int, SavedConfig> sources;
        std::map<int, std::string> from;
        for (const std::string& path : zuconfFilesIn(m_cmd.file)) {
            const SavedConfig saved = load(path);
            if (saved.terminal < 0)
                throw UserError(QStringLiteral("%1 não diz de que terminal é (linha \"terminal\")")
                                    .arg(escapeControls(QString::fromStdString(path))));
            if (!from.emplace(saved.terminal, path).second)
                throw UserError(
                    QStringLiteral("%1 e %2 são ambos do terminal %3")
                        .arg(escapeControls(QString::fromStdString(from[saved.terminal])),
                             escapeControls(QString::fromStdString(path)))
                        .arg(saved.terminal));
            sources[saved.terminal] = saved;
        }
        if (sources.empty())
            throw UserError(QStringLiteral("nenhum arquivo .zuconf em %1")
                                .arg(escapeControls(QString::fromStdString(m_cmd.file))));
        std::vector<int> terminals;
        terminals.reserve(sources.size());
        for (const auto& [n, record] : sources) terminals.push_back(n);
        return writeAll(terminals, sources, IdentityRule::Copy);
    }

    const Command& m_cmd;
    Environment& m_env;
    TerminalSession m_session;
    std::unique_ptr<LinkScope> m_link;
    std::string m_backupFolder;
};

}  // namespace

int runCommand(const Command& command, Environment& env) {
    try {
        Runner runner(command, env);
        return runner.run();
    } catch (const UserError& e) {
        env.err << "Erro: " << utf8(e.text()) << '\n';
        return kExitError;
    }
}

}  // namespace zu::conf
