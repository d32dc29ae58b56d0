// Small rules about addresses: the local file name proposed for an address,
// percent decoding of dropped names, and the update check's request and answer.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace pl {

class TAppSettings;

// The file name to propose for an address or path: what follows the last
// separator (one of " * / : < > \ | or an encoded "/"), with quoted parts and
// the query removed and other escapes decoded; "index.html" when nothing is left.
QString UrlToFileName(const QString& url);

// Replaces every "%" followed by two hexadecimal digits by the byte they
// encode. A run of such bytes is read as UTF-8 when it is valid UTF-8, else as
// Windows-1252 (what older systems put into file addresses).
QString DecodePercent(const QString& text);

// The update check's address: `base` + "/autoupd" or "/upd", the program
// folder's date (or "unknown" when `folderDate` is null), the banner with
// blanks as "_", and the days since `lastCheck` minus 30 (-1 when there was
// no check). Empty when `base` is empty: no update server is configured.
QString UpdateRequestUrl(const QString& base, bool automatic, const QDate& folderDate, const QString& banner,
                         const QDate& lastCheck, const QDate& today);

enum class UpdateAnswer { Newer, UpToDate, Invalid };
// Reads the "version=..." line of the server's answer: a value equal to
// `banner` means up to date, any other value a newer version, none an invalid answer.
UpdateAnswer ParseUpdateResponse(const QByteArray& body, const QString& banner);

// Whether the automatic check is due: the monthly check is on and there was
// none yet, or the last one is at least 30 days old.
bool UpdateCheckDue(const TAppSettings& settings, QDate today);

} // namespace pl
