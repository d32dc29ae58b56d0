// The rules of the property panel without widgets: which tabs a selection
// shows, what value (and whether inherited) each control shows for the lead,
// what an edit writes into the selection and under which undo caption. The
// panel widgets only move values between their controls and this model.
#pragma once

#include "documents/undo.h"
#include "model/style.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace pl {

class TControlBase;
class TDocumentSession;
class TplCustomPanel;

// The tabs in the order they are shown; the first five are the style tabs.
enum class TPanelTab : std::uint8_t {
    Font, Edge, Image, Effect, Misc, Object, Pos,
    Text, Pages, Page, Edit, Memo, Check, Form, Menu, Link, Hidden, OLE, List, HTML, File,
    Count
};
inline constexpr int PanelTabCount = int(TPanelTab::Count);

QString PanelTabCaption(TPanelTab tab); // "Font" ... "Pos.", "Text" ...
inline bool IsStyleTab(TPanelTab tab) { return tab <= TPanelTab::Misc; }
// Whether the tab is shown for this selection (objects being destroyed are skipped).
bool PanelTabShown(TPanelTab tab, const std::vector<TplCustomPanel*>& selection);

// Element kinds the tab rules and the "Pos." tab ask about. Kinds whose
// classes are not built yet are recognised by their class names.
bool IsEditFieldKind(const TplCustomPanel& e); // text field, text area, select, file field
bool TakesAutoSize(const TplCustomPanel& e);   // file, raw HTML, OLE, labels, menus

// What one control edits.
enum class TPanelProp : std::uint8_t {
    // "Font"
    FontFamily, FontSize, FontStyles, FontColor, BackgroundColor, Transparent,
    // "Edge" (chosen edge)
    Margin, Padding, BorderStyle, BorderWidth, BorderColor,
    // "Image"
    ImageType, ImageAttachment, ImageRepeat, ImagePosition,
    // "Effect" (chosen blur effect for the Blur* ones)
    EffectsEnabled, EffectsAntiAliasing, EffectsText,
    BlurEnabled, BlurColor, BlurRadius, BlurOpacity, BlurOverflow, BlurDistance, BlurDegree,
    ShiftX, ShiftY, Rotation, Opacity, SkewX, SkewY, ScaleX, ScaleY,
    // "Misc"
    Cursor, ZIndex, Direction, VerticalAlign, TextAlign, TextIndent, TextTransform, WhiteSpace, FontVariant,
    // "Object"
    Name, Tooltip, Use, PreferDown, ImageFormat,
    // "Pos."
    Left, Top, Width, Height, Alignment, Anchors, AutoSize,
    // "Text" (labels)
    LabelText,
    // Element tabs (panelmodel_element.cpp); check boxes carry 0/1 in `number`,
    // radio groups their position.
    PagesFixedHeight, PagesOneHTML,                              // "Pages"
    PageTitle, PageLanguage, PageOutputDirectory, PageScrolling, PageIFrame,   // "Page"
    EditText, EditReadOnly, EditPassword,                        // "Edit"
    MemoText, MemoReadOnly, MemoWrap,                            // "Memo"
    CheckState, CheckValue,                                      // "Check" (0 checked, 1 unchecked)
    FormMethod, FormAction, FormTarget,                          // "Form"
    MenuOptions, MenuSlidePixel, MenuDelay,                      // "Menu" (options: TMenuPanelBits)
    LinkPage, LinkAnchor, LinkURL, LinkTarget, LinkConditions, LinkLayout, LinkFormButton, // "Link"
    HiddenValue,                                                 // "Hidden"
    OleTransparent,                                              // "OLE"
    SelectType, SelectMultiple,                                  // "List"
    HTMLText, HTMLContainer,                                     // "HTML"
    FileLinked, FileUsage, FileLoop,                             // "File"
    Count
};

// Bits of TPanelProp::FontStyles.
enum : int { fsbBold = 1, fsbItalic = 2, fsbUnderline = 4, fsbLineThrough = 8, fsbOverline = 16 };

// A control's value. Lists carry their position in `number` (-1: nothing
// shown), number fields and check boxes their number, colour pickers `color`.
struct TPanelValue {
    QString text;
    int number = 0;
    TCSSColor color = CSSColorUndefined;
    bool inherited = false; // the edited style does not define it itself
    bool operator==(const TPanelValue&) const = default;
};

// How several selected objects take an edit.
enum class TPanelScheme : std::uint8_t { Every, LeadAndCopy, LeadOnly };

struct TPanelPropInfo {
    TPanelProp id;
    TPanelTab tab;
    TPanelScheme scheme;
    const char* caption; // the undo step's caption
};
const TPanelPropInfo& PanelPropInfo(TPanelProp prop);
inline QString PanelCaption(TPanelProp prop) { return QString::fromLatin1(PanelPropInfo(prop).caption); }

