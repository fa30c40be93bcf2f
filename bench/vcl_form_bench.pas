{ Reads the form text of vcl_form_bench as the RTL reads forms: the text to
  the binary form (ObjectTextToBinary), then ReadComponent, then Free; the
  same classes and published properties as the C++ side. Prints the
  nanoseconds of one read, the mean of Count reads. }
program vcl_form_bench;
{$mode objfpc}{$H+}
uses Classes, SysUtils;

type
  TMood = (mdCalm, mdBusy, mdAngry);

  TBenchForm = class(TComponent)
  private
    FCaption: string;
  protected
    procedure GetChildren(Proc: TGetChildProc; Root: TComponent); override;
  published
    property Caption: string read FCaption write FCaption;
    procedure ClickHandler(Sender: TObject);
  end;

  TBenchItem = class(TComponent)
  private
    FLeft, FTop, FWidth, FHeight: Integer;
    FCaption: string;
    FEnabled: Boolean;
    FMood: TMood;
    FLink: TBenchItem;
    FOnClick: TNotifyEvent;
  public
    constructor Create(AOwner: TComponent); override;
  published
    property Left: Integer read FLeft write FLeft default 0;
    property Top: Integer read FTop write FTop default 0;
    property Width: Integer read FWidth write FWidth default 75;
    property Height: Integer read FHeight write FHeight default 25;
    property Caption: string read FCaption write FCaption;
    property Enabled: Boolean read FEnabled write FEnabled default True;
    property Mood: TMood read FMood write FMood default mdCalm;
    property Link: TBenchItem read FLink write FLink;
    property OnClick: TNotifyEvent read FOnClick write FOnClick;
  end;

procedure TBenchForm.GetChildren(Proc: TGetChildProc; Root: TComponent);
var
  I: Integer;
begin
  for I := 0 to ComponentCount - 1 do
    Proc(Components[I]);
end;

procedure TBenchForm.ClickHandler(Sender: TObject);
begin
end;

constructor TBenchItem.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FWidth := 75;
  FHeight := 25;
  FEnabled := True;
end;

var
  Src, Bin: TMemoryStream;
  Form: TComponent;
  Count, I, N: Integer;
  T0, T1: QWord;
begin
  RegisterClasses([TBenchForm, TBenchItem]);
  Src := TMemoryStream.Create;
  Src.LoadFromFile(ParamStr(1));
  Count := StrToInt(ParamStr(2));
  N := 0;
  T0 := GetTickCount64;
  for I := 1 to Count do
  begin
    Src.Position := 0;
    Bin := TMemoryStream.Create;
    ObjectTextToBinary(Src, Bin);
    Bin.Position := 0;
    Form := Bin.ReadComponent(nil);
    N := Form.ComponentCount;
    Form.Free;
    Bin.Free;
  end;
  T1 := GetTickCount64;
  WriteLn((T1 - T0) * 1000000 div QWord(Count), ' ', N);
end.
