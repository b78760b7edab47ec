/*
 * Checks how command line arguments and typed input lines become settings and commands, and how
 * screen text is made fit for a console. The option tests go through two helpers: optionsOf turns
 * a usage error or a help request into a test failure, while usageErrorOf returns the message, so
 * a rejected command line can be told from an accepted one. Each parse starts from its own
 * arguments, so the tests share no state and can run in any order. The last two tests call the
 * line parser and the text functions directly.
 */
#include <gtest/gtest.h>

#include <variant>

#include "emulator/CliOptions.h"
#include "emulator/ScreenText.h"

namespace zu::emu {
namespace {

// The options parsed; any other outcome fails the test.
CliOptions optionsOf(const std::vector<std::string>& args, const ForeignOption& foreign = {}) {
    auto parsed = parseCli(args, foreign);
    // ADD_FAILURE does not stop the test: the helper goes on and returns default options, so later
    // expectations in the caller may fail as well.
    if (const auto* error = std::get_if<zu::cli::UsageError>(&parsed))
        ADD_FAILURE() << "usage error: " << error->text;
    if (std::holds_alternative<zu::cli::HelpRequest>(parsed)) ADD_FAILURE() << "help requested";
    auto* options = std::get_if<CliOptions>(&parsed);
    return options ? std::move(*options) : CliOptions{};
}

// The usage error's message; empty when the parser gave anything else.
std::string usageErrorOf(const std::vector<std::string>& args, const ForeignOption& foreign = {}) {
    const auto parsed = parseCli(args, foreign);
    // Valid options and a help request both give an empty string here, so comparing the result
    // with "" proves that a usage error was raised.
    const auto* error = std::get_if<zu::cli::UsageError>(&parsed);
    return error ? error->text : std::string();
}

TEST(CliOptions, ParsesEveryOption) {
    // Both spellings, a separate value and one after an equals sign, are mixed on purpose, and
    // --type comes twice to show that its values add up instead of replacing each other.
    const auto o = optionsOf(
        {"--host",   "10.0.0.5",      "--port=1234", "--number",   "200",       "--count",
         "56",       "--lcd",         "20x4",        "--keyboard", "qwerty",    "--heartbeat",
         "500",      "--type",        "12",          "--type=3",   "--barcode", "789",
         "--stdin",  "--exit-at-eof", "--print",     "every=250",  "--status",  "--weight",
         " 2.000kg", "--duration",    "1000"});
    EXPECT_EQ(o.terminal.host, "10.0.0.5");
    EXPECT_EQ(o.terminal.port, 1234);
    EXPECT_EQ(o.terminal.number, 200);
    // With number 200, a count of 56 uses 200 to 255, exactly up to the highest number allowed.
    EXPECT_EQ(o.count, 56);
    EXPECT_EQ(o.terminal.display, Display::D20x4);
    EXPECT_EQ(o.terminal.keyboard, Keyboard::Qwerty);
    EXPECT_EQ(o.terminal.heartbeatMs, 500);
    EXPECT_EQ(o.typed, (std::vector<std::string>{"12", "3"}));
    EXPECT_EQ(o.barcodes, (std::vector<std::string>{"789"}));
    EXPECT_TRUE(o.readStdin);
    EXPECT_TRUE(o.exitAtEof);
    EXPECT_EQ(o.print, CliOptions::Print::Every);
    EXPECT_EQ(o.printEveryMs, 250);
    EXPECT_TRUE(o.status);
    // The leading blank belongs to the value and must not be trimmed.
    EXPECT_EQ(o.weight, " 2.000kg");
    EXPECT_EQ(o.durationMs, 1000);
}

TEST(CliOptions, RejectsBadInputWithAMessage) {
    // Most entries sit just past a limit or break one rule: port 65536, number 256, or 250 with a
    // count of 7, which would reach 256. The --exit-at-eof entry fails because --stdin is absent,
    // and --status=yes because a switch takes no value.
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "0"},
        {"--port", "65536"},
        {"--port", "12x"},
        {"--number", "256"},
        {"--number", "250", "--count", "7"},
        {"--lcd", "16x4"},
        {"--keyboard", "dvorak"},
        {"--bogus"},
        {"--display", "20x4"},
        {"-display", ":0"},
        {"-h=1"},
        {"--type"},
        {"--exit-at-eof"},
        {"--print", "sometimes"},
        {"--status=yes"},
    };
    for (const auto& args : cases) EXPECT_NE(usageErrorOf(args), "") << args[0];
    // The accepted side of the same limit: 250 + 6 - 1 = 255.
    EXPECT_EQ(optionsOf({"--number", "250", "--count", "6"}).count, 6);
    EXPECT_TRUE(std::holds_alternative<zu::cli::HelpRequest>(parseCli({"-h"})));
    EXPECT_TRUE(std::holds_alternative<zu::cli::HelpRequest>(parseCli({"--help"})));
    // Help once the rest is valid: a bad option next to it is still an error.
    EXPECT_NE(usageErrorOf({"--help", "--port", "0"}), "");
}