// "Reset Font", "Reset Edge", ... for the five style tabs.
QString PanelResetCaption(TPanelTab tab);

// Texts of the fixed lists (the panel's combos show them; positions are the values).
QStringList PanelListItems(TPanelProp prop);
inline const QString ClearValueItem = QStringLiteral("*CLEAR VALUE*");

// "10px 50%" <-> its parts; unit 0 "px", 1 "%".
struct TBackgroundPositionParts {
    int x = 0, y = 0;
    int xUnit = 1, yUnit = 1;
};
TBackgroundPositionParts SplitBackgroundPosition(const QString& text);
QString JoinBackgroundPosition(const TBackgroundPositionParts& parts);

// The edge the "Edge" tab edits: 0 all, 1 top, 2 bottom, 3 left, 4 right.
inline const char* const EdgeCaptions[] = {"All", "Top", "Bottom", "Left", "Right"};
// The blur effect the "Effect" tab edits.
enum class TBlurChoice : std::uint8_t { OuterShadow, InnerShadow, OuterGlow, InnerGlow, Blur };
inline const char* const BlurCaptions[] = {"Outer shadow", "Inner shadow", "Outer glow", "Inner glow", "Blur"};

// Bits of TPanelProp::LinkConditions, one per "Down State Conditions" box.
enum : int {
    lcbAutomatic = 1, lcbAlwaysDown = 2, lcbMouseClick = 4, lcbActivated = 8, lcbMouseOver = 16, lcbActiveMenu = 32
};
// Bits of TPanelProp::MenuOptions, one per check box of the "Menu" tab.
enum : int {
    mcbAutomatic = 1, mcbInline = 2, mcbResumeOpen = 4, mcbHorizontal = 8, mcbStatic = 16, mcbSlide = 32, mcbAfter = 64
};

class TplFile;
class TplLink;
class TplMenu;
class TplPage;
class TplPageControl;
class TplSelect;

// "1023 Byte", "1.5 KB", "1.50 MB", "2.00 GB"; "(File not found)" for a negative size.
QString FileSizeText(qint64 bytes);
// The rich text of the "File" tab's information box.
QString FileInformationHtml(const TplFile& file);
// Loads a file into the element as the "File" tab does: linked or embedded as
// the element says, usage from a ".swf" or ".js" extension, renamed after the file.
void LoadFileElement(TplFile& file, const QString& path);
// The menu whose options a menu follows (itself when it is not automatic).
const TplMenu* MenuAutoSource(const TplMenu& menu);
// The page control and menu the "Pages" and "Menu" tabs show for an element.
TplPageControl* PagesControlOf(TplCustomPanel* e);
TplMenu* MenuOf(TplCustomPanel* e);
// Moves a page of its control one place (delta -1 or +1), wrapping around.
void MovePage(TplPageControl& control, TplPage* page, int delta);
// Left positions that spread objects of these lefts and widths evenly between
// the outermost ones (in the given order).
std::vector<int> EqualDistances(const std::vector<int>& starts, const std::vector<int>& sizes);
// The preselected entry (1-based) of a "A|*.a|B|*.b" filter for an extension.
int FilterIndexFor(const QString& filter, const QString& extension);

class TPanelModel {
public:
    TPanelModel();
    ~TPanelModel();
    TPanelModel(const TPanelModel&) = delete;
    TPanelModel& operator=(const TPanelModel&) = delete;

    // ---- Selection
    void setSession(TDocumentSession* session);
    TDocumentSession* session() const { return m_session; }
    // Copies the designer's selection (empty without a session).
    void refreshSelection();
    // Sets the list directly (dialogs that edit other elements, tests).
    void setSelection(const std::vector<TplCustomPanel*>& selection);
    const std::vector<TplCustomPanel*>& selection() const { return m_selection; }
    TplCustomPanel* lead() const { return m_selection.empty() ? nullptr : m_selection.front(); }
    // The style the panel edits: the element's style of the current edit state, else its normal style.
    static TStyle* editedStyle(TplCustomPanel* e);

    int edge() const { return m_edge; }
    void setEdge(int edge);
    TBlurChoice blurChoice() const { return m_blur; }
    void setBlurChoice(TBlurChoice b) { m_blur = b; }

