#include "documents/appsettings.h"
#include "model/rastering.h"
#include "platform/savefile.h"

#include "model/messages.h"
#include "model/plpanel.h"
#include "stream/objectstream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <utility>
#include <vector>

namespace pl {

namespace {

// ---- A small INI file in memory
//
// Our own rather than QSettings: QSettings sorts keys, escapes blanks and
// non-ASCII text, and would not give the fixed key order the file promises.
// Section and key names compare case-insensitively, as INI files always have;
// values are taken as written.

struct IniSection {
    QString name;
    std::vector<std::pair<QString, QString>> keys;
};

class IniFile {
  public:
    IniSection& section(const QString& name) {
        for (IniSection& s : m_sections)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0) return s;
        m_sections.push_back({name, {}});
        return m_sections.back();
    }
    const IniSection* findSection(const QString& name) const {
        for (const IniSection& s : m_sections)
            if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
        return nullptr;
    }
    const QString* find(const QString& sec, const QString& key) const {
        const IniSection* s = findSection(sec);
        if (!s) return nullptr;
        for (const auto& kv : s->keys)
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return &kv.second;
        return nullptr;
    }
    // A key written twice keeps its place and takes the later value. A value
    // with a line break cannot be stored in a line-based file without letting
    // it forge further keys, so such a key is left out.
    void put(const QString& sec, const QString& key, const QString& value) {
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
            value.contains(QChar(0)))
            return;
        IniSection& s = section(sec);
        for (auto& kv : s.keys)
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
                kv.second = value;
                return;
            }
        s.keys.emplace_back(key, value);
    }

    QString string(const QString& sec, const QString& key, const QString& def) const {
        const QString* v = find(sec, key);
        return v ? *v : def;
    }
    // A value that is not a whole number gives the default.
    int integer(const QString& sec, const QString& key, int def) const {
        const QString* v = find(sec, key);
        if (!v) return def;
        bool ok = false;
        const int n = v->toInt(&ok, 10);
        return ok ? n : def;
    }
    bool boolean(const QString& sec, const QString& key, bool def) const {
        const QString* v = find(sec, key);
        if (!v) return def;
        bool ok = false;
        const int n = v->toInt(&ok, 10);
        return ok ? n != 0 : def;
    }

    void parse(const QString& text) {
        IniSection* current = nullptr;
        for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
            line = line.trimmed(); // also takes the CR of CR LF files
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('['))) {
                const qsizetype close = line.indexOf(QLatin1Char(']'));
                if (close > 0) current = &section(line.mid(1, close - 1).trimmed().toString());
                continue;
            }
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (!current || eq <= 0) continue;
            const QString key = line.left(eq).trimmed().toString();
            if (key.isEmpty()) continue;
            auto it = std::find_if(current->keys.begin(), current->keys.end(), [&](const auto& kv) {
                return kv.first.compare(key, Qt::CaseInsensitive) == 0;
            });
            const QString value = line.mid(eq + 1).trimmed().toString();
            if (it != current->keys.end())
                it->second = value;
            else
                current->keys.emplace_back(key, value);
        }
    }

    // LF line ends; one blank line between sections; empty sections left out.
    QByteArray serialize() const {
        QString out;
        for (const IniSection& s : m_sections) {
            if (s.keys.empty()) continue;
            if (!out.isEmpty()) out += QLatin1Char('\n');
            out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
            for (const auto& kv : s.keys)
                out += kv.first + QLatin1Char('=') + kv.second + QLatin1Char('\n');
        }
        return out.toUtf8();
    }

  private:
    std::vector<IniSection> m_sections;
};

// The file is UTF-8; one carried over from an older system may be in the
// Windows code page, which is what a byte sequence that is no UTF-8 means.
QString decodeConfigText(QByteArray bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    const std::u16string wide =
        stream::cp1252ToUtf16(std::string_view(bytes.constData(), size_t(bytes.size())));
    return QString::fromStdU16String(wide);
}

