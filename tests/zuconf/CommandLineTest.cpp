// The command line: each verb with its options, and a table of what is refused.
#include <gtest/gtest.h>

#include "zuconf/CommandLine.h"

namespace zu::conf {
namespace {

Command parsed(const std::vector<std::string>& args) {
    auto r = parseCommandLine(args);
    if (const auto* u = std::get_if<UsageError>(&r)) ADD_FAILURE() << u->text;
    return std::holds_alternative<Command>(r) ? std::get<Command>(r) : Command{};
}

TEST(CommandLine, EachVerbWithItsOptions) {
    const Command get = parsed({"get", "-t", "7"});
    EXPECT_EQ(get.verb, Command::Verb::Get);
    EXPECT_EQ(get.terminals, std::vector<int>{7});
    EXPECT_EQ(get.file, "terminal-7.zuconf");
    EXPECT_EQ(parsed({"get", "-o", "a b.zuconf", "-t", "7"}).file, "a b.zuconf");

    const Command list = parsed({"list", "--wait", "12"});
    EXPECT_EQ(list.wait, std::chrono::seconds(12));

    const Command put = parsed({"put", "-t", "8", "f.zuconf", "--keep-identity", "--dry-run"});
    EXPECT_EQ(put.verb, Command::Verb::Put);
    EXPECT_EQ(put.file, "f.zuconf");
    EXPECT_TRUE(put.keepIdentity && put.dryRun);

    const Command apply = parsed({"apply", "f", "-t", "12,3,5,7-9,8", "--reconnect", "60"});
    EXPECT_EQ(apply.terminals, (std::vector<int>{3, 5, 7, 8, 9, 12}));
    EXPECT_EQ(apply.reconnect, std::chrono::seconds(60));
    EXPECT_FALSE(apply.keepIdentity);

    const Command many = parsed({"get", "-t", "3,5-6"});
    EXPECT_EQ(many.terminals, (std::vector<int>{3, 5, 6}));
    EXPECT_TRUE(many.toFolder);
    EXPECT_EQ(many.file, ".");
    const Command all = parsed({"get", "--all", "-o", "copias"});
    EXPECT_TRUE(all.allTerminals && all.toFolder);
    EXPECT_EQ(all.file, "copias");
    EXPECT_FALSE(parsed({"get", "-t", "3"}).toFolder);
    EXPECT_TRUE(parsed({"get", "-t", "3", "--no-secrets"}).noSecrets);
    EXPECT_FALSE(parsed({"get", "-t", "3"}).noSecrets);

    const Command careful = parsed({"apply", "f", "-t", "1-3", "--copy-identity", "--force",
                                    "--no-backup", "--prefer-record"});
    EXPECT_TRUE(careful.copyIdentity && careful.force && !careful.keepIdentity);
    EXPECT_FALSE(careful.backup);
    EXPECT_EQ(careful.prefer, FileSide::Record);
    const Command backedUp = parsed({"put", "-t", "1", "f", "--backup-dir", "c"});
    EXPECT_TRUE(backedUp.backup);
    EXPECT_EQ(backedUp.backupFolder, "c");
    EXPECT_EQ(backedUp.prefer, FileSide::None);
    EXPECT_EQ(parsed({"show", "f", "--prefer-fields"}).prefer, FileSide::Fields);
    const Command restore = parsed({"restore", "copias/2026-12-17_180000", "--dry-run"});
    EXPECT_EQ(restore.verb, Command::Verb::Restore);
    EXPECT_EQ(restore.file, "copias/2026-12-17_180000");
    EXPECT_TRUE(restore.dryRun && restore.backup);

    const Command fleet = parsed({"diff", "a.zuconf", "-t", "7-9"});
    EXPECT_EQ(fleet.a.file, "a.zuconf");
    EXPECT_EQ(fleet.terminals, (std::vector<int>{7, 8, 9}));
    const Command inventory = parsed({"list", "--expect", "50", "--format", "json"});
    EXPECT_EQ(inventory.expect, 50);
    EXPECT_EQ(inventory.format, Command::Format::Json);
    EXPECT_EQ(parsed({"list"}).format, Command::Format::Text);
    EXPECT_EQ(parsed({"report"}).verb, Command::Verb::List);
    EXPECT_EQ(parsed({"report"}).format, Command::Format::Table);
    EXPECT_EQ(parsed({"report", "--format", "csv"}).format, Command::Format::Csv);
    EXPECT_EQ(parsed({"get", "--all", "--expect", "3"}).expect, 3);

    const Command diff = parsed({"diff", "-t", "7", "b.zuconf", "--show-secrets"});
    EXPECT_EQ(diff.a.terminal, 7);
    EXPECT_EQ(diff.b.file, "b.zuconf");
    EXPECT_EQ(diff.b.terminal, -1);
    EXPECT_TRUE(diff.showSecrets);

    const Command blank = parsed({"show", "--template", "-o", "modelo.zuconf"});
    EXPECT_TRUE(blank.makeTemplate);
    EXPECT_EQ(blank.file, "");
    EXPECT_EQ(blank.output, "modelo.zuconf");
    const Command fromFile = parsed({"show", "--template", "t.zuconf"});
    EXPECT_TRUE(fromFile.makeTemplate);
    EXPECT_EQ(fromFile.file, "t.zuconf");
    EXPECT_EQ(fromFile.output, "");
    EXPECT_FALSE(parsed({"show", "t.zuconf"}).makeTemplate);

    EXPECT_TRUE(std::holds_alternative<HelpRequest>(parseCommandLine({"apply", "--help"})));
}

TEST(CommandLine, RefusesWhatItCannotRun) {
    const std::vector<std::vector<std::string>> bad{
        {},
        {"backup"},
        {"get"},
        {"get", "-t"},
        {"get", "-t", "256"},
        {"get", "-t", "3", "--all"},
        {"get", "--all", "--all", "-t", "1-2"},
        {"put", "-t", "3,4", "f"},
        {"put", "--all", "f"},
        {"apply", "f", "-t", "1-3", "--keep-identity", "--copy-identity"},
        {"show", "f", "--prefer-fields", "--prefer-record"},
        {"show", "f", "--force"},
        {"get", "-t", "1", "--no-backup"},
        {"put", "-t", "1", "f", "--backup-dir"},
        {"restore"},
        {"put", "-t", "1", "f", "--no-secrets"},
        {"diff", "-t", "1-2", "-t", "3"},
        {"diff", "a", "b", "-t", "1-2"},
        {"diff", "-t", "1-2"},
        {"list", "--expect", "0"},
        {"list", "--expect"},
        {"list", "--format", "xml"},
        {"get", "-t", "1", "--format", "csv"},
        {"restore", "a", "b"},
        {"restore", "a", "-t", "1"},
        {"restore", "a", "--copy-identity"},
        {"get", "-t", "x"},
        {"put", "-t", "3"},
        {"put", "f"},
        {"put", "-t", "3", "f", "g"},
        {"apply", "f", "-t", "9-3"},
        {"apply", "f", "-t", "3,,4"},
        {"apply", "f", "-t", "-3"},
        {"apply", "f", "-t", "1", "-t", "2"},
        {"show"},
        {"show", "f", "--keep-identity"},
        {"diff", "a"},
        {"diff", "a", "b", "c"},
        {"list", "--wait"},
        {"list", "--wait", "-1"},
        {"list", "--wait", "5s"},
        {"list", "extra"},
        {"get", "-t", "1", "--dry-run"},
        {"show", "f", "-o", "g"},
        {"show", "--template", "a", "b"},
        {"show", "--template", "--show-secrets"},
        {"show", "--template", "-o"},
        {"get", "-t", "1", "--template"},
    };
    for (const auto& args : bad) {
        const auto r = parseCommandLine(args);
        std::string line;
        for (const auto& a : args) line += a + " ";
        ASSERT_TRUE(std::holds_alternative<UsageError>(r)) << line;
        EXPECT_EQ(std::get<UsageError>(r).text.rfind("Erro: ", 0), 0u) << line;
    }
}

TEST(CommandLine, TerminalLists) {
    EXPECT_EQ(parseTerminalList("0"), std::vector<int>{0});
    EXPECT_EQ(parseTerminalList("255"), std::vector<int>{255});
    EXPECT_EQ(parseTerminalList("7-7"), std::vector<int>{7});
    EXPECT_EQ(parseTerminalList("3,5,7-12")->size(), 8u);
    for (const char* bad : {"", ",", "1,", "a", "1-", "-1", "256", "1-256", "5-3", " 1", "1.5"})
        EXPECT_FALSE(parseTerminalList(bad).has_value()) << bad;
}

}  // namespace
}  // namespace zu::conf
