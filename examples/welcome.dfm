object PageContainer1: TPageContainer1
  Left = 200
  Top = 100
  Width = 800
  Height = 600
  Caption = 'Welcome'
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  MarkContentBegin = True
  object index: TplPage
    Left = 0
    Top = 0
    Width = 800
    Height = 600
    Style.BackgroundColor = 15790320
    Style.FontFamily = 'Arial'
    AutoSizeXY = asNone
    UseIFrame = False
    Title = 'Welcome to PAGELOOM'
    object Panel1: TplPanel
      Left = 40
      Top = 40
      Width = 320
      Height = 120
      Style.Border.Width = 2
      Style.Border.Color = 8388608
      Style.Border.Style = cbsSolid
      Style.Padding = 8
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
    end
    object Panel2: TplPanel
      Left = 400
      Top = 40
      Width = 200
      Height = 120
      Style.Border.Width = 4
      Style.Border.Style = cbsDashed
      Use = Panel1
      AutoSizeXY = asNone
    end
  end
end
