// Label text: the markup parsed into styled spans over the characters shown,
// the elements a label names, and the characters broken into lines.
#include "documents/pagecontainer.h"
#include "elements/labellayout.h"
#include "elements/labelmemo.h"
#include "elements/labeltext.h"
#include "elements/pllabel.h"
#include "elements/pllink.h"
#include "elements/plform.h"
#include "elements/templates.h"
#include "generator/warnings.h"
#include "model/resolve.h"

#include "qtprint.h"

#include "withgui.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTextLayout>
#include <cmath>
#include <QFile>
#include <QGuiApplication>

#include <cmath>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

using namespace pl;

namespace {

constexpr TCSSColor Red = 0x0000FF, Blue = 0xFF0000; // 0x00BBGGRR

// A document whose root page holds `elements` (written with LF, read with CRLF).
void load(TPageContainer& doc, const char* elements) {
    QByteArray text = QByteArray("object PageContainer1: TPageContainer1\n"
                                 "  MarkContentBegin = True\n"
                                 "  object index: TplPage\n"
                                 "    Left = 0\n    Top = 0\n    Width = 800\n    Height = 600\n"
                                 "    AutoSizeXY = asNone\n    UseIFrame = False\n") +
                      elements + "  end\nend\n";
    TWarnings errors;
    doc.loadFromBytes(text.replace("\n", "\r\n"), errors);
    ASSERT_EQ(errors.lineCount(), 0) << errors.text().toStdString();
}

template <class T> T* get(const TPageContainer& doc, const char* name) {
    return dynamic_cast<T*>(doc.findComponent(QString::fromLatin1(name)));
}

TLabelText parse(TplLabel& label, const char* text) {
    label.setText(QString::fromUtf8(text));
    return ParseLabelText(label, true);
}

// The characters shown, placeholders made visible: an empty element's place
// as '#', a forced break as '|'.
QString shown(const TLabelText& t) {
    QString s = t.plain;
    s.replace(QChar(EmptyElementChar), QLatin1Char('#'));
    s.replace(QChar(LineBreakChar), QLatin1Char('|'));
    return s;
}

// For each character the tag names of the spans around it, outermost first
// ("b/i"; "." for the root alone), separated by blanks.
QString paths(const TLabelText& t) {
    QStringList all;
    for (std::size_t i = 0; i < t.charSpans.size(); ++i) {
        QStringList names;
        for (const TStyleTree* s = t.charSpans[i]; s && s->parent; s = s->parent)
            names.prepend(s->tagName);
        all << (names.isEmpty() ? QStringLiteral(".") : names.join(QLatin1Char('/')));
    }
    return all.join(QLatin1Char(' '));
}

// Labels of every kind a test needs: element names double as tag names.
const char* const styledElements =
    "    object L: TplLabel\n    end\n"
    "    object Hidden: TplLabel\n      Style.Display = cdsNone\n    end\n"
    "    object Pic: TplLabel\n      ImageType = bitImage\n    end\n"
    "    object Pre: TplLabel\n      Style.WhiteSpace = cwsPre\n    end\n"
    "    object Up: TplLabel\n      Style.TextTransform = cttUppercase\n    end\n"
    "    object Low: TplLabel\n      Style.TextTransform = cttLowercase\n    end\n"
    "    object Cap: TplLabel\n      Style.TextTransform = cttCapitalize\n    end\n"
    "    object Sc: TplLabel\n      Style.FontVariant = cfvSmallCaps\n    end\n"
    "    object Em: TplLabel\n      Style.FontSize = '20'\n    end\n";

using pl::test::WithGui;

} // namespace

// ---- parsing

