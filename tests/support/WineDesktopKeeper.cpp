// Holds Wine's desktop for as long as it runs, so that the Windows tests under Wine do not each
// start and stop the desktop process (explorer.exe /desktop). That process takes the standard
// error of whichever program started it and keeps it open until it ends, which is only once no
// program has used the desktop for a second. A test that happened to start it would then look
// unfinished to CTest until every window test running beside it had ended. Started once before
// the tests, with its output going to a log, this program starts the desktop process itself and
// keeps it up; the stage ends it with the Wine server.
#include <windows.h>

int main() {
    // The first call on the desktop joins this thread to it (starting the desktop process when
    // none runs); a thread of the desktop counts as its user for as long as it lives.
    if (GetDesktopWindow() == nullptr) return 1;
    Sleep(INFINITE);
    return 0;
}
