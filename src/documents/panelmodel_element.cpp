// The element tabs' part of the panel model: what the tabs of particular
// element kinds show and write, and the element commands that need no widgets.
#include "documents/panelmodel.h"

#include "documents/session.h"
#include "elements/pldirecthtml.h"
#include "elements/pledit.h"
#include "elements/plcheckbox.h"
#include "elements/plfile.h"
#include "elements/plform.h"
#include "elements/plhiddenfield.h"
#include "elements/pllink.h"
#include "elements/plmenu.h"
#include "elements/plolecontainer.h"
#include "elements/plpage.h"
#include "elements/plpagecontrol.h"
#include "elements/plselect.h"
#include "elements/plstylesheet.h"
#include "model/messages.h"
#include "model/painting.h"
#include "model/plpanel.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace pl {

namespace {

QString textOr(const char* key, const char* english) {
    const QString t = messageText(key);
    return t == QLatin1String(key) ? QString::fromLatin1(english) : t;
}

// Starts the walk at the control's parent, so a style sheet itself does not count as inside one;
// only a style sheet among the ancestors does, and a null control gives false.
bool insideStyleSheet(const TControlBase* c) {
    for (const TControlBase* p = c ? c->parent() : nullptr; p; p = p->parent())
        if (dynamic_cast<const TplStyleSheet*>(p)) return true;
    return false;
}

// Elements of the document that holds `e`, in their owner's order.
std::vector<TplCustomPanel*> documentElements(const TplCustomPanel* e) {
    // An element without an owner yields an empty list. Components that asElementOf does not turn
    // into an element are skipped, and so are elements being destroyed.
    std::vector<TplCustomPanel*> out;
    if (!e || !e->owner()) return out;
    for (TControlBase* c : e->owner()->components())
        if (TplCustomPanel* x = asElementOf(c); x && !x->isDestroying()) out.push_back(x);
    return out;
}

// Looks the name up among the components of `near`'s owner, so only the same document is searched.
// An empty name, a null element or a missing owner gives nullptr without a lookup.
TplCustomPanel* findElement(const TplCustomPanel* near, const QString& name) {
    if (!near || !near->owner() || name.isEmpty()) return nullptr;
    return asElementOf(near->owner()->findComponent(name));
}

int bit(bool on, int b) { return on ? b : 0; }

} // namespace

// ---------------------------------------------------------------------------
// Free rules

QString FileSizeText(qint64 n) {
    // Sizes up to 1023 are shown in bytes, and a negative size means the file was not found.
    // Kilobytes keep one truncated digit: 1536 gives 1 and (512*1000/1024/100) = 5, so "1.5 KB".
    if (n < 0) return QStringLiteral("(File not found)");
    constexpr qint64 KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    if (n <= 1023) return QStringLiteral("%1 Byte").arg(n);
    if (n < MiB) return QStringLiteral("%1.%2 KB").arg(n / KiB).arg((n % KiB) * 1000 / KiB / 100);
    // Pads the hundredths to two digits, so 5 becomes "05" and the text reads "1.05 MB", not "1.5
    // MB".
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // The remainder in whole KiB, times 1000, divided by 10240, is the truncated hundredths of a
    // MiB. For 1572864 bytes the remainder is 512 KiB, and 512000/10240 = 50, which gives "1.50
    // MB".
    if (n < GiB) return QStringLiteral("%1.%2 MB").arg(n / MiB).arg(two((n % MiB) / KiB * 1000 / 10240));
    return QStringLiteral("%1.%2 GB").arg(n / GiB).arg(two((n % GiB) / MiB * 1000 / 10240));
}