TEST(LabelText, TagsMakeSpansOverThePlainText) {
    struct Case {
        const char* text;
        const char* shown;
        const char* paths;
    };
    const Case cases[] = {
        {"<B>x</b>y", "xy", "b ."},
        // A closing tag that does not match the open span is ignored.
        {"<b>x</i>y</b>z", "xyz", "b b ."},
        {"<b><b>x</b>y</b>z", "xyz", "b/b b ."},
        // Spans still open close at the end.
        {"<b>x<i>y", "xy", "b b/i"},
        {"x<br>y<BR/>z</br>w", "x|y|z|w", ". . . . . . ."},
        {"<i>x<br/>y</i>", "x|y", "i i i"},
        {"x<br />y", "x|y", ". . ."},
        // Empty elements and empty spans keep one place.
        {"<x/>y", "#y", "x ."},
        {"<b></b>y", "#y", "b ."},
        {"<b>", "#", "b"},
        // No tag is void: "<hr>" takes the rest of the text, "<hr/>" only the rule.
        {"a<hr>b", "ab", ". hr"},
        {"a<hr/>b", "a#b", ". hr ."},
        {"a<!-- <b> -->b", "ab", ". ."},
        {"a < b", "a < b", ". . . . ."},
        {"a <b", "a <b", ". . . ."},
        {"<?php echo 1?>", "?", "."},
        {"x<?a <b> c?>y", "x?y", ". . ."},
        {"&lt;b&gt;x", "<b>x", ". . . ."},
    };
    TPageContainer doc;
    load(doc, styledElements);
    TplLabel& label = *get<TplLabel>(doc, "L");
    for (const Case& c : cases) {
        const TLabelText t = parse(label, c.text);
        EXPECT_EQ(shown(t), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(paths(t), QString::fromUtf8(c.paths)) << c.text;
        EXPECT_EQ(t.charTrack.size(), std::size_t(t.plain.size())) << c.text;
    }

    // Tag positions and the ranges of the plain text each span covers.
    const TLabelText t = parse(label, "a<b>xy</b><i>z");
    ASSERT_EQ(t.root->children.size(), 2u);
    const TStyleTree& b = *t.root->children[0];
    const TStyleTree& i = *t.root->children[1];
    EXPECT_EQ(std::make_pair(b.openPos, b.closePos), std::make_pair(3, 9));
    EXPECT_EQ(std::make_pair(b.firstChar, b.endChar), std::make_pair(1, 3));
    EXPECT_EQ(std::make_pair(i.openPos, i.closePos), std::make_pair(12, 0));
    EXPECT_EQ(std::make_pair(i.firstChar, i.endChar), std::make_pair(3, 4));
    EXPECT_EQ(t.root->endChar, 4);
}

TEST(LabelText, BlanksCollapseAndReferencesDecode) {
    const std::pair<const char*, const char*> cases[] = {
        {"a \t\n b", "a b"},
        {" a  b ", "a b "},
        {"a <b> b</b>", "a b"},
        {"a<b> b</b>", "a b"},
        {"<b> a</b>", "a"},
        {"<p> x</p>", "x"},
        {"a<p> x</p>", "ax"},
        {"<p>a</p><p> b</p>", "ab"},
        {"a <!-- c --> b", "a b"},
        // A break is no text: the piece before it decides.
        {"a <br> b", "a |b"},
        {"a<br> b", "a| b"},
        {"a <x/> b", "a #b"},
        {"a<pre> x  y\tz\n</pre>  w", "a x  y\tz| w"},
        {"&amp;lt;", "&lt;"},
        {"&#65;&#x41;", "AA"},
        {"&nosuch;", "&nosuch;"},
        {"&amp &amp;", "&amp &"},
        {"&#000000065;", "A"},
        {"&#0000000065;", "&#0000000065;"}, // more than 10 characters before the ";"
        {"a&nbsp; &nbsp;b", "a\u00a0 \u00a0b"},
    };
    TPageContainer doc;
    load(doc, styledElements);
    TplLabel& label = *get<TplLabel>(doc, "L");
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(shown(parse(label, text)), QString::fromUtf8(expected)) << text;
}

TEST(LabelText, HiddenSpansDropTheirTextAndPicturesCloseAtOnce) {
    TPageContainer doc;
    load(doc, styledElements);
    TplLabel& label = *get<TplLabel>(doc, "L");
    TLabelText t = parse(label, "a<hidden>b<br>c<x/><b></b></hidden>d");
    EXPECT_EQ(shown(t), QStringLiteral("ad"));
    EXPECT_EQ(paths(t), QStringLiteral(". ."));

    // An element or template showing its picture is one place, its text outside.
    t = parse(label, "a<PIC>b</pic>c<checkboxnormal>d</checkboxnormal>");
    EXPECT_EQ(shown(t), QStringLiteral("a#bc#d"));
    EXPECT_EQ(paths(t), QStringLiteral(". pic . . checkboxnormal ."));
    EXPECT_TRUE(t.charSpans[1]->isReplaced);
    EXPECT_TRUE(t.charSpans[4]->isReplaced);
}

TEST(LabelText, TextTransformAndSmallCaps) {
    const std::pair<const char*, const char*> cases[] = {
        {"<up>ab&auml;</up>c", "ABÄc"},
        {"<low>AB&Auml;</low>C", "abäC"},
        {"<cap>hello wORLD x1y</cap>", "Hello WORLD X1y"},
        // The word goes on across spans.
        {"<cap>hel</cap><cap>lo</cap>", "Hello"},
    };
    TPageContainer doc;
    load(doc, styledElements);
    TplLabel& label = *get<TplLabel>(doc, "L");
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(shown(parse(label, text)), QString::fromUtf8(expected)) << text;

    const TLabelText t = parse(label, "<sc>Hello w&ouml;RLD</sc>");
    EXPECT_EQ(shown(t), QStringLiteral("HELLO WÖRLD"));
    EXPECT_EQ(paths(t),
              QStringLiteral("sc sc/for_small_caps sc/for_small_caps sc/for_small_caps sc/for_small_caps sc "
                             "sc/for_small_caps sc/for_small_caps sc sc sc"));
    // One smaller span for each run of lower-case letters.
    const TStyleTree* caps = t.charSpans[1];
    EXPECT_EQ(t.charSpans[4], caps);
    EXPECT_EQ(t.charSpans[7], t.charSpans[6]);
    EXPECT_NE(t.charSpans[6], caps);
    EXPECT_EQ(caps->styleSource, FindTemplate(QStringLiteral("for_small_caps")));
    EXPECT_FLOAT_EQ(caps->fontSizePx, 0.8f * t.charSpans[0]->fontSizePx);
    EXPECT_EQ(std::make_pair(caps->firstChar, caps->endChar), std::make_pair(1, 5));
}

// A tag with attributes is the tag its first word names, as the browser
// reads the page; HTML's plain inline tags take the look around them.
TEST(LabelText, TagsWithAttributesAndPlainInlineTags) {
    TPageContainer doc;
    load(doc, styledElements);
    TplLabel& label = *get<TplLabel>(doc, "L");
    const TLabelText t = parse(label, "<p style=\"color:red\">a</p>b<span title=\"t\">c</span>d<nosuch x=\"1\">e</nosuch>");
    ASSERT_EQ(t.plain, QStringLiteral("abcde"));
    EXPECT_EQ(t.charSpans[0]->styleSource, FindTemplate(QStringLiteral("p")));
    EXPECT_TRUE(t.charSpans[0]->isBlock);
    EXPECT_EQ(t.charSpans[1], t.root.get()); // </p> closed the paragraph
    EXPECT_EQ(t.charSpans[2]->styleSource, nullptr);
    EXPECT_EQ(t.charSpans[3], t.root.get());
    EXPECT_EQ(t.charSpans[4]->styleSource, FindTemplate(QStringLiteral("unknown_element")));
}

// Renaming an element rewrites the tags that name it in every label, also
// in labels that never read their text.
TEST(LabelText, RenamingAnElementRewritesItsTags) {
    TPageContainer doc;
    load(doc, styledElements);
    TplLabel& label = *get<TplLabel>(doc, "L");
    label.setText(QStringLiteral("see <Em>this</Em> and <em/> or <Emma>that</Emma>"));
    get<TplLabel>(doc, "Em")->setName(QStringLiteral("Big2"));
    EXPECT_EQ(label.text(), QStringLiteral("see <Big2>this</Big2> and <Big2/> or <Emma>that</Emma>"));
}

TEST(LabelText, StyleSourcesAndFontSizes) {
    TPageContainer doc;
    load(doc, styledElements);
    TplLabel& label = *get<TplLabel>(doc, "L");
    const TLabelText t =
        parse(label, "<EM>a</EM><i>b</i><nosuch>c</nosuch><big>d<small>e</small></big><h1>f</h1>");
    ASSERT_EQ(t.plain.size(), 6);
    const TStyleTree* em = t.charSpans[0];
    EXPECT_EQ(em->styleSource, get<TplLabel>(doc, "Em"));
    EXPECT_TRUE(em->isElementRef);
    EXPECT_EQ(t.charSpans[1]->styleSource, FindTemplate(QStringLiteral("i")));
    EXPECT_FALSE(t.charSpans[1]->isElementRef);
    EXPECT_EQ(t.charSpans[2]->styleSource, FindTemplate(QStringLiteral("unknown_element")));
    EXPECT_EQ(t.charSpans[2]->tagName, QStringLiteral("nosuch"));

    // Sizes are relative to the enclosing span's.
    const float base = t.root->fontSizePx;
    EXPECT_FLOAT_EQ(em->fontSizePx, 20);
    EXPECT_FLOAT_EQ(t.charSpans[1]->fontSizePx, base);
    // <big> and <small> step as the browser steps them.
    EXPECT_FLOAT_EQ(t.charSpans[3]->fontSizePx, 1.2f * base);
    EXPECT_FLOAT_EQ(t.charSpans[4]->fontSizePx, base);
    EXPECT_FLOAT_EQ(t.charSpans[5]->fontSizePx, 2 * base);
    EXPECT_TRUE(t.charSpans[5]->isBlock);
    EXPECT_FALSE(t.charSpans[3]->isBlock);
    EXPECT_EQ(t.charSpans[0]->whiteSpace, cwsNormal);
    EXPECT_EQ(parse(label, "<pre>x</pre>").charSpans[0]->whiteSpace, cwsPre);
}

TEST(LabelText, ContentAroundTheTextAndAnEmptyText) {
    TPageContainer doc;
    load(doc, "    object L: TplLabel\n"
              "      Style.ContentBefore = '[<i>'\n"
              "      Style.ContentAfter = ']'\n"
              "    end\n"
              "    object Plain: TplLabel\n    end\n"
              "    object Top: TplLabel\n      Align = alTop\n    end\n");
    TplLabel& label = *get<TplLabel>(doc, "L");
    // Markup in the content is parsed with the text.
    TLabelText t = parse(label, "x<br>y");
    EXPECT_EQ(shown(t), QStringLiteral("[x|y]"));
    EXPECT_EQ(paths(t), QStringLiteral(". i i i i"));
    const std::vector<std::pair<int, int>> track = {{0, 0}, {1, 2}, {3, 5}, {6, 7}, {0, 0}};
    EXPECT_EQ(t.charTrack, track);

    EXPECT_EQ(shown(ParseLabelText(*get<TplLabel>(doc, "Plain"))), QStringLiteral(" "));
    EXPECT_EQ(shown(ParseLabelText(*get<TplLabel>(doc, "Top"))), QString());
}

TEST(LabelText, CharTrackGivesEachCharactersSource) {
    using Track = std::vector<std::pair<int, int>>;
    const std::pair<const char*, Track> cases[] = {
        {"a  b", {{1, 2}, {2, 4}, {4, 5}}},
        {"&#65;x", {{1, 6}, {6, 7}}},
        {"a<!--c-->b", {{1, 10}, {10, 11}}},
        {"<?p?>", {{1, 6}}},
        {"<b>x</b>", {{4, 5}}},
        {"a<br>b", {{1, 2}, {3, 5}, {6, 7}}},
        // A tag's own place: the range of its name.
        {"<x/>y", {{2, 3}, {5, 6}}},
        {"<em></em>", {{2, 4}}},
        {"<pic>", {{2, 5}}},
    };
    TPageContainer doc;
    load(doc, styledElements);
    TplLabel& label = *get<TplLabel>(doc, "L");
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse(label, text).charTrack, expected) << text;
    // Laying out asks for no track, and gets the same characters without one.
    label.setText(QStringLiteral("a<br>b"));
    const TLabelText plain = ParseLabelText(label);
    EXPECT_TRUE(plain.charTrack.empty());
    EXPECT_EQ(plain.plain, parse(label, "a<br>b").plain);
}

