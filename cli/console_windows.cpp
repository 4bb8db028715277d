// Console services on Windows.
#include <io.h>

#include <cstdio>

#include "cli/console.h"

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