// Builds three or four lines: the file name (path stripped, HTML-escaped), the size, a small hint
// naming this element, and a small usage note for music, Flash and JavaScript files only. Each
// text comes from the message table, with an English fallback.
QString FileInformationHtml(const TplFile& file) {
    const QString small = QStringLiteral("<span class=\"STYLE_FileInfo\" style=\"font-size:small\">");
    QString html = textOr("FILEINFO_FILENAME", "Filename") + QStringLiteral(": ") +
                   QFileInfo(file.absoluteFileName()).fileName().toHtmlEscaped() + QStringLiteral("<br>") +
                   textOr("FILEINFO_FILESIZE", "Size") + QStringLiteral(":") + FileSizeText(file.fileSize());
    // Every '%' in the hint becomes the element's own name. Escaping happens after the
    // replacement, so a name with markup characters is shown literally.
    QString howto = textOr("FILEINFO_HOWTOLINK", "Link objects can link this file by setting ''Within page'' to ''%''.");
    howto.replace(QLatin1Char('%'), file.name());
    html += QStringLiteral("<br>") + small + howto.toHtmlEscaped() + QStringLiteral("</span>");
    // The key stays null for any other usage, and then no usage line is appended.
    const char* key = nullptr;
    const char* english = nullptr;
    switch (file.usage()) {
    case fuMusic:
        key = "FILEINFO_MUSIC";
        english = "This file will contribute background music to the web page.";
        break;
    case fuFlash:
        key = "FILEINFO_FLASH";
        english = "This file will be displayed as Flash file in the web page.";
        break;
    case fuJavascript:
        key = "FILEINFO_JAVASCRIPT";
        english = "This javascript file will be referenced to in the web page.";
        break;
    default: break;
    }
    if (key) html += QStringLiteral("<br>") + small + textOr(key, english).toHtmlEscaped() + QStringLiteral("</span>");
    return html;
}

void LoadFileElement(TplFile& file, const QString& path) {
    // Embedding reads the file on the switch: load it linked, then take the element's choice.
    const bool linked = file.linked();
    if (!linked) file.setLinked(true);
    file.setFileName(path);
    if (!linked) file.setLinked(false);
    // The suffix check ignores case. Any extension other than swf or js leaves the element's usage
    // as it was.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("swf")) file.setUsage(fuFlash);
    else if (suffix == QLatin1String("js")) file.setUsage(fuJavascript);
    // The element is renamed only when a size could be read, so a missing file keeps its old name.
    // The name is the complete base name, so "intro.v2.swf" gives "intro.v2".
    if (file.fileSize() >= 0) {
        try {
            file.setName(QFileInfo(path).completeBaseName());
        } catch (const PlError&) {
            // A name the document refuses leaves the old one.
        }
    }
}

// Follows the use() chain from the menu itself, passing over elements that are not menus. The
// first menu with moNoAuto set is returned. For example, A(auto) uses B(auto) uses C(moNoAuto),
// and A's source is C. If no menu in the chain is set to moNoAuto, the last menu seen is returned.
// The 1000-hop cap stops a circular chain from looping forever.
const TplMenu* MenuAutoSource(const TplMenu& menu) {
    const TplMenu* last = &menu;
    int hops = 0;
    for (const TplCustomPanel* u = &menu; u && hops < 1000; u = u->use(), ++hops)
        if (auto* m = dynamic_cast<const TplMenu*>(u)) {
            if (m->menuOptions() & menuBit(moNoAuto)) return m;
            last = m;
        }
    return last;
}

// Tries three cases in turn: the element is the control; it is a page inside a control; its parent
// is a control. Otherwise, or for null, the result is nullptr.
TplPageControl* PagesControlOf(TplCustomPanel* e) {
    if (auto* pc = dynamic_cast<TplPageControl*>(e)) return pc;
    if (auto* page = dynamic_cast<TplPage*>(e); page && page->pageControl()) return page->pageControl();
    return dynamic_cast<TplPageControl*>(asElementOf(e ? e->parent() : nullptr));
}

// A menu gives itself, and an element whose parent is a menu gives that parent. Anything else, or
// null, gives nullptr.
TplMenu* MenuOf(TplCustomPanel* e) {
    if (auto* m = dynamic_cast<TplMenu*>(e)) return m;
    return dynamic_cast<TplMenu*>(asElementOf(e ? e->parent() : nullptr));
}

void MovePage(TplPageControl& control, TplPage* page, int delta) {
    std::vector<TplPage*> pages = control.pages();
    const int n = int(pages.size());
    const auto it = std::find(pages.begin(), pages.end(), page);
    // A page the control does not hold, or a control with fewer than two pages, is left untouched.
    if (it == pages.end() || n < 2) return;
    const int from = int(it - pages.begin());
    // The double modulo keeps the target in range for a negative delta. With 3 pages, moving page
    // 0 by -1 gives ((-1 % 3) + 3) % 3 = 2, so [A,B,C] becomes [B,C,A].
    const int to = ((from + delta) % n + n) % n;
    pages.erase(pages.begin() + from);
    // Wrapping moves the page to the other end rather than swapping it there.
    pages.insert(pages.begin() + to, page);
    // Detaching every page and attaching them again in the new order is how the order is applied.
    // The active page is saved first and restored afterwards, so the shown page stays the same.
    TplPage* active = control.activePage();
    for (TplPage* p : pages) control.detach(p);
    for (TplPage* p : pages) control.attach(p);
    control.setActivePage(active);
}