TEST(LabelText, SpansResolveThroughSourcesEnclosingSpansAndTheLabel) {
    TPageContainer doc;
    load(doc, "    object L: TplLabel\n"
              "      Style.Color = 255\n"
              "      Style.TextDecoration = [ctdOverline]\n"
              "    end\n"
              "    object Tab: TplLink\n"
              "      Style.Color = 65280\n"
              "      StyleDown.Color = 16711680\n"
              "      Down = True\n"
              "    end\n");
    TplLabel& label = *get<TplLabel>(doc, "L");
    const TLabelText t =
        parse(label, "<u><s>a</s></u><b>b</b><a href=\"#\">c</a><p><i>d</i></p><tab>e</tab><nosuch>f</nosuch>");
    ASSERT_EQ(t.plain.size(), 6);
    auto resolve = [&](const TStyleTree* span, TPropChoose prop, int edge = 0) {
        TCascaded c;
        EXPECT_TRUE(ResolveSpanCSS(label, *span, prop, edge, c)) << span->tagName.toStdString();
        return c;
    };
    auto at = [&](int i) { return t.charSpans[std::size_t(i)]; };

    // Decorations of the enclosing spans and of the label add up.
    const TCSSTextDecorations deco = resolve(at(0), pcTextDecoration).textDecoration;
    EXPECT_TRUE(deco.contains(ctdUnderline));
    EXPECT_TRUE(deco.contains(ctdLineThrough));
    EXPECT_TRUE(deco.contains(ctdOverline));
    EXPECT_FALSE(resolve(at(1), pcTextDecoration).textDecoration.contains(ctdUnderline));
    EXPECT_TRUE(resolve(at(2), pcTextDecoration).textDecoration.contains(ctdUnderline));
    EXPECT_TRUE(resolve(at(5), pcTextDecoration).textDecoration.contains(ctdLineThrough));
    EXPECT_EQ(resolve(t.root.get(), pcTextDecoration).textDecoration.bits(),
              TCSSTextDecorations{ctdOverline}.bits());

    EXPECT_EQ(resolve(at(1), pcColor).color, Red);  // from the label
    EXPECT_EQ(resolve(at(2), pcColor).color, Blue); // from the "a" template
    EXPECT_EQ(resolve(at(3), pcColor).color, Red);  // through "i" and "p"
    EXPECT_EQ(resolve(at(4), pcColor).color, Blue); // the link shows its down state, not its normal green
    ASSERT_EQ(at(3)->parent->tagName, QStringLiteral("p"));
    EXPECT_EQ(resolve(at(3)->parent, pcMargin, 1).margin, QStringLiteral("1em"));
    // Margins are not inherited: the "i" inside "p" has none.
    TCascaded c;
    EXPECT_FALSE(ResolveSpanCSS(label, *at(3), pcMargin, 1, c));
}

