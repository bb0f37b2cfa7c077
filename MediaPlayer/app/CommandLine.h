#pragma once

#include <QString>

// What the program's arguments ask for. Only the first argument can be an option: --help,
// --version, or -- to end the options. All other arguments together, joined by single
// blanks, name the one file to play, whatever they start with.
struct CommandLine {
    enum class Action { play, help, version };
    Action action = Action::play;
    QString file; // empty: no file
};

CommandLine parseCommandLine(int argc, char* argv[]);
// The arguments from `first` on, joined by single blanks, as the file system's bytes.
QString commandLineOf(int argc, char* argv[], int first = 1);

// The texts of --help and --version.
QString usageText();
QString versionText();
// Writes an answer to standard output: 0 once it is written, else 1 after saying on
// standard error what could not be written (`what`, e.g. "the version") and why.
int printAnswer(const QString& text, const char* what);
