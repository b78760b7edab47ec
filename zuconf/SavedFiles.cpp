/*
 * Names, creates and lists the folders and files that hold saved configurations. Paths enter and
 * leave as UTF-8 strings and become filesystem paths only inside each function. File system calls
 * report through error codes, which folderError turns into a UserError naming the folder.
 */
#include "zuconf/SavedFiles.h"

#include <QString>
#include <algorithm>
#include <filesystem>

#include "cli/Utf8Path.h"
#include "core/UserError.h"
#include "protocol/TerminalContract.h"
#include "zuconf/FileFormat.h"
#include "zuconf/SystemError.h"

namespace zu::conf {
namespace {

namespace fs = std::filesystem;

using cli::pathFromUtf8;
using cli::utf8Of;

UserError folderError(const std::string& what, const std::string& folder,
                      const std::error_code& error) {
    return UserError(QStringLiteral("não foi possível %1 \"%2\": %3")
                         .arg(QString::fromStdString(what),
                              escapeControls(QString::fromStdString(folder)),
                              systemErrorText(error)));
}

}  // namespace

std::string fileNameFor(int terminal, const RegConfig& record) {
    QString mac;
    // Two digits for each byte, zeros kept, so that the name has a fixed form: byte 7 gives "07"
    // and 0x5A gives "5A". end() is one past the last position.
    for (int p = proto::record::kMAC.position; p < proto::record::kMAC.end(); ++p)
        mac += QStringLiteral("%1").arg(record.byteAt(p), 2, 16, QChar(u'0')).toUpper();
    return "terminal-" + std::to_string(terminal) + "-" + mac.toStdString() + ".zuconf";
}

std::string pathIn(const std::string& folder, const std::string& name) {
    return utf8Of(pathFromUtf8(folder) / pathFromUtf8(name));
}

void makeFolder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(pathFromUtf8(folder), error);
    if (error) throw folderError("criar a pasta", folder, error);
}

std::string makeDatedFolder(const std::string& parent, const QDateTime& when) {
    makeFolder(parent);
    const std::string stamp = when.toString(QStringLiteral("yyyy-MM-dd_HHmmss")).toStdString();
    // Creating the folder is itself the test for a free name, so two runs in the same second
    // cannot share one. An existing folder gives false without an error and moves on to "-2"; a
    // real error throws, which keeps the loop from running forever.
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? stamp : stamp + "-" + std::to_string(n);
        const fs::path folder = pathFromUtf8(parent) / name;
        std::error_code error;
        if (fs::create_directory(folder, error)) {
            // It holds every target's keys: its owner alone may list it (the files inside are
            // private whatever the folder says).
            fs::permissions(folder, fs::perms::owner_all, error);
            return utf8Of(folder);
        }
        if (error) throw folderError("criar a pasta", utf8Of(folder), error);
    }
}

std::vector<std::string> zuconfFilesIn(const std::string& folder) {
    std::error_code error;
    std::vector<std::string> out;
    for (fs::directory_iterator it(pathFromUtf8(folder), error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == ".zuconf" && it->is_regular_file(error))
            out.push_back(utf8Of(it->path()));
    }
    // A folder that cannot be opened or read further ends the loop above with error set, so a
    // partial list is never returned.
    if (error) throw folderError("ler a pasta", folder, error);
    // Directory order is unspecified. This one goes by bytes, not by number: "terminal-10-" comes
    // before "terminal-7-".
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace zu::conf
