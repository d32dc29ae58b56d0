// Publishing from a terminal: the password without echo, the question about
// an unknown server identity, and a progress line.
#pragma once

#include "generator/publish.h"

#include <QString>
#include <cstdio>

namespace pl {

// The first line of `in` without its line end.
QString ReadPasswordLine(std::FILE* in);
// Asks on the controlling terminal without echo; empty when there is none.
QString AskPasswordOnTerminal(const FtpAddress& address);
// Shows the fingerprint and asks; no terminal: refused.
bool ConfirmIdentityOnTerminal(const ServerIdentity& identity);
// Rewrites one line on standard error: files and bytes done of total.
void ShowProgressOnTerminal(const PublishProgress& progress);

} // namespace pl
