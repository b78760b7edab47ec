/* The terminal link library: the 22 operations the service tool calls.
 *
 * Out texts are counted single-byte texts: out[0] is the count (0..255), the bytes
 * follow. Every call replaces the whole content of its out text. Terminal numbers
 * are 0..255; `T` arguments take a 32-bit number (a number no terminal holds
 * reaches nobody), `t` arguments take one byte.
 *
 * Every function is thread-safe and returns without waiting on the network. Any
 * operation may be called while the link is closed, or for a terminal that no
 * slot holds: it then does nothing and returns 0 or an empty text.
 *
 * No function lets an exception out. When the system fails one inside the library
 * (no memory, a lock, a socket or a thread it cannot have), the function returns
 * its failure value and the library stays usable: ConfigZu, ZuNterm, ZuGet, the
 * commands and ZuApagainfo return 0 (ConfigZu leaves the link closed), the out
 * texts come back empty, and a command sends nothing. Keys and bytes that wait are
 * not lost. ZuClose then leaves the link open, and a later ZuClose closes it.
 *
 * Settings, read when ConfigZu opens the link (an empty value counts as unset):
 *   ZUCOMM_PORT          TCP port to listen on, 0..65535, 0 = the system picks
 *                        (default 1001); unreadable: the link does not open
 *   ZUCOMM_BIND          IPv4 address to listen on (default 0.0.0.0, all
 *                        addresses); unreadable: the link does not open
 *   ZUCOMM_SLOTS         number of terminal slots, 1..255 (default 32)
 *   ZUCOMM_HELLO_MS      a new connection must say hello within this, 1..600000
 *                        (default 5000)
 *   ZUCOMM_HEARTBEAT_MS  heartbeat interval, 1..600000 (default 2000); a terminal
 *                        silent for 3 intervals is taken as gone
 *   ZUCOMM_GRACE_MS      how long keys and bytes of a terminal whose connection
 *                        ended stay takeable, 0..60000 (default 2000)
 *   ZUCOMM_REBIND_MS     how long a terminal number stays with the address it last
 *                        came from once its connection has ended, 1..600000
 *                        (default 30000); keep it above the terminals' idle bound
 *                        (3 heartbeat intervals) plus their reconnect time
 *   ZUCOMM_SLOTS_PER_ADDRESS
 *                        how many slots one IP address may hold, 1..255 (default:
 *                        no cap); set it where terminals sit on a network shared with
 *                        devices nobody controls and no gateway or emulator brings
 *                        many terminals from one address
 * An unusable slot count, cap or time falls back to its default.
 *
 * When a terminal's connection ends while keys or bytes of it wait, its slot stays
 * in grace for ZUCOMM_GRACE_MS: ZuIDInfo still gives its number, ZuIPInfo the empty
 * text, ZuATVInfo does not count it, and ZuGet and ZuGetStr take what waits. The slot
 * is freed once everything is taken or the grace runs out (see docs/protocol.md).
 *
 * A terminal number stays with its address: once its connection has ended, a hello
 * for that number from another address is refused (reason 2) for ZUCOMM_REBIND_MS,
 * while the same address gets it back at once. ZuApagainfo ends this binding (the
 * terminal may come back from a new address at once, as after a configuration write);
 * a terminal whose address really changed otherwise gets its number once the bound
 * has run out.
 *
 * Whatever peers do, the library holds at most 256 connections without a slot
 * (waiting for their hello, or closing) besides the ZUCOMM_SLOTS connections of its
 * terminals; when those places are full, a newcomer from an address holding fewer of
 * them displaces the oldest waiting connection of the address holding most.
 */
#ifndef ZUCOMM_H
#define ZUCOMM_H

#include <stdint.h>

#if defined(_WIN32)
#define ZUCOMM_CALL __stdcall
#if defined(ZUCOMM_BUILDING)
#define ZUCOMM_API __declspec(dllexport)
#else
#define ZUCOMM_API __declspec(dllimport)
#endif
#else
#define ZUCOMM_CALL
#define ZUCOMM_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A counted text: [0] is the count, [1..count] the bytes. */
typedef unsigned char ZuText[256];

