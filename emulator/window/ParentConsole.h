#pragma once

namespace zu::emu {

// On Windows zuemu-gui is a window program: it gets no console, so what it prints (--help, a
// bad option) would go nowhere. When it was started from a console (cmd, PowerShell), its
// standard output and error that are not redirected go to that console. Elsewhere, and when
// started from the Start menu, it does nothing.
void useParentConsole();

}  // namespace zu::emu
