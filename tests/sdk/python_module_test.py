#!/usr/bin/env python3
"""The Python module of the kit (sdk/python/zucomm.py) against the built library: where it
finds the library, the link's answers as bytes, the refusals of arguments the C API would
truncate, and texts both ways with a raw terminal on 127.0.0.1 speaking the wire protocol.
Run by CTest with PYTHONPATH=sdk/python and ZUCOMM_LIBRARY=<the built libzucomm>."""

import importlib
import os
import socket
import struct
import time
import unittest

import zucomm

HELLO, HEARTBEAT, DATA = 0x01, 0x02, 0x11
WELCOME, DISPLAY_TEXT, SERIAL_DATA = 0x81, 0xA0, 0xA6
BOUND = 30  # seconds; every wait ends as soon as its frame is in


class Env:
    """Sets variables of the environment for a block, and puts the old values back."""

    def __init__(self, **values):
        self.values, self.saved = values, {}

    def __enter__(self):
        for name, value in self.values.items():
            self.saved[name] = os.environ.get(name)
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value

    def __exit__(self, *exc):
        for name, value in self.saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value


def loopback_link():
    with Env(ZUCOMM_PORT="0", ZUCOMM_BIND="127.0.0.1", ZUCOMM_SLOTS="4"):
        return zucomm.Link()


class RawTerminal:
    """A terminal as the wire protocol has it: frames of a 2-byte length, a type, a payload."""

    def __init__(self, port, number):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=BOUND)
        self.buffer = b""
        self.send(HELLO, bytes([ord("Z"), ord("U"), 1, number, 0, 0]))

    def send(self, kind, payload):
        self.sock.sendall(struct.pack(">HB", len(payload) + 1, kind) + payload)

    def next_frame(self, kind):
        """The payload of the next frame of this type (heartbeats and others skipped)."""
        while True:
            while len(self.buffer) < 2 or len(self.buffer) < 2 + self.length():
                chunk = self.sock.recv(4096)
                if not chunk:
                    raise AssertionError("the link closed the connection")
                self.buffer += chunk
            length = self.length()
            frame, self.buffer = self.buffer[2 : 2 + length], self.buffer[2 + length :]
            if frame[0] == kind:
                return frame[1:]

    def length(self):
        return struct.unpack(">H", self.buffer[:2])[0]

    def close(self):
        self.sock.close()


def wait_for(probe, accept):
    """Probes until accept takes the value or the bound runs out; the last value probed."""
    deadline = time.monotonic() + BOUND
    while True:
        value = probe()
        if accept(value) or time.monotonic() > deadline:
            return value
        time.sleep(0.005)


class LibraryTest(unittest.TestCase):
    def tearDown(self):
        importlib.reload(zucomm)  # the next test loads the library again

    def test_a_missing_library_is_named_with_the_way_to_point_at_it(self):
        importlib.reload(zucomm)
        with Env(ZUCOMM_LIBRARY="/nonexistent/libzucomm.so.1"):
            with self.assertRaises(zucomm.LibraryNotFound) as caught:
                zucomm.Link()
        self.assertIn("/nonexistent/libzucomm.so.1: no such file", str(caught.exception))
        self.assertIn("ZUCOMM_LIBRARY", str(caught.exception))

    def test_use_library_takes_the_file_given_and_only_before_the_first_use(self):
        importlib.reload(zucomm)
        built = os.environ["ZUCOMM_LIBRARY"]
        with Env(ZUCOMM_LIBRARY=None):
            zucomm.use_library(built)
            self.assertEqual(zucomm.library().ZuNterm(), 0)  # the link is closed
        with self.assertRaises(RuntimeError):
            zucomm.use_library("/elsewhere/libzucomm.so.1")

    def test_an_unreadable_port_is_a_link_error(self):
        with Env(ZUCOMM_PORT="port", ZUCOMM_BIND="127.0.0.1"):
            with self.assertRaises(zucomm.LinkError) as caught:
                zucomm.Link()
        self.assertIn("ZUCOMM_PORT", str(caught.exception))


class LinkTest(unittest.TestCase):
    def setUp(self):
        self.link = loopback_link()
        self.port = int(self.link.port())

    def tearDown(self):
        self.link.close()

    def test_answers_without_a_terminal(self):
        link = self.link
        self.assertGreater(self.port, 0)
        self.assertEqual(link.slots(), 4)
        self.assertEqual(link.active(), b"0")
        self.assertEqual((link.address(0), link.number(3)), (b"", b""))
        self.assertEqual((link.key(7), link.received(7)), (0, b""))
        self.assertFalse(link.show_text(7, b"x"))
        self.assertFalse(link.send_serial(7, b""))
        self.assertFalse(link.forget(7))
        link.close()
        self.assertEqual((link.slots(), link.active(), link.port()), (0, b"", b""))

    def test_refuses_what_the_c_api_would_truncate_or_cut_short(self):
        cases = [
            (ValueError, self.link.key, (256,)),
            (ValueError, self.link.received, (-1,)),
            (ValueError, self.link.address, (300,)),
            (ValueError, self.link.show_char, (1, 256)),
            (ValueError, self.link.clear_display, (2**31,)),
            (ValueError, self.link.move_cursor, (1, 0, -(2**31) - 1)),
            (TypeError, self.link.show_text, (1, "text")),
            (ValueError, self.link.show_text, (1, b"a\0b")),
            (TypeError, self.link.send_serial, (1, [1, 2])),
        ]
        for error, method, arguments in cases:
            with self.subTest(method=method.__name__, arguments=arguments):
                with self.assertRaises(error):
                    method(*arguments)

    def test_texts_both_ways_with_a_terminal(self):
        terminal = RawTerminal(self.port, 9)
        try:
            self.assertEqual(terminal.next_frame(WELCOME), bytes([1, 0]))
            self.assertEqual(wait_for(lambda: self.link.address(0), bool), b"127.0.0.1")
            self.assertEqual(self.link.number(0), b"9")
            self.assertEqual(self.link.active(), b"1")

            # Zero bytes and bytes past ASCII come back as they were sent.
            terminal.send(DATA, b"\x00A\xe9\x00")
            self.assertEqual(wait_for(lambda: self.link.received(9), bool), b"\x00A\xe9\x00")
            terminal.send(0x10, b"5\xe9")  # KEYS
            self.assertEqual(wait_for(lambda: self.link.key(9), bool), ord("5"))
            self.assertEqual(self.link.key(9), 0xE9)
            self.assertEqual(self.link.key(9), 0)

            self.assertTrue(self.link.show_text(9, "Olá".encode("cp1252")))
            self.assertEqual(terminal.next_frame(DISPLAY_TEXT), b"Ol\xe1")
            self.assertTrue(self.link.send_serial(9, bytearray(b"\x05\x00\xff")))
            self.assertEqual(terminal.next_frame(SERIAL_DATA), b"\x05\x00\xff")
            self.assertTrue(self.link.send_serial(9, b""))
            self.assertEqual(terminal.next_frame(SERIAL_DATA), b"")
        finally:
            terminal.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