// While a label is laid out its own answers are kept and handed to every span
// that asks: each property and edge must get the answer it would get afresh,
// the first time and when kept, with ancestors' values and per-edge styles.
TEST(LabelText, KeptLabelAnswersEqualFreshOnes) {
    TPageContainer doc;
    load(doc, "    object Box: TplPanel\n"
              "      Style.Color = 255\n"
              "      Style.FontFamily = 'Georgia'\n"
              "      Style.LetterSpacing = '2'\n"
              "      Style.Cursor = ccuPointer\n"
              "      object L: TplLink\n"
              "        Style.FontSize = '13'\n"
              "        Style.BorderLeft.Width = 1\n"
              "        Style.BorderTop.Width = 3\n"
              "        Style.Border.Style = cbsSolid\n"
              "        Style.MarginRight = '5'\n"
              "        Style.PaddingBottom = 7\n"
              "        Style.TextDecoration = [ctdOverline]\n"
              "        StyleOver.Color = 65280\n"
              "      end\n"
              "    end\n"
              "    object Other: TplLabel\n"
              "      Style.Color = 16711680\n"
              "    end\n");
    TplLink& label = *get<TplLink>(doc, "L");
    const TLabelText t = parse(label, "a<b>b</b><p style=\"margin:2px\">c<i>d</i></p>");
    std::vector<const TStyleTree*> spans{t.root.get()};
    for (const TStyleTree* s : t.charSpans)
        if (std::find(spans.begin(), spans.end(), s) == spans.end()) spans.push_back(s);
    ASSERT_GE(spans.size(), 4u);
    struct Answer {
        bool found;
        QString text;
        bool operator==(const Answer&) const = default;
    };
    auto ask = [&](const TStyleTree* s, int prop, int edge) {
        TCascaded c;
        const bool found = ResolveSpanCSS(label, *s, TPropChoose(prop), edge, c);
        return Answer{found, found ? ResolvedValueText(TPropChoose(prop), c) : QString()};
    };
    auto compare = [&] {
        std::vector<Answer> fresh;
        for (const TStyleTree* s : spans)
            for (int prop = 0; prop < 40; ++prop)
                for (int edge = 0; edge <= 4; ++edge) fresh.push_back(ask(s, prop, edge));
        const LabelAnswersScope kept(label);
        int differing = 0, found = 0;
        for (int round = 0; round < 2; ++round) {
            std::size_t i = 0;
            for (const TStyleTree* s : spans)
                for (int prop = 0; prop < 40; ++prop)
                    for (int edge = 0; edge <= 4; ++edge, ++i) {
                        const Answer a = ask(s, prop, edge);
                        found += a.found;
                        if (!(a == fresh[i])) {
                            ++differing;
                            ADD_FAILURE() << "span " << s->tagName.toStdString() << " property " << prop << " edge "
                                          << edge << " round " << round << ": " << a.text.toStdString()
                                          << " instead of " << fresh[i].text.toStdString();
                        }
                    }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(found, 0);
    };
    compare();
    // Values that differ by edge reach the right edge.
    {
        const LabelAnswersScope kept(label);
        EXPECT_EQ(ask(t.root.get(), pcBorderWidth, 1).text, ask(t.root.get(), pcBorderWidth, 1).text);
        EXPECT_NE(ask(t.root.get(), pcBorderWidth, 1).text, ask(t.root.get(), pcBorderWidth, 2).text);
        EXPECT_EQ(ask(t.root.get(), pcColor, 0).text, ask(spans.back(), pcColor, 0).text);
        // Another label laid out meanwhile answers for itself.
        TplLabel& other = *get<TplLabel>(doc, "Other");
        const TLabelText otherText = parse(other, "x");
        TCascaded c;
        ASSERT_TRUE(ResolveSpanCSS(other, *otherText.root, pcColor, 0, c));
        EXPECT_EQ(c.color, Blue);
    }
    // A label shown in another state answers for that state.
    label.setMouseInside(true);
    label.RecomputeState();
    ASSERT_EQ(label.state(), hsOver);
    compare();
    {
        const LabelAnswersScope kept(label);
        EXPECT_EQ(ask(t.root.get(), pcColor, 0).text, ResolvedValueText(pcColor, [] {
                      TCascaded c;
                      c.color = 0x00FF00;
                      return c;
                  }()));
    }
}

// A tag's style attribute reaches the browser as written, so the editor
// shows its declarations too, before those of the tag's template; an "a"
// without an address is plain text in the browser.
TEST(LabelText, StyleAttributesAndAnchorsWithoutAddress) {
    TPageContainer doc;
    load(doc, "    object L: TplLabel\n      Style.Color = 255\n    end\n");
    TplLabel& label = *get<TplLabel>(doc, "L");
    const TLabelText t = parse(label,
                               "<p style=\"color:#00F; Font-Weight:bold\">a</p>"
                               "<b style='font-weight:normal;font-size:20px'>b</b>"
                               "<a href=\"x\" style=\"text-decoration:none;color:rgb(0,255,0)\">c</a>"
                               "<a>d</a>"
                               "<span style=\"color:nonsense;font-family:Georgia;white-space:nowrap\">e</span>"
                               "<i style=\"background:rgba(255,0,0,0.5) !important\">f</i>");
    ASSERT_EQ(t.plain.size(), 6);
    auto at = [&](int i) { return t.charSpans[std::size_t(i)]; };
    auto resolve = [&](int i, TPropChoose prop) {
        TCascaded c;
        EXPECT_TRUE(ResolveSpanCSS(label, *at(i), prop, 0, c)) << i << " " << int(prop);
        return c;
    };
    EXPECT_EQ(resolve(0, pcColor).color, Blue);
    EXPECT_EQ(resolve(0, pcFontWeight).fontWeight, cfwBold);
    EXPECT_TRUE(at(0)->isBlock); // the "p" template still gives the rest
    EXPECT_EQ(resolve(1, pcFontWeight).fontWeight, cfwNormal);
    EXPECT_FLOAT_EQ(at(1)->fontSizePx, 20);
    EXPECT_EQ(resolve(2, pcColor).color, TCSSColor(0x00FF00));
    auto decorations = [&](int i) {
        TCascaded d;
        ResolveSpanCSS(label, *at(i), pcTextDecoration, 0, d);
        return d.textDecoration;
    };
    EXPECT_FALSE(decorations(2).contains(ctdUnderline));
    // The bare "a" looks like the label's text: its colour, no underline.
    EXPECT_EQ(resolve(3, pcColor).color, Red);
    EXPECT_FALSE(decorations(3).contains(ctdUnderline));
    EXPECT_EQ(resolve(4, pcColor).color, Red); // an invalid value is passed over
    EXPECT_EQ(resolve(4, pcFontFamily).fontFamily, QStringLiteral("Georgia"));
    EXPECT_EQ(resolve(4, pcWhiteSpace).whiteSpace, cwsNowrap);
    EXPECT_EQ(resolve(5, pcBackgroundColor).color, TCSSColor(0x7F0000FF)); // alpha 128 of 255
}

// ---- elements a label names

class LabelTextReferences : public WithGui {};

TEST_F(LabelTextReferences, DeletingANamedElementParsesAgain) {
    TPageContainer doc;
    load(doc, "    object Em: TplLabel\n    end\n"
              "    object Note: TplLabel\n    end\n"
              "    object L: TplLabel\n      Text = '<em>a</em><NOTE>b</NOTE>'\n    end\n");
    auto* label = get<TplLabel>(doc, "L");
    auto* em = get<TplLabel>(doc, "Em");
    auto* note = get<TplLabel>(doc, "Note");
    TLabelLayout* layout = label->TextLayout(UnboundedWidth);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->text.charSpans[0]->styleSource, em);
    EXPECT_EQ(em->inlineUsedBy(), std::vector<TplCustomPanel*>{label});
    EXPECT_EQ(note->inlineUsedBy(), std::vector<TplCustomPanel*>{label});

    delete em;
    layout = label->TextLayout(UnboundedWidth);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->text.charSpans[0]->styleSource, FindTemplate(QStringLiteral("em")));
    EXPECT_FALSE(layout->text.charSpans[0]->isElementRef);
    EXPECT_EQ(layout->text.charSpans[1]->styleSource, note);

    delete note;
    layout = label->TextLayout(UnboundedWidth);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->text.charSpans[1]->styleSource, FindTemplate(QStringLiteral("unknown_element")));
}