// Keeps the outermost left and right edges fixed and spaces the objects so that all the gaps
// between them are equal. For example, starts {0,20,100} and widths {10,10,20} give span 0..120,
// widths summing to 40, and a gap of (120-40)/2 = 40. The results are 0, 50 and 100.
std::vector<int> EqualDistances(const std::vector<int>& starts, const std::vector<int>& sizes) {
    // Extra entries in the longer vector are ignored. The result has one entry per pair, in the
    // caller's order.
    const std::size_t n = std::min(starts.size(), sizes.size());
    std::vector<int> out(starts.begin(), starts.begin() + std::ptrdiff_t(n));
    if (n == 0) return out;
    int lo = starts[0], hi = starts[0] + sizes[0];
    long long sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        lo = std::min(lo, starts[i]);
        hi = std::max(hi, starts[i] + sizes[i]);
        sum += sizes[i];
    }
    // A single object gets no gap and keeps its start. When the widths exceed the span, the gap is
    // negative and the objects overlap.
    const double gap = n > 1 ? double(hi - lo - sum) / double(n - 1) : 0.0;
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // Places the objects from left to right by start. The stable sort keeps equal starts in the
    // given order, and each result is written back at the object's own index.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return starts[a] < starts[b]; });
    double x = lo;
    for (std::size_t i : order) {
        out[i] = int(std::nearbyint(x)); // halves to even
        x += sizes[i] + gap;
    }
    return out;
}

// Each filter entry is a description and a pattern, so two '|' come before each entry. For
// "A|*.a|B|*.b" and ".b" the match is at 9. Three bars come before it, giving 3/2+1 = entry 2.
int FilterIndexFor(const QString& filter, const QString& extension) {
    // An empty extension, or one found nowhere in the filter (case-insensitive), selects the first
    // entry.
    if (extension.isEmpty()) return 1;
    const int at = filter.indexOf(extension, 0, Qt::CaseInsensitive);
    if (at < 0) return 1;
    return int(filter.left(at).count(QLatin1Char('|'))) / 2 + 1;
}

// ---------------------------------------------------------------------------
// Tab values

template <class T> std::vector<T*> TPanelModel::selected() const {
    // Keeps the selection's order, so the lead comes first whenever it is of the kind T.
    std::vector<T*> out;
    for (TplCustomPanel* e : m_selection)
        if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
    return out;
}

