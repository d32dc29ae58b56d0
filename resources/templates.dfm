object BasicHTMLElements: TBasicHTMLElements
  Left = 0
  Top = 0
  Width = 800
  Height = 600
  object plStyleSheet1: TplPage
    Left = 0
    Top = 0
    Width = 800
    Height = 600
    Style.FontSize = '16'
    Style.BackgroundColor = 16777215
    Style.FontFamily = 'Times New Roman'
    AutoSizeXY = asNone
    UseIFrame = False
    object p: TplLink
      Left = 0
      Top = 0
      Width = 100
      Height = 20
      Style.MarginLeft = '0'
      Style.MarginTop = '1em'
      Style.MarginRight = '0'
      Style.MarginBottom = '1em'
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object li: TplLink
      Left = 0
      Top = 20
      Width = 100
      Height = 20
      Style.Display = cdsListItem
      AutoSizeXY = asNone
    end
    object ul: TplLink
      Left = 0
      Top = 40
      Width = 100
      Height = 20
      Style.PaddingLeft = 40
      Style.MarginTop = '1em'
      Style.MarginBottom = '1em'
      Style.Display = cdsBlock
      Style.ListStyleType = clsDisk
      AutoSizeXY = asNone
    end
    object ol: TplLink
      Left = 0
      Top = 60
      Width = 100
      Height = 20
      Style.ListStyleType = clsDecimal
      Use = ul
      AutoSizeXY = asNone
    end
    object menu: TplLink
      Left = 0
      Top = 80
      Width = 100
      Height = 20
      Use = ul
      AutoSizeXY = asNone
    end
    object dir: TplLink
      Left = 0
      Top = 100
      Width = 100
      Height = 20
      Use = ul
      AutoSizeXY = asNone
    end
    object blockquote: TplLink
      Left = 0
      Top = 120
      Width = 100
      Height = 20
      Style.MarginLeft = '40'
      Style.MarginTop = '1em'
      Style.MarginRight = '40'
      Style.MarginBottom = '1em'
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object address: TplLink
      Left = 0
      Top = 140
      Width = 100
      Height = 20
      Style.FontStyle = cfsItalic
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object center: TplLink
      Left = 0
      Top = 160
      Width = 100
      Height = 20
      Style.TextAlign = ctaCenter
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object h1: TplLink
      Left = 0
      Top = 180
      Width = 100
      Height = 20
      Style.FontSize = '2em'
      Style.MarginLeft = '0'
      Style.MarginTop = '0.67em'
      Style.MarginRight = '0'
      Style.MarginBottom = '0.67em'
      Style.FontWeight = cfwBold
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object h2: TplLink
      Left = 0
      Top = 200
      Width = 100
      Height = 20
      Style.FontSize = '1.5em'
      Style.MarginLeft = '0'
      Style.MarginTop = '0.83em'
      Style.MarginRight = '0'
      Style.MarginBottom = '0.83em'
      Style.FontWeight = cfwBold
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object h3: TplLink
      Left = 0
      Top = 220
      Width = 100
      Height = 20
      Style.FontSize = '1.17em'
      Style.MarginLeft = '0'
      Style.MarginTop = '1em'
      Style.MarginRight = '0'
      Style.MarginBottom = '1em'
      Style.FontWeight = cfwBold
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object h4: TplLink
      Left = 0
      Top = 240
      Width = 100
      Height = 20
      Style.MarginLeft = '0'
      Style.MarginTop = '1.33em'
      Style.MarginRight = '0'
      Style.MarginBottom = '1.33em'
      Style.FontWeight = cfwBold
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object h5: TplLink
      Left = 0
      Top = 260
      Width = 100
      Height = 20
      Style.FontSize = '0.83em'
      Style.MarginLeft = '0'
      Style.MarginTop = '1.67em'
      Style.MarginRight = '0'
      Style.MarginBottom = '1.67em'
      Style.FontWeight = cfwBold
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object h6: TplLink
      Left = 0
      Top = 280
      Width = 100
      Height = 20
      Style.FontSize = '0.67em'
      Style.MarginLeft = '0'
      Style.MarginTop = '2.33em'
      Style.MarginRight = '0'
      Style.MarginBottom = '2.33em'
      Style.FontWeight = cfwBold
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object b: TplLink
      Left = 0
      Top = 300
      Width = 100
      Height = 20
      Style.FontWeight = cfwBolder
      AutoSizeXY = asNone
    end
    object strong: TplLink
      Left = 0
      Top = 320
      Width = 100
      Height = 20
      Use = b
      AutoSizeXY = asNone
    end
    object i: TplLink
      Left = 0
      Top = 340
      Width = 100
      Height = 20
      Style.FontStyle = cfsItalic
      AutoSizeXY = asNone
    end
    object cite: TplLink
      Left = 0
      Top = 360
      Width = 100
      Height = 20
      Use = i
      AutoSizeXY = asNone
    end
    object em: TplLink
      Left = 0
      Top = 380
      Width = 100
      Height = 20
      Use = i
      AutoSizeXY = asNone
    end
    object dfn: TplLink
      Left = 0
      Top = 400
      Width = 100
      Height = 20
      Use = i
      AutoSizeXY = asNone
    end
    object u: TplLink
      Left = 0
      Top = 420
      Width = 100
      Height = 20
      Style.TextDecoration = [ctdUnderline]
      AutoSizeXY = asNone
    end
    object ins: TplLink
      Left = 0
      Top = 440
      Width = 100
      Height = 20
      Use = u
      AutoSizeXY = asNone
    end
    object s: TplLink
      Left = 0
      Top = 460
      Width = 100
      Height = 20
      Style.TextDecoration = [ctdLineThrough]
      AutoSizeXY = asNone
    end
    object strike: TplLink
      Left = 0
      Top = 480
      Width = 100
      Height = 20
      Use = s
      AutoSizeXY = asNone
    end
    object del: TplLink
      Left = 0
      Top = 500
      Width = 100
      Height = 20
      Use = s
      AutoSizeXY = asNone
    end
    object blink: TplLink
      Left = 0
      Top = 520
      Width = 100
      Height = 20
      Style.TextDecoration = [ctdBlink]
      AutoSizeXY = asNone
    end
    object big: TplLink
      Left = 0
      Top = 540
      Width = 100
      Height = 20
      Style.FontSize = 'larger'
      AutoSizeXY = asNone
    end
    object small: TplLink
      Left = 0
      Top = 560
      Width = 100
      Height = 20
      Style.FontSize = 'smaller'
      AutoSizeXY = asNone
    end
    object sup: TplLink
      Left = 0
      Top = 580
      Width = 100
      Height = 20
      Style.FontSize = 'smaller'
      Style.VerticalAlign = 'super'
      AutoSizeXY = asNone
    end
    object sub: TplLink
      Left = 0
      Top = 600
      Width = 100
      Height = 20
      Style.FontSize = 'smaller'
      Style.VerticalAlign = 'sub'
      AutoSizeXY = asNone
    end
    object nobr: TplLink
      Left = 0
      Top = 620
      Width = 100
      Height = 20
      Style.WhiteSpace = cwsNowrap
      AutoSizeXY = asNone
    end
    object hr: TplLink
      Left = 0
      Top = 640
      Width = 100
      Height = 20
      Style.BorderTop.Width = 1
      Style.BorderTop.Color = 10066329
      Style.BorderTop.Style = cbsSolid
      Style.BorderBottom.Width = 1
      Style.BorderBottom.Color = 14079702
      Style.BorderBottom.Style = cbsSolid
      Style.MarginTop = '0.5em'
      Style.MarginBottom = '0.5em'
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object dl: TplLink
      Left = 0
      Top = 660
      Width = 100
      Height = 20
      Style.MarginLeft = '1'
      Style.MarginTop = '1em'
      Style.MarginBottom = '1em'
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object dt: TplLink
      Left = 0
      Top = 680
      Width = 100
      Height = 20
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object dd: TplLink
      Left = 0
      Top = 700
      Width = 100
      Height = 20
      Style.MarginLeft = '40'
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object tt: TplLink
      Left = 0
      Top = 720
      Width = 100
      Height = 20
      Style.FontFamily = 'monospace'
      AutoSizeXY = asNone
    end
    object code: TplLink
      Left = 0
      Top = 740
      Width = 100
      Height = 20
      Use = tt
      AutoSizeXY = asNone
    end
    object kbd: TplLink
      Left = 0
      Top = 760
      Width = 100
      Height = 20
      Use = tt
      AutoSizeXY = asNone
    end
    object samp: TplLink
      Left = 0
      Top = 780
      Width = 100
      Height = 20
      Use = tt
      AutoSizeXY = asNone
    end
    object a: TplLink
      Left = 0
      Top = 800
      Width = 100
      Height = 20
      Style.Color = 16711680
      Style.TextDecoration = [ctdUnderline]
      Style.Cursor = ccuPointer
      AutoSizeXY = asNone
    end
    object edit: TplLink
      Left = 0
      Top = 820
      Width = 100
      Height = 20
      Style.Border.Width = 2
      Style.Border.Style = cbsInset
      Style.Padding = 1
      Style.FontSize = '14'
      Style.BackgroundColor = 16777215
      Style.WhiteSpace = cwsPre
      Style.FontFamily = 'Microsoft Sans Serif'
      Style.Color = 0
      Style.FontStyle = cfsNormal
      Style.FontWeight = cfwNormal
      Style.TextDecoration = [ctdNone]
      AutoSizeXY = asNone
    end
    object memo: TplLink
      Left = 0
      Top = 840
      Width = 100
      Height = 20
      Style.FontSize = '13'
      Style.FontFamily = 'Courier New, Courier, monospace'
      Use = edit
      AutoSizeXY = asNone
    end
    object filebutton: TplLink
      Left = 0
      Top = 860
      Width = 100
      Height = 20
      Style.Border.Width = 2
      Style.Border.Style = cbsOutset
      Style.PaddingLeft = 9
      Style.PaddingTop = 1
      Style.PaddingRight = 9
      Style.PaddingBottom = 3
      Style.BackgroundColor = -16777201
      Style.TextAlign = ctaCenter
      Style.WhiteSpace = cwsNowrap
      Style.Cursor = ccuDefault
      Style.FontFamily = 'Microsoft Sans Serif'
      Style.Color = 0
      Style.FontStyle = cfsNormal
      Style.FontWeight = cfwNormal
      Style.TextDecoration = [ctdNone]
      StyleOverDown.Border.Style = cbsInset
      StyleOverDown.PaddingLeft = 10
      StyleOverDown.PaddingTop = 2
      StyleOverDown.PaddingRight = 8
      StyleOverDown.PaddingBottom = 2
      AutoSizeXY = asNone
    end
    object button: TplLink
      Left = 0
      Top = 880
      Width = 100
      Height = 20
      Style.FontSize = '13'
      Style.Cursor = ccuDefault
      Use = filebutton
      AutoSizeXY = asNone
    end
    object checkboxnormal: TplLink
      Left = 0
      Top = 900
      Width = 100
      Height = 20
      Style.MarginLeft = '4'
      Style.MarginTop = '4'
      Style.MarginRight = '3'
      Style.MarginBottom = '0'
      Style.VerticalAlign = 'baseline'
      ImageType = bitImage
      AutoSizeXY = asNone
    end
    object checkboxdown: TplLink
      Left = 0
      Top = 920
      Width = 100
      Height = 20
      Use = checkboxnormal
      AutoSizeXY = asNone
    end
    object radiobuttonnormal: TplLink
      Left = 0
      Top = 940
      Width = 100
      Height = 20
      Style.MarginLeft = '5'
      Style.MarginTop = '4'
      Style.MarginRight = '3'
      Style.MarginBottom = '0'
      Style.VerticalAlign = 'baseline'
      Use = checkboxnormal
      AutoSizeXY = asNone
    end
    object radiobuttondown: TplLink
      Left = 0
      Top = 960
      Width = 100
      Height = 20
      Use = radiobuttonnormal
      AutoSizeXY = asNone
    end
    object newchar: TplLink
      Left = 0
      Top = 980
      Width = 100
      Height = 20
      Style.BackgroundColor = 65535
      AutoSizeXY = asNone
    end
    object unknown_element: TplLink
      Left = 0
      Top = 1000
      Width = 100
      Height = 20
      Style.TextDecoration = [ctdLineThrough]
      AutoSizeXY = asNone
    end
    object for_small_caps: TplLabel
      Left = 0
      Top = 1020
      Width = 100
      Height = 20
      Style.FontSize = '0.8em'
      AutoSizeXY = asNone
    end
    object uniw: TplLabel
      Left = 0
      Top = 1040
      Width = 100
      Height = 20
      Style.BackgroundColor = 13303807
      AutoSizeXY = asNone
    end
    object listbox: TplLabel
      Left = 0
      Top = 1060
      Width = 100
      Height = 20
      Style.PaddingLeft = 0
      Style.PaddingTop = 1
      Style.PaddingRight = 0
      Style.PaddingBottom = 1
      Style.FontSize = '13'
      Style.FontFamily = 'Microsoft Sans Serif'
      Use = edit
      AutoSizeXY = asNone
    end
    object listboxitem: TplLabel
      Left = 0
      Top = 1080
      Width = 100
      Height = 20
      Style.PaddingLeft = 3
      Style.PaddingRight = 3
      Style.WhiteSpace = cwsNowrap
      Style.Display = cdsBlock
      AutoSizeXY = asNone
    end
    object selectedlistboxitem: TplLabel
      Left = 0
      Top = 1100
      Width = 100
      Height = 20
      Style.BackgroundColor = -16777203
      Style.Color = 16777215
      Style.Display = cdsBlock
      Use = listboxitem
      AutoSizeXY = asNone
    end
    object menupopup: TplLabel
      Left = 0
      Top = 1120
      Width = 100
      Height = 20
      Style.Border.Style = cbsSolid
      Style.BorderTop.Color = 11711154
      Style.BorderLeft.Color = 11711154
      Style.BorderBottom.Color = 0
      Style.BorderRight.Color = 0
      Use = listbox
      AutoSizeXY = asNone
    end
    object hidden: TplLabel
      Left = 0
      Top = 1140
      Width = 100
      Height = 20
      Style.Visibility = cviHidden
      AutoSizeXY = asNone
    end
  end
end
