// Labels: elements that show a small HTML-like markup text. Its tags name
// other elements of the document or template elements whose styles apply to
// the tagged text.
#pragma once

#include "model/plpanel.h"

#include <memory>

namespace pl {

struct TLabelLayout;

class TplCustomLabel : public TplCustomPanel {
public:
    TplCustomLabel();
    ~TplCustomLabel() override;
    QString text() const { return m_text; }
    // Carriage returns are dropped; a new text is laid out and painted again.
    virtual void setText(const QString& text);
    // The text a search and the server-code test look at.
    void GetWideText(QString& text) const override { text = m_text; }

    // What surrounds the text: an empty text outside a top-aligned label is one blank.
    virtual void AdornText(QString& prefix, QString& text, QString& suffix) const;
    virtual bool WrapsPreformatted() const { return false; }
    virtual bool CentersVertically() const { return false; }
    virtual bool JustifiesLastLine() const { return false; }

    // The parsed and laid-out text (parsed on first use; none while text cannot be measured).
    TLabelLayout* TextLayout(int width);
    // Drops the parse and the lines: the text or a style it depends on changed.
    void DropTextLayout();
    QSize TextSize(int width); // natural width and height of the text for a content width
    // Whether labels keep their laid-out text once sized (the default). A run
    // that shows nothing, as a build, keeps only the size: one label's lines
    // and measures are held at a time instead of every label's, and text
    // that is painted after all is laid out again.
    static void setKeepTextLayouts(bool keep);
    static bool keepTextLayouts();

    void AutoResize(bool widthFlag, bool heightFlag, int& width, int& height) override;
    void PaintContent(QPainter& p) override;
    // The label's Effects.Text says whether effects reach its text.
    bool EffectsOnTextOnly() const override;
    bool EffectsExcludeText() const override;
    bool EffectsIncludeText() const override;
    // Text that the effects leave alone stays text in the page.
    bool HasNonEffectContent(bool effects) const override;
    void TagsRenamed(const QHash<QString, QString>& renames) override;
    void ApplyCSS(ChangeSet set) override;
    void ReplaceReference(TplCustomPanel* old, TplCustomPanel* replacement, bool flag) override;
    // An element named by a tag: it tells this label when it is renamed or goes.
    void NoteReference(TplCustomPanel* element);
    // Leaves the lists of the elements named so far (the text is parsed again).
    void ForgetReferences();

protected:
    QString m_text;

private:
    // TextSize while a LabelSizeMemo lives.
    QSize sharedTextSize(int width);

    std::unique_ptr<TLabelLayout> m_layout;
    // Without a layout (not kept, or the size came from a LabelSizeMemo):
    // the last size TextSize gave and for which width (-1: none); valid as
    // long as a kept layout would be.
    int m_sizedWidth = -1;
    QSize m_sized;
    std::vector<TplCustomPanel*> m_referenced;
};

class TplLabel : public TplCustomLabel {
public:
    std::string_view className() const override { return "TplLabel"; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }
    bool noSiblingsBackground() const { return m_noSiblingsBackground; }
    void setNoSiblingsBackground(bool v) { m_noSiblingsBackground = v; }
    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;

protected:
    void nameChanged(const QString& oldName) override;

private:
    bool m_noSiblingsBackground = false;
};

// The published properties every label kind shares (the panel's list and the text).
const ClassProps& LabelProps();

} // namespace pl
