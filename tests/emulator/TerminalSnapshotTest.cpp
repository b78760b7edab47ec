// Terminal::snapshot while the I/O thread changes the terminal: every snapshot is one moment,
// so the parts that change together (the display's lines and its cursor, the record and the
// display kind it selects, the write counter and the last write) always agree.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FakeHost.h"
#include "emulator/ConfigRecord.h"
#include "emulator/Emulator.h"
#include "protocol/Payloads.h"
#include "protocol/TerminalContract.h"
#include "tests/support/WaitUntil.h"

namespace zu::emu {
namespace {

using proto::FrameType;
using test::FakeHost;
using zu::test::waitUntil;

// What is wrong with a snapshot, or empty when its parts agree.
using Rule = std::function<std::string(const TerminalSnapshot&)>;

// Threads that snapshot one terminal in a loop until stopped, checking each snapshot against
// a rule. Each takes its last snapshot after stop() was called, so it also sees the end state.
class Readers {
public:
    Readers(const Terminal& terminal, Rule rule, int count) : m_rule(std::move(rule)) {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, &terminal] { run(terminal); });
    }
    ~Readers() { stop(); }

    // True once every reader has taken its first snapshot.
    bool started() const { return m_started.load() == static_cast<int>(m_threads.size()); }

    void stop() {
        m_stop = true;
        for (std::thread& t : m_threads)
            if (t.joinable()) t.join();
    }

    // After stop(): the first complaints (at most a few) and the fewest revisions one reader saw.
    std::vector<std::string> complaints() const { return m_complaints; }
    size_t fewestRevisionsSeen() const { return m_fewestRevisions; }

private:
    void run(const Terminal& terminal) {
        std::set<uint64_t> revisions;
        bool first = true;
        for (;;) {
            const bool last = m_stop.load();
            const TerminalSnapshot s = terminal.snapshot();
            revisions.insert(s.revision);
            if (std::string complaint = m_rule(s); !complaint.empty()) note(std::move(complaint));
            if (first) ++m_started;
            first = false;
            if (last) break;
            std::this_thread::yield();
        }
        std::lock_guard lock(m_mutex);
        m_fewestRevisions = std::min(m_fewestRevisions, revisions.size());
    }

    void note(std::string complaint) {
        std::lock_guard lock(m_mutex);
        if (m_complaints.size() < 5) m_complaints.push_back(std::move(complaint));
    }

    Rule m_rule;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_started{0};
    std::mutex m_mutex;
    std::vector<std::string> m_complaints;
    size_t m_fewestRevisions = SIZE_MAX;
    std::vector<std::thread> m_threads;
};

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The display: each round clears it and writes a run of one letter from the left; the cursor
// stands right after the run. The line and the cursor change in one frame each.
std::string displayRule(const TerminalSnapshot& s) {
    if (s.displayLines.size() != 2) return "not 2 lines";
    const int c = s.cursorColumn;
    const std::string& line = s.displayLines[0];
    if (c < 0 || c > 15 || line.size() != 16) return "cursor column " + std::to_string(c);
    const char letter = c > 0 ? line[0] : ' ';
    const std::string expected =
        std::string(static_cast<size_t>(c), letter) + std::string(16 - static_cast<size_t>(c), ' ');
    if (s.cursorLine != 0 || (c > 0 && letter == ' ') || line != expected ||
        s.displayLines[1] != std::string(16, ' '))
        return "cursor " + std::to_string(s.cursorLine) + "," + std::to_string(c) +
               " with line \"" + line + "\"";
    return {};
}

constexpr int kDisplayRounds = 300;

std::string displayText(int round) {
    const int length = 1 + round % 15;  // 1..15: the cursor stays on the first line
    return std::string(static_cast<size_t>(length), static_cast<char>('A' + round % 26));
}

// Waits for each frame to be applied before the next goes, so that the readers meet every
// state and not only the last of a burst the terminal read at once.
void writeDisplays(FakeHost& host, const Terminal& terminal) {
    const auto shows = [&](const std::string& text) {
        return waitUntil([&] {
            const TerminalSnapshot s = terminal.snapshot();
            return s.cursorColumn == static_cast<int>(text.size()) &&
                   s.displayLines[0].compare(0, text.size(), text) == 0 &&
                   (text.empty() || s.displayLines[0][text.size()] == ' ');
        });
    };
    for (int round = 0; round < kDisplayRounds; ++round) {
        host.send(0, FrameType::DisplayClear);
        ASSERT_TRUE(shows(std::string())) << "round " << round;
        const std::string text = displayText(round);
        host.send(0, FrameType::DisplayText, bytesOf(text));
        ASSERT_TRUE(shows(text)) << "round " << round;
    }
}

// The record: each round writes a record that selects another display kind and carries the
// round's number in its last byte; the terminal reboots and dials again with it.
constexpr int kRecordRounds = 200;
constexpr size_t kRecordSize = 190;

std::string roundRecord(const std::string& initial, int round) {
    std::string r = initial;
    r.resize(kRecordSize, '\0');
    r[record::kTipoDisplay - 1] = static_cast<char>(round % 3);
    r[kRecordSize - 1] = static_cast<char>(round + 1);
    return r;
}