TEST_F(LabelTextReferences, DestroyingTheLabelLeavesTheElementsLists) {
    TPageContainer doc;
    load(doc, "    object Note: TplLabel\n    end\n"
              "    object L: TplLabel\n      Text = '<note>a</note>'\n    end\n");
    auto* label = get<TplLabel>(doc, "L");
    auto* note = get<TplLabel>(doc, "Note");
    ASSERT_NE(label->TextLayout(UnboundedWidth), nullptr);
    ASSERT_EQ(note->inlineUsedBy(), std::vector<TplCustomPanel*>{label});
    delete label;
    EXPECT_TRUE(note->inlineUsedBy().empty());
    note->setName(QStringLiteral("Renamed")); // tells its inline users: none left
    delete note;
}

// A label whose text no longer names an element leaves that element's list.
TEST_F(LabelTextReferences, ATextNoLongerNamingAnElementLeavesItsList) {
    TPageContainer doc;
    load(doc, "    object Note: TplLabel\n    end\n"
              "    object L: TplLabel\n      Text = '<note>a</note>'\n    end\n");
    auto* label = get<TplLabel>(doc, "L");
    auto* note = get<TplLabel>(doc, "Note");
    ASSERT_NE(label->TextLayout(UnboundedWidth), nullptr);
    label->setText(QStringLiteral("a"));
    ASSERT_NE(label->TextLayout(UnboundedWidth), nullptr);
    EXPECT_TRUE(note->inlineUsedBy().empty());
}

// ---- lines

class LabelLayout : public WithGui {
  protected:
    void SetUp() override {
        WithGui::SetUp();
        if (IsSkipped()) return;
        load(
            doc,
            "    object L: TplLabel\n      Width = 300\n    end\n"
            "    object Righted: TplLabel\n      Width = 300\n      Style.TextAlign = ctaRight\n    end\n"
            "    object Centered: TplLabel\n      Width = 300\n      Style.TextAlign = ctaCenter\n    end\n"
            "    object Justified: TplLabel\n      Width = 300\n      Style.TextAlign = ctaJustify\n    end\n"
            "    object Auto: TplLabel\n      AutoSizeXY = asXY\n    end\n"
            "    object Pre: TplLabel\n      Style.WhiteSpace = cwsPre\n    end\n");
    }
    TplLabel* label(const char* name = "L") { return get<TplLabel>(doc, name); }
    // The geometry of a layout, kept when the label's text changes again.
    struct Lines {
        std::vector<TLabelLine> lines;
        int naturalWidth = 0, totalHeight = 0;
    };
    // Lays out `text` in label `name` for a content `width`.
    Lines lay(const char* text, int width = UnboundedWidth, const char* name = "L") {
        TplLabel* l = label(name);
        l->setText(QString::fromUtf8(text));
        const TLabelLayout* layout = l->TextLayout(width);
        EXPECT_NE(layout, nullptr);
        if (!layout) return {};
        return {layout->lines, layout->naturalWidth, layout->totalHeight};
    }
    int lineHeight() { return lay("a").totalHeight; }
    TPageContainer doc;
};

TEST_F(LabelLayout, LinesBreakAtBlanksAndAWordTooWideOverflows) {
    const int full = lay("aaa bbb").lines[0].contentWidth;
    const Lines l = lay("aaa bbb ccc", full);
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(std::make_pair(l.lines[0].firstChar, l.lines[0].endChar), std::make_pair(0, 7));
    EXPECT_EQ(std::make_pair(l.lines[1].firstChar, l.lines[1].endChar), std::make_pair(8, 11));
    EXPECT_EQ(l.lines[0].contentWidth, full);
    EXPECT_TRUE(l.lines[0].softBreak);
    EXPECT_EQ(l.totalHeight, 2 * lineHeight());

    // A word wider than the label stays whole on its line.
    const char* word = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    const int wide = lay(word).lines[0].contentWidth;
    ASSERT_GT(wide, 200);
    const Lines over = lay(word, 100);
    ASSERT_EQ(over.lines.size(), 1u);
    EXPECT_EQ(over.naturalWidth, wide);
    const Lines two = lay((QByteArray(word) + " " + word).constData(), 100);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.lines[1].firstChar, 31);
}

TEST_F(LabelLayout, BreaksBlocksAndWhiteSpaceDecideTheLines) {
    const std::pair<const char*, int> cases[] = {
        {"aaa bbb ccc", 3},
        {"a<b>b</b>c", 1},
        {"a<br/>b", 2},
        {"a<br/>b<br>c", 3},
        {"a<p>b</p>c", 3},
        {"a<hr/>b", 3},
        {"<ul><li>x</li><li>y</li></ul>", 2},
        {"<nobr>aaa bbb</nobr> ccc", 2},
        {"<pre>aaa bbb</pre>", 1},
        {"<pre>aaa\nbbb</pre>", 2},
        {"aaa&nbsp;bbb", 1},
    };
    for (const auto& [text, count] : cases) {
        const Lines l = lay(text, 1); // every break the text allows
        EXPECT_EQ(l.lines.size(), std::size_t(count)) << text;
    }
    EXPECT_EQ(lay("a<br/>b<br>c").totalHeight, 3 * lineHeight());
}

