{ The terminal link library (zucomm.dll, libzucomm.so.1) from Pascal: the 22 functions of
  zucomm.h, for Delphi and for Free Pascal in Delphi mode (fpc -Mdelphi).

  On Windows the functions are stdcall and come from zucomm.dll; elsewhere they are cdecl and
  the program links with -lzucomm (libzucomm.so from libzucomm-dev; at run time the loader
  takes libzucomm.so.1). Every call returns at once and is thread-safe.

  Out texts are counted texts (TZuText): Text[0] is the count, the bytes follow;
  ZuTextToStr gives them as a string. Texts are single bytes, Windows-1252 on the terminal. }
unit zucomm;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

const
{$IFDEF MSWINDOWS}
  ZuCommLibrary = 'zucomm.dll';
{$ELSE}
  ZuCommLibrary = 'zucomm';
{$ENDIF}

type
  TZuText = array[0..255] of Byte;

{ Opens the link; both arguments 0. Nonzero when open, 0 when it cannot listen. }
function ConfigZu(Reserved1, Reserved2: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ConfigZu';
function ZuNterm: Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuNterm';
procedure ZuClose;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuClose';
procedure ZuIPInfo(out Text: TZuText; Slot: Byte);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuIPInfo';
procedure ZuIDInfo(out Text: TZuText; Slot: Byte);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuIDInfo';
procedure ZuPorta(out Text: TZuText);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuPorta';
procedure ZuATVInfo(out Text: TZuText);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuATVInfo';
{ The terminal's next key code; 0 when none waits. }
function ZuGet(t: Byte): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuGet';
procedure ZuGetStr(out Text: TZuText; t: Byte);
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuGetStr';

{ The commands: 1 when the frames were queued for a connected terminal, 0 otherwise. }
function ZuExibirCaracter(t: Byte; Character: Byte): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuExibirCaracter';
{ Text: NUL-terminated single bytes (PAnsiChar(S) of a string). }
function ZuExibirTexto(T: LongInt; Text: PAnsiChar): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuExibirTexto';
function ZuApagarTela(T: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuApagarTela';
{ Zero-based line and column. }
function ZuPosicao(T: LongInt; Line, Column: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuPosicao';
function ZuAbreSerial(T: LongInt; Mode: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuAbreSerial';
function ZuFechaSerial(T: LongInt; Mode: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuFechaSerial';
{ Bytes: N bytes (nil when N is 0). }
function ZuSerial(T: LongInt; Bytes: PByte; N: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuSerial';
function ZuPrint(T: LongInt; Character: Byte): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuPrint';
{ Code 51 switches the actuation output on, 48 off. }
function ZuAciona(T: LongInt; Code: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuAciona';
function ZuGset(T: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuGset';
function ZuSset(T: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuSset';
function ZuSend(T: LongInt; Bytes: PByte; N: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuSend';
{ 1 when a slot held the number. }
function ZuApagainfo(T: LongInt): Byte;
  {$IFDEF MSWINDOWS}stdcall{$ELSE}cdecl{$ENDIF}; external ZuCommLibrary name 'ZuApagainfo';

{ The bytes of a counted text. }
function ZuTextToStr(const Text: TZuText): RawByteString;

implementation

function ZuTextToStr(const Text: TZuText): RawByteString;
begin
  SetLength(Result, Text[0]);
  if Text[0] > 0 then
    Move(Text[1], Result[1], Text[0]);
end;

end.
