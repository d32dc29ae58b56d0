/*
 * Implements pages: the root page holding the generated file's settings, nested and tab pages, and
 * helpers that derive file and folder names from those settings. Scrolling depends on the
 * scrolling mode, the frame flag, whether the page is root and a process-wide switch;
 * updateScrolling reruns when the mode, the frame flag or the parent changes. loaded() fills in
 * what is not stored, namely root alignment and visibility. A process-wide design grid is drawn
 * only while designing, and a mutex-guarded cache records, per FTP destination, the value last
 * sent for each file.
 */
#include "elements/plpage.h"
#include "model/painting.h"

#include <QPainter>
#include <algorithm>

#include "elements/htmlrout.h"
#include "elements/plpagecontrol.h"
#include "model/messages.h"

#include <QHash>
#include <QMutex>

namespace pl {

namespace {
constexpr std::string_view scrollingNames[] = {"scAuto", "scYes", "scNo"};
}

template <> const EnumInfo& enumInfo<TScrolling>() {
    static const EnumInfo i{"TScrolling", scrollingNames};
    return i;
}

QString DerivedScriptLibraryName(const QString& setting) {
    // Empty or absolute settings give the default. .js is appended unless the name already
    // contains it in any case, so main becomes main.js while Main.JS stays as it is; backslashes
    // become slashes, so js\main gives js/main.js.
    if (setting.isEmpty() || IsAbsoluteName(setting)) return QStringLiteral("pageloom.js");
    QString name = setting;
    if (!name.toLower().contains(QLatin1String(".js"))) name += QStringLiteral(".js");
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString DerivedStyleSheetName(const QString& setting) {
    // Same rules with .css, except that empty or absolute settings give an empty name.
    if (setting.isEmpty() || IsAbsoluteName(setting)) return QString();
    QString name = setting;
    if (!name.toLower().contains(QLatin1String(".css"))) name += QStringLiteral(".css");
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString DerivedImageFolder(const QString& setting) {
    // Normalizes to backslashes so that exactly one trailing separator is added, then turns all
    // separators into slashes: empty gives ./, img gives img/, and img/ stays img/.
    QString name = (setting.isEmpty() || IsAbsoluteName(setting)) ? QStringLiteral(".") : setting;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!name.endsWith(QLatin1Char('\\'))) name += QLatin1Char('\\');
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Any value other than def_outp gets a trailing backslash and backslashes throughout. The field is
// reset to def_outp first so that outputFolder() reports the derived folder; a value equal to it,
// or an empty one, keeps def_outp. Example: for a page Home with no enclosing page, PAGELOOM_Home/
// becomes PAGELOOM_Home\, which equals the derived folder.
void TplPage::setOutputDirectory(const QString& v) {
    QString value = v;
    if (value != QLatin1String(DefaultOutputDirectory)) {
        if (!value.isEmpty() && !value.endsWith(QLatin1Char('\\')) && !value.endsWith(QLatin1Char('/')))
            value += QLatin1Char('\\');
        value.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // The folder it would get anyway is not stored.
        m_outputDirectory = QString::fromLatin1(DefaultOutputDirectory);
        if (value == outputFolder() || value.isEmpty()) return;
    }
    m_outputDirectory = value;
}

QString TplPage::outputFolder() const {
    if (m_outputDirectory != QLatin1String(DefaultOutputDirectory)) return m_outputDirectory;
    for (const TControlBase* p = parent(); p; p = p->parent())
        if (auto* page = asExactly<TplPage>(p)) return page->outputFolder();
    return QStringLiteral("PAGELOOM_") + name() + QLatin1Char('\\');
}

TplPage::TplPage() {
    // A new page stays hidden until the document or its page control shows it.
    setVisible(false);
}

namespace {
bool g_rootScrolls = false;
} // namespace

int TplPage::ScrollBarPolicy() const {
    // scYes forces both bars. Otherwise only a root page not set to scNo, with root scrolling
    // switched on, forces its vertical bar.
    if (m_scrollingMode == scYes) return sbBarsInFrame | sbAlwaysVertical | sbAlwaysHorizontal;
    // The designer's root page always shows its vertical bar.
    if (g_rootScrolls && m_scrollingMode != scNo && isRootPage()) return sbBarsInFrame | sbAlwaysVertical;
    return sbBarsInFrame;
}

bool TplPage::isRootPage() const {
    // A page with no parent, in a page control, or whose parent is an element is not root.
    return parent() && !m_pageControl && !asElementOf(parent());
}

TplPage::~TplPage() {
    if (m_pageControl) m_pageControl->detach(this);
}

void TplPage::setAlign(TAlign a) {
    // Remembers that Align came from the stream so that loaded() does not replace it with
    // alClient.
    if (isLoading()) m_alignRead = true;
    TplPanel::setAlign(a);
}

bool TplPage::CheckReferences(const std::vector<TplCustomPanel*>& deleting, QString& message) const {
    if (!TplPanel::CheckReferences(deleting, message)) return false;
    // The first link-capable panel targeting this page that is not itself being deleted blocks the
    // deletion; the message names the page and that panel.
    for (TplCustomPanel* link : targetedBy())
        if (std::find(deleting.begin(), deleting.end(), link) == deleting.end() && link->IsLinkCapable()) {
            message = msg("REFOBJECT", {name(), link->name()});
            return false;
        }
    return true;
}

bool TplPage::readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) {
    if (name == "Caption") {
        // Caption marks positions as legacy; its value is dropped.
        m_legacyPosition = true;
        return true;
    }
    if (name == "DownAnchor") return true;
    return TplPanel::readCustom(reader, name, value);
}

void TplPage::boundsChanged(const QRect& old) {
    TplPanel::boundsChanged(old);
    if (m_pageControl && m_pageControl->activePage() == this) m_pageControl->activeBoundsChanged(old);
}

void TplPage::loaded() {
    // The flag is reset so that a later load starts clean. Alignment, scrolling and visibility are
    // all set before the base class's loaded() runs.
    if (!m_alignRead && isRootPage()) TplPanel::setAlign(alClient);
    m_alignRead = false;
    updateScrolling();
    // Visibility of pages is not stored: a page outside a page control shows;
    // a tab page only when it is its control's active page.
    setVisible(!m_pageControl || m_pageControl->activePage() == this);
    TplPanel::loaded();
}

const ClassProps& TplPage::staticProps() {
    using C = TplPage;
    static const ClassProps props = [] {
        ClassProps c{&TplPanel::staticProps(), {}};
        PropDesc alignProp = enumProp<TAlign, C>("Align", &C::align, &C::setAlign);
        // Align is written only when it differs from the default: alClient for a root page, alNone
        // otherwise.
        alignProp.stored = [](const TPersistent& o) {
            const C& p = self<C>(o);
            return p.align() != (p.isRootPage() ? alClient : alNone);
        };
        PropDesc outDir = strProp<C>("OutputDirectory", &C::outputDirectory, &C::setOutputDirectory);
        outDir.stored = [](const TPersistent& o) {
            return self<C>(o).outputDirectory() != QLatin1String(DefaultOutputDirectory);
        };
        c.props = {
            boolProp<C>("UseIFrame", &C::useIFrame, &C::setUseIFrame),
            alignProp,
            strProp<C>("Title", &C::title, &C::setTitle, true),
            outDir,
            strProp<C>("HTMLHead", &C::htmlHead, &C::setHtmlHead, true),
            strProp<C>("HTMLBody", &C::htmlBody, &C::setHtmlBody, true),
            strProp<C>("HTMLTop", &C::htmlTop, &C::setHtmlTop, true),
            intProp<C, int>("ForwardingDelay", &C::forwardingDelay, &C::setForwardingDelay, 0),
            strProp<C>("ForwardingURL", &C::forwardingURL, &C::setForwardingURL),
            strProp<C>("BackgroundSoundURL", &C::backgroundSoundURL, &C::setBackgroundSoundURL),
            boolProp<C>("BackgroundSoundForever", &C::backgroundSoundForever, &C::setBackgroundSoundForever, true),
            intProp<C, int>("BackgroundSoundLoop", &C::backgroundSoundLoop, &C::setBackgroundSoundLoop, 0),
            strProp<C>("MetaAuthor", &C::metaAuthor, &C::setMetaAuthor, true),
            strProp<C>("MetaDescription", &C::metaDescription, &C::setMetaDescription, true),
            strProp<C>("MetaKeywords", &C::metaKeywords, &C::setMetaKeywords, true),
            strProp<C>("FTPURL", &C::ftpURL, &C::setFtpURL),
            strProp<C>("HTTPURL", &C::httpURL, &C::setHttpURL),
            strProp<C>("GeneratedImageFolder", &C::generatedImageFolder, &C::setGeneratedImageFolder),
            strProp<C>("GeneratedJavaScriptFile", &C::generatedJavaScriptFile, &C::setGeneratedJavaScriptFile),
            strProp<C>("GeneratedCSSFile", &C::generatedCSSFile, &C::setGeneratedCSSFile),
            strProp<C>("Language", &C::language, &C::setLanguage),
            never(intProp<C, int>("PageIndex", &C::pageIndex, &C::setPageIndex)),
            never(boolProp<C>("Visible", &C::visible, &C::setVisible)),
            intProp<C, int>("VertPosition", &C::vertPosition, &C::setVertPosition, 0),
            intProp<C, int>("HorzPosition", &C::horzPosition, &C::setHorzPosition, 0),
            enumProp<TScrolling, C>("Scrolling", &C::scrolling, &C::setScrollingMode, scAuto),
        };
        return c;
    }();
    return props;
}

namespace {
struct DesignGrid {
    int gx = 8, gy = 8, display = 0;
} g_grid;
} // namespace

void TplPage::setRootPageScrolls(bool on) { g_rootScrolls = on; }

void TplPage::updateScrolling() {
    const bool root = isRootPage();
    setScrolling(m_scrollingMode != scNo && ((m_useIFrame && !root) || (root && g_rootScrolls)));
}

void TplPage::parentChanged() {
    TplPanel::parentChanged();
    updateScrolling();
}

void TplPage::setDesignGrid(int gx, int gy, int display) {
    // Steps below 1 become 1, so the painting loops always advance.
    g_grid.gx = std::max(1, gx);
    g_grid.gy = std::max(1, gy);
    g_grid.display = display;
}

void TplPage::PaintContent(QPainter& p) {
    TplPanel::PaintContent(p);
    // Only while designing, and only for display values 1 to 3.
    if (!Designing() || g_grid.display <= 0 || g_grid.display > 3) return;
    const QRect area = ContentRect();
    const int gx = g_grid.gx, gy = g_grid.gy;
    p.save();
    p.setClipRect(area);
    // The grid is anchored at the client origin, where snapping starts.
    switch (g_grid.display) {
    case 1: {
        p.setPen(Qt::black);
        for (int y = area.top(); y < area.bottom(); y += gy)
            for (int x = area.left(); x < area.right(); x += gx) p.drawPoint(x, y);
        break;
    }
    case 2: {
        const QColor cell(0xE8, 0xE8, 0xE8);
        // Rows alternate their starting point by one step, and cells repeat every two steps, so
        // the filled cells form a checkerboard.
        for (int y = area.top(), row = 0; y < area.bottom(); y += gy, ++row)
            for (int x = area.left() + ((row % 2) ? gx : 0); x < area.right(); x += 2 * gx)
                p.fillRect(QRect(x, y, gx, gy), cell);
        break;
    }
    case 3: {
        p.setPen(QColor(0xD8, 0xD8, 0xD8));
        for (int x = area.left(); x < area.right(); x += gx) p.drawLine(x, area.top(), x, area.bottom());
        for (int y = area.top(); y < area.bottom(); y += gy) p.drawLine(area.left(), y, area.right(), y);
        break;
    }
    }
    p.restore();
}

QString DestinationKey(const TplPage& page) {
    const TUrlParts u = SplitUrl(page.ftpURL());
    // The host is lower-cased; the path is kept as given.
    return u.host.toLower() + u.path;
}

namespace {
struct Destinations {
    QMutex lock;
    // Destination key to a map of file name to value; every access takes the mutex.
    QHash<QString, QHash<QString, quint32>> files;
};
Destinations& destinations() {
    static Destinations d;
    return d;
}
} // namespace

bool UploadCache::lookup(const TplPage& page, const QString& name, quint32 value) {
    Destinations& d = destinations();
    QMutexLocker guard(&d.lock);
    const auto dest = d.files.constFind(DestinationKey(page));
    if (dest == d.files.constEnd()) return false;
    // An unknown destination gives false for any name; with *, a known but emptied destination
    // also gives false.
    if (name == QLatin1String("*")) return !dest->isEmpty();
    const auto f = dest->constFind(name);
    return f != dest->constEnd() && *f == value;
}

void UploadCache::store(const TplPage& page, const QString& name, quint32 value) {
    Destinations& d = destinations();
    QMutexLocker guard(&d.lock);
    // operator[] creates the destination's entry if needed, so storing * for a new destination
    // leaves an empty entry.
    QHash<QString, quint32>& dest = d.files[DestinationKey(page)];
    if (name == QLatin1String("*"))
        dest.clear();
    else
        dest.insert(name, value);
}

void UploadCache::clear() {
    Destinations& d = destinations();
    QMutexLocker guard(&d.lock);
    d.files.clear();
}

} // namespace pl