// Fills the control value of an element-tab property from the lead only. Fields the lead does not
// have stay empty. List positions give -1 when the lead is not of the kind, and check boxes give 0
// when it is not.
TPanelValue TPanelModel::elementValue(TPanelProp prop) const {
    TPanelValue v;
    TplCustomPanel* l = lead();
    if (!l) {
        // With nothing selected, lists show no entry.
        v.number = -1;
        return v;
    }
    auto* link = dynamic_cast<TplLink*>(l);
    auto* page = dynamic_cast<TplPage*>(l);
    auto* edit = dynamic_cast<TplEdit*>(l);
    auto* memo = dynamic_cast<TplMemo*>(l);
    auto* check = dynamic_cast<TplCheckBox*>(l);
    auto* form = dynamic_cast<TplHTMLForm*>(l);
    auto* file = dynamic_cast<TplFile*>(l);
    auto* html = dynamic_cast<TplDirectHTML*>(l);
    auto* select = dynamic_cast<TplSelect*>(l);
    // These may come from the lead's parent, so a page or menu item shows its control's or menu's
    // settings.
    const TplPageControl* pc = PagesControlOf(l);
    const TplMenu* menu = MenuOf(l);
    switch (prop) {
    case TPanelProp::PagesFixedHeight: v.number = pc && pc->fixedHeight(); break;
    case TPanelProp::PagesOneHTML: v.number = pc && !pc->dynamicNavigation(); break;
    case TPanelProp::PageTitle: v.text = page ? page->title() : QString(); break;
    case TPanelProp::PageLanguage: v.text = page ? page->language() : QString(); break;
    case TPanelProp::PageOutputDirectory: v.text = page ? page->outputDirectory() : QString(); break;
    case TPanelProp::PageScrolling: v.number = page ? int(page->scrolling()) : -1; break;
    case TPanelProp::PageIFrame: v.number = page ? int(page->useIFrame()) : -1; break;
    case TPanelProp::EditText:
        if (edit) v.text = edit->value();
        else if (auto* ff = dynamic_cast<TplFileField*>(l)) v.text = ff->value();
        break;
    case TPanelProp::EditReadOnly: v.number = edit && edit->readOnly(); break;
    case TPanelProp::EditPassword: v.number = edit && edit->password(); break;
    case TPanelProp::MemoText: v.text = memo ? memo->value() : QString(); break;
    case TPanelProp::MemoReadOnly: v.number = memo && memo->readOnly(); break;
    case TPanelProp::MemoWrap: v.number = memo && memo->wrap(); break;
    case TPanelProp::CheckState: v.number = check ? (check->checked() ? 0 : 1) : -1; break;
    case TPanelProp::CheckValue: v.text = check ? check->value() : QString(); break;
    case TPanelProp::FormMethod: v.number = form ? int(form->method()) : -1; break;
    case TPanelProp::FormAction: v.text = form ? form->action() : QString(); break;
    case TPanelProp::FormTarget: v.text = form ? form->target() : QString(); break;
    case TPanelProp::MenuOptions:
        if (menu) {
            const TMenuOptions o = menu->menuOptions();
            auto has = [&](TMenuOption m) { return (o & menuBit(m)) != 0; };
            // Two boxes are the inverse of their option bits: "Automatic" is set when moNoAuto is
            // clear, and "After" is set when moClickToOpen is clear. A menu with only moSlide
            // gives 1|32|64 = 97.
            v.number = bit(!has(moNoAuto), mcbAutomatic) | bit(has(moInline), mcbInline) |
                       bit(has(moResumeOpen), mcbResumeOpen) | bit(has(moHorizontalLayout), mcbHorizontal) |
                       bit(has(moStatic), mcbStatic) | bit(has(moSlide), mcbSlide) |
                       bit(!has(moClickToOpen), mcbAfter);
        }
        break;
    case TPanelProp::MenuSlidePixel: v.number = menu ? menu->slidePixel() : 0; break;
    case TPanelProp::MenuDelay: v.number = menu ? menu->reactionTime() : 0; break;
    case TPanelProp::LinkPage:
        // A link whose page was not resolved shows the stored pending name instead, so a missing
        // target still appears.
        if (link) v.text = link->linkPage() ? link->linkPage()->name() : link->pendingLinkPage();
        break;
    case TPanelProp::LinkAnchor:
        if (link) v.text = link->linkAnchor() ? link->linkAnchor()->name() : link->pendingLinkAnchor();
        break;
    case TPanelProp::LinkURL: v.text = link ? link->link() : QString(); break;
    case TPanelProp::LinkTarget: v.text = link ? link->target() : QString(); break;
    case TPanelProp::LinkConditions:
        if (link) {
            const TAnchorOptions o = link->options();
            auto has = [&](TAnchorOption a) { return (o & optionBit(a)) != 0; };
            v.number = bit(!has(loNoAuto), lcbAutomatic) | bit(link->down(), lcbAlwaysDown) |
                       bit(has(loDownIfMouseDown), lcbMouseClick) | bit(has(loDownIfURL), lcbActivated) |
                       bit(has(loDownIfOver), lcbMouseOver) | bit(has(loDownIfMenu), lcbActiveMenu);
        }
        break;
    case TPanelProp::LinkLayout:
        if (auto* d = dynamic_cast<TplDynLabel*>(l)) v.number = int(d->layout());
        break;
    case TPanelProp::LinkFormButton: v.number = link ? int(link->formButtonType()) : -1; break;
    case TPanelProp::HiddenValue:
        if (auto* h = dynamic_cast<TplHiddenField*>(l)) v.text = h->value();
        break;
    case TPanelProp::OleTransparent:
        if (auto* o = dynamic_cast<TplOleContainer*>(l)) v.number = o->transparentWhite();
        break;
    case TPanelProp::SelectType: v.number = select ? int(select->selectType()) : -1; break;
    case TPanelProp::SelectMultiple: v.number = select && select->multiple(); break;
    case TPanelProp::HTMLText: v.text = html ? html->innerHTML() : QString(); break;
    case TPanelProp::HTMLContainer: v.number = html && html->generateContainer(); break;
    case TPanelProp::FileLinked: v.number = file && file->linked(); break;
    case TPanelProp::FileUsage: v.number = file ? int(file->usage()) : -1; break;
    case TPanelProp::FileLoop: v.number = file && file->loop(); break;
    default: break;
    }
    return v;
}

