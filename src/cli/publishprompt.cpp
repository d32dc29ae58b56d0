/*
 * Runs the terminal side of a command-line publish. It asks for a password with echo turned off,
 * asks whether to trust a server identity that cannot be verified, and prints a progress line to
 * standard error. Each question opens the controlling terminal afresh rather than reading standard
 * input, so piped input never answers it. Both questions read their reply with the same line
 * reader.
 */
#include "cli/publishprompt.h"

#include <QLocale>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace pl {

namespace {

// The controlling terminal, for questions that must not come from piped input.
struct Terminal {
    // Opened for reading and writing. It is null when the process has no controlling terminal, and
    // every caller checks that before asking.
    std::FILE* f = std::fopen("/dev/tty", "r+");
    ~Terminal() {
        if (f) std::fclose(f);
    }
};

QString readLine(std::FILE* in) {
    QByteArray line;
    // End of file also ends the line, so closed input yields whatever was read so far, possibly an
    // empty string.
    for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) line += char(c);
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

QString ReadPasswordLine(std::FILE* in) { return readLine(in); }

QString AskPasswordOnTerminal(const FtpAddress& address) {
    Terminal tty;
    if (!tty.f) return {};
    std::fprintf(tty.f, "Password for %s@%s: ", address.user.toUtf8().constData(), address.host.toUtf8().constData());
    std::fflush(tty.f);
    const int fd = fileno(tty.f);
    termios old{};
    // When the terminal settings cannot be read, the password is still asked for, only with echo
    // left on.
    const bool canHide = tcgetattr(fd, &old) == 0;
    if (canHide) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards anything typed before the prompt, so stray keystrokes do not
        // become part of the password.
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    const QString password = readLine(tty.f);
    if (canHide) tcsetattr(fd, TCSAFLUSH, &old);
    // The Enter key was not echoed, so this newline moves the cursor off the prompt line.
    std::fputs("\n", tty.f);
    return password;
}

bool ConfirmIdentityOnTerminal(const ServerIdentity& identity) {
    Terminal tty;
    if (!tty.f) return false;
    const char* what = identity.kind == ServerIdentity::HostKey ? "The SSH host key" : "The TLS certificate";
    std::fprintf(tty.f, "%s of %s cannot be verified.\nFingerprint: %s\nTrust it and remember it? [y/N] ", what,
                 identity.site.toUtf8().constData(), identity.fingerprint.toUtf8().constData());
    std::fflush(tty.f);
    // For example, " Yes" becomes "yes" and is accepted; an empty answer or anything else refuses.
    const QString answer = readLine(tty.f).trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

void ShowProgressOnTerminal(const PublishProgress& p) {
    const QLocale c = QLocale::c();
    // "\r" returns to the start of the same line, and the trailing blanks cover leftovers from a
    // longer earlier line. The C locale keeps the size format independent of the user's locale.
    std::fprintf(stderr, "\r%d/%d files, %s of %s   ", p.filesDone, p.filesTotal,
                 c.formattedDataSize(p.bytesDone).toUtf8().constData(), c.formattedDataSize(p.bytesTotal).toUtf8().constData());
    std::fflush(stderr);
}

} // namespace pl