TEST_F(LabelLayout, BlockMarginsCollapse) {
    const int h = lineHeight();
    const int m = int(std::lround(label()->FontSizePx())); // "1em" margins of p and ul
    ASSERT_GT(m, 0);
    const std::pair<const char*, int> cases[] = {
        {"<p>a</p>", h + 2 * m},
        {"<p>a</p><p>b</p>", 2 * h + 3 * m},
        {"<p>a</p>b", 2 * h + 2 * m},
        {"<p></p>a", h + m},
        {"<ul><li>x</li><li>y</li></ul>", 2 * h + 2 * m},
        {"<p><ul><li>x</li></ul></p>", h + 2 * m},
    };
    for (const auto& [text, height] : cases)
        EXPECT_EQ(lay(text).totalHeight, height) << text;

    const Lines list = lay("<ul><li>x</li><li>y</li></ul>");
    for (const TLabelLine& line : list.lines)
        EXPECT_EQ(line.insets[0], 40);
    const Lines quote = lay("<blockquote>x</blockquote>", 300);
    EXPECT_EQ(quote.lines[0].availWidth, 300 - 80);
}

TEST_F(LabelLayout, SpansOfOneSourceHaveTheirOwnBoxes) {
    // Spans of one tag share what their source gives them, but margins in
    // ems follow each span's own font size.
    TplLabel* l = label();
    l->setText(QStringLiteral("<p>a</p><p style=\"font-size:30px\">b</p><p>c</p><big><p>d</p></big><p>e</p>"));
    const TLabelLayout* layout = l->TextLayout(UnboundedWidth);
    ASSERT_NE(layout, nullptr);
    std::vector<const TStyleTree*> ps;
    std::function<void(const TStyleTree&)> walk = [&](const TStyleTree& s) {
        if (s.tagName == QLatin1String("p")) ps.push_back(&s);
        for (const auto& c : s.children) walk(*c);
    };
    walk(*layout->text.root);
    ASSERT_EQ(ps.size(), 5u);
    const int m = int(std::lround(label()->FontSizePx()));
    const int expected[] = {m, 30, m, int(std::lround(ps[3]->fontSizePx)), m};
    for (std::size_t i = 0; i < ps.size(); ++i) {
        EXPECT_EQ(ps[i]->insets[1], expected[i]) << i; // top margin
        EXPECT_EQ(ps[i]->insets[3], expected[i]) << i; // bottom margin
    }
    EXPECT_GT(ps[3]->insets[1], m);
}

// Spans of one source under different parents inherit from their own
// parents: fonts and spacing are not handed from one such span to another.
TEST_F(LabelLayout, SpansOfOneSourceInheritFromTheirOwnParents) {
    TplLabel* l = label();
    auto widths = [&](const char* text, int runLength) {
        l->setText(QString::fromUtf8(text));
        const TLabelLayout* layout = l->TextLayout(UnboundedWidth);
        std::vector<int> out;
        if (!layout) return out;
        for (std::size_t i = 0; i < layout->advance.size(); i += std::size_t(runLength))
            out.push_back(std::accumulate(layout->advance.begin() + std::ptrdiff_t(i),
                                          layout->advance.begin() + std::ptrdiff_t(i + std::size_t(runLength)), 0));
        return out;
    };
    const std::vector<int> spaced =
        widths("<b>ab</b><span style=\"letter-spacing:6px\"><b>ab</b></span><b>ab</b>", 2);
    // Runs carry each other's fractions of a pixel: a run may take one more or less.
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_NEAR(spaced[1], spaced[0] + 12, 1);
    EXPECT_NEAR(spaced[2], spaced[0], 1);
    const std::vector<int> faces =
        widths("<b>iiii</b><span style=\"font-family:monospace\"><b>iiii</b></span><b>iiii</b>", 4);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_GT(faces[1], faces[0] + 4); // a monospaced i is as wide as an m
    EXPECT_NEAR(faces[2], faces[0], 1);
}

TEST_F(LabelLayout, TextAlignOffsetsLines) {
    const int w = lay("a").lines[0].contentWidth;
    EXPECT_EQ(lay("a", 300, "Righted").lines[0].x, 300 - w);
    EXPECT_EQ(lay("a", 300, "Centered").lines[0].x, (300 - w) / 2);
    EXPECT_EQ(lay("<blockquote>a</blockquote>", 300, "Centered").lines[0].x, (220 - w) / 2);
    EXPECT_EQ(lay("<center>a</center>", 300).lines[0].x, (300 - w) / 2);

    const char* text = "aaa bbb ccc ddd eee fff ggg";
    // A few pixels more than the first three words, too few for the fourth.
    const int narrow = lay("aaa bbb ccc").lines[0].contentWidth + 5;
    const Lines j = lay(text, narrow, "Justified");
    ASSERT_GE(j.lines.size(), 3u);
    for (std::size_t i = 0; i + 1 < j.lines.size(); ++i) {
        EXPECT_TRUE(j.lines[i].softBreak) << i;
        EXPECT_EQ(j.lines[i].contentWidth, narrow) << i;
    }
    EXPECT_EQ(j.lines.back().x, 0);
    EXPECT_LT(j.lines.back().contentWidth, narrow);
    // A line ended by a break keeps to the left.
    const Lines broken = lay("aaa bbb<br>ccc", 300, "Justified");
    EXPECT_EQ(broken.lines[0].contentWidth, lay("aaa bbb").lines[0].contentWidth);
    EXPECT_EQ(broken.lines[0].x, 0);
}

TEST_F(LabelLayout, AnAutoWidthLabelFitsItsTextWithAPixelToSpare) {
    const Lines l = lay("Some text");
    EXPECT_EQ(l.naturalWidth, l.lines[0].contentWidth + 1);
    TplLabel* a = label("Auto");
    a->setText(QStringLiteral("Some text"));
    EXPECT_EQ(a->width(), l.naturalWidth);
    const int shortWidth = a->width();
    a->setText(QStringLiteral("Some longer text"));
    EXPECT_GT(a->width(), shortWidth);
    EXPECT_EQ(a->TextSize(UnboundedWidth), QSize(a->width(), lineHeight()));
    a->setText(QStringLiteral("Some<br>longer text"));
    EXPECT_EQ(a->TextSize(UnboundedWidth).height(), 2 * lineHeight());
}