// Every property not listed here is enabled. The page properties need a lead page that is outside
// any page control. The iframe property also needs a page that is not the root.
bool TPanelModel::elementEnabled(TPanelProp prop) const {
    TplCustomPanel* l = lead();
    auto* page = dynamic_cast<TplPage*>(l);
    switch (prop) {
    case TPanelProp::PageScrolling: return page && !page->pageControl();
    case TPanelProp::PageIFrame: return page && !page->isRootPage() && !page->pageControl();
    case TPanelProp::MenuOptions:
    case TPanelProp::MenuSlidePixel:
    case TPanelProp::MenuDelay: {
        const TplMenu* m = MenuOf(l);
        // Menu settings can be edited only on a menu set to moNoAuto, which is then its own
        // source. Slide width also needs moSlide, and the delay needs moClickToOpen to be off.
        if (!m || MenuAutoSource(*m) != m || !(m->menuOptions() & menuBit(moNoAuto))) return false;
        if (prop == TPanelProp::MenuSlidePixel) return m->menuOptions() & menuBit(moSlide);
        if (prop == TPanelProp::MenuDelay) return !(m->menuOptions() & menuBit(moClickToOpen));
        return true;
    }
    case TPanelProp::SelectMultiple: {
        auto* s = dynamic_cast<TplSelect*>(l);
        // Multiple selection applies only to the stList select type.
        return s && s->selectType() == stList;
    }
    default: return true;
    }
}

