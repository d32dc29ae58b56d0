object PageContainer1: TPageContainer1
  Left = 0
  Top = 0
  Width = 800
  Height = 600
  Caption = 'Basic Example with Frames Layout'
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
    Height = 260
    Style.BackgroundColor = 15790320
    Style.FontFamily = 'Arial'
    Style.Color = 3355443
    AutoSizeXY = asNone
    UseIFrame = False
    Title = 'Basic Example with Frames Layout'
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
        Text = 'Basic Example with Frames Layout'
      end
      object Subheading: TplLabel
        Left = 24
        Top = 46
        Width = 700
        Height = 15
        Style.FontSize = '13'
        Style.Color = 12903165
        AutoSizeXY = asY
        Text = 'A fixed frame of links around pages that swap in place.'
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
        LinkPage = HomePage
      end
      object NewsLink: TplLink
        Left = 12
        Top = 66
        Width = 150
        Height = 28
        Style.Padding = 5
        Style.FontSize = '14'
        Style.Color = 8802079
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Text = 'News'
        StyleOver.BackgroundColor = 16248552
        StyleOver.TextDecoration = [ctdUnderline]
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        LinkPage = NewsPage
      end
      object ContactLink: TplLink
        Left = 12
        Top = 98
        Width = 150
        Height = 28
        Style.Padding = 5
        Style.FontSize = '14'
        Style.Color = 8802079
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Text = 'Contact'
        StyleOver.BackgroundColor = 16248552
        StyleOver.TextDecoration = [ctdUnderline]
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        LinkPage = ContactPage
      end
    end
    object Frames: TplPageControl
      Left = 224
      Top = 96
      Width = 552
      Height = 140
      ActivePage = HomePage
      FixedHeight = False
      object HomePage: TplPage
        Left = 224
        Top = 96
        Width = 552
        Height = 140
        Style.Border.Width = 1
        Style.Border.Color = 12298138
        Style.Border.Style = cbsSolid
        Style.BackgroundColor = 16777215
        AutoSizeXY = asNone
        UseIFrame = False
        Title = 'Home'
        object HomePageTitle: TplLabel
          Left = 16
          Top = 12
          Width = 520
          Height = 20
          Style.FontSize = '18'
          Style.FontWeight = cfwBold
          AutoSizeXY = asY
          Text = 'Home'
        end
        object HomePageText: TplLabel
          Left = 16
          Top = 44
          Width = 520
          Height = 40
          Style.FontSize = '14'
          Style.LineHeight = '140%'
          AutoSizeXY = asY
          Text = 
            'The links on the left stay in place while this area changes: it ' +
            'is a page control holding three pages, and each link names one o' +
            'f them in its LinkPage property.'
        end
      end
      object NewsPage: TplPage
        Left = 224
        Top = 96
        Width = 552
        Height = 140
        Style.Border.Width = 1
        Style.Border.Color = 12298138
        Style.Border.Style = cbsSolid
        Style.BackgroundColor = 16777215
        AutoSizeXY = asNone
        UseIFrame = False
        Title = 'News'
        object NewsPageTitle: TplLabel
          Left = 16
          Top = 12
          Width = 520
          Height = 24
          Style.FontSize = '18'
          Style.FontWeight = cfwBold
          AutoSizeXY = asY
          Text = 'News'
        end
        object NewsPageText: TplLabel
          Left = 16
          Top = 44
          Width = 520
          Height = 80
          Style.FontSize = '14'
          Style.LineHeight = '140%'
          AutoSizeXY = asY
          Text = 
            'This is the second page of the page control. In the editor, choo' +
            'se the page to work on with the page control'#39's ActivePage proper' +
            'ty; in the browser the links switch between the pages.'
        end
      end
      object ContactPage: TplPage
        Left = 224
        Top = 96
        Width = 552
        Height = 140
        Style.Border.Width = 1
        Style.Border.Color = 12298138
        Style.Border.Style = cbsSolid
        Style.BackgroundColor = 16777215
        AutoSizeXY = asNone
        UseIFrame = False
        Title = 'Contact'
        object ContactPageTitle: TplLabel
          Left = 16
          Top = 12
          Width = 520
          Height = 24
          Style.FontSize = '18'
          Style.FontWeight = cfwBold
          AutoSizeXY = asY
          Text = 'Contact'
        end
        object ContactPageText: TplLabel
          Left = 16
          Top = 44
          Width = 520
          Height = 80
          Style.FontSize = '14'
          Style.LineHeight = '140%'
          AutoSizeXY = asY
          Text = 
            'The third page. A page can hold anything a page holds: panels, l' +
            'abels, links, even another page control.'
        end
      end
    end
  end
end