// A run that shows nothing keeps a label's size, not its lines: every change
// that lays a kept label out again must give the same size without them.
TEST_F(LabelLayout, LabelsWithoutKeptLayoutsSizeAsLabelsWithThem) {
    const char* const elements = "    object Em: TplLabel\n      Style.FontSize = '30'\n    end\n"
                                 "    object Fixed: TplLabel\n      Width = 120\n    end\n"
                                 "    object Auto: TplLabel\n      AutoSizeXY = asXY\n    end\n";
    TPageContainer kept, released;
    load(kept, elements);
    struct Restore {
        ~Restore() { TplCustomLabel::setKeepTextLayouts(true); }
    } restore;
    TplCustomLabel::setKeepTextLayouts(false);
    load(released, elements);
    const std::pair<const char*, std::function<void(TPageContainer&)>> steps[] = {
        {"text", [](TPageContainer& d) { get<TplLabel>(d, "Fixed")->setText(QStringLiteral("one two three four five six")); }},
        {"auto text", [](TPageContainer& d) { get<TplLabel>(d, "Auto")->setText(QStringLiteral("a<br>longer line")); }},
        {"width", [](TPageContainer& d) { get<TplLabel>(d, "Fixed")->setWidth(60); }},
        {"font size", [](TPageContainer& d) { get<TplLabel>(d, "Fixed")->style()->setFontSize(QStringLiteral("20")); }},
        {"named element", [](TPageContainer& d) { get<TplLabel>(d, "Auto")->setText(QStringLiteral("x <Em>big</Em>")); }},
        {"named element's style", [](TPageContainer& d) { get<TplLabel>(d, "Em")->style()->setFontSize(QStringLiteral("40")); }},
        {"width back", [](TPageContainer& d) { get<TplLabel>(d, "Fixed")->setWidth(120); }},
    };
    for (const auto& [what, step] : steps) {
        TplCustomLabel::setKeepTextLayouts(true);
        step(kept);
        TplCustomLabel::setKeepTextLayouts(false);
        step(released);
        for (const char* name : {"Fixed", "Auto"}) {
            const TplLabel* a = get<TplLabel>(kept, name);
            const TplLabel* b = get<TplLabel>(released, name);
            EXPECT_EQ(QSize(b->width(), b->height()), QSize(a->width(), a->height())) << what << ": " << name;
        }
    }
    // Painting lays the text out again: the label still has its lines.
    TplLabel* fixed = get<TplLabel>(released, "Fixed");
    const TLabelLayout* lines = fixed->TextLayout(fixed->width());
    ASSERT_NE(lines, nullptr);
    EXPECT_GT(lines->lines.size(), 1u);
}

// A line that holds only a forced break is as tall as a line of text.
TEST_F(LabelLayout, AnEmptyLineBetweenBreaksHasALinesHeight) {
    const Lines l = lay("a<br><br>b");
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_EQ(l.lines[1].height, lineHeight());
    EXPECT_EQ(l.totalHeight, 3 * lineHeight());
}

// Collapsible blanks next to a forced break or a block's end take no room.
TEST_F(LabelLayout, BlanksAtAHardBreakAreNotPartOfALine) {
    const std::pair<const char*, const char*> same[] = {
        {"a <br>b", "a<br>b"},
        {"a<br> b", "a<br>b"},
        {"<p>a</p> b", "<p>a</p>b"},
        {"a<br>\n", "a<br>"},
    };
    for (const auto& [text, plain] : same) {
        std::vector<std::pair<int, int>> expected;
        const Lines p = lay(plain, 300, "Righted");
        for (const TLabelLine& line : p.lines)
            expected.emplace_back(line.x, line.contentWidth);
        const int height = p.totalHeight;
        const Lines l = lay(text, 300, "Righted");
        std::vector<std::pair<int, int>> actual;
        for (const TLabelLine& line : l.lines)
            actual.emplace_back(line.x, line.contentWidth);
        EXPECT_EQ(actual, expected) << text;
        EXPECT_EQ(l.totalHeight, height) << text;
    }
}

// Arbitrary text never breaks the parse or the lines: every character has its
// span, spans cover their characters inside their parents, nesting stays bounded.
TEST_F(LabelLayout, ArbitraryTextKeepsTheTreeSound) {
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const QStringList pieces = {QStringLiteral("<b>"), QStringLiteral("</b>"), QStringLiteral("<p>"), QStringLiteral("</p>"),
                                QStringLiteral("<br/>"), QStringLiteral("<li>"), QStringLiteral("<x/>"), QStringLiteral("&amp;"),
                                QStringLiteral("&#"), QStringLiteral("<!--"), QStringLiteral("-->"), QStringLiteral("<?"),
                                QStringLiteral("?>"), QStringLiteral(" "), QStringLiteral("word"), QStringLiteral("<"),
                                QStringLiteral(">"), QStringLiteral("\t"), QStringLiteral("\u00e9"), QStringLiteral("<nobr>")};
    std::function<void(const TStyleTree&, int)> check = [&](const TStyleTree& s, int depth) {
        EXPECT_LE(depth, MaxSpanDepth);
        EXPECT_LE(s.firstChar, s.endChar);
        for (const auto& c : s.children) {
            EXPECT_EQ(c->parent, &s);
            EXPECT_GE(c->firstChar, s.firstChar);
            EXPECT_LE(c->endChar, s.endChar);
            check(*c, depth + 1);
        }
    };
    TPageContainer doc;
    auto* label = new TplLabel;
    label->setOwner(&doc);
    label->setName(QStringLiteral("Fuzzed"));
    label->setParent(doc.mainPage());
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int n = int(next() % 60);
        for (int i = 0; i < n; ++i) text += pieces[int(next() % pieces.size())];
        label->setText(text);
        const QSize size = label->TextSize(int(next() % 300));
        EXPECT_GE(size.height(), 0) << text.toStdString();
        const TLabelText parsed = ParseLabelText(*label);
        ASSERT_EQ(parsed.charSpans.size(), std::size_t(parsed.plain.size())) << text.toStdString();
        for (const TStyleTree* s : parsed.charSpans) ASSERT_NE(s, nullptr);
        check(*parsed.root, 1);
    }
    // Ten thousand nested tags stay within the bound.
    label->setText(QString(QStringLiteral("<b>")).repeated(10000) + QStringLiteral("deep"));
    EXPECT_GT(label->TextSize(200).height(), 0);
    check(*ParseLabelText(*label).root, 1);
}