// Writes an element-tab value into every selected element of the property's kind. The page-control
// settings and the OLE flag go to the lead's object only.
void TPanelModel::elementWrite(TPanelProp prop, const TPanelValue& v) {
    const int n = v.number;
    const bool on = n != 0;
    // The null tag pointer only carries the type T. The lambda calls f on each selected element
    // that is a T.
    auto each = [this](auto* tag, auto&& f) {
        using T = std::remove_pointer_t<decltype(tag)>;
        for (T* e : selected<T>()) f(e);
    };
    switch (prop) {
    case TPanelProp::PagesFixedHeight:
        if (TplPageControl* pc = PagesControlOf(lead())) pc->setFixedHeight(on);
        break;
    case TPanelProp::PagesOneHTML:
        if (TplPageControl* pc = PagesControlOf(lead())) pc->setDynamicNavigation(!on);
        break;
    case TPanelProp::PageTitle: each((TplPage*)nullptr, [&](TplPage* p) { p->setTitle(v.text); }); break;
    case TPanelProp::PageLanguage:
        each((TplPage*)nullptr, [&](TplPage* p) { p->setLanguage(v.text.trimmed()); });
        break;
    case TPanelProp::PageOutputDirectory:
        each((TplPage*)nullptr, [&](TplPage* p) {
            // Pages that are not their own document page keep their output directory.
            if (p->ownDocumentPage()) p->setOutputDirectory(v.text);
        });
        break;
    case TPanelProp::PageScrolling:
        each((TplPage*)nullptr, [&](TplPage* p) {
            p->setScrollingMode(TScrolling(std::clamp(n, 0, 2)));
            // Switching scrolling off also moves the page back to its origin. The check uses the
            // unclamped number.
            if (n == scNo) {
                p->setVertPosition(0);
                p->setHorzPosition(0);
            }
        });
        break;
    case TPanelProp::PageIFrame:
        each((TplPage*)nullptr, [&](TplPage* p) {
            // Applies the same rule as elementEnabled, so root pages and pages inside a control
            // are skipped even when selected.
            if (!p->isRootPage() && !p->pageControl()) p->setUseIFrame(on);
        });
        break;
    case TPanelProp::EditText:
        for (TplCustomPanel* e : m_selection)
            if (auto* ed = dynamic_cast<TplEdit*>(e)) ed->setText(v.text);
            else if (auto* ff = dynamic_cast<TplFileField*>(e)) ff->setText(v.text);
        break;
    case TPanelProp::EditReadOnly: each((TplEdit*)nullptr, [&](TplEdit* e) { e->setReadOnly(on); }); break;
    case TPanelProp::EditPassword: each((TplEdit*)nullptr, [&](TplEdit* e) { e->setPassword(on); }); break;
    case TPanelProp::MemoText: each((TplMemo*)nullptr, [&](TplMemo* e) { e->setText(v.text); }); break;
    case TPanelProp::MemoReadOnly: each((TplMemo*)nullptr, [&](TplMemo* e) { e->setReadOnly(on); }); break;
    case TPanelProp::MemoWrap: each((TplMemo*)nullptr, [&](TplMemo* e) { e->setWrap(on); }); break;
    case TPanelProp::CheckState:
        // The radio group has 0 for checked and 1 for unchecked.
        each((TplCheckBox*)nullptr, [&](TplCheckBox* e) { e->setChecked(n == 0); });
        break;
    case TPanelProp::CheckValue: each((TplCheckBox*)nullptr, [&](TplCheckBox* e) { e->setValue(v.text); }); break;
    case TPanelProp::FormMethod:
        each((TplHTMLForm*)nullptr, [&](TplHTMLForm* e) { e->setMethod(TFormMethod(std::clamp(n, 0, 1))); });
        break;
    case TPanelProp::FormAction: each((TplHTMLForm*)nullptr, [&](TplHTMLForm* e) { e->setAction(v.text); }); break;
    case TPanelProp::FormTarget: each((TplHTMLForm*)nullptr, [&](TplHTMLForm* e) { e->setTarget(v.text); }); break;
    case TPanelProp::MenuOptions:
    case TPanelProp::MenuSlidePixel:
    case TPanelProp::MenuDelay: {
        // Every change writes the whole option set from the boxes into each menu.
        const int boxes = prop == TPanelProp::MenuOptions ? n : elementValue(TPanelProp::MenuOptions).number;
        TMenuOptions o = 0;
        auto set = [&](bool c, TMenuOption m) {
            if (c) o |= menuBit(m);
        };
        set(!(boxes & mcbAutomatic), moNoAuto);
        set(boxes & mcbInline, moInline);
        set(boxes & mcbResumeOpen, moResumeOpen);
        set(boxes & mcbHorizontal, moHorizontalLayout);
        set(boxes & mcbStatic, moStatic);
        set(boxes & mcbSlide, moSlide);
        set(!(boxes & mcbAfter), moClickToOpen);
        // Without a lead menu these read 0, so the clamp below turns slide width into 1.
        const int slide = prop == TPanelProp::MenuSlidePixel ? n : elementValue(TPanelProp::MenuSlidePixel).number;
        const int delay = prop == TPanelProp::MenuDelay ? n : elementValue(TPanelProp::MenuDelay).number;
        std::vector<TplMenu*> menus;
        // Several selected items can belong to the same menu, so each menu is written once.
        for (TplCustomPanel* e : m_selection)
            if (TplMenu* m = MenuOf(e); m && std::find(menus.begin(), menus.end(), m) == menus.end()) menus.push_back(m);
        for (TplMenu* m : menus) {
            m->setSlidePixel(std::clamp(slide, 1, 9999));
            m->setReactionTime(std::clamp(delay, 0, 9999));
            m->setMenuOptions(o);
        }
        break;
    }
    case TPanelProp::LinkPage:
    case TPanelProp::LinkAnchor: {
        auto* lead = dynamic_cast<TplLink*>(this->lead());
        if (!lead) break;
        // An empty name passes the check, finds no target and clears the link's page or anchor.
        const QString name = v.text.trimmed();
        TplCustomPanel* target = findElement(lead, name);
        const bool isPage = prop == TPanelProp::LinkPage;
        const QStringList allowed = isPage ? linkPageCandidates() : linkAnchorCandidates();
        // A name must name an element that the candidate list offers. The lead's pending name for
        // an unresolved target is accepted but not written, so that stored name survives.
        if (!name.isEmpty() && (!target || !allowed.contains(name))) {
            // The stored name of a missing target stays as it is.
            if (name == missingLinkName(prop)) break;
            throw PlError(textOr("INVALIDVALUE", "Invalid value"));
        }
        each((TplLink*)nullptr, [&](TplLink* k) {
            // The candidate list holds only pages, so the cast succeeds for any accepted name and
            // yields null for an empty one.
            if (isPage) k->setLinkPage(dynamic_cast<TplPage*>(target));
            else k->setLinkAnchor(target);
        });
        break;
    }
    case TPanelProp::LinkURL: each((TplLink*)nullptr, [&](TplLink* k) { k->setLink(v.text); }); break;
    case TPanelProp::LinkTarget: each((TplLink*)nullptr, [&](TplLink* k) { k->setTarget(v.text); }); break;
    case TPanelProp::LinkConditions:
        each((TplLink*)nullptr, [&](TplLink* k) {
            TAnchorOptions o = 0;
            if (!(n & lcbAutomatic)) o |= optionBit(loNoAuto);
            if (n & lcbMouseClick) o |= optionBit(loDownIfMouseDown);
            if (n & lcbActivated) o |= optionBit(loDownIfURL);
            if (n & lcbMouseOver) o |= optionBit(loDownIfOver);
            if (n & lcbActiveMenu) o |= optionBit(loDownIfMenu);
            k->setOptions(o);
            // "Always down" is not an option bit. It goes to the link's down state instead.
            k->setDown(n & lcbAlwaysDown);
        });
        break;
    case TPanelProp::LinkLayout:
        each((TplDynLabel*)nullptr, [&](TplDynLabel* k) { k->setLayout(TLinkType(std::clamp(n, 0, 3))); });
        break;
    case TPanelProp::LinkFormButton:
        each((TplLink*)nullptr, [&](TplLink* k) { k->setFormButtonType(TFormButtonType(std::clamp(n, 0, 2))); });
        break;
    case TPanelProp::HiddenValue:
        each((TplHiddenField*)nullptr, [&](TplHiddenField* e) { e->setValue(v.text); });
        break;
    case TPanelProp::OleTransparent:
        // Only the lead is changed, even when several OLE containers are selected.
        if (auto* o = dynamic_cast<TplOleContainer*>(lead())) o->setTransparentWhite(on);
        break;
    case TPanelProp::SelectType:
        each((TplSelect*)nullptr, [&](TplSelect* e) { e->setSelectType(TSelectType(std::clamp(n, 0, 1))); });
        break;
    case TPanelProp::SelectMultiple: each((TplSelect*)nullptr, [&](TplSelect* e) { e->setMultiple(on); }); break;
    case TPanelProp::HTMLText: each((TplDirectHTML*)nullptr, [&](TplDirectHTML* e) { e->setInnerHTML(v.text); }); break;
    case TPanelProp::HTMLContainer:
        each((TplDirectHTML*)nullptr, [&](TplDirectHTML* e) { e->setGenerateContainer(on); });
        break;
    case TPanelProp::FileLinked: each((TplFile*)nullptr, [&](TplFile* e) { e->setLinked(on); }); break;
    case TPanelProp::FileUsage:
        each((TplFile*)nullptr, [&](TplFile* e) { e->setUsage(TFileUsage(std::clamp(n, 0, 3))); });
        break;
    case TPanelProp::FileLoop: each((TplFile*)nullptr, [&](TplFile* e) { e->setLoop(on); }); break;
    default: break;
    }
    // Every selected element is redrawn after any write, including properties that change nothing
    // here.
    for (TplCustomPanel* e : m_selection) InvalidateElement(*e);
}

