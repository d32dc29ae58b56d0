#!/usr/bin/env python3
"""Writes the documents the scale benchmark builds and opens.

  make_site.py site N OUT.dfm [HUGO_DIR]
      a site of N framed pages with 20 elements each (the page, a header with
      its title, four panels each holding a ~55-word label and two links, a
      footer); with HUGO_DIR also the same text as N markdown pages and a
      minimal template for the peer generator.
  make_site.py panels N OUT.dfm
      one page holding N elements (panels in rows of 100, every tenth a label).
  make_site.py SHAPE N OUT.dfm
      one page of another shape that grows with N, for bench/shapes.sh:
      aligned (N panels aligned to the top), menu (a menu of N links), tabs (a
      page control of N tab pages), refs (N labels naming other elements in
      their text), words (one label of N words), list (one label listing N items).
"""
import os
import sys

WORDS = ("Our workshop builds sturdy tables and chairs from local oak and ash. "
         "Every piece is <b>made by hand</b> in a small team that has worked together for years. "
         "We visit the forest, choose the trees and dry the timber ourselves, so you know where your "
         "furniture comes from. Ask us about <b>repairs</b> and custom sizes at any time.")
PLAIN = WORDS.replace("<b>", "**").replace("</b>", "**")


def quote(text):
    """A string value of the text form, cut into pieces of at most 64 characters."""
    text = text.replace("'", "''")
    parts = [text[i:i + 64] for i in range(0, len(text), 64)] or [""]
    if len(parts) == 1:
        return "'" + parts[0] + "'"
    return "\n" + " +\n".join("          '" + p + "'" for p in parts)


def obj(out, indent, name, cls, props, children=()):
    pad = "  " * indent
    out.append(f"{pad}object {name}: {cls}")
    for k, v in props:
        out.append(f"{pad}  {k} = {v}")
    for c in children:
        c(out, indent + 1)
    out.append(f"{pad}end")


def header(out):
    out.append("object PageContainer1: TPageContainer1")
    for k, v in (("Left", 0), ("Top", 0), ("Width", 1024), ("Height", 768), ("Caption", "'Scale'"),
                 ("Font.Charset", "DEFAULT_CHARSET"), ("Font.Color", "clWindowText"), ("Font.Height", -11),
                 ("Font.Name", "'MS Sans Serif'"), ("Font.Style", "[]"), ("MarkContentBegin", "True")):
        out.append(f"  {k} = {v}")