// Long runs are measured in pieces; the width they add up to is the width of
// the run shaped as a whole, to the pixel.
TEST_F(LabelLayout, ALongRunMeasuresAsTheWholeRun) {
    QString text;
    for (int i = 0; text.size() < 3000; ++i) text += QStringLiteral("Word%1 Vogue AVA ").arg(i);
    text = text.trimmed();
    const Lines l = lay(text.toUtf8().constData());
    ASSERT_EQ(l.lines.size(), 1u); // unbounded width: one line
    TplLabel* lab = label();
    QTextLayout whole(text, ElementFont(*lab));
    whole.beginLayout();
    QTextLine line = whole.createLine();
    line.setLineWidth(1e9);
    whole.endLayout();
    EXPECT_NEAR(l.lines[0].contentWidth, std::ceil(line.naturalTextWidth() - 0.01), 1.0);
}

// ---- sizes shared between labels of one text

class LabelSizes : public WithGui {
  protected:
    // Every way a label's own answers change its text's size, each look
    // three times, the copies of a look apart; and a text naming an element.
    static QByteArray document() {
        const char* const text = "'Our <b>workshop</b> builds sturdy tables and chairs from local oak, <i>by hand</i>.'";
        const std::pair<const char*, const char*> looks[] = {
            {"TplLabel", ""},
            {"TplLabel", "      Style.FontSize = '20'\n"},
            {"TplLabel", "      Style.LetterSpacing = '0.2em'\n"},
            // As long as the one before: told apart by its characters.
            {"TplLabel", "      Style.LetterSpacing = '0.4em'\n"},
            {"TplLabel", "      Style.WordSpacing = '1em'\n"},
            {"TplLabel", "      Style.ContentBefore = 'Note: '\n"},
            {"TplLabel", "      Style.WhiteSpace = cwsNowrap\n"},
            {"TplLabel", "      Style.TextAlign = ctaJustify\n"},
            {"TplLabel", "      Style.FontWeight = cfwBold\n"},
            {"TplLabel", "      Style.TextTransform = cttUppercase\n"},
            {"TplLabel", "      Style.LineHeight = '2'\n"},
            {"TplLabel", "      AutoSizeXY = asXY\n"},
            {"TplLink", ""},
        };
        QByteArray out = "    object Note: TplLabel\n      Left = 700\n    end\n";
        int n = 0;
        for (int copy = 0; copy < 3; ++copy) {
            for (const auto& [kind, props] : looks)
                out += QByteArray("    object L") + QByteArray::number(++n) + ": " + kind + "\n      Width = 200\n" +
                       props + "      Text = " + text + "\n    end\n";
            // Inherited from panels: a font size, and line heights in percent
            // of the panel's font size, not of the label's own.
            for (const char* panel : {"      Style.FontSize = '24'\n", "      Style.LineHeight = '150%'\n      Style.FontSize = '20'\n",
                                      "      Style.LineHeight = '150%'\n      Style.FontSize = '10'\n"}) {
                const QByteArray panelName = "P" + QByteArray::number(++n), labelName = "L" + QByteArray::number(++n);
                out += "    object " + panelName + ": TplPanel\n" + panel + "      object " + labelName +
                       ": TplLabel\n        Width = 200\n        Style.FontSize = '12'\n        Text = " + text +
                       "\n      end\n    end\n";
            }
            out += "    object R" + QByteArray::number(++n) + ": TplLabel\n      Text = '<Note>see</Note> also'\n    end\n";
        }
        return out;
    }
    static std::vector<TplCustomLabel*> labels(const TPageContainer& doc) {
        std::vector<TplCustomLabel*> out;
        std::function<void(TControlBase*)> walk = [&](TControlBase* c) {
            if (auto* l = dynamic_cast<TplCustomLabel*>(c); l && l->name() != QLatin1String("Note")) out.push_back(l);
            for (TControlBase* k : c->children()) walk(k);
        };
        for (TControlBase* c : doc.children()) walk(c);
        return out;
    }
};

// A label given a kept size gets the size its own layout would give, in
// every look; the memo is asked, and a text naming an element is parsed by
// each label, so the element knows them all.
TEST_F(LabelSizes, AKeptSizeIsTheSizeTheLabelsOwnLayoutGives) {
    struct Restore {
        ~Restore() { TplCustomLabel::setKeepTextLayouts(true); }
    } restore;
    for (const bool keep : {true, false}) {
        TplCustomLabel::setKeepTextLayouts(keep);
        TPageContainer doc;
        load(doc, document().constData());
        const std::vector<TplCustomLabel*> all = labels(doc);
        ASSERT_EQ(all.size(), 3u * (13 + 3 + 1));
        for (const int width : {150, UnboundedWidth}) {
            std::vector<QSize> own;
            for (TplCustomLabel* l : all) {
                l->DropTextLayout();
                own.push_back(l->TextSize(width));
            }
            ASSERT_NE(own[0], own[1]); // the looks differ in size
            LabelSizeMemo memo;
            for (std::size_t i = 0; i < all.size(); ++i) {
                const int hits = memo.hits();
                all[i]->DropTextLayout();
                EXPECT_EQ(all[i]->TextSize(width), own[i]) << all[i]->name().toStdString() << " at " << width;
                // The third copy of a look finds the size kept for an earlier
                // one; a text naming an element is laid out by every label.
                const bool naming = all[i]->name().startsWith(QLatin1Char('R'));
                if (naming) {
                    EXPECT_EQ(memo.hits(), hits) << all[i]->name().toStdString();
                } else if (i >= all.size() / 3 * 2) {
                    EXPECT_EQ(memo.hits(), hits + 1) << all[i]->name().toStdString();
                }
            }
            // A label sized from the memo lays its text out when painted.
            TLabelLayout* lines = all.back()->TextLayout(width);
            ASSERT_NE(lines, nullptr);
            EXPECT_EQ(QSize(lines->naturalWidth, lines->totalHeight), own.back());
        }
        std::vector<TplCustomPanel*> naming;
        for (TplCustomLabel* l : all)
            if (l->name().startsWith(QLatin1Char('R'))) naming.push_back(l);
        auto users = get<TplLabel>(doc, "Note")->inlineUsedBy();
        std::sort(users.begin(), users.end());
        std::sort(naming.begin(), naming.end());
        EXPECT_EQ(users, naming) << "keep " << keep;
    }
}
