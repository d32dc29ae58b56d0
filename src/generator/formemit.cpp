#include "generator/formemit.h"

#include "generator/htmltext.h"

#include <functional>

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

} // namespace pl
