// zuemu-gui's command line: which arguments are the emulator's and which go to Qt, in any
// order, and that no option of ours can ever be taken by Qt.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>
#include <variant>

#include "emulator/window/GuiCommandLine.h"

namespace zu::emu {
namespace {

using Args = std::vector<std::string>;

TEST(GuiCommandLine, SetsQtOptionsApartInAnyOrder) {
    struct Case {
        Args args;
        Display lcd;
        Args qt;
    };
    const Case cases[] = {
        {{"--lcd", "20x4", "-display", ":5"}, Display::D20x4, {"-display", ":5"}},
        {{"-display", ":5", "--lcd", "20x4"}, Display::D20x4, {"-display", ":5"}},
        {{"--display", "host:0.0", "--lcd=40x2"}, Display::D40x2, {"-display", "host:0.0"}},
        {{"--display=:7"}, Display::D16x2, {"-display", ":7"}},
        {{"-platform", "xcb", "--lcd", "20x4", "-style=fusion", "-reverse"},
         Display::D20x4,
         {"-platform", "xcb", "-style", "fusion", "-reverse"}},
        {{"--qmljsdebugger=port:1234"}, Display::D16x2, {"-qmljsdebugger=port:1234"}},
        // Values of our options stay ours, even when they read like Qt options.
        {{"--type", "-style", "--weight", "-display", "--barcode", "-reverse"}, Display::D16x2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const auto line = parseGuiCommandLine(c.args);
        EXPECT_EQ(line.options.terminal.display, c.lcd);
        EXPECT_EQ(line.qtArguments, c.qt);
    }
    const auto line =
        parseGuiCommandLine({"--type", "-style", "--weight", "-display", "--barcode", "-reverse"});
    EXPECT_EQ(line.options.typed, Args{"-style"});
    EXPECT_EQ(line.options.weight, "-display");
    EXPECT_EQ(line.options.barcodes, Args{"-reverse"});
}

// -h or --help asks for the help text, once the rest of the line is valid.
TEST(GuiCommandLine, HelpOnlyWhenTheRestIsValid) {
    EXPECT_TRUE(parseGuiCommandLine({"--help"}).help);
    EXPECT_TRUE(parseGuiCommandLine({"-style", "fusion", "-h"}).help);
    EXPECT_FALSE(parseGuiCommandLine({"--lcd", "20x4"}).help);
    EXPECT_THROW(parseGuiCommandLine({"--help", "--lcd", "16x4"}), std::invalid_argument);
}

TEST(GuiCommandLine, RefusesWithAMessage) {
    struct Case {
        Args args;
        std::string message;
    };
    const Case cases[] = {
        // The display size was once --display: it never reaches Qt as an X display.
        {{"--display", "16x2"}, "the display size is set with --lcd"},
        {{"-display", "20x4", "--number", "2"}, "the display size is set with --lcd"},
        {{"--display=40X2"}, "the display size is set with --lcd"},
        {{"--number", "2", "--display"}, "the display size is set with --lcd"},
        {{"--lcd", "16x4"}, "--lcd must be 16x2, 40x2 or 20x4"},
        {{"-platform"}, "Qt's option -platform needs a value"},
        {{"--reverse=yes"}, "Qt's option --reverse=yes takes no value"},
        {{"-qmljsdebugger"}, "needs =VALUE"},
        {{"--stdin"}, "--stdin is for zuemu, not zuemu-gui"},
        // Checked before what the option would need: the reason is the program.
        {{"--exit-at-eof"}, "--exit-at-eof is for zuemu, not zuemu-gui"},
        {{"--print", "none"}, "--print is for zuemu, not zuemu-gui"},
        {{"--status"}, "--status is for zuemu, not zuemu-gui"},
        {{"--bogus"}, "unknown option '--bogus'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        try {
            parseGuiCommandLine(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The options a usage text lists: the names at the start of its lines that start with "  -".
std::vector<std::string> optionsListed(const std::string& usage) {
    std::istringstream help(usage);
    std::vector<std::string> names;
    for (std::string line; std::getline(help, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream words(line);
        for (std::string word; words >> word && word[0] == '-';) {
            if (word.back() == ',') word.pop_back();
            names.push_back(word);
        }
    }
    return names;
}

// The option with a value it takes, and what else it needs.
Args withValue(const std::string& option) {
    const std::pair<const char*, const char*> values[] = {
        {"--host", "127.0.0.1"},   {"--port", "1001"},          {"--number", "2"},
        {"--count", "2"},          {"--lcd", "20x4"},           {"--keyboard", "qwerty"},
        {"--config", "rec.bin"},   {"--heartbeat", "500"},      {"--weight", "1kg"},
        {"--type", "12"},          {"--barcode", "789"},        {"--tftp-listen", "127.0.0.1:0"},
        {"--tftp-save", "fw.bin"}, {"--tftp-max-size", "9"},    {"--print", "none"},
        {"--duration", "10"},      {"--tftp-answer-delay", "5"}};
    Args args{option};
    for (const auto& [name, value] : values) {
        if (option == name) args.emplace_back(value);
    }
    if (option.rfind("--tftp-", 0) == 0) args.emplace_back("--firmware-mode");
    if (option == "--exit-at-eof") args.emplace_back("--stdin");
    return args;
}

// zuemu-gui's usage lists exactly the options it takes: each of zuemu's options is either
// listed and taken, or left out and refused with the reason.
TEST(GuiCommandLine, UsageListsExactlyTheOptionsItTakes) {
    const auto zuemuOptions = optionsListed(cliHelp());
    const auto windowOptions = optionsListed(guiHelp());
    ASSERT_GE(zuemuOptions.size(), 25u) << cliHelp();
    for (const auto& option : windowOptions) {
        EXPECT_NE(std::find(zuemuOptions.begin(), zuemuOptions.end(), option), zuemuOptions.end())
            << option << " is listed for zuemu-gui only";
    }
    int refused = 0;
    for (const auto& option : zuemuOptions) {
        SCOPED_TRACE(option);
        const Args args = withValue(option);
        // zuemu takes every option its usage lists
        EXPECT_FALSE(std::holds_alternative<zu::cli::UsageError>(parseCli(args)));
        const bool listed =
            std::find(windowOptions.begin(), windowOptions.end(), option) != windowOptions.end();
        if (listed) {
            EXPECT_NO_THROW(parseGuiCommandLine(args));
            continue;
        }
        ++refused;
        try {
            parseGuiCommandLine(args);
            ADD_FAILURE() << "zuemu-gui takes it but does not list it";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), option + " is for zuemu, not zuemu-gui (see --help)");
        }
    }
    EXPECT_EQ(refused, 4);  // --stdin, --exit-at-eof, --print, --status
    EXPECT_EQ(guiHelp().find("--stdin"), std::string::npos) << guiHelp();
    EXPECT_EQ(guiHelp().find(":to"), std::string::npos) << guiHelp();
}

// The windows keep their link in the firmware-loading mode while zuemu serves uploads only:
// each usage says which, and neither contradicts itself.
TEST(GuiCommandLine, FirmwareModeSaysWhetherTheLinkStays) {
    const std::string window = guiHelp();
    EXPECT_EQ(window.find("instead of the link"), std::string::npos) << window;
    EXPECT_NE(window.find("beside the link"), std::string::npos) << window;
    EXPECT_NE(window.find("the windows still connect to the link"), std::string::npos) << window;
    const std::string zuemu = cliHelp();
    EXPECT_NE(zuemu.find("instead of the link"), std::string::npos) << zuemu;
    EXPECT_EQ(zuemu.find("beside the link"), std::string::npos) << zuemu;
    for (const std::string& text : {window, zuemu})
        EXPECT_NE(text.find("one upload after another"), std::string::npos) << text;
}

// Every option the usage lists (zuemu's, which zuemu-gui shares) is the emulator's own and
// none is a name Qt takes with one dash or two: a new option that collides fails here.
TEST(GuiCommandLine, NoOptionOfOursIsQts) {
    const auto names = optionsListed(cliHelp());
    ASSERT_GE(names.size(), 18u) << cliHelp();
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isQtOptionName(name.substr(name.find_first_not_of('-'))));
        EXPECT_EQ(qtOptionLength({name, "1"}, 0), 0u);
        const auto parsed = parseCli({name});
        if (const auto* error = std::get_if<zu::cli::UsageError>(&parsed)) {
            // a value missing, not an unknown option
            EXPECT_EQ(error->text.find("unknown option"), std::string::npos) << error->text;
        }
    }
    for (const char* qt : {"display", "platform", "style", "geometry", "name", "title", "reverse",
                           "session", "fn", "bg", "fg", "btn", "nograb", "sync", "widgetcount"})
        EXPECT_TRUE(isQtOptionName(qt)) << qt;
}

}  // namespace
}  // namespace zu::emu
