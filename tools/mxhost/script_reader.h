// Reading a patch script: lines ended by "\n", "\r\n" or "\r" (a byte-order
// mark before the first is skipped), split into words; "#" starts a comment
// that runs to the end of the line. Every mode reads a script the same way:
// the same lines are refused with the same messages, whether run_script
// carries each line out through a Runner (script.h) or list_script only
// reports what the lines name.
#pragma once

#include "options.h"

#include <istream>
#include <string>
#include <vector>

namespace mxhost {

class Runner;

// The words of one line, up to a comment.
std::vector<std::string> words_of(const std::string& line);

// words[from..] joined by single spaces.
std::string joined(const std::vector<std::string>& words, std::size_t from);

// Text as shown on a terminal: control characters (a NUL among them)
// written as \xNN, and each word longer than 200 bytes cut ("..."), so that
// what a script held is visible and bounded.
std::string printable(const std::string& text);

// Reads and carries out a script. Errors go to standard error as
// "NAME:LINE: what is wrong"; the first one ends the script unless
// `keep_going` (an interactive session). Returns the exit status.
int run_script(std::istream& in, const std::string& name, Runner& runner, bool keep_going);

// Prints, once each in the order they first appear, the class of every "new"
// line (Listing::Classes), the file of every "record" line
// (Listing::Recordings), or the class of every "new" line with the module
// file that serves it along `search_path` (Listing::Modules: loads the
// module, makes no object). Reads and refuses lines as run_script does, with
// the same errors; carries nothing else out. Returns the exit status.
int list_script(std::istream& in, const std::string& name, Listing listing,
                const std::vector<std::string>& search_path);

} // namespace mxhost
