// pageloom render: the root page of a document as the editor shows it, as a
// PNG or JPEG picture (by the output file's suffix).
#pragma once

#include "cli/args.h"

#include <QStringList>

// The verb's operands and options for the usage and the parser.
const cli::VerbSpec& RenderVerb();

// args: DOC -o|--output FILE [--state normal|over|down|overdown] [--test-mode],
// options anywhere. Returns 0, 1 (the document could not be read or the
// picture not written) or 2 (bad arguments: one line on stderr names the fault).
int cmdRender(const QStringList& args);
// The same after the arguments were parsed against RenderVerb().
int cmdRender(const cli::ParsedArgs& args);
