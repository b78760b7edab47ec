#include "zuconf/Commands.h"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <ostream>
#include <thread>

#include "core/UserError.h"
#include "link/Link.h"
#include "zuconf/FileFormat.h"
#include "zuconf/Identity.h"
#include "zuconf/LinkPort.h"
#include "zuconf/PrivateFile.h"
#include "zuconf/RecordDiff.h"

namespace zu::conf {
namespace {

using Clock = TerminalSession::Clock;

// A file of the zuconf format is a few kilobytes; anything much larger is not one.
constexpr qsizetype kMaxFileBytes = 1 << 20;

std::string utf8(const QString& text) { return text.toStdString(); }

RegConfig recordOf(const std::string& bytes) {
    RegConfig r;
    r.append(bytes);
    return r;
}

SavedConfig loadFile(const std::string& path) {
    try {
        return parseFile(readSmallFile(path, kMaxFileBytes));
    } catch (const UserError& e) {
        // Errors that name a line name the file too.
        if (e.text().startsWith(QStringLiteral("linha ")))
            throw UserError(QString::fromStdString(path) + QStringLiteral(", ") + e.text());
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

class Runner {
public:
    Runner(const Command& cmd, Environment& env)
        : m_cmd(cmd), m_env(env), m_session(env.link, env.timing) {}

    int run() {
        switch (m_cmd.verb) {
            case Command::Verb::List:
                return list();
            case Command::Verb::Get:
                return get();
            case Command::Verb::Show:
                return show();
            case Command::Verb::Diff:
                return diff();
            case Command::Verb::Put:
            case Command::Verb::Apply:
                return write();
        }
        return kExitError;
    }

private:
    Clock::time_point waitDeadline() const { return Clock::now() + m_cmd.wait; }

    bool openLink() {
        if (!m_link) m_link = std::make_unique<LinkScope>(m_env);
        return m_link->open();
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

    int list() {
        if (!openLink()) return kExitError;
        const auto deadline = waitDeadline();
        while (Clock::now() < deadline) std::this_thread::sleep_for(m_env.timing.poll);
        const auto terminals = m_session.connected();
        if (terminals.empty()) {
            m_env.err << "Nenhum terminal conectado em " << m_cmd.wait.count() << " s.\n";
            return kExitOk;
        }
        m_env.out << "slot  terminal  endereço\n";
        for (const auto& t : terminals)
            m_env.out << std::setw(4) << t.slot << "  " << std::setw(8) << t.number << "  "
                      << t.address << '\n';
        return kExitOk;
    }

    int get() {
        const int number = m_cmd.terminals.front();
        if (!openLink() || !waitForOne(number)) return kExitError;
        const auto terminal = m_session.find(number);
        const auto record = readTerminal(number);
        if (!record) return kExitFailed;
        SavedConfig saved;
        saved.terminal = number;
        saved.address = QString::fromStdString(terminal ? terminal->address : std::string());
        saved.date = m_env.now ? QString::fromStdString(m_env.now())
                               : QDateTime::currentDateTime()
                                     .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                                     .toString(Qt::ISODate);
        record->copyTo(saved.record);
        writePrivateFile(m_cmd.file, formatFile(saved));
        m_env.err << "Configuração do terminal " << number << " gravada em " << m_cmd.file << ".\n";
        return kExitOk;
    }

    int show() {
        const SavedConfig saved = loadFile(m_cmd.file);
        std::ostream& out = m_env.out;
        out << "terminal: " << (saved.terminal >= 0 ? std::to_string(saved.terminal) : "") << '\n';
        out << "endereço: " << utf8(saved.address) << '\n';
        out << "data: " << utf8(saved.date) << '\n';
        out << "tamanho do registro: " << saved.record.count() << '\n';
        for (const FieldLine& line : describe(saved.record, m_cmd.showSecrets))
            out << utf8(line.name) << ": " << utf8(line.value) << '\n';
        return kExitOk;
    }

    std::optional<RegConfig> load(const Source& source) {
        if (source.terminal < 0) return loadFile(source.file).record;
        if (!openLink() || !waitForOne(source.terminal)) return std::nullopt;
        return readTerminal(source.terminal);
    }

    int diff() {
        // Files first: a damaged file is reported before any terminal is asked.
        for (const Source* s : {&m_cmd.a, &m_cmd.b})
            if (s->terminal < 0) loadFile(s->file);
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
        std::string result;  // "gravado", "simulado", or why it failed
        bool failed = false;
        int changed = -1;  // fields changed; -1: not known
        RegConfig written;
        Clock::time_point writtenAt;
    };

    void fail(Outcome& o, const std::string& why) {
        o.failed = true;
        o.result = "falhou: " + why;
        m_env.err << "Terminal " << o.terminal << ": " << why << ".\n";
    }

    // Reads the terminal, works out its new record and writes it (or shows what would change).
    void writeOne(Outcome& o, const RegConfig& source, bool present) {
        if (!present) return fail(o, "não está conectado");
        m_env.err << "Terminal " << o.terminal << ": lendo a configuração atual...\n";
        const auto current = m_session.readRecord(o.terminal);
        if (!current) return fail(o, "não respondeu ao pedido de configuração");
        const RegConfig now = recordOf(*current);
        if (m_cmd.keepIdentity) {
            o.written = keepIdentity(source, now);
        } else {
            source.copyTo(o.written);
        }
        const auto diffs = differences(now, o.written, m_cmd.showSecrets);
        o.changed = int(diffs.size());
        if (m_cmd.dryRun) {
            m_env.out << "Terminal " << o.terminal << ": " << diffs.size()
                      << (diffs.size() == 1 ? " diferença" : " diferenças") << '\n';
            printDifferences(m_env.out, diffs, "  ");
            o.result = "simulado, nada enviado";
            return;
        }
        m_env.err << "Terminal " << o.terminal << ": gravando (" << diffs.size()
                  << (diffs.size() == 1 ? " campo alterado" : " campos alterados") << ")...\n";
        if (!m_session.writeRecord(o.terminal, o.written.content()))
            return fail(o, "desconectou durante a gravação");
        o.writtenAt = Clock::now();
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
    }

    int write() {
        const SavedConfig saved = loadFile(m_cmd.file);
        if (!openLink()) return kExitError;
        const std::vector<int> missing = m_session.waitFor(m_cmd.terminals, waitDeadline());
        if (m_cmd.verb == Command::Verb::Put && !missing.empty()) {
            m_env.err << "Erro: o terminal " << missing.front()
                      << " não está conectado (esperado por " << m_cmd.wait.count() << " s).\n";
            return kExitError;
        }
        std::vector<Outcome> outcomes;
        const size_t total = m_cmd.terminals.size();
        const auto started = Clock::now();
        for (int number : m_cmd.terminals) {
            Outcome o;
            o.terminal = number;
            if (total > 1) m_env.err << "[" << outcomes.size() + 1 << "/" << total << "] ";
            const bool present = std::find(missing.begin(), missing.end(), number) == missing.end();
            writeOne(o, saved.record, present);
            outcomes.push_back(std::move(o));
        }
        // The terminals restart after a write: they are checked once all have been written,
        // so that their restarts overlap.
        if (!m_cmd.dryRun)
            for (Outcome& o : outcomes)
                if (!o.failed) verifyOne(o);
        summary(outcomes);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        m_env.err << total << (total == 1 ? " terminal em " : " terminais em ") << ms.count()
                  << " ms (" << ms.count() / static_cast<long long>(total)
                  << " ms por terminal), depois de conectados.\n";
        const bool anyFailed = std::any_of(outcomes.begin(), outcomes.end(),
                                           [](const Outcome& o) { return o.failed; });
        return anyFailed ? kExitFailed : kExitOk;
    }

    const Command& m_cmd;
    Environment& m_env;
    TerminalSession m_session;
    std::unique_ptr<LinkScope> m_link;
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
