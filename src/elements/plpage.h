// Pages: the root page of a document carries the settings of the generated
// HTML file; nested pages are blocks or framed documents of their own.
#pragma once

#include "model/plpanel.h"

namespace pl {

class TplPageControl;

enum TScrolling : std::uint8_t { scAuto, scYes, scNo };
template <> const EnumInfo& enumInfo<TScrolling>();

inline constexpr const char* DefaultOutputDirectory = "def_outp";

// Names of generated files from the page settings (absolute names fall back
// to the defaults; separators become "/").
QString DerivedScriptLibraryName(const QString& setting); // "pageloom.js" by default
QString DerivedStyleSheetName(const QString& setting);    // empty: styles stay in the page
QString DerivedImageFolder(const QString& setting);       // "./" by default

class TplPage final : public TplPanel {
public:
    static constexpr std::string_view ClassName = "TplPage";
    TplPage();
    ~TplPage() override;
    std::string_view className() const override { return ClassName; }
    static const ClassProps& staticProps();
    const ClassProps& classProps() const override { return staticProps(); }

    // The page whose parent is the document window.
    bool isRootPage() const;
    // The page control this page belongs to (a tab page), or none.
    TplPageControl* pageControl() const { return m_pageControl; }
    bool IsPagedPage() const override { return m_pageControl != nullptr; }
    // The root page, or a nested page shown in a frame: a document of its own.
    bool ownDocumentPage() const { return isRootPage() || (m_useIFrame && !m_pageControl); }
    bool isStored() const override { return m_pageControl == nullptr; } // written inside its page control
    void PaintContent(QPainter& p) override;

    // The grid pages show in the designer: steps and 0 none, 1 dotted, 2 checked, 3 lined.
    static void setDesignGrid(int gx, int gy, int display);
    // In the editor the root page scrolls its content (with its vertical bar);
    // headless runs keep it as tall as the document window says.
    static void setRootPageScrolls(bool on);

#define PL_PAGE_TEXT(Get, Set, field)                                                                               \
    QString Get() const { return field; }                                                                            \
    void Set(const QString& v) { field = v; }
    PL_PAGE_TEXT(title, setTitle, m_title)
    QString outputDirectory() const { return m_outputDirectory; }
    // A folder other than the derived one is stored with a trailing "\" and
    // backslashes; the derived one is stored as "def_outp".
    void setOutputDirectory(const QString& v);
    // The folder the page's files go to: its own setting, else the nearest
    // enclosing page's, else "PAGELOOM_" + page name + "\".
    QString outputFolder() const;
    QString scriptLibraryName() const { return DerivedScriptLibraryName(m_generatedJavaScriptFile); }
    QString styleSheetName() const { return DerivedStyleSheetName(m_generatedCSSFile); }
    QString imageFolderName() const { return DerivedImageFolder(m_generatedImageFolder); }
    PL_PAGE_TEXT(htmlHead, setHtmlHead, m_htmlHead)
    PL_PAGE_TEXT(htmlBody, setHtmlBody, m_htmlBody)
    PL_PAGE_TEXT(htmlTop, setHtmlTop, m_htmlTop)
    PL_PAGE_TEXT(forwardingURL, setForwardingURL, m_forwardingURL)
    PL_PAGE_TEXT(backgroundSoundURL, setBackgroundSoundURL, m_backgroundSoundURL)
    PL_PAGE_TEXT(metaAuthor, setMetaAuthor, m_metaAuthor)
    PL_PAGE_TEXT(metaDescription, setMetaDescription, m_metaDescription)
    PL_PAGE_TEXT(metaKeywords, setMetaKeywords, m_metaKeywords)
    PL_PAGE_TEXT(ftpURL, setFtpURL, m_ftpURL)
    PL_PAGE_TEXT(httpURL, setHttpURL, m_httpURL)
    PL_PAGE_TEXT(generatedImageFolder, setGeneratedImageFolder, m_generatedImageFolder)
    PL_PAGE_TEXT(generatedJavaScriptFile, setGeneratedJavaScriptFile, m_generatedJavaScriptFile)
    PL_PAGE_TEXT(generatedCSSFile, setGeneratedCSSFile, m_generatedCSSFile)
    // The language code the page's file declares; empty: the enclosing page's, else "en".
    PL_PAGE_TEXT(language, setLanguage, m_language)
#undef PL_PAGE_TEXT

    bool useIFrame() const { return m_useIFrame; }
    void setUseIFrame(bool v) {
        m_useIFrame = v;
        updateScrolling();
    }
    int forwardingDelay() const { return m_forwardingDelay; }
    void setForwardingDelay(int v) { m_forwardingDelay = v; }
    bool backgroundSoundForever() const { return m_backgroundSoundForever; }
    void setBackgroundSoundForever(bool v) { m_backgroundSoundForever = v; }
    int backgroundSoundLoop() const { return m_backgroundSoundLoop; }
    void setBackgroundSoundLoop(int v) { m_backgroundSoundLoop = v; }
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int v) { m_pageIndex = v; }
    int vertPosition() const { return m_vertPosition; }
    void setVertPosition(int v) { m_vertPosition = v; }
    int horzPosition() const { return m_horzPosition; }
    void setHorzPosition(int v) { m_horzPosition = v; }
    TScrolling scrolling() const { return m_scrollingMode; }
    void setScrollingMode(TScrolling v) {
        m_scrollingMode = v;
        updateScrolling();
    }
    int ScrollBarPolicy() const override;

    void loaded() override;
    void setAlign(TAlign a) override;

    bool readCustom(TMyReader& reader, std::string_view name, const stream::Value& value) override;
    // A page that a link (not itself being deleted) points at asks before it goes.
    bool CheckReferences(const std::vector<TplCustomPanel*>& deleting, QString& message) const override;
    // Read from an older format whose page positions were relative to the page control.
    bool hasLegacyPosition() const { return m_legacyPosition; }
    void clearLegacyPosition() { m_legacyPosition = false; }

protected:
    void boundsChanged(const QRect& old) override;
    void parentChanged() override;

private:
    // A framed page is a document of its own with its own scroll bars.
    void updateScrolling();
    bool m_useIFrame = false;
    QString m_title, m_outputDirectory = QString::fromLatin1(DefaultOutputDirectory), m_htmlHead, m_htmlBody,
                     m_htmlTop, m_forwardingURL, m_backgroundSoundURL, m_metaAuthor, m_metaDescription,
                     m_metaKeywords, m_ftpURL, m_httpURL, m_generatedImageFolder, m_generatedJavaScriptFile,
                     m_generatedCSSFile, m_language;
    int m_forwardingDelay = 0;
    bool m_backgroundSoundForever = true;
    int m_backgroundSoundLoop = 0;
    int m_pageIndex = 0, m_vertPosition = 0, m_horzPosition = 0;
    TScrolling m_scrollingMode = scAuto;
    bool m_legacyPosition = false;
    bool m_alignRead = false; // a root page without a stored Align fills the window
    friend class TplPageControl;
    TplPageControl* m_pageControl = nullptr;
};

// The publishing destination of a page: the lower-case host of its FTP
// address followed by the path.
QString DestinationKey(const TplPage& page);

// What was last sent to each destination: file names with a 32-bit value
// (their checksums), kept for the whole process.
class UploadCache {
public:
    // With name "*": whether the destination has any entry.
    static bool lookup(const TplPage& page, const QString& name, quint32 value);
    // With name "*": empties the destination's list.
    static void store(const TplPage& page, const QString& name, quint32 value);
    static void clear();
};

} // namespace pl
