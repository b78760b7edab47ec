/*
 * Divides the window program's command line between Qt and the emulator. A table of Qt's option
 * names says how each takes its value, and from it qtOptionLength() works out how many arguments
 * an option fills, 0 meaning it is not Qt's. parseGuiCommandLine() hands parseCli() a callback
 * built on that: Qt's options are collected in a uniform spelling, and the rest end up in
 * CliOptions. Wrong usage is reported by throwing std::invalid_argument, while a request for help
 * only sets a flag.
 */
#include "emulator/window/GuiCommandLine.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace zu::emu {

namespace {

// An option marked Next may also be written "-name=value"; it then fills one argument instead of
// two.
enum class QtValue { None, Next, Joined };  // Next: "-name value"; Joined: "-name=value" only

struct QtOption {
    std::string_view name;
    QtValue value;
};

// QGuiApplication's and QApplication's options, the xcb platform's and the older X11
// ones Qt documents; Qt reads each with one dash or two.
constexpr QtOption kQtOptions[] = {
    {"platform", QtValue::Next},
    {"platformpluginpath", QtValue::Next},
    {"platformtheme", QtValue::Next},
    {"plugin", QtValue::Next},
    {"qmljsdebugger", QtValue::Joined},
    {"qwindowgeometry", QtValue::Next},
    {"qwindowicon", QtValue::Next},
    {"qwindowtitle", QtValue::Next},
    {"reverse", QtValue::None},
    {"session", QtValue::Next},
    {"display", QtValue::Next},
    {"geometry", QtValue::Next},
    {"title", QtValue::Next},
    {"icon", QtValue::Next},
    {"name", QtValue::Next},
    {"visual", QtValue::Next},
    {"ncols", QtValue::Next},
    {"cmap", QtValue::None},
    {"im", QtValue::Next},
    {"inputstyle", QtValue::Next},
    {"noxim", QtValue::None},
    {"nograb", QtValue::None},
    {"dograb", QtValue::None},
    {"sync", QtValue::None},
    {"style", QtValue::Next},
    {"stylesheet", QtValue::Next},
    {"widgetcount", QtValue::None},
    {"fn", QtValue::Next},
    {"font", QtValue::Next},
    {"bg", QtValue::Next},
    {"background", QtValue::Next},
    {"fg", QtValue::Next},
    {"foreground", QtValue::Next},
    {"btn", QtValue::Next},
    {"button", QtValue::Next},
    {"nocrashhandler", QtValue::None},
};

// Exact, case-sensitive match on the name without dashes. The result points into the constant
// table, so it stays valid; nullptr means the name is not Qt's.
const QtOption* findQtOption(std::string_view name) {
    for (const auto& option : kQtOptions)
        if (option.name == name) return &option;
    return nullptr;
}

// 16x2, 40x2, 20x4 or a mistyped size such as 16X4: digits, 'x', digits. An X display
// name always holds a ':'.
bool readsLikeLcdSize(const std::string& text) {
    // Splits at the first x: "16x2" gives "16" and "2", while "x2" fails on its empty part and
    // "16x2x" on the second x. Testing for npos first keeps x + 1 within the text.
    const auto x = text.find_first_of("xX");
    auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(),
                                            [](unsigned char c) { return std::isdigit(c); });
    };
    return x != std::string::npos && digits(std::string_view(text).substr(0, x)) &&
           digits(std::string_view(text).substr(x + 1));
}

// The option's name without its dashes and "=value", and the value after '=' if any.
struct SplitArgument {
    std::string_view name;
    std::optional<std::string_view> joined;
};

// Needs an argument that starts with a dash. "--style=fusion" gives "style" and "fusion";
// "-title=a=b" splits at the first '=' only; "-title=" gives an empty value, which differs from
// none. The parts are views into the argument, so its string must outlive them.
SplitArgument splitArgument(std::string_view arg) {
    arg.remove_prefix(arg.rfind("--", 0) == 0 ? 2 : 1);
    const auto eq = arg.find('=');
    if (eq == std::string_view::npos) return {arg, std::nullopt};
    return {arg.substr(0, eq), arg.substr(eq + 1)};
}

}  // namespace

