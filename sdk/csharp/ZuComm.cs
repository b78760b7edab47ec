// The terminal link library (zucomm.dll, libzucomm.so.1) from C#: the 22 functions of zucomm.h
// as P/Invoke declarations (ZuComm.Native), and a small wrapper (ZuComm.Link) that opens the
// link for as long as it lives, with texts as byte arrays or Windows-1252 strings.
//
// One file for .NET Framework, .NET and Mono, 32 and 64 bits: CallingConvention.Winapi is
// __stdcall on 32-bit Windows (as zucomm.h declares there) and the platform's convention
// elsewhere. The library is named "zucomm": zucomm.dll on Windows. On Linux the runtime looks
// for libzucomm.so (the libzucomm-dev package has it); with the zuprogramas package alone,
// map the name to libzucomm.so.1 in <program>.exe.config for Mono (Example.exe.config does).
//
// Every call returns at once and is thread-safe. The library holds one link per process: keep
// one Link at a time.
using System;
using System.Runtime.InteropServices;

namespace ZuComm
{
    public static class Native
    {
        public const string Library = "zucomm";
        // Out texts are counted texts: [0] the count, the bytes after it. Pass 256 bytes.
        public const int TextSize = 256;

        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ConfigZu(int reserved1, int reserved2);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuNterm();
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern void ZuClose();
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern void ZuIPInfo([Out] byte[] text, byte slot);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern void ZuIDInfo([Out] byte[] text, byte slot);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern void ZuPorta([Out] byte[] text);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern void ZuATVInfo([Out] byte[] text);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuGet(byte t);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern void ZuGetStr([Out] byte[] text, byte t);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuExibirCaracter(byte t, byte character);
        // text: NUL-terminated single bytes.
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuExibirTexto(int T, byte[] text);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuApagarTela(int T);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuPosicao(int T, int line, int column);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuAbreSerial(int T, int mode);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuFechaSerial(int T, int mode);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuSerial(int T, byte[] bytes, int n);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuPrint(int T, byte character);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuAciona(int T, int code);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuGset(int T);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuSset(int T);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuSend(int T, byte[] bytes, int n);
        [DllImport(Library, CallingConvention = CallingConvention.Winapi)]
        public static extern byte ZuApagainfo(int T);
    }

    // ConfigZu returned 0: the link could not open.
    public sealed class LinkException : Exception
    {
        public LinkException(string message) : base(message) { }
    }

    // Windows-1252, the terminals' single bytes, without depending on the runtime's code pages
    // (.NET leaves them out unless a provider is registered).
    public static class Cp1252
    {
        // The characters of 0x80..0x9F; the five codes 1252 leaves free stand for themselves.
        static readonly char[] High = {
            '\u20AC', '\u0081', '\u201A', '\u0192', '\u201E', '\u2026', '\u2020', '\u2021',
            '\u02C6', '\u2030', '\u0160', '\u2039', '\u0152', '\u008D', '\u017D', '\u008F',
            '\u0090', '\u2018', '\u2019', '\u201C', '\u201D', '\u2022', '\u2013', '\u2014',
            '\u02DC', '\u2122', '\u0161', '\u203A', '\u0153', '\u009D', '\u017E', '\u0178' };

        // A character that Windows-1252 lacks becomes '?'.
        public static byte[] GetBytes(string text)
        {
            var bytes = new byte[text.Length];
            for (int i = 0; i < text.Length; ++i)
            {
                char c = text[i];
                if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) bytes[i] = (byte)c;
                else
                {
                    int at = Array.IndexOf(High, c);
                    bytes[i] = at >= 0 ? (byte)(0x80 + at) : (byte)'?';
                }
            }
            return bytes;
        }

