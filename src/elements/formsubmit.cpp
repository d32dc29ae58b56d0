/*
 * These functions turn the fields of a page's HTML form into what a browser would send when a
 * submit button is clicked, and open GET results in a viewer. collect walks the form's elements in
 * reading order, recursing into children, and emits name and value entries; FormEntries then
 * normalises their line breaks. BuildSubmitRequest finds the form and resolves its action against
 * the base address. It then encodes the entries as a query for GET, or as a URL-encoded or
 * multipart body for POST, depending on whether the form has a file upload.
 */
#include "elements/formsubmit.h"

#include "elements/pledit.h"
#include "elements/pllink.h"
#include "elements/plcheckbox.h"
#include "elements/plhiddenfield.h"
#include "elements/plselect.h"
#include "elements/plstylesheet.h"
#include "platform/opener.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace pl {

namespace {

// Browsers send every line break as CR LF.
QString crlf(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\r\n");
            // A CR followed by LF is stepped over, so "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd"
            // without doubling the pair.
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

// An option without a value sends its text with white space collapsed.
QString optionText(const QString& text) { return text.simplified(); }

void collect(const TControlBase& parent, std::vector<TFormEntry>& out) {
    for (TControlBase* c : ReadingOrder(parent)) {
        // Style sheets are skipped together with their children, since this continue comes before
        // the recursion.
        if (dynamic_cast<const TplStyleSheet*>(c)) continue;
        if (!c->enabled()) {
            // A disabled field is not sent; what it holds still may be.
        } else if (auto* radio = dynamic_cast<const TplRadioButton*>(c)) {
            // Only a checked radio button with a parent sends; the entry takes the parent's name,
            // so the container names the group, and the button's own name stands in when it has no
            // value.
            if (radio->checked() && radio->parent())
                out.push_back({radio->parent()->name(), radio->value().isEmpty() ? radio->name() : radio->value()});
        } else if (auto* check = dynamic_cast<const TplCheckBox*>(c)) {
            // An unchecked box sends nothing; a checked one without a value sends "true".
            if (check->checked())
                out.push_back({check->name(), check->value().isEmpty() ? QStringLiteral("true") : check->value()});
        } else if (auto* edit = dynamic_cast<const TplEdit*>(c)) {
            out.push_back({edit->name(), edit->value()});
        } else if (auto* memo = dynamic_cast<const TplMemo*>(c)) {
            out.push_back({memo->name(), memo->value()});
        } else if (auto* file = dynamic_cast<const TplFileField*>(c)) {
            // The value is a path on disk; the flag makes the encoders send its file name or its
            // content instead.
            out.push_back({file->name(), file->value(), true});
        } else if (auto* hidden = dynamic_cast<const TplHiddenField*>(c)) {
            out.push_back({hidden->name(), hidden->value()});
        } else if (auto* select = dynamic_cast<const TplSelect*>(c)) {
            // One entry per submitted option, all under the select's name.
            for (int i : select->SubmittedOptions()) {
                const TSelectOption& o = select->items()[std::size_t(i)];
                out.push_back({select->name(), o.value.isEmpty() ? optionText(o.text) : o.value});
            }
        }
        // Recursion runs for disabled elements too.
        collect(*c, out);
    }
}

QByteArray urlEncoded(const std::vector<TFormEntry>& entries) {
    QByteArray out;
    for (const TFormEntry& e : entries) {
        if (!out.isEmpty()) out += '&';
        // A file goes by its name only: its content needs a multipart body.
        const QString value = e.isFile ? QFileInfo(e.value).fileName() : e.value;
        out += UrlEncodeValue(e.name) + '=' + UrlEncodeValue(value);
    }
    return out;
}

// A quote, CR or LF would break the quoted name in the part header, so they are percent-escaped.
QByteArray quotedPartName(const QString& s) {
    QByteArray b = s.toUtf8();
    b.replace("\"", "%22");
    b.replace("\r", "%0D");
    b.replace("\n", "%0A");
    return b;
}

QByteArray multipart(const std::vector<TFormEntry>& entries, const QByteArray& boundary) {
    QByteArray out;
    for (const TFormEntry& e : entries) {
        out += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quotedPartName(e.name) + '"';
        if (e.isFile) {
            QByteArray content;
            // An empty path or a file that cannot be opened still sends the part, with empty
            // content.
            if (!e.value.isEmpty()) {
                QFile f(e.value);
                if (f.open(QIODevice::ReadOnly)) content = f.readAll();
            }
            out += "; filename=\"" + quotedPartName(QFileInfo(e.value).fileName()) +
                   "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
        } else {
            out += "\r\n\r\n" + e.value.toUtf8() + "\r\n";
        }
    }
    // The closing delimiter ends with "--".
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace

QByteArray UrlEncodeValue(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char ch : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        // Example: "a b/é" becomes "a+b%2F%C3%A9": the blank turns to "+" and every other byte of
        // the UTF-8 form outside this set turns to "%XX" in upper case.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::vector<TFormEntry> FormEntries(const TplHTMLForm& form) {
    std::vector<TFormEntry> out;
    collect(form, out);
    for (TFormEntry& e : out) {
        e.name = crlf(e.name);
        // A file's value stays untouched because multipart still has to open it by that path.
        if (!e.isFile) e.value = crlf(e.value);
    }
    return out;
}

bool IsSubmitButton(const TplCustomPanel& e) {
    auto* link = dynamic_cast<const TplLink*>(&e);
    // A submit link that also links to a page does not count as a submit button.
    return link && link->formButtonType() == fbSubmit && !link->linkPage();
}

bool IsResetButton(const TplCustomPanel& e) {
    auto* link = dynamic_cast<const TplLink*>(&e);
    return link && link->formButtonType() == fbReset;
}

void ResetForm(TplHTMLForm& form) { RestoreInitialValues(form); }

TSubmitRequest BuildSubmitRequest(const TplCustomPanel& clicked, const QUrl& base, const QByteArray& boundary) {
    TSubmitRequest r;
    const TplHTMLForm* form = dynamic_cast<const TplHTMLForm*>(&clicked);
    // The clicked element may be the form itself.
    if (!form) form = EnclosingForm(&clicked);
    if (!form) {
        r.reason = QStringLiteral("The button is not inside a form.");
        return r;
    }
    // The generated page posts to the form's address whatever the button links to;
    // test mode sends what the browser would.
    QString address = form->action().trimmed();
    if (address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) {
        r.reason = QStringLiteral("The form's address is a script.");
        return r;
    }
    r.url = QUrl(address);
    // With no valid base, a relative action stays relative.
    if (r.url.isRelative() && base.isValid()) r.url = base.resolved(r.url);
    r.target = form->target();
    r.entries = FormEntries(*form);
    r.valid = true;
    if (form->method() == fmtGet) {
        // The data replaces whatever query the address had, as in browsers.
        r.method = QStringLiteral("GET");
        const QByteArray query = urlEncoded(r.entries);
        // The address is built by hand so the query bytes stay as urlEncoded made them: action
        // "find?x=1#top" with entry q="a b" gives "find?q=a+b#top".
        QUrl bare = r.url;
        bare.setQuery(QString());
        bare.setFragment(QString());
        r.address = bare.toEncoded() + '?' + query;
        if (r.url.hasFragment()) r.address += '#' + r.url.fragment(QUrl::FullyEncoded).toLatin1();
        r.url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        return r;
    }
    r.method = QStringLiteral("POST");
    r.address = r.url.toEncoded();
    if (form->HasFileUpload()) {
        QByteArray b = boundary;
        // Without a boundary from the caller, a random one is made from a random 64-bit number in
        // base 36 after a fixed prefix.
        if (b.isEmpty())
            b = "----PageloomFormBoundary" +
                QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        r.contentType = QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(b);
        r.body = multipart(r.entries, b);
    } else {
        r.contentType = QStringLiteral("application/x-www-form-urlencoded");
        r.body = urlEncoded(r.entries);
    }
    return r;
}

bool OpenSubmitRequest(const TSubmitRequest& request, const QString& viewer, QString& error) {
    if (!request.valid) {
        error = request.reason;
        return false;
    }
    // Only a GET request can become an address to open.
    if (request.method != QLatin1String("GET")) {
        error = QStringLiteral("A form that posts its data cannot be opened as an address.");
        return false;
    }
    OpenRequest open;
    open.target = QString::fromLatin1(request.address);
    open.viewer = viewer;
    return LaunchViewer(open, error);
}

} // namespace pl
