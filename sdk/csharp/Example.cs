// The example of docs/sdk.md in C#: opens the link, waits for a terminal, greets it on its
// display, shows each key pressed on the display's second line, and closes the link when the
// terminal sends Enter (key code 13) or leaves. Standard output tells the port and each step.
//   mcs -out:Example.exe Example.cs ZuComm.cs    (or a .NET project with both files)
using System;
using System.Threading;

static class Example
{
    const byte Enter = 13;

    // The line that shows a key: its character (Windows-1252) and code, padded to 16.
    static string KeyLine(byte key)
    {
        string shown = key < 32 ? "?" : ZuComm.Cp1252.GetString(new[] { key });
        return ("Tecla: " + shown + " (" + key + ")").PadRight(16);
    }

    static int Main()
    {
        try
        {
            using (var link = new ZuComm.Link())  // ZUCOMM_PORT and ZUCOMM_BIND say where it listens
            {
                Console.WriteLine("port " + link.Port);

                // A terminal holds a slot once the link has welcomed it: the first slot with an
                // address.
                int slot = -1;
                while (slot < 0)
                {
                    for (int s = 0; s < link.Slots && slot < 0; ++s)
                        if (link.Address((byte)s).Length > 0) slot = s;
                    if (slot < 0) Thread.Sleep(100);
                }
                string number = link.Number((byte)slot);
                int terminal = int.Parse(number);
                Console.WriteLine("terminal " + terminal + " in slot " + slot);

                link.ClearDisplay(terminal);
                link.ShowText(terminal, "Ola! Tecle algo");

                // Every call returns at once: take every key that waits, then look again a
                // little later.
                for (;;)
                {
                    for (byte key; (key = link.Key((byte)terminal)) != 0;)
                    {
                        Console.WriteLine("key " + key);
                        if (key == Enter)
                        {
                            Console.WriteLine("closing");
                            return 0;  // the using block closes the link
                        }
                        link.MoveCursor(terminal, 1, 0);
                        link.ShowText(terminal, KeyLine(key));
                    }
                    if (link.Number((byte)slot) != number)
                    {
                        Console.WriteLine("terminal " + terminal + " left");
                        return 0;
                    }
                    Thread.Sleep(50);
                }
            }
        }
        catch (ZuComm.LinkException e)
        {
            Console.Error.WriteLine(e.Message);
            return 1;
        }
    }
}
