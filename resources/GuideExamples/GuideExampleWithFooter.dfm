object PageContainer1: TPageContainer1
  Left = 0
  Top = 0
  Width = 800
  Height = 600
  Caption = 'Basic Example with Footer'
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
    Height = 436
    Style.BackgroundColor = 15790320
    Style.FontFamily = 'Arial'
    Style.Color = 3355443
    AutoSizeXY = asNone
    UseIFrame = False
    Title = 'Basic Example with Footer'
    object Header: TplPanel
      Left = 0
      Top = 0
      Width = 800
      Height = 72
      Style.BackgroundColor = 5191207
      AutoSizeXY = asNone
      Align = alTop
      object Heading: TplLabel
        Left = 24
        Top = 14
        Width = 600
        Height = 27
        Style.FontSize = '24'
        Style.Color = 16777215
        Style.FontWeight = cfwBold
        AutoSizeXY = asY
        Text = 'Basic Example with Footer'
      end
      object Subheading: TplLabel
        Left = 24
        Top = 46
        Width = 700
        Height = 15
        Style.FontSize = '13'
        Style.Color = 12903165
        AutoSizeXY = asY
        Text = 'The basic page with a footer that keeps to the bottom edge.'
      end
    end
    object Navigation: TplPanel
      Left = 24
      Top = 96
      Width = 176
      Height = 140
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object NavTitle: TplLabel
        Left = 12
        Top = 10
        Width = 150
        Height = 16
        Style.FontSize = '14'
        AutoSizeXY = asY
        Text = '<b>Pages</b>'
      end
      object HomeLink: TplLink
        Left = 12
        Top = 34
        Width = 150
        Height = 28
        Style.Padding = 5
        Style.FontSize = '14'
        Style.Color = 8802079
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Text = 'Home'
        StyleOver.BackgroundColor = 16248552
        StyleOver.TextDecoration = [ctdUnderline]
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        LinkAnchor = Content
      end
      object AboutLink: TplLink
        Left = 12
        Top = 66
        Width = 150
        Height = 28
        Style.Padding = 5
        Style.FontSize = '14'
        Style.Color = 8802079
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Text = 'About this example'
        StyleOver.BackgroundColor = 16248552
        StyleOver.TextDecoration = [ctdUnderline]
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        LinkAnchor = About
      end
      object MailLink: TplLink
        Left = 12
        Top = 98
        Width = 150
        Height = 28
        Style.Padding = 5
        Style.FontSize = '14'
        Style.Color = 8802079
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Text = 'Write to us'
        StyleOver.BackgroundColor = 16248552
        StyleOver.TextDecoration = [ctdUnderline]
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        Link = 'mailto:someone@example.com'
      end
    end
    object Content: TplPanel
      Left = 224
      Top = 96
      Width = 552
      Height = 140
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object ContentTitle: TplLabel
        Left = 16
        Top = 12
        Width = 520
        Height = 20
        Style.FontSize = '18'
        Style.FontWeight = cfwBold
        AutoSizeXY = asY
        Text = 'Welcome'
      end
      object ContentText: TplLabel
        Left = 16
        Top = 42
        Width = 520
        Height = 60
        Style.FontSize = '14'
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          'The header is aligned to the top, the footer to the bottom; the ' +
          'panels between them are placed freely. Select the footer and loo' +
          'k at its Align property, then press F5 to see the page in the br' +
          'owser.'
      end
    end
    object About: TplPanel
      Left = 224
      Top = 256
      Width = 552
      Height = 68
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object AboutText: TplLabel
        Left = 16
        Top = 12
        Width = 520
        Height = 40
        Style.FontSize = '14'
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          '<b>About this example.</b> Aligned panels take the whole width o' +
          'f their container. Give the footer a different height and the pa' +
          'ge keeps it at the bottom.'
      end
    end
    object Footer: TplPanel
      Left = 0
      Top = 380
      Width = 800
      Height = 56
      Style.BackgroundColor = 5191207
      AutoSizeXY = asNone
      Align = alBottom
      object FooterText: TplLabel
        Left = 24
        Top = 18
        Width = 752
        Height = 18
        Style.FontSize = '13'
        Style.Color = 16777215
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          'This footer is a panel aligned to the bottom (Align = alBottom):' +
          ' it stays at the foot of the page whatever height the page is gi' +
          'ven.'
      end
    end
  end
end