// Arguments that are not the emulator's go to the caller's hook, which says how many it took;
// the emulator's own options and their values never reach it.
TEST(CliOptions, HandsForeignArgumentsToTheHook) {
    std::vector<std::string> seen;
    // The first -style is the value of --type, so the hook never sees it. The second is offered to
    // the hook, which answers 2, so the parser also skips "fusion" and goes on at --lcd.
    const auto o = optionsOf({"--type", "-style", "-style", "fusion", "--lcd", "40x2", "-reverse"},
                             [&](const std::vector<std::string>& args, size_t i) -> size_t {
                                 seen.push_back(args[i]);
                                 return args[i] == "-style" ? 2 : args[i] == "-reverse" ? 1 : 0;
                             });
    EXPECT_EQ(o.typed, (std::vector<std::string>{"-style"}));
    EXPECT_EQ(o.terminal.display, Display::D40x2);
    EXPECT_EQ(seen, (std::vector<std::string>{"-style", "-reverse"}));
    // A hook that answers 0 has not claimed the argument, and the parser then reports it as
    // unknown.
    EXPECT_EQ(usageErrorOf({"--bogus"}, [](const auto&, size_t) -> size_t { return 0; }),
              "unknown option '--bogus' (see --help)");
}

TEST(CliOptions, FirmwareModeOptions) {
    const auto plain = optionsOf({});
    EXPECT_FALSE(plain.firmware.on);
    EXPECT_EQ(plain.firmware.address, "0.0.0.0");
    EXPECT_EQ(plain.firmware.port, 69);
    const auto o = optionsOf({"--firmware-mode", "--tftp-listen", "127.0.0.1:6969", "--tftp-save",
                              "fw.bin", "--tftp-no-blksize", "--tftp-no-tsize",
                              "--tftp-no-windowsize", "--tftp-max-size=1000"});
    EXPECT_TRUE(o.firmware.on);
    EXPECT_EQ(o.firmware.address, "127.0.0.1");
    EXPECT_EQ(o.firmware.port, 6969);
    EXPECT_EQ(o.firmware.saveFile, "fw.bin");
    EXPECT_FALSE(o.firmware.blksize);
    EXPECT_FALSE(o.firmware.tsize);
    EXPECT_FALSE(o.firmware.windowsize);
    EXPECT_EQ(o.firmware.maxBytes, 1000u);
    // Port 0 is accepted for this listener, although --port rejects it.
    EXPECT_EQ(optionsOf({"--firmware-mode", "--tftp-listen=0.0.0.0:0"}).firmware.port, 0);
    EXPECT_EQ(o.firmware.answerDelayMs, 0);
    EXPECT_FALSE(o.firmware.ackEveryOutOfOrder);
    const auto slow =
        optionsOf({"--firmware-mode", "--tftp-answer-delay", "5", "--tftp-ack-out-of-order"});
    EXPECT_EQ(slow.firmware.answerDelayMs, 5);
    EXPECT_TRUE(slow.firmware.ackEveryOutOfOrder);

    // The address must be four dotted decimal numbers of at most 255 followed by a port, so a host
    // name, a missing part and a trailing dot all fail.
    const std::vector<std::vector<std::string>> bad = {
        {"--firmware-mode", "--tftp-listen", "127.0.0.1"},
        {"--firmware-mode", "--tftp-listen", "localhost:69"},
        {"--firmware-mode", "--tftp-listen", "1.2.3:69"},
        {"--firmware-mode", "--tftp-listen", "1.2.3.256:69"},
        {"--firmware-mode", "--tftp-listen", "1.2.3.4.:69"},
        {"--firmware-mode", "--tftp-listen", "1.2.3.4:65536"},
        {"--firmware-mode", "--tftp-max-size", "0"},
        {"--firmware-mode", "--tftp-answer-delay", "-1"},
        {"--firmware-mode", "--tftp-answer-delay", "1001"},
        {"--firmware-mode", "--tftp-no-tsize=1"},
        {"--tftp-save", "fw.bin"},  // without --firmware-mode
    };
    // The last argument is printed because the first is nearly always --firmware-mode and would
    // not tell the cases apart.
    for (const auto& args : bad) EXPECT_NE(usageErrorOf(args), "") << args.back();
}

