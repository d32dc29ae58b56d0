// Small builders the property panel's pages share: compact groups, labelled
// rows and number fields with their sliders.
#pragma once

#include "app/propertypanel.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <initializer_list>

namespace pl::panel {

// Controls in a row or a column, following the panel's arrangement (or
// against it: the effect sub-page buttons run across the panel).
class TFlowWidget : public QWidget {
public:
    explicit TFlowWidget(bool inverse = false) : m_inverse(inverse) {
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(5);
        setProperty("panelFlow", true);
    }
    void add(QWidget* w) { m_layout->addWidget(w, 0, Qt::AlignTop | Qt::AlignLeft); }
    void setHorizontal(bool horizontal) {
        const bool row = horizontal != m_inverse;
        m_layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

private:
    QBoxLayout* m_layout;
    bool m_inverse;
};

// A caption and its field in one row; the caption column has a fixed width.
inline QWidget* labelled(const QString& caption, QWidget* field, int labelWidth = 58) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto* l = new QLabel(caption);
    l->setFixedWidth(labelWidth);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(field);
    h->addWidget(l);
    h->addWidget(field);
    h->addStretch(1);
    return row;
}

inline QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 2) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    for (QWidget* c : widgets) v->addWidget(c);
    v->addStretch(1);
    return w;
}

// A block without a frame (title empty) or a titled group, with a compact form layout.
inline QFormLayout* formBlock(QWidget*& block, const QString& title = QString()) {
    QWidget* w = title.isEmpty() ? new QWidget : new QGroupBox(title);
    auto* form = new QFormLayout(w);
    form->setContentsMargins(title.isEmpty() ? 0 : 4, title.isEmpty() ? 2 : 0, title.isEmpty() ? 0 : 4, 0);
    form->setHorizontalSpacing(4);
    form->setVerticalSpacing(2);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    block = w;
    return form;
}

inline QGridLayout* gridBlock(QWidget*& block, const QString& title = QString()) {
    QWidget* w = title.isEmpty() ? new QWidget : new QGroupBox(title);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(title.isEmpty() ? 0 : 4, title.isEmpty() ? 2 : 0, title.isEmpty() ? 0 : 4, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(title.isEmpty() ? 2 : 0);
    block = w;
    return grid;
}

// A number field and, when the slider range is not empty, its slider beside it.
inline QWidget* spinRow(TMySpinEdit*& spin, int min, int max, int sliderMin = 0, int sliderMax = 0,
                        int sliderPage = 0) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    spin = new TMySpinEdit(min, max);
    spin->setMinimumWidth(52);
    spin->setMaximumWidth(64);
    h->addWidget(spin);
    if (sliderMax > sliderMin) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(sliderMin, sliderMax);
        if (sliderPage > 0) slider->setPageStep(sliderPage);
        slider->setFixedWidth(48);
        spin->setTrackBar(slider);
        h->addWidget(slider);
    }
    h->addStretch(1);
    return row;
}

inline QPushButton* smallButton(const QString& caption) {
    auto* b = new QPushButton(caption);
    b->setAutoDefault(false);
    return b;
}

inline void setBoldFont(QWidget* w, bool bold) {
    QFont f = w->font();
    if (f.bold() == bold) return;
    f.setBold(bold);
    w->setFont(f);
}

// A titled group whose columns stand side by side in a horizontal panel and
// one below the other in a vertical one.
inline QGroupBox* columnsGroup(const QString& title, std::initializer_list<std::initializer_list<QWidget*>> columns) {
    auto* box = new QGroupBox(title);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(4, 0, 4, 0);
    auto* flow = new TFlowWidget;
    flow->layout()->setSpacing(8);
    for (const auto& c : columns) flow->add(column(c, 0));
    v->addWidget(flow);
    return box;
}

// The object and position pages (paneltabs_object.cpp).
void RegisterObjectPanelPages();

} // namespace pl::panel
