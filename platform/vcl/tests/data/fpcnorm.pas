{ Reads a form text with the RTL's ObjectTextToBinary and writes it back
  with ObjectBinaryToText: the RTL's own layout of the same objects. }
program fpcnorm;
{$mode objfpc}{$H+}
uses Classes, SysUtils;
var
  Src: TFileStream;
  Bin, Dst: TMemoryStream;
begin
  try
    Src := TFileStream.Create(ParamStr(1), fmOpenRead);
    Bin := TMemoryStream.Create;
    Dst := TMemoryStream.Create;
    ObjectTextToBinary(Src, Bin);
    Bin.Position := 0;
    ObjectBinaryToText(Bin, Dst);
    Dst.SaveToFile(ParamStr(2));
  except
    on E: Exception do begin
      WriteLn(StdErr, E.ClassName, ': ', E.Message);
      Halt(1);
    end;
  end;
end.