TEST(CliOptions, InputLines) {
    using K = InputCommand::Kind;
    struct Case {
        std::string line;
        K kind;
        std::string text;
        int number;
    };
    // A line without a leading colon is keys, even when empty, and a doubled colon types one
    // literal colon. Only one blank after the command name is the separator, so a second one stays
    // in the text. A number of -1 means that none was given, which is also how ":to all" differs
    // from ":to 7".
    const Case cases[] = {
        {"123", K::Keys, "123", -1},
        {"", K::Keys, "", -1},
        {"::quit", K::Keys, ":quit", -1},
        {":barcode 7891234", K::Barcode, "7891234", -1},
        {":barcode  with blank", K::Barcode, " with blank", -1},
        {":key 13", K::Key, "", 13},
        {":to 7", K::To, "", 7},
        {":to all", K::To, "", -1},
        {":weight  3.000kg", K::Weight, " 3.000kg", -1},
        {":show", K::Show, "", -1},
        {":quit", K::Quit, "", -1},
    };
    for (const auto& c : cases) {
        const auto command = parseInputLine(c.line);
        EXPECT_EQ(command.kind, c.kind) << c.line;
        EXPECT_EQ(command.text, c.text) << c.line;
        EXPECT_EQ(command.number, c.number) << c.line;
    }
    // 256 is one past the largest key byte, and an unknown command throws instead of being typed
    // as keys.
    for (const char* bad : {":key 256", ":key", ":to x", ":jump"})
        EXPECT_THROW(parseInputLine(bad), std::invalid_argument) << bad;
}

TEST(ScreenText, ConvertsWindows1252AndHidesControlBytes) {
    // Byte 0xE1 becomes the two UTF-8 bytes C3 A1 and 0x80 the three of the euro sign; 0x81, 0x01
    // and 0x7F each become one dot, so columns stay aligned.
    EXPECT_EQ(consoleText("Ol\xE1 \x80\x81\x01\x7F"), "Ol\xC3\xA1 \xE2\x82\xAC...");
    // Every output row carries the terminal number, and the border is as wide as the text,
    // trailing blanks included.
    EXPECT_EQ(renderScreen(7, {"ab", "  "}), "[7] +--+\n[7] |ab|\n[7] |  |\n[7] +--+\n");
}

}  // namespace
}  // namespace zu::emu
