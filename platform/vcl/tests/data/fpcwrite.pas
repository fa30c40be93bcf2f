{ Components of its own with the published properties of the C++ test
  components, set and written by the RTL's WriteComponent. }
program fpcwrite;
{$mode objfpc}{$H+}
uses Classes, SysUtils;

type
  TMood = (mdCalm, mdBusy, mdAngry);
  TMoods = set of TMood;

  TSubObj = class(TPersistent)
  private
    FSize: Integer;
    FFace: string;
  published
    property Size: Integer read FSize write FSize default 8;
    property Face: string read FFace write FFace;
  end;

  TTestItem = class(TCollectionItem)
  private
    FCaption: string;
    FWidth: Integer;
  public
    constructor Create(ACollection: TCollection); override;
  published
    property Caption: string read FCaption write FCaption;
    property Width: Integer read FWidth write FWidth default 50;
  end;

  TKinds = class(TComponent)
  private
    FCount: Integer;
    FMask: Cardinal;
    FEnabled: Boolean;
    FMood: TMood;
    FMoods: TMoods;
    FCaption: string;
    FScale: Double;
    FColor: Integer;
    FLink: TKinds;
    FSub: TSubObj;
    FLines: TStrings;
    FItems: TCollection;
    FOnChange: TNotifyEvent;
    FData: TMemoryStream;
    procedure ReadData(S: TStream);
    procedure WriteData(S: TStream);
    procedure SetLines(V: TStrings);
  protected
    procedure DefineProperties(Filer: TFiler); override;
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Count: Integer read FCount write FCount default 0;
    property Mask: Cardinal read FMask write FMask;
    property Enabled: Boolean read FEnabled write FEnabled default True;
    property Mood: TMood read FMood write FMood default mdCalm;
    property Moods: TMoods read FMoods write FMoods default [mdCalm];
    property Caption: string read FCaption write FCaption;
    property Scale: Double read FScale write FScale;
    property Color: Integer read FColor write FColor;
    property Link: TKinds read FLink write FLink;
    property Sub: TSubObj read FSub write FSub;
    property Lines: TStrings read FLines write SetLines;
    property Items: TCollection read FItems write FItems;
    property OnChange: TNotifyEvent read FOnChange write FOnChange;
  end;

  TTestForm = class(TComponent)
  private
    FCaption: string;
  protected
    procedure GetChildren(Proc: TGetChildProc; Root: TComponent); override;
  published
    property Caption: string read FCaption write FCaption;
    procedure ChangeHandler(Sender: TObject);
  end;

constructor TTestItem.Create(ACollection: TCollection);
begin
  inherited Create(ACollection);
  FWidth := 50;
end;

constructor TKinds.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FEnabled := True;
  FMoods := [mdCalm];
  FSub := TSubObj.Create;
  FSub.Size := 8;
  FLines := TStringList.Create;
  FItems := TCollection.Create(TTestItem);
  FData := TMemoryStream.Create;
end;

destructor TKinds.Destroy;
begin
  FSub.Free;
  FLines.Free;
  FItems.Free;
  FData.Free;
  inherited Destroy;
end;

procedure TKinds.SetLines(V: TStrings);
begin
  FLines.Assign(V);
end;

procedure TKinds.ReadData(S: TStream);
begin
  FData.LoadFromStream(S);
end;

procedure TKinds.WriteData(S: TStream);
begin
  FData.SaveToStream(S);
end;

procedure TKinds.DefineProperties(Filer: TFiler);
begin
  inherited DefineProperties(Filer);
  Filer.DefineBinaryProperty('Data', @ReadData, @WriteData, FData.Size > 0);
end;

procedure TTestForm.GetChildren(Proc: TGetChildProc; Root: TComponent);
var
  I: Integer;
begin
  for I := 0 to ComponentCount - 1 do
    Proc(Components[I]);
end;

procedure TTestForm.ChangeHandler(Sender: TObject);
begin
end;

const
  Bytes: array[0..3] of Byte = (1, 2, 3, 250);
var
  Form: TTestForm;
  K1, K2: TKinds;
  Bin: TMemoryStream;
  Txt: TMemoryStream;
begin
  RegisterClasses([TTestForm, TKinds]);
  Form := TTestForm.Create(nil);
  Form.Name := 'Form1';
  Form.Caption := 'From Pascal';
  K1 := TKinds.Create(Form);
  K1.Name := 'K1';
  K2 := TKinds.Create(Form);
  K2.Name := 'K2';
  K1.Count := -7;
  K1.Mask := $FFFFFFFF;
  K1.Enabled := False;
  K1.Mood := mdAngry;
  K1.Moods := [mdCalm, mdAngry];
  K1.Caption := 'it''s #1'#13#10;
  K1.Scale := 0.1;
  K1.Color := 255;
  K1.Link := K2;
  K1.Sub.Size := 11;
  K1.Lines.Add('one');
  K1.Lines.Add('two words');
  (K1.Items.Add as TTestItem).Caption := 'first';
  (K1.Items.Add as TTestItem).Caption := 'second';
  K1.FData.WriteBuffer(Bytes, 4);
  K1.OnChange := @Form.ChangeHandler;
  Bin := TMemoryStream.Create;
  Bin.WriteComponent(Form);
  Bin.Position := 0;
  Txt := TMemoryStream.Create;
  ObjectBinaryToText(Bin, Txt);
  Txt.SaveToFile(ParamStr(1));
end.
