{ Reads one case per line from standard input and writes the class library's
  answer per line to standard output. Fields are separated by tabs; inside a
  field "\\" is a backslash and "\xHH" a byte.
    fmt  <picture> <double bits hex>   FormatFloat
    gen  <double bits hex>             FloatToStr (double)
    str  <text>                        TryStrToFloat -> ok <double bits> | fail
    sl   <op> <args> ...               TStringList program (see gen script) }
program probe;
{$mode objfpc}{$H+}
uses SysUtils, Classes, Math;

var
  fs: TFormatSettings;

function Unescape(const s: string): string;
var i: Integer;
begin
  Result := '';
  i := 1;
  while i <= Length(s) do
  begin
    if (s[i] = '\') and (i < Length(s)) and (s[i + 1] = '\') then
    begin
      Result := Result + '\'; Inc(i, 2);
    end
    else if (s[i] = '\') and (i + 3 <= Length(s)) and (s[i + 1] = 'x') then
    begin
      Result := Result + Chr(StrToInt('$' + Copy(s, i + 2, 2))); Inc(i, 4);
    end
    else
    begin
      Result := Result + s[i]; Inc(i);
    end;
  end;
end;

function Escape(const s: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    if s[i] = '\' then Result := Result + '\\'
    else if (Ord(s[i]) < 32) or (Ord(s[i]) >= 127) then
      Result := Result + '\x' + LowerCase(IntToHex(Ord(s[i]), 2))
    else Result := Result + s[i];
end;

function BitsToDouble(const hex: string): Double;
var q: QWord; d: Double absolute q;
begin
  q := StrToQWord('$' + hex);
  Result := d;
end;

function DoubleToBits(v: Double): string;
var d: Double; q: QWord absolute d;
begin
  d := v;
  Result := LowerCase(IntToHex(q, 16));
end;

procedure Split(const line: string; fields: TStringList);
var i, start: Integer;
begin
  fields.Clear;
  start := 1;
  for i := 1 to Length(line) + 1 do
    if (i > Length(line)) or (line[i] = #9) then
    begin
      fields.Add(Unescape(Copy(line, start, i - start)));
      start := i + 1;
    end;
end;

function RunStringList(fields: TStringList): string;
var
  sl: TStringList;
  i: Integer;
  op: string;
  outs: string;
begin
  sl := TStringList.Create;
  outs := '';
  i := 1;
  while i < fields.Count do
  begin
    op := fields[i]; Inc(i);
    if op = 'text' then begin sl.Text := fields[i]; Inc(i); end
    else if op = 'comma' then begin sl.CommaText := fields[i]; Inc(i); end
    else if op = 'add' then begin sl.Add(fields[i]); Inc(i); end
    else if op = 'set' then begin sl.Values[fields[i]] := fields[i + 1]; Inc(i, 2); end
    else if op = 'get' then begin outs := outs + #9 + Escape(sl.Values[fields[i]]); Inc(i); end
    else if op = 'index' then begin outs := outs + #9 + IntToStr(sl.IndexOfName(fields[i])); Inc(i); end
    else if op = 'dump' then
    begin
      { Lines are read at any line break, written with CR LF. }
      sl.LineBreak := #13#10;
      outs := outs + #9 + Escape(sl.Text);
      sl.LineBreak := sLineBreak;
    end
    else if op = 'dumpcomma' then outs := outs + #9 + Escape(sl.CommaText)
    else if op = 'count' then outs := outs + #9 + IntToStr(sl.Count)
    else raise Exception.Create('unknown op ' + op);
  end;
  sl.Free;
  Result := Copy(outs, 2, MaxInt);
end;

var
  line, kind: string;
  fields: TStringList;
  e: Extended;
begin
  SetExceptionMask([exInvalidOp, exDenormalized, exZeroDivide, exOverflow, exUnderflow,
                    exPrecision]);
  fs := DefaultFormatSettings;
  fs.DecimalSeparator := '.';
  fs.ThousandSeparator := ',';
  fields := TStringList.Create;
  while not EOF(Input) do
  begin
    ReadLn(line);
    Split(line, fields);
    kind := fields[0];
    if kind = 'fmt' then
      WriteLn(Escape(FormatFloat(fields[1], BitsToDouble(fields[2]), fs)))
    else if kind = 'gen' then
      WriteLn(Escape(FloatToStr(BitsToDouble(fields[1]), fs)))
    else if kind = 'str' then
    begin
      if TryStrToFloat(fields[1], e, fs) then WriteLn('ok'#9 + DoubleToBits(e))
      else WriteLn('fail');
    end
    else if kind = 'sl' then
      WriteLn(RunStringList(fields))
    else
      WriteLn('?');
  end;
end.
