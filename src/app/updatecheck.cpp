/*
 * Runs one update check at a time. start drops any reply still running, makes sure the settings
 * file exists, and builds the request URL from the configured address, the creation date of the
 * application's folder, the banner and the date of the last check. The reply's finished handler
 * emits finished with the parsed answer, or with Invalid and the network error text.
 */
#include "app/updatecheck.h"

#include "documents/appsettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace pl {

TUpdateCheck::TUpdateCheck(QObject* parent) : QObject(parent) {}

QString TUpdateCheck::banner() { return QStringLiteral("PAGELOOM v4.0"); }

bool TUpdateCheck::start(bool automatic) {
    TAppSettings& s = AppSettings();
    if (s.UpdateAddress.isEmpty()) return false;
    if (m_reply) {
        // Disconnecting before abort keeps the aborted reply's finished signal from reaching the
        // handler and emitting a stale result.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // The check asks for the settings file to exist, so that a later start knows of it.
    if (!QFileInfo::exists(TAppSettings::configPath())) s.write(TAppSettings::configPath());
    if (!m_net) m_net = new QNetworkAccessManager(this);
    m_automatic = automatic;
    const QDate folderDate = QFileInfo(QCoreApplication::applicationDirPath()).birthTime().date();
    const QString url =
        UpdateRequestUrl(s.UpdateAddress, automatic, folderDate, banner(), s.LastUpdateCheck, QDate::currentDate());
    // Only automatic checks move the date, and only after the URL has been built, so the request
    // still carries the previous date.
    if (automatic) s.LastUpdateCheck = QDate::currentDate();
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_net->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            emit finished(UpdateAnswer::Invalid, reply->errorString());
            return;
        }
        emit finished(ParseUpdateResponse(reply->readAll(), banner()), QString());
    });
    return true;
}

} // namespace pl