const QString secProgram = QStringLiteral("Program");
const QString secGrid = QStringLiteral("Grid");
const QString secGeneral = QStringLiteral("General");
const QString secLRU = QStringLiteral("LRU");
const QString secColors = QStringLiteral("Custom Colors");
const QString dateFormat = QStringLiteral("yyyy-MM-dd");

const QStringList propsAlignValues = {QStringLiteral("Horizontal"), QStringLiteral("Top"),
                                      QStringLiteral("Bottom"),     QStringLiteral("Left"),
                                      QStringLiteral("Right"),      QStringLiteral("Vertical"),
                                      QStringLiteral("x")};
const QStringList startUpValues = {QStringLiteral("Choice"), QStringLiteral("Last"), QStringLiteral("None")};

// A value from a fixed list, compared exactly; anything else keeps the default.
QString oneOf(const QString& value, const QStringList& allowed, const QString& def) {
    return allowed.contains(value, Qt::CaseSensitive) ? value : def;
}

// Values the program cannot work with (a grid step of 0 divides by zero when
// snapping) are treated like values that do not parse.
int inRange(int value, int lo, int hi, int def) {
    return value >= lo && value <= hi ? value : def;
}

QString boolText(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

struct LanguageLcid {
    QLocale::Language language;
    int lcid;
};
// The primary LCID of each language (its main country's variant).
constexpr LanguageLcid languageLcids[] = {
    {QLocale::English, 1033},    {QLocale::German, 1031},  {QLocale::French, 1036},
    {QLocale::Spanish, 3082},    {QLocale::Italian, 1040}, {QLocale::Dutch, 1043},
    {QLocale::Portuguese, 1046}, {QLocale::Polish, 1045},  {QLocale::Czech, 1029},
    {QLocale::Danish, 1030},     {QLocale::Swedish, 1053}, {QLocale::NorwegianBokmal, 1044},
    {QLocale::Finnish, 1035},    {QLocale::Russian, 1049}, {QLocale::Japanese, 1041},
    {QLocale::Chinese, 2052},    {QLocale::Korean, 1042},  {QLocale::Hungarian, 1038},
    {QLocale::Turkish, 1055},    {QLocale::Greek, 1032},
};

TState g_editState = hsNormal;
bool g_testMode = false;

} // namespace

int LanguageIdFor(QLocale::Language language) {
    for (const LanguageLcid& l : languageLcids)
        if (l.language == language) return l.lcid;
    return 1033;
}

int SystemLanguageId() {
    return LanguageIdFor(QLocale::system().language());
}

