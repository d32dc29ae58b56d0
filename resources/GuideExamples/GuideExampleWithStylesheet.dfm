object PageContainer1: TPageContainer1
  Left = 0
  Top = 0
  Width = 800
  Height = 600
  Caption = 'Basic Example with Stylesheet'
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
    Height = 380
    Style.BackgroundColor = 15790320
    Style.FontFamily = 'Arial'
    Style.Color = 3355443
    AutoSizeXY = asNone
    UseIFrame = False
    Title = 'Basic Example with Stylesheet'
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
        Text = 'Basic Example with Stylesheet'
      end
      object Subheading: TplLabel
        Left = 24
        Top = 46
        Width = 700
        Height = 15
        Style.FontSize = '13'
        Style.Color = 12903165
        AutoSizeXY = asY
        Text = 'Styles kept in one place and used by many elements.'
      end
    end
    object Styles: TplStyleSheet
      Left = 576
      Top = 96
      Width = 200
      Height = 128
      Style.Margin = '1'
      Style.MarginTop = '27'
      AutoSizeXY = asNone
      Expanded = True
      Visible = True
      object CardStyle: TplLabel
        Left = 1
        Top = 27
        Width = 198
        Height = 40
        Style.Border.Width = 1
        Style.Border.Color = 2394864
        Style.Border.Style = cbsSolid
        Style.FontSize = '14'
        Style.BackgroundColor = 15135999
        Style.LineHeight = '140%'
        AutoSizeXY = asNone
        Align = alTop
        Text = 'CardStyle'
      end
      object NavStyle: TplLink
        Left = 1
        Top = 67
        Width = 198
        Height = 30
        Style.Padding = 5
        Style.FontSize = '14'
        Style.Color = 8802079
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Align = alTop
        Text = 'NavStyle'
        StyleOver.BackgroundColor = 16248552
        StyleOver.Color = 2394864
        StyleOver.TextDecoration = [ctdUnderline]
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
      end
      object TitleStyle: TplLabel
        Left = 1
        Top = 97
        Width = 198
        Height = 30
        Style.FontSize = '18'
        Style.Color = 8802079
        Style.FontWeight = cfwBold
        AutoSizeXY = asNone
        Align = alTop
        Text = 'TitleStyle'
      end
    end
    object Navigation: TplPanel
      Left = 24
      Top = 96
      Width = 176
      Height = 140
      Use = CardStyle
      AutoSizeXY = asNone
      object NavTitle: TplLabel
        Left = 12
        Top = 10
        Width = 150
        Height = 25
        Use = TitleStyle
        AutoSizeXY = asY
        Text = 'Pages'
      end
      object HomeLink: TplLink
        Left = 12
        Top = 40
        Width = 150
        Height = 28
        Use = NavStyle
        AutoSizeXY = asNone
        Text = 'Home'
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        LinkAnchor = Content
      end
      object AboutLink: TplLink
        Left = 12
        Top = 72
        Width = 150
        Height = 28
        Use = NavStyle
        AutoSizeXY = asNone
        Text = 'About this example'
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        LinkAnchor = About
      end
      object MailLink: TplLink
        Left = 12
        Top = 104
        Width = 150
        Height = 28
        Use = NavStyle
        AutoSizeXY = asNone
        Text = 'Write to us'
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        Link = 'mailto:someone@example.com'
      end
    end
    object Content: TplPanel
      Left = 224
      Top = 96
      Width = 328
      Height = 160
      Use = CardStyle
      AutoSizeXY = asNone
      object ContentTitle: TplLabel
        Left = 16
        Top = 12
        Width = 296
        Height = 25
        Use = TitleStyle
        AutoSizeXY = asY
        Text = 'Welcome'
      end
      object ContentText: TplLabel
        Left = 16
        Top = 44
        Width = 296
        Height = 80
        Style.FontSize = '14'
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          'The style sheet on the right holds three styles. The panels here' +
          ' name CardStyle in their Use property, the links NavStyle and th' +
          'e headings TitleStyle.'
      end
    end
    object About: TplPanel
      Left = 224
      Top = 276
      Width = 552
      Height = 88
      Use = CardStyle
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
          '<b>Try it.</b> Select NavStyle in the style sheet and give it an' +
          'other colour: every link that uses it changes at once. A style s' +
          'heet is not part of the page itself; F5 shows only the elements.'
      end
    end
  end
end
