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
      object Greeting: TplLabel
        Left = 10
        Top = 10
        Width = 296
        Height = 96
        Style.FontSize = '14'
        AutoSizeXY = asNone
        Text = 
          '<b>Welcome!</b><br/>This page was made with PAGELOOM. Move the m' +
          'ouse over the links to see their states.'
      end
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
      object Docs: TplLink
        Left = 20
        Top = 20
        Width = 150
        Height = 22
        Style.FontSize = '14'
        Style.Color = 8388608
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Text = 'Read the docs'
        StyleOver.Color = 255
        StyleOver.TextDecoration = [ctdUnderline]
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        Link = 'https://www.w3.org/TR/html401/'
        Target = '_blank'
      end
      object Start: TplLink
        Left = 20
        Top = 60
        Width = 120
        Height = 30
        Style.Border.Width = 2
        Style.Border.Style = cbsOutset
        Style.Padding = 4
        Style.BackgroundColor = 14737632
        AutoSizeXY = asNone
        Text = 'Start'
        StyleDown.Border.Style = cbsInset
        StyleOver.BackgroundColor = 16777164
        Layout = ltButton
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        LinkAnchor = Greeting
      end
    end
  end
end
