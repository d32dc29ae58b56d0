// The canvas of a document window: draws the element tree with the editor's
// painting, routes mouse and keys to the designer (or, in test mode, to the
// elements as a browser would), draws the selection, drag outlines and the
// drag hint.
#pragma once

#include "documents/designer.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace pl {

class TDocumentSession;
class TplCustomPanel;

// Computes the element's mouse state again and, when it changed, applies the
// styles of the new state (look, size and what depends on them).
void RefreshMouseState(TplCustomPanel& e);

class TDesignCanvas : public QWidget, public TDesignerHost {
    Q_OBJECT
public:
    explicit TDesignCanvas(TDocumentSession& session, QWidget* parent = nullptr);
    ~TDesignCanvas() override;

    TDocumentSession& session() { return m_session; }
    // The tree was rebuilt: everything is drawn anew.
    void reloaded();
    // Something changed: draws what the painting says is dirty.
    void refresh();
    // Test mode or edit state switched.
    void modeChanged();
    // The last frame as shown (tests and screenshots).
    const QImage& frame() const { return m_frame; }
    // How much of the page was repainted by the last refresh (benchmarks, tests).
    QRect lastRepaint() const { return m_lastRepaint; }
    QSize sizeHint() const override { return QSize(800, 600); }

    // TDesignerHost
    void contextMenu(QPoint pagePoint) override;
    void editText(TplCustomPanel* label) override;
    void elementInserted(TplCustomPanel* e, const TInsertTool& tool) override;
    void selectionChanged() override;
    void toolReleased() override;
    void scrolled() override;

signals:
    void statusTexts(const QString& name, const QString& posSize);
    void toolWasReleased();
    void insertedElement(pl::TplCustomPanel* e, QString toolId);
    void contextMenuRequested(QPoint globalPos);
    void textEditRequested(pl::TplCustomPanel* label);
    // A link asked to open an address in test mode.
    void openRequested(const QString& target);
    // A form was submitted in test mode: what the browser would send.
    void formSubmitted(const QString& method, const QString& address, const QByteArray& body);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void renderDirty(const QRect& area);
    void updateHint();
    void testMouseMove(QPoint p);
    void testMousePress(QPoint p);
    void testMouseRelease(QPoint p);
    void setHovered(std::vector<TplCustomPanel*> chain);
    // The main page's scroll bar takes the mouse in both modes.
    bool scrollBarPress(QPoint p);
    QPoint pageLocal(QPoint p) const;

    TDocumentSession& m_session;
    QImage m_frame;
    QRect m_lastRepaint;
    bool m_fullRender = true;
    QLabel* m_hint = nullptr;
    std::vector<TplCustomPanel*> m_hovered;
    TplCustomPanel* m_pressed = nullptr;
    bool m_trackingBar = false;
    bool m_wasTestMode = false;
    TplCustomPanel* m_focusField = nullptr; // the form field that takes typing in test mode
    bool formFieldPress(TplCustomPanel* e, QPoint p, Qt::KeyboardModifiers mods);
    bool formFieldKey(QKeyEvent* e);
    void formButton(TplCustomPanel* link);
    class QTimer* m_repeat = nullptr;
    int m_observer = 0;
};

} // namespace pl
