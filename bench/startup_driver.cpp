// Start-up time of the service tool: from the moment the process is started to the first
// paint of the main window, offscreen.
//
// The driver starts itself again ("--child") --runs times (default 5). The child does what
// main() of ZuProgramas does (application, style, fonts, Form1 with the production link,
// centred, shown) and writes CLOCK_MONOTONIC stamps, which is one clock for every process
// on Linux, at: main() entry, application made, window built, show() returned, first paint
// of the window. The driver takes its own stamp just before it starts the child.
//
//   startup_driver [--runs N]
// Exits 0 after reporting; 2 when a child fails.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "ui/Fonts.h"

extern char** environ;

namespace {

int64_t nowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Sees the first paint of the window, then ends the event loop.
class FirstPaint final : public QObject {
public:
    int64_t at = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && at == 0) {
            at = nowNs();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

int runChild(int argc, char** argv) {
    const int64_t entered = nowNs();
    QApplication app(argc, argv);
    zu::Form1::drawPicturesAhead();
    zu::ui::applyLook();
    const int64_t appMade = nowNs();
    zu::Form1 form;
    const int64_t built = nowNs();
    FirstPaint paint;
    form.installEventFilter(&paint);
    form.showCentred();
    const int64_t shown = nowNs();
    QTimer::singleShot(10000, qApp, &QCoreApplication::quit);  // no paint: give up
    QApplication::exec();
    std::printf("%lld %lld %lld %lld %lld\n", static_cast<long long>(entered),
                static_cast<long long>(appMade), static_cast<long long>(built),
                static_cast<long long>(shown), static_cast<long long>(paint.at));
    return paint.at != 0 ? 0 : 1;
}

struct Run {
    double toMain, toApp, toBuilt, toShown, toPaint;  // ms since the process was started
};

bool runOnce(const char* self, Run& run) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>("--child"), nullptr};
    pid_t pid = -1;
    const int64_t started = nowNs();
    const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    std::string out;
    char chunk[256];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    long long t[5] = {};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(out.c_str(), "%lld %lld %lld %lld %lld", &t[0], &t[1], &t[2], &t[3], &t[4]) !=
            5)
        return false;
    auto ms = [&](long long at) { return static_cast<double>(at - started) / 1e6; };
    run = {ms(t[0]), ms(t[1]), ms(t[2]), ms(t[3]), ms(t[4])};
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return runChild(argc, argv);
    int runs = 5;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0)
        runs = std::atoi(argv[2]);
    else if (argc != 1) {
        std::fprintf(stderr, "usage: startup_driver [--runs N]\n");
        return 2;
    }
    if (runs < 1) return 2;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 2;

    std::vector<double> toMain, toApp, toBuilt, toShown, toPaint;
    for (int i = 0; i < runs; ++i) {
        Run r{};
        if (!runOnce(self, r)) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 2;
        }
        toMain.push_back(r.toMain);
        toApp.push_back(r.toApp);
        toBuilt.push_back(r.toBuilt);
        toShown.push_back(r.toShown);
        toPaint.push_back(r.toPaint);
    }
    std::FILE* load = std::fopen("/proc/loadavg", "r");
    char loadText[128] = {};
    if (load) {
        if (!std::fgets(loadText, sizeof loadText, load)) loadText[0] = 0;
        std::fclose(load);
    }
    std::printf("startup_driver: %d runs, offscreen; ms from process start, median (min..max)\n",
                runs);
    auto line = [](const char* what, const std::vector<double>& v) {
        std::printf("  %-34s %7.1f  (%.1f..%.1f)\n", what, median(v),
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    line("main() entered (loader, libraries)", toMain);
    line("QApplication, style and fonts", toApp);
    line("main window built", toBuilt);
    line("show() returned", toShown);
    line("first paint of the window", toPaint);
    std::printf("  load average at the end: %s", loadText);
    return 0;
}
