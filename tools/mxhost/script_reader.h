// Reading a patch script: lines ended by "\n", "\r\n" or "\r" (a byte-order
// mark before the first is skipped), split into words; "#" starts a comment
// that runs to the end of the line. run_script carries each line out through
// a Runner (script.h); list_script only reports what the lines name.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace mxhost {

class Runner;

// The words of one line, up to a comment.
std::vector<std::string> words_of(const std::string& line);

// words[from..] joined by single spaces.
std::string joined(const std::vector<std::string>& words, std::size_t from);

// Reads and carries out a script. Errors go to standard error as
// "NAME:LINE: what is wrong"; the first one ends the script unless
// `keep_going` (an interactive session). Returns the exit status.
int run_script(std::istream& in, const std::string& name, Runner& runner, bool keep_going);

// Prints, once each in the order they first appear, the class of every "new"
// line (command "new"), the file of every "record" line (command "record"),
// or the class of every "new" line with the module file that serves it along
// `search_path` (command "modules": loads the module, makes no object).
// Reads lines as run_script does; carries nothing else out. Returns the exit
// status.
int list_script(std::istream& in, const std::string& command,
                const std::vector<std::string>& search_path);

} // namespace mxhost
