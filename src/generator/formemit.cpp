#include "generator/formemit.h"

#include "elements/templates.h"
#include "generator/htmltext.h"
#include "model/cssvalues.h"
#include "model/messages.h"
#include "model/resolve.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <vector>

namespace pl {

namespace {

QString attr(const char* name, const QString& value) {
    // Values are tree text (references) or markup: written once escaped either way.
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + AttributeValue(PlainText(value)) + QLatin1Char('"');
}

bool is(const GenNode& n, const char* cls) { return n.className == QLatin1String(cls); }

bool isCheckable(const GenNode& n) { return is(n, "TplCheckBox") || is(n, "TplRadioButton"); }

// Fields a visitor can tab to.
bool isFocusable(const GenNode& n) {
    return is(n, "TplSelect") || is(n, "TplEdit") || is(n, "TplFileField") || is(n, "TplMemo") || isCheckable(n);
}

QString tabIndex(const GenNode& n) {
    if (!n.has(QStringLiteral("TabOrder"))) return QString();
    return attr("tabindex", QString::number(n.prop(QStringLiteral("TabOrder")).toInt() * 900 + 900));
}

bool isTrue(const GenNode& n, const char* p) { return n.is(QLatin1String(p), QStringLiteral("True")); }

// The file that shows a page: its own, else the one of the page it lies in.
QString fileOf(const GenNode* page) {
    for (const GenNode* p = page; p; p = p->parent)
        if (!p->fileName.isEmpty()) return p->fileName;
    return QString();
}

QString buttonType(const GenNode& n) {
    const QString t = n.prop(QStringLiteral("FormButtonType"));
    if (t == QLatin1String("fbReset")) return QStringLiteral("reset");
    if (t == QLatin1String("fbSubmit") || (t.isEmpty() && is(n, "TplFormButton"))) return QStringLiteral("submit");
    return QString();
}

// A submit button inside the form that shows a page of the document.
const GenNode* pageSubmitButton(const GenNode& form) {
    for (const auto& c : form.children) {
        if ((is(*c, "TplLink") || is(*c, "TplFormButton")) && buttonType(*c) == QLatin1String("submit") &&
            c->has(QStringLiteral("LinkPage")))
            return c.get();
        if (const GenNode* inner = pageSubmitButton(*c)) return inner;
    }
    return nullptr;
}

QString checkableInput(const GenNode& n) {
    const bool radio = is(n, "TplRadioButton");
    QString a = attr("type", radio ? QStringLiteral("radio") : QStringLiteral("checkbox"));
    a += attr("id", n.name);
    const QString group = radio && n.parent ? n.parent->name : n.name;
    a += attr("name", group);
    QString value = n.prop(QStringLiteral("Value"));
    if (value.isEmpty()) value = radio ? n.name : QStringLiteral("true");
    a += attr("value", value);
    if (isTrue(n, "Checked")) a += attr("checked", QStringLiteral("checked"));
    if (n.is(QStringLiteral("Enabled"), QStringLiteral("False"))) a += attr("disabled", QStringLiteral("disabled"));
    a += tabIndex(n);
    return QStringLiteral("<input") + a + QStringLiteral(" style=\"vertical-align:baseline; margin-bottom:0px\"/>");
}

// The fields of a page by the template that gives them their look. Their
// rules sit inside :where(), so the classes of the elements' own styles and
// Use chains win over them, as they win over the template in the editor.
// File fields keep the browser's look: it draws a button of its own inside
// them, and their written size is already their whole box.
struct FieldKind {
    const char* templateName;
    const char* selector;
    const char* marker; // finds the kind in a page body
    // A check box or radio button: a box of its own size with the template's
    // margins; the other kinds take the template's whole look.
    bool glyph;
    // Written widths and heights include border and padding.
    bool borderBox;
};
const FieldKind fieldKinds[] = {
    {"edit", "input[type=text],input[type=password]", "<input [^>]*type=\"(text|password)\"", false, false},
    {"memo", "textarea", "<textarea[ >]", false, false},
    {"listbox", "select", "<select[ >]", false, true},
    {"button", "button,input[type=button],input[type=submit],input[type=reset]",
     "<button[ >]|<input [^>]*type=\"(button|submit|reset)\"", false, false},
    {"checkboxnormal", "input[type=checkbox]", "<input [^>]*type=\"checkbox\"", true, false},
    {"radiobuttonnormal", "input[type=radio]", "<input [^>]*type=\"radio\"", true, false},
};

// The editor draws a check box or radio button without a picture this size.
constexpr int glyphSize = 13;
// Raised and sunk edges without a colour: the desktop's face colour, which
// the editor shades them from.
constexpr TCSSColor faceColor = 0xC8D0D4;

// "<a>" once when the four edges agree, else top, right, bottom and left.
QString edgesCSS(const std::function<QString(int edge)>& value) {
    const QString t = value(1), r = value(4), b = value(2), l = value(3);
    if (t == r && t == b && t == l) return t;
    return t + QLatin1Char(' ') + r + QLatin1Char(' ') + b + QLatin1Char(' ') + l;
}

QString px(int v) { return QString::number(v) + QStringLiteral("px"); }

int templateMargin(const TplCustomPanel& t, int edge) {
    // Not resolvedMargin: a template's margins are those it gives the
    // elements that take their look from it.
    TCascaded c;
    if (!ResolveCSS(&t, pcMargin, edge, false, c)) return 0;
    try {
        return int(std::lround(EmLengthToPixels(c.margin, const_cast<TplCustomPanel&>(t).FontSizePx())));
    } catch (const PlError&) {
        return 0;
    }
}

QString fieldDeclarations(const FieldKind& kind) {
    const TplCustomPanel* t = FindTemplate(QLatin1String(kind.templateName));
    if (!t) return QString();
    QStringList d;
    const QString margin = edgesCSS([&](int e) { return px(templateMargin(*t, e)); });
    if (kind.glyph) {
        d << QStringLiteral("width:") + px(glyphSize) << QStringLiteral("height:") + px(glyphSize)
          << QStringLiteral("margin:") + margin << QStringLiteral("box-sizing:border-box");
        return d.join(QLatin1Char(';'));
    }
    d << QStringLiteral("border-width:") + edgesCSS([&](int e) { return px(t->effectiveBorderWidth(e)); })
      << QStringLiteral("border-style:") + edgesCSS([&](int e) { return CSSKeyword(t->resolvedBorderStyle(e)); })
      << QStringLiteral("border-color:") + edgesCSS([&](int e) {
             if (t->hasBorderColor(e)) return CSSColorToName(t->resolvedBorderColor(e));
             const TCSSBorderStyle s = t->resolvedBorderStyle(e);
             const bool shaded = s == cbsGroove || s == cbsRidge || s == cbsInset || s == cbsOutset;
             return CSSColorToName(shaded ? faceColor : 0); // other edges are drawn black
         })
      << QStringLiteral("padding:") + edgesCSS([&](int e) { return px(t->resolvedPadding(e)); })
      << QStringLiteral("margin:") + margin
      << QStringLiteral("box-sizing:") + (kind.borderBox ? QStringLiteral("border-box") : QStringLiteral("content-box"));
    TCascaded c;
    if (ResolveCSS(t, pcFontFamily, 0, false, c))
        d << QStringLiteral("font-family:") + CssFontFamilies(t->resolvedFontFamily(), true);
    if (ResolveCSS(t, pcFontSize, 0, false, c))
        d << QStringLiteral("font-size:") + QString::number(double(const_cast<TplCustomPanel*>(t)->FontSizePx()), 'g', 6) +
                 QStringLiteral("px");
    return d.join(QLatin1Char(';'));
}

} // namespace

bool IsFormKind(const GenNode& n) {
    return isFocusable(n) || is(n, "TplHiddenField") || is(n, "TplHTMLForm");
}

bool HoldsPlainText(const QString& className, const std::string& property) {
    if (property != "Text") return false;
    return className == QLatin1String("TplEdit") || className == QLatin1String("TplMemo") ||
           className == QLatin1String("TplFileField");
}

void NumberFormFields(GenNode& root) {
    int next = 0;
    std::function<void(GenNode&)> walk = [&](GenNode& n) {
        if (isFocusable(n)) n.props.insert(QStringLiteral("TabOrder"), QString::number(next++));
        for (auto& c : n.children) walk(*c);
    };
    walk(root);
}

QString FormTag(const GenNode& n) {
    if (is(n, "TplSelect")) return QStringLiteral("select");
    if (is(n, "TplEdit") || is(n, "TplFileField") || is(n, "TplHiddenField")) return QStringLiteral("input");
    if (is(n, "TplMemo")) return QStringLiteral("textarea");
    if (isCheckable(n)) return QStringLiteral("label");
    if (is(n, "TplHTMLForm")) return QStringLiteral("form");
    return QString();
}

QString FormAttributes(const GenNode& n) {
    if (!IsFormKind(n)) return QString();
    if (isCheckable(n)) return attr("for", n.name);
    QString a = attr("name", n.name);
    if (is(n, "TplHiddenField")) return a + attr("type", QStringLiteral("hidden")) + attr("value", n.prop(QStringLiteral("Value")));
    if (is(n, "TplHTMLForm")) {
        if (n.is(QStringLiteral("Method"), QStringLiteral("fmtPost"))) a += attr("method", QStringLiteral("post"));
        if (isTrue(n, "FileUpload")) a += attr("enctype", QStringLiteral("multipart/form-data"));
        // Pages are written without a character set; the data goes as UTF-8
        // whatever the browser guesses for the page.
        a += attr("accept-charset", QStringLiteral("UTF-8"));
        QString action = n.prop(QStringLiteral("Action"));
        QString target = n.prop(QStringLiteral("Target"));
        if (const GenNode* button = pageSubmitButton(n)) {
            if (const GenNode* page = n.find(button->prop(QStringLiteral("LinkPage")))) action = fileOf(page);
            target = button->prop(QStringLiteral("Target"));
        }
        if (!action.isEmpty()) a += attr("action", action);
        if (!target.isEmpty()) a += attr("target", target);
        return a;
    }
    if (isTrue(n, "ReadOnly")) a += attr("readonly", QStringLiteral("readonly"));
    a += tabIndex(n);
    if (is(n, "TplSelect")) {
        if (n.is(QStringLiteral("SelectType"), QStringLiteral("stList"))) {
            a += attr("size", n.has(QStringLiteral("Rows")) ? n.prop(QStringLiteral("Rows")) : QStringLiteral("2"));
            if (isTrue(n, "Multiple")) a += attr("multiple", QStringLiteral("multiple"));
        } else {
            a += attr("size", QStringLiteral("1"));
        }
        return a;
    }
    if (is(n, "TplMemo")) {
        if (n.is(QStringLiteral("Wrap"), QStringLiteral("False"))) a += attr("wrap", QStringLiteral("off"));
        if (n.has(QStringLiteral("Columns"))) a += attr("cols", n.prop(QStringLiteral("Columns")));
        if (n.has(QStringLiteral("Rows"))) a += attr("rows", n.prop(QStringLiteral("Rows")));
        return a;
    }
    const bool file = is(n, "TplFileField");
    a += attr("type", file ? QStringLiteral("file") : isTrue(n, "Password") ? QStringLiteral("password") : QStringLiteral("text"));
    if (n.has(QStringLiteral("Columns"))) a += attr("size", n.prop(QStringLiteral("Columns")));
    // A file field's text is a path on the author's disk: browsers would not
    // use it, and it is not published.
    if (!file) a += attr("value", n.prop(QStringLiteral("Text")));
    return a;
}

bool IdOnInnerInput(const GenNode& n) { return isCheckable(n); }

QString FormContent(const GenNode& n, const std::function<QString(const QString&)>& convertText) {
    if (is(n, "TplMemo")) return n.prop(QStringLiteral("Text"));
    if (is(n, "TplSelect")) return n.prop(QStringLiteral("HTMLOptions"));
    if (!isCheckable(n)) return QString();
    const QString text = convertText(n.prop(QStringLiteral("Text")));
    const QString input = checkableInput(n);
    return n.is(QStringLiteral("Alignment"), QStringLiteral("taLeftJustify")) ? text + input : input + text;
}

QString FormButtonAttributes(const GenNode& n, const QString& tag) {
    const QString type = buttonType(n);
    if (type.isEmpty()) return QString();
    QString layout = n.prop(QStringLiteral("ComputedLayout"));
    if (layout.isEmpty()) layout = n.prop(QStringLiteral("Layout"));
    if (layout.isEmpty() || layout == QLatin1String("ltAuto"))
        layout = is(n, "TplFormButton") ? QStringLiteral("ltButton") : QStringLiteral("ltLink");
    const bool rastered = n.has(QStringLiteral("Style.Rastering"));
    if (!rastered && layout == QLatin1String("ltButton")) return QString();
    const GenNode* form = n.parent;
    while (form && !is(*form, "TplHTMLForm")) form = form->parent;
    if (!form || form->name.isEmpty()) return QString();
    const QString call = QStringLiteral("javascript:document.") + form->name + QLatin1Char('.') + type + QStringLiteral("()");
    if (tag == QLatin1String("a")) return attr("href", call);
    return attr("onclick", call + QStringLiteral(";return false;"));
}

namespace {
// Whether the body has a form control's tag: "<input", "<button", "<select"
// or "<textarea" followed by a blank, ">" or "/".
bool hasControlTag(QStringView body) {
    for (qsizetype at = body.indexOf(QLatin1Char('<')); at >= 0; at = body.indexOf(QLatin1Char('<'), at + 1)) {
        const QStringView rest = body.mid(at + 1);
        QLatin1String name;
        switch (rest.isEmpty() ? 0 : rest.front().unicode()) {
        case u'i': name = QLatin1String("input"); break;
        case u'b': name = QLatin1String("button"); break;
        case u's': name = QLatin1String("select"); break;
        case u't': name = QLatin1String("textarea"); break;
        default: continue;
        }
        if (rest.size() > name.size() && rest.startsWith(name)) {
            const QChar after = rest[name.size()];
            if (after == QLatin1Char(' ') || after == QLatin1Char('>') || after == QLatin1Char('/')) return true;
        }
    }
    return false;
}
} // namespace

QStringList FormControlRules(const QString& body, const QString& sp) {
    if (!hasControlTag(body)) return {};
    QStringList rules;
    // Buttons keep their text on one line, as the editor lays them out.
    if (body.contains(QLatin1String("<button"))) rules << QStringLiteral("button") + sp + QStringLiteral("{white-space:nowrap}");
    // Browsers give form controls a font of their own instead of the page's.
    rules << QStringLiteral(":where(input,button,select,textarea)") + sp + QStringLiteral("{font:inherit}");
    static const auto markers = [] {
        std::vector<QRegularExpression> m;
        for (const FieldKind& k : fieldKinds) m.emplace_back(QLatin1String(k.marker));
        return m;
    }();
    for (const FieldKind& kind : fieldKinds) {
        if (!body.contains(markers[std::size_t(&kind - fieldKinds)])) continue;
        const QString declarations = fieldDeclarations(kind);
        if (!declarations.isEmpty())
            rules << QStringLiteral(":where(") + QLatin1String(kind.selector) + QLatin1Char(')') + sp + QLatin1Char('{') +
                         declarations + QLatin1Char('}');
    }
    return rules;
}

} // namespace pl
