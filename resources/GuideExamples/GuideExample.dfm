object PageContainer1: TPageContainer1
  Left = 0
  Top = 0
  Width = 800
  Height = 600
  Caption = 'Basic Example'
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
    Height = 360
    Style.BackgroundColor = 15790320
    Style.FontFamily = 'Arial'
    Style.Color = 3355443
    AutoSizeXY = asNone
    UseIFrame = False
    Title = 'Basic Example'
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
        Text = 'Basic Example'
      end
      object Subheading: TplLabel
        Left = 24
        Top = 46
        Width = 700
        Height = 15
        Style.FontSize = '13'
        Style.Color = 12903165
        AutoSizeXY = asY
        Text = 
          'A header, a column of links and a content panel: the usual parts' +
          ' of a page.'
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
          'This page is made of three panels placed on the page. Labels car' +
          'ry the text and links lead on. Select a panel and drag it, or ch' +
          'ange its colours in its properties, then press F5 to see the res' +
          'ult.'
      end
    end
    object About: TplPanel
      Left = 224
      Top = 256
      Width = 552
      Height = 88
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object AboutText: TplLabel
        Left = 16
        Top = 12
        Width = 520
        Height = 60
        Style.FontSize = '14'
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          '<b>About this example.</b> The links on the left jump to a panel' +
          ' of this page or open a mail program: a link leads to an element' +
          ' (LinkAnchor), a page (LinkPage) or any address (Link).'
      end
    end
  end
end
