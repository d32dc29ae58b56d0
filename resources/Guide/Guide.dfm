object PageContainer1: TPageContainer1
  Left = 0
  Top = 0
  Width = 800
  Height = 600
  Caption = 'Guide'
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
    Height = 424
    Style.BackgroundColor = 15790320
    Style.FontFamily = 'Arial'
    Style.Color = 3355443
    AutoSizeXY = asNone
    UseIFrame = False
    Title = 'PAGELOOM Guide'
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
        Text = 'PAGELOOM Guide'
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
          'Five steps from an empty page to a web site. This document is a ' +
          'page you can edit.'
      end
    end
    object Steps: TplPanel
      Left = 24
      Top = 96
      Width = 480
      Height = 264
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.Padding = 16
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object StepsText: TplLabel
        Left = 16
        Top = 16
        Width = 446
        Height = 228
        Style.FontSize = '14'
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          '<ol><li><b>Place</b>: choose an element in the palette (Panel, L' +
          'abel, Link, ...), then click on the page, or drag out the size i' +
          't should have.</li><li><b>Move</b>: drag it with the mouse. Ctrl' +
          '+arrows move it by one pixel, Ctrl+Shift+arrows by a grid step, ' +
          'Shift+arrows change its size. Hold Alt while dragging to ignore ' +
          'the grid.</li><li><b>Undo</b>: Ctrl+Z takes back the last change' +
          ', Shift+Ctrl+Z does it again.</li><li><b>Preview</b>: F5 generat' +
          'es the site and opens it in your browser.</li><li><b>Save</b>: C' +
          'trl+S saves the document. The guide opens as a copy, so you choo' +
          'se where it goes.</li></ol>'
      end
    end
    object TryMe: TplPanel
      Left = 536
      Top = 96
      Width = 240
      Height = 88
      Style.Border.Width = 3
      Style.Border.Color = 2394864
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 15135999
      AutoSizeXY = asNone
      object TryMeText: TplLabel
        Left = 16
        Top = 16
        Width = 202
        Height = 48
        Style.FontSize = '14'
        AutoSizeXY = asY
        Text = 
          '<b>Try me.</b> Drag this box somewhere else, then press Ctrl+Z t' +
          'o put it back.'
      end
    end
    object More: TplPanel
      Left = 536
      Top = 200
      Width = 240
      Height = 160
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object MoreText: TplLabel
        Left = 16
        Top = 16
        Width = 208
        Height = 80
        Style.FontSize = '14'
        AutoSizeXY = asY
        Text = 
          '<b>More</b><br/>Tools, Guide opens four small examples. Tools, T' +
          'utorial and Menu Tutorial build a site and a menu.'
      end
      object Reference: TplLink
        Left = 16
        Top = 112
        Width = 208
        Height = 32
        Style.Border.Width = 2
        Style.Border.Color = 11890479
        Style.Border.Style = cbsSolid
        Style.Padding = 6
        Style.FontSize = '14'
        Style.BackgroundColor = 16248552
        Style.TextAlign = ctaCenter
        Style.FontFamily = 'Arial'
        Style.Color = 8802079
        Style.TextDecoration = [ctdNone]
        AutoSizeXY = asNone
        Text = 'HTML and CSS at the W3C'
        StyleOver.BackgroundColor = 16777215
        StyleOver.TextDecoration = [ctdUnderline]
        Layout = ltButton
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        Link = 'https://www.w3.org/standards/'
        Target = '_blank'
      end
    end
    object Note: TplLabel
      Left = 24
      Top = 384
      Width = 752
      Height = 14
      Style.FontSize = '12'
      Style.Color = 8421504
      AutoSizeXY = asY
      Text = 
        'Select an element and look at its properties to see how it is ma' +
        'de: every panel, label and link here is an ordinary element.'
    end
  end
end