        public static string GetString(byte[] bytes)
        {
            var chars = new char[bytes.Length];
            for (int i = 0; i < bytes.Length; ++i)
            {
                byte b = bytes[i];
                chars[i] = b >= 0x80 && b < 0xA0 ? High[b - 0x80] : (char)b;
            }
            return new string(chars);
        }
    }

    // The link, open from construction until Dispose (a using block).
    public sealed class Link : IDisposable
    {
        bool closed;

        public Link()
        {
            if (Native.ConfigZu(0, 0) == 0)
                throw new LinkException("zucomm: the link could not open: the port (ZUCOMM_PORT, " +
                    "default 1001) is taken or not allowed, or ZUCOMM_PORT or ZUCOMM_BIND cannot be read");
        }

        // ZuClose: every connection dropped, with the keys and bytes still waiting.
        public void Dispose()
        {
            if (closed) return;
            closed = true;
            Native.ZuClose();
        }

        // The bytes of a counted text.
        public static byte[] Counted(byte[] text)
        {
            var bytes = new byte[text[0]];
            Array.Copy(text, 1, bytes, 0, bytes.Length);
            return bytes;
        }

        delegate void TextCall(byte[] text);

        static byte[] Text(TextCall call)
        {
            var text = new byte[Native.TextSize];
            call(text);
            return Counted(text);
        }

        // ZuNterm: the number of slots (ZUCOMM_SLOTS).
        public int Slots { get { return Native.ZuNterm(); } }
        // ZuPorta: the port the link listens on, as decimal text.
        public string Port { get { return Cp1252.GetString(Text(Native.ZuPorta)); } }
        // ZuATVInfo: the number of connected terminals, as decimal text.
        public string Active { get { return Cp1252.GetString(Text(Native.ZuATVInfo)); } }
        // ZuIPInfo: the slot's terminal's address; empty for a free slot or one in grace.
        public string Address(byte slot) { return Cp1252.GetString(Text(t => Native.ZuIPInfo(t, slot))); }
        // ZuIDInfo: the slot's terminal number as decimal text (also in grace); empty if free.
        public string Number(byte slot) { return Cp1252.GetString(Text(t => Native.ZuIDInfo(t, slot))); }

        // ZuGet: the terminal's next key code; 0 when none waits.
        public byte Key(byte t) { return Native.ZuGet(t); }
        // ZuGetStr: up to 255 bytes received from the terminal; empty when none.
        public byte[] Received(byte t) { return Text(text => Native.ZuGetStr(text, t)); }

        // The commands: true when the frames were queued for a connected terminal.
        public bool ShowChar(byte t, byte character) { return Native.ZuExibirCaracter(t, character) != 0; }
        // ZuExibirTexto takes a NUL-terminated text: a text holding a zero byte is refused.
        public bool ShowText(int T, byte[] text)
        {
            if (Array.IndexOf(text, (byte)0) >= 0)
                throw new ArgumentException("zucomm: a display text cannot hold a zero byte");
            var terminated = new byte[text.Length + 1];
            Array.Copy(text, terminated, text.Length);
            return Native.ZuExibirTexto(T, terminated) != 0;
        }
        public bool ShowText(int T, string text) { return ShowText(T, Cp1252.GetBytes(text)); }
        public bool ClearDisplay(int T) { return Native.ZuApagarTela(T) != 0; }
        // Zero-based line and column.
        public bool MoveCursor(int T, int line, int column) { return Native.ZuPosicao(T, line, column) != 0; }
        public bool OpenSerial(int T, int mode = 0) { return Native.ZuAbreSerial(T, mode) != 0; }
        public bool CloseSerial(int T, int mode = 0) { return Native.ZuFechaSerial(T, mode) != 0; }
        public bool SendSerial(int T, byte[] bytes) { return Native.ZuSerial(T, bytes, bytes.Length) != 0; }
        public bool Print(int T, byte character) { return Native.ZuPrint(T, character) != 0; }
        // 51 switches the actuation output on, 48 off.
        public bool Actuate(int T, int code) { return Native.ZuAciona(T, code) != 0; }
        // ZuGset: the configuration record then arrives through Received.
        public bool RequestConfig(int T) { return Native.ZuGset(T) != 0; }
        // ZuSset: a configuration record follows with SendConfig.
        public bool AnnounceConfig(int T) { return Native.ZuSset(T) != 0; }
        public bool SendConfig(int T, byte[] bytes) { return Native.ZuSend(T, bytes, bytes.Length) != 0; }
        // ZuApagainfo: the link forgets the terminal and closes its connection.
        public bool Forget(int T) { return Native.ZuApagainfo(T) != 0; }
    }
}