// ---------------------------------------------------------------------------
// Lists and commands

QStringList TPanelModel::linkPageCandidates() const {
    // Lists the pages of the lead's document that are not inside a style sheet, sorted ignoring
    // case. Without a lead the list is empty.
    QStringList names;
    for (TplCustomPanel* e : documentElements(lead()))
        if (dynamic_cast<TplPage*>(e) && !insideStyleSheet(e)) names << e->name();
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Any element of the document can be an anchor, except style sheets and everything inside them.
QStringList TPanelModel::linkAnchorCandidates() const {
    QStringList names;
    for (TplCustomPanel* e : documentElements(lead()))
        if (!insideStyleSheet(e) && !dynamic_cast<TplStyleSheet*>(e)) names << e->name();
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Returns the pending name only while the target is unresolved. Empty means the link points at an
// existing element or at nothing.
QString TPanelModel::missingLinkName(TPanelProp prop) const {
    auto* link = dynamic_cast<TplLink*>(lead());
    if (!link) return {};
    if (prop == TPanelProp::LinkPage) return link->linkPage() ? QString() : link->pendingLinkPage();
    if (prop == TPanelProp::LinkAnchor) return link->linkAnchor() ? QString() : link->pendingLinkAnchor();
    return {};
}

// Returns nullptr when the lead has no page control.
TplPage* TPanelModel::addPage() {
    TplPageControl* pc = PagesControlOf(lead());
    return pc ? pc->AddPage() : nullptr;
}

void TPanelModel::deletePage(TplPage* page) {
    TplPageControl* pc = PagesControlOf(lead());
    // A page that belongs to another control than the lead's is not removed.
    if (!pc || !page || page->pageControl() != pc) return;
    // The selection must not keep the page about to go.
    m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), page), m_selection.end());
    pc->RemovePage(page, true);
}