Rule recordRule(const std::string& initial) {
    return [initial](const TerminalSnapshot& s) -> std::string {
        const DisplaySize size = displaySize(s.display);
        bool linesFit = s.displayLines.size() == static_cast<size_t>(size.rows);
        for (const std::string& line : s.displayLines)
            linesFit = linesFit && line.size() == static_cast<size_t>(size.columns);
        if (!linesFit) return "display lines do not match the display kind";
        if (s.display != record::displayOf(s.configRecord))
            return "display kind does not follow the record";
        if (s.configWrites == 0)
            return s.configRecord == initial ? "" : "record changed without a write";
        if (s.configRecord != s.lastConfigWrite) return "record is not the last write";
        if (s.configRecord.size() != kRecordSize ||
            static_cast<uint8_t>(s.configRecord.back()) != s.configWrites)
            return "write " + std::to_string(s.configWrites) + " with another write's record";
        return {};
    };
}

void writeRecords(FakeHost& host, const Terminal& terminal, const std::string& initial) {
    for (int round = 0; round < kRecordRounds; ++round) {
        host.send(round, FrameType::ConfigAnnounce);
        host.send(round, FrameType::SendData, bytesOf(roundRecord(initial, round)));
        ASSERT_TRUE(waitUntil([&] {
            return host.connections() == round + 2 &&
                   terminal.state() == TerminalLinkState::Connected;
        })) << "round "
            << round;
    }
    EXPECT_EQ(terminal.snapshot().configWrites, kRecordRounds);
}

class SnapshotTest : public ::testing::Test {
protected:
    Terminal& connect() {
        TerminalOptions o;
        o.number = 3;
        o.port = host.port();
        o.reconnectMinMs = 5;
        o.reconnectMaxMs = 50;
        o.rebootMs = 0;
        Terminal& t = emulator.add(std::move(o));
        EXPECT_TRUE(waitUntil([&] { return t.state() == TerminalLinkState::Connected; }));
        return t;
    }

    // Runs the writer while two readers check every snapshot against the rule.
    void check(const Terminal& terminal, Rule rule, const std::function<void()>& writer) {
        Readers readers(terminal, std::move(rule), 2);
        ASSERT_TRUE(waitUntil([&] { return readers.started(); }));
        writer();
        readers.stop();
        for (const std::string& complaint : readers.complaints()) ADD_FAILURE() << complaint;
        // Each reader saw the state before the writer began and the one after it ended.
        EXPECT_GE(readers.fewestRevisionsSeen(), 2u);
    }

    FakeHost host;
    Emulator emulator;  // after the host: stops first
};

TEST_F(SnapshotTest, DisplayLinesAndCursorAreOneMoment) {
    Terminal& t = connect();
    check(t, displayRule, [&] { writeDisplays(host, t); });
}

TEST_F(SnapshotTest, RecordDisplayKindAndWriteCountAreOneMoment) {
    Terminal& t = connect();
    const std::string initial = t.snapshot().configRecord;
    ASSERT_FALSE(initial.empty());
    check(t, recordRule(initial), [&] { writeRecords(host, t, initial); });
}

// The snapshot holds what the single getters give, field by field.
TEST_F(SnapshotTest, HoldsWhatTheGettersGive) {
    Terminal& t = connect();
    host.send(0, FrameType::DisplayText, bytesOf("Hi"));
    host.send(0, FrameType::Parallel, bytesOf("P"));
    const auto on = proto::i32Payload(proto::kActuationOn);
    host.send(0, FrameType::Actuate, {on.begin(), on.end()});
    host.send(0, FrameType::SerialData, {5, 'x'});
    ASSERT_TRUE(waitUntil([&] { return host.count(0, FrameType::Data) == 1; }));
    const TerminalSnapshot s = t.snapshot();
    EXPECT_EQ(s.state, t.state());
    EXPECT_EQ(s.slot, t.slot());
    EXPECT_EQ(s.refuseReason, t.refuseReason());
    EXPECT_EQ(s.reconnects, t.reconnects());
    EXPECT_EQ(s.display, t.display());
    EXPECT_EQ(s.keyboard, t.keyboard());
    EXPECT_EQ(s.displayLines, t.displayLines());
    EXPECT_EQ(s.cursorLine, t.cursorLine());
    EXPECT_EQ(s.cursorColumn, 2);
    EXPECT_EQ(s.cursorColumn, t.cursorColumn());
    EXPECT_EQ(s.serialLog, "\x05x");
    EXPECT_EQ(s.serialLog, t.serialLog());
    EXPECT_EQ(s.parallelLog, "P");
    EXPECT_EQ(s.parallelLog, t.parallelLog());
    EXPECT_EQ(s.serialOpen, t.serialOpen());
    EXPECT_TRUE(s.actuationOn);
    EXPECT_EQ(s.actuationOn, t.actuationOn());
    EXPECT_EQ(s.configRecord, t.configRecord());
    EXPECT_EQ(s.lastConfigWrite, t.lastConfigWrite());
    EXPECT_EQ(s.configWrites, t.configWrites());
    EXPECT_EQ(s.rejectedConfigWrites, t.rejectedConfigWrites());
    EXPECT_EQ(s.scaleQueries, 1);
    EXPECT_EQ(s.scaleQueries, t.scaleQueries());
    EXPECT_EQ(s.revision, t.revision());
}

}  // namespace
}  // namespace zu::emu
