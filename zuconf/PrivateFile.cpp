/*
 * Writes and reads small private files. A write creates a temporary file beside the target, fills,
 * flushes and closes it, and only then moves it over the target, so the old bytes stay in place
 * until the new ones are complete. Each platform branch supplies openNew, writeSome, flushToDisk,
 * closeFile and replace with the same meaning, and writePrivateFile drives them in that order.
 * Failures travel as std::error_code until fileError turns them into a UserError.
 */
#include "zuconf/PrivateFile.h"

#include <QString>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "cli/Utf8Path.h"
#include "core/UserError.h"
#include "zuconf/FileFormat.h"
#include "zuconf/SystemError.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h first
#include <sddl.h>

#include <vector>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zu::conf {
namespace {

using cli::pathFromUtf8;

UserError fileError(const std::string& path, const char* what, const std::error_code& error) {
    return UserError(QStringLiteral("não foi possível %1 \"%2\": %3")
                         .arg(QString::fromUtf8(what), escapeControls(QString::fromStdString(path)),
                              systemErrorText(error)));
}

std::error_code lastErrno() { return {errno, std::generic_category()}; }

// A name beside the target that nobody else is expected to use.
std::filesystem::path tempBeside(const std::filesystem::path& target) {
    // The temporary must sit in the target's folder, since the final rename cannot cross file
    // systems. The tag only makes a clash unlikely; openNew refuses a name that exists.
    std::random_device random;
    const auto tag = std::to_string(random()) + std::to_string(random());
    std::filesystem::path temp = target;
    temp += ".tmp-" + tag;
    return temp;
}

#if defined(_WIN32)
std::error_code lastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// The user this program runs as, as a SID string ("S-1-5-21-..."); empty when unknown.
std::wstring currentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // The first query only reports the size needed. TOKEN_USER and the SID it points to both lie
    // in this buffer, so it must live until the conversion is done.
    std::vector<BYTE> buffer(size);
    std::wstring out;
    LPWSTR text = nullptr;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        out = text;
        ::LocalFree(text);
    }
    ::CloseHandle(token);
    return out;
}

// The file gets an access list of its own instead of the folder's: full access for its owner,
// SYSTEM and the Administrators, as Windows gives a user's private files, and nothing
// inherited ("P"), so nobody else the folder lets in can read the keys.
int openNew(const std::filesystem::path& p, std::error_code& error) {
    const std::wstring user = currentUserSid();
    if (user.empty()) {
        error = lastError();
        return -1;
    }
    const std::wstring sddl = L"O:" + user + L"D:P(A;;FA;;;" + user + L")(A;;FA;;;SY)(A;;FA;;;BA)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)) {
        error = lastError();
        return -1;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const HANDLE h = ::CreateFileW(p.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    // Read before LocalFree, which may replace the thread's last error.
    if (h == INVALID_HANDLE_VALUE) error = lastError();
    ::LocalFree(descriptor);
    if (h == INVALID_HANDLE_VALUE) return -1;
    // On success the descriptor owns the handle and closeFile releases both; on failure the handle
    // still has to be closed here.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        error = lastErrno();
        ::CloseHandle(h);
    }
    return fd;
}
int writeSome(int fd, const char* data, size_t n) {
    return ::_write(fd, data, static_cast<unsigned>(n));
}
bool flushToDisk(int fd) { return ::_commit(fd) == 0; }
int closeFile(int fd) { return ::_close(fd); }
std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return {};
    return lastError();
}
#else
int openNew(const std::filesystem::path& p, std::error_code& error) {
    // O_EXCL fails on an existing name, even a symbolic link, so the bytes never land in a file
    // that was already there. The mode holds from creation; the umask can only take bits away.
    const int fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) error = lastErrno();
    return fd;
}
int writeSome(int fd, const char* data, size_t n) { return static_cast<int>(::write(fd, data, n)); }
bool flushToDisk(int fd) { return ::fsync(fd) == 0; }
int closeFile(int fd) { return ::close(fd); }
std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    return lastErrno();
}
#endif

}  // namespace

void writePrivateFile(const std::string& path, const QByteArray& bytes) {
    const std::filesystem::path target = pathFromUtf8(path);
    const std::filesystem::path temp = tempBeside(target);
    std::error_code error;
    const int fd = openNew(temp, error);
    if (fd < 0) throw fileError(path, "criar um arquivo temporário ao lado de", error);
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0 && !error) {
        const int n = writeSome(fd, data, left);
        // A write may take fewer bytes than asked, so the loop advances by n. Zero bytes sets no
        // errno and counts as an I/O error, or the loop might never end.
        if (n <= 0) {
            error = n < 0 ? lastErrno() : std::make_error_code(std::errc::io_error);
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // Flushed before the rename: otherwise a power cut could leave the target's name on a file
    // whose bytes never reached the disk.
    if (!error && !flushToDisk(fd)) error = lastErrno();
    // Closes even after an error, but keeps the first one. On Windows the file was opened without
    // sharing, so it could not be moved while still open.
    if (closeFile(fd) != 0 && !error) error = lastErrno();
    if (!error) error = replace(temp, target);
    if (error) {
        // A separate code, so that the clean-up does not overwrite the error about to be reported.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw fileError(path, "gravar", error);
    }
}

QByteArray readSmallFile(const std::string& path, qsizetype maxBytes) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    if (!in) throw fileError(path, "abrir", lastErrno());
    QByteArray bytes;
    char chunk[4096];
    // The last read usually fails for want of a full chunk yet leaves bytes in gcount: a file of
    // 5000 bytes gives 4096, then 904 with the stream failed, then 0, which ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, in.gcount());
        if (bytes.size() > maxBytes)
            throw UserError(QStringLiteral("\"%1\" é grande demais para um arquivo do zuconf")
                                .arg(escapeControls(QString::fromStdString(path))));
    }
    if (in.bad()) throw fileError(path, "ler", lastErrno());
    return bytes;
}

}  // namespace zu::conf