QString TAppSettings::configPath() {
    const QString fromEnv = qEnvironmentVariable("PAGELOOM_CONFIG");
    if (!fromEnv.isEmpty()) return fromEnv;
    const QString name = QStringLiteral("Config.ini");
    if (QCoreApplication::instance()) {
        const QString portable = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        if (QFileInfo(portable).isFile()) return portable;
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config/pageloom");
    return QDir(folder).filePath(name);
}

bool TAppSettings::read(const QString& path, QString* error) {
    // Every field starts from its default, so a key missing from the file (or
    // a file that cannot be read) leaves the default and nothing of an earlier
    // read lingers. Only a closing round in progress is not the file's business.
    const int closingInsert = m_closingInsert;
    *this = TAppSettings();
    m_closingInsert = closingInsert;

    QFile file(path);
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read ") + path + QStringLiteral("\nSystem error message:\n") +
                     file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Cannot read ") + path + QStringLiteral("\nSystem error message:\n") +
                     file.errorString();
        return false;
    }
    IniFile ini;
    ini.parse(decodeConfigText(bytes));

    const TAppSettings d;
    LastUpdateCheck =
        QDate::fromString(ini.string(secProgram, QStringLiteral("Last Update Check"), {}), dateFormat);
    MonthlyUpdateCheck =
        ini.boolean(secProgram, QStringLiteral("Monthly Check For Update"), d.MonthlyUpdateCheck);
    UpdateAddress = ini.string(secProgram, QStringLiteral("Update Address"), d.UpdateAddress);

    GridX = inRange(ini.integer(secGrid, QStringLiteral("GridX"), d.GridX), 1, 100, d.GridX);
    GridY = inRange(ini.integer(secGrid, QStringLiteral("GridY"), d.GridY), 1, 100, d.GridY);
    GridDisplay =
        inRange(ini.integer(secGrid, QStringLiteral("Display"), d.GridDisplay), 0, 3, d.GridDisplay);

    Viewer = ini.string(secGeneral, QStringLiteral("Viewer"), d.Viewer);
    SmartPublishing = ini.boolean(secGeneral, QStringLiteral("Smart Publishing"), d.SmartPublishing);
    PassiveFTP = ini.boolean(secGeneral, QStringLiteral("Passive FTP"), d.PassiveFTP);
    Compress = ini.boolean(secGeneral, QStringLiteral("Compress"), d.Compress);
    CSS3 = ini.boolean(secGeneral, QStringLiteral("CSS3"), d.CSS3);
    DefaultFontName = ini.string(secGeneral, QStringLiteral("Default Font Name"), d.DefaultFontName);
    DefaultFontSize = ini.integer(secGeneral, QStringLiteral("Default Font Size"), d.DefaultFontSize);
    DefaultFontStyle =
        ini.integer(secGeneral, QStringLiteral("Default Font Style"), d.DefaultFontStyle) & 0x0F;
    LanguageId =
        inRange(ini.integer(secGeneral, QStringLiteral("LANGID"), d.LanguageId), 0, 65535, d.LanguageId);
    PropsAlign = oneOf(ini.string(secGeneral, QStringLiteral("PropsAlign"), d.PropsAlign), propsAlignValues,
                       d.PropsAlign);
    StartUpAction = oneOf(ini.string(secGeneral, QStringLiteral("StartUpAction"), d.StartUpAction),
                          startUpValues, d.StartUpAction);

    // "File<n>" for n below Count; a Count beyond the keys the section holds
    // cannot name more files, so it does not make us count to it.
    if (const IniSection* lru = ini.findSection(secLRU)) {
        const int count =
            std::min<qsizetype>(ini.integer(secLRU, QStringLiteral("Count"), 0), qsizetype(lru->keys.size()));
        for (int n = 0; n < count && RecentFiles.size() < MaxRecentFiles; ++n) {
            const QString file = ini.string(secLRU, QStringLiteral("File") + QString::number(n), {});
            if (!file.isEmpty() && !RecentFiles.contains(file)) RecentFiles.append(file);
        }
    }

    for (char letter = 'A'; letter <= 'P'; ++letter) {
        const QString key = QStringLiteral("Color") + QLatin1Char(letter);
        const QString value = ini.string(secColors, key, {});
        if (!value.isEmpty()) CustomColors.append(key + QLatin1Char('=') + value);
    }
    return true;
}

