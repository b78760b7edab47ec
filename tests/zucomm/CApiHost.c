/* A C program on Windows that calls each of the 22 operations of zucomm.dll, through an import
 * library, against one terminal (a Linux zuemu started by wine_link_interop.sh, which reads the
 * lines this prints). Built twice: by MinGW against libzucomm.dll.a, and by clang and lld-link
 * (a Microsoft-style compiler and linker) against zucomm.lib, for 64-bit and 32-bit Windows.
 * So it checks what another developer's program meets: that the header compiles as C, that
 * both import libraries bind every operation to its plain exported name, and, when it runs,
 * that each call's convention matches the DLL's (a 32-bit __stdcall mismatch corrupts the
 * stack at the first call).
 *
 * It uses no C runtime (the Microsoft-style build links none): kernel32 only. The link's
 * settings come from the environment (the driver sets ZUCOMM_PORT=0, ZUCOMM_BIND=127.0.0.1,
 * ZUCOMM_SLOTS=4). Ends with 0 only when every step happened; every wait is bounded. */
#include <stddef.h>
#include <stdint.h>

#include "zucomm/zucomm.h"

/* kernel32, declared here: the Microsoft-style build has no Windows headers. */
#define ZU_STD_OUTPUT_HANDLE ((uint32_t)-11)
__declspec(dllimport) void* __stdcall GetStdHandle(uint32_t which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* bytes, uint32_t count,
                                              uint32_t* written, void* overlapped);
__declspec(dllimport) void __stdcall Sleep(uint32_t milliseconds);
__declspec(dllimport) void __stdcall ExitProcess(uint32_t code);

enum { kTerminal = 42, kPollMs = 10 };

static void say(const char* text) {
    size_t n = 0;
    uint32_t written = 0;
    while (text[n] != '\0') ++n;
    WriteFile(GetStdHandle(ZU_STD_OUTPUT_HANDLE), text, (uint32_t)n, &written, NULL);
}

/* A counted text as a NUL-terminated one (at most 255 bytes, so it always fits). */
static const char* cText(const ZuText in, char out[257]) {
    int i;
    for (i = 0; i < in[0]; ++i) out[i] = (char)in[i + 1];
    out[in[0]] = '\0';
    return out;
}

static int equals(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

static const char* decimal(unsigned value, char out[12]) {
    char* p = out + 11;
    *p = '\0';
    do {
        *--p = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return p;
}

static int fail(const char* why) {
    say("failed: ");
    say(why);
    say("\n");
    ZuClose();
    return 1;
}

/* 1 when some slot holds terminal kTerminal over a live connection (an address is listed). */
static int listed(void) {
    ZuText out;
    char text[257], number[12];
    int slot;
    for (slot = 0; slot < ZuNterm(); ++slot) {
        ZuIDInfo(out, (uint8_t)slot);
        if (!equals(cText(out, text), decimal(kTerminal, number))) continue;
        ZuIPInfo(out, (uint8_t)slot);
        if (equals(cText(out, text), "127.0.0.1")) return 1;
    }
    return 0;
}

static int waitListed(int seconds) {
    int i;
    for (i = 0; i < seconds * 1000 / kPollMs; ++i) {
        if (listed()) return 1;
        Sleep(kPollMs);
    }
    return 0;
}

static int run(void) {
    ZuText out;
    char text[257], number[12];
    int i;
    uint8_t key = 0;
    unsigned record = 0;
    static const uint8_t serialBytes[3] = {'a', 0, 'b'};
    /* Too short for a record: the terminal takes it as no record and keeps its own. */
    static const uint8_t shortRecord[3] = {1, 2, 3};

    if (ConfigZu(0, 0) == 0) return fail("the link did not open");
    if (ZuNterm() != 4) return fail("ZuNterm is not ZUCOMM_SLOTS (4)");
    ZuPorta(out);
    say("port ");
    say(cText(out, text));
    say("\n");

    if (!waitListed(60)) return fail("terminal 42 not listed by ZuIDInfo/ZuIPInfo");
    ZuATVInfo(out);
    if (!equals(cText(out, text), "1")) return fail("ZuATVInfo does not count the terminal");
    say("terminal 42 from 127.0.0.1\n");

    for (i = 0; i < 30 * 1000 / kPollMs && (key = ZuGet(kTerminal)) == 0; ++i) Sleep(kPollMs);
    if (key == 0) return fail("no key arrived through ZuGet");
    say("key ");
    say(decimal(key, number));
    say("\n");

    /* The configuration record comes back through ZuGetStr. */
    if (ZuGset(kTerminal) != 1) return fail("ZuGset was not queued");
    for (i = 0; i < 30 * 1000 / kPollMs && record == 0; ++i) {
        ZuGetStr(out, kTerminal);
        record = out[0];
        if (record == 0) Sleep(kPollMs);
    }
    if (record == 0) return fail("no configuration record through ZuGetStr");
    say("record bytes arrived\n");

    /* The commands, each queued for the connected terminal. */
    if (ZuSset(kTerminal) != 1 || ZuSend(kTerminal, shortRecord, 3) != 1)
        return fail("ZuSset or ZuSend was not queued");
    if (ZuApagarTela(kTerminal) != 1 || ZuPosicao(kTerminal, 1, 1) != 1 ||
        ZuExibirCaracter(kTerminal, '>') != 1)
        return fail("a display command was not queued");
    if (ZuAbreSerial(kTerminal, 0) != 1 || ZuSerial(kTerminal, serialBytes, 3) != 1 ||
        ZuFechaSerial(kTerminal, 0) != 1)
        return fail("a serial command was not queued");
    if (ZuPrint(kTerminal, 'p') != 1 || ZuAciona(kTerminal, '0') != 1)
        return fail("ZuPrint or ZuAciona was not queued");
    /* A number no terminal holds reaches nobody. */
    if (ZuExibirTexto(200, "ninguem") != 0) return fail("ZuExibirTexto reached terminal 200");
    say("commands queued\n");

    /* ZuApagainfo frees the slot and closes the connection; the terminal comes back. */
    if (ZuApagainfo(kTerminal) != 1) return fail("ZuApagainfo found no slot for terminal 42");
    if (!waitListed(60)) return fail("terminal 42 did not come back after ZuApagainfo");
    say("terminal 42 back\n");

    /* On a clear display, from its first place, so that its first line is the text. */
    if (ZuApagarTela(kTerminal) != 1 || ZuExibirTexto(kTerminal, "Ola do Windows") != 1)
        return fail("the text was not queued");
    say("text sent\n");

    /* The driver ends the terminal once it has seen the text on its display. */
    for (i = 0; i < 60 * 1000 / kPollMs; ++i) {
        ZuATVInfo(out);
        if (equals(cText(out, text), "0")) break;
        Sleep(kPollMs);
    }
    if (!equals(text, "0")) return fail("the terminal did not leave");
    say("terminal gone\n");
    ZuClose();
    if (ZuNterm() != 0) return fail("ZuNterm is not 0 once the link is closed");
    return 0;
}

#ifdef ZU_HOST_NO_CRT
/* The entry point of the Microsoft-style build (/entry:zuHostEntry, no C runtime). */
void __stdcall zuHostEntry(void) { ExitProcess((uint32_t)run()); }
#else
int main(void) { return run(); }
#endif
