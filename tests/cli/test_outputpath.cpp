// A document's output folder: relative ones stay below the base folder.
#include "generator/outputpath.h"
#include "model/messages.h"

#include <gtest/gtest.h>

using pl::ResolveOutputDirectory;

// Backslashes become slashes, the result ends in one slash, and "." and ".." steps are folded as
// long as the result stays below the base. "..preview" is a plain name, not a climb.
TEST(CliOutputPath, RelativeFoldersStayBelowTheBase) {
    const QString base = QStringLiteral("/home/u/.cache/pageloom/preview/");
    struct Case {
        const char* setting;
        const char* folder;
    } cases[] = {
        {"PAGELOOM_index\\", "/home/u/.cache/pageloom/preview/PAGELOOM_index/"},
        {"site/sub", "/home/u/.cache/pageloom/preview/site/sub/"},
        {"a\\..\\b\\", "/home/u/.cache/pageloom/preview/b/"},
        {".\\", "/home/u/.cache/pageloom/preview/"},
        {"..preview\\", "/home/u/.cache/pageloom/preview/..preview/"},
        // The user chose these folders: absolute ones are taken as they are.
        {"/srv/www/site", "/srv/www/site/"},
        {"C:\\Sites\\mine\\", "C:/Sites/mine/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveOutputDirectory(base, QString::fromLatin1(c.setting)), QString::fromLatin1(c.folder))
            << c.setting;
}

// Each setting reaches or passes above the base at some step ("../preview2/" leaves it even though
// the name resembles it). A result that comes back is a failure, and the error text must quote the
// setting.
TEST(CliOutputPath, RelativeFoldersThatClimbOutAreRefused) {
    const QString base = QStringLiteral("/home/u/.cache/pageloom/preview/");
    for (const char* setting : {"..\\..\\..\\tmp\\x\\", "..", "../preview2/", "a/../../x/", "site/../../../etc/"}) {
        try {
            const QString folder = ResolveOutputDirectory(base, QString::fromLatin1(setting));
            ADD_FAILURE() << setting << " gave " << folder.toStdString();
        } catch (const pl::PlError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromLatin1(setting))) << e.text().toStdString();
        }
    }
}