namespace {
// The first select's items replace those of every other select, so the caller must make sure the
// first one is the lead.
void copyItems(const std::vector<TplSelect*>& selects) {
    if (selects.size() < 2) return;
    for (std::size_t i = 1; i < selects.size(); ++i) selects[i]->setItems(selects.front()->items());
}
} // namespace

int TPanelModel::addSelectItem() {
    auto selects = selected<TplSelect>();
    // The list commands act only when the lead itself is a select. Otherwise they report "no item"
    // (-1), or the index unchanged.
    if (selects.empty() || selects.front() != lead()) return -1;
    TSelectOptions items = selects.front()->items();
    items.push_back(TSelectOption{});
    selects.front()->setItems(items);
    copyItems(selects);
    // Returns the index of the new empty item, read back after setItems.
    return int(selects.front()->items().size()) - 1;
}

int TPanelModel::deleteSelectItem(int index) {
    auto selects = selected<TplSelect>();
    if (selects.empty() || selects.front() != lead()) return -1;
    TSelectOptions items = selects.front()->items();
    if (index < 0 || index >= int(items.size())) return -1;
    items.erase(items.begin() + index);
    selects.front()->setItems(items);
    copyItems(selects);
    const int count = int(selects.front()->items().size());
    // The same position stays chosen unless it was the last. Deleting index 2 of 3 chooses 1, and
    // deleting the only item chooses nothing.
    return count == 0 ? -1 : std::min(index, count - 1);
}

int TPanelModel::moveSelectItem(int index, int delta) {
    auto selects = selected<TplSelect>();
    if (selects.empty() || selects.front() != lead()) return index;
    TSelectOptions items = selects.front()->items();
    const int to = index + delta;
    // Moves swap with the neighbour and do not wrap, unlike MovePage. An out-of-range source or
    // target leaves the list as it is.
    if (index < 0 || index >= int(items.size()) || to < 0 || to >= int(items.size())) return index;
    std::swap(items[std::size_t(index)], items[std::size_t(to)]);
    selects.front()->setItems(items);
    copyItems(selects);
    return to;
}

void TPanelModel::setSelectItem(int index, const QString* text, const QString* value, const bool* sel) {
    auto selects = selected<TplSelect>();
    if (selects.empty() || selects.front() != lead()) return;
    TSelectOptions items = selects.front()->items();
    if (index < 0 || index >= int(items.size())) return;
    TSelectOption& o = items[std::size_t(index)];
    // A null pointer leaves that field of the item unchanged, so one call can change a single
    // field.
    if (text) o.text = *text;
    if (value) o.value = *value;
    if (sel) o.selected = *sel;
    selects.front()->setItems(items);
    copyItems(selects);
}

std::vector<TplMenu*> TPanelModel::menusFollowingOthers() const {
    std::vector<TplMenu*> out;
    for (TplCustomPanel* e : m_selection)
        if (TplMenu* m = MenuOf(e); m && MenuAutoSource(*m) != m && std::find(out.begin(), out.end(), m) == out.end())
            out.push_back(m);
    return out;
}

void TPanelModel::duplicateMenuEffects() {
    for (TplMenu* m : menusFollowingOthers()) {
        const TplMenu* source = MenuAutoSource(*m);
        m->setReactionTime(source->reactionTime());
        // Copies only the reaction time and options, adding moNoAuto so the menu stops following
        // its source.
        m->setMenuOptions(source->menuOptions() | menuBit(moNoAuto));
    }
}

QStringList TPanelModel::menuOpenerCandidates() const {
    // The empty first entry stands for "no opener". The document's links follow, sorted ignoring
    // case.
    QStringList names{QString()};
    QStringList links;
    for (TplCustomPanel* e : documentElements(lead()))
        if (dynamic_cast<TplLink*>(e)) links << e->name();
    links.sort(Qt::CaseInsensitive);
    return names + links;
}

void TPanelModel::setMenuOpener(const QString& linkName) {
    TplMenu* menu = MenuOf(lead());
    if (!menu) return;
    auto* link = dynamic_cast<TplLink*>(findElement(menu, linkName));
    // An empty name clears the opener. A name that is not a link in the menu's document is
    // refused.
    if (!linkName.isEmpty() && !link) throw PlError(textOr("INVALIDVALUE", "Invalid value"));
    menu->setParentMenuItem(link);
}

void TPanelModel::loadFile(const QString& path) {
    // Each selected file element loads the same path and is redrawn, whether or not the lead is a
    // file element.
    for (TplFile* f : selected<TplFile>()) {
        LoadFileElement(*f, path);
        InvalidateElement(*f);
    }
}

} // namespace pl