/* Opens the link. Both arguments are 0. Nonzero when the link is open
 * (also when it was already open); 0 when it cannot listen. */
ZUCOMM_API uint8_t ZUCOMM_CALL ConfigZu(int32_t reserved1, int32_t reserved2);
/* Number of terminal slots (ZUCOMM_SLOTS); 0 while the link is closed. */
ZUCOMM_API uint8_t ZUCOMM_CALL ZuNterm(void);
/* Closes the link and drops every connection. Accepted at any time, any number of times. */
ZUCOMM_API void ZUCOMM_CALL ZuClose(void);

/* The slot's peer IP address as dotted text; empty for a free slot or a slot in grace. */
ZUCOMM_API void ZUCOMM_CALL ZuIPInfo(ZuText out, uint8_t slot);
/* The slot's terminal number as decimal text (also in grace); empty for a free slot. */
ZUCOMM_API void ZUCOMM_CALL ZuIDInfo(ZuText out, uint8_t slot);
/* The port the link listens on, as decimal text. */
ZUCOMM_API void ZUCOMM_CALL ZuPorta(ZuText out);
/* The number of terminals holding a slot over a live connection, as decimal text
 * (connections without a slot yet and slots in grace are not counted); empty while
 * the link is closed. */
ZUCOMM_API void ZUCOMM_CALL ZuATVInfo(ZuText out);

/* The terminal's next key code; 0 when none is waiting. Keys that arrived before the
 * connection ended stay takeable for the grace. */
ZUCOMM_API uint8_t ZUCOMM_CALL ZuGet(uint8_t t);
/* The bytes received from the terminal since the last call, at most 255 (zero bytes
 * kept); the rest stays for the next call. Empty when nothing has arrived. */
ZUCOMM_API void ZUCOMM_CALL ZuGetStr(ZuText out, uint8_t t);

/* Commands. Each returns 1 when its frames were queued for a connected terminal, 0 otherwise.
 * A call that carries more than 1023 bytes goes as several frames, in order. */
ZUCOMM_API uint8_t ZUCOMM_CALL ZuExibirCaracter(uint8_t t, uint8_t character);
/* text: NUL-terminated single-byte text; null for the empty text. */
ZUCOMM_API uint8_t ZUCOMM_CALL ZuExibirTexto(int32_t T, const char* text);
ZUCOMM_API uint8_t ZUCOMM_CALL ZuApagarTela(int32_t T);
ZUCOMM_API uint8_t ZUCOMM_CALL ZuPosicao(int32_t T, int32_t line, int32_t column);
ZUCOMM_API uint8_t ZUCOMM_CALL ZuAbreSerial(int32_t T, int32_t mode);
ZUCOMM_API uint8_t ZUCOMM_CALL ZuFechaSerial(int32_t T, int32_t mode);
/* bytes: n bytes, zero bytes allowed; null when n is 0. */
ZUCOMM_API uint8_t ZUCOMM_CALL ZuSerial(int32_t T, const uint8_t* bytes, int32_t n);
ZUCOMM_API uint8_t ZUCOMM_CALL ZuPrint(int32_t T, uint8_t character);
ZUCOMM_API uint8_t ZUCOMM_CALL ZuAciona(int32_t T, int32_t code);
/* Discards bytes already waiting from the terminal, then asks for its configuration
 * record, which arrives through ZuGetStr. */
ZUCOMM_API uint8_t ZUCOMM_CALL ZuGset(int32_t T);
/* Announces a configuration record; the record follows with ZuSend. */
ZUCOMM_API uint8_t ZUCOMM_CALL ZuSset(int32_t T);
ZUCOMM_API uint8_t ZUCOMM_CALL ZuSend(int32_t T, const uint8_t* bytes, int32_t n);
/* Drops what the link holds about the terminal: its slot is freed (with any keys and
 * bytes still waiting), its number no longer kept for its address, and its connection
 * closed once the frames already queued for it have gone out. The only call that closes a
 * terminal's connection; the service tool makes it after a configuration write (ZuSset, ZuSend). 1
 * when a slot held the number. */
ZUCOMM_API uint8_t ZUCOMM_CALL ZuApagainfo(int32_t T);

#ifdef __cplusplus
}
#endif

#endif /* ZUCOMM_H */
