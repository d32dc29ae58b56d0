#include "platform/savefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pl {

namespace {
QString systemReason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }
} // namespace

bool SaveFileAtomic(const QString& path, const QByteArray& bytes, QString* error, bool syncNow) {
    // QSaveFile (Qt 6.4) renames even when its final flush or close failed,
    // which turns a full disk into an empty document: the steps are done here.
    // One lstat tells a link (written through, at its target) from a file
    // whose mode the new one keeps.
    QFileInfo target(path);
    struct stat st;
    bool haveMode = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    const bool link = haveMode && S_ISLNK(st.st_mode);
    if (link) target = QFileInfo(target.symLinkTarget());
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    if (link) haveMode = ::stat(targetName.constData(), &st) == 0;
    static std::atomic<unsigned> counter{0};
    static const QString pid = QString::number(QCoreApplication::applicationPid());
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        tempName = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                     QStringLiteral(".tmp") + pid + QLatin1Char('_') + QString::number(++counter));
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (error) *error = systemReason(errno);
        return false;
    }
    auto fail = [&](int code) {
        if (error) *error = systemReason(code);
        ::unlink(tempName.constData());
        return false;
    };
    if (haveMode) ::fchmod(fd, st.st_mode & 07777);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(code);
        }
        done += n;
    }
    // Write-back errors (a full or failing device) show here or at close at the latest.
    if (syncNow && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    if (::close(fd) != 0) return fail(errno);
    if (::rename(tempName.constData(), targetName.constData()) != 0) return fail(errno);
    return true;
}

bool FileStamp(const QString& path, qint64& modified, qint64* size) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    if (size) *size = qint64(st.st_size);
    return true;
}

} // namespace pl
