object PageContainer1: TPageContainer1
  Left = 0
  Top = 0
  Width = 800
  Height = 600
  Caption = 'Menu Tutorial'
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
    Height = 336
    Style.BackgroundColor = 15790320
    Style.FontFamily = 'Arial'
    Style.Color = 3355443
    AutoSizeXY = asNone
    UseIFrame = False
    Title = 'Menu Tutorial'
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
        Text = 'Menu Tutorial'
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
          'A menu bar with a sub menu that opens when the mouse rests on it' +
          's item.'
      end
    end
    object MenuBar: TplMenu
      Left = 24
      Top = 96
      Width = 752
      Height = 32
      Style.BackgroundColor = 8802079
      AutoSizeXY = asNone
      MenuOptions = []
      ReactionTime = 400
      object HomeItem: TplLink
        Left = 0
        Top = 0
        Width = 120
        Height = 32
        Style.Padding = 7
        Style.FontSize = '14'
        Style.TextAlign = ctaCenter
        Style.FontFamily = 'Arial'
        Style.Color = 16777215
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Align = alLeft
        Text = 'Home'
        StyleOver.BackgroundColor = 2394864
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        LinkPage = index
      end
      object TopicsItem: TplLink
        Left = 120
        Top = 0
        Width = 120
        Height = 32
        Style.Padding = 7
        Style.FontSize = '14'
        Style.TextAlign = ctaCenter
        Style.FontFamily = 'Arial'
        Style.Color = 16777215
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Align = alLeft
        Text = 'Topics'
        StyleOver.BackgroundColor = 2394864
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        object TopicsMenu: TplMenu
          Left = 143
          Top = 127
          Width = 182
          Height = 92
          Style.Border.Width = 1
          Style.Border.Color = 12298138
          Style.Border.Style = cbsSolid
          Style.BackgroundColor = 16777215
          AutoSizeXY = asNone
          MenuOptions = []
          ReactionTime = 200
          object BarTopic: TplLink
            Left = 1
            Top = 1
            Width = 180
            Height = 30
            Style.Padding = 6
            Style.FontSize = '14'
            Style.FontFamily = 'Arial'
            Style.Color = 3355443
            Style.TextDecoration = [ctdNone]
            AutoSizeXY = asNone
            Align = alTop
            Text = 'The menu bar'
            StyleOver.BackgroundColor = 16248552
            StyleOver.Color = 8802079
            PreferDownStyles = True
            Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
            LinkAnchor = BarCard
          end
          object SubTopic: TplLink
            Left = 1
            Top = 31
            Width = 180
            Height = 30
            Style.Padding = 6
            Style.FontSize = '14'
            Style.FontFamily = 'Arial'
            Style.Color = 3355443
            Style.TextDecoration = [ctdNone]
            AutoSizeXY = asNone
            Align = alTop
            Text = 'Sub menus'
            StyleOver.BackgroundColor = 16248552
            StyleOver.Color = 8802079
            PreferDownStyles = True
            Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
            LinkAnchor = SubCard
          end
          object TryTopic: TplLink
            Left = 1
            Top = 61
            Width = 180
            Height = 30
            Style.Padding = 6
            Style.FontSize = '14'
            Style.FontFamily = 'Arial'
            Style.Color = 3355443
            Style.TextDecoration = [ctdNone]
            AutoSizeXY = asNone
            Align = alTop
            Text = 'Try it'
            StyleOver.BackgroundColor = 16248552
            StyleOver.Color = 8802079
            PreferDownStyles = True
            Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
            LinkAnchor = TryCard
          end
        end
      end
      object W3CItem: TplLink
        Left = 240
        Top = 0
        Width = 120
        Height = 32
        Style.Padding = 7
        Style.FontSize = '14'
        Style.TextAlign = ctaCenter
        Style.FontFamily = 'Arial'
        Style.Color = 16777215
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Align = alLeft
        Text = 'W3C'
        StyleOver.BackgroundColor = 2394864
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        Link = 'https://www.w3.org/'
        Target = '_blank'
      end
    end
    object BarCard: TplPanel
      Left = 24
      Top = 152
      Width = 235
      Height = 160
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object BarCardTitle: TplLabel
        Left = 16
        Top = 12
        Width = 203
        Height = 20
        Style.FontSize = '18'
        Style.FontWeight = cfwBold
        AutoSizeXY = asY
        Text = 'The menu bar'
      end
      object BarCardText: TplLabel
        Left = 16
        Top = 44
        Width = 203
        Height = 80
        Style.FontSize = '14'
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          'Choose DHTML Menu in the palette and draw a bar. Its items are l' +
          'inks inside it; aligned to the left they stand side by side.'
      end
    end
    object SubCard: TplPanel
      Left = 283
      Top = 152
      Width = 235
      Height = 160
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object SubCardTitle: TplLabel
        Left = 16
        Top = 12
        Width = 203
        Height = 20
        Style.FontSize = '18'
        Style.FontWeight = cfwBold
        AutoSizeXY = asY
        Text = 'Sub menus'
      end
      object SubCardText: TplLabel
        Left = 16
        Top = 44
        Width = 203
        Height = 100
        Style.FontSize = '14'
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          'Place a menu inside a link and it becomes that item'#39's sub menu. ' +
          'Its items are aligned to the top, so they stand one below the ot' +
          'her.'
      end
    end
    object TryCard: TplPanel
      Left = 541
      Top = 152
      Width = 235
      Height = 160
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object TryCardTitle: TplLabel
        Left = 16
        Top = 12
        Width = 203
        Height = 20
        Style.FontSize = '18'
        Style.FontWeight = cfwBold
        AutoSizeXY = asY
        Text = 'Try it'
      end
      object TryCardText: TplLabel
        Left = 16
        Top = 44
        Width = 203
        Height = 80
        Style.FontSize = '14'
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          'Sub menus stay hidden in the editor. Press F5 and rest the mouse' +
          ' on Topics; a click on an item leads to the box it names.'
      end
    end
  end
end
