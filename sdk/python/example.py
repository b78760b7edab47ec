#!/usr/bin/env python3
"""The example of docs/sdk.md in Python: opens the link, waits for a terminal, greets it on its
display, shows each key pressed on the display's second line, and closes the link when the
terminal sends Enter (key code 13) or leaves. Standard output tells the port and each step."""

import sys
import time

import zucomm

ENTER = 13


def key_line(key):
    """The line that shows a key: its character (Windows-1252) and code, padded to 16."""
    shown = b"?" if key < 32 else bytes([key])
    return (b"Tecla: " + shown + b" (" + str(key).encode() + b")").ljust(16)


def main():
    with zucomm.Link() as link:  # ZUCOMM_PORT and ZUCOMM_BIND say where it listens
        print("port", int(link.port()), flush=True)

        # A terminal holds a slot once the link has welcomed it: the first slot with an address.
        slot = None
        while slot is None:
            slot = next((s for s in range(link.slots()) if link.address(s)), None)
            if slot is None:
                time.sleep(0.1)
        number = link.number(slot)
        terminal = int(number)
        print("terminal", terminal, "in slot", slot, flush=True)

        link.clear_display(terminal)
        link.show_text(terminal, b"Ola! Tecle algo")

        # Every call returns at once: take every key that waits, then look again a little later.
        while True:
            key = link.key(terminal)
            while key:
                print("key", key, flush=True)
                if key == ENTER:
                    print("closing", flush=True)
                    return 0
                link.move_cursor(terminal, 1, 0)
                link.show_text(terminal, key_line(key))
                key = link.key(terminal)
            if link.number(slot) != number:
                print("terminal", terminal, "left", flush=True)
                return 0
            time.sleep(0.05)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (zucomm.LinkError, zucomm.LibraryNotFound) as e:
        print(e, file=sys.stderr)
        sys.exit(1)
