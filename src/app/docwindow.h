// A document window: one document session shown on its canvas inside the
// main window's document area. Asks the user what the session needs to know.
#pragma once

#include "documents/session.h"

#include <QWidget>
#include <memory>

namespace pl {

class TDesignCanvas;
class TplMainForm;

class TDocWindow : public QWidget, public TSessionHost {
    Q_OBJECT
public:
    explicit TDocWindow(TplMainForm* main, QWidget* parent = nullptr);
    ~TDocWindow() override;

    TDocumentSession& session() { return *m_session; }
    TDesignCanvas* canvas() const { return m_canvas; }
    void updateTitle();

    // TSessionHost
    bool commitPendingEdit() override;
    void cancelPendingEdit() override;
    Answer askYesNoCancel(const QString& text) override;
    bool askYesNo(const QString& text) override;
    void showError(const QString& text) override;
    void showInformation(const QString& text) override;
    void showWarnings(const QStringList& lines) override;
    QString askSaveFileName(const QString& current) override;
    void sessionChanged(TDocumentSession& s) override;
    void sessionReloaded(TDocumentSession& s) override;
    bool isOpenElsewhere(const QString& path, const TDocumentSession& self) override;

signals:
    void changed(pl::TDocWindow* w);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    TplMainForm* m_main;
    std::unique_ptr<TDocumentSession> m_session;
    TDesignCanvas* m_canvas = nullptr;
    bool m_notifying = false;
};

} // namespace pl