bool TAppSettings::write(const QString& path, const QString& lastFile, QString* error) const {
    // Sections come out in the order their first key is written. "General"
    // gets a second group of keys after "LRU": they join the one [General]
    // section (after its font keys), since a file with two sections of one
    // name is not a valid INI file.
    IniFile ini;
    ini.put(secProgram, QStringLiteral("V"), QStringLiteral("1.2"));
    if (!lastFile.isEmpty()) ini.put(secProgram, QStringLiteral("Last File"), lastFile);
    if (LastUpdateCheck.isValid())
        ini.put(secProgram, QStringLiteral("Last Update Check"), LastUpdateCheck.toString(dateFormat));
    ini.put(secProgram, QStringLiteral("Monthly Check For Update"), boolText(MonthlyUpdateCheck));
    ini.put(secProgram, QStringLiteral("Update Address"), UpdateAddress);

    ini.put(secGrid, QStringLiteral("GridX"), QString::number(GridX));
    ini.put(secGrid, QStringLiteral("GridY"), QString::number(GridY));
    ini.put(secGrid, QStringLiteral("Display"), QString::number(GridDisplay));

    ini.put(secGeneral, QStringLiteral("Viewer"), Viewer);
    ini.put(secGeneral, QStringLiteral("Smart Publishing"), boolText(SmartPublishing));
    ini.put(secGeneral, QStringLiteral("Passive FTP"), boolText(PassiveFTP));
    ini.put(secGeneral, QStringLiteral("Compress"), boolText(Compress));
    ini.put(secGeneral, QStringLiteral("CSS3"), boolText(CSS3));
    ini.put(secGeneral, QStringLiteral("Default Font Name"), DefaultFontName);
    ini.put(secGeneral, QStringLiteral("Default Font Size"), QString::number(DefaultFontSize));
    ini.put(secGeneral, QStringLiteral("Default Font Style"), QString::number(DefaultFontStyle));

    // A path with a line break cannot be stored; it is left out and the count
    // says what is really there.
    QStringList files;
    for (const QString& f : RecentFiles)
        if (!f.isEmpty() && !f.contains(QLatin1Char('\n')) && !f.contains(QLatin1Char('\r')) &&
            !f.contains(QChar(0)))
            files.append(f);
    ini.put(secLRU, QStringLiteral("Count"), QString::number(files.size()));
    for (int n = 0; n < files.size(); ++n)
        ini.put(secLRU, QStringLiteral("File") + QString::number(n), files[n]);

    ini.put(secGeneral, QStringLiteral("PropsAlign"), PropsAlign);
    ini.put(secGeneral, QStringLiteral("StartUpAction"), StartUpAction);
    ini.put(secGeneral, QStringLiteral("LANGID"), QString::number(LanguageId));

    for (const QString& line : CustomColors) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.isEmpty() || key.startsWith(QLatin1Char('[')) || value == QLatin1String("FFFFFFFF")) continue;
        ini.put(secColors, key, value);
    }

    const auto fail = [&](const QString& why) {
        if (error)
            *error = msg("SAVETOERROR", {path}) + QLatin1Char('\n') + msg("SYSTEMERROR") +
                     QStringLiteral(":\n") + why;
        return false;
    };
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("Cannot create the folder ") + info.absolutePath());
    QString why;
    if (!SaveFileAtomic(path, ini.serialize(), &why)) return fail(why);
    return true;
}

void TAppSettings::fileOpened(const QString& path) {
    RecentFiles.removeAll(path);
}

void TAppSettings::fileClosed(const QString& path, bool closingAll) {
    if (path.isEmpty() || RecentFiles.contains(path)) return;
    if (closingAll) {
        m_closingInsert = std::clamp<int>(m_closingInsert, 0, int(RecentFiles.size()));
        RecentFiles.insert(m_closingInsert++, path);
    } else {
        RecentFiles.prepend(path);
    }
    while (RecentFiles.size() > MaxRecentFiles)
        RecentFiles.removeLast();
}

TAppSettings& AppSettings() {
    static TAppSettings settings;
    return settings;
}

TState CurrentEditState() {
    return g_editState;
}

void SetCurrentEditState(TState s) {
    g_editState = s;
    TplCustomPanel::setForcedState(int(s));
}

bool TestMode() {
    return g_testMode;
}

void SetTestMode(bool on) {
    g_testMode = on;
    TplCustomPanel::setLiveMode(on);
}

void ApplyEditMode() {
    setCSS3Enabled(AppSettings().CSS3);
    TplCustomPanel::setForcedState(int(g_editState));
    TplCustomPanel::setLiveMode(g_testMode);
}

} // namespace pl
