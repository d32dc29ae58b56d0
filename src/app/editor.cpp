// Starting the editor: one instance per user, the settings, the main window.
#include "app/mainwindow.h"
#include "documents/appsettings.h"
#include "elements/plpage.h"

#include <QApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <unistd.h>

namespace pl {

namespace {

// The user id is part of the socket name, so each user's editors find only that user's running
// instance.
QString instanceName() { return QStringLiteral("pageloom-") + QString::number(getuid()); }

// A running editor takes the documents of a second start and comes to the front.
bool handOver(const QStringList& documents) {
    QLocalSocket socket;
    socket.connectToServer(instanceName());
    // If no server answers within 500 ms, there is no running editor and this start carries on as
    // the instance.
    if (!socket.waitForConnected(500)) return false;
    QByteArray data;
    // Each document is sent as one absolute UTF-8 path per line, because the receiving editor may
    // have another working directory; an empty line ends the list.
    for (const QString& d : documents) data += QFileInfo(d).absoluteFilePath().toUtf8() + '\n';
    data += '\n';
    socket.write(data);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

} // namespace

int RunEditor(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pageloom"));
    QApplication::setApplicationDisplayName(QStringLiteral("PAGELOOM"));
    QApplication::setDesktopFileName(QStringLiteral("pageloom"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pageloom-256.png")));
    QStringList documents = app.arguments().mid(1);
    // "--new-instance" is not a document, and it skips both the handover and the listening server.
    documents.removeAll(QStringLiteral("--new-instance"));
    const bool single = !app.arguments().contains(QStringLiteral("--new-instance"));
    if (single && handOver(documents)) return 0;

    QString error;
    TAppSettings& settings = AppSettings();
    if (!settings.read(TAppSettings::configPath(), &error))
        QMessageBox(QMessageBox::NoIcon, QStringLiteral("PAGELOOM"), error).exec();
    ApplyEditMode();
    TplPage::setRootPageScrolls(true);

    TplMainForm main;
    QLocalServer server;
    if (single) {
        // Clears a stale socket name, such as one left by an editor that crashed, so that listen
        // can take it.
        QLocalServer::removeServer(instanceName());
        // Only the same user may connect.
        server.setSocketOptions(QLocalServer::UserAccessOption);
        server.listen(instanceName());
        QObject::connect(&server, &QLocalServer::newConnection, &main, [&server, &main] {
            while (QLocalSocket* s = server.nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::readyRead, &main, [s, &main] {
                    // Partial lines stay buffered until a later readyRead completes them; the
                    // window is raised only after whole lines have been handled.
                    if (!s->canReadLine()) return;
                    while (s->canReadLine()) {
                        const QString line = QString::fromUtf8(s->readLine()).trimmed();
                        if (!line.isEmpty()) main.openDocument(line);
                    }
                    main.raiseWithTools();
                });
                // Each connection socket deletes itself once the sender disconnects.
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    main.showMaximized();
    main.startUp(documents);
    return app.exec();
}

} // namespace pl
