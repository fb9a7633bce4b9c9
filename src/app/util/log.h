// The error log of the communication code, and debugger traces.
#pragma once
#include <cstddef>
#include <ctime>
#include <string>

// Debugger output: the text goes to standard error. The second argument of
// older callers is ignored.
void DebugOutput(const char* text, int ignored = 0);

// Trace points of the communication, modem and voice code: silent.
void CommTrace(const char* text, const char* file, int line);

// Appends "<text>:  Date: MM/DD/YY  Time: HH:MM:SS" to "QVLog.Log" in the
// folder the LogPath setting names, else in the installation folder: the
// whole line or, when the write fails, nothing. A log that cannot be opened
// or written is reported on standard error and play goes on.
void LogError(const char* text);

// Says once in a run, on standard error ("Fairmoor Links: text") and in the
// log, what the game goes on without or why it cannot start: a missing file
// or folder with where it was looked for, no sound device. key names the
// thing, so that a file asked for a hundred times is named once.
void NoteOnce(const std::string& key, const std::string& text);
// A message from another machine that was refused (text says which and
// why): "Refused from the network: text" goes to standard error and the
// log once a run for each text, so that a peer that keeps sending it
// cannot grow the log without end.
void LogRefused(const char* text);
// For tests: every key may be said again.
void ForgetNotes();

// The entry for a text at a given local time, without the line end (cut to
// 1,023 characters).
std::string FormatLogEntry(const char* text, const std::tm& when);

// The host path of the log file as LogError would open it now.
std::string LogFilePath();