bool isQtOptionName(std::string_view name) { return findQtOption(name) != nullptr; }

// Returns 0 when the argument is left to the emulator's own parser, 1 for an option standing alone
// or with a joined value, and 2 when the next argument is its value. Throws when a Qt option is
// used in the wrong form.
size_t qtOptionLength(const std::vector<std::string>& args, size_t index) {
    const std::string& arg = args.at(index);
    if (arg.size() < 2 || arg[0] != '-') return 0;
    const auto [name, joined] = splitArgument(arg);
    const QtOption* option = findQtOption(name);
    if (!option) return 0;
    switch (option->value) {
        case QtValue::None:
            if (joined) throw std::invalid_argument("Qt's option " + arg + " takes no value");
            return 1;
        case QtValue::Joined:
            if (!joined) throw std::invalid_argument("Qt's option " + arg + " needs =VALUE");
            return 1;
        case QtValue::Next:
            break;
    }
    if (!joined && index + 1 >= args.size()) {
        // A bare --display is most likely the old display-size option.
        if (option->name == "display") return 0;
        throw std::invalid_argument("Qt's option " + arg + " needs a value");
    }
    // The next argument is taken as the value whatever it looks like, even with a leading dash.
    const std::string value = joined ? std::string(*joined) : args[index + 1];
    // Both programs know a "display" option, so the value decides: "--display 16x2" is left to the
    // emulator's parser, "-display :1" goes to Qt.
    if (option->name == "display" && readsLikeLcdSize(value)) return 0;
    return joined ? 1 : 2;
}

GuiCommandLine parseGuiCommandLine(const std::vector<std::string>& args) {
    GuiCommandLine line;
    auto parsed = parseCli(
        args,
        [&](const std::vector<std::string>& all, size_t index) {
            const size_t length = qtOptionLength(all, index);
            if (length == 0) return length;
            // Qt reads one dash, and "-name value" for every option whose value may stand apart.
            const auto [name, joined] = splitArgument(all[index]);
            // Never null here, because a length above 0 means the name was found in the table.
            const QtOption* option = findQtOption(name);
            if (option->value == QtValue::Joined) {
                // These keep the '=' form, the only one they have. The value is present, since
                // qtOptionLength() throws without it.
                line.qtArguments.push_back("-" + std::string(name) + "=" + std::string(*joined));
                return length;
            }
            // Both spellings come out alike: "--style=fusion" and "-style fusion" each add
            // "-style" and "fusion". At most one of the two value lines below applies, as a joined
            // value makes the length 1.
            line.qtArguments.push_back("-" + std::string(name));
            if (joined) line.qtArguments.emplace_back(*joined);
            if (length == 2) line.qtArguments.push_back(all[index + 1]);
            return length;
        },
        UsageFor::Window);
    // The error must be ruled out before std::get below, which would throw std::bad_variant_access
    // on it.
    if (const auto* error = std::get_if<zu::cli::UsageError>(&parsed))
        throw std::invalid_argument(error->text);
    if (std::holds_alternative<zu::cli::HelpRequest>(parsed))
        line.help = true;
    else
        line.options = std::move(std::get<CliOptions>(parsed));
    return line;
}

// Asks for the option list with the same UsageFor value that parseGuiCommandLine() parses with, so
// change the two together.
std::string guiHelp() {
    return "Usage: zuemu-gui [options]\n"
           "Emulates network microterminals that connect to the terminal link (zucomm).\n" +
           usageOptions(UsageFor::Window) + R"(
zuemu-gui opens one window per terminal; --duration closes them after MS milliseconds.
Qt's own options go to Qt, with one dash or two, for example -platform xcb, -style fusion or
-display :1 (the X display to open the windows on; the display size is --lcd).
With --firmware-mode the first window starts in the firmware-loading mode and its display
shows the upload; the windows still connect to the link.
In a window, the PC keyboard types on the terminal's keypad (F1..F4, F5 = Fn).
)";
}

}  // namespace zu::emu
