// The update check: one asynchronous HTTP GET to the configured address,
// answered on the user-interface thread.
#pragma once

#include "documents/urlrules.h"

#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace pl {

class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit TUpdateCheck(QObject* parent = nullptr);
    // Starts a check (a running one is discarded). False when no address is configured.
    bool start(bool automatic);
    bool automatic() const { return m_automatic; }
    static QString banner();

signals:
    // `error` is empty on success; then `answer` says what the server said.
    void finished(pl::UpdateAnswer answer, const QString& error);

private:
    QNetworkAccessManager* m_net = nullptr;
    QPointer<QNetworkReply> m_reply;
    bool m_automatic = false;
};

} // namespace pl

Q_DECLARE_METATYPE(pl::UpdateAnswer)
