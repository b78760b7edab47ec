// What ZuComm.Cp1252 (sdk/csharp/ZuComm.cs) makes of every byte and of every UTF-16 unit, for
// cp1252_test.py to compare with Python's own Windows-1252 codec:
//   line 1: the character of each byte 0..255, as 4 hex digits each
//   line 2: the byte of each character U+0000..U+FFFF, as 2 hex digits each
using System;
using System.Text;

static class Cp1252Dump
{
    static int Main()
    {
        var bytes = new byte[256];
        for (int b = 0; b < 256; ++b) bytes[b] = (byte)b;
        var line = new StringBuilder();
        foreach (char c in ZuComm.Cp1252.GetString(bytes)) line.Append(((int)c).ToString("X4"));
        Console.WriteLine(line);

        var chars = new char[65536];
        for (int c = 0; c < chars.Length; ++c) chars[c] = (char)c;
        line.Clear();
        foreach (byte b in ZuComm.Cp1252.GetBytes(new string(chars))) line.Append(b.ToString("X2"));
        Console.WriteLine(line);
        return 0;
    }
}
