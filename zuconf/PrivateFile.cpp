#include "zuconf/PrivateFile.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/UserError.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zu::conf {
namespace {

std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

UserError fileError(const std::string& path, const char* what, int error) {
    return UserError(QStringLiteral("não foi possível %1 \"%2\": %3")
                         .arg(QString::fromUtf8(what), QString::fromStdString(path),
                              QString::fromLocal8Bit(std::strerror(error))));
}

// A name beside the target that nobody else is expected to use.
std::filesystem::path tempBeside(const std::filesystem::path& target) {
    std::random_device random;
    const auto tag = std::to_string(random()) + std::to_string(random());
    std::filesystem::path temp = target;
    temp += ".tmp-" + tag;
    return temp;
}

#if defined(_WIN32)
int openNew(const std::filesystem::path& p) {
    int fd = -1;
    ::_wsopen_s(&fd, p.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _SH_DENYRW,
                _S_IREAD | _S_IWRITE);
    return fd;
}
int writeSome(int fd, const char* data, size_t n) {
    return ::_write(fd, data, static_cast<unsigned>(n));
}
bool flushToDisk(int fd) { return ::_commit(fd) == 0; }
int closeFile(int fd) { return ::_close(fd); }
bool replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
int openNew(const std::filesystem::path& p) {
    return ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
}
int writeSome(int fd, const char* data, size_t n) { return static_cast<int>(::write(fd, data, n)); }
bool flushToDisk(int fd) { return ::fsync(fd) == 0; }
int closeFile(int fd) { return ::close(fd); }
bool replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}
#endif

}  // namespace

void writePrivateFile(const std::string& path, const QByteArray& bytes) {
    const std::filesystem::path target = pathOf(path);
    const std::filesystem::path temp = tempBeside(target);
    const int fd = openNew(temp);
    if (fd < 0) throw fileError(path, "criar um arquivo temporário ao lado de", errno);
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    int error = 0;
    while (left > 0 && error == 0) {
        const int n = writeSome(fd, data, left);
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (error == 0 && !flushToDisk(fd)) error = errno;
    if (closeFile(fd) != 0 && error == 0) error = errno;
    if (error == 0 && !replace(temp, target)) error = errno != 0 ? errno : EIO;
    if (error != 0) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw fileError(path, "gravar", error);
    }
}

QByteArray readSmallFile(const std::string& path, qsizetype maxBytes) {
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in) throw fileError(path, "abrir", errno);
    QByteArray bytes;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, in.gcount());
        if (bytes.size() > maxBytes)
            throw UserError(QStringLiteral("\"%1\" é grande demais para um arquivo do zuconf")
                                .arg(QString::fromStdString(path)));
    }
    if (in.bad()) throw fileError(path, "ler", errno);
    return bytes;
}

}  // namespace zu::conf