def page(i, n):
    p = f"P{i}"

    def panel(j):
        def build(out, ind):
            obj(out, ind, f"{p}Box{j}", "TplPanel",
                [("Left", 10 + (j % 2) * 390), ("Top", 60 + (j // 2) * 200), ("Width", 380), ("Height", 190),
                 ("Style.BackgroundColor", 15790320), ("Style.Border.Width", 1), ("Style.Border.Style", "cbsSolid"),
                 ("Style.Padding", 4), ("AutoSizeXY", "asNone")],
                [lambda o, k: obj(o, k, f"{p}Text{j}", "TplLabel",
                                  [("Left", 8), ("Top", 8), ("Width", 360), ("Height", 120), ("AutoSizeXY", "asY"),
                                   ("Text", quote(WORDS))]),
                 lambda o, k: obj(o, k, f"{p}Next{j}", "TplLink",
                                  [("Left", 8), ("Top", 150), ("Width", 100), ("Height", 20), ("AutoSizeXY", "asNone"),
                                   ("Text", "'Next page'"), ("LinkPage", f"P{i % n + 1}")]),
                 lambda o, k: obj(o, k, f"{p}More{j}", "TplLink",
                                  [("Left", 200), ("Top", 150), ("Width", 100), ("Height", 20), ("AutoSizeXY", "asNone"),
                                   ("Text", "'Read more'"), ("Link", "'https://example.org/more.html'")])])
        return build

    def build(out, ind):
        obj(out, ind, p, "TplPage",
            [("Left", (i - 1) % 10 * 100), ("Top", (i - 1) // 10 * 100), ("Width", 800), ("Height", 520),
             ("Style.BackgroundColor", 16777215), ("AutoSizeXY", "asNone"), ("UseIFrame", "True"),
             ("Title", f"'Page {i}'")],
            [lambda o, k: obj(o, k, f"{p}Head", "TplPanel",
                              [("Left", 0), ("Top", 0), ("Width", 800), ("Height", 50), ("Align", "alTop"),
                               ("Style.BackgroundColor", 8421376), ("AutoSizeXY", "asNone")],
                              [lambda o2, k2: obj(o2, k2, f"{p}Title", "TplLabel",
                                                  [("Left", 10), ("Top", 10), ("Width", 400), ("Height", 30),
                                                   ("AutoSizeXY", "asNone"), ("Style.FontSize", "'20'"),
                                                   ("Text", f"'Page {i}'")])])]
            + [panel(j) for j in range(4)]
            + [lambda o, k: obj(o, k, f"{p}Foot", "TplLabel",
                                [("Left", 0), ("Top", 490), ("Width", 800), ("Height", 30), ("Align", "alBottom"),
                                 ("AutoSizeXY", "asNone"), ("Text", "'Oak and Ash workshop, since 1990'")])])
    return build


def site(n, path, hugo):
    out = []
    header(out)
    rows = (n + 9) // 10
    obj(out, 1, "index", "TplPage",
        [("Left", 0), ("Top", 0), ("Width", 1000), ("Height", rows * 100), ("AutoSizeXY", "asNone"),
         ("UseIFrame", "False"), ("Title", "'Scale'")],
        [page(i, n) for i in range(1, n + 1)])
    out.append("end")
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")
    if not hugo:
        return
    os.makedirs(os.path.join(hugo, "content"), exist_ok=True)
    os.makedirs(os.path.join(hugo, "layouts", "_default"), exist_ok=True)
    with open(os.path.join(hugo, "config.toml"), "w") as f:
        f.write('baseURL = "/"\ntitle = "Scale"\ndisableKinds = ["taxonomy", "term", "RSS", "sitemap"]\n')
    with open(os.path.join(hugo, "layouts", "_default", "single.html"), "w") as f:
        f.write("<!DOCTYPE html><html><head><title>{{ .Title }}</title></head><body>{{ .Content }}</body></html>\n")
    with open(os.path.join(hugo, "layouts", "_default", "list.html"), "w") as f:
        f.write("<!DOCTYPE html><html><head><title>{{ .Title }}</title></head><body>"
                "{{ range .Pages }}<a href=\"{{ .RelPermalink }}\">{{ .Title }}</a>{{ end }}</body></html>\n")
    for i in range(1, n + 1):
        body = [f"+++\ntitle = \"Page {i}\"\n+++\n", f"# Page {i}\n"]
        for _ in range(4):
            body.append(PLAIN + "\n")
            body.append(f"[Next page](/p{i % n + 1}/) [Read more](https://example.org/more.html)\n")
        body.append("Oak and Ash workshop, since 1990\n")
        with open(os.path.join(hugo, "content", f"p{i}.md"), "w") as f:
            f.write("\n".join(body))


def panels(n, path):
    out = []
    header(out)
    kids = []
    for i in range(n):
        def build(o, k, i=i):
            if i % 10 == 9:
                obj(o, k, f"E{i + 1}", "TplLabel",
                    [("Left", i % 100 * 10), ("Top", i // 100 * 30), ("Width", 90), ("Height", 24),
                     ("AutoSizeXY", "asNone"), ("Text", f"'Label {i + 1}'")])
            else:
                obj(o, k, f"E{i + 1}", "TplPanel",
                    [("Left", i % 100 * 10), ("Top", i // 100 * 30), ("Width", 90), ("Height", 24),
                     ("Style.BackgroundColor", 0x101010 * (i % 15)), ("Style.Border.Width", 1),
                     ("Style.Border.Style", "cbsSolid"), ("AutoSizeXY", "asNone")])
        kids.append(build)
    obj(out, 1, "index", "TplPage",
        [("Left", 0), ("Top", 0), ("Width", 1000), ("Height", (n // 100 + 1) * 30), ("AutoSizeXY", "asNone"),
         ("UseIFrame", "False")], kids)
    out.append("end")
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")


def shape(kind, n, path):
    """One page whose content grows with n in the way `kind` names."""
    def row(i, cls, props):
        return lambda o, k: obj(o, k, f"E{i}", cls, [("Left", 0), ("Top", i * 24), ("Width", 300), ("Height", 24),
                                                    ("AutoSizeXY", "asNone")] + props)
    height = 768
    if kind == "aligned":
        kids = [row(i, "TplPanel", [("Align", "alTop"), ("Style.BackgroundColor", i % 200)]) for i in range(n)]
        height = n * 24 + 10
    elif kind == "menu":
        items = [row(i, "TplLink", [("Align", "alTop"), ("Text", f"'Item {i}'"), ("Link", f"'p{i}.html'"),
                                    ("StyleOver.BackgroundColor", 16777215)]) for i in range(n)]
        kids = [lambda o, k: obj(o, k, "Menu", "TplMenu", [("Left", 10), ("Top", 10), ("Width", 300), ("Height", 24 * n),
                                                          ("AutoSizeXY", "asNone"), ("MenuOptions", "[]")], items)]
        height = n * 24 + 40
    elif kind == "tabs":
        tabs = [lambda o, k, i=i: obj(o, k, f"T{i}", "TplPage",
                                      [("Left", 10), ("Top", 10), ("Width", 300), ("Height", 200), ("AutoSizeXY", "asNone")],
                                      [lambda o2, k2: obj(o2, k2, f"L{i}", "TplLabel",
                                                          [("Left", 5), ("Top", 5), ("Width", 200), ("Height", 20),
                                                           ("AutoSizeXY", "asNone"), ("Text", f"'Tab {i}'")])])
                for i in range(n)]
        kids = [lambda o, k: obj(o, k, "Tabs", "TplPageControl",
                                 [("Left", 4), ("Top", 4), ("Width", 320), ("Height", 240), ("ActivePage", "T0")], tabs)]
    elif kind == "refs":
        kids = [row(i, "TplLabel", [("Text", quote(f"see <E{max(0, i - 1)}>this</E{max(0, i - 1)}> and <b>that</b>"))])
                for i in range(n)]
        height = n * 24 + 10
    elif kind in ("words", "list"):
        text = (" ".join(f"<b>w{i}</b> word{i}" if i % 7 == 0 else f"word{i}" for i in range(n)) if kind == "words"
                else "<ul>" + "".join(f"<li>item {i}</li>" for i in range(n)) + "</ul>")
        kids = [lambda o, k: obj(o, k, "Text", "TplLabel", [("Left", 0), ("Top", 0), ("Width", 900), ("Height", 20),
                                                           ("AutoSizeXY", "asY"), ("Text", quote(text))])]
    else:
        sys.exit(__doc__)
    out = []
    header(out)
    obj(out, 1, "index", "TplPage", [("Left", 0), ("Top", 0), ("Width", 1000), ("Height", height),
                                     ("AutoSizeXY", "asNone"), ("UseIFrame", "False")], kids)
    out.append("end")
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    kind, count, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if kind == "site":
        site(count, target, sys.argv[4] if len(sys.argv) > 4 else None)
    elif kind == "panels":
        panels(count, target)
    else:
        shape(kind, count, target)
