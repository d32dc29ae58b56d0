object PageContainer1: TPageContainer1
  Left = 0
  Top = 0
  Width = 800
  Height = 600
  Caption = 'Tutorial'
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
    Height = 456
    Style.BackgroundColor = 15790320
    Style.FontFamily = 'Arial'
    Style.Color = 3355443
    AutoSizeXY = asNone
    UseIFrame = False
    Title = 'Tutorial'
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
        Text = 'Tutorial'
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
          'Build a small page step by step; the right column shows each par' +
          't finished.'
      end
    end
    object Steps: TplPanel
      Left = 24
      Top = 96
      Width = 480
      Height = 336
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object StepsText: TplLabel
        Left = 16
        Top = 12
        Width = 436
        Height = 308
        Style.FontSize = '14'
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          '<ol><li><b>A header.</b> Choose Panel in the palette and draw it' +
          ' across the top. Set its Align to alTop and give it a background' +
          ' colour in its Style.</li><li><b>A title.</b> Put a Label on the' +
          ' header and type its text. Labels take simple markup such as &lt' +
          ';b&gt;, &lt;i&gt; and &lt;br/&gt;.</li><li><b>Links.</b> A Link ' +
          'leads to an address (Link), an element of the page (LinkAnchor) ' +
          'or a page (LinkPage). With Layout set to ltButton it looks like ' +
          'a button.</li><li><b>Mouse states.</b> Besides Style a link has ' +
          'StyleOver, StyleDown and StyleOverDown: the looks when the mouse' +
          ' is over it, presses it, or both.</li><li><b>Look and publish.</' +
          'b> F5 shows the site in the browser. Publish in the Publish menu' +
          ' sends it to the server named in the main page'#39's FTPURL.</li></o' +
          'l>'
      end
    end
    object Sample: TplPanel
      Left = 528
      Top = 96
      Width = 248
      Height = 336
      Style.Border.Width = 1
      Style.Border.Color = 12298138
      Style.Border.Style = cbsSolid
      Style.BackgroundColor = 16777215
      AutoSizeXY = asNone
      object SampleTitle: TplLabel
        Left = 16
        Top = 12
        Width = 216
        Height = 20
        Style.FontSize = '18'
        Style.FontWeight = cfwBold
        AutoSizeXY = asY
        Text = 'The parts'
      end
      object SampleMarkup: TplLabel
        Left = 16
        Top = 44
        Width = 216
        Height = 40
        Style.FontSize = '14'
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 'A label with <b>bold</b>, <i>italic</i><br/>and a second line.'
      end
      object SampleButton: TplLink
        Left = 16
        Top = 120
        Width = 216
        Height = 36
        Style.Border.Width = 2
        Style.Border.Color = 2394864
        Style.Border.Style = cbsSolid
        Style.Padding = 8
        Style.FontSize = '14'
        Style.BackgroundColor = 15135999
        Style.TextAlign = ctaCenter
        Style.FontFamily = 'Arial'
        AutoSizeXY = asNone
        Text = 'A button link'
        StyleDown.BackgroundColor = 2394864
        StyleDown.Color = 16777215
        StyleOver.BackgroundColor = 12903165
        Layout = ltButton
        PreferDownStyles = True
        Options = [loDownIfMenu, loDownIfMouseDown, loDownIfURL]
        LinkAnchor = Steps
      end
      object SampleNote: TplLabel
        Left = 16
        Top = 172
        Width = 216
        Height = 72
        Style.FontSize = '13'
        Style.Color = 8421504
        Style.LineHeight = '140%'
        AutoSizeXY = asY
        Text = 
          'Press F5 and move the mouse over the button: it takes its StyleO' +
          'ver look, and its StyleDown look while the button is pressed.'
      end
    end
  end
end