    // ---- Tabs
    bool tabShown(TPanelTab tab) const { return PanelTabShown(tab, m_selection); }
    std::vector<TPanelTab> shownTabs() const;
    // A style tab's caption is bold while some selected element defines one of its properties.
    bool tabEmphasised(TPanelTab tab) const;
    // Emphasis within tabs.
    bool edgeDefined(int edge) const;     // some selected element's edited style sets that edge
    bool leadDefinesRadius() const;
    bool blurEnabled(TBlurChoice b) const; // of the effects the tab shows
    bool effectTextNonDefault() const;
    bool effectTransformNonDefault() const;
    bool specialStylesSet() const;
    // Whether the state buttons beyond normal apply (every selected object is a dynamic label).
    bool allDynamicLabels() const;

    // ---- Values
    TPanelValue value(TPanelProp prop) const;
    // Whether the control is usable for the selection (enabled state of the widget).
    bool enabled(TPanelProp prop) const;
    // Applies a control's value to the selection by the property's scheme;
    // `clear` removes the property instead (reverting to an inherited value).
    // Raises PlError with the text to show when the value is refused.
    void write(TPanelProp prop, const TPanelValue& value, bool clear = false);
    // The caption a reset of a style tab records; the reset itself.
    void reset(TPanelTab tab);
    // Elements that may serve as the lead's Use element, sorted by name,
    // with its current one; the lead's Use name when the element is missing.
    QStringList useCandidates() const;
    bool useNameMissing() const;
    // Links the lead's edited style to a picture file and copies the
    // background to the other selected elements as the "Image" tab does.
    void defineImage(const QString& storedPath);
    // Border radius corners (0 all, 1 top-left, 2 bottom-right, 3 bottom-left,
    // 4 top-right) of the lead's edited style; set in every selected element.
    QString borderRadius(int corner) const;
    void setBorderRadius(int corner, const QString& text);
    // Copies and restores every selected element's border radius (a cancelled radius dialog).
    std::vector<std::array<QString, 5>> radiusBackup() const;
    void restoreRadius(const std::vector<std::array<QString, 5>>& backup);

    // ---- Colour previews (colour dialogs): backup, preview into every
    // selected object, restore on cancel.
    void backupColors(TPanelProp prop);
    void previewColor(TPanelProp prop, TCSSColor color);
    void restoreColors();

    // ---- Effects "Enabled"
    bool allCarryEffects() const;
    // Selected elements whose edited style has no effects of its own but inherits some.
    bool someInheritEffects() const;
    void duplicateInheritedEffects();

    // ---- Element tabs (panelmodel_element.cpp)
    // Names for the "Link to page" and "Within page" lists; the stored name
    // of a missing target (shown in grey) or empty.
    QStringList linkPageCandidates() const;
    QStringList linkAnchorCandidates() const;
    QString missingLinkName(TPanelProp prop) const;
    // "Pages": the lead's control; add, delete, move a page (none record a step).
    TplPage* addPage();
    void deletePage(TplPage* page);
    // "List": items of the lead select, copied into the other selected selects.
    int addSelectItem();
    int deleteSelectItem(int index); // the index chosen afterwards (-1: none)
    int moveSelectItem(int index, int delta);
    void setSelectItem(int index, const QString* text, const QString* value, const bool* selected);
    // "Menu": selected menus that follow another menu; copies its options into them.
    std::vector<TplMenu*> menusFollowingOthers() const;
    void duplicateMenuEffects();
    // "Open Menu By": the links of the document and the one that opens the lead menu.
    QStringList menuOpenerCandidates() const;
    void setMenuOpener(const QString& linkName);
    // "File": loads a file into every selected file element.
    void loadFile(const QString& path);

    // ---- Undo: forwards to the session (nothing without one).
    void record(const QString& caption, TRecordMode mode);

private:
    TPanelValue elementValue(TPanelProp prop) const;
    bool elementEnabled(TPanelProp prop) const;
    void elementWrite(TPanelProp prop, const TPanelValue& v);
    template <class T> std::vector<T*> selected() const;
    const TTransformations* shownEffects() const;
    const TBlurEffect* shownBlur() const;
    static TBlurEffect* blurOf(TTransformations* fx, TBlurChoice b);
    static const TBlurEffect* blurOf(const TTransformations* fx, TBlurChoice b);
    void writeEffects(TPanelProp prop, const TPanelValue& v, bool clear);
    void copyEdgeFromLead();
    void copyImageFromLead();
    void forget(TControlBase* c);

    TDocumentSession* m_session = nullptr;
    std::vector<TplCustomPanel*> m_selection;
    int m_edge = 0;
    TBlurChoice m_blur = TBlurChoice::OuterShadow;
    int m_observer = 0;
    struct ColorBackup {
        TplCustomPanel* element;
        TCSSColor color;
    };
    TPanelProp m_backupProp = TPanelProp::Count;
    std::vector<ColorBackup> m_backups;
};

} // namespace pl
