{ The example of docs/sdk.md in Pascal: opens the link, waits for a terminal, greets it on its
  display, shows each key pressed on the display's second line, and closes the link when the
  terminal sends Enter (key code 13) or leaves. Standard output tells the port and each step.
    fpc -Mdelphi example.pas      (Delphi: a console project with this file and zucomm.pas) }
program example;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}
{$IFDEF MSWINDOWS}{$APPTYPE CONSOLE}{$ENDIF}

uses
  SysUtils, zucomm;

const
  Enter = 13;

procedure Say(const Line: string);
begin
  WriteLn(Line);
  Flush(Output);
end;

{ The line that shows a key: its character (Windows-1252) and code, padded to 16. }
function KeyLine(Key: Byte): AnsiString;
var
  Shown: AnsiChar;
begin
  if Key < 32 then Shown := '?' else Shown := AnsiChar(Key);
  Result := 'Tecla: ' + Shown + ' (' + AnsiString(IntToStr(Key)) + ')';
  while Length(Result) < 16 do Result := Result + ' ';
end;

var
  Text: TZuText;
  Slot, S, Terminal: Integer;
  Number: RawByteString;
  Key: Byte;
begin
  { ZUCOMM_PORT and ZUCOMM_BIND say where it listens. }
  if ConfigZu(0, 0) = 0 then
  begin
    WriteLn(ErrOutput, 'zucomm: the link could not open: the port (ZUCOMM_PORT, default 1001) ' +
      'is taken or not allowed, or ZUCOMM_PORT or ZUCOMM_BIND cannot be read');
    Halt(1);
  end;
  try
    ZuPorta(Text);
    Say('port ' + string(ZuTextToStr(Text)));

    { A terminal holds a slot once the link has welcomed it: the first slot with an address. }
    Slot := -1;
    while Slot < 0 do
    begin
      S := 0;
      while (S < ZuNterm) and (Slot < 0) do
      begin
        ZuIPInfo(Text, S);
        if Text[0] > 0 then Slot := S;
        Inc(S);
      end;
      if Slot < 0 then Sleep(100);
    end;
    ZuIDInfo(Text, Slot);
    Number := ZuTextToStr(Text);
    Terminal := StrToInt(string(Number));
    Say('terminal ' + IntToStr(Terminal) + ' in slot ' + IntToStr(Slot));

    ZuApagarTela(Terminal);
    ZuExibirTexto(Terminal, 'Ola! Tecle algo');

    { Every call returns at once: take every key that waits, then look again a little later. }
    while True do
    begin
      Key := ZuGet(Terminal);
      while Key <> 0 do
      begin
        Say('key ' + IntToStr(Key));
        if Key = Enter then
        begin
          Say('closing');
          Exit;  { the finally block closes the link }
        end;
        ZuPosicao(Terminal, 1, 0);
        ZuExibirTexto(Terminal, PAnsiChar(KeyLine(Key)));
        Key := ZuGet(Terminal);
      end;
      ZuIDInfo(Text, Slot);
      if ZuTextToStr(Text) <> Number then
      begin
        Say('terminal ' + IntToStr(Terminal) + ' left');
        Exit;
      end;
      Sleep(50);
    end;
  finally
    ZuClose;
  end;
end.
