// Test-mode submit and reset: the request a browser builds from the
// generated form, made from the fields' current values, so that test mode and
// the published page send the same thing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

namespace pl {

class TControlBase;
class TplCustomPanel;
class TplHTMLForm;

// One entry of a form's data; a file entry names a file to upload.
struct TFormEntry {
    QString name, value;
    bool isFile = false; // value: the file's path
};

struct TSubmitRequest {
    bool valid = false;
    QString reason;          // why nothing is sent (no form, a script address)
    QString method;          // "GET" or "POST"
    QUrl url;                // a GET carries the data as its query
    QByteArray address;      // the url with its query exactly as a browser encodes it (QUrl would
                             // normalise some escapes)
    QString target;          // the form's target window
    QString contentType;     // POST: "application/x-www-form-urlencoded" or multipart with its boundary
    QByteArray body;         // POST
    std::vector<TFormEntry> entries;
};

// Browser form encoding of one name or value: UTF-8; letters, digits and
// "*-._" stay, a blank becomes "+", every other byte "%" + two upper-case
// hexadecimal digits.
QByteArray UrlEncodeValue(const QString& text);

// The entries a browser sends for the form, in the order of the generated
// page: enabled fields only, line breaks as CR LF, a check box's Value (or
// "true"), a radio button's Value (or its name) under its parent's name, one
// entry per selected option of a select, a drop-down without selection its
// first option.
std::vector<TFormEntry> FormEntries(const TplHTMLForm& form);

// The request for submitting the form around `clicked` (a submit button or
// any element in the form). The address is the button's Link if it has one,
// else the form's Action, resolved against `base` when relative; a
// "javascript:" address sends nothing. GET puts the encoded entries in place
// of the address's query; POST sends them as the body, multipart when the
// form holds a file field. `boundary` is for tests (random when empty).
TSubmitRequest BuildSubmitRequest(const TplCustomPanel& clicked, const QUrl& base = QUrl(),
                                  const QByteArray& boundary = QByteArray());

// What a submit or reset button in a form does in test mode.
bool IsSubmitButton(const TplCustomPanel& e);
bool IsResetButton(const TplCustomPanel& e);
// Every field of the form back to its initial value.
void ResetForm(TplHTMLForm& form);

// Opens a GET request through the safe opener (the viewer program, or the
// desktop's handler when empty). A POST cannot be opened as an address: it
// returns false with the reason, and the caller decides what to do with it.
bool OpenSubmitRequest(const TSubmitRequest& request, const QString& viewer, QString& error);

} // namespace pl
