"""The terminal link library (libzucomm.so.1, zucomm.dll) from Python, through ctypes.

    import zucomm
    with zucomm.Link() as link:          # ConfigZu(0, 0) ... ZuClose()
        print(int(link.port()))

Counted texts come back as bytes (b"" for the empty text); texts and byte strings going out
are bytes too, single bytes as the terminal takes them (Windows-1252: "Olá".encode("cp1252")).
Every method returns at once, as the C function it calls, and is thread-safe. The library holds
one link per process: keep one Link at a time.

Where the library is loaded from: the file given to use_library() before the first Link,
else the file ZUCOMM_LIBRARY names, and nothing else; without either, zucomm.dll next to this
module (Windows), then the system's loader: libzucomm.so.1 (Linux, from the zuprogramas
package) or zucomm.dll.
"""

import ctypes
import os
import sys
import threading

__all__ = ["Link", "LinkError", "LibraryNotFound", "use_library", "library"]

ZuText = ctypes.c_ubyte * 256
_U8, _I32 = ctypes.c_uint8, ctypes.c_int32
_TEXT = ctypes.POINTER(ctypes.c_ubyte)

# Each function's result and arguments, as zucomm.h declares them.
_SIGNATURES = {
    "ConfigZu": (_U8, [_I32, _I32]),
    "ZuNterm": (_U8, []),
    "ZuClose": (None, []),
    "ZuIPInfo": (None, [_TEXT, _U8]),
    "ZuIDInfo": (None, [_TEXT, _U8]),
    "ZuPorta": (None, [_TEXT]),
    "ZuATVInfo": (None, [_TEXT]),
    "ZuGet": (_U8, [_U8]),
    "ZuGetStr": (None, [_TEXT, _U8]),
    "ZuExibirCaracter": (_U8, [_U8, _U8]),
    "ZuExibirTexto": (_U8, [_I32, ctypes.c_char_p]),
    "ZuApagarTela": (_U8, [_I32]),
    "ZuPosicao": (_U8, [_I32, _I32, _I32]),
    "ZuAbreSerial": (_U8, [_I32, _I32]),
    "ZuFechaSerial": (_U8, [_I32, _I32]),
    "ZuSerial": (_U8, [_I32, _TEXT, _I32]),
    "ZuPrint": (_U8, [_I32, _U8]),
    "ZuAciona": (_U8, [_I32, _I32]),
    "ZuGset": (_U8, [_I32]),
    "ZuSset": (_U8, [_I32]),
    "ZuSend": (_U8, [_I32, _TEXT, _I32]),
    "ZuApagainfo": (_U8, [_I32]),
}


class LibraryNotFound(OSError):
    """The link library could not be loaded from any place tried."""


class LinkError(RuntimeError):
    """ConfigZu returned 0: the link could not open."""


_lock = threading.Lock()
_library = None
_chosen_path = None


def use_library(path):
    """Loads the link library from this file instead of looking for it (before the first use)."""
    global _chosen_path
    with _lock:
        if _library is not None:
            raise RuntimeError("zucomm: the library is loaded already")
        _chosen_path = os.fspath(path)


def _candidates():
    if _chosen_path:
        return [_chosen_path]
    if os.environ.get("ZUCOMM_LIBRARY"):
        return [os.environ["ZUCOMM_LIBRARY"]]
    if sys.platform == "win32":
        beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zucomm.dll")
        return [beside, "zucomm.dll"]
    return ["libzucomm.so.1"]


def library():
    """The loaded library (a ctypes library with the 22 functions typed), loading it once."""
    global _library
    with _lock:
        if _library is None:
            # On Windows the functions are __stdcall: WinDLL (the same as CDLL on 64 bits).
            loader = ctypes.WinDLL if sys.platform == "win32" else ctypes.CDLL
            failures = []
            for name in _candidates():
                if os.sep in name and not os.path.exists(name):
                    failures.append(f"{name}: no such file")
                    continue
                try:
                    lib = loader(name)
                    break
                except OSError as e:
                    failures.append(f"{name}: {e}")
            else:
                raise LibraryNotFound(
                    "zucomm: cannot load the link library ("
                    + "; ".join(failures)
                    + "); install zuprogramas, or set ZUCOMM_LIBRARY to the library's path"
                )
            for name, (result, arguments) in _SIGNATURES.items():
                function = getattr(lib, name)
                function.restype = result
                function.argtypes = arguments
            _library = lib
        return _library


def _text(call, *arguments):
    out = ZuText()
    call(out, *arguments)
    return bytes(out[1 : 1 + out[0]])


def _byte(value, what):
    if not isinstance(value, int) or not 0 <= value <= 255:
        raise ValueError(f"zucomm: {what} must be 0..255, not {value!r}")
    return value


def _i32(value, what):
    if not isinstance(value, int) or not -(2**31) <= value < 2**31:
        raise ValueError(f"zucomm: {what} must be a 32-bit number, not {value!r}")
    return value


def _bytes(value, what):
    if not isinstance(value, (bytes, bytearray, memoryview)):
        raise TypeError(f"zucomm: {what} must be bytes (e.g. text.encode('cp1252')), not "
                        f"{type(value).__name__}")
    return bytes(value)


def _counted(value):
    data = _bytes(value, "the bytes")
    if len(data) >= 2**31:
        raise ValueError("zucomm: more than 2 GiB at once")
    return (ctypes.c_ubyte * len(data)).from_buffer_copy(data) if data else None, len(data)


class Link:
    """The link, open from construction until close() (or the end of a with block)."""

    def __init__(self):
        self._lib = library()
        if not self._lib.ConfigZu(0, 0):
            raise LinkError(
                "zucomm: the link could not open: the port (ZUCOMM_PORT, default 1001) is "
                "taken or not allowed, or ZUCOMM_PORT or ZUCOMM_BIND cannot be read")

    def close(self):
        """ZuClose: every connection dropped, with the keys and bytes still waiting."""
        self._lib.ZuClose()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def slots(self):
        """ZuNterm: the number of slots (ZUCOMM_SLOTS); 0 once the link is closed."""
        return self._lib.ZuNterm()

    def port(self):
        """ZuPorta: the listening port as decimal text (int(link.port()) gives the number)."""
        return _text(self._lib.ZuPorta)

    def active(self):
        """ZuATVInfo: how many terminals are connected, as decimal text."""
        return _text(self._lib.ZuATVInfo)

    def address(self, slot):
        """ZuIPInfo: the slot's terminal's address; b"" for a free slot or one in grace."""
        return _text(self._lib.ZuIPInfo, _byte(slot, "a slot"))

    def number(self, slot):
        """ZuIDInfo: the slot's terminal number as decimal text (also in grace); b"" if free."""
        return _text(self._lib.ZuIDInfo, _byte(slot, "a slot"))

    def key(self, t):
        """ZuGet: the terminal's next key code; 0 when none waits."""
        return self._lib.ZuGet(_byte(t, "a terminal number"))

    def received(self, t):
        """ZuGetStr: up to 255 bytes received from the terminal; b"" when none."""
        return _text(self._lib.ZuGetStr, _byte(t, "a terminal number"))

    # The commands: True when the frames were queued for a connected terminal.

    def show_char(self, t, character):
        return self._lib.ZuExibirCaracter(_byte(t, "a terminal number"),
                                          _byte(character, "a character")) != 0

    def show_text(self, T, text):
        """ZuExibirTexto: the text at the cursor. It is NUL-terminated in C: no zero byte."""
        data = _bytes(text, "a display text")
        if b"\0" in data:
            raise ValueError("zucomm: a display text cannot hold a zero byte")
        return self._lib.ZuExibirTexto(_i32(T, "a terminal number"), data) != 0

    def clear_display(self, T):
        return self._lib.ZuApagarTela(_i32(T, "a terminal number")) != 0

    def move_cursor(self, T, line, column):
        """ZuPosicao, zero-based line and column."""
        return self._lib.ZuPosicao(_i32(T, "a terminal number"), _i32(line, "a line"),
                                   _i32(column, "a column")) != 0

    def open_serial(self, T, mode=0):
        return self._lib.ZuAbreSerial(_i32(T, "a terminal number"), _i32(mode, "a mode")) != 0

    def close_serial(self, T, mode=0):
        return self._lib.ZuFechaSerial(_i32(T, "a terminal number"), _i32(mode, "a mode")) != 0

    def send_serial(self, T, data):
        buffer, n = _counted(data)
        return self._lib.ZuSerial(_i32(T, "a terminal number"), buffer, n) != 0

    def print(self, T, character):
        """ZuPrint: one byte out of the parallel interface."""
        return self._lib.ZuPrint(_i32(T, "a terminal number"), _byte(character, "a byte")) != 0

    def actuate(self, T, code):
        """ZuAciona: 51 switches the actuation output on, 48 off."""
        return self._lib.ZuAciona(_i32(T, "a terminal number"), _i32(code, "a code")) != 0

    def request_config(self, T):
        """ZuGset: the configuration record then arrives through received()."""
        return self._lib.ZuGset(_i32(T, "a terminal number")) != 0

    def announce_config(self, T):
        """ZuSset: a configuration record follows with send_config()."""
        return self._lib.ZuSset(_i32(T, "a terminal number")) != 0

    def send_config(self, T, data):
        buffer, n = _counted(data)
        return self._lib.ZuSend(_i32(T, "a terminal number"), buffer, n) != 0

    def forget(self, T):
        """ZuApagainfo: the link forgets the terminal and closes its connection."""
        return self._lib.ZuApagainfo(_i32(T, "a terminal number")) != 0
